/*
 * Checks which calls a "_pat" link event makes on an actor's path follower. The fixture puts two
 * paths in a level, and a follower subclass writes its calls into a list owned by the fixture, so
 * the tests compare whole sequences, order included. A test normally adds such a follower, clears
 * the list, builds an event from key text, applies it to the actor and compares. The last test
 * adds no follower and looks at the one the event makes.
 */
#include "links/events/PathEvent.h"

#include "EventTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "world/Path.h"
#include "world/PathFollower.h"

namespace
{
// Records its virtual calls and still does what the base does.
class RecordingFollower : public CPathFollower
{
public:
    // The list is borrowed, not copied, so a test can clear it between steps while the follower
    // stays on the actor.
    explicit RecordingFollower(std::vector<std::string>& calls) : m_Calls(calls) {}
    void Note(const std::string& s) { m_Calls.push_back(s); }
    void DoActions(int a, int n) override
    {
        // Noted before the base runs, so calls the base makes on itself come after their cause:
        // action 48 gives "DoActions 48 -1", then "TogglePause", then "Pause".
        Note("DoActions " + std::to_string(a) + " " + std::to_string(n));
        CPathFollower::DoActions(a, n);
    }
    void Pause() override { Note("Pause"), CPathFollower::Pause(); }
    void Unpause() override { Note("Unpause"), CPathFollower::Unpause(); }
    void IgnorePath() override { Note("IgnorePath"), CPathFollower::IgnorePath(); }
    void TogglePause() override { Note("TogglePause"), CPathFollower::TogglePause(); }
    void RemovePath() override { Note("RemovePath"), CPathFollower::RemovePath(); }
    void SetForward(int f) override { Note("SetForward " + std::to_string(f)), CPathFollower::SetForward(f); }
    void WarpToNode(int n) override { Note("WarpToNode " + std::to_string(n)), CPathFollower::WarpToNode(n); }
    void SetDirectionTowardsNode(int n) override
    {
        Note("SetDirectionTowardsNode " + std::to_string(n)), CPathFollower::SetDirectionTowardsNode(n);
    }
    void SetPauseNode(int n) override { Note("SetPauseNode " + std::to_string(n)), CPathFollower::SetPauseNode(n); }
    bool SetPath(const char* name, const CLevel& level) override
    {
        Note(std::string("SetPath '") + name + "'");
        return CPathFollower::SetPath(name, level);
    }
    using CPathFollower::SetPath;
    // This override and the Advance below it do not call the base, so the follower stays where the
    // test put it.
    void Start(CActor&) override { Note("Start"); }
    using CPathFollower::Advance;
    void Advance(CActor&, float, const vector3*) override {}

    std::vector<std::string>& m_Calls;
};

// Four nodes one second apart, standing a quarter second at each.
CPath* FourNodes(const char* name)
{
    CPath* p  = new CPath;
    p->m_Name = name;
    p->m_Type = CPath::OPEN;
    // Travel time comes first, then the wait. Node 1 is reached at 0.25 + 0.75 = 1.0 and left at
    // 1.25, and node 2 is reached at 2.0, so time 1.5 lies between the two.
    for (int i = 0; i < 4; i++)
        p->AddNode(vector3(float(i), 0.0f, 0.0f), i ? 0.75f : 0.0f, 0.25f);
    p->CalculateSplineCoefficients();
    p->CalculateTimes();
    return p;
}

class PathEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        level.Paths().Add(FourNodes("Walk"));
        level.Paths().Add(FourNodes("Run"));
        actor.m_pLevel = &level;
        actor.SetDebugName("walker");
    }
    void TearDown() override
    {
        actor.m_pLevel = nullptr;
        EventTest::TearDown();
    }
    // Gives the actor a follower on "Walk" at the time given.
    RecordingFollower& Follow(float time)
    {
        auto* f = new RecordingFollower(calls);
        CPathFollower::AddPathFollower(actor, f);
        f->CPathFollower::SetPath(level.Paths().PathWithName("Walk"));
        f->SetTime(time);
        return *f;
    }
    // Reads the path record kept on the actor, apart from the follower's own pointer, so that a
    // test can compare the two.
    const CPath* ActorPath() const
    {
        const CActorPath* r = CActorPath::Find(actor);
        return r ? r->m_pPath : nullptr;
    }

    RecordingActor           actor;
    std::vector<std::string> calls;
};
} // namespace

