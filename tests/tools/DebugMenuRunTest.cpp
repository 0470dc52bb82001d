// The sample's debug-menu input scripts (sample/Input/Debug*.txt) run end to
// end as ./run.sh runs them: datatool disc over sample/, then the game in
// fixed steps, with the game's state noted after every frame.
#include "actors/engine/Widget.h"
#include "datatool/Command.h"
#include "debug/DebugSettingNames.h"
#include "debug/DebugSettings.h"
#include "devtools/DebugDemon.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "devtools/menus/CommonSelectMenu.h"
#include "devtools/menus/DemonDebugMenu.h"
#include "devtools/menus/PerformanceDebugMenu.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/app.h"
#include "game/level/Level.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sound.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "tools/SampleGameRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// What the game held after one frame.
struct CMenuRunFrame
{
    int         frame = 0;
    std::string top;              // the top level's name
    float       gameTime  = 0.0f; // the bottom level's own time
    int         frameLock = 0;
    int         warnings  = 0;
    color       textColor;
    bool        drawCollision = false;
    int         demons        = 0; // live demons of the bottom level
    vector3     demonPosition{0.0f, 0.0f, 0.0f};
    float       rayCastLength    = 0.0f;
    bool        rayCastDemon     = false;
    int         updateDetails    = 0;
    bool        counters         = false;
    int         printActorCosts  = 0;
    int         firstHistoryItem = 0; // the first item of the first history
    std::string focus;                // the text of the top menu's focused row
    vector3     demonForward{0.0f, 0.0f, 0.0f};
    std::string hostName; // the first demon's host, empty while it seeks
    vector3     runnerPosition{0.0f, 0.0f, 0.0f};
    std::string runnerMode;
    std::string message; // the performance menu's status message
};

std::vector<CMenuRunFrame> s_MenuRunFrames;

void NoteMenuRunFrame(int frame)
{
    CMenuRunFrame f;
    f.frame = frame;
    if (g_Game && !g_Game->m_LevelStack.empty())
    {
        f.top      = g_Game->TopLevel()->m_Properties.m_FirstName.c_str();
        f.gameTime = g_Game->m_LevelStack.front()->m_LevelTime;
        if (const CDebugDemons* demons = g_Game->m_LevelStack.front()->m_pDebugDemons)
            if ((f.demons = demons->DemonCount()) > 0)
            {
                f.demonPosition = demons->Demon(0)->m_Position;
                f.demonForward  = demons->Demon(0)->ForwardInWorld();
                if (const CActor* host = demons->Demon(0)->Host())
                    f.hostName = host->m_RunTimeName.c_str();
                f.rayCastDemon = dynamic_cast<const CRayCastDemon*>(demons->Demon(0)) != nullptr;
            }
        // Begin's runner, wherever Begin stands in the stack.
        for (CLevel* level : g_Game->m_LevelStack)
            if (const CActor* runner = level->FindActor("Runner"))
            {
                f.runnerPosition = runner->m_Position;
                f.runnerMode     = runner->ModeName();
                break;
            }
    }
    f.rayCastLength   = CRayCastDemon::m_Length;
    f.frameLock       = ENG_GetFrameLock();
    f.warnings        = CRunTimeWarningsDebugMenu::m_numberOfWarnings;
    f.textColor       = DebugSettings::Miscellaneous.m_TextColor;
    f.drawCollision   = DebugSettings::CollisionRendering.m_Draw;
    f.updateDetails   = DebugSettings::Performance.m_UpdateDetails;
    f.counters        = DebugSettings::Performance.m_Counters;
    f.printActorCosts = DebugSettings::Performance.m_PrintActorCosts;
    if (g_Game && g_Game->m_pHistories && !g_Game->m_pHistories->m_List.empty() &&
        g_Game->m_pHistories->m_List[0]->Count() > 0)
        f.firstHistoryItem = g_Game->m_pHistories->m_List[0]->Item(1).m_Value;
    if (g_Game && !g_Game->m_LevelStack.empty())
        if (const CWidget* menu = dynamic_cast<const CWidget*>(g_Game->TopLevel()->m_TopActors.first()))
        {
            if (const CWidget* focus = menu->FinalFocus())
                f.focus = focus->m_Text.c_str();
            if (const auto* performances = dynamic_cast<const CPerformanceDebugMenu*>(menu))
                f.message = performances->m_Message.c_str();
        }
    s_MenuRunFrames.push_back(f);
}

class DebugMenuRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir  = new TempDir;
        s_Disc = SampleDiscFolder(s_DiscError);
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
        s_Dir = nullptr;
    }

    // Runs FRAMES frames of the sample driven by the script sample/Input/SCRIPT
    // and notes each frame; answers what went wrong.
    static std::string RunScript(const char* script, int frames, int shotEvery = 0)
    {
        if (!s_DiscError.empty())
            return s_DiscError;
        const std::string out = std::string("out-") + script;
        std::filesystem::create_directories(*s_Dir / (out + "/card0"));
        s_MenuRunFrames.clear();
        CCommonSelectMenu::m_PreviousChoice = 0;
        CRunTimeWarningsDebugMenu::Clear();
        std::string result;
        {
            ScopedSystemManagers managers;
            HOST_McReset();
            HOST_ResetConfig();
            HOST_Config().discRoot  = s_Disc.c_str();
            HOST_Config().hostRoot  = (*s_Dir / out).c_str();
            HOST_Config().outDir    = (*s_Dir / out).c_str();
            HOST_Config().fixedStep = true;
            HOST_Config().frames    = frames;
            HOST_Config().shotEvery = shotEvery;
            HOST_PictureReset();
            StartFreshConsole();
            host::string error;
            if (!HOST_PadLoadScript(std::string(std::getenv("CORVANE_SOURCE_DIR")) + "/sample/Input/" + script, error))
                return std::string("input script: ") + error.c_str();
            PS2_DVD_InitModule();
            InitMultistreamInterface();
            HOST_StartRunOutputs();
            SetRunWatch(NoteMenuRunFrame, {shotEvery});
            const int code = BrenMain(0, nullptr);
            ClearRunWatch();
            PS2_DVD_KillModule();
            HOST_WriteRunOutputs();
            if (code != 0)
                result = "the game returned " + std::to_string(code);
        }
        x_Kill();
        HOST_ResetConfig();
        HOST_FrameReset();
        HOST_SpuReset();
        return result;
    }

    // The noted frames whose top level has that name.
    static std::vector<int> FramesUnder(const std::string& top)
    {
        std::vector<int> frames;
        for (const CMenuRunFrame& f : s_MenuRunFrames)
            if (f.top == top)
                frames.push_back(f.frame);
        return frames;
    }
    static const CMenuRunFrame& At(int frame)
    {
        for (const CMenuRunFrame& f : s_MenuRunFrames)
            if (f.frame == frame)
                return f;
        static const CMenuRunFrame none{};
        ADD_FAILURE() << "no frame " << frame;
        return none;
    }
    // The game stood still from the menu's first frame to its last, and ran
    // again the frame after.
    static void ExpectFrozenWhileOpen(int first, int last)
    {
        EXPECT_EQ(At(first).gameTime, At(last).gameTime);
        EXPECT_GT(At(last + 1).gameTime, At(last).gameTime);
        EXPECT_GT(At(first - 1).gameTime, At(first - 2).gameTime);
    }

    static inline TempDir*    s_Dir = nullptr;
    static inline std::string s_Disc, s_DiscError;
};
} // namespace

TEST_F(DebugMenuRun, TheRenderScriptLeavesTheChosenFrameLockAndPlayResumes)
{
    ScopedGlobal<s32> desired(DebugSettings::Rendering.m_DesiredFrameRate, DebugSettings::Rendering.m_DesiredFrameRate);
    ASSERT_EQ(RunScript("DebugRender.txt", 160), "");
    const std::vector<int> select = FramesUnder("Debug select"), debug = FramesUnder("Debug");
    ASSERT_FALSE(select.empty());
    ASSERT_FALSE(debug.empty());
    // One frame of the select menu per frame from Select to Cross, then the
    // render menu until Triangle; nothing else on top of Begin.
    EXPECT_EQ(select.back() + 1, debug.front());
    EXPECT_EQ(debug.back() - debug.front() + 1, (int)debug.size());
    ExpectFrozenWhileOpen(select.front(), debug.back());
    EXPECT_EQ(At(select.front()).frameLock, FRAMELOCK_UNLOCKED);
    EXPECT_EQ(s_MenuRunFrames.back().frameLock, FRAMELOCK_THREE);
    EXPECT_EQ(DebugSettings::Rendering.m_DesiredFrameRate, 3);
}

