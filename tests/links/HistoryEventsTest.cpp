/*
 * Applies events that set, add to, reset and copy history items, and checks the stored values, the
 * narrations, the warnings and which levels are told. The fixture installs two histories in a test
 * game; an item is addressed by one number, with the history in the upper 16 bits and the item in
 * the lower. An event takes its item from its keys, from a channel of the target or from the
 * target's default, and a clone counter can move it to another history, so the target's state
 * matters as much as the keys.
 */
#include "links/events/HistoryEvents.h"

#include "EventTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "actors/channels/ActorChannels.h"
#include "base/math/CCalculator.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "game/Game.h"
#include "particles/Particle.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

namespace
{
// Two histories of the game: "quest.his" (1) with ten items valued 10 times
// their number, item 2 defaulting to 5 and saved; "clone.his" (2) alike.
class HistoryEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CRunTimeWarningsDebugMenu::Clear();
        game.m_pHistories = &histories;
        for (short n : {1, 2})
        {
            CHistory* h = new CHistory(10, n == 1 ? "quest.his" : "clone.his", n);
            histories.Insert(h);
            for (int i = 1; i <= 10; i++)
                h->Item(i).SetValue(10 * i);
            h->SetItemDefaultValue(2, 5);
            h->SetItemSaveFlag(2);
        }
        target.SetDebugName("hero");
        source.SetDebugName("lever");
    }
    void TearDown() override
    {
        game.m_pHistories = nullptr;
        histories.Clear();
        EventTest::TearDown();
    }
    // Quest item 3 is 1 << 16 | 3 = 65539, which a narration prints in hex as 00010003.
    int  Item(int history, int item) { return histories.Value(u32(history) << 16 | u32(item)); }
    // The target supplies the calculator, channels, counters and default history; the source is
    // named in warnings.
    void Run(const std::string& keys) { Make("_his", keys)->Apply(nullptr, &source, &target); }

    CTestGame  game;
    CHistories histories;
    CActor     source, target;
    ScopedGame installed{game};
};
} // namespace

TEST_F(HistoryEventTest, Functions)
{
    const std::string quest = "*HstF = \"quest.his\" *Itm = 3 ";
    CCalculator&      m     = ActorChannels::LevelCalculator(target);
    struct Case
    {
        std::string keys;
        float       memory; // M2 before
        int         item3;  // quest item 3 after
        int         item2;  // quest item 2 after
        float       m1;     // M1 after
    };
    // Items start at 10 times their number, so adding -2 to item 3 gives 28. Copying from M2
    // rounds halves away from zero (2.5 to 3, -2.5 to -3) and holds 3e9 at the largest int.
    // Function 14 zeroes item 3 but keeps the saved item 2 at 20, and 15 changes nothing.
    const Case cases[] = {
        {quest + "*Val = 7", 0, 7, 20, 0},
        {quest + "*Fnc = 1 *Val = -2", 0, 28, 20, 0},
        {"*HstF = \"quest.his\" *Itm = 2 *Fnc = 2", 0, 30, 5, 0}, // its default
        {quest + "*Fnc = 3", 0, 30, 20, 30},
        {quest + "*Fnc = 9", 2.5f, 3, 20, 0},
        {quest + "*Fnc = 9", -2.5f, -3, 20, 0},
        {quest + "*Fnc = 9", 3e9f, 2147483647, 20, 0},
        {"*HstF = \"quest.his\" *Itm = 0 *Val = 1", 0, 1, 20, 0}, // the whole history but saved items
        {quest + "*Fnc = 14", 0, 0, 20, 0},                       // saved and persistent items stay
        {quest + "*Fnc = 15 *Val = 9", 0, 30, 20, 0},
    };
    for (const Case& k : cases)
    {
        // Undoes the row before, so no row depends on its place in the table.
        for (int i = 1; i <= 10; i++)
            histories.Set(1u << 16 | u32(i), 10 * i, 0, 0);
        m.m_Memory[1] = 0.0f;
        m.m_Memory[2] = k.memory;
        Run(k.keys);
        EXPECT_EQ(Item(1, 3), k.item3) << k.keys;
        EXPECT_EQ(Item(1, 2), k.item2) << k.keys;
        EXPECT_EQ(m.m_Memory[1], k.m1) << k.keys;
    }
    // Read once after the loop, so the first five entries match the first five rows. The last row
    // says nothing, which makes said.back() the line of function 14.
    const std::vector<std::string> said = Narrations();
    ASSERT_GE(said.size(), 6u);
    EXPECT_EQ(said[0], "History: set #3[" + std::string(histories.ItemName(1u << 16 | 3u).c_str()) + "] to 7");
    EXPECT_EQ(said[1].rfind("History: Add -2 to item #3 [", 0), 0u);
    EXPECT_EQ(said[3], "History: copy into M1, value:30");
    EXPECT_EQ(said[4], "History: copy from M2, new value:3");
    EXPECT_EQ(said.back(), "History: reset excluding saved/persistent.");

    Run(quest + "*Fnc = 13");
    EXPECT_EQ(CDefaultHistory::FindDefaultHistory(target), 1u << 16 | 3u);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"History: change default for target to 00010003"});
    // Without an item the default history is used; "Fnc" 2 without one clears.
    Run("*Val = 44");
    EXPECT_EQ(Item(1, 3), 44);
    // History 0 stands for no default, which leaves the next event without an item from either
    // place.
    CDefaultHistory::AddDefaultHistoryInfo(target)->m_History = 0;
    Run("*Fnc = 2");
    EXPECT_EQ(Item(1, 3), 0);
    EXPECT_EQ(Narrations().back(), "History: clear");
}