TEST_F(PathEventTest, ActionsAndNodesReachTheFollower)
{
    struct Case
    {
        const char*              keys;
        float                    time; // on "Walk"; -1 the follower has no path
        std::vector<std::string> calls;
    };
    // "Node" counts from 1 in the keys and from 0 in the calls, so 3 arrives as 2. Without the key
    // the follower gets -1 and takes the next node. A key of -1 means the last node, 3 here, or -2
    // without a path. Actions are bits that add up: 3072 is 1024 + 2048, and the pause node is set
    // before the warp lands on it, which is followed by Pause.
    const Case cases[] = {
        // Between nodes 1 and 2 going forwards: the next node is 2.
        {"*Do = 2048", 1.5f, {"DoActions 2048 -1", "WarpToNode 2"}},
        {"*Do = 2048 *Node = 3", 1.5f, {"DoActions 2048 2", "WarpToNode 2"}},
        {"*Do = 2048 *Node = -1", 1.5f, {"DoActions 2048 3", "WarpToNode 3"}},
        {"*Do = 2048 *Node = -1", -1.0f, {"DoActions 2048 -2", "WarpToNode -2"}},
        {"*Do = 3072", 0.1f, {"DoActions 3072 -1", "SetPauseNode 1", "WarpToNode 1", "Pause"}},
        {"*Do = 48", 1.5f, {"DoActions 48 -1", "TogglePause", "Pause"}},
        {"*Do = 16", 1.5f, {"DoActions 16 -1", "Unpause"}},
        {"*Do = 4", 1.5f, {"DoActions 4 -1", "RemovePath"}},
        {"*Do = 512 *Node = 1", 1.5f, {"DoActions 512 0", "SetDirectionTowardsNode 0", "SetForward 0"}},
        {"*Do = 256", 1.5f, {"DoActions 256 -1", "SetForward 0"}},
        {"*Do = 0", 1.5f, {}},
        // Every follower bit at once, in the follower's order.
        {"*Do = 8189 *Node = 2",
         1.5f,
         {"DoActions 8189 1", "IgnorePath", "RemovePath", "SetPauseNode -1", "Pause", "SetForward 1", "SetForward 0",
          "SetForward 1", "SetDirectionTowardsNode 1", "SetPauseNode 1", "WarpToNode 1", "TogglePause", "Unpause"}},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            RecordingFollower& f = Follow(k.time < 0.0f ? 0.0f : k.time);
            if (k.time < 0.0f)
                f.CPathFollower::SetPath(static_cast<const CPath*>(nullptr));
            // Drops what putting the follower in place may have noted, so that only the event's
            // calls are compared.
            calls.clear();
            Make("_pat", k.keys, compiled)->Apply(nullptr, nullptr, &actor);
            EXPECT_EQ(calls, k.calls) << k.keys << " at " << k.time;
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Path"});
            // Removal hands the follower back to the test, which deletes it. The next case then
            // starts with a fresh one.
            delete actor.RemoveFirstBehaviour(CActorBehaviour::KIND_UPDATED, CPathFollower::m_Id);
        }
}

TEST_F(PathEventTest, ChangingThePathKeepsItAndStartsTheFollower)
{
    RecordingFollower& f = Follow(1.5f);
    calls.clear();
    // 2054 is 2048 + 4 + 2. Only 2048 is passed on to DoActions. The RemovePath in the list
    // belongs to the switch of paths; the failed change below has none. "run" finds "Run", as case
    // does not count.
    Make("_pat", "*Do = 2054 *New = \"run\"")->Apply(nullptr, nullptr, &actor);
    // The removal asked with the change is dropped; the warp still happens.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"SetPath 'run'", "RemovePath", "Start", "DoActions 2048 -1", "WarpToNode 1"}));
    EXPECT_EQ(f.Path(), level.Paths().PathWithName("Run"));
    EXPECT_EQ(ActorPath(), f.Path());

    calls.clear();
    PrintCapture printed;
    Make("_pat", "*Do = 2 *New = \"swim\"")->Apply(nullptr, nullptr, &actor);
    // Start is called even though the name is not found, and the follower keeps the path it had.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetPath 'swim'", "Start"}));
    EXPECT_EQ(printed.Text(), "Could not find path named: 'swim'\n");
    EXPECT_EQ(f.Path(), level.Paths().PathWithName("Run"));
}

TEST_F(PathEventTest, WithoutAFollowerThePathChangeMakesOne)
{
    PrintCapture printed;
    // 2063 is 2048 + 8 + 4 + 2 + 1. Bit 4 alone removes a path, yet the path given here is still
    // held afterwards.
    Make("_pat", "*Do = 2063 *New = \"Run\"")->Apply(nullptr, nullptr, &actor);
    EXPECT_EQ(ActorPath(), level.Paths().PathWithName("Run"));
    EXPECT_EQ(printed.Text(), "");
    ASSERT_NE(CPathFollower::Find(actor), nullptr);
    EXPECT_EQ(CPathFollower::Find(actor)->Path(), level.Paths().PathWithName("Run"));

    // The follower now looks the name up and keeps its path.
    Make("_pat", "*Do = 2 *New = \"Swim\"")->Apply(nullptr, nullptr, &actor);
    EXPECT_EQ(printed.Text(), "Could not find path named: 'Swim'\n");
    EXPECT_EQ(ActorPath(), level.Paths().PathWithName("Run"));
    Make("_pat", "*Do = 2056")->Apply(nullptr, nullptr, &actor);
    // The event made this follower itself, so it is no RecordingFollower and nothing reaches the
    // list.
    EXPECT_EQ(calls, std::vector<std::string>{});
}
