// The game's own game object: what it sets at construction, the archives it
// mounts, its first level, the frame-time smoothing, slow motion, the debug
// select and the lost-controller and reconnect screens.
#include "assembly/CorvaneGame.h"

#include "actors/engine/Widget.h"
#include "assembly/CorvaneGameSettings.h"
#include "assembly/LoadingScreen.h"
#include "audio/RIVUDU.h"
#include "data/TreeFileManager.h"
#include "datatool/Command.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "engine/input/InputManager.h"
#include "game/GameControllers.h"
#include "game/GameFactory.h"
#include "game/GameFixture.h"
#include "game/Histories.h"
#include "host/host.h"
#include "lib/HistoryWriter.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "render/ScreenSprite.h"
#include "rules/CorvaneLevel.h"
#include "support/ParticleEffects.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>

extern int   g_GlobalReverbVariable;
extern float g_GlobalRolloffSetting;

namespace
{
// An actor that notes the causes raised on it.
class CCauseActor : public CActor
{
public:
    void HandleCause(short cause, CActor* other, const void*) override
    {
        m_Causes.push_back(cause);
        m_Others.push_back(other);
    }
    std::vector<short>   m_Causes;
    std::vector<CActor*> m_Others;
};

// The game over recording levels.
class CTestCorvaneGame : public CCorvaneGame
{
public:
    CLevel* CreateLevel(const char* fileName) override
    {
        std::string name = fileName ? fileName : "";
        name             = name.substr(name.find_last_of("\\/") + 1);
        return new CRecordingLevel(fileName ? name.c_str() : nullptr);
    }
};

class CorvaneGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        HOST_Config().fixedStep = true;
        HOST_TimerReset();
        x_InitTime();
        DMAMAN_ForceTasksFinished();
        Events().clear();
        Printed().clear();
        x_SetPrintCapture(CapturePrint);
        m_Game = new CTestCorvaneGame;
        m_Installed.emplace(*m_Game);
        m_InstalledCorvane.emplace(g_CorvaneGame, m_Game);
    }
    void TearDown() override
    {
        m_InstalledCorvane.reset();
        delete m_Game;
        m_Installed.reset();
        x_SetPrintCapture(nullptr);
        x_KillTime();
        HOST_ResetConfig();
    }

    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(m_Dir / name).parent_path());
        FILE* f = std::fopen((m_Dir / name).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // A front-end history of nine items with item 4 = FIRST, installed in the game.
    CHistory* AddFrontEnd(int first = 3)
    {
        auto* h = new CHistory(9, CCorvaneGame::kFrontEndHistory, 1);
        h->Item(4).SetValue(first);
        if (!m_Game->m_pHistories)
            m_Game->m_pHistories = new CHistories;
        m_Game->m_pHistories->Insert(h);
        m_Game->m_pFrontEndHistory = m_Game->FrontEndHistory();
        return h;
    }

    CLevel* Push(const char* name, bool othersRender = true, bool othersUpdate = true)
    {
        CGame::CLevelCreationInfo r;
        r.m_FileName             = name;
        r.m_AllowsOthersToRender = othersRender;
        r.m_AllowsOthersToUpdate = othersUpdate;
        r.m_LoadingScreen        = false;
        return m_Game->PushLevel(r);
    }

    TempDir                                    m_Dir;
    CTestCorvaneGame*                          m_Game = nullptr;
    std::optional<ScopedGame>                  m_Installed;
    std::optional<ScopedGlobal<CCorvaneGame*>> m_InstalledCorvane;
};
} // namespace

