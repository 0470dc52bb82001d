#include "world/PathFollower.h"

#include "WorldTestSupport.h"
#include "actors/Actor.h"
#include "data/CauseTypes.h"

#include <gtest/gtest.h>

using namespace WorldTest;

namespace
{
// Records the causes it receives.
class CauseActor : public CActor
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        m_Causes.push_back(cause);
        CActor::HandleCause(cause, other, data);
    }
    std::vector<int> m_Causes;
};

std::unique_ptr<CPath> Path(const char* type, std::vector<float> stops = {}, const std::string& extra = "")
{
    return ReadPath(PathText(type, {0, 10, 20}, {3, 2, 2}, stops, extra));
}
} // namespace

TEST(PathFollower, TimeStepsAtTheEndsAndThePauseNode)
{
    const struct
    {
        const char* type;
        float       time, dt;
        int         forward, pauseNode;
        float       usable, after;
        int         reachedEnd, paused;
    } cases[] = {
        {"Open", 3.9f, 0.5f, 1, -1, 0.101f, 4.0f, 1, 0},
        {"Open", 4.0f, 0.5f, 1, -1, 0.001f, 4.0f, 1, 0}, // stays at the end
        {"Open", 0.2f, 0.5f, 0, -1, 0.201f, 0.0f, 0, 0},
        {"Closed", 6.8f, 0.5f, 1, -1, 0.5f, 0.3f, 0, 0},
        {"Closed", 0.2f, 0.5f, 0, -1, 0.5f, 6.7f, 1, 0}, // a step below 0 is the end
        {"Open", 1.8f, 0.5f, 1, 1, 0.2f, 2.0f, 0, 1},    // stops exactly at node 1
    };
    for (const auto& c : cases)
    {
        auto                 path = Path(c.type);
        CPrecisePathFollower f;
        f.SetPath(path.get());
        f.SetTime(c.time);
        f.SetForward(c.forward);
        f.SetPauseNode(c.pauseNode);
        EXPECT_NEAR(f.CheckAdvanceTime(c.dt), c.usable, 1e-5f) << c.type << " " << c.time;
        f.Advance(f.CheckAdvanceTime(c.dt));
        EXPECT_NEAR(f.m_Time, c.after, 1e-5f) << c.type << " " << c.time;
        EXPECT_EQ(f.m_ReachedEnd, c.reachedEnd) << c.type << " " << c.time;
        EXPECT_EQ(f.m_Paused, c.paused) << c.type << " " << c.time;
        if (c.pauseNode >= 0)
        {
            EXPECT_EQ(f.m_Time, 2.0f);
            EXPECT_EQ(f.m_PauseNode, -1);
            EXPECT_EQ(f.m_PauseNodeReached, 1);
        }
    }
}

TEST(PathFollower, NodeCausesOverFixedSteps)
{
    const struct
    {
        std::vector<float>            stops;
        std::vector<std::vector<int>> causes; // frame by frame
    } cases[] = {
        // Passing node 1 (arrival 2) without a stop: departure, then arrival.
        {{}, {{}, {20, 15}, {}, {}}},
        // A stop of 1 at node 1: arrival on the way in, departure on leaving.
        {{0, 1, 0}, {{}, {15}, {}, {}, {}, {20}}},
    };
    for (const auto& c : cases)
    {
        auto       path = Path("Open", c.stops);
        CauseActor actor;
        actor.SetupPath(path.get());
        auto* f = CPathFollower::Find(actor);
        ASSERT_NE(f, nullptr);
        f->SetTime(1.5f);
        f->Advance(actor, 0.0f, nullptr); // takes the new time
        std::vector<std::vector<int>> seen;
        for (size_t frame = 0; frame < c.causes.size(); frame++)
        {
            actor.m_Causes.clear();
            f->Update(actor, 0.3f);
            seen.push_back(actor.m_Causes);
        }
        EXPECT_EQ(seen, c.causes) << c.stops.size();
    }
}

TEST(PathFollower, ActionsWarpsAndStarts)
{
    auto                 path = Path("Open");
    CPrecisePathFollower f;
    f.SetPath(path.get());
    f.SetTime(0.5f);
    // The pause and the warp share the next node: the warp pauses there.
    f.DoActions(CPathFollower::ACTION_SET_PAUSE_NODE | CPathFollower::ACTION_WARP_TO_NODE, -1);
    EXPECT_EQ(f.m_Time, 2.0f);
    EXPECT_EQ(f.m_Paused, 1);
    EXPECT_EQ(f.m_PauseNode, -1);
    EXPECT_EQ(f.m_PauseNodeReached, 1);
    EXPECT_EQ(f.m_ArrivedAtNode, 1);

    // A warp moves the actor at once; an ordinary step goes through the
    // pending displacement.
    CauseActor actor;
    actor.SetPosition(vector3(0, 5, 0));
    actor.SetupPath(path.get());
    auto* g = CPathFollower::Find(actor);
    EXPECT_EQ(g->m_Offset, vector3(0, 5, 0)); // not snapping: the actor keeps its offset
    g->Update(actor, 0.5f);
    EXPECT_EQ(actor.m_Position, vector3(0, 5, 0));
    EXPECT_GT(actor.m_Movement.x, 0.0f);
    actor.m_Movement.Zero();
    g->WarpToNode(2);
    g->Update(actor, 0.1f);
    EXPECT_EQ(actor.m_Position, vector3(20, 5, 0));
    EXPECT_EQ(actor.m_Movement, vector3(0, 0, 0));

    // A snapping path starts at the node nearest the actor and places it.
    auto       snapping = Path("Open", {}, "\t*p_sc = 1\n");
    CauseActor near;
    near.SetPosition(vector3(11, 3, 0));
    near.SetupPath(snapping.get());
    auto* h = CPathFollower::Find(near);
    EXPECT_EQ(h->m_StartNode, 1);
    EXPECT_EQ(h->m_Time, 2.0f);
    EXPECT_EQ(near.m_Position, vector3(10, 0, 0));
    char text[64];
    h->Summarize(text, sizeof text);
    EXPECT_STREQ(text, "Path: s:2 a:2 d:0");
}

TEST(PathFollower, EmptyPathsAndMissingNodesAreIgnored)
{
    CPath                empty;
    CPrecisePathFollower f;
    f.SetPath(&empty);
    CauseActor actor;
    f.Start(actor);
    f.Advance(1.0f);
    EXPECT_EQ(f.m_Time, 0.0f);
    f.WarpToNode(0);
    EXPECT_EQ(f.m_Warped, 0);
    EXPECT_EQ(f.NextNode(), -1);
}

TEST(PathFollower, TurningTheActorOffAndOnPausesAndResumes)
{
    auto       path = Path("Open");
    CauseActor actor;
    actor.SetupPath(path.get());
    auto* f = CPathFollower::Find(actor);
    actor.TurnOff();
    EXPECT_EQ(f->m_Paused, 1);
    actor.TurnOn();
    EXPECT_EQ(f->m_Paused, 0);
}
