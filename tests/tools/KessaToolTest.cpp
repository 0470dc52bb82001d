// datatool actor dump and actor modes for the Kessa enemies and the
// armoured crew: the sample's types read through their classes, and their
// tables listed in front of the common enemy's.
#include "datatool/Command.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// The Kessa yard's copies of the arena's Kessa and armoured-crew types differ
// only in their names and comments: the same movement flags, cover modes
// and hit reactions, so that the arena's fighters move and react as the
// yard's do.
TEST(KessaTool, TheArenaTypesMatchTheirYardCopies)
{
    // The type's lines without comments and without its name line.
    auto body = [](const char* name)
    {
        std::ifstream in(KessaSampleType(name));
        std::string   line, text;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != ';' && line.rfind("*Actor = ", 0) != 0)
                text += line + "\n";
        return text;
    };
    const char* pairs[][2] = {{"ArenaKessaAssassin.atr", "KessaYardAssassin.atr"},
                              {"ArenaKessaCrew.atr", "KessaYardCrew.atr"},
                              {"ArenaMafiaCrew.atr", "KessaYardMafiaCrew.atr"}};
    for (const auto& p : pairs)
    {
        const std::string arena = body(p[0]);
        EXPECT_NE(arena.find("*m_f = 7"), std::string::npos) << p[0];
        EXPECT_EQ(arena, body(p[1])) << p[0];
    }
}