TEST_F(CorvaneGameTest, ConstructionPushesTheGamesSettings)
{
    EXPECT_STREQ(m_Game->Name(), "Corvane");
    EXPECT_EQ(m_Game->m_GameName, "Corvane");
    EXPECT_FLOAT_EQ(m_Game->m_DefaultFieldOfView, 70.0f);
    ASSERT_NE(m_Game->m_pSaveBlob, nullptr);
    EXPECT_EQ(g_GlobalReverbVariable, 4);
    EXPECT_FLOAT_EQ(g_GlobalRolloffSetting, 0.7f);
    EXPECT_TRUE(m_Game->m_ParticleMemory.m_DynamicAllocation);
    EXPECT_EQ(m_Game->m_ParticleMemory.m_DynamicSize, 665864);
    EXPECT_STREQ(m_Game->DefaultFontName(), "Proportional.fnt");
    EXPECT_STREQ(m_Game->DebugFontName(), "Debug.fnt");
    EXPECT_STREQ(m_Game->LevelSelectFontName(), "$\\Data\\Fonts\\Proportional.fnt");
    EXPECT_EQ(m_Game->DefaultNormalDrawDistance(), 0.0f);
    EXPECT_EQ(m_Game->DefaultMaxDrawDistance(), 5000.0f);
    EXPECT_EQ(m_Game->DefaultSoundUpdateDistance(), 30);
    EXPECT_EQ(m_Game->StartupLevelFileName(), nullptr);
    EXPECT_EQ(m_Game->AdjustMaterialType(0x1234u), 0x1234u);
    for (const char* image : m_Game->m_LoadingImages)
        EXPECT_EQ(image[0], '\0');

    const CCorvaneGameSettings s;
    EXPECT_EQ(s.m_CameraDefaults[0], 100.0f);
    EXPECT_EQ(s.m_CameraDefaults[1], 8.0f);
    EXPECT_EQ(s.m_CameraNoCollisionFaceFlags, 4);
    EXPECT_EQ(s.m_DebugDemonSteering, 1);
    EXPECT_EQ(s.m_DebugDemonTurning, 1);
}

TEST(ParticleSystemMemory, TheBufferRequirementCountsSlotsMapsAndGuards)
{
    EXPECT_EQ(CParticleSystemMemory::GetMemoryBufferRequirement(0, 800, 0, 0), 665864);
    EXPECT_EQ(CParticleSystemMemory::GetMemoryBufferRequirement(100, 0, 0, 0), 54436);
    CParticleSystemMemory memory;
    memory.SetupDynamicAllocation(0, 1.0f);
    EXPECT_FALSE(memory.m_DynamicAllocation);
    EXPECT_EQ(memory.m_DynamicSize, 0);
}

TEST_F(CorvaneGameTest, MakeGameMakesTheGamesObjectAndUnmakeGameClearsBoth)
{
    ScopedGlobal<CGame*>        game(g_Game, nullptr);
    ScopedGlobal<CCorvaneGame*> corvane(g_CorvaneGame, nullptr);
    CGame*                      made = MakeGame();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, g_Game);
    EXPECT_EQ(static_cast<CGame*>(g_CorvaneGame), made);
    EXPECT_EQ(UnmakeGame(), nullptr);
    EXPECT_EQ(g_CorvaneGame, nullptr);
    EXPECT_EQ(g_Game, nullptr);
}

TEST_F(CorvaneGameTest, FrameTimesAreClampedThenSmoothedOverTheMiddleSixOfEight)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct
    {
        float in, out;
    } firstEight[] = {{0.25f, 0.1f},  {-0.01f, 0.0f}, {nan, 0.1f},  {0.05f, 0.05f},
                      {0.02f, 0.02f}, {0.03f, 0.03f}, {0.1f, 0.1f}, {0.04f, 0.04f}};
    for (const auto& c : firstEight)
        EXPECT_FLOAT_EQ(m_Game->AdjustedUpdateTime(c.in), c.out) << c.in;
    // The ninth replaces the 0.25 sample: 0.06, 0, 0.1, 0.05, 0.02, 0.03, 0.1, 0.04
    // without 0 and one 0.1.
    EXPECT_NEAR(m_Game->AdjustedUpdateTime(0.06f), (0.06f + 0.05f + 0.02f + 0.03f + 0.1f + 0.04f) / 6.0f, 1e-6f);

    CTestCorvaneGame fresh;
    for (int i = 0; i < 7; ++i)
        fresh.AdjustedUpdateTime(0.1f);
    fresh.AdjustedUpdateTime(0.0f);
    EXPECT_FLOAT_EQ(fresh.AdjustedUpdateTime(0.1f), 0.1f);
    for (int i = 0; i < 8; ++i)
        fresh.AdjustedUpdateTime(0.0f);
    EXPECT_FLOAT_EQ(fresh.AdjustedUpdateTime(0.0f), 0.001f);
}

