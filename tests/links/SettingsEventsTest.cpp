/*
 * These tests build link events from key text, apply them to an actor and compare both the changed
 * state and the narration with a table. They cover the settings words, the instance values kept by
 * the game, and the level calculator with its inputs from histories and counters. The tables run
 * with the compiled flag off and on. State that outlasts an Apply, such as instance values and
 * calculator memories, is put back before each row so that rows do not depend on their order.
 */
#include "links/events/SettingsEvents.h"

#include "../support/TestGame.h"
#include "EventTestSupport.h"
#include "actors/ActorInstanceValues.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "actors/channels/ActorChannels.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/Histories.h"
#include "support/ScopedGlobals.h"

namespace
{
// Counts its turn-off and turn-on calls.
class SwitchActor : public RecordingActor
{
public:
    // The call is passed on after counting, so the actor still behaves like a RecordingActor.
    void TurnOff() override
    {
        offs++;
        RecordingActor::TurnOff();
    }
    void TurnOn() override
    {
        ons++;
        RecordingActor::TurnOn();
    }
    int offs = 0, ons = 0;
};
} // namespace

TEST_F(EventTest, SettingsSetThenClear)
{
    struct Case
    {
        const char* keys;
        u32         before, after;
        int         offs, ons;
    };
    // Bits are set first and cleared second, so a bit named in both keys ends up clear. Bit 4
    // means off: gaining it calls TurnOff once and losing it calls TurnOn once. Only the net
    // change counts, so the row with 4 in both keys calls neither, and other bits such as 8 and 1
    // switch nothing.
    const Case cases[] = {
        {"*on = 4", 0, 4, 1, 0},          {"*off = 4", 4, 0, 0, 1}, {"*on = 4 *off = 4", 0, 0, 0, 0},
        {"*on = 8 *off = 1", 1, 8, 0, 0}, {"", 8, 8, 0, 0},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            // A new actor for every row starts both counts at zero.
            SwitchActor a;
            a.m_PublicSettings = k.before;
            Make("_set", k.keys, compiled)->Apply(nullptr, &a, &a);
            EXPECT_EQ(a.m_PublicSettings, k.after) << k.keys;
            EXPECT_EQ(a.offs, k.offs) << k.keys;
            EXPECT_EQ(a.ons, k.ons) << k.keys;
            // The narration is expected even when the keys are empty and nothing changes.
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Settings"});
        }
}

TEST_F(EventTest, GameSpecificSettingsChangeOnlyTheirWord)
{
    for (bool compiled : {false, true})
    {
        SwitchActor a;
        a.m_GameSpecificSettings = 0x10;
        Make("_flg", "*on = 5 *off = 17", compiled)->Apply(nullptr, &a, &a);
        // 0x10 with 5 set is 0x15, and clearing 17, which is 0x11, leaves 4. Clearing first would
        // have left 5.
        EXPECT_EQ(a.m_GameSpecificSettings, 4u);
        EXPECT_EQ(a.m_PublicSettings, 0u);
        // Bit 4 is now set in the game-specific word, yet it does not switch the actor as it would
        // in the public one. The counts only grow, so a sum of zero means neither call was made.
        EXPECT_EQ(a.offs + a.ons, 0);
        EXPECT_EQ(Narrations(), std::vector<std::string>{"Settings"});
    }
}

TEST_F(EventTest, InstanceValueActions)
{
    CTestGame             game;
    // Declared after the game, so it is destroyed before the game it installed.
    ScopedGame            installed(game);
    CActorInstanceValues& values = *game.m_pActorInstanceValues;
    CLevel                level;
    CActor*               target = new CActor;
    CActor*               other  = new CActor;
    target->m_InstanceId         = 3;
    other->m_InstanceId          = 4;
    level.AddActor(target, nullptr);
    level.AddActor(other, nullptr);
    struct Case
    {
        const char* keys;
        u8          before, after, otherAfter;
        const char* narration; // "" for none
    };
    // Values are bytes and wrap: 300 becomes 300 - 256 = 44, 10 + 250 becomes 4, and 10 - 11
    // becomes 255, while the narration shows the number as given. Toggle turns 0 into 1 and any
    // other value into 0. A missing or unknown action changes nothing and is not narrated. Action
    // 4 also resets the other actor.
    const Case cases[] = {
        {"*A = 0 *V = 300", 10, 44, 6, "Instance value: set to 300"},
        {"*A = 1 *V = 250", 10, 4, 6, "Instance value: add 250"},
        {"*A = 1 *V = -11", 10, 255, 6, "Instance value: add -11"},
        {"*A = 2", 0, 1, 6, "Instance value: toggle"},
        {"*A = 2", 7, 0, 6, "Instance value: toggle"},
        {"*A = 3 *V = 9", 10, 10, 6, ""},
        {"*V = 9", 10, 10, 6, ""},
        {"*A = -1 *V = 9", 10, 10, 6, ""},
        {"*A = 2147483647 *V = 9", 10, 10, 6, ""},
        {"*A = 4", 10, 0, 0, "Instance values: reset all"},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            // Both values are restored because the reset action clears them both.
            values.SetValue(*target, k.before);
            values.SetValue(*other, 6);
            Make("_iv", k.keys, compiled)->Apply(nullptr, target, target);
            EXPECT_EQ(values.FindValue(*target), k.after) << k.keys;
            EXPECT_EQ(values.FindValue(*other), k.otherAfter) << k.keys;
            // An empty narration text stands for an empty list, not for a list holding one empty
            // line.
            EXPECT_EQ(Narrations(), *k.narration ? std::vector<std::string>{k.narration} : std::vector<std::string>{})
                << k.keys;
        }
}

