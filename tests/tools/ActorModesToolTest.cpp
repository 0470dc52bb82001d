// datatool actor modes: the tables of a class of the built program, and the
// refusal of a table that repeats an id or a name.
#include "actors/ActorMode.h"
#include "datatool/ActorModes.h"
#include "datatool/Command.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The exit code of one run with its two output streams kept apart, so a test can demand an empty
// err while it searches out.
struct ModesRun
{
    int         code;
    std::string out, err;
};

// Calls run, which takes no arguments and returns the exit code, with both streams redirected.
// Googletest holds one capture per stream at a time, so run must not itself call CaptureModes, and
// both captures are ended here before the next call can begin.
template <class F> ModesRun CaptureModes(F run)
{
    ModesRun r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.code = run();
    // Pushes text still waiting in the stdio buffer into the capture before the capture ends.
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// Steps one character past each hit, so overlapping matches count too: "aa" occurs twice in "aaa".
// An empty what matches at every position including the end, four times in "abc".
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}
} // namespace

TEST(ActorModesTool, PrintsThePlayersModeTableFromTheProgram)
{
    // Three spellings must reach the same table: another type name, the same kind of name in lower
    // case, and the plain one. The name is streamed into the messages to tell which spelling
    // failed.
    for (const char* name : {"Player", "corvaneplayer", "ExperimentalPlayer"})
    {
        // Through the actor command, as the command line reaches it.
        const ModesRun r = CaptureModes([&] { return DatatoolRun({"actor", "modes", name}); });
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("modes: 533\n"), std::string::npos) << name;
        EXPECT_NE(r.out.find("  10135 Fall"), std::string::npos);
        EXPECT_NE(r.out.find("  20077 Special.Attack.N30.N30"), std::string::npos);
        // Its ten states follow, each with the functions its row has.
        EXPECT_NE(r.out.find("states: 10\n"), std::string::npos) << name;
        // Ids are right-aligned, so 1 has seven blanks before it and 10 has six. The blanks in the
        // searched text keep "1 Normal" from matching the tail of a longer id such as 11.
        EXPECT_NE(r.out.find("       1 Normal "), std::string::npos);
        EXPECT_NE(r.out.find("flags 0x00000000 EAX"), std::string::npos);
        EXPECT_NE(r.out.find("      10 TJunction "), std::string::npos);
        // Every mode row and every state row carries priority 100 exactly once, 543 in all. The
        // blank after the number keeps a priority of 1000 from being counted.
        EXPECT_EQ(CountOf(r.out, "priority 100 "), 533u + 10u);
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    // A class without tables of its own.
    const ModesRun plain = CaptureModes([] { return ActorModes({"Actor"}); });
    // Having no tables is a valid answer, so the run succeeds and prints "none" for both.
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_NE(plain.out.find("modes: none\nstates: none\n"), std::string::npos) << plain.out;
}

TEST(ActorModesTool, RefusesUnknownClassesBadUsageAndRepeatedRows)
{
    // A well-formed request for a class that does not exist ends with code 1; a wrong number of
    // arguments, too few or too many, ends with 2.
    const ModesRun unknown = CaptureModes([] { return ActorModes({"NoSuchClass"}); });
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("no actor class named NoSuchClass"), std::string::npos) << unknown.err;
    EXPECT_EQ(CaptureModes([] { return ActorModes({}); }).code, 2);
    EXPECT_EQ(CaptureModes([] { return ActorModes({"Player", "more"}); }).code, 2);

    // An all-zero row closes a table. The three names differ, so only the id check can refuse it:
    // id 1 stands in rows 0 and 2, counted from 0.
    const CActorModeInfo ids[]      = {{1, "A", nullptr, nullptr, nullptr, 100, 0, nullptr},
                                       {2, "B", nullptr, nullptr, nullptr, 100, 0, nullptr},
                                       {1, "C", nullptr, nullptr, nullptr, 100, 0, nullptr},
                                       {}};
    const ModesRun       repeatedId = CaptureModes([&] { return ActorModesPrint("Test", ids, nullptr); });
    EXPECT_EQ(repeatedId.code, 1);
    EXPECT_NE(repeatedId.err.find("modes: id 1 repeated (rows 0 and 2)"), std::string::npos) << repeatedId.err;

    // The ids differ and the names differ only in case, so the refusal shows that names are
    // compared without regard to case.
    const CActorModeInfo names[]      = {{1, "Walk", nullptr, nullptr, nullptr, 100, 0, nullptr},
                                         {2, "WALK", nullptr, nullptr, nullptr, 100, 0, nullptr},
                                         {}};
    // The rows go in as the second table, the states, with no modes at all, so the message has to
    // begin with "states:".
    const ModesRun       repeatedName = CaptureModes([&] { return ActorModesPrint("Test", nullptr, names); });
    EXPECT_EQ(repeatedName.code, 1);
    EXPECT_NE(repeatedName.err.find("states: name \"WALK\" repeated"), std::string::npos) << repeatedName.err;
    // Skipping the first row of each array removes its duplicate, leaving WALK alone and then B
    // and C. Id 2 is now in both tables and still passes: ids must be unique only within one
    // table.
    EXPECT_EQ(CaptureModes([&] { return ActorModesPrint("Test", names + 1, ids + 1); }).code, 0);
}

