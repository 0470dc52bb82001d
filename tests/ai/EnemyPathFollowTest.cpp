// An enemy following a placed path node by node over fixed 1/60 s steps:
// the node causes, stops, look targets, stop and leg modes, ping-pong ends,
// where it starts, and paths it cannot follow. The enemy is moved by hand
// between steps; its own walking is the movement's business.
#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIPathFollower.h"
#include "ai/BaseEnemyAI.h"
#include "data/CauseTypes.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "rules/GamePathNode.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Path.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Paths read through the engine's reader make the game's nodes.
class CFollowGame : public CTestGame
{
public:
    CPathNode* CreatePathNode() override { return new CGamePathNode; }
};

// Notes the node causes raised on it and what its path state saw.
class CFollowProbe : public CBaseEnemyAI
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_PATH_ARRIVAL || cause == CAUSE_PATH_DEPARTURE)
            m_Causes.push_back(cause);
        CBaseEnemyAI::HandleCause(cause, other, data);
    }
    void AdvanceFollowPathState(float dt) override
    {
        m_TimeInModeSeen = m_pMode ? m_pMode->m_TimeInMode : 0.0f;
        CBaseEnemyAI::AdvanceFollowPathState(dt);
    }
    std::vector<int> m_Causes;
    float            m_TimeInModeSeen = 0.0f;
};

// Three nodes along +x, 5 apart; the lines are added inside the path block.
std::string FollowPathText(const char* type, const std::string& middle = "", const std::string& last = "",
                           const std::string& head = "")
{
    return std::string("*Path = \"Walk\"\n{\n") + head + "*Type = \"" + type +
           "\"\n*p_no = 1\n{\n*p_po = { 0, 0, 0 }\n}\n*p_no = 1\n{\n*p_po = { 5, 0, 0 }\n" + middle +
           "}\n*p_no = 1\n{\n*p_po = { 10, 0, 0 }\n" + last + "}\n}\n";
}

struct FollowWorld
{
    FollowWorld() { game.m_FrameTime = 1.0f / 60.0f; }

    // Reads the block through the level's reader and places an enemy at p
    // on it, in the state FollowPath.
    CFollowProbe* Place(const std::string& pathText, const vector3& p, const char* variables = "")
    {
        CPlainTextFileParser parser;
        parser.Load(pathText.data(), int(pathText.size()));
        EXPECT_TRUE(parser.GetNext() && parser == "Path");
        path.reset(CPath::CreateByParsing(parser));
        enemy = new CFollowProbe;
        level.AddActor(enemy, nullptr);
        enemy->SetPosition(p);
        enemy->m_TurnSpeed = 1.5707964f; // 90 degrees a second
        const std::string vars(variables);
        if (!vars.empty())
        {
            const std::string    line = "*" + vars;
            CPlainTextFileParser v;
            v.Load(line.data(), int(line.size()));
            EXPECT_TRUE(v.GetNext() && enemy->ParseProperty(v));
        }
        CActorHealth::AddHealthInfo(*enemy)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*enemy)->SetHealth(10.0f, 1, 0);
        enemy->Setup();
        enemy->SetupPath(path.get());
        enemy->SetState(CBaseEnemyAI::STATE_FOLLOW_PATH);
        return enemy;
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; i++)
        {
            ++game.m_FrameCount;
            enemy->Update(1.0f / 60.0f);
        }
    }
    CAIPathFollower& Follower() { return *static_cast<CAIPathFollower*>(enemy->m_pPathFollower); }
    int              Mode() const { return enemy->m_pMode ? enemy->m_pMode->m_CurrentId : 0; }
    float            Yaw() const
    {
        radian3 r;
        enemy->GetRotations(&r);
        return x_ModAngle2(r.yaw);
    }

    CFollowGame            game;
    ScopedGame             installed{game};
    std::unique_ptr<CPath> path; // outlives the level's actors
    CLevel                 level;
    CFollowProbe*          enemy = nullptr;
};

int FollowCount(const std::vector<int>& causes, int cause)
{
    int n = 0;
    for (int c : causes)
        n += c == cause;
    return n;
}
} // namespace

