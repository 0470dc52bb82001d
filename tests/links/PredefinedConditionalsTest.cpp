/*
 * Each test writes a one-link block as text, has the fixture read it, and asks the resulting
 * conditional whether it holds for an actor. Most tests walk a table in which a row gives the
 * keys, the state to prepare and the expected answer. The conditionals look at shared state, such
 * as the installed game, the level clock and the controller masks, so a row sets that state before
 * it calls IsTrue. Conditional() replaces the fixture's holder on every call, so a returned
 * reference is good only until the next call. Warnings are checked by capturing printed output
 * around the evaluation.
 */
#include "PredefinedTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/Histories.h"
#include "links/LinkComparisons.h"
#include "links/causes/ControllerLinkCauses.h"
#include "links/conditionals/GameLinkConditionals.h"
#include "support/TestGame.h"

namespace
{
// The two values are passed as text so that a row decides how a number is spelled, "0" or "0.5",
// in the block that gets read.
std::string Keys(int c, const std::string& v1, const std::string& v2)
{
    return "*C = " + std::to_string(c) + " *V1 = " + v1 + " *V2 = " + v2;
}
} // namespace

TEST(LinkComparisons, IntegerAndRangeCodes)
{
    // The integer and range tests part ways at codes 6, 7 and 9. With code 6 the value 4 is
    // neither 3 nor 6, so the integer test fails, but it lies between them, so the range test
    // passes; code 7 gives the opposite answers. The codes 10 and -1 answer true in both.
    struct Case
    {
        int  code;
        int  v;
        bool integer, range;
    };
    // Against 3 and 6.
    const Case cases[] = {
        {0, 3, true, true}, {1, 3, false, false}, {2, 2, true, true},  {3, 3, true, true},  {4, 3, false, false},
        {5, 3, true, true}, {6, 6, true, true},   {6, 4, false, true}, {7, 4, true, false}, {7, 6, false, false},
        {8, 6, true, true}, {9, 7, true, true},   {9, 5, false, true}, {10, 0, true, true}, {-1, 0, true, true},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(LinkComparisons::Integer(k.code, k.v, 3, 6), k.integer) << k.code << " " << k.v;
        // Small whole numbers convert to float exactly, so the rows that sit on 3 or 6 test the
        // limits themselves without rounding.
        EXPECT_EQ(LinkComparisons::Range(k.code, float(k.v), 3.0f, 6.0f), k.range) << k.code << " " << k.v;
    }
}

TEST_F(PredefinedTest, ActorStateConditionals)
{
    CActor target;
    target.m_DebugName = "crate";
    CCounters::SetActorCounter(target, 2, 7);
    // Counters are numbered from 1. With the size held at 2, the rows for *N = 3 and *N = 0 ask
    // for counters that do not exist, and they expect false although 0 equals 0: a missing counter
    // is not read as zero.
    CCounters::Find(target)->Resize(2);
    // Channel 2 reads this x position. 0.5 is exact in binary, so comparing it for equality is
    // reliable.
    target.m_Position.x       = 0.5f;
    // The stored mode is "Walk" while the rows ask for "walk", so the match must ignore case.
    predefined.modes[&target] = "Walk"; // its instance value is 0
    struct Case
    {
        const char* tag;
        std::string keys;
        bool        expected;
    };
    // Counter 2 holds 7, which is why code 8 with 8 and 9 fails and code 9 with the same values
    // passes. For d_md, code 1 reverses the answer: "walk" becomes false and "Run" true.
    const Case cases[] = {
        {"d_ch", Keys(6, "0.5", "1.0") + " *Ch = 2", true},
        {"d_ch", Keys(7, "0.5", "1.0") + " *Ch = 2", false},
        {"d_ch", Keys(2, "0.5", "0") + " *Ch = 2", false},
        {"d_ct", Keys(0, "7", "0") + " *N = 2", true},
        {"d_ct", Keys(8, "8", "9") + " *N = 2", false},
        {"d_ct", Keys(9, "8", "9") + " *N = 2", true},
        {"d_ct", Keys(0, "0", "0") + " *N = 3", false},
        {"d_ct", Keys(0, "0", "0") + " *N = 0", false},
        {"d_iv", Keys(3, "0", "0"), true},
        {"d_iv", Keys(4, "0", "0"), false},
        {"d_md", "*M = \"walk\"", true},
        {"d_md", "*C = 1 *M = \"walk\"", false},
        {"d_md", "*C = 1 *M = \"Run\"", true},
        {"d_md", "*C = 2 *M = \"Run\"", true},
    };
    // Every row runs with the compiled flag off and on, and both ways of reading the block must
    // give the same answer.
    for (const Case& k : cases)
        for (bool compiled : {false, true})
            EXPECT_EQ(Conditional(k.tag, k.keys, compiled).IsTrue(target), k.expected)
                << k.tag << " " << k.keys << (compiled ? " compiled" : "");
}