TEST_F(CorvaneGameTest, ArchivesAreMountedInOrderUpToTheFirstMissingOne)
{
    Write("Game.txt", "*Level = \"$/a.atr\"\n");
    Write("src/Data/a.txt", "a");
    struct Case
    {
        const char*              label;
        std::vector<std::string> present;
        std::vector<std::string> mounted;
    } cases[] = {
        {"both", {"stree0.tre", "stree1.tre"}, {"stree0.tre", "stree1.tre"}},
        {"0 missing", {"stree1.tre"}, {}},
        {"patches after trees", {"stree0.tre", "patch0.tre", "patch1.tre"}, {"stree0.tre", "patch0.tre", "patch1.tre"}},
        {"patch 0 missing", {"patch1.tre"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const char* name : {"stree0.tre", "stree1.tre", "patch0.tre", "patch1.tre"})
            std::filesystem::remove(m_Dir / name);
        for (const std::string& name : c.present)
            ASSERT_EQ(DatatoolRun({"tree", "pack", m_Dir / name, "--root", m_Dir / "src", "Data"}), 0) << name;
        m_Game->m_pTreeFileManager->UnmountAll();
        EXPECT_TRUE(m_Game->InitializeFileSystem());
        EXPECT_EQ(m_Game->m_pTreeFileManager->GetNumMounted(), (int)c.mounted.size());
    }
}

TEST_F(CorvaneGameTest, SlowMotionEndsWithCause52OnPlayerZeroOfTheBottomLevel)
{
    CLevel*     bottom = Push("bottom.atr");
    CCauseActor player;
    bottom->m_Players.push_back(&player);
    Push("top.atr");
    m_Game->m_SlowMotionTimeLeft  = 0.5f;
    m_Game->m_SlowMotionTimeScale = 0.25f;
    Events().clear();
    m_Game->Update(0.7f);
    EXPECT_EQ(m_Game->m_SlowMotionTimeLeft, 0.0f);
    EXPECT_EQ(m_Game->m_SlowMotionTimeScale, 1.0f);
    ASSERT_EQ(player.m_Causes, std::vector<short>{52});
    EXPECT_EQ(player.m_Others[0], &player);
    // This frame's time is scaled by the new scale: 0.7 x 1.0.
    EXPECT_NE(std::find(Events().begin(), Events().end(), "update top.atr 0.7000"), Events().end());

    // Still running: the frame time is scaled and no cause is raised.
    m_Game->m_SlowMotionTimeLeft  = 1.0f;
    m_Game->m_SlowMotionTimeScale = 0.5f;
    Events().clear();
    m_Game->Update(0.1f);
    EXPECT_NE(std::find(Events().begin(), Events().end(), "update top.atr 0.0500"), Events().end());
    EXPECT_EQ(player.m_Causes.size(), 1u);
    bottom->m_Players.clear();
}

TEST_F(CorvaneGameTest, SlowMotionEndingWithoutALevelOrAPlayerRaisesNothing)
{
    m_Game->m_SlowMotionTimeLeft = 0.1f;
    m_Game->Update(0.2f);
    EXPECT_EQ(m_Game->m_SlowMotionTimeLeft, 0.0f);
    Push("empty.atr");
    m_Game->m_SlowMotionTimeLeft = 0.1f;
    m_Game->Update(0.2f);
    EXPECT_EQ(m_Game->m_SlowMotionTimeScale, 1.0f);
}

TEST_F(CorvaneGameTest, SelectOverAGameLevelPushesTheDebugSelectLevel)
{
    ScopedGlobal<u32> select(CInputManager::m_joystick[0].m_buttonsJustDown, CPlatformJoystick::BUTTON_SELECT);
    CLevel*           menu = Push("menu.atr");
    // A level of kind 0 is not a game level: the game updates as usual.
    m_Game->Update(0.1f);
    EXPECT_EQ(m_Game->m_LevelStack.size(), 1u);

    menu->m_Properties.m_LevelKind = 1;
    Events().clear();
    m_Game->Update(0.1f);
    ASSERT_EQ(m_Game->m_LevelStack.size(), 2u);
    CLevel* debug = m_Game->TopLevel();
    EXPECT_EQ(debug->m_Properties.m_FirstName, "Debug select");
    EXPECT_EQ(debug->m_Status & (LEVEL_ALLOWS_OTHERS_TO_RENDER | LEVEL_ALLOWS_OTHERS_TO_UPDATE),
              (u32)LEVEL_ALLOWS_OTHERS_TO_RENDER);
    // CGame::Update was skipped: no level updated this frame.
    EXPECT_EQ(
        std::count_if(Events().begin(), Events().end(), [](const std::string& e) { return e.rfind("update", 0) == 0; }),
        0);
}

// Only a press opens the menu: one closed with Select does not open again
// while Select is still held.
TEST_F(CorvaneGameTest, AHeldSelectDoesNotReopenTheDebugSelectMenu)
{
    CInputManager::CDeviceState& pad = CInputManager::m_joystick[0];
    ScopedGlobal<u32>            held(pad.m_buttonsDown, CPlatformJoystick::BUTTON_SELECT);
    ScopedGlobal<u32>            pressed(pad.m_buttonsJustDown, CPlatformJoystick::BUTTON_SELECT);
    Push("game.atr")->m_Properties.m_LevelKind = 1;
    m_Game->Update(0.1f);
    ASSERT_EQ(m_Game->m_LevelStack.size(), 2u);
    auto* menu = dynamic_cast<CWidget*>(m_Game->TopLevel()->m_TopActors.first());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->HandleSelect(), 1);

    pad.m_buttonsJustDown = 0;
    for (int frame = 0; frame < 3; ++frame)
        m_Game->Update(0.1f);
    EXPECT_EQ(m_Game->m_LevelStack.size(), 1u);
    pad.m_buttonsJustDown = CPlatformJoystick::BUTTON_SELECT;
    m_Game->Update(0.1f);
    EXPECT_EQ(m_Game->m_LevelStack.size(), 2u);
}

