// The command line's test tools on the sample disc: a soak run over
// SoakGame.txt's levels, bounded by its frames, and a button script feeding
// controller 0 from the first frame.
#include "datatool/Command.h"
#include "devtools/AutomatedTest.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/input/InputManager.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/app.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/picture.h"
#include "host/sound.h"
#include "lib/TempDir.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "tools/SampleGameRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<u32> s_SoakCross; // Cross on controller 0, per shown frame
int              s_SoakLastFrame = -1;

void WatchSoakPad(int frame)
{
    if (frame < 0)
        return;
    s_SoakLastFrame = frame;
    if (s_SoakCross.size() <= size_t(frame))
        s_SoakCross.resize(size_t(frame) + 1);
    s_SoakCross[size_t(frame)] = CInputManager::m_joystick[0].m_buttonsDown & CPlatformJoystick::BUTTON_CROSS;
}

// Parses ARGS as the program's command line (the sample disc and
// out folders put in front) and runs the game; the exit code as main gives it.
int RunSoakProgram(const TempDir& dir, std::vector<std::string> args)
{
    const char*       source = std::getenv("CORVANE_SOURCE_DIR");
    std::string       discError;
    const std::string disc = SampleDiscFolder(discError);
    if (!source || disc.empty())
        return -1;
    std::filesystem::create_directories(dir / "out");
    args.insert(args.begin(), {"corvane", "--disc", disc, "--out", dir / "out", "--host", source});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    HOST_ResetConfig();
    if (!HOST_ParseCommandLine((int)argv.size(), argv.data()))
        return 2;
    ScopedSystemManagers managers;
    HOST_McReset();
    HOST_PictureReset();
    StartFreshConsole();
    s_SoakCross.clear();
    s_SoakLastFrame = -1;
    HOST_SetFrameShownHook(&WatchSoakPad);
    HOST_GsSetDrawing(HOST_Config().shotEvery > 0); // no pictures, no pixels to check
    PS2_DVD_InitModule();
    InitMultistreamInterface();
    HOST_StartRunOutputs();
    const int code = BrenMain(0, nullptr);
    PS2_DVD_KillModule();
    HOST_WriteRunOutputs();
    HOST_SetFrameShownHook(nullptr);
    HOST_GsSetDrawing(true);
    x_Kill();
    HOST_ResetConfig();
    HOST_FrameReset();
    HOST_SpuReset();
    CRunTimeWarningsDebugMenu::Clear();
    return code;
}

std::string SoakSummaryLine(const char* head)
{
    const std::string summary = HOST_RunSummaryText();
    const size_t      at      = summary.find(head);
    if (at == std::string::npos)
        return "";
    return summary.substr(at, summary.find('\n', at) - at);
}
} // namespace

TEST(SoakRun, CyclesTheListedLevelsInOrderWithinItsFrames)
{
    TempDir dir;
    ASSERT_EQ(RunSoakProgram(dir, {"--game", "SoakGame.txt", "--soak", "2", "--soak-order", "sequential", "--frames",
                                   "1500", "--fixed-step"}),
              0);
    const std::string line = SoakSummaryLine("soak: ");
    // Every listed level in order, round and round: a load every two
    // seconds of game time, less the frames the loads themselves take.
    int  loaded    = 0;
    char rest[512] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "soak: %d loaded:%511[ 0-9]", &loaded, rest), 2) << HOST_RunSummaryText();
    EXPECT_GE(loaded, 6);
    EXPECT_LE(loaded, 12);
    std::string expected;
    for (int i = 0; i < loaded; ++i)
        expected += " " + std::to_string(i % 3 + 1);
    EXPECT_EQ(rest, expected);
    // The run ends on its frame budget (the loading screens show a few
    // frames of their own).
    EXPECT_GE(s_SoakLastFrame, 1499);
    EXPECT_LT(s_SoakLastFrame, 1500 + 4 * loaded);
    // The switches are back as they start for the next game.
    EXPECT_EQ(CAutomatedTest::m_IsOn, 0);
}

TEST(SoakRun, ButtonScriptTapsCrossFromTheFirstFrame)
{
    TempDir     dir;
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(RunSoakProgram(dir, {"--button-script", std::string(source) + "/sample/Input/ButtonTapCross.txt",
                                   "--frames", "60", "--fixed-step"}),
              0);
    ASSERT_GE(s_SoakCross.size(), 60u);
    int presses = 0;
    for (size_t i = 0; i < s_SoakCross.size(); ++i)
        presses += s_SoakCross[i] && (i == 0 || !s_SoakCross[i - 1]);
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(s_SoakCross.back(), 0u);
    EXPECT_EQ(SoakSummaryLine("soak: "), "");
}

TEST(SoakRun, CommandLineRefusals)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "disc");
    std::filesystem::create_directories(dir / "out");
    const std::vector<std::vector<std::string>> bad = {
        {"--soak", "2"}, // no --frames: a soak run must end
        {"--soak", "x", "--frames", "9"},
        {"--soak", "2:101", "--frames", "9"},
        {"--soak", "2:", "--frames", "9"},
        {"--soak-order", "sideways"},
        {"--soak-input", "1,2,3"},
        {"--soak-input", "1,2,3,4,5,6,7,8,13"},
        {"--button-script", dir / "missing.txt"},
        {"--button-script", dir / "disc"},
    };
    for (std::vector<std::string> args : bad)
    {
        const std::string shown = args[0] + " " + args[1];
        args.insert(args.begin(), {"corvane", "--disc", dir / "disc", "--out", dir / "out"});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(HOST_ParseCommandLine((int)argv.size(), argv.data())) << shown;
        testing::internal::GetCapturedStderr();
    }

    // What a good line sets: the interval, the variation, the order, the
    // kinds, and the script with its comments gone and its lines joined.
    {
        FILE* f = std::fopen((dir / "script.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("# hold Cross\na 0.5 # half a second\n-a\n", f);
        std::fclose(f);
    }
    std::vector<std::string> args = {"corvane",
                                     "--disc",
                                     dir / "disc",
                                     "--out",
                                     dir / "out",
                                     "--soak",
                                     "30:20",
                                     "--frames",
                                     "100",
                                     "--soak-order",
                                     "shuffled",
                                     "--soak-input",
                                     "0,1,2,3,4,5,6,7,12",
                                     "--button-script",
                                     dir / "script.txt"};
    std::vector<char*>       argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    ASSERT_TRUE(HOST_ParseCommandLine((int)argv.size(), argv.data()));
    const HostConfig& cfg = HOST_Config();
    EXPECT_EQ(cfg.soakInterval, 30);
    EXPECT_EQ(cfg.soakVariation, 20);
    EXPECT_EQ(cfg.soakOrder, 3);
    EXPECT_TRUE(cfg.soakInputOn);
    EXPECT_EQ(cfg.soakInput[1], 1);
    EXPECT_EQ(cfg.soakInput[8], 12);
    EXPECT_STREQ(cfg.buttonScript.c_str(), "a 0.5 -a ");
    HOST_ResetConfig();
}