TEST_F(HistoryEventTest, ItemsByChannelAndCloneCounter)
{
    // Channel 2 is the x position: 3.9 names item 3, which the event keeps.
    target.m_Position.x = 3.9f;
    // The event is kept in e because a check below looks at the item number it stored: 3.9 is cut
    // to 3, not rounded to 4.
    auto e              = Make("_his", "*HstF = \"quest.his\" *ch = 2 *Val = 8");
    e->Apply(nullptr, &source, &target);
    EXPECT_EQ(Item(1, 3), 8);
    EXPECT_EQ(static_cast<CLinkEventToChangeHistoryItem&>(*e).m_Item.m_Item, 3);
    // Counter 2 holding 1 moves history 1 on to history 2.
    CCounters::SetActorCounter(target, 2, 1);
    Run("*HstF = \"quest.his\" *Itm = 4 *cc = 2 *Val = 6");
    // Counter value 1 added to history 1 gives history 2. The 40 still in the first one shows that
    // the change moved there rather than reaching both.
    EXPECT_EQ(Item(2, 4), 6);
    EXPECT_EQ(Item(1, 4), 40);
    // "F" 1 still changes the value.
    Run("*HstF = \"quest.his\" *Itm = 5 *F = 1 *Val = 2");
    EXPECT_EQ(Item(1, 5), 2);

    struct Case
    {
        std::string keys;
        float       channel;
        const char* warning;
    };
    // Items 1 to 10 exist, so 11 and -1 are out of range; 3e9 does not fit an int and is reported
    // as -1. With no history the item count is 0, so even 1 is too high. Rows without *ch do not
    // use the channel value.
    const Case cases[] = {
        {"*HstF = \"quest.his\" *ch = 2", 11.0f,
         "History event using a channel index value that is out of bounds for the history file: channel value=11  "
         "totalitemsinhistory=10"},
        {"*HstF = \"quest.his\" *ch = 2", -1.0f, "channel value=-1  totalitemsinhistory=10"},
        {"*HstF = \"quest.his\" *ch = 2", 3e9f, "channel value=-1  totalitemsinhistory=10"},
        {"*ch = 2", 1.0f, "channel value=1  totalitemsinhistory=0"}, // no history given: no item
        {"*Val = 1", 0.0f, "Set History event triggered by 'lever' with no history file defined."},
        {"*Fnc = 1", 0.0f, "Add to History event triggered by 'lever' with no history file defined."},
        {"*Fnc = 4", 0.0f, "History event (copy to calculator memory) with no history file defined"},
        {"*Fnc = 8", 0.0f, "History event (copy from calculator memory) with no history file defined"},
    };
    for (const Case& k : cases)
    {
        PrintCapture out;
        CRunTimeWarningsDebugMenu::Clear();
        target.m_Position.x = k.channel;
        Run(k.keys);
        EXPECT_NE(out.Text().find(k.warning), std::string::npos) << k.keys << ": " << out.Text();
    }
    // An actor without counters only costs a warning: the change still lands in the history the
    // event names.
    CActor       bare;
    PrintCapture out;
    Make("_his", "*HstF = \"quest.his\" *Itm = 6 *cc = 1 *Val = 3")->Apply(nullptr, &source, &bare);
    EXPECT_EQ(out.Count("Change history event specified clone counter but target actor had no counters: "), 1)
        << out.Text();
    EXPECT_EQ(Item(1, 6), 3);
}

TEST_F(HistoryEventTest, ParticlesUseTheEventsItemOnly)
{
    CParticle particle;
    target.m_Position.x = 3.0f;
    // Setting 1 and then adding 4 gives 5, so both functions work without any actors.
    Make("_his", "*HstF = \"quest.his\" *Itm = 7 *Val = 1")->Apply(&particle);
    Make("_his", "*HstF = \"quest.his\" *Itm = 7 *Fnc = 1 *Val = 4")->Apply(&particle);
    Make("_his", "*HstF = \"quest.his\" *Itm = 8 *Fnc = 3")->Apply(&particle); // not for particles
    EXPECT_EQ(Item(1, 7), 5);
    EXPECT_TRUE(Narrations().empty());
    Make("_his", "*Fnc = 14")->Apply(&particle);
    EXPECT_EQ(Item(1, 7), 0);
}

