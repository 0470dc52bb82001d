// datatool actor dump and actor modes for the law crew, guard and militia
// and Halvek: their keys read through their classes (angles in degrees in
// the file, radians in memory) and their tables listed in front of the
// common enemy's.
#include "datatool/Command.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::string LawToolRun(const std::vector<std::string>& args)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in a
    // function that returns a value.
    EXPECT_EQ(DatatoolRun(args), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + err;
}

// The keys go in unchanged between the braces of *Actor_Variables, so each needs its own two tabs
// and newline. The *Actor path is the same for every case; the code is what selects the class.
std::string LawType(const char* code, const char* keys)
{
    return std::string("*Actor = \"$/Data/Types/Law.atr\"\n{\n\t*Actor_Code = \"") + code +
           "\"\n\t*Actor_Variables = {\n" + keys + "\t}\n}\n";
}
} // namespace

TEST(LawEnemyTool, DumpShowsTheKeysBeforeTheCommonEnemy)
{
    // Keys given in the file print with "(set)"; the others print their default, such as YFMx = 10
    // beside a set YFMn. 90 degrees comes out as 1.5708 and "true" as 1.
    const struct
    {
        const char* code;
        const char* keys;
        // Each row must fill all three places: a shorter one would leave a null pointer for find
        // to read.
        const char* lines[3];
    } cases[] = {
        {"LawCrew",
         "\t\t*ALRI = 90\n\t\t*AAtC = 40\n",
         {"class LawCrew\nCLawCrew:\n  ALRI = 1.5708", "  AAtC = 40  (set)\n", "  MLRI = 0\n"}},
        {"LawGuard",
         "\t\t*YFMn = 6\n\t\t*Call = \"true\"\n\t\t*CLRI = 180\n",
         {"CLawGuard:\n  YFMn = 6  (set)\n  YFMx = 10\n", "  CLRI = 3.14159", "  Call = 1  (set)\n"}},
        {"LawMilitia",
         "\t\t*FrDr = 2\n\t\t*IgSt = \"true\"\n",
         {"CLawMilitia:\n  FrDr = 2  (set)\n  FrRC = 5\n  Comb = 30\n", "  IgSt = 1  (set)\n", "  DtTh = 1\n"}},
        {"Halvek", "\t\t*Evad = 3\n", {"class Halvek\n", "  Evad = 3  (set)\n", "CBadguy:"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        TempDir           dir;
        const std::string text = LawType(c.code, c.keys);
        ASSERT_TRUE(TOOLS_WriteFile(dir / "Law.atr", text.data(), text.size()));
        const std::string out = LawToolRun({"actor", "dump", dir / "Law.atr"});
        for (const char* line : c.lines)
            EXPECT_NE(out.find(line), std::string::npos) << line << out;
        // A missing CBadguy gives npos, the largest size_t, so the comparison fails then as well.
        EXPECT_LT(out.find("CBadguy:"), out.find("CCoverUsingEnemyAI:"));
        EXPECT_EQ(out.find("(refused)"), std::string::npos) << out;
    }
}

TEST(LawEnemyTool, ModesListTheirRows)
{
    const struct
    {
        const char* code;
        // Ids are right-aligned to eight columns, so the leading spaces matter. A space after a
        // state's name pins where the name ends. All four places must be filled, since the loop
        // passes each to find.
        const char* lines[4];
    } cases[] = {
        {"LawCrew", {"modes: 8\n", "     113 AimedDuckShoot", "     119 Counter", "states: 0\n"}},
        {"LawGuard", {"modes: 8\n", "     112 Freeze", "      16 YellFreeze ", "      17 CallForBackup "}},
        {"LawMilitia", {"modes: 7\n", "     114 AttackSwing", "      16 Surround ", "      17 FreakOut "}},
        {"Halvek", {"modes: 10\n", "     114 ShootGrenade", "      16 Phase1 ", "      17 Phase2 "}},
    };
    for (const auto& c : cases)
    {
        const std::string out = LawToolRun({"actor", "modes", c.code});
        // The newline makes the whole class name match, not just its beginning.
        EXPECT_NE(out.find(std::string("class ") + c.code + "\n"), std::string::npos) << out;
        for (const char* line : c.lines)
            EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
}
