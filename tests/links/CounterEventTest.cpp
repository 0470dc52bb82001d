/*
 * Applies counter events, written as key text and tagged "_ctr", to an actor and checks what
 * becomes of its counters. An event can touch three things: the counter values, the change notices
 * sent to the actor and the narration lines, and the tests compare these with literal
 * expectations. CountingActor keeps the notices, while GiveCounters and Values write and read the
 * numbers directly. Events applied in turn to one actor build on each other, so the order of the
 * steps matters in the hold and calculator tests.
 */
#include "links/events/CounterEvent.h"

#include "EventTestSupport.h"
#include "actors/behaviours/Counters.h"
#include "actors/channels/ActorChannels.h"
#include "base/math/CCalculator.h"

#include <climits>

namespace
{
// Records the counter changes it is told of.
class CountingActor : public CActor
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // Cause 17 brings a CChange as its data. The cast holds for that cause alone, so the check
        // must come before it; every cause still goes on to the base class.
        if (cause == 17)
            changes.push_back(*static_cast<const CCounters::CChange*>(data));
        CActor::HandleCause(cause, other, data);
    }
    std::vector<CCounters::CChange> changes;
};

std::vector<int> Values(const CActor& a)
{
    // An actor without counters gives the same empty list as one whose counters were resized to
    // none, so a comparison with {} cannot tell the two apart.
    std::vector<int> v;
    if (const CCounters* c = CCounters::Find(a))
        for (const CCounters::CCounter& n : c->m_Counters)
            v.push_back(n.value);
    return v;
}

void GiveCounters(CActor& a, const std::vector<int>& values)
{
    // The counters are added even for an empty list. Values are written straight into the array,
    // not through an event, and the tests rely on this sending no change notice.
    CCounters* c = CCounters::AddCounters(a);
    c->Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); i++)
        c->m_Counters[i].value = values[i];
}
} // namespace

using CounterEventTest = EventTest;

TEST_F(CounterEventTest, ActionsOverTheCounters)
{
    using Change = CCounters::CChange;
    struct Case
    {
        const char*         keys;
        std::vector<int>    before, after;
        std::vector<Change> changes;
        const char*         narration;
    };
    // Counter numbers start at 1, and 0 stands for all counters. A change reads number, old value,
    // new value: toggling {0, 5} gives {1, 0} with the changes {1, 0, 1} and {2, 5, 0}. Setting
    // both to 3 reports one change per counter but narrates once. The last case wraps: 1 +
    // 2147483647 becomes INT_MIN.
    const Case cases[] = {
        {"*N = 1 *V = 5", {1, 2}, {1, 2}, {}, nullptr}, // no action
        {"*A = 0 *N = 2 *V = 5", {1, 2}, {1, 5}, {{2, 2, 5}}, "Counter 2: set to 5"},
        {"*A = 0 *N = 0 *V = 3", {1, 2}, {3, 3}, {{1, 1, 3}, {2, 2, 3}}, "Counter 0: set to 3"},
        {"*A = 0 *N = 0 *V = 3", {}, {}, {}, "Counter 0: set to 3"},
        {"*A = 1 *N = 1 *V = -4", {1, 2}, {-3, 2}, {{1, 1, -3}}, "Counter 1: add -4"},
        {"*A = 2 *N = 0", {0, 5}, {1, 0}, {{1, 0, 1}, {2, 5, 0}}, "Counter 0: toggle"},
        {"*A = 4 *N = 2", {1, 2}, {1, 2}, {}, "Counter 2: release 2"},
        {"*A = 15 *N = 1 *V = 9", {1, 2}, {1, 2}, {}, nullptr},
        {"*A = 2147483647 *N = 1 *V = 9", {1, 2}, {1, 2}, {}, nullptr},
        {"*A = -1 *N = 1 *V = 9", {1, 2}, {1, 2}, {}, nullptr},
        {"*A = 1 *N = 1 *V = 2147483647", {1, 2}, {INT_MIN, 2}, {{1, 1, INT_MIN}}, "Counter 1: add 2147483647"},
    };
    for (const Case& k : cases)
        for (bool compiled : {false, true})
        {
            // A fresh actor for each form of the keys keeps the plain and compiled runs from
            // seeing each other's values.
            CountingActor a;
            GiveCounters(a, k.before);
            Make("_ctr", k.keys, compiled)->Apply(nullptr, &a, &a);
            EXPECT_EQ(Values(a), k.after) << k.keys;
            EXPECT_EQ(a.changes, k.changes) << k.keys;
            // Reading the narrations also has to empty them, since each pass expects just its own
            // line.
            const std::vector<std::string> said = Narrations();
            EXPECT_EQ(said, k.narration ? std::vector<std::string>{k.narration} : std::vector<std::string>{}) << k.keys;
        }
}