TEST(EnemyPathFollow, NodeWithoutStopIsPassedInOneFrame)
{
    FollowWorld   w;
    CFollowProbe* e = w.Place(FollowPathText("Open"), vector3(0, 0, 0));
    ASSERT_NE(e->m_pPathFollower, nullptr);
    EXPECT_EQ(w.Follower().m_StartNode, 0);
    w.Step();
    // Before the first node is reached the enemy pathfinds to it.
    EXPECT_EQ(e->m_PathPointReached, 0);
    EXPECT_FLOAT_EQ(e->m_DesiredPosition.x, 5.0f);
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_WALK);
    EXPECT_TRUE(e->m_Causes.empty());

    e->SetPosition(vector3(4.5f, 0, 0));
    w.Step();
    const std::vector<int> both = {CAUSE_PATH_ARRIVAL, CAUSE_PATH_DEPARTURE};
    EXPECT_EQ(e->m_Causes, both);
    EXPECT_EQ(w.Follower().m_ArrivedAtNode, 1);
    EXPECT_EQ(w.Follower().m_DepartedFromNode, 1);
    EXPECT_EQ(w.Follower().m_DepartureNode, 2);
    // From then on it walks straight: the destination is the next node and
    // the desired position stays where the pathfinding left it.
    EXPECT_EQ(e->m_PathPointReached, 1);
    EXPECT_FLOAT_EQ(e->m_DestinationPosition.x, 10.0f);
    EXPECT_FLOAT_EQ(e->m_DesiredPosition.x, 5.0f);
    EXPECT_EQ(e->m_HeadingForPathNode, 0);
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_WALK);
    EXPECT_STREQ(e->m_DebugSummary.c_str(), "Following Path");
}

TEST(EnemyPathFollow, OpenPathIdlesAtItsLastNode)
{
    FollowWorld   w;
    CFollowProbe* e = w.Place(FollowPathText("Open"), vector3(0, 0, 0));
    e->SetPosition(vector3(5, 0, 0));
    w.Step();
    e->SetPosition(vector3(10, 0, 0));
    w.Step();
    EXPECT_EQ(FollowCount(e->m_Causes, CAUSE_PATH_ARRIVAL), 2);
    EXPECT_EQ(FollowCount(e->m_Causes, CAUSE_PATH_DEPARTURE), 1);
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_IDLE);
    w.Step(30);
    EXPECT_EQ(e->m_Causes.size(), 3u); // no more
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_IDLE);
    EXPECT_EQ(w.Follower().m_CurrentNode, 2);
}

TEST(EnemyPathFollow, PingPongWalksBackInTheNodesReturnMode)
{
    FollowWorld   w;
    CFollowProbe* e =
        w.Place(FollowPathText("PingPong", "*FMod = \"Special2\"\n", "*RMod = \"Special3\"\n"), vector3(0, 0, 0));
    e->SetPosition(vector3(5, 0, 0));
    w.Step();
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_SPECIAL1 + 1); // the middle node's way forward
    e->SetPosition(vector3(10, 0, 0));
    w.Step();
    EXPECT_EQ(w.Follower().m_Forward, 0);
    EXPECT_FLOAT_EQ(e->m_DestinationPosition.x, 5.0f);
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_SPECIAL1 + 2);
    e->SetPosition(vector3(5, 0, 0));
    w.Step();
    e->SetPosition(vector3(0, 0, 0));
    w.Step();
    EXPECT_EQ(w.Follower().m_Forward, 1);
    EXPECT_FLOAT_EQ(e->m_DestinationPosition.x, 5.0f);
}

TEST(EnemyPathFollow, PlacedNearTheEndOfAPingPongPathStartsBackward)
{
    FollowWorld   w;
    CFollowProbe* e = w.Place(FollowPathText("PingPong"), vector3(9, 0, 1));
    EXPECT_EQ(w.Follower().m_StartNode, 2);
    EXPECT_EQ(w.Follower().m_Forward, 0);
    w.Step();
    EXPECT_FLOAT_EQ(e->m_DesiredPosition.x, 5.0f);
    // Near the end of an open path it keeps going forward, so it stops there.
    FollowWorld   open;
    CFollowProbe* o = open.Place(FollowPathText("Open"), vector3(9, 0, 1));
    EXPECT_EQ(open.Follower().m_Forward, 1);
    open.Step();
    EXPECT_EQ(open.Mode(), CBaseEnemyAI::MODE_IDLE);
    EXPECT_TRUE(o->m_Causes.empty());
}

