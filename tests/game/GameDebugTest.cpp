// The game's debug aids: frame stepping and time scaling from controller 1,
// quick reload keeping the players in place, screenshots into the output
// folder, and the level-stack display.
#include "game/GameDebug.h"

#include "GameFixture.h"
#include "actors/behaviours/ActorJoystick.h"
#include "base/x_stdio.h"
#include "debug/DebugMessages.h"
#include "engine/input/InputManager.h"
#include "game/GameSettings.h"
#include "host/outfiles.h"

#include <cstring>
#include <filesystem>

namespace
{
// Controller 1's buttons for the next call.
void Pad(u32 held, u32 just = 0)
{
    CInputManager::SetButtonsDown(CPlatformJoystick::JOYSTICK_0, held);
    CInputManager::SetButtonsJustDown(CPlatformJoystick::JOYSTICK_0, just);
}

class GameDebugTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_SingleStep    = DebugSettings::SingleStep;
        m_Capture       = DebugSettings::ScreenCapture;
        m_Narrative     = DebugSettings::Narrative;
        m_Fps           = DebugSettings::Fps;
        m_Miscellaneous = DebugSettings::Miscellaneous;
        Pad(0);
    }
    void TearDown() override
    {
        Pad(0);
        DebugSettings::SingleStep    = m_SingleStep;
        DebugSettings::ScreenCapture = m_Capture;
        DebugSettings::Narrative     = m_Narrative;
        DebugSettings::Fps           = m_Fps;
        DebugSettings::Miscellaneous = m_Miscellaneous;
        GameTest::TearDown();
    }
    // The text of the first message in a place that starts with prefix.
    std::string Message(CDebugMessages::PlaceType place, const std::string& prefix) const
    {
        for (const CDebugMessage* m : m_Game->m_pDebugMessages->Messages(place))
            if (std::string(m->Text()).compare(0, prefix.size(), prefix) == 0)
                return m->Text();
        return "";
    }
    // A game level (d_t 1) on the stack.
    CLevel* GameLevel(const char* name)
    {
        CLevel* level      = Push(name);
        level->m_Properties.m_LevelKind = LEVEL_KIND_GAME;
        Events().clear();
        return level;
    }
    int Updates() const
    {
        int n = 0;
        for (const std::string& e : Events())
            n += e.compare(0, 7, "update ") == 0;
        return n;
    }

    DebugSettings::CSingleStepSettings    m_SingleStep;
    DebugSettings::CScreenCaptureSettings m_Capture;
    DebugSettings::CNarrativeSettings     m_Narrative;
    DebugSettings::CFpsSettings           m_Fps;
    DebugSettings::CMiscellaneousSettings m_Miscellaneous;
};
} // namespace

TEST_F(GameDebugTest, SingleStepHoldsTheGameAndTheDpadStepsRunsAndHolds)
{
    GameLevel("$/Levels/A.atr");
    DebugSettings::SingleStep.m_Enabled = true;
    DebugSettings::SingleStep.m_Fps     = 10.0f;
    auto frame                          = [&](u32 held, u32 just)
    {
        Events().clear();
        Pad(held, just);
        m_Game->Update(0.05f);
        return Updates();
    };
    EXPECT_EQ(frame(0, 0), 0); // held at once
    EXPECT_EQ(frame(0, 0), 0);
    EXPECT_EQ(frame(4, 4), 1); // D-pad down: one step
    EXPECT_EQ(frame(4, 0), 0);
    // D-pad right: 10 frames a second while held (0.05 s frames).
    int stepped = 0;
    for (int i = 0; i < 8; ++i)
        stepped += frame(2, 0);
    EXPECT_EQ(stepped, 4);
    // D-pad up toggles running and holding.
    EXPECT_EQ(frame(1, 1), 1);
    EXPECT_EQ(frame(0, 0), 1);
    EXPECT_EQ(frame(1, 1), 0);
    EXPECT_EQ(frame(0, 0), 0);

    // D-pad and a shoulder button together freeze the stepping buttons for
    // 0.3 s after the pair is let go.
    EXPECT_EQ(frame(2 | 0x40, 0), 0);
    EXPECT_EQ(frame(4, 4), 0);
    Pad(4, 4);
    EXPECT_FALSE(m_Game->DebugManageFrameStepping(0.2f));
    EXPECT_TRUE(m_Game->DebugManageFrameStepping(0.1f));

    // A level of kind 0 on top is never held; switching off runs at once.
    m_Game->TopLevel()->m_Properties.m_LevelKind = 0;
    EXPECT_EQ(frame(0, 0), 1);
    m_Game->TopLevel()->m_Properties.m_LevelKind     = LEVEL_KIND_GAME;
    DebugSettings::SingleStep.m_Enabled = false;
    EXPECT_EQ(frame(0, 0), 1);
}

