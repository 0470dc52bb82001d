/*
 * Checks the events that set, copy, compute, change over time and connect actor channels, by
 * applying them to bare actors and reading the channels back. StoredChannels supplies the storage
 * for extended channels, kept per actor and number, and the fixture installs it for the length of
 * a test. Put and Get go through ActorChannels and not straight to the map, so they take the same
 * path as the events. Timed changes and connections stay on the actors, where later events pause,
 * resume or remove them, so the steps of those tests depend on their order.
 */
#include "links/events/ChannelEvents.h"

#include "EventTestSupport.h"
#include "actors/ActorBehaviour.h"
#include "actors/channels/ActorChannelConnections.h"
#include "actors/channels/ActorChannels.h"
#include "actors/channels/ChannelChangeBehaviour.h"
#include "support/ScopedGlobals.h"

#include <cstring>

namespace
{
// Extended channels kept per actor, so that the tests use plain numbers.
class StoredChannels : public ActorChannels::CGameChannels
{
public:
    float ExtendedChannelValue(const CActor& a, unsigned short id) const override
    {
        // A channel that was not written reads as 0. Using find keeps a read from adding an entry,
        // so the size of the map is the number of channels written.
        auto it = values.find({&a, id});
        return it == values.end() ? 0.0f : it->second;
    }
    void SetExtendedChannel(CActor& a, unsigned short id, float v) const override { values[{&a, id}] = v; }
    // Mutable because the interface makes the setter const. The key holds the actor's address and
    // entries outlive the actor, so a later actor at the same address would see old values; tests
    // have to write the channels they start from.
    mutable std::map<std::pair<const CActor*, int>, float> values;
};

// A compiled parser standing on "c" with a two-column table.
class TableParser : public CPlainTextFileParser
{
public:
    // The columns are borrowed and must outlive the parser. The row count is reported as given,
    // even when the arrays are shorter, and the kind of the id column can be replaced; tests use
    // both to offer bad tables.
    TableParser(int rows, const void* ids, const void* values, int idKind = 9)
        : m_Rows(rows), m_Ids(ids), m_Values(values), m_IdKind(idKind)
    {
        // One property is loaded and stepped onto, so that ParseProperty finds the parser at "c".
        // The length leaves out the terminating zero.
        static const char text[] = "*c = 0";
        Load(text, int(sizeof text - 1));
        GetNext();
    }
    bool        IsCompiled() const override { return true; }
    int         TableColumnCount() const override { return 2; }
    int         TableRowCount() const override { return m_Rows; }
    int         TableColumnKind(int c) const override { return c == 0 ? m_IdKind : 10; }
    const void* TableColumnData(int c) const override { return c == 0 ? m_Ids : m_Values; }

private:
    int         m_Rows;
    const void* m_Ids;
    const void* m_Values;
    int         m_IdKind;
};

class ChannelEventTest : public EventTest
{
protected:
    void Put(CActor& a, int first, std::vector<float> v)
    {
        // Values go to consecutive channels, so Put(a, 300, {1, 2, 3}) fills 300, 301 and 302.
        for (size_t i = 0; i < v.size(); i++)
            ActorChannels::SetChannel(a, u16(first + int(i)), v[i]);
    }
    std::vector<float> Get(const CActor& a, int first, int n = 3)
    {
        std::vector<float> v;
        for (int i = 0; i < n; i++)
            v.push_back(ActorChannels::ChannelValue(a, u16(first + i)));
        return v;
    }
    // Declared before the object that installs it, so it is built first and destroyed last and the
    // installed pointer stays valid.
    StoredChannels     channels;
    ScopedGameChannels installed{&channels};
};
} // namespace