TEST_F(PredefinedTest, CounterConditionalWarnsOfAMissingCounter)
{
    CActor target;
    target.m_DebugName = "crate";
    CCounters::SetActorCounter(target, 2, 1);
    // Two counters exist, so 3 is the first number past the end.
    CCounters::Find(target)->Resize(2);
    // The warning is printed while IsTrue runs, so the capture has to exist before that call.
    PrintCapture out;
    EXPECT_FALSE(Conditional("d_ct", "*N = 3").IsTrue(target));
    EXPECT_NE(out.Text().find("Target actor 'crate' does not have counter 3 used in conditional."), std::string::npos);
}

// Status bits of the current and the previous update are taken together, with fluid as the
// exception. In the row 0x1 now and 0x4 before, neither update alone satisfies *Al = 3, but the
// two together do.
TEST_F(PredefinedTest, GroundBitsFromThisAndThePreviousUpdate)
{
    struct Case
    {
        u8          now, before;
        const char* keys;
        bool        expected;
    };
    // The key masks do not use the status bit values: key bit 4 is met by status 0x20 and key bit
    // 8 by status 0x10. So 0x20 passes *Ne = 8 while 0x30 fails it. A conditional with no masks is
    // true even when no status bit is set.
    const Case cases[] = {
        {0x0, 0x1, "*An = 1", true},                                         // stood on ground last update
        {0x4, 0x0, "*Al = 3", false},                                        // at a wall but not on ground
        {0x1, 0x4, "*Al = 3", true},          {0x0, 0x20, "*An = 4", false}, // fluid counts only this update
        {0x20, 0x0, "*An = 4 *Ne = 8", true}, {0x30, 0x0, "*Ne = 8", false}, {0x0, 0x0, "", true},
    };
    for (const Case& k : cases)
    {
        CActor target;
        target.m_CollisionStatus         = k.now;
        target.m_PreviousCollisionStatus = k.before;
        // The cast makes a failure print the status as a number; a byte would be streamed as a
        // character.
        EXPECT_EQ(Conditional("d_gd", k.keys).IsTrue(target), k.expected) << k.keys << " " << int(k.now);
    }
}