// The player's animation database and mode chains follow its tables, one
// printed row for each line of their lists.
TEST(ActorModesTool, PrintsThePlayersAnimationTablesAndModeChains)
{
    const ModesRun r = CaptureModes([] { return ActorModes({"CPlayer"}); }); // the class's own name
    EXPECT_EQ(r.code, 0) << r.err;
    // The class name is accepted as an argument, but the heading prints the type name, without the
    // leading C.
    EXPECT_NE(r.out.find("class Player\n"), std::string::npos);
    EXPECT_NE(r.out.find("animation families: 173\n"), std::string::npos) << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("  m_EvadeLeftAnimTable                      1  10054\n"), std::string::npos);
    EXPECT_NE(r.out.find("fire layers: 52\n"), std::string::npos);
    EXPECT_NE(r.out.find("  m_LeftHandFireAnimTable               10105  10414\n"), std::string::npos);
    EXPECT_NE(r.out.find("mode chains: 92\n"), std::string::npos);
    EXPECT_NE(r.out.find("   10161 -> 10149  state  3 corner 1 weapon -\n"), std::string::npos);
    // The right side of a chain need not be an id; this row prints the word melee there.
    EXPECT_NE(r.out.find("   10508 -> melee  state  0 corner 0 weapon -\n"), std::string::npos);
    EXPECT_NE(r.out.find("   10219 -> 10240  state  0 corner 0 weapon fire-left\n"), std::string::npos);
    // Other classes have none.
    const ModesRun plain = CaptureModes([] { return ActorModes({"Actor"}); });
    // The chain section is left out entirely here, unlike modes and states, which print "none".
    EXPECT_EQ(plain.out.find("mode chains"), std::string::npos);
    EXPECT_EQ(CaptureModes([] { return ActorModes({"CNothing"}); }).code, 1);
}

// The attacking enemy's own rows: its attack modes and its attack states.
TEST(ActorModesTool, PrintsTheAttackingEnemysModesAndStates)
{
    const ModesRun r = CaptureModes([] { return ActorModes({"AttackingEnemyAI"}); });
    EXPECT_EQ(r.code, 0) << r.err;
    // Each text is searched on its own, so the order of the rows is not checked. Ids 46 to 51 span
    // six numbers, which agrees with the count of 6.
    for (const char* line : {"class AttackingEnemyAI\n", "modes: 6\n", "      46 AttackIdle", "      51 FifthAttack",
                             "priority 500 flags 0x24080000 EAX\n", "states: 5\n", "       9 Attack ",
                             "      12 ShootAt ", "flags 0x60000000 EAX tasks\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// The cover-using enemy's cover modes and its own states over the attack's.
TEST(ActorModesTool, PrintsTheCoverUsingEnemysModesAndStates)
{
    const ModesRun r = CaptureModes([] { return ActorModes({"CoverUsingEnemyAI"}); });
    EXPECT_EQ(r.code, 0) << r.err;
    for (const char* line :
         {"class CoverUsingEnemyAI\n", "modes: 16\n", "      52 CoverDuckIdle", "priority 100 flags 0x00600000 EAX\n",
          "      60 CoverLeftPostShoot", "priority 500 flags 0x00480000 -A-\n", "      67 DiveToCover", "states: 6\n",
          "      13 TakeCover ", "      14 PatrolFromCover ", "       7 Threatened "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// The common enemy's rows over the cover AI's; the civilian's over the
// hostage AI's.
TEST(ActorModesTool, PrintsTheCommonEnemyAndTheCivilian)
{
    const ModesRun b = CaptureModes([] { return ActorModes({"Badguy"}); });
    EXPECT_EQ(b.code, 0) << b.err;
    // Heading and row are searched as one text for the states, which ties Reload to the place
    // right under "states: 1".
    for (const char* line : {"class Badguy\n", "modes: 44\n", "      70 BackPedal ", "      82 MarrickCounter ",
                             "     111 VoiceMelee3 ", "states: 1\n      15 Reload "})
        EXPECT_NE(b.out.find(line), std::string::npos) << line << b.out;
    const ModesRun c = CaptureModes([] { return ActorModes({"Civilian"}); });
    EXPECT_EQ(c.code, 0) << c.err;
    for (const char* line : {"class Civilian\n", "modes: 3\n", "      48 Trip ", "states: 1\n       5 Fidget "})
        EXPECT_NE(c.out.find(line), std::string::npos) << line << c.out;
}

TEST(ActorModesTool, PrintsTheHostageAndTargettingEnemyTables)
{
    // The targetting enemy's states over the hostage layer's modes.
    const ModesRun t = CaptureModes([] { return DatatoolRun({"actor", "modes", "TargettingEnemyAI"}); });
    EXPECT_EQ(t.code, 0) << t.err;
    EXPECT_NE(t.out.find("modes: 24\n"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("     22 HostageTaken "), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("states: 5\n"), std::string::npos) << t.out;
    // All five states are looked for, matching the count above; the ids 5, 6, 2, 7, 8 are not in
    // rising order.
    for (const char* row :
         {"      5 Patrol ", "      6 HoldPosition ", "      2 Goto ", "      7 Threatened ", "      8 Guard "})
        EXPECT_NE(t.out.find(row), std::string::npos) << row << t.out;
    // The hostage layer, which no type name makes, by its class name.
    const ModesRun h = CaptureModes([] { return ActorModes({"CHostageAI"}); });
    EXPECT_EQ(h.code, 0) << h.err;
    EXPECT_NE(h.out.find("class HostageAI\n"), std::string::npos) << h.out;
    EXPECT_NE(h.out.find("states: 1\n       4 Hostage "), std::string::npos) << h.out;
    EXPECT_NE(h.out.find("     45 HostageGetup "), std::string::npos) << h.out;
}