TEST_F(ChannelEventTest, SetAndCopyChannels)
{
    // For "_sch" the actions 0 to 5 alternate between one channel and three from C on, and 6 and 7
    // clamp a single one: at least 4 raises 1 to 4, at most 2 lowers 3 to 2. An action past the
    // last, 8 there and 4 for "_scc", changes nothing and narrates nothing. M scales what is
    // copied, so 0.5 turns 10 into 5, but M = 0 still copies 10 and so counts as 1.
    struct Case
    {
        const char*        tag;
        const char*        keys;
        std::vector<float> after;     // channels 300 to 302 of the target, from (1, 2, 3)
        const char*        narration; // "" none
    };
    // The source's channels 300 to 302 hold (10, 20, 30).
    const Case cases[] = {
        {"_sch", "*C = 300 *V = 5", {5, 2, 3}, "Channel: Set (Set)"},
        {"_sch", "*A = 1 *C = 300 *V = 5", {5, 5, 5}, "Channel: Set (Set3)"},
        {"_sch", "*A = 2 *C = 301 *V = 1.5", {1, 3.5f, 3}, "Channel: Set (Add)"},
        {"_sch", "*A = 3 *C = 300 *V = 1", {2, 3, 4}, "Channel: Set (Add3)"},
        {"_sch", "*A = 4 *C = 302 *V = 2", {1, 2, 6}, "Channel: Set (Multiply)"},
        {"_sch", "*A = 5 *C = 300 *V = 2", {2, 4, 6}, "Channel: Set (Multiply3)"},
        {"_sch", "*A = 6 *C = 300 *V = 0.5", {1, 2, 3}, "Channel: Set (At least)"},
        {"_sch", "*A = 6 *C = 300 *V = 4", {4, 2, 3}, "Channel: Set (At least)"},
        {"_sch", "*A = 7 *C = 301 *V = 2", {1, 2, 3}, "Channel: Set (At most)"},
        {"_sch", "*A = 7 *C = 302 *V = 2", {1, 2, 2}, "Channel: Set (At most)"},
        {"_sch", "*A = 8 *C = 300 *V = 9", {1, 2, 3}, ""},
        {"_scc", "*S = 301", {1, 20, 3}, "Channel: Copy (Copy)"}, // same number without "T"
        {"_scc", "*S = 300 *T = 302 *M = 0", {1, 2, 10}, "Channel: Copy (Copy)"},
        {"_scc", "*S = 300 *T = 302 *M = 0.5", {1, 2, 5}, "Channel: Copy (Copy)"},
        {"_scc", "*A = 1 *S = 300 *M = 2", {20, 40, 60}, "Channel: Copy (Copy3)"},
        {"_scc", "*A = 2 *S = 301 *T = 300", {21, 2, 3}, "Channel: Copy (Add)"},
        {"_scc", "*A = 3 *S = 300", {11, 22, 33}, "Channel: Copy (Add3)"},
        {"_scc", "*A = 4 *S = 300", {1, 2, 3}, ""},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            CActor source, target;
            Put(source, 300, {10, 20, 30});
            Put(target, 300, {1, 2, 3});
            Make(k.tag, k.keys, compiled)->Apply(nullptr, &source, &target);
            EXPECT_EQ(Get(target, 300), k.after) << k.tag << " " << k.keys;
            EXPECT_EQ(Get(source, 300), (std::vector<float>{10, 20, 30}));
            EXPECT_EQ(Narrations(), k.narration[0] ? std::vector<std::string>{k.narration} : std::vector<std::string>{})
                << k.keys;
        }
}

TEST_F(ChannelEventTest, ThreeChannelFormsReadFirstAndStopAtTheLastChannel)
{
    CActor a;
    Put(a, 300, {1, 2, 3});
    // Source and target ranges overlap on one actor. Reading all three first gives 1, 1, 2, 3;
    // copying one channel at a time would carry the 1 all the way to 303.
    Make("_scc", "*A = 1 *S = 300 *T = 301")->Apply(nullptr, &a, &a);
    EXPECT_EQ(Get(a, 300, 4), (std::vector<float>{1, 1, 2, 3}));

    CActor      b;
    const float channelZero = ActorChannels::ChannelValue(b, ActorChannels::CHANNEL_ZERO);
    // 65534 + 2 does not fit in a 16-bit channel number and would wrap to 0. The event writes
    // 65534 and 65535 and stops there.
    Make("_sch", "*A = 1 *C = 65534 *V = 7")->Apply(nullptr, &b, &b);
    Make("_scc", "*A = 1 *S = 65534 *T = 400")->Apply(nullptr, &b, &b);
    EXPECT_EQ(Get(b, 65534, 2), (std::vector<float>{7, 7}));
    EXPECT_EQ(Get(b, 400, 3), (std::vector<float>{7, 7, 0}));
    EXPECT_EQ(ActorChannels::ChannelValue(b, ActorChannels::CHANNEL_ZERO), channelZero);
    // Four entries for a (300 to 303) and four for b (65534, 65535, 400 and 401). A ninth would
    // mean that 402 was written, which its value of 0 alone could not show.
    EXPECT_EQ(channels.values.size(), 8u);
}