TEST_F(DebugMenuRun, TheDebugScriptLeavesCollisionOffAndTheThirdTextColour)
{
    ScopedGlobal<color> textColor(DebugSettings::Miscellaneous.m_TextColor, color(150, 220, 170, 255));
    ScopedGlobal<bool>  draw(DebugSettings::CollisionRendering.m_Draw, false);
    ASSERT_EQ(RunScript("DebugMenu.txt", 200), "");
    const std::vector<int> select = FramesUnder("Debug select"), debug = FramesUnder("Debug");
    ASSERT_FALSE(select.empty());
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(select.back() + 1, debug.front());
    // Select ends the menu and, held on, opens nothing more.
    EXPECT_EQ(debug.back() - debug.front() + 1, (int)debug.size());
    EXPECT_EQ(FramesUnder("Debug select").back(), select.back());
    ExpectFrozenWhileOpen(select.front(), debug.back());
    EXPECT_EQ(s_MenuRunFrames.back().top, At(select.front() - 1).top);

    const CMenuRunFrame& last = s_MenuRunFrames.back();
    EXPECT_FALSE(last.drawCollision);
    EXPECT_EQ((int)last.textColor.r, 150);
    EXPECT_EQ((int)last.textColor.g, 150);
    EXPECT_EQ((int)last.textColor.b, 200);
}

TEST_F(DebugMenuRun, TheWarningsScriptErasesTheWarningsOnDisplay)
{
    ASSERT_EQ(RunScript("DebugWarnings.txt", 170), "");
    const std::vector<int> debug = FramesUnder("Debug");
    ASSERT_FALSE(debug.empty());
    const int before = At(debug.front()).warnings;
    ASSERT_GT(before, 0) << "the sample run warns of what it lacks";
    EXPECT_EQ(At(debug.back()).warnings, before > 30 ? before - 30 : 0);
    ExpectFrozenWhileOpen(FramesUnder("Debug select").front(), debug.back());
}

TEST_F(DebugMenuRun, TheDemonsScriptStartsARayCastDemonThatFliesAndLengthensItsCast)
{
    ScopedGlobal<float> length(CRayCastDemon::m_Length, 5.0f);
    ASSERT_EQ(RunScript("Demons.txt", 300), "");
    const std::vector<int> select = FramesUnder("Debug select"), debug = FramesUnder("Debug");
    ASSERT_FALSE(select.empty());
    ASSERT_FALSE(debug.empty());
    // The demon starts on the menu's last frame, in the game level beneath.
    EXPECT_EQ(At(debug.back() - 1).demons, 0);
    const CMenuRunFrame& started = At(debug.back());
    EXPECT_EQ(started.demons, 1);
    EXPECT_TRUE(started.rayCastDemon);
    EXPECT_EQ(At(debug.back() + 1).top, At(select.front() - 1).top);
    // Stick 1 up flies it level at 20 units a second of the game's time,
    // which Begin runs slower than real time.
    const CMenuRunFrame &from = At(180), &to = At(240);
    EXPECT_NEAR((to.demonPosition - from.demonPosition).Length(), 20.0f * (to.gameTime - from.gameTime), 0.05f);
    EXPECT_GT((to.demonPosition - from.demonPosition).Length(), 1.0f);
    EXPECT_NEAR(to.demonPosition.y, from.demonPosition.y, 1e-3f);
    // D-pad up lengthens the cast 5 a second, from 5.
    const CMenuRunFrame &up = At(250), &released = At(280);
    EXPECT_EQ(At(249).rayCastLength, 5.0f);
    EXPECT_NEAR(released.rayCastLength - up.rayCastLength, 5.0f * (released.gameTime - up.gameTime), 0.01f);
    EXPECT_GT(s_MenuRunFrames.back().rayCastLength, 5.5f);
    EXPECT_EQ(s_MenuRunFrames.back().demons, 1);
    EXPECT_EQ(s_MenuRunFrames.back().demonPosition, At(250).demonPosition);
}

// The profile script: "Update details" 2 and "Counters" on.
TEST_F(DebugMenuRun, TheProfileScriptSwitchesOnTheUpdateDetailsAndTheCounters)
{
    ScopedGlobal<s32>  details(DebugSettings::Performance.m_UpdateDetails, 0);
    ScopedGlobal<bool> counters(DebugSettings::Performance.m_Counters, false);
    ASSERT_EQ(RunScript("DebugProfile.txt", 260), "");
    const std::vector<int> debug = FramesUnder("Debug");
    ASSERT_FALSE(debug.empty());
    ExpectFrozenWhileOpen(FramesUnder("Debug select").front(), debug.back());
    EXPECT_EQ(At(debug.front()).updateDetails, 0);
    const CMenuRunFrame& last = s_MenuRunFrames.back();
    EXPECT_EQ(last.updateDetails, 2);
    EXPECT_TRUE(last.counters);
}

TEST_F(DebugMenuRun, TheStatisticsScriptAsksForTheActorCostsInASecond)
{
    ScopedGlobal<s32> costs(DebugSettings::Performance.m_PrintActorCosts, 0);
    ASSERT_EQ(RunScript("DebugStatistics.txt", 100), "");
    const std::vector<int> debug = FramesUnder("Debug");
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(At(debug.back()).printActorCosts,
              (int)DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_IN_A_SECOND);
}