TEST_F(PredefinedTest, ControllerAndLanguageConditionals)
{
    CActor target;
    // One bit stands for one controller: the first two are connected, only the first is used and
    // only the second is disabled.
    controllers.m_connectedMask = 0x3;
    controllers.m_usedMask      = 0x1;
    controllers.m_disabledMask  = 0x2;
    struct Case
    {
        const char* tag;
        const char* keys;
        bool        expected;
    };
    // For code 0 one shared bit is enough: 6 and the connected mask 3 have bit 2 in common, so the
    // answer is true, and code 1 turns the same input into false. The *C = 1 row for d_la likewise
    // reverses the language test.
    const Case cases[] = {
        {"d_co", "*C = 0 *B = 6", true},  {"d_co", "*C = 1 *B = 6", false},
        {"d_co", "*C = 2 *B = 3", true},  {"d_co", "*C = 3 *B = 3", false},
        {"d_co", "*C = 4 *B = 2", false}, {"d_co", "*C = 5 *B = 5", true},
        {"d_co", "*C = 6 *B = 0", true},  {"d_la", "*L = 0 *V = 1", true},
        {"d_la", "*L = 1", true}, // language 0 counts as 1
        {"d_la", "*L = 2", false},        {"d_la", "*C = 1 *L = 2", true},
        {"d_la", "*V = 2", false},        {"d_la", "*V = 0", true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Conditional(k.tag, k.keys).IsTrue(target), k.expected) << k.tag << " " << k.keys;
}

TEST_F(PredefinedTest, LevelConditionalFlags)
{
    // The game stores only pointers to these locals. They end before TearDown runs, where
    // ForgetLevels drops the pointers without touching the levels.
    CLevel other, asleep;
    game.AddLevel(other, "other.lvl", false);
    game.AddLevel(asleep, "asleep.lvl", true);
    CActor target, player, camera;
    target.m_pLevel = &level;
    predefined.players.push_back(&player);
    predefined.cameras.push_back(&camera);
    struct Case
    {
        const char* keys;
        bool        levelChange;
        bool        expected;
    };
    // The *C values are flags that add up. 1 accepts a level on the stack and 2 one on standby, so
    // asleep.lvl fails with 1 and passes with 2, and with neither flag the answer is false. 5 adds
    // flag 4, which concerns players, and 9 adds flag 8, which needs a pending level change.
    const Case cases[] = {
        {"*C = 0", false, false},
        {"*C = 1", false, true},
        {"*C = 1 *LN = \"asleep.lvl\"", false, false},
        {"*C = 2 *LN = \"asleep.lvl\"", false, true},
        {"*C = 1 *LN = \"other.lvl\"", false, true},
        {"*C = 1 *LN = \"gone.lvl\"", false, false},
        {"*C = 5", false, true},
        {"*C = 9", false, false},
        {"*C = 9", true, true},
        {"*C = 17", true, false},
    };
    for (const Case& k : cases)
    {
        // The request stays in the game from row to row, so it is written each time, also when it
        // is off.
        game.SetPendingLevelChange(k.levelChange);
        EXPECT_EQ(Conditional("d_lv", k.keys).IsTrue(target), k.expected) << k.keys;
    }
    // A player that has ended does not count.
    player.m_PrivateFlags |= CActor::PRIVATE_ENDED;
    EXPECT_FALSE(Conditional("d_lv", "*C = 4").IsTrue(target));
}

// The special name is recognised in upper, lower and mixed case, and any ordinary name such as
// a.lvl comes back unchanged. Without a fingered level the result is an empty string, not null,
// together with a warning.
TEST_F(PredefinedTest, FingeredLevelName)
{
    EXPECT_TRUE(IsSpecialFingerLevelName("<FINGER>"));
    EXPECT_STREQ(ResolvedLevelFileName("a.lvl"), "a.lvl");
    {
        // The inner block ends the capture before the name is set and resolved again.
        PrintCapture out;
        EXPECT_STREQ(ResolvedLevelFileName("<finger>"), "");
        EXPECT_NE(out.Text().find("Special level name <finger> was specified but there was no fingered level."),
                  std::string::npos);
    }
    game.SetFingeredLevelFileName("other.lvl");
    EXPECT_STREQ(ResolvedLevelFileName("<Finger>"), "other.lvl");
    CLevel other;
    game.AddLevel(other, "other.lvl", false);
    CActor target;
    // The conditional resolves the special name as well: it becomes other.lvl, which is on the
    // level stack, so flag 1 is satisfied.
    EXPECT_TRUE(Conditional("d_lv", "*C = 1 *LN = \"<finger>\"").IsTrue(target));
}

TEST(MinutesInHHMM, AcceptsOnlyTheTimeForm)
{
    // The result is hours times 60 plus minutes, or -1 for text of another form. Both parts need a
    // digit, and a leading T may have either case. Minutes are not limited to 59, so 1:99 gives 60
    // + 99 = 159. 35791394 hours are 2147483640 minutes: 7 more reach the largest int and are
    // accepted, while 8 more would overflow and give -1.
    const std::pair<const char*, int> cases[] = {
        {"22:00", 1320},
        {"T06:30", 390},
        {"t0:5", 5},
        {"6", -1},
        {"06:00x", -1},
        {":30", -1},
        {"06:", -1},
        {"", -1},
        {"99999999999:00", -1},
        {"35791394:08", -1},
        {"35791394:07", 2147483647},
        {"1:99", 159},
    };
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(MinutesInHHMM(text), minutes) << text;
}

TEST_F(PredefinedTest, TimeOfDayConditional)
{
    CActor target;
    target.m_pLevel = &level;
    struct Case
    {
        const char* keys;
        int         hour, minute;
        bool        expected;
    };
    // A first time later than the second means a span across midnight, so 23:30 lies within 22:00
    // to 06:00. Both ends belong to the span: 6:00 passes and 6:01 does not. When the second time
    // is empty the span is a single minute, so 8:00 passes and 8:01 fails, even though *T2 is
    // written before *T1.
    const Case cases[] = {
        {"*T1 = \"22:00\" *T2 = \"06:00\"", 23, 30, true},
        {"*T1 = \"22:00\" *T2 = \"06:00\"", 6, 0, true},
        {"*T1 = \"22:00\" *T2 = \"06:00\"", 6, 1, false},
        {"*T1 = \"08:00\" *T2 = \"09:00\" *C = 1", 8, 30, false},
        {"*T1 = \"08:00\" *T2 = \"09:00\" *C = 2", 7, 59, true},
        {"*T1 = \"08:00\" *T2 = \"09:00\" *C = 3", 8, 59, true},
        {"*T1 = \"08:00\" *T2 = \"09:00\" *C = 4", 9, 0, false},
        {"*T1 = \"08:00\" *T2 = \"09:00\" *C = 5", 9, 1, true},
        {"*T1 = \"08:00\" *T2 = \"09:00\" *C = 6", 8, 30, false},
        {"*T2 = \"\" *T1 = \"08:00\"", 8, 0, true}, // an empty second time takes the first
        {"*T2 = \"\" *T1 = \"08:00\"", 8, 1, false},
    };
    for (const Case& k : cases)
    {
        // The installed level state source returns this state for whichever level it is asked
        // about, so changing the clock here is what the conditional sees.
        state.m_Clock.m_Time.m_Hours   = k.hour;
        state.m_Clock.m_Time.m_Minutes = k.minute;
        EXPECT_EQ(Conditional("d_td", k.keys).IsTrue(target), k.expected) << k.keys << " " << k.hour << ":" << k.minute;
    }
}

// An invalid first time becomes 0, which is midnight, and an invalid second time takes the value
// of the first, here 22 * 60 = 1320.
TEST_F(PredefinedTest, TimeOfDayConditionalWarnsOfInvalidTimes)
{
    PrintCapture out;
    // The cast is unchecked and relies on the d_td tag creating this type. The checks on first
    // must come before the second Conditional call, which destroys the object it refers to.
    auto&        first = static_cast<CTimeOfDayLinkConditional&>(Conditional("d_td", "*T1 = \"22\" *T2 = \"06:00\""));
    EXPECT_EQ(first.m_T1, 0);
    EXPECT_NE(out.Text().find("Conditional: time of day - invalid first time: '22'"), std::string::npos);
    auto& second = static_cast<CTimeOfDayLinkConditional&>(Conditional("d_td", "*T1 = \"22:00\" *T2 = \"6h\""));
    EXPECT_EQ(second.m_T2, 22 * 60);
    EXPECT_NE(out.Text().find("Conditional: time of day - invalid second time: '6h'"), std::string::npos);
}

namespace
{
// A game whose histories the history conditionals read.
class HistoryTest : public PredefinedTest
{
protected:
    // The base set-up runs first. The histories are then filled so that the value read tells which
    // item it came from.
    void SetUp() override
    {
        PredefinedTest::SetUp();
        game.m_pHistories = &histories;
        // The last argument is the number by which a default history refers to the file; quest.his
        // is 1 and clone.his is 2.
        CHistory* quest   = new CHistory(4, "quest.his", 1);
        CHistory* clone   = new CHistory(4, "clone.his", 2);
        histories.Insert(quest);
        histories.Insert(clone);
        // Items count from 1, so quest.his holds 10, 20, 30 and 40.
        for (int i = 1; i <= 4; i++)
            quest->Item(i).SetValue(10 * i);
        clone->Item(3).SetValue(99);
        target.m_DebugName = "hero";
    }
    void TearDown() override
    {
        // The game lets go of the histories before they are cleared, so it does not point at a
        // list being emptied.
        game.m_pHistories = nullptr;
        histories.Clear();
        PredefinedTest::TearDown();
    }
    CHistories histories;
    CActor     target;
};
} // namespace

TEST_F(HistoryTest, HistoryConditional)
{
    // Counter 1 selects the clone in the *cc = 1 rows, and counter 2 equals item 3 of quest.his
    // for the rows that compare with a counter.
    CCounters::SetActorCounter(target, 1, 1);
    CCounters::SetActorCounter(target, 2, 30);
    target.m_Position.x = 2.0f;
    struct Case
    {
        const char* keys;
        bool        expected;
    };
    // *F says which values are counter numbers: 1 for the first, 2 for the second. With *F = 3
    // both limits become 30 and item 3, also 30, fits. With *F = 1 the second limit stays the
    // plain number 2, so 30 is tested against 30 and 2 and fails.
    const Case cases[] = {
        {"*H = \"quest.his\" *N = 2 *V1 = 20", true},
        {"*H = \"quest.his\" *N = 2 *V1 = 21", false},
        {"*H = \"quest.his\" *N = 3 *C = 8 *V1 = 2 *F = 3 *V2 = 2", true}, // counter 2 is 30: between 30 and 30
        {"*H = \"quest.his\" *N = 3 *C = 8 *V1 = 2 *F = 1 *V2 = 2", false},
        {"*H = \"quest.his\" *N = 3 *C = 0 *V1 = 2 *F = 1", true},
        {"*H = \"quest.his\" *N = 3 *cc = 1", false}, // clone.his item 3 is 99, not 0
        {"*H = \"quest.his\" *N = 3 *cc = 1 *V1 = 99", true},
        {"*H = \"quest.his\" *ch = 2 *V1 = 20", true},        // the item from channel 2
        {"*H = \"quest.his\" *N = 1 *chv1 = 2 *C = 4", true}, // 10 > 2
    };
    for (const Case& k : cases)
        EXPECT_EQ(Conditional("d_hi", k.keys).IsTrue(target), k.expected) << k.keys;
}

TEST_F(HistoryTest, HistoryConditionalWarnings)
{
    CCounters::SetActorCounter(target, 1, 0);
    // Only counter 1 remains, so the row that names counter 4 has to warn.
    CCounters::Find(target)->Resize(1);
    struct Case
    {
        const char* keys;
        float       channel;
        const char* message;
    };
    // quest.his has 4 items, so channel value 5 is one too many. 3e9 does not fit an int, and the
    // message shows it as -1.
    const Case cases[] = {
        {"*H = \"quest.his\" *ch = 2", 5.0f,
         "History conditional using a channel index value that is out of bounds for the history file: channel "
         "value=5  totalitemsinhistory=4"},
        {"*H = \"quest.his\" *ch = 2", 3e9f, "out of bounds for the history file: channel value=-1"},
        {"*N = 2", 0.0f, "History conditional on actor 'hero' used unrecognized or missing history file"},
        {"*H = \"quest.his\" *N = 1 *V1 = 4 *F = 1", 0.0f,
         "Conditional: History - target actor 'hero' does not have counter 4"},
    };
    for (const Case& k : cases)
    {
        PrintCapture out;
        // A warning is reported once until this is cleared, so a row must not depend on what
        // earlier rows reported.
        CRunTimeWarningsDebugMenu::Clear();
        target.m_Position.x = k.channel;
        EXPECT_FALSE(Conditional("d_hi", k.keys).IsTrue(target)) << k.keys;
        EXPECT_NE(out.Text().find(k.message), std::string::npos) << k.keys << ": " << out.Text();
    }
    // The default history stands in for a conditional naming none.
    CDefaultHistory::AddDefaultHistoryInfo(target)->m_History = 1 << 16 | 4;
    // The upper 16 bits select history 1, quest.his, and the lower 16 bits item 4, whose value is
    // 40.
    EXPECT_TRUE(Conditional("d_hi", "*V1 = 40").IsTrue(target));
    // No counters at all: a clone counter answers false.
    CActor bare;
    // Item 1 of quest.his is 10 and would match, so the false answer shows that missing counters
    // are not taken as clone 0.
    EXPECT_FALSE(Conditional("d_hi", "*H = \"quest.his\" *N = 1 *cc = 1 *V1 = 10").IsTrue(bare));
}

TEST_F(HistoryTest, SpecialValueConditional)
{
    // Mask 0x5 has two bits set, which is the count of 2 that *V = 0 expects.
    controllers.m_connectedMask                                          = 0x5;
    CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 3;
    struct Case
    {
        const char* keys;
        bool        expected;
    };
    // *V1T = 1 takes the first limit from a history item, here 10. The controller number 3 is then
    // outside the limits 10 and 4, so code 6 is false and code 7 true.
    const Case cases[] = {
        {"*V = 0 *V1 = 2", true},                                                // two controllers connected
        {"*V = 1 *V1 = 3", true},                                                // the last button controller
        {"*V = 1 *C = 6 *V1T = 1 *V1H = \"quest.his\" *V1N = 1 *V2 = 4", false}, // 3 is not in 10..4
        {"*V = 1 *C = 7 *V1T = 1 *V1H = \"quest.his\" *V1N = 1 *V2 = 4", true},
        {"*V = 0 *C = 2 *V2T = 1 *V2H = \"quest.his\" *V2N = 1 *V1 = 3", true},
        {"*V = 5 *V1 = 0", true}, // other values are 0
    };
    for (const Case& k : cases)
        EXPECT_EQ(Conditional("d_sv", k.keys).IsTrue(target), k.expected) << k.keys;
    PrintCapture out;
    // No history is named and the target has no default one, so the value cannot be found and the
    // answer is false.
    EXPECT_FALSE(Conditional("d_sv", "*V1T = 1").IsTrue(target));
    EXPECT_NE(out.Text().find("Special conditional on actor 'hero' used unrecognized or missing history file"),
              std::string::npos);
    // This static outlives the test. EXPECT failures do not leave the function, so the reset is
    // reached even when a check above fails.
    CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 0;
}