TEST_F(CounterEventTest, AHeldCounterRefusesChangesUntilReleased)
{
    CountingActor a;
    GiveCounters(a, {1, 2});
    Make("_ctr", "*A = 3 *N = 1")->Apply(nullptr, &a, &a);
    // Number 0 addresses both counters, but the held counter 1 keeps its 1 while counter 2 goes
    // from 2 to 7. The narration still says that all were set, so it reports the request and not
    // the outcome.
    Make("_ctr", "*A = 0 *N = 0 *V = 7")->Apply(nullptr, &a, &a);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 7}));
    EXPECT_EQ(a.changes, (std::vector<CCounters::CChange>{{2, 2, 7}}));
    Make("_ctr", "*A = 4 *N = 1")->Apply(nullptr, &a, &a);
    Make("_ctr", "*A = 1 *N = 1 *V = 1")->Apply(nullptr, &a, &a);
    EXPECT_EQ(Values(a), (std::vector<int>{2, 7}));
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Counter 1: hold", "Counter 0: set to 7", "Counter 1: release 1",
                                                      "Counter 1: add 1"}));
}

// The highest counter number a file can give changes nothing and never
// overflows the event's walk over the counters.
TEST_F(CounterEventTest, TheHighestCounterNumberChangesNothing)
{
    CountingActor a;
    GiveCounters(a, {1, 2});
    for (const char* action : {"0", "1", "2"})
        Make("_ctr", std::string("*A = ") + action + " *N = 2147483647 *V = 5")->Apply(nullptr, &a, &a);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
    EXPECT_TRUE(a.changes.empty());
}

TEST_F(CounterEventTest, CopiesToAndFromTheCalculatorMemories)
{
    CountingActor a;
    GiveCounters(a, {4, 9});
    CCalculator& calculator = ActorChannels::LevelCalculator(a);
    Make("_ctr", "*A = 9 *N = 2")->Apply(nullptr, &a, &a); // into m5
    EXPECT_EQ(calculator.m_Memory[5], 9.0f);
    struct Case
    {
        float memory;
        int   counter;
    };
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while 2.4 gives 2. Values
    // beyond the range of int stop at its limits: 3e9 becomes INT_MAX.
    const Case cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.4f, 2}, {3e9f, INT_MAX}, {-3e9f, INT_MIN}};
    for (const Case& k : cases)
    {
        calculator.m_Memory[2] = k.memory;
        Make("_ctr", "*A = 11 *N = 1")->Apply(nullptr, &a, &a); // from m2
        EXPECT_EQ(Values(a)[0], k.counter) << k.memory;
    }
    EXPECT_EQ(Narrations()[0], "Counter 2: copy into m1..m5");

    // Memory 1 is zeroed so that the last check can show that no counter was copied into it.
    calculator.m_Memory[1] = 0.0f;
    // Hold, release and the copies need a named counter; a negative number
    // names none either.
    a.changes.clear();
    PrintCapture out;
    for (const char* keys : {"*A = 5 *N = 0", "*A = 10 *N = 0", "*A = 3 *N = 0", "*A = 0 *N = -1 *V = 1"})
        Make("_ctr", keys)->Apply(nullptr, &a, &a);
    EXPECT_EQ(out.Count("names no counter"), 3);
    EXPECT_EQ(out.Count("names counter -1"), 1);
    EXPECT_TRUE(a.changes.empty());
    EXPECT_EQ(calculator.m_Memory[1], 0.0f);
}