TEST_F(GameDebugTest, FixedStepFramesAdvanceOnlyWhenStepped)
{
    GameLevel("$/Levels/A.atr");
    m_Game->DoUpdate(); // the first frame after a push has no time
    DebugSettings::SingleStep.m_Enabled = true;
    int updates                         = 0;
    for (int i = 0; i < 4; ++i)
    {
        HOST_TimerAdvanceFrame();
        Events().clear();
        Pad(i == 2 ? 4 : 0, i == 2 ? 4 : 0);
        m_Game->DoUpdate();
        updates += Updates();
    }
    EXPECT_EQ(updates, 1);
}

TEST_F(GameDebugTest, TimeScalingStepsCoarselyAndFinelyWithinItsLimits)
{
    GameLevel("$/Levels/A.atr");
    m_Game->m_pSettings                        = new CGameSettings;
    m_Game->m_pSettings->m_TimeScaleButtons[0] = 0x10;        // fine up: L1
    m_Game->m_pSettings->m_TimeScaleButtons[1] = 0x10 | 0x40; // coarse up: L1 + R1
    m_Game->m_pSettings->m_TimeScaleButtons[2] = 0x20;        // fine down: L2
    m_Game->m_pSettings->m_TimeScaleButtons[3] = 0x20 | 0x80; // coarse down: L2 + R2
    float& scale                               = DebugSettings::Time.m_TimeScale;
    // Each press is a new action and acts at once.
    auto press = [&](u32 buttons)
    {
        Pad(buttons);
        m_Game->DebugManageTimeScaling(0.01f);
        Pad(0);
        m_Game->DebugManageTimeScaling(0.01f);
        return scale;
    };
    scale = 1.0f;
    EXPECT_NEAR(press(0xA0), 0.9f, 1e-4f);
    for (int i = 0; i < 8; ++i)
        press(0xA0);
    EXPECT_EQ(scale, 0.1f);
    EXPECT_NEAR(press(0xA0), 0.09f, 1e-4f);
    for (int i = 0; i < 20; ++i)
        press(0xA0);
    EXPECT_NEAR(scale, 0.01f, 1e-5f);
    for (int i = 0; i < 9; ++i)
        press(0x50);
    EXPECT_EQ(scale, 0.1f);
    for (int i = 0; i < 9; ++i)
        press(0x50);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(press(0x50), 2.0f);
    EXPECT_EQ(press(0x50), 3.0f);
    EXPECT_NEAR(press(0x10), 3.1f, 1e-4f); // fine up
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "Time scale:"), "Time scale:   3.10");

    // A held combination repeats after 0.3 s, then faster.
    scale = 1.0f;
    Pad(0x10);
    std::vector<int> repeats;
    for (int frame = 0; frame < 100; ++frame)
    {
        const float before = scale;
        m_Game->DebugManageTimeScaling(0.01f);
        if (scale != before)
            repeats.push_back(frame);
    }
    ASSERT_GE(repeats.size(), 4u);
    EXPECT_EQ(repeats[0], 0);
    EXPECT_NEAR(repeats[1], 30, 1); // 0.3 s of 0.01 s frames
    EXPECT_LT(repeats[3] - repeats[2], repeats[2] - repeats[1]);
    Pad(0);
    m_Game->DebugManageTimeScaling(0.01f);
    scale = 1.0f;
}