TEST_F(CorvaneGameTest, ALostControllerInUseBringsTheMenuBarOnce)
{
    CHistory* frontEnd = AddFrontEnd(3);
    Push("game.atr");
    m_Game->m_pControllers->m_usedMask = 0x3;
    ScopedGlobal<s32> pad0(CInputManager::m_joystick[0].m_connected, 0);
    ScopedGlobal<s32> pad1(CInputManager::m_joystick[1].m_connected, 0);

    struct
    {
        const char* label;
        int         frame, cinema, rule, first;
        const char* expected;
    } cases[] = {
        {"too early", 10, 0, 0, 3, ""},
        {"in a cinema", 30, 1, 0, 3, ""},
        {"rule off", 30, 0, 1, 3, ""},
        {"menu bar", 30, 0, 0, 3, "$/Data/Levels/menus/menubar/menubar.atr"},
        {"E3 menu bar", 30, 0, 0, 2, "$/Data/Levels/E3/E3-menus/menubar/menubar.atr"},
        {"E3 pause menu", 30, 0, 0, 1, "$/Data/Levels/E3/E3-menus/pausemenu/pausemenu.atr"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        m_Game->m_PushRequest            = CGame::CLevelCreationInfo();
        m_Game->m_PushRequest.m_FileName = "";
        m_Game->m_FrameCount             = (u32)c.frame;
        m_Game->m_CinemaRunning          = c.cinema;
        frontEnd->Item(6).SetValue(c.rule);
        frontEnd->Item(7).SetValue(0);
        frontEnd->Item(4).SetValue(c.first);
        m_Game->Update(0.01f);
        EXPECT_EQ(m_Game->m_PushRequest.m_FileName, c.expected);
        const bool pushed = c.expected[0] != '\0';
        EXPECT_EQ(frontEnd->Item(6).m_Value, pushed ? 1 : c.rule);
        EXPECT_EQ(frontEnd->Item(7).m_Value, pushed ? 1 : 0);
        if (pushed)
        {
            EXPECT_TRUE(m_Game->m_PushRequest.m_AllowsOthersToRender);
            EXPECT_TRUE(m_Game->m_PushRequest.m_AllowsOthersToUpdate);
            EXPECT_FALSE(m_Game->m_PushRequest.m_LoadingScreen);
            EXPECT_TRUE(m_Game->m_PushRequest.m_Reload);
        }
    }
    m_Game->m_PushRequest.m_FileName = "";
}

TEST_F(CorvaneGameTest, ARemovedControllerSetsTheLevelAsideForTheReconnectScreen)
{
    CHistory* frontEnd = AddFrontEnd(3);
    frontEnd->Item(6).SetValue(2);
    m_Game->m_pControllers->m_usedMask = 0x1;

    // An empty stack: only the base handler runs.
    m_Game->HandleChangeInConnectedControllers(0x1, 0x0);
    EXPECT_FALSE(m_Game->HasPendingLevelChange());

    CLevel* game = Push("game.atr");
    // Port 1 is not in use; port 0 was added: nothing is set aside.
    m_Game->HandleChangeInConnectedControllers(0x1, 0x3);
    m_Game->HandleChangeInConnectedControllers(0x0, 0x1);
    EXPECT_FALSE(m_Game->HasPendingLevelChange());
    EXPECT_FALSE(game->IsDead());

    // Two lost in one frame: one request, for the first port.
    m_Game->m_pControllers->m_usedMask = 0x3;
    m_Game->HandleChangeInConnectedControllers(0x3, 0x0);
    EXPECT_TRUE(game->IsDead());
    EXPECT_EQ(m_Game->m_PushRequest.m_FileName,
              m_Game->MakeDataFileName("$/Data/Levels/menus/reconnectcontroller/reconnectcontroller.atr"));
    EXPECT_TRUE(m_Game->m_PushRequest.m_AllowsOthersToRender);
    EXPECT_FALSE(m_Game->m_PushRequest.m_AllowsOthersToUpdate);
    ASSERT_EQ(m_Game->m_PendingLevels.size(), 1u);
    EXPECT_NE(std::string(m_Game->m_PendingLevels[0].m_FileName.c_str()).find("game.atr"), std::string::npos);
    EXPECT_TRUE(m_Game->m_PendingLevels[0].m_AllowsOthersToRender);
    EXPECT_FALSE(m_Game->m_PendingLevels[0].m_AllowsOthersToUpdate);
    m_Game->m_PushRequest.m_FileName = "";
}

TEST_F(CorvaneGameTest, TheMemoryLineShowsInTheLowerRightCornerOnlyWhenAskedFor)
{
    auto lastLine = [&]
    {
        const CDebugMessage* line = nullptr;
        for (const CDebugMessage* m : m_Game->m_pDebugMessages->Messages(CDebugMessages::PLACE_BOTTOM_RIGHT))
            if (std::string(m->Text()).rfind("Code size ", 0) == 0)
                line = m;
        return line;
    };
    // A player's frames carry no debug line.
    m_Game->Update(0.01f);
    EXPECT_EQ(lastLine(), nullptr);

    const bool was                  = DebugSettings::Show.m_DebugText;
    DebugSettings::Show.m_DebugText = true;
    m_Game->Update(0.01f);
    DebugSettings::Show.m_DebugText = was;
    const CDebugMessage* line       = lastLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line->Text()).rfind("Code size ", 0), 0u);
    EXPECT_NE(std::string(line->Text()).find("mb, Memory used: "), std::string::npos);
}