TEST_F(ChannelEventTest, SetMultipleReadsTheTableInRowOrder)
{
    const u16   ids[3]    = {300, 301, 300};
    const float values[3] = {2.0f, 3.0f, 5.0f};
    struct Case
    {
        int                action;
        std::vector<float> after; // from (1, 2)
    };
    // Channel 300 is listed twice, so rows must be applied in turn. From (1, 2), setting leaves
    // the later 5 in 300, adding gives 1 + 2 + 5 = 8 and multiplying 1 * 2 * 5 = 10. The action
    // numbers are not those of "_sch", where 2 adds.
    for (const Case& k : {Case{0, {5, 3}}, Case{1, {8, 5}}, Case{2, {10, 6}}, Case{3, {1, 2}}})
    {
        CLinkEventToSetMultipleChannels e;
        e.m_Action = u8(k.action);
        TableParser table(3, ids, values);
        ASSERT_TRUE(e.ParseProperty(table));
        CActor target;
        Put(target, 300, {1, 2});
        e.Apply(nullptr, nullptr, &target);
        EXPECT_EQ(Get(target, 300, 2), k.after) << k.action;
    }

    // Tables that cannot be stored are taken and ignored.
    PrintCapture printed;
    // The bad tables have too many rows, a wrong kind of id column, a negative row count and no id
    // data. The first claims 70000 rows over arrays of three, so it has to be refused before the
    // data is read. ParseProperty still returns true, since the property itself was recognised.
    for (TableParser* bad : {new TableParser(70000, ids, values), new TableParser(3, ids, values, 10),
                             new TableParser(-2, ids, values), new TableParser(3, nullptr, values)})
    {
        CLinkEventToSetMultipleChannels e;
        EXPECT_TRUE(e.ParseProperty(*bad));
        EXPECT_EQ(e.m_RowCount, 0);
        delete bad;
    }
    EXPECT_EQ(printed.Count("Channel: Set multiple: too many rows (70000)"), 1);
}

TEST_F(ChannelEventTest, FormulasOverSourceAndTargetChannels)
{
    // F may be a whole number, a fraction or a quoted expression, and names in an expression
    // ignore case. S1*2+T2 is 3 * 2 + 7 = 13. Action 1 adds the result, so S2-T1 = 5 - 4 = 1 turns
    // 4 into 5; action 2 multiplies, 4 * 5 = 20; action 3 leaves the 4 alone.
    struct Case
    {
        const char* keys;
        float       after; // target channel 300, from 4
    };
    // The source's 301 holds 3 and 302 holds 5; the target's 310 holds 7.
    const Case cases[] = {
        {"*T = 300 *F = 2", 2.0f},
        {"*T = 300 *F = 2.5", 2.5f},
        {"*T = 300 *S1 = 301 *T2 = 310 *F = \"S1*2+T2\"", 13.0f},
        {"*T = 300 *S1 = 301 *T2 = 310 *F = \"s1*2+t2\"", 13.0f},
        {"*A = 1 *T = 300 *S2 = 302 *T1 = 300 *F = \"S2-T1\"", 5.0f},
        {"*A = 2 *T = 300 *S1 = 302 *F = \"S1\"", 20.0f},
        {"*A = 3 *T = 300 *F = 9", 4.0f},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            CActor source, target;
            Put(source, 301, {3, 5});
            Put(target, 300, {4});
            Put(target, 310, {7});
            Make("_fsc", k.keys, compiled)->Apply(nullptr, &source, &target);
            EXPECT_FLOAT_EQ(ActorChannels::ChannelValue(target, 300), k.after) << k.keys << compiled;
        }

    // The capture starts before Make because a formula is compiled, and complained about, while
    // the event is being read.
    PrintCapture printed;
    auto         bad = Make("_fsc", "*T = 300 *F = \"S1*(\"");
    EXPECT_EQ(printed.Count("Channel: Set by formula: Cannot compile calculation: S1*("), 1);
    CActor source, target;
    Put(target, 300, {4});
    // An event whose formula did not compile can still be applied. Its result counts as 0 and is
    // stored, so the 4 is overwritten.
    bad->Apply(nullptr, &source, &target);
    EXPECT_EQ(ActorChannels::ChannelValue(target, 300), 0.0f);
    auto unknown = Make("_fsc", "*T = 300 *F = \"X1\"");
    EXPECT_EQ(printed.Count("Cannot compile calculation: X1"), 1);
}

