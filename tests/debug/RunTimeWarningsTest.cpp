/*
 * Checks the run-time warning list: repeats are dropped, the oldest entry makes room when the list
 * is full, overlong text is cut, and the list can be written to a log. The warnings and their
 * counters are static, so the fixture clears them before and after each test. Prints made by the
 * game go through a capture hook into g_Printed, which shows that a repeated warning is not
 * printed either.
 */
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/Game.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "support/Files.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using W = CRunTimeWarningsDebugMenu;

std::vector<std::string> g_Printed;
void                     Capture(const char* text) { g_Printed.push_back(text); }

class RunTimeWarnings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        W::Clear();
        g_Printed.clear();
    }
    void TearDown() override
    {
        // Capture writes to a global, so the hook is taken out before later tests print.
        x_SetPrintCapture(nullptr);
        W::Clear();
    }
};
} // namespace

TEST_F(RunTimeWarnings, RepeatsIgnoringCaseAreNotStoredAgain)
{
    EXPECT_EQ(W::Printf("Missing texture %s", "wall.tga"), 1);
    EXPECT_EQ(W::m_newString, 1);
    // Cleared by hand so that the next check shows a repeat does not raise it again.
    W::m_newString = 0;
    EXPECT_EQ(W::Printf("MISSING TEXTURE WALL.TGA"), 0);
    EXPECT_EQ(W::m_newString, 0);
    EXPECT_EQ(W::Printf("Missing texture %s", "door.tga"), 1);

    ASSERT_EQ(W::m_numberOfWarnings, 2);
    EXPECT_STREQ(W::m_warnings[0], "Missing texture wall.tga");
    EXPECT_STREQ(W::m_warnings[1], "Missing texture door.tga");
}

TEST_F(RunTimeWarnings, TheFiftyFirstDropsTheOldest)
{
    for (int i = 0; i < 51; ++i)
        ASSERT_EQ(W::Printf("warning %d", i), 1);
    // Numbers 0 to 50 went in and 0 was dropped, so slot 0 holds 1 and slot 49 holds 50.
    EXPECT_EQ(W::m_numberOfWarnings, 50);
    EXPECT_STREQ(W::m_warnings[0], "warning 1");
    EXPECT_STREQ(W::m_warnings[49], "warning 50");
    EXPECT_EQ(W::StoredThisRun(), 51);
    // The dropped one is new again.
    EXPECT_EQ(W::Printf("warning 0"), 1);
    EXPECT_STREQ(W::m_warnings[0], "warning 2");
}

TEST_F(RunTimeWarnings, AnOverlongWarningIsCutToItsSlot)
{
    const std::string longText(3000, 'x');
    EXPECT_EQ(W::Printf("%s", longText.c_str()), 1);
    // 1023 characters and the terminator fill a slot.
    EXPECT_EQ(std::string(W::m_warnings[0]), longText.substr(0, 1023));
    // The neighbouring slot is untouched.
    EXPECT_EQ(W::m_warnings[1][0], 0);
    // A warning that differs only past the cut counts as the same one.
    EXPECT_EQ(W::Printf("%sy", longText.c_str()), 0);
}

TEST_F(RunTimeWarnings, TheGameReportsOnlyWarningsItStores)
{
    CTestGame game;
    x_SetPrintCapture(Capture);
    game.LogWarning("Can't find '%s'", "a.atr");
    game.LogWarning("can't find 'A.ATR'");
    game.LogWarning("Can't find '%s'", "b.atr");
    EXPECT_EQ(W::m_numberOfWarnings, 2);
    EXPECT_EQ(g_Printed, (std::vector<std::string>{"WARNING: Can't find 'a.atr'\n", "WARNING: Can't find 'b.atr'\n"}));
}

TEST_F(RunTimeWarnings, TheLogListsTheWarningsOldestFirstInTheOutFolder)
{
    TempDir dir;
    HOST_Config().outDir   = dir.Path();
    HOST_Config().hostRoot = dir.Path();
    const auto read        = [&] { return ReadAll(dir / "warnings.txt"); };

    ASSERT_TRUE(W::WriteLog("warnings.txt"));
    EXPECT_EQ(read(), "");

    W::Printf("first");
    W::Printf("second");
    ASSERT_TRUE(W::WriteLog("warnings.txt"));
    EXPECT_EQ(read(), "first\nsecond\n");

    // 52 warnings are now stored against 50 slots, so "first" and "second" drop out and w0 is the
    // oldest kept.
    for (int i = 0; i < 50; ++i)
        W::Printf("w%d", i);
    ASSERT_TRUE(W::WriteLog("warnings.txt"));
    const std::string log = read();
    EXPECT_EQ(log.substr(0, log.find('\n')), "(2 earlier warnings no longer kept)");
    EXPECT_NE(log.find("\nw0\n"), std::string::npos);

    EXPECT_FALSE(W::WriteLog("../outside.txt"));
    // The config still names the temporary folder, which goes with dir.
    HOST_ResetConfig();
}
