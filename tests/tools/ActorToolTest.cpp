// datatool actor dump: an actor type read through the game's type list and
// its class's property reader, table by table.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "datatool/Command.h"
#include "enemies/common/Badguy.h"
#include "game/ActorCreation.h"
#include "lib/MemoryFiles.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "links/LinkServices.h"
#include "player/Player.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace
{
// A small type file whose keys fall to different readers: AITy to the AI table, BAOL to the game
// actor's table, and Bogus to none, so that the dump has a key to refuse.
const char* kGuardType = "*Actor = \"$/Data/Types/Guard.atr\"\n"
                         "{\n"
                         "\t*Actor_Code = \"AITarget\"\n"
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

// Runs one datatool command line, checks its exit code and returns standard output followed by
// standard error, so a single search covers both a table and a refusal. A wrong code is recorded
// without stopping, and the text still comes back for the caller's own checks.
std::string DumpedActor(const std::vector<std::string>& args, int expected)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DatatoolRun(args), expected);
    // Standard error is fetched first but appended last; both captures have to end here, or the
    // next call could not start its own.
    const std::string err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + err;
}

TEST(ActorTool, DumpShowsEachTableOfTheClassChainAndWhatTheFileSet)
{
    TempDir dir;
    // An assertion that stops the test, since every later check reads this file. The length comes
    // from a std::string, which leaves out the terminating zero.
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Guard.atr", kGuardType, std::string(kGuardType).size()));
    const std::string out = DumpedActor({"actor", "dump", dir / "Guard.atr"}, 0);
    // One unbroken text fixes the class line, the heading and the order of the first three rows.
    // Keys the file leaves out print their defaults without the "(set)" mark, such as SWHt at 1.
    EXPECT_NE(out.find("class AITarget\nCBaseAI:\n  AITy = 2  (set)\n  EyeH = 0\n  SWHt = 1\n"), std::string::npos)
        << out;
    // An unread key is listed in capitals, BOGUS for the file's Bogus, directly under the "other
    // tags:" heading.
    for (const char* line : {"  AcN1 = \"$/Data/Types/Gun.atr\"  (set)\n", "  AcN2 = \"\"\n", "  FDMl = 1.5  (set)\n",
                             "  AIRd = 0.5\n", "  TBTy = 129  (set)\n", "CCorvaneActor:\n  BAOL = 0.25  (set)\n",
                             "CActor:\n", "  a_rn = \"Bob\"  (set)\n", "other tags:\n  BOGUS  (refused)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;

    // Another class by name: a plain game actor has no AI table, and the AI's
    // tags are left to its own reader, which refuses them.
    const std::string plain = DumpedActor({"actor", "dump", dir / "Guard.atr", "--class", "CorvaneActor"}, 0);
    EXPECT_EQ(plain.find("CBaseAI:"), std::string::npos) << plain;
    EXPECT_NE(plain.find("CCorvaneActor:\n  BAOL = 0.25  (set)\n"), std::string::npos) << plain;
    // AITy was accepted under AITarget above; with no AI reader in the chain it now counts as
    // refused.
    EXPECT_NE(plain.find("  AITY  (refused)\n"), std::string::npos) << plain;
}

TEST(ActorTool, DumpShowsTheMusicTracksAndTheAccentColours)
{
    TempDir           dir;
    // Only three of the six keys are written, out of table order, so the dump has to mix file
    // values with defaults and keep its own order.
    const std::string music  = "*Actor = \"$/Data/Types/Music.atr\"\n{\n\t*Actor_Code = \"DynamicMusic\"\n"
                               "\t*Actor_Variables = {\n\t\t*EM = \"S=3\"\n\t\t*AM = \"S=4\"\n\t\t*FOA = 3\n\t}\n}\n";
    const std::string accent = "*Actor = \"$/Data/Types/Accent.atr\"\n{\n\t*Actor_Code = \"CameraAccentLight\"\n"
                               "\t*Actor_Variables = {\n\t\t*CameraOffsetY = 2\n\t\t*LightColor = 4227327\n\t}\n}\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Music.atr", music.data(), music.size()));
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Accent.atr", accent.data(), accent.size()));
    const std::string tracks = DumpedActor({"actor", "dump", dir / "Music.atr"}, 0);
    // "S=3" is shown as the sound number 3. FOE, FIA and FIE are absent from the file and keep
    // their defaults 2, 1 and 4, without the mark.
    EXPECT_NE(tracks.find("CDynamicMusic:\n  FOE = 2\n  FIA = 1\n  FOA = 3  (set)\n  FIE = 4\n  EM = sound 3  (set)\n"
                          "  AM = sound 4  (set)\n"),
              std::string::npos)
        << tracks;
    const std::string light = DumpedActor({"actor", "dump", dir / "Accent.atr"}, 0);
    // Colours print as six hexadecimal digits: 4227327 is 0x40 * 65536 + 0x80 * 256 + 0xFF, so
    // 0x4080FF. The unset specular colour is padded to six zeros.
    EXPECT_NE(light.find("CAccentLight:\n  CameraOffsetX = 0\n  CameraOffsetY = 2  (set)\n  CameraOffsetZ = 0\n"
                         "  LightColor = 0x4080FF  (set)\n  SpecularColor = 0x000000\n"),
              std::string::npos)
        << light;
}