TEST_F(EventTest, CalculatorInputsAndChangedMemories)
{
    CTestGame  game;
    ScopedGame installed(game);
    CHistories histories;
    CHistory*  quest = new CHistory(4, "quest.his", 1);
    histories.Insert(quest);
    quest->Item(2).SetValue(6);
    quest->Item(3).SetValue(9);
    game.m_pHistories = &histories;

    RecordingActor target;
    CCounters::SetActorCounter(target, 1, 5);
    // The default history is number 1, quest.his, at item 3, so *x = 1 without a file reads 9.
    CDefaultHistory::AddDefaultHistoryInfo(target)->m_History = 1 << 16 | 3;
    CCalculator& calculator                                   = ActorChannels::LevelCalculator(target);
    struct Case
    {
        const char* keys;
        const char* narration;
    };
    // *x selects the source of X: 1 a history item, 2 the counter named by *co. A counter that
    // does not exist gives 0, and so does the unknown source 7. The plain formula 3 stores
    // nothing, so its narration ends without a memory.
    const Case cases[] = {
        {"*F = \"m3 = x + 1\"", "Calculate: X=0.000000 result=1.000000  M3=1.000000"},
        {"*F = \"m3 = x + 1\" *x = 1 *hf = \"quest.his\" *hi = 2",
         "Calculate: X=6.000000 result=7.000000  M3=7.000000"},
        {"*F = \"m3 = x + 1\" *x = 1", "Calculate: X=9.000000 result=10.000000  M3=10.000000"},
        {"*F = \"m3 = x + 1\" *x = 2 *co = 1", "Calculate: X=5.000000 result=6.000000  M3=6.000000"},
        {"*F = \"m3 = x + 1\" *x = 2 *co = 2", "Calculate: X=0.000000 result=1.000000  M3=1.000000"},
        {"*F = \"m3 = x + 1\" *x = 2 *co = 0", "Calculate: X=0.000000 result=1.000000  M3=1.000000"},
        {"*F = \"m3 = x + 1\" *x = 7", "Calculate: X=0.000000 result=1.000000  M3=1.000000"},
        {"*F = 3", "Calculate: X=0.000000 result=3.000000 "},
        {"*F = \"m2 = 2\"", "Calculate: X=0.000000 result=2.000000  M2=2.000000"},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            // Several rows in turn store 1 in M3. Without zeroing, the later ones would leave the
            // memory as it was, and the narration is about memories that changed.
            for (float& m : calculator.m_Memory)
                m = 0.0f;
            Make("_cal", k.keys, compiled)->Apply(nullptr, &target, &target);
            EXPECT_EQ(Narrations(), std::vector<std::string>{k.narration}) << k.keys;
        }

    // A formula that does not compile is reported once and runs as empty.
    CRunTimeWarningsDebugMenu::Clear();
    PrintCapture                printed;
    // The formula is compiled while the event is made, so the message is already there before the
    // first Apply, and the two later calls add none.
    std::unique_ptr<CLinkEvent> bad = Make("_cal", "*F = \"m3 = (\"");
    EXPECT_EQ(printed.Count("Cannot compile calculation: m3 = ("), 1);
    bad->Apply(nullptr, &target, &target);
    bad->Apply(nullptr, &target, &target);
    EXPECT_EQ(printed.Count("Cannot compile calculation"), 1);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Calculate: X=0.000000 result=0.000000 ",
                                                      "Calculate: X=0.000000 result=0.000000 "}));
    // The histories are destroyed before the game, since they were declared after it, so the game
    // must drop its pointer first.
    game.m_pHistories = nullptr;
    histories.Clear();
}