// Begin: the game's settings, the hidden bullet sprite, the static particle
// buffer, front-end item 9 cleared, and the first level by item 4.
TEST_F(CorvaneGameTest, BeginPicksTheFirstLevelByFrontEndItem4)
{
    struct
    {
        int         item4;
        const char* level;
    } cases[] = {
        {1, "$/Data/Levels/E3/E3-Menus/Begin/Begin.atr"},
        {2, "$/Data/Levels/E3/E3-Menus/Begin/Begin.atr"},
        {3, "$/Data/Levels/Menus/Begin/Begin.atr"},
        {-1, "$/Data/Levels/Menus/Begin/Begin.atr"},
        {0, ""},
    };
    Write("Game.txt", "*Level = \"$/a.atr\"\n");
    Write("data/history/history.txt", "\"$\\Data\\History\\FrontEnd.hst\"\n");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item4);
        std::string hst, error;
        ASSERT_TRUE(HST_Write("FrontEnd\n1\n2\n3\nFirst <" + std::to_string(c.item4) + ">\n5\n6\n7\n8\nStarted <1>\n",
                              hst, error))
            << error;
        Write("data/history/frontend.hst", hst);
        m_Game->m_PushRequest = CGame::CLevelCreationInfo();
        m_Game->Begin(nullptr);
        ASSERT_NE(m_Game->m_pFrontEndHistory, nullptr);
        EXPECT_EQ(m_Game->m_pFrontEndHistory->Item(9).m_Value, 0);
        EXPECT_EQ(m_Game->m_PushRequest.m_FileName, c.level);
        EXPECT_TRUE(m_Game->m_PushRequest.m_AllowsOthersToRender);
        EXPECT_TRUE(m_Game->m_PushRequest.m_AllowsOthersToUpdate);
        EXPECT_TRUE(m_Game->m_PushRequest.m_Reload);
        EXPECT_FALSE(m_Game->m_PushRequest.m_LoadingScreen);
    }
    const auto* settings = dynamic_cast<const CCorvaneGameSettings*>(m_Game->m_pSettings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_CameraDefaults[0], 100.0f);
    EXPECT_EQ(CParticleSystemMemory::bUsingStaticBuffer, 1);
    ASSERT_NE(LoadingScreen::g_Objects.m_pBulletSprite, nullptr);
    EXPECT_EQ(LoadingScreen::g_Objects.m_pBulletSprite->m_Visible, 0);
    EXPECT_EQ(LoadingScreen::g_Objects.m_pBulletSprite->m_ScaleX, 0.5f);
    m_Game->m_PushRequest.m_FileName = "";
    CParticleSystemMemory::UseStaticBuffer(0);
}