TEST(ActorTool, DumpShowsMarkersAndGroupControllers)
{
    TempDir           dir;
    const std::string marker = "*Actor = \"$/Data/Types/Cover.atr\"\n{\n\t*Actor_Code = \"AIMarker\"\n"
                               "\t*Actor_Variables = {\n\t\t*MTYP = 6\n\t\t*CRAD = 1.5\n\t}\n}\n";
    const std::string group  = "*Actor = \"$/Data/Types/Group.atr\"\n{\n\t*Actor_Code = \"AIGroupController\"\n"
                               "\t*Actor_Variables = {\n\t\t*NAtt = 2\n\t\t*ATim = 3\n\t}\n}\n";
    const std::string guards = "*Actor = \"$/Data/Types/Guards.atr\"\n{\n\t*Actor_Code = \"BikiniGroupController\"\n"
                               "\t*Actor_Variables = {\n\t\t*CDel = 2\n\t}\n}\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Cover.atr", marker.data(), marker.size()));
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Group.atr", group.data(), group.size()));
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Guards.atr", guards.data(), guards.size()));
    const std::string cover = DumpedActor({"actor", "dump", dir / "Cover.atr"}, 0);
    // All seven rows are matched as one text, so a missing or reordered row fails the test. Only
    // MTYP and CRAD come from the file; the distances 8 and 9999 are defaults.
    EXPECT_NE(cover.find("CAIMarker:\n  MTYP = 6  (set)\n  CTYP = 0\n  STEP = 0\n  CRAD = 1.5  (set)\n  MINR = 8\n"
                         "  MAXR = 9999\n  MInd = 0\n"),
              std::string::npos)
        << cover;
    const std::string rationed = DumpedActor({"actor", "dump", dir / "Group.atr"}, 0);
    // The two written keys alternate with two unset ones, which shows that the mark belongs to the
    // single row and not to the table.
    EXPECT_NE(rationed.find("CAIGroupController:\n  NAtt = 2  (set)\n  NFla = 0\n  ATim = 3  (set)\n  AlAl = 0\n"),
              std::string::npos)
        << rationed;
    const std::string led = DumpedActor({"actor", "dump", dir / "Guards.atr"}, 0);
    // The derived controller's own key must stand directly under its own heading, not in the table
    // of the general group controller.
    EXPECT_NE(led.find("CBikiniGroupController:\n  CDel = 2  (set)\n"), std::string::npos) << led;
}

