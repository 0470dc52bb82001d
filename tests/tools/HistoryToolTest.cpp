/*
 * Turns history text into a .hst with HST_Write, lists it in an index inside a temporary data
 * folder and checks what HST_Check reports from there. The same folder then lists an absent file,
 * and last the writer gets text it must refuse.
 */
#include "host/host.h"
#include "lib/HistoryWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(HistoryTool, WritesFilesThatTheGameReadsBack)
{
    TempDir     dir;
    std::string hst, error, out;
    // The comment, the CRLF ending and the blank line must not count as items. <3> sets the
    // default to 3 and stays in the text; without it the default is 0.
    ASSERT_TRUE(HST_Write("# comment\nStats\r\nLives <3> (save)\n\nBest (persistent)\n", hst, error)) << error;
    std::filesystem::create_directories(dir / "data/history");
    ASSERT_TRUE(TOOLS_WriteFile(dir / "data/history/stats.hst", hst.data(), hst.size()));
    const std::string index = "\"$\\Data\\History\\Stats.hst\"\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "data/history/history.txt", index.data(), index.size()));
    EXPECT_TRUE(HST_Check(dir.Path(), out, error)) << error;
    EXPECT_EQ(out, "history 1 $\\Data\\History\\Stats.hst  (2 items)\n"
                   "  1 \"Lives <3> (save)\" save default 3\n"
                   "  2 \"Best (persistent)\" persistent default 0\n");

    // A listed file that is missing is what the game would warn about.
    const std::string more = index + "\"$\\Data\\History\\Gone.hst\"\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "data/history/history.txt", more.data(), more.size()));
    EXPECT_FALSE(HST_Check(dir.Path(), out, error));
    EXPECT_NE(error.find("History file not processed: '$\\Data\\History\\Gone.hst'."), std::string::npos);
    HOST_ResetConfig();

    EXPECT_FALSE(HST_Write("# only a comment\n", hst, error));
    EXPECT_FALSE(HST_Write("Title\nSays \"hi\"\n", hst, error));
}