// corvane --game FILE: the game file named on the command line starts with
// its first level, whatever front-end item 4 says.
TEST_F(CorvaneGameTest, BeginStartsAGameFileNamedOnTheCommandLineWithItsFirstLevel)
{
    Write("Game.txt", "*Level = \"$/a.atr\"\n");
    Write("Arena.txt", "*Level = \"$/Data/Levels/Arena/Arena.atr\"\n*Level = \"$/b.atr\"\n");
    Write("data/history/history.txt", "\"$\\Data\\History\\FrontEnd.hst\"\n");
    std::string hst, error;
    ASSERT_TRUE(HST_Write("FrontEnd\n1\n2\n3\nFirst <3>\n5\n6\n7\n8\nStarted <1>\n", hst, error)) << error;
    Write("data/history/frontend.hst", hst);
    HOST_Config().gameFile = "Arena.txt";
    m_Game->m_PushRequest  = CGame::CLevelCreationInfo();
    m_Game->Begin(nullptr);
    HOST_Config().gameFile = "";
    ASSERT_EQ(m_Game->PrelistedLevelCount(), 2);
    EXPECT_EQ(m_Game->m_PushRequest.m_FileName, m_Game->PrelistedLevelName(0));
    std::string first = m_Game->m_PushRequest.m_FileName.c_str();
    for (char& c : first)
        c = char(std::tolower((unsigned char)c));
    EXPECT_NE(first.find("arena.atr"), std::string::npos) << first;
    EXPECT_TRUE(m_Game->m_PushRequest.m_AllowsOthersToRender);
    EXPECT_TRUE(m_Game->m_PushRequest.m_AllowsOthersToUpdate);
    m_Game->m_PushRequest.m_FileName = "";
    CParticleSystemMemory::UseStaticBuffer(0);
}

TEST_F(CorvaneGameTest, EveryGameLevelsParticlesLiveInTheGamesOnePool)
{
    CParticleSystemMemory& pool = m_Game->m_ParticleMemory;
    {
        CCorvaneLevel first, second;
        for (CCorvaneLevel* level : {&first, &second})
        {
            level->m_Properties.m_MP = 600;
            level->EnableParticleSystem();
            ASSERT_NE(level->m_pParticles->m_pParticleSystem, nullptr);
            EXPECT_EQ(level->m_pParticles->m_pParticleSystem->m_pMemory, &pool);
        }
        EXPECT_EQ(pool.m_SystemCount, 2);
        ASSERT_NE(pool.GetBuffer(), nullptr);
        EXPECT_EQ(pool.m_BufferSize, 665864);
        EXPECT_EQ(pool.GetMaxEmitters(), 800);

        RegisterParticleEffect(*first.m_pParticles->m_pEffectSys, "spark");
        matrix4 at;
        at.Identity();
        ASSERT_NE(first.m_pParticles->SpawnParticle("spark", 0, at, nullptr), nullptr);
        EXPECT_EQ(pool.m_EmitterCount, 1);
    }
    // The levels went with their particles; without the static buffer so does the pool's.
    EXPECT_EQ(pool.m_SystemCount, 0);
    EXPECT_EQ(pool.m_EmitterCount, 0);
    EXPECT_EQ(pool.GetBuffer(), nullptr);
}
