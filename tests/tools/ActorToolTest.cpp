// datatool actor dump: an actor type read through the game's type list and
// its class's property reader, table by table.
#include "datatool/Command.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
const char* kGuardType = "*Actor = \"$/Data/Types/Guard.atr\"\n"
                         "{\n"
                         "\t*Actor_Code = \"Billboard\"\n"
                         "\t*Actor_Variables = {\n"
                         "\t\t*AITy = 2\n"
                         "\t\t*AcN1 = \"$/Data/Types/Gun.atr\"\n"
                         "\t\t*FDMl = 1.5\n"
                         "\t\t*TBTy = 129\n"
                         "\t\t*BAOL = 0.25\n"
                         "\t\t*a_rn = \"Bob\"\n"
                         "\t\t*Bogus = 4\n"
                         "\t}\n"
                         "}\n";

std::string DumpedActor(const std::vector<std::string>& args, int expected)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DatatoolRun(args), expected);
    const std::string err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + err;
}

TEST(ActorTool, DumpShowsEachTableOfTheClassChainAndWhatTheFileSet)
{
    TempDir dir;
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Guard.atr", kGuardType, std::string(kGuardType).size()));
    const std::string out = DumpedActor({"actor", "dump", dir / "Guard.atr"}, 0);
    EXPECT_NE(out.find("class Billboard\nCBaseAI:\n  AITy = 2  (set)\n  EyeH = 0\n  SWHt = 1\n"), std::string::npos)
        << out;
    for (const char* line : {"  AcN1 = \"$/Data/Types/Gun.atr\"  (set)\n", "  AcN2 = \"\"\n", "  FDMl = 1.5  (set)\n",
                             "  AIRd = 0.5\n", "  TBTy = 129  (set)\n", "CCorvaneActor:\n  BAOL = 0.25  (set)\n",
                             "other tags:\n  A_RN\n  BOGUS  (refused)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;

    // Another class by name: a plain game actor has no AI table, and the AI's
    // tags are left to its own reader, which refuses them.
    const std::string plain = DumpedActor({"actor", "dump", dir / "Guard.atr", "--class", "CorvaneActor"}, 0);
    EXPECT_EQ(plain.find("CBaseAI:"), std::string::npos) << plain;
    EXPECT_NE(plain.find("CCorvaneActor:\n  BAOL = 0.25  (set)\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("  AITY  (refused)\n"), std::string::npos) << plain;
}

TEST(ActorTool, AnEnemyShowsItsOwnTableAndItsDamageSounds)
{
    const std::string enemyType = "*Actor = \"$/Data/Types/Grunt.atr\"\n{\n"
                                  "\t*Actor_Code = \"BaseEnemyAI\"\n"
                                  "\t*Actor_Variables = {\n"
                                  "\t\t*LSHR = 12\n\t\t*SpA2 = \"$/Data/Types/Coin.atr\"\n\t\t*SpC2 = 40\n"
                                  "\t\t*LDSd = \"S=7\"\n\t\t*AITy = 3\n\t}\n}\n";
    TempDir           dir;
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Grunt.atr", enemyType.data(), enemyType.size()));
    const std::string out = DumpedActor({"actor", "dump", dir / "Grunt.atr"}, 0);
    for (const char* line : {"CBaseEnemyAI:\n  LESH = 0\n  LSHR = 12  (set)\n", "  DTrB = .266667\n",
                             "  SpA2 = \"$/Data/Types/Coin.atr\"  (set)\n", "  SpC2 = 40  (set)\n", "  DDFd = 5\n",
                             "CBaseAI:\n  AITy = 3  (set)\n", "other tags:\n  LDSD\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST(ActorTool, BadInputIsRefusedWithAReason)
{
    TempDir dir;
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Empty.atr", "; nothing\n", 10));
    const std::string noType = "*Actor = \"$/Data/Types/Bare.atr\"\n{\n}\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Bare.atr", noType.data(), noType.size()));
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Guard.atr", kGuardType, std::string(kGuardType).size()));
    EXPECT_NE(DumpedActor({"actor", "dump", dir / "Missing.atr"}, 1).find("cannot read"), std::string::npos);
    EXPECT_NE(DumpedActor({"actor", "dump", dir / "Empty.atr"}, 1).find("no actor type read"), std::string::npos);
    EXPECT_NE(DumpedActor({"actor", "dump", dir / "Bare.atr"}, 1).find("names no class"), std::string::npos);
    EXPECT_NE(DumpedActor({"actor", "dump", dir / "Guard.atr", "--class", "Nope"}, 1).find("no class \"Nope\""),
              std::string::npos);
    EXPECT_NE(DumpedActor({"actor", "dump"}, 1).find("usage"), std::string::npos);
    EXPECT_NE(DumpedActor({"actor", "list"}, 1).find("usage"), std::string::npos);
}
} // namespace