TEST_F(ChannelEventTest, ChangeChannelAtOnceOrOverTime)
{
    CActor source, target;
    Put(target, 300, {4});
    // With Tm = 0 no timed change is needed: the value is there right after Apply, and the second
    // narration is that of the event that sets by formula.
    Make("_chc", "*T = 300 *F = 9 *Tm = 0")->Apply(nullptr, &source, &target);
    EXPECT_EQ(ActorChannels::ChannelValue(target, 300), 9.0f);
    EXPECT_EQ(Narrations(),
              (std::vector<std::string>{"Channel change over  0.00 sec", "Channel: Set by formula (Set)"}));

    // Actions above 2 are taken as 2, which the 7 checks. A time above 0 leaves a behaviour on the
    // target that carries the settings.
    for (int action : {0, 1, 2, 7})
    {
        CActor t;
        Make("_chc", "*A = " + std::to_string(action) + " *T = 300 *F = 9 *Tm = 2 *CT = 1 *CM = 0.5")
            ->Apply(nullptr, &source, &t);
        auto* change = static_cast<CChannelChangeBehaviour*>(
            t.FindBehaviour(CActorBehaviour::KIND_UPDATED, CChannelChangeBehaviour::m_Id));
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->m_Application, action > 2 ? 2 : action);
        EXPECT_EQ(change->m_Channel, 300);
        EXPECT_EQ(change->m_Target, 9.0f);
        EXPECT_EQ(change->m_Duration, 2.0f);
        EXPECT_EQ(change->m_Curve, 1);
        EXPECT_EQ(change->m_CurveParameter, 0.5f);

        Make("_ccc", "*a = 1 *Ch = 300")->Apply(nullptr, &source, &t);
        EXPECT_TRUE(change->m_Paused);
        // No channel is named here, and the paused change on 300 is still resumed.
        Make("_ccc", "*a = 2")->Apply(nullptr, &source, &t);
        EXPECT_FALSE(change->m_Paused);
        Make("_ccc", "*a = 0 *Ch = 300")->Apply(nullptr, &source, &t);
        // Removal is only looked for after an update, and a step of 0 seconds is enough for it.
        // The change pointer must not be used from here on.
        t.Update(0.0f);
        EXPECT_EQ(t.FindBehaviour(CActorBehaviour::KIND_UPDATED, CChannelChangeBehaviour::m_Id), nullptr);
    }
}

TEST_F(ChannelEventTest, ConnectAndManageConnections)
{
    CActor source, target, third, far;
    source.SetDebugName("src");
    // Builds three links: source and third each drive target, and target drives far. A connection
    // is stored with the actor that drives, while the driven one counts its drivers, so target has
    // two drivers and one connection of its own.
    Make("_coc", "*T = 300 *S1 = 301 *F = \"S1*2\"")->Apply(nullptr, &source, &target);
    Make("_coc", "*T = 300 *F = 1")->Apply(nullptr, &third, &target);
    Make("_coc", "*T = 300 *F = 1")->Apply(nullptr, &target, &far);
    EXPECT_EQ(Narrations()[0], "Channel connect from 'src'");
    ASSERT_EQ(target.ChannelDriverCount(), 2);
    // Returns the list itself, so each call sees its present state. It needs an actor that already
    // has connection data, which the three events above give to source, third and target.
    auto connections = [](CActor& a) -> std::vector<CChannelConnection*>&
    { return a.m_pChannelConnections->m_ChannelConnections; };
    ASSERT_EQ(connections(source).size(), 1u);

    // Only "a" in the file: every connection that drives the target.
    auto pause = Make("_dic", "*a = 1");
    // When Co is absent it is 4, which picks the connections that drive the target whatever their
    // source. The one from target to far stays unpaused.
    EXPECT_EQ(static_cast<CLinkEventToManageChannelConnections&>(*pause).m_Connections, 4);
    pause->Apply(nullptr, &source, &target);
    EXPECT_TRUE(connections(source)[0]->m_Paused);
    EXPECT_TRUE(connections(third)[0]->m_Paused);
    EXPECT_FALSE(connections(target)[0]->m_Paused);
    Make("_dic", "*a = 2 *Co = 12")->Apply(nullptr, &source, &target);
    EXPECT_FALSE(connections(source)[0]->m_Paused);
    EXPECT_FALSE(connections(third)[0]->m_Paused);

    Make("_dic", "*Co = 1 *Ch = 301")->Apply(nullptr, &source, &target); // another channel
    EXPECT_EQ(connections(source).size(), 1u);
    // Co = 1 picks the connection from source to target, and leaving out "a" removes it. The one
    // from third also drives channel 300 but has another source and stays.
    Make("_dic", "*Co = 1")->Apply(nullptr, &source, &target);
    EXPECT_TRUE(connections(source).empty());
    EXPECT_EQ(connections(third).size(), 1u);
    // Co = 2 looks the other way, at connections from the target to the source. With far passed as
    // source it removes target's own link.
    Make("_dic", "*Co = 2")->Apply(nullptr, &far, &target);
    EXPECT_TRUE(connections(target).empty());
    // Co = 4 does not depend on a source, so null is passed for it.
    Make("_dic", "*Co = 4")->Apply(nullptr, nullptr, &target);
    EXPECT_TRUE(connections(third).empty());
    EXPECT_EQ(target.ChannelDriverCount(), 0);
}
