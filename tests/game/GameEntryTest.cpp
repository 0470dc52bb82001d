// The game entry: start-up, the frame loop until the requested frames or a
// quit request, the shut-down, and a start without a game file.
#include "base/x_printf.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/app.h"
#include "host/frame.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Printed;
void                     Capture(const char* text) { s_Printed.push_back(text); }

class GameEntry : public ::testing::Test
{
protected:
    ScopedSystemManagers m_Managers;
    void                 SetUp() override
    {
        HOST_Config().fixedStep = true;
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        StartFreshConsole();
        s_Printed.clear();
    }
    void TearDown() override
    {
        x_SetPrintCapture(nullptr);
        HOST_ClearQuitRequest();
        x_Kill();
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
    TempDir m_Dir;
};
} // namespace

TEST_F(GameEntry, RunsTheRequestedFramesAndShutsDown)
{
    Write("Game.txt", "*Level = \"$/Data/Levels/Menus/Begin/Begin.atr\"\n");
    Write("data/levels/menus/begin/begin.atr", "*d_t = 2\n");
    HOST_Config().frames = 3;
    const int start      = HOST_FrameNumber();
    const int gridLevel  = DebugSettings::Grids.m_CollisionGridLevel;
    EXPECT_EQ(BrenMain(0, nullptr), 0);
    // The game draws its collision grid while it runs, and leaves the
    // setting as it found it: a level drawn later in the process has no
    // display list to draw the grid into.
    EXPECT_EQ(DebugSettings::Grids.m_CollisionGridLevel, gridLevel);
    // Exactly the three frames asked for, the loading screen's one while the
    // level loads among them (without a front-end history the game file's
    // level is pushed with the loading screen).
    EXPECT_EQ(HOST_FrameNumber() - start, 3);
    // One frame asked for: the loading screen's is the one, and the loop
    // draws none after it.
    HOST_Config().frames = 1;
    const int again      = HOST_FrameNumber();
    EXPECT_EQ(BrenMain(0, nullptr), 0);
    EXPECT_EQ(HOST_FrameNumber() - again, 1);
    EXPECT_EQ(g_Game, nullptr);
    EXPECT_EQ(APP_Quitting(), 0);
    EXPECT_GE(APP_TimeLastSpentInMainLoop(), APP_TimeLastSpentInGameRender());
    EXPECT_GT(g_MaxDList, 0);
}

TEST_F(GameEntry, AQuitRequestEndsTheLoop)
{
    Write("Game.txt", "*Level = \"$/a.atr\"\n");
    HOST_RequestQuit();
    const int start = HOST_FrameNumber();
    EXPECT_EQ(BrenMain(0, nullptr), 0);
    EXPECT_EQ(HOST_FrameNumber() - start, 0);
}

TEST_F(GameEntry, WithoutAGameFileTheGameDoesNotStart)
{
    x_SetPrintCapture(Capture);
    HOST_Config().frames = 3;
    const int start      = HOST_FrameNumber();
    EXPECT_EQ(BrenMain(0, nullptr), 1);
    EXPECT_EQ(HOST_FrameNumber() - start, 0);
    EXPECT_EQ(g_Game, nullptr);
    EXPECT_NE(std::find(s_Printed.begin(), s_Printed.end(), "Failed to load game.txt.\n"), s_Printed.end());
}