TEST(EnemyPathFollow, WaitPlaysTheStopModeAndEndsOnceTheStopTimeIsExceeded)
{
    FollowWorld   w;
    CFollowProbe* e =
        w.Place(FollowPathText("Open", "*p_st = 0.5\n*SMod = \"Special1\"\n*FMod = \"Special4\"\n"), vector3(0, 0, 0));
    e->SetPosition(vector3(5, 0, 0));
    w.Step();
    EXPECT_EQ(w.Follower().m_Waiting, 1);
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_IDLE);
    EXPECT_EQ(e->m_Causes, std::vector<int>{CAUSE_PATH_ARRIVAL});
    // Neither a look target nor a node rotation: the stop mode at once.
    w.Step();
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_SPECIAL1);
    int frames = 1;
    while (w.Follower().m_Waiting && frames < 200)
    {
        EXPECT_LE(e->m_TimeInModeSeen, 0.5f);
        w.Step();
        ++frames;
    }
    EXPECT_GT(e->m_TimeInModeSeen, 0.5f);
    EXPECT_LT(e->m_TimeInModeSeen, 0.5f + 1.5f / 60.0f);
    // The leg after the stop: the node's forward mode, and the departure.
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_SPECIAL1 + 3);
    EXPECT_FLOAT_EQ(e->m_DestinationPosition.x, 10.0f);
}

TEST(EnemyPathFollow, WaitTurnsToTheLookActorElseTheNodeHeadingElseNowhere)
{
    // Node 1 faces +x (yaw -90 degrees: a yaw y faces (-sin y, 0, -cos y)).
    const std::string rotation = "*QRot = { 0, -0.7071068, 0, 0.7071068 }\n";
    const struct
    {
        const char* look;
        bool        rotated;
        bool        lookoutPlaced;
        float       yaw; // where the enemy ends up facing
        bool        stopModeAtOnce;
    } cases[] = {
        {"Lookout", true, true, 1.5707964f, false}, // the actor at -x wins
        {"Nobody", true, false, -1.5707964f, false},
        {"Nobody", false, false, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        FollowWorld       w;
        const std::string middle =
            std::string("*p_st = 3\n*SMod = \"Special1\"\n*Look = \"") + c.look + "\"\n" + (c.rotated ? rotation : "");
        CFollowProbe* e = w.Place(FollowPathText("Open", middle, "", "*p_ur = 1\n"), vector3(0, 0, 0));
        if (c.lookoutPlaced)
        {
            CActor* lookout = new CActor;
            w.level.AddActor(lookout, nullptr);
            lookout->SetPosition(vector3(-5, 0, 0));
            lookout->SetRunTimeName("Lookout");
        }
        e->SetPosition(vector3(5, 0, 0));
        w.Step(2);
        EXPECT_EQ(w.Mode() == CBaseEnemyAI::MODE_SPECIAL1, c.stopModeAtOnce) << c.look;
        w.Step(88); // 1.5 s: a quarter turn takes 1 s
        EXPECT_NEAR(w.Yaw(), c.yaw, 1e-3f) << c.look << c.rotated;
        EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_SPECIAL1) << c.look << c.rotated;
    }
}

TEST(EnemyPathFollow, PathsThatCannotBeFollowedIdle)
{
    FollowWorld   w;
    CFollowProbe* e = w.Place("*Path = \"None\"\n{\n*Type = \"PingPong\"\n}\n", vector3(1, 0, 1));
    ASSERT_NE(e->m_pPathFollower, nullptr);
    e->AIStateSetMode(CBaseEnemyAI::MODE_WALK);
    w.Step(3);
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_IDLE);
    EXPECT_TRUE(e->m_Causes.empty());

    // A node index past the end, as a warp may leave it.
    FollowWorld   past;
    CFollowProbe* p               = past.Place(FollowPathText("Closed"), vector3(0, 0, 0));
    past.Follower().m_CurrentNode = 7;
    p->AIStateSetMode(CBaseEnemyAI::MODE_WALK);
    past.Step(3);
    EXPECT_EQ(past.Mode(), CBaseEnemyAI::MODE_IDLE);
    EXPECT_TRUE(p->m_Causes.empty());

    // Reset returns the follower to where it started.
    past.Follower().m_Waiting = 1;
    p->Reset();
    EXPECT_EQ(past.Follower().m_CurrentNode, 0);
    EXPECT_EQ(past.Follower().m_Waiting, 0);
    EXPECT_EQ(past.Follower().m_Forward, 1);
}
