// datatool actor dump and actor modes for the Kessa enemies and the
// armoured crew: the sample's types read through their classes, and their
// tables listed in front of the common enemy's.
#include "datatool/Command.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::string KessaToolRun(const std::vector<std::string>& args)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DatatoolRun(args), 0);
    std::fflush(stdout);
    const std::string err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + err;
}

std::string KessaSampleType(const char* name)
{
    const char* root = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(root ? root : ".") + "/sample/Data/Types/" + name;
}
} // namespace

TEST(KessaTool, TheSampleTypesShowTheirKeysBeforeTheCommonEnemy)
{
    struct Case
    {
        const char* file;
        const char* own;
        const char* lines;
    };
    const Case cases[] = {
        {"ArenaKessaAssassin.atr",
         "CKessaAssassin:", "CKessaAssassin:\n  FGCh = 40  (set)\n  GAFA = 1  (set)\n  GNFA = 0\n  NoAc = 1  (set)\n"},
        {"ArenaKessaCrew.atr",
         "CKessaCrew:", "CKessaCrew:\n  EOCh = 75  (set)\n  NoAc = 1  (set)\n  Hols = 1  (set)\n"},
        {"ArenaMafiaCrew.atr", "CMafiaCrew:", "CMafiaCrew:\n  ADMn = 0.5  (set)\n  ADMx = 1.5  (set)\n"},
    };
    for (const Case& c : cases)
    {
        const std::string out = KessaToolRun({"actor", "dump", KessaSampleType(c.file)});
        EXPECT_NE(out.find(c.lines), std::string::npos) << out;
        EXPECT_LT(out.find(c.own), out.find("CBadguy:"));
        EXPECT_EQ(out.find("(refused)"), std::string::npos) << out;
        EXPECT_EQ(out.find("warnings:"), std::string::npos) << out;
    }
}

TEST(KessaTool, ModesListTheirRows)
{
    struct Case
    {
        const char*              type;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"Kessa", {"modes: 5\n", "     116 Talking", "states: 0\n"}},
        {"KessaAssassin", {"modes: 1\n", "     112 ThrowGrenade", "priority 500 flags 0x24000000"}},
        {"KessaCrew", {"modes: 8\n", "      63 CoverRightOut", "priority 500 flags 0x20400000"}},
        {"KessaGuard", {"modes: 2\n", "     113 CoverDuckReload", "states: 0\n"}},
        {"MafiaCrew",
         {"modes: 5\n", "     116 ReactionWeakpoint", "priority 901", "states: 2\n", "      17 ArmorBreakState"}},
    };
    for (const Case& c : cases)
    {
        const std::string out = KessaToolRun({"actor", "modes", c.type});
        for (const char* line : c.lines)
            EXPECT_NE(out.find(line), std::string::npos) << c.type << ": " << line << out;
    }
}
