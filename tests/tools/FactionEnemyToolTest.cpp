// datatool actor dump and actor modes for the shotgun thug and the street
// punk: the sample's types read through their classes, and their tables
// listed in front of the common enemy's.
#include "datatool/Command.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Runs datatool inside the test process and returns its stdout followed by its stderr, so one
// search covers both. A nonzero result is a non-fatal failure, so the text still reaches the
// caller's own checks.
std::string FactionToolRun(const std::vector<std::string>& args)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DatatoolRun(args), 0);
    std::fflush(stdout);
    // Both captures must end here, because gtest allows one capturer per stream at a time and each
    // test calls this twice.
    const std::string err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + err;
}

std::string FactionSampleType(const char* name)
{
    // An unset variable gives null, which std::string must not be built from, so the path then
    // starts at the current directory.
    const char* root = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(root ? root : ".") + "/sample/Data/Types/" + name;
}
} // namespace

TEST(FactionEnemyTool, TheSampleThugShowsItsChancesBeforeTheCommonEnemy)
{
    const std::string out = FactionToolRun({"actor", "dump", FactionSampleType("ArenaShotgunThug.atr")});
    // The second entry spans three lines, so it also fixes that TrAt and CTrt come directly under
    // the class heading, in that order.
    for (const char* line : {"class ShotgunThug\n", "CShotgunThug:\n  TrAt = 20  (set)\n  CTrt = 60  (set)\n",
                             "  WRg3 = 2.25  (set)\n", "  RDTh = 40  (set)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // A missing heading gives npos, the largest size_t, so a dump without "CBadguy:" fails the
    // next comparison.
    EXPECT_LT(out.find("CShotgunThug:"), out.find("CBadguy:"));
    EXPECT_LT(out.find("CBadguy:"), out.find("CCoverUsingEnemyAI:"));
    EXPECT_EQ(out.find("(refused)"), std::string::npos) << out;
    EXPECT_EQ(out.find("warnings:"), std::string::npos) << out;

    const std::string punk = FactionToolRun({"actor", "dump", FactionSampleType("ArenaStreetPunk.atr")});
    EXPECT_NE(punk.find("class StreetPunk\nCStreetPunk:\n"), std::string::npos) << punk;
    EXPECT_NE(punk.find("  RNm1 = \"$/Data/Actors/PlayerWeapons/EnemyFists.atr\"  (set)\n"), std::string::npos) << punk;
    EXPECT_EQ(punk.find("(refused)"), std::string::npos) << punk;
}

TEST(FactionEnemyTool, ModesListTheVariantsRows)
{
    const std::string thug = FactionToolRun({"actor", "modes", "ShotgunThug"});
    for (const char* line : {"class ShotgunThug\n", "modes: 26\n", "     112 AttackShotgun",
                             "priority 500 flags 0x24000000 EAX\n", "     141 OverturnTable", "states: 0\n"})
        EXPECT_NE(thug.find(line), std::string::npos) << line << thug;

    const std::string punk = FactionToolRun({"actor", "modes", "StreetPunk"});
    // The space after "Surround" keeps a longer name with that beginning from matching.
    for (const char* line : {"class StreetPunk\n", "modes: 5\n", "     116 NeckSnapCounter", "states: 1\n",
                             "      16 Surround ", "flags 0x40000000 EAX tasks\n"})
        EXPECT_NE(punk.find(line), std::string::npos) << line << punk;
}