TEST_F(GameDebugTest, QuickReloadRestoresTheSavedPlayersThatStillExist)
{
    CLevel* level = GameLevel("$/Levels/A.atr");
    CActor* players[2];
    for (int i = 0; i < 2; ++i)
    {
        players[i]              = new CActor;
        players[i]->m_TypeFlags = 8;
        players[i]->SetPosition(float(i + 1), 0.0f, 0.0f);
        players[i]->SetOrientation(radian3(0.0f, float(i), 0.0f));
        level->AddActor(players[i], nullptr);
    }
    EXPECT_EQ(m_Game->FindLevelWithPlayers(), 0);
    m_Game->SetPreviousLevelName("$/Levels/A.atr");
    m_Game->RestartLevel("again");
    EXPECT_EQ(m_Game->m_SavedPlayerCount, 0); // quick reload off: nothing saved
    EXPECT_TRUE(level->IsDead());
    EXPECT_EQ(m_Game->m_PushRequest.m_SecondName, "again");
    level->SetDead(false);
    m_Game->m_PushRequest = CGame::CLevelCreationInfo();

    // D-pad left on the controller player 0 holds reloads the level.
    DebugSettings::Miscellaneous.m_QuickReload = true;
    CActorJoystick::AddJoystick(*players[0])->SetJoystick(CPlatformJoystick::JOYSTICK_1);
    CInputManager::SetButtonsJustDown(CPlatformJoystick::JOYSTICK_1, 8);
    m_Game->Update(0.0f);
    CInputManager::SetButtonsJustDown(CPlatformJoystick::JOYSTICK_1, 0);
    EXPECT_EQ(m_Game->m_SavedPlayerCount, 2);
    CLevel* reloaded = m_Game->TopLevel();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(DebugPlayerCount(*reloaded), 0);

    // The reloaded level has one player: only the first is put back.
    CActor* player      = new CActor;
    player->m_TypeFlags = 8;
    reloaded->AddActor(player, nullptr);
    m_Game->RestorePlayerPositionsAndOrientations();
    EXPECT_EQ(player->m_Position, vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Game->m_SavedPlayerCount, 0);
    EXPECT_EQ(m_Game->m_pSavedPlayerPositions, nullptr);
}

TEST_F(GameDebugTest, ScreenshotsAreNumberedBitmapsInTheOutputFolder)
{
    DebugSettings::ScreenCapture.m_Allow      = true;
    DebugSettings::ScreenCapture.m_Controller = 1;
    // Only a chord completed by a new press takes a picture.
    Pad(0x4);
    EXPECT_FALSE(m_Game->CheckForScreenShot());
    Pad(0x4 | 0x20, 0x20);
    EXPECT_TRUE(m_Game->CheckForScreenShot());

    HOST_ForgetFilesWritten();
    m_Game->SaveScreenShotIfRequested();
    m_Game->SaveScreenShotIfRequested();
    EXPECT_TRUE(std::filesystem::exists(m_Dir / "Shot0001.bmp"));
    EXPECT_TRUE(std::filesystem::exists(m_Dir / "Shot0002.bmp"));
    EXPECT_EQ(HOST_FilesWritten(), 2);
    EXPECT_EQ(std::filesystem::file_size(m_Dir / "Shot0001.bmp"), 54u + 640u * 448u * 3u);

    // A picture that cannot be written says so.
    HOST_Config().outDir = (m_Dir / "missing/folder").c_str();
    m_Game->SaveScreenShot();
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "Screen capture"), "Screen capture could not be saved");
}

TEST_F(GameDebugTest, TheNarrativeShowsEachLevelsStatusLine)
{
    CLevel* a = Push("$/Levels/Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.atr", false, true);
    CLevel* b = Push("$/Levels/B.atr", true, false);
    b->SetRendered(false);
    CActor* p      = new CActor;
    p->m_TypeFlags = 8;
    a->AddActor(p, nullptr);
    a->m_StaticMeshTriangles = 12;

    char  text[64];
    char* end = AddLevelStatus(text, text + sizeof(text), *a);
    EXPECT_STREQ(text, "[1p0c,u,d,uo,ndo]");
    EXPECT_EQ(end, text + std::strlen(text));
    AddLevelStatus(text, text + 8, *a); // cut, never overrun
    EXPECT_STREQ(text, "[1p0c,u");

    EXPECT_STREQ(RightPart("0123456789", 25), "0123456789");
    EXPECT_STREQ(RightPart("0123456789", 4), "6789");

    DebugSettings::Narrative.m_Levels       = true;
    DebugSettings::Fps.m_SlowFrameThreshold = 20;
    m_Game->CountSlowFrames(0.01f);
    m_Game->CountSlowFrames(0.03f);
    m_Game->UpdateNarrative();
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "-- "),
              "-- [0p0c,u,nd,nuo,do] levels\\b.atr(0 tri)\n"
              "-- [1p0c,u,d,uo,ndo] aaaaaaaaaaaaaaaaaaaaa.atr(12 tri)\n"
              "    1 frames >  20ms out of     2 (50.0%)");
}