TEST_F(DebugMenuRun, TheHistoriesScriptRaisesTheFirstItem)
{
    ASSERT_EQ(RunScript("DebugHistories.txt", 140), "");
    const std::vector<int> debug = FramesUnder("Debug");
    ASSERT_FALSE(debug.empty());
    const int            before = At(debug.front()).firstHistoryItem;
    const CMenuRunFrame& last   = s_MenuRunFrames.back();
    EXPECT_EQ(last.firstHistoryItem, before + 1) << last.focus;
}

// With the memory bar switched on (as --debug-set Performance.m_MemoryBars=1
// does), Begin's frames show it: a red bar with green free runs across row
// 395 to 417, 16 pixels in from each side; the player's HUD covers its ends
// (the weapon box on the left, the health figure on the right).
TEST_F(DebugMenuRun, TheMemoryBarShowsInBeginsFrames)
{
    ScopedGlobal<bool> bars(DebugSettings::Performance.m_MemoryBars, false);
    ASSERT_TRUE(DebugSettings::SetByName("Performance.m_MemoryBars", "1", true));
    ASSERT_EQ(RunScript("DebugStatistics.txt", 20, 20), "");
    ImagePixels       picture;
    std::string       error;
    const std::string shot = *s_Dir / "out-DebugStatistics.txt/frame_00020.png";
    ASSERT_TRUE(IMG_ReadPicture(shot, picture, error)) << error;
    ASSERT_EQ(picture.width, 640);
    int red = 0, green = 0, other = 0;
    for (int x = 120; x < 580; ++x)
    {
        const color c = picture.pixels[(size_t)(405 * picture.width + x)];
        if (c.r > c.g + 40 && c.r > c.b + 40)
            ++red;
        else if (c.g > c.r + 40 && c.g > c.b + 40)
            ++green;
        else
            ++other;
    }
    EXPECT_GT(green, 0);
    EXPECT_GT(red, 0);
    // Only the output filter's blend where red meets green is neither.
    EXPECT_LT(other, 20) << red << " red, " << green << " green";
}

// The performance script: from "Performances" it deletes the runner's walk
// from the group "walk", possesses the runner with a demon, records it for
// about two seconds of Begin's clock while Second runs over Begin (Begin
// keeps updating beneath), steps its two bound modes, and once Begin is on
// top again stops the recording and saves the group into the out folder.
TEST_F(DebugMenuRun, ThePerformanceScriptPossessesTheRunnerRecordsAndSavesItsWalk)
{
    ASSERT_EQ(RunScript("PerformanceRecord.txt", 800), "");
    EXPECT_EQ(At(186).hostName, "");
    EXPECT_EQ(At(188).hostName, "Runner");
    EXPECT_EQ(At(188).demons, 1);
    // Driven by stick 1, the runner (a mass of 1) moves; the yard's wall stops it.
    const vector3 start = At(440).runnerPosition, driven = At(760).runnerPosition;
    EXPECT_LT(driven.z, start.z - 5.0f) << start.z << " -> " << driven.z;
    // D-pad right sets "Walk"; with R1 held the larger binding, "Run".
    EXPECT_EQ(At(482).runnerMode, "");
    EXPECT_EQ(At(490).runnerMode, "Walk");
    EXPECT_EQ(At(760).runnerMode, "Run"); // Begin is parked from about frame 500 to 690
    std::string ended, saved;
    for (const CMenuRunFrame& f : s_MenuRunFrames)
        if (f.message.rfind("Performance ended:", 0) == 0)
            ended = f.message;
        else if (f.message.rfind("-- Saved --", 0) == 0)
            saved = f.message;
    EXPECT_NE(ended.find(" 2.1 seconds"), std::string::npos) << ended;
    EXPECT_EQ(saved, "-- Saved -- (Remember to recompile before next run)");

    // The saved group holds the new recording of the runner alone: about two
    // seconds, moving and switching to its two modes.
    const std::filesystem::path file = *s_Dir / "out-PerformanceRecord.txt/data/perf/walk.prf";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream     in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("*Performance = \"Runner\""), std::string::npos) << text;
    EXPECT_EQ(text.find("*Performance", text.find("*Performance") + 1), std::string::npos);
    const size_t at = text.find("*Time = ");
    ASSERT_NE(at, std::string::npos);
    const float seconds = std::strtof(text.c_str() + at + 8, nullptr);
    EXPECT_GE(seconds, 2.0f);
    EXPECT_LT(seconds, 2.5f);
    EXPECT_NE(text.find("S, 9, , 64"), std::string::npos) << "no mode change recorded";
}