TEST(ActorTool, AnEnemyShowsItsOwnTableAndItsDamageSounds)
{
    // The keys are spread over two layers: AITy belongs to the AI base, while the others are read
    // by the enemy class above it.
    const std::string enemyType = "*Actor = \"$/Data/Types/Grunt.atr\"\n{\n"
                                  "\t*Actor_Code = \"BaseEnemyAI\"\n"
                                  "\t*Actor_Variables = {\n"
                                  "\t\t*LSHR = 12\n\t\t*SpA2 = \"$/Data/Types/Coin.atr\"\n\t\t*SpC2 = 40\n"
                                  "\t\t*LDSd = \"S=7\"\n\t\t*AITy = 3\n\t}\n}\n";
    TempDir           dir;
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Grunt.atr", enemyType.data(), enemyType.size()));
    const std::string out = DumpedActor({"actor", "dump", dir / "Grunt.atr"}, 0);
    // Expected values copy the dump's number format exactly, including .266667 without a leading
    // zero. Of the three damage sounds only LDSd is written; the others print -1, the value of a
    // sound that is not set.
    for (const char* line :
         {"CBaseEnemyAI:\n  LESH = 0\n  LSHR = 12  (set)\n", "  DTrB = .266667\n",
          "  SpA2 = \"$/Data/Types/Coin.atr\"  (set)\n", "  SpC2 = 40  (set)\n", "  DDFd = 5\n",
          "  LDSd = sound 7  (set)\n  MDSd = sound -1\n  HDSd = sound -1\n", "CBaseAI:\n  AITy = 3  (set)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

// The sample's gunman: its attack slots, then the layers below it, its
// animation links read as the game reads them.
TEST(ActorTool, AnAttackingEnemyShowsItsAttackSlots)
{
    // The sample is found through the environment variable. Without it the path is relative to the
    // working directory, so the test must then be started from the source root.
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string type = std::string(root ? root : ".") + "/sample/Data/Types/ArenaGunman.atr";
    const std::string out  = DumpedActor({"actor", "dump", type}, 0);
    // Attack slots print even when the type leaves them empty: LNm5 shows as an empty string and
    // UPr5 as 0, both without the mark.
    for (const char* line :
         {"class AttackingEnemyAI\n", "CAttackingEnemyAI:\n  ARDi = 7  (set)\n  KADi = 1\n", "  IAIn = 0.05236\n",
          "  RNm1 = \"$/Data/Actors/PlayerWeapons/EnemyPistol.atr\"  (set)\n", "  RPt2 = \"RightHand\"  (set)\n",
          "  LNm5 = \"\"\n", "  WRg2 = 18  (set)\n", "  UPr5 = 0\n", "CBaseEnemyAI:\n", "  ISta = \"Patrol\"  (set)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // The most derived class prints first. The loop above has already required both headings, so
    // neither position is npos and the comparison is between real places in the text.
    EXPECT_LT(out.find("CAttackingEnemyAI:"), out.find("CBaseEnemyAI:"));
    // Its animations' "FirW" links are the game's own events.
    EXPECT_EQ(out.find("warnings:"), std::string::npos) << out;
}

// The sample's runner binds two modes to buttons for a possessing demon;
// a type without bindings prints no such section.
TEST(ActorTool, DumpShowsTheModeButtonsOfTheType)
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string dir  = std::string(root ? root : ".") + "/sample/Data/Types/";
    const std::string out  = DumpedActor({"actor", "dump", dir + "Runner.atr"}, 0);
    // Walk has no hold part because that part prints only for a mode that has one; Run shows the
    // same press mask and a hold mask of 0x40 besides.
    EXPECT_NE(out.find("mode buttons:\n  Walk: host controller, press 0x2\n"
                       "  Run: host controller, press 0x2, hold 0x40\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("warnings:"), std::string::npos) << out;
    // The whole section, heading included, is left out for a type without bindings.
    EXPECT_EQ(DumpedActor({"actor", "dump", dir + "Arm.atr"}, 0).find("mode buttons:"), std::string::npos);
}

// The sample's cover gunman: its cover table before the attacking enemy's.
TEST(ActorTool, ACoverUsingEnemyShowsItsCoverTable)
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string type = std::string(root ? root : ".") + "/sample/Data/Types/ArenaCoverGunman.atr";
    const std::string out  = DumpedActor({"actor", "dump", type}, 0);
    // CVRR and MnCS are matched together with the heading, which pins them as the first two rows.
    // CUUC, Clos and CvId are not marked, so their values are the class's defaults.
    for (const char* line :
         {"class CoverUsingEnemyAI\n", "CCoverUsingEnemyAI:\n  CVRR = 8  (set)\n  MnCS = 2  (set)\n", "  CUUC = 1\n",
          "  CVRd = 20  (set)\n", "  Clos = 0\n", "  CvId = 0\n", "  CPSD = 0.4  (set)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // The cover class is derived from the attacking enemy, and the dump walks from the most
    // derived class down to the base.
    EXPECT_LT(out.find("CCoverUsingEnemyAI:"), out.find("CAttackingEnemyAI:"));
    EXPECT_EQ(out.find("warnings:"), std::string::npos) << out;
}

// The sample's armoured bad guy and civilian: their own keys before the
// layers below.
TEST(ActorTool, TheCommonEnemyAndTheCivilianShowTheirKeys)
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string base = std::string(root ? root : ".") + "/sample/Data/Types/";
    const std::string out  = DumpedActor({"actor", "dump", base + "ArenaBadguy.atr"}, 0);
    // Clip prints 0 with the mark: the mark tells that the file wrote the key, not that the value
    // is unusual. SMCt and BMRT are unmarked defaults.
    for (const char* line :
         {"class Badguy\n", "CBadguy:\n  Weak = 2  (set)\n  RDTh = 30  (set)\n", "  Clip = 0  (set)\n",
          "  Evad = 15  (set)\n", "  WRCh = 50  (set)\n", "  SMCt = 4\n", "  BMRT = \"\"\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_LT(out.find("CBadguy:"), out.find("CCoverUsingEnemyAI:"));
    EXPECT_EQ(out.find("warnings:"), std::string::npos) << out;
    const std::string civ = DumpedActor({"actor", "dump", base + "ArenaCivilian.atr"}, 0);
    for (const char* line : {"class Civilian\n", "CCivilian:\n  FMnT = 2  (set)\n", "  RsMx = 1.2  (set)\n"})
        EXPECT_NE(civ.find(line), std::string::npos) << line << civ;
    // The civilian's chain leads to the hostage layer without passing through the common enemy, so
    // its table comes before CHostageAI and no CBadguy section may appear.
    EXPECT_LT(civ.find("CCivilian:"), civ.find("CHostageAI:"));
    EXPECT_EQ(civ.find("CBadguy:"), std::string::npos);
}

TEST(ActorTool, ATargettingEnemyShowsItsSightAndHostageTables)
{
    // CONE and CHos are written as the words "true" and "false" to exercise the reading of truth
    // values from text. LSHR belongs to a lower layer than the rest and tests that the reading
    // goes on down the chain.
    const std::string type = "*Actor = \"$/Data/Types/Lookout.atr\"\n{\n"
                             "\t*Actor_Code = \"TargettingEnemyAI\"\n"
                             "\t*Actor_Variables = {\n"
                             "\t\t*SGTR = 12\n\t\t*CONE = \"true\"\n\t\t*HaMx = 3\n\t\t*CHos = \"false\"\n"
                             "\t\t*LSHR = 4\n\t}\n}\n";
    TempDir           dir;
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Lookout.atr", type.data(), type.size()));
    const std::string out = DumpedActor({"actor", "dump", dir / "Lookout.atr"}, 0);
    // The words come out as numbers, "true" as 1 and "false" as 0, and CHos still carries the mark
    // because the file wrote it.
    for (const char* line : {"CTargettingEnemyAI:\n  IGNP = 0\n  CONE = 1  (set)\n", "  SGTR = 12  (set)\n",
                             "  LSTi = 3\n  LSTC = 6\n", "CHostageAI:\n  HaMx = 3  (set)\n  CHos = 0  (set)\n",
                             "  BFDl = 10\n  SgDl = 5\n", "CBaseEnemyAI:\n  LESH = 0\n  LSHR = 4  (set)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST(ActorTool, BadInputIsRefusedWithAReason)
{
    TempDir dir;
    // The text is ten characters long and holds no *Actor block, so the file can be read but
    // yields no type.
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Empty.atr", "; nothing\n", 10));
    // Here the block exists but has no *Actor_Code, which must give a different message from a
    // file without a type.
    const std::string noType = "*Actor = \"$/Data/Types/Bare.atr\"\n{\n}\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Bare.atr", noType.data(), noType.size()));
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Guard.atr", kGuardType, std::string(kGuardType).size()));
    // Missing.atr is deliberately not written. This case and the next three are proper command
    // lines that fail on their input, so they return 1, each with its own reason.
    EXPECT_NE(DumpedActor({"actor", "dump", dir / "Missing.atr"}, 1).find("cannot read"), std::string::npos);
    EXPECT_NE(DumpedActor({"actor", "dump", dir / "Empty.atr"}, 1).find("no actor type read"), std::string::npos);
    EXPECT_NE(DumpedActor({"actor", "dump", dir / "Bare.atr"}, 1).find("names no class"), std::string::npos);
    // The file itself is good, as the first test shows; only the class given on the command line
    // is wrong.
    EXPECT_NE(DumpedActor({"actor", "dump", dir / "Guard.atr", "--class", "Nope"}, 1).find("no class \"Nope\""),
              std::string::npos);
    // A missing file argument and an unknown subcommand are both errors of usage: code 2 and the
    // usage text.
    EXPECT_NE(DumpedActor({"actor", "dump"}, 2).find("usage"), std::string::npos);
    EXPECT_NE(DumpedActor({"actor", "list"}, 2).find("usage"), std::string::npos);
}
} // namespace

namespace
{
// Builds the path of a sample weapon; name may contain a folder, as in "SW99/SW99.atr". It falls
// back to the working directory when the variable is not set.
std::string SampleWeapon(const char* name)
{
    const char* root = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(root ? root : ".") + "/sample/Data/Actors/PlayerWeapons/" + name;
}

// The sample's enemy weapons: the weapon's 30 rows and its fire sound, then
// the accessory's rows and its drop sound, with what the file set.
TEST(ActorTool, DumpShowsTheWeaponAndAccessoryTables)
{
    const std::string out       = DumpedActor({"actor", "dump", SampleWeapon("EnemyShotgun.atr")}, 0);
    // The class line and the first heading are searched as one text, so the weapon's table has to
    // come first in the dump.
    const size_t      weapon    = out.find("class EnemyWeapon\nCAIWeapon:\n");
    const size_t      accessory = out.find("CAIAccessory:\n");
    ASSERT_NE(weapon, std::string::npos) << out;
    ASSERT_NE(accessory, std::string::npos) << out;
    int rows = 0;
    // Rows are indented by two blanks and headings are not, so a newline followed by two blanks
    // marks one row. Counting stops at the accessory's heading; when no further row exists, find
    // returns npos, which is larger than any position and ends the loop as well.
    for (size_t at = out.find("\n  ", weapon); at < accessory; at = out.find("\n  ", at + 1))
        ++rows;
    // Thirty table rows and the fire sound PSnd, printed after them, make 31.
    EXPECT_EQ(rows, 30 + 1) << out;
    // The accessory's five rows are matched in one piece with their heading. HPWO is another value
    // of 0 that the file wrote, so it keeps its mark.
    for (const char* line :
         {"  PNam = \"$/Data/Particles/Pellet.parx\"  (set)\n", "  MnPS = 5  (set)\n", "  MxPS = 8  (set)\n",
          "  ThrD = 30  (set)\n", "  MAmm = 6  (set)\n", "  FlCh = 10\n", "  AuFR = 120\n", "  AFTm = 4\n",
          "  HPWO = 0  (set)\n", "  AISn = 2  (set)\n", "  PSnd = sound 5  (set)\n",
          "CAIAccessory:\n  DpHd = 0\n  ScOw = 0\n  OwYw = 0\n  NvSh = 0\n  DSnd = sound -1\n", "other tags:\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // Spreads are written in degrees and kept in radians.
    EXPECT_NE(out.find("  SpLR = 0.10472  (set)\n"), std::string::npos) << out;

    const std::string rifle = DumpedActor({"actor", "dump", SampleWeapon("EnemyRifle.atr")}, 0);
    for (const char* line : {"  AFir = 1  (set)\n", "  AuFR = 300  (set)\n", "  ShHP = \"RightHand\"  (set)\n"})
        EXPECT_NE(rifle.find(line), std::string::npos) << line << rifle;
    // No refusal may appear in either dump: each key these files write must be read by some class
    // of the weapon's chain.
    EXPECT_EQ(rifle.find("refused"), std::string::npos) << rifle;
    EXPECT_EQ(out.find("refused"), std::string::npos) << out;
}

// The sample's player weapons: the weapon's 26 rows, then its reload sound,
// its clip item and the reserve item it derives from it, above the AI
// weapon's table.
TEST(ActorTool, DumpShowsThePlayerWeaponsTableAndItsReserveItem)
{
    const std::string out    = DumpedActor({"actor", "dump", SampleWeapon("SPAS12/SPAS12.atr")}, 0);
    const size_t      player = out.find("class Weapon\nCWeapon:\n");
    const size_t      ai     = out.find("CAIWeapon:\n");
    ASSERT_NE(player, std::string::npos) << out;
    ASSERT_NE(ai, std::string::npos) << out;
    // The same count as for the enemy weapon, this time from the player weapon's heading to the
    // heading of the AI weapon below it.
    int rows = 0;
    for (size_t at = out.find("\n  ", player); at < ai; at = out.find("\n  ", at + 1))
        ++rows;
    // The 26 table rows are followed by four more, the reload sound and the derived reserve line
    // among them, 30 in all.
    EXPECT_EQ(rows, 26 + 4) << out;
    // The reserve row has no mark because it is worked out from the clip item and not read from
    // the file: Ahi is 10 and the reserve is item 26. MnPS comes from the AI weapon's table
    // further down.
    for (const char* line : {"  GRIP = 2  (set)\n", "  AFRt = 1.5\n", "  bWUA = 1  (set)\n", "  bWCS = 8  (set)\n",
                             "  RCtm = 0.5  (set)\n", "  SMMn = 0.1\n", "  SMAF = 0.05\n", "  RCSd = sound -1\n",
                             "  Ahi = 10  (set)\n", "  reserve = item 26\n", "  MnPS = 8  (set)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_EQ(out.find("refused"), std::string::npos) << out;

    // Stance inaccuracies are written in degrees and kept in radians.
    const std::string dual = DumpedActor({"actor", "dump", SampleWeapon("SW99/DualSW99.atr")}, 0);
    // .034907 radians is 2 degrees: 2 * 3.14159 / 180. The reserve item here is 18, so the derived
    // number follows the weapon's own clip item.
    for (const char* line : {"  Dlpp = \"$/Data/Actors/PlayerWeapons/SW99/LeftSW99.atr\"  (set)\n",
                             "  WISt = .034907  (set)\n", "  reserve = item 18\n"})
        EXPECT_NE(dual.find(line), std::string::npos) << line << dual;
}

// The arena's player: its tuning record live and as loaded, then the
// percentages and sounds read beside it, then the AI base.
TEST(ActorTool, ThePlayerShowsBothTuningRecordsItsPercentagesAndSounds)
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string type = std::string(root ? root : ".") + "/sample/Data/Types/ArenaPlayer.atr";
    const std::string out  = DumpedActor({"actor", "dump", type}, 0);
    // The colon directly after the name keeps this search from stopping at the "(as loaded)"
    // heading, which has a blank there.
    const size_t      live = out.find("CPlayer:\n");
    const size_t      kept = out.find("CPlayer (as loaded):\n");
    ASSERT_NE(live, std::string::npos) << out;
    ASSERT_NE(kept, std::string::npos) << out;
    // The live record comes first, then the loaded one, and both come before the AI base.
    EXPECT_LT(live, kept);
    EXPECT_LT(kept, out.find("CBaseAI:\n"));
    // The same three rows are wanted in both records. The second pass starts at the loaded
    // record's heading, so the live rows above it cannot satisfy it.
    for (size_t at : {live, kept})
        for (const char* line : {"  TS = 4  (set)\n", "  CMP = 40  (set)\n", "  DThr = 30\n"})
            EXPECT_NE(out.find(line, at), std::string::npos) << line << out;
    // These values are read beside the tuning record, so they are searched once from the live
    // heading on and not once per record.
    for (const char* line : {"  GFA = 0.8  (set)\n", "  GFMS = 0.25  (set)\n", "  FootstepSound = sound 6  (set)\n",
                             "  PnSW = sound 6  (set)\n"})
        EXPECT_NE(out.find(line, live), std::string::npos) << line << out;
    // A key that was read but has no row of its own is listed by its bare name under the other
    // tags. A line with GFA alone would mean that the percentage above was not recognised as
    // shown.
    EXPECT_EQ(out.find("  GFA\n"), std::string::npos) << out; // not again among the other tags
}
} // namespace

// The level objects of the sample arena: the turret's angles in degrees,
// the generator's slots, the door's state and the save point's title keys.
TEST(ActorTool, LevelObjectsShowAnglesSlotsStatesAndTitleKeys)
{
    const char*       source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string types  = std::string(source ? source : ".") + "/sample/Data/Types/";
    const std::string turret = DumpedActor({"actor", "dump", types + "ArenaTurret.atr"}, 0);
    // Angles that the dump shows in degrees carry the word, whether set or default, as MaxY and
    // XSpd show. FAng prints as a bare number, 359.
    for (const char* line :
         {"class TurretObject\nCTurret:\n", "  ATRa = 20  (set)\n", "  TErr = 0.5  (set)\n", "  FAng = 359\n",
          "  MaxY = 90 degrees  (set)\n", "  MaxX = 45 degrees  (set)\n", "  XSpd = 0 degrees\n", "CBaseAI:\n"})
        EXPECT_NE(turret.find(line), std::string::npos) << line << turret;
    const std::string generator = DumpedActor({"actor", "dump", types + "ArenaGenerator.atr"}, 0);
    // A filled slot prints on one line with its type, name, chance and quantity, and the quantity
    // here is -1.
    for (const char* line :
         {"CGenerator:\n", "  ToPS = 3  (set)\n", "  AcPS = 1  (set)\n",
          "  slot 0 = \"$/Data/Types/ArenaGrunt.atr\" named \"Generated Enemy\" chance 1 quantity -1\n"})
        EXPECT_NE(generator.find(line), std::string::npos) << line << generator;
    // Unlike the attack slots of an enemy, generator slots that hold nothing are not printed.
    EXPECT_EQ(generator.find("slot 1"), std::string::npos) << generator;
    const std::string door = DumpedActor({"actor", "dump", types + "ArenaDoor.atr"}, 0);
    // The state line is put together from the two rows above it: DSta 1 reads as closed and LSta 1
    // as locked.
    EXPECT_NE(door.find("CDoor:\n  DSta = 1  (set)\n  LSta = 1  (set)\n  state = closed, locked\n"), std::string::npos)
        << door;

    TempDir           dir;
    // The keys are written in another order than the class prints them, and L names a level file
    // by its data path.
    const std::string save =
        "*Actor = \"$/Data/Types/Save.atr\"\n{\n\t*Actor_Code = \"SavePoint\"\n"
        "\t*Actor_Variables = {\n\t\t*SP = 4\n\t\t*L = \"$/Data/Levels/Arena/Arena.atr\"\n\t\t*w_tn = 12\n\t}\n}\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Save.atr", save.data(), save.size()));
    const std::string saved = DumpedActor({"actor", "dump", dir / "Save.atr"}, 0);
    // The two title keys are shown differently: w_tn is a plain number from the file, while the
    // unset w_tf prints as "group 0".
    for (const char* line :
         {"CSavePoint:\n  L = \"$/Data/Levels/Arena/Arena.atr\"  (set)\n  SP = 4  (set)\n  EOL = 0\n",
          "  w_tf = group 0\n  w_tn = 12  (set)\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
    // SP, L and w_tn are all taken by some class of the save point's chain.
    EXPECT_EQ(saved.find("(refused)"), std::string::npos) << saved;
}

// The arena's pickups through their classes, and the brawler's punch read
// as the game strikes with it: the link blocks print after the text.
TEST(ActorTool, DumpShowsPickupsAndPropDumpReadsAttackDamage)
{
    const char*       source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string types  = std::string(source ? source : ".") + "/sample/Data/Types/";
    const std::string weapon = DumpedActor({"actor", "dump", types + "ArenaWeaponPickup.atr"}, 0);
    // The whole table is matched at once; both sounds are unset and therefore print -1.
    EXPECT_NE(weapon.find("CDroppedWeapon:\n  WTyp = 2  (set)\n  AmAm = 30  (set)\n  PkUp = 1  (set)\n"
                          "  DSnd = sound -1\n  PSnd = sound -1\n"),
              std::string::npos)
        << weapon;
    const std::string health = DumpedActor({"actor", "dump", types + "ArenaHealthPickup.atr"}, 0);
    EXPECT_NE(health.find("CHealthPickup:\n  HTyp = 2  (set)\n  Heal = 25  (set)\n  PSnd = sound 6  (set)\n"),
              std::string::npos)
        << health;
    const std::string dancing = DumpedActor({"actor", "dump", types + "ArenaDancingPickup.atr"}, 0);
    // Dances is switched on by the file while its speed and amount stay at the defaults 0.5 and
    // 0.3, and the respawn time follows in the same table.
    EXPECT_NE(dancing.find("  Dances = 1  (set)\n  DanceSpeed = 0.5\n  DanceAmount = 0.3\n  RSpwnt = 5  (set)\n"),
              std::string::npos)
        << dancing;

    // Attack damage is printed by the prop command and not by the actor command, so the same type
    // file goes through another dump here.
    const std::string punch = DumpedActor({"prop", "dump", types + "ArenaBrawler.atr"}, 0);
    // The leading newline requires the damage to start a line of its own.
    EXPECT_NE(punch.find("\nattack damage: D 10 R 0.5 H 0 p 4 offset (0, 0.4, -0.8) T 0.3 f 0x01\n"), std::string::npos)
        << punch;
    // The game's corrections: a radius of 0 reads 0.5, a kind below 0 reads 0.
    TempDir           dir;
    // The file holds a single event and no *Actor block; prop dump accepts it all the same. H, T,
    // the offset and the flags are left out on purpose.
    const std::string odd = "*Event = \"AtDa\" { *D = 2 *R = 0 *p = -4 }\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Odd.atr", odd.data(), odd.size()));
    const std::string corrected = DumpedActor({"prop", "dump", dir / "Odd.atr"}, 0);
    // R 0 becomes 0.5 and p -4 becomes 0, while D keeps its 2. The parts the event does not
    // mention print as zeros.
    EXPECT_NE(corrected.find("attack damage: D 2 R 0.5 H 0 p 0 offset (0, 0, 0) T 0 f 0x00\n"), std::string::npos)
        << corrected;
}

namespace
{
// The taken keys a dump lists among its other tags: keys no printed class
// section shows although the class read them.
std::string UnshownKeys(const std::string& out)
{
    std::string  unshown;
    const size_t other = out.find("\nother tags:\n");
    // A dump without the section gives back a text that is not empty, so a caller comparing with
    // "" fails instead of taking the absence for success.
    if (other == std::string::npos)
        return "(no other tags section)";
    // 13 is the length of the searched heading with both its newlines, 1 + 11 + 1, so reading
    // starts at the first row below it.
    std::istringstream lines(out.substr(other + 13));
    // The rfind with position 0 tests only the beginning of the line. The section ends at the
    // first line that is not indented by two blanks, or at the end of the text.
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        if (line.find("(refused)") == std::string::npos)
            unshown += line + "\n";
    return unshown;
}

// Every actor type of the sample disc, through the class its file names: each
// key the class chain reads shows in the section of the class that reads it,
// so none is left among the other tags. The props go through prop dump.
TEST(ActorTool, EverySampleTypeShowsEachKeyItsClassesRead)
{
    const char* root = std::getenv("CORVANE_SOURCE_DIR");
    // Counts the types that were dumped, so that a walk which finds none cannot pass.
    int         seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(root ? root : ".") + "/sample"))
    {
        if (entry.path().extension() != ".atr")
            continue;
        std::ifstream     in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Props are recognised in the raw text before any parsing, so the match depends on this
        // exact spacing.
        if (text.str().find("*Actor_Code = \"Prop\"") != std::string::npos)
            continue;
        ++seen;
        const std::string out = DumpedActor({"actor", "dump", entry.path().string()}, 0);
        EXPECT_EQ(UnshownKeys(out), "") << entry.path() << "\n" << out;
        // The dump reports "has no row" for a class in the chain that it has no table for, whose
        // keys would otherwise go unseen.
        EXPECT_EQ(out.find("has no row"), std::string::npos) << entry.path() << "\n" << out;
    }
    EXPECT_GT(seen, 0);

    // The bosses' and the suburban's own keys under their own classes.
    const std::string types = std::string(root ? root : ".") + "/sample/Data/Types/";
    // Pairs a sample file with the start of the section its class must print. The heading is part
    // of the text, so a key shown under a base class would fail.
    const struct
    {
        const char* file;
        const char* section;
    } owners[] = {
        {"HelipadHelo.atr", "CHeloBoss:\n  IDly = 2  (set)\n"},
        {"TubPinder.atr", "CPinderBoss:\n  HT = 3  (set)\n  BT = 2  (set)\n  TS = 2  (set)\n"},
        {"HideoutVexil.atr", "CVexilBoss:\n  MHT = 1.5  (set)\n"},
        {"KessaYardShooter.atr", "CVexilSuburban:\n  RTme = 1  (set)\n  FTme = 2  (set)\n"},
        {"Rhosa.atr", "CRhosaBoss:\n  FSH = 0\n  FPT = 0\n  FRS = 0\n  WFT = 0\n"},
    };
    for (const auto& o : owners)
    {
        const std::string out = DumpedActor({"actor", "dump", types + o.file}, 0);
        EXPECT_NE(out.find(o.section), std::string::npos) << o.file << "\n" << out;
    }
    // A player weapon shows the enemy weapon's fire sound it inherits.
    const std::string pistol = DumpedActor({"actor", "dump", SampleWeapon("SW99/SW99.atr")}, 0);
    // The search for the sound starts at the AI weapon's heading. If that heading is absent the
    // start is npos, find gives npos again, and the check fails as it should.
    EXPECT_NE(pistol.find("  PSnd = sound -1\n", pistol.find("CAIWeapon:\n")), std::string::npos) << pistol;
}

// Every class the game and the framework make: the dump knows each class
// along its chain, so none of their tables can be skipped.
TEST(ActorTool, EveryClassTheFactoriesMakeIsKnownAlongItsChain)
{
    TempDir           dir;
    // The file names the plain Actor and sets no variables; the option replaces the class on each
    // run, so one file serves for all of them.
    const std::string bare = "*Actor = \"$/Data/Types/Bare.atr\"\n{\n\t*Actor_Code = \"Actor\"\n}\n";
    ASSERT_TRUE(TOOLS_WriteFile(dir / "Bare.atr", bare.data(), bare.size()));
    // Shared by both factory tables. An entry is dumped by its code name and has to be found
    // without a "has no row" report.
    const auto check = [&](const ActorCreation::CActorCreationInfo* table, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The game makes nothing for a kind it has not built.
            const std::unique_ptr<CActor> made(table[i].m_Make ? table[i].m_Make() : nullptr);
            // Skips only an entry whose maker ran and returned null. An entry that has no maker at
            // all goes on to the dump, which must still know its name.
            if (table[i].m_Make && !made)
                continue;
            const std::string out = DumpedActor({"actor", "dump", dir / "Bare.atr", "--class", table[i].m_CodeName}, 0);
            EXPECT_EQ(out.find("has no row"), std::string::npos) << table[i].m_CodeName << "\n" << out;
        }
    };
    // The game's own table first, then the framework's, with the same check for both.
    check(CorvaneActorFactory::Table, CorvaneActorFactory::TableCount);
    check(ActorCreation::ActorCreationTable, ActorCreation::ActorCreationTableCount);
}

// Counts the sample types that `is` accepts (the actor their class makes,
// and the type), and checks that each
// plays an animation that ends in every one of `modes`: a mode that hands
// the actor back only when its animation ends, left without one or looped,
// keeps the actor in it for the rest of the run.
template <typename Accept> int CheckSampleModesEnd(std::initializer_list<const char*> modes, Accept is)
{
    const char*          root = std::getenv("CORVANE_SOURCE_DIR");
    CCorvaneLinkServices gameLinks;
    // Animation links are read through the global services, so the game's own are put in place for
    // the walk. The object lives on this stack frame: the previous services must be put back
    // before the function returns, or the global would point at a dead object. For that reason
    // nothing below leaves the function early.
    CLinkServices* const previousLinks = SetLinkServices(&gameLinks);
    int                  checked       = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(root ? root : ".") + "/sample/Data"))
    {
        if (entry.path().extension() != ".atr")
            continue;
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(TOOLS_ReadFile(entry.path().string(), bytes));
        // Keeps only the file name under "$/" and drops the folders. The same name is used to
        // register the bytes and to load the type, so the two agree.
        const std::string name = "$/" + entry.path().filename().string();
        MemoryFiles       files;
        // The bytes are registered under the name that DataFileName makes of the path, so the type
        // list finds them in memory. MemoryFiles is created anew for each file, so types of the
        // same name in different folders do not meet.
        files.Add(GameServices::DataFileName(name.c_str()), bytes);
        CActorTypeList        list(nullptr);
        const CActorTypeInfo* type = list.AddTypeInfoFromFile(name.c_str());
        // An .atr file that gives no actor type is passed over, not counted as a failure.
        if (!type)
            continue;
        std::unique_ptr<CActor> made;
        // Finds the factory entry by code name without regard to case and stops as soon as an
        // actor is made. Entries without a maker are skipped, and made stays null when nothing
        // fits.
        for (int i = 0; i < CorvaneActorFactory::TableCount && !made; ++i)
            if (CorvaneActorFactory::Table[i].m_Make &&
                x_stricmp(CorvaneActorFactory::Table[i].m_CodeName, type->m_ClassName.c_str()) == 0)
                made.reset(CorvaneActorFactory::Table[i].m_Make());
        // The actor may be null here, so is must accept that. The callers use dynamic_cast, which
        // turns a null pointer into null and so rejects the type.
        if (!is(made.get(), *type))
            continue;
        // Counted before the modes are looked at: the result tells how many types were examined,
        // not how many passed.
        ++checked;
        for (const char* mode : modes)
        {
            const CActorTypeInfo::CModeInformation* found = nullptr;
            // The list may hold null entries, hence the test before the name is read. Names are
            // compared without regard to case, and if a name occurs twice the later entry is the
            // one checked.
            for (const CActorTypeInfo::CModeInformation* m : type->m_Modes)
                if (m && x_stricmp(m->m_Name.c_str(), mode) == 0)
                    found = m;
            // Both a mode that is absent and one that has no variations are reported here, and the
            // walk goes on so that one run lists every gap.
            EXPECT_TRUE(found && !found->m_Variations.empty())
                << entry.path().filename() << " has no animation for " << mode;
            // A missing mode has already been reported; without this the loop below would follow a
            // null pointer. A mode with an empty list needs no such guard, as the loop then does
            // nothing.
            if (!found)
                continue;
            // Every variation has to end, not just one, since any of them would hold the actor in
            // the mode if it looped. Only the play modes 1 and 3 are accepted.
            for (const CAnimationVariation& v : found->m_Variations)
                EXPECT_TRUE(v.m_PlayMode == 1 || v.m_PlayMode == 3)
                    << entry.path().filename() << ": " << mode << " loops, so it never ends";
        }
    }
    SetLinkServices(previousLinks);
    return checked;
}

// A common enemy's hit reactions, stun and prone modes.
TEST(SampleTypes, EveryEnemyReactionPlaysAnAnimationThatEnds)
{
    // Requires at least six common enemies among the samples, so the check cannot pass by finding
    // none. The cast accepts classes derived from CBadguy too; the type itself is not needed.
    EXPECT_GT(CheckSampleModesEnd({"ReactionWeak", "ReactionStrong", "ReactionRecover", "StunEntry", "StunRecovery",
                                   "Prone", "ReactionProne"},
                                  [](CActor* a, const CActorTypeInfo&)
                                  { return dynamic_cast<CBadguy*>(a) != nullptr; }),
              5);
}

// A player knocked down by a run of blows, or thrown, with its pistol: the
// knock-down, the get-up and the throw (the street punk's combos knocked the
// player down for good when they had none). Begin's box has no animation
// at all and never fights.
TEST(SampleTypes, EveryPlayerKnockDownPlaysAnAnimationThatEnds)
{
    // One player type is enough here. The test for modes leaves out a player type without any,
    // which would otherwise fail for each of the six names.
    EXPECT_GE(CheckSampleModesEnd({"Damaged.Knocked.Back.One.Pistol", "Damaged.Knocked.Forward.One.Pistol",
                                   "Damaged.Getup.Back.One.Pistol", "Damaged.Getup.Forward.One.Pistol",
                                   "Thrown.PinderMilitia", "Thrown.PinderMilitia.Getup"},
                                  [](CActor* a, const CActorTypeInfo& t)
                                  { return dynamic_cast<CPlayer*>(a) && !t.m_Modes.empty(); }),
              1);
}
} // namespace