TEST_F(HistoryEventTest, CopyRunsOfItems)
{
    auto copy = [&](const std::string& keys) { Make("_chi", keys)->Apply(nullptr, &source, &target); };
    // Both ends are included: items 1 to 3 land in 7 to 9, and 10 keeps its 100. The narration
    // prints whole addresses: 65537 is 1 << 16 | 1 and 131079 is 2 << 16 | 7.
    copy("*SF = \"quest.his\" *S1 = 1 *S2 = 3 *TF = \"clone.his\" *T1 = 7");
    EXPECT_EQ(Item(2, 7), 10);
    EXPECT_EQ(Item(2, 8), 20);
    EXPECT_EQ(Item(2, 9), 30);
    EXPECT_EQ(Item(2, 10), 100);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"History copy: [65537..3] -> [131079]"});
    // An end before the start copies nothing but still narrates.
    copy("*SF = \"quest.his\" *S1 = 5 *S2 = 4 *TF = \"clone.his\" *T1 = 1");
    EXPECT_EQ(Item(2, 1), 10);
    EXPECT_EQ(Narrations().size(), 1u);
    // The copy ends at the last item of either history; 16-bit item numbers
    // never wrap.
    copy("*SF = \"quest.his\" *S1 = 9 *S2 = 65535 *TF = \"clone.his\" *T1 = 1");
    // From item 9 on only 9 and 10 exist, so targets 1 and 2 change and 3 keeps its 30.
    EXPECT_EQ(Item(2, 1), 90);
    EXPECT_EQ(Item(2, 2), 100);
    EXPECT_EQ(Item(2, 3), 30);
    copy("*SF = \"quest.his\" *S1 = 1 *S2 = 70000 *TF = \"clone.his\" *T1 = 8");
    // Here the target runs out first: items 8, 9 and 10 take 10, 20 and 30.
    EXPECT_EQ(Item(2, 10), 30);

    PrintCapture out;
    copy("*SF = \"quest.his\" *S1 = 1 *S2 = 3");
    copy("*SF = \"quest.his\" *S2 = 3 *TF = \"clone.his\" *T1 = 1");
    // The second and third copies give the same warning; without this the third would print
    // nothing and the count would be 1.
    CRunTimeWarningsDebugMenu::Clear(); // the game reports each warning once
    copy("*SF = \"quest.his\" *S1 = 1 *TF = \"clone.his\" *T1 = 1");
    EXPECT_EQ(out.Count("History copy: missing source or target history"), 1);
    EXPECT_EQ(out.Count("History copy: missing source start or end item"), 2);
}

TEST_F(HistoryEventTest, FlagsChooseWhichLevelsHearTheChange)
{
    DMAMAN_ForceTasksFinished(); // deleting a level waits for the graphics
    CLevel          own, other;
    RecordingActor* ownListener   = new RecordingActor;
    RecordingActor* otherListener = new RecordingActor;
    own.AddActor(ownListener, nullptr);
    other.AddActor(otherListener, nullptr);
    game.m_LevelStack = {&own, &other};
    target.m_pLevel   = &own;
    // Counts the history causes and empties the log, so a check sees only the event just run.
    auto heard        = [](RecordingActor* a)
    {
        int n = 0;
        for (const RecordingActor::Cause& c : a->causes)
            n += c.cause == CAUSE_HISTORY_ITEM;
        a->causes.clear();
        return n;
    };
    struct Case
    {
        const char* flags;
        int         own, other;
    };
    // No flag: the target's level; 1: no level; 2: every level.
    const Case cases[] = {{"", 1, 0}, {"*F = 1", 0, 0}, {"*F = 2", 1, 1}, {"*F = 3", 0, 0}};
    // Bit 1 outranks bit 2: with *F = 3 no level hears, though 2 alone reaches both. The flags
    // decide who is told, not whether the value changes.
    for (const Case& k : cases)
        for (const char* function : {"", "*Fnc = 1 "})
        {
            Run(std::string("*HstF = \"quest.his\" *Itm = 5 *Val = 3 ") + function + k.flags);
            EXPECT_EQ(heard(ownListener), k.own) << k.flags << function;
            EXPECT_EQ(heard(otherListener), k.other) << k.flags << function;
        }
    // The set puts the item back to 3 in each pair and the add makes it 6, so the value does not
    // grow from row to row.
    EXPECT_EQ(Item(1, 5), 6); // each set and add changed the value
    // Both levels end with this function, before the game and the target do, so the two must let
    // go of them first.
    game.m_LevelStack.clear();
    target.m_pLevel = nullptr;
}
