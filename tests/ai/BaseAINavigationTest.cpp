// An AI's navigation over graphs written by the navigation writer from the
// OBJ fixtures, its turning and velocity blending, its sight over a
// collision world built by the collision writer, its aim points,
// accessories, ground and water status and its lip-sync layer.
#include "../collision/CollisionTestSupport.h"
#include "../engine/EngineFixture.h"
#include "../render/SkinFixture.h"
#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorRecords.h"
#include "ai/AIAccessory.h"
#include "ai/AIMarker.h"
#include "ai/BaseAI.h"
#include "base/CSchizoRotation.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/FloatingPhysics.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "collision/physics/GroundInfo.h"
#include "data/PlainTextFileParser.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "lib/PathNavWriter.h"
#include "render/Geometry.h"
#include "rules/GameNavLink.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"
#include "world/BoxRegion.h"
#include "world/NavData.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string NavFixturePath(const std::string& name)
{
    const char* root = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/ai/fixtures/" + name;
}

std::string NavReadFixture(const std::string& name)
{
    std::vector<u8> bytes;
    EXPECT_TRUE(TOOLS_ReadFile(NavFixturePath(name), bytes)) << name;
    return std::string(bytes.begin(), bytes.end());
}

// The game's links, so that the link types mean what they mean in a level.
class CNavTestGame : public CTestGame
{
public:
    CNavLink* CreateNavigationLink() override { return new CGameNavLink; }
    CActor*   CreateActor(const char* name) override
    {
        // The game asks by the data file name, in lower case.
        if (std::string(name).find("navaccessory") != std::string::npos)
            return new CAIAccessory;
        if (std::string(name).find("navprop") != std::string::npos)
            return new CActor;
        return CTestGame::CreateActor(name);
    }
};

// Modes the AI asks for by name.
const CActorModeInfo g_NavTestModes[] = {
    {1, "Idle", nullptr, nullptr, nullptr, 0, 0, nullptr},  {2, "Jump", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {3, "Talk", nullptr, nullptr, nullptr, 0, 0, nullptr},  {4, "Mumble", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
} // namespace

// An AI of no enemy class, with the modes it asks for by name and a count of
// its jumps.
class CNavTestAI : public CBaseAI
{
public:
    const CActorModeInfo* ModeTable() const override { return g_NavTestModes; }
    int                   Jump() override
    {
        ++m_Jumps;
        return CBaseAI::Jump();
    }
    int m_Jumps = 0;
};

namespace
{
// Declared first: the level's actors go before the collision world, the
// types and the game.
struct NavWorld
{
    NavWorld()
    {
        game.m_FrameTime    = 1.0f / 60.0f;
        CActor::m_MoveDepth = CActor::m_TurnDepth = CActor::m_ScaleDepth = 0;
        CRunTimeWarningsDebugMenu::Clear();
    }
    ~NavWorld() { level.m_pWorldCollisionOctree = nullptr; }

    // The level's graph: the fixture written by the navigation writer and
    // read by the engine's reader.
    void UseGraph(const std::string& fixture)
    {
        std::string text, error;
        ASSERT_TRUE(PATHNAV_WriteNav(NavReadFixture(fixture), text, error)) << error;
        CPlainTextFileParser parser;
        parser.Load(text.data(), int(text.size()));
        while (parser.GetNext())
            if (parser == "NavData")
            {
                level.SetNavData(CNavData::CreateByParsing(parser));
                break;
            }
        ASSERT_NE(level.m_pNavData, nullptr);
    }
    const CNavNode* Node(int i) const { return level.m_pNavData->m_Nodes[size_t(i)]; }

    // The level's world (collision kind 2): the fixture built by the
    // collision writer.
    void UseWorld(const std::string& fixture)
    {
        TOOLS_CollMesh mesh;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseObj(NavReadFixture(fixture), NavFixturePath(""), mesh, error)) << error;
        octree = LoadMesh(mesh);
        ASSERT_TRUE(octree.loaded);
        MakeOctreeWorld(level, octree.octree.get());
    }

    CNavTestAI* AddAI(const vector3& p)
    {
        CNavTestAI* ai = new CNavTestAI;
        level.AddActor(ai, nullptr);
        ai->SetPosition(p);
        return ai;
    }
    // An AI of collision kind 1 with a sphere of that radius.
    CNavTestAI* AddTarget(const vector3& p, float radius = 1.5f)
    {
        CNavTestAI* ai  = AddAI(p);
        ai->m_TypeFlags = 1;
        ai->SetCollision(radius, 1);
        ai->SetCollides(true);
        ai->SetPosition(p);
        return ai;
    }

    CNavTestGame   game;
    ScopedGame     installed{game};
    CActorTypeInfo type;
    LoadedOctree   octree;
    CLevel         level;
};

void NavExpectNear(const vector3& a, const vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

bool NavWarned(const char* text)
{
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        if (std::string(CRunTimeWarningsDebugMenu::m_warnings[i]).find(text) != std::string::npos)
            return true;
    return false;
}

// Node indices of NavRoute.obj.
enum
{
    NAV_A = 0,
    NAV_B,
    NAV_C,
    NAV_D,
    NAV_E,
    NAV_F,
    NAV_G, // reached by no link
    NAV_H, // past the special link
};
} // namespace

// ---- Navigation -------------------------------------------------------------------

TEST(BaseAINavigation, TheDesiredPointIsLookedUpOnlyWhenItMoves)
{
    NavWorld w;
    w.UseGraph("NavRoute.obj");
    CNavTestAI*   ai = w.AddAI(vector3(0, 0, 0));
    const vector3 near_f(49, 0, 1);
    ai->SetDesiredPosition(near_f);
    EXPECT_EQ(ai->m_pDestinationNode, w.Node(NAV_F));
    // Before the AI knows its node it steers straight.
    NavExpectNear(ai->m_DestinationPosition, near_f);

    // Nor can it search: nothing is found and nothing breaks.
    EXPECT_EQ(CBaseAI::TaskPathfind(*ai), 1);
    EXPECT_EQ(ai->m_PathComplete, 0);
    EXPECT_EQ(ai->m_PathNodes[0], nullptr);

    // The same point again: no lookup, but the destination is set again.
    ai->SetDestinationNode(w.Node(NAV_C));
    ai->m_DestinationPosition = vector3(7, 7, 7);
    ai->SetDesiredPosition(near_f);
    EXPECT_EQ(ai->m_pDestinationNode, w.Node(NAV_C));
    NavExpectNear(ai->m_DestinationPosition, near_f);

    // A new destination node drops the path; the same one keeps it.
    ai->m_PathNodes[0] = w.Node(NAV_B);
    ai->SetDestinationNode(w.Node(NAV_C));
    EXPECT_EQ(ai->m_PathNodes[0], w.Node(NAV_B));
    ai->SetDestinationNode(w.Node(NAV_D));
    EXPECT_EQ(ai->m_PathNodes[0], nullptr);

    // Without a graph ("IgNv") the destination is the desired point.
    ai->m_IgnoresNavigation = 1;
    EXPECT_EQ(ai->NavData(), nullptr);
    ai->SetDesiredPosition(vector3(3, 0, 3));
    EXPECT_EQ(ai->m_pDestinationNode, w.Node(NAV_D));
    NavExpectNear(ai->m_DestinationPosition, vector3(3, 0, 3));
    EXPECT_EQ(ai->m_HeadingForPathNode, 0);
    ai->m_PathComplete = 0;
    EXPECT_EQ(CBaseAI::TaskPathfind(*ai), 1);
    EXPECT_EQ(ai->m_PathComplete, 1);
}

TEST(BaseAINavigation, NodeDistanceIsSolidOnlyForAnAirborneCollidingAI)
{
    NavWorld w;
    w.UseGraph("NavRoute.obj");
    CNavTestAI* ai = w.AddAI(vector3(3, 4, 0)); // above and beside node A
    const struct
    {
        const char* name;
        bool        collides, hidden, onGround;
        float       distance;
    } cases[] = {
        {"colliding, in the air", true, false, false, 25.0f},
        {"colliding, on the ground", true, false, true, 9.0f},
        {"not colliding", false, false, false, 9.0f},
        {"hidden", true, true, false, 9.0f},
    };
    for (const auto& k : cases)
    {
        ai->m_PublicSettings &= ~(CActor::PUBLIC_COLLIDES | CActor::PUBLIC_HIDDEN);
        if (k.collides)
            ai->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        if (k.hidden)
            ai->m_PublicSettings |= CActor::PUBLIC_HIDDEN;
        ai->m_OnGround = k.onGround ? 1 : 0;
        EXPECT_FLOAT_EQ(ai->DistanceSquaredToNode(w.Node(NAV_A)), k.distance) << k.name;
        EXPECT_FLOAT_EQ(ai->DistanceSquaredToNode2D(w.Node(NAV_A)), 9.0f) << k.name;
    }
    ai->m_PublicSettings &= ~(CActor::PUBLIC_COLLIDES | CActor::PUBLIC_HIDDEN);
}

TEST(BaseAINavigation, ATemporaryDestinationWinsForHalfASecond)
{
    NavWorld      w;
    CNavTestAI*   ai = w.AddAI(vector3(0, 0, 0));
    const vector3 first(1, 0, 0), second(2, 0, 0), wanted(9, 0, 9);
    ai->SetTemporaryDestinationPosition(first);
    ai->SetDestinationPosition(wanted);
    NavExpectNear(ai->m_DestinationPosition, first);
    ai->SetTemporaryDestinationPosition(second); // ignored while the first holds
    ai->Update(0.3f);
    ai->SetDestinationPosition(wanted);
    NavExpectNear(ai->m_DestinationPosition, first);
    ai->Update(0.3f);
    EXPECT_NEAR(ai->m_TemporaryDestinationTimer, -0.1f, 1e-5f);
    ai->SetDestinationPosition(wanted);
    NavExpectNear(ai->m_DestinationPosition, wanted);
    ai->SetTemporaryDestinationPosition(second);
    ai->SetDestinationPosition(wanted);
    NavExpectNear(ai->m_DestinationPosition, second);
}

TEST(BaseAINavigation, TheClosestNodeMovesWithHysteresisAndTheLedgeTest)
{
    NavWorld w;
    w.UseGraph("NavLedge.obj");
    enum
    {
        A,
        B,
        U,
    };
    CNavTestAI* ai = w.AddAI(vector3(0.3f, 0, 0));
    // The first update takes the nearest node outright.
    ai->UpdateClosestNode();
    EXPECT_EQ(ai->m_pClosestNode, w.Node(A));
    EXPECT_EQ(ai->m_pPreviousNode, w.Node(A));

    const struct
    {
        const char* name;
        vector3     feet;
        int         headingFor; // -1: the AI is not heading for a path node
        int         closest;
    } cases[] = {
        // d(A) = 26.01 against 1.1 d(B) = 26.41.
        {"within the hysteresis", {5.1f, 0, 0}, -1, A},
        // d(A) = 28.09 against 1.1 d(B) = 24.30.
        {"about 10 % closer", {5.3f, 0, 0}, -1, B},
        {"the ledge, no higher", {0, 0, 9}, -1, A},
        {"the ledge, nearer its height", {0, 2.5f, 9}, -1, U},
        // Only the next path node is weighed, without the height test.
        {"heading for U, B nearer", {5.3f, 0, 0}, U, A},
        {"heading for U, U nearer", {0, 0, 9}, U, U},
    };
    for (const auto& k : cases)
    {
        ai->SetClosestNode(w.Node(A));
        ai->SetPreviousNode(nullptr);
        ai->ClearPathNodes();
        ai->m_HeadingForPathNode = k.headingFor >= 0 ? 1 : 0;
        if (k.headingFor >= 0)
            ai->m_PathNodes[0] = w.Node(k.headingFor);
        ai->SetPosition(k.feet);
        ai->UpdateClosestNode();
        EXPECT_EQ(ai->m_pClosestNode, w.Node(k.closest)) << k.name;
        EXPECT_EQ(ai->m_pPreviousNode, k.closest == A ? nullptr : w.Node(A)) << k.name;
    }
}

TEST(BaseAINavigation, APathInHandIsKeptWhileItsFirstNodeIsReachable)
{
    NavWorld w;
    w.UseGraph("NavRoute.obj");
    CNavData&   nav = *w.level.m_pNavData;
    CNavTestAI* ai  = w.AddAI(vector3(0, 0, 0));
    ai->UpdateClosestNode();
    ai->SetDesiredPosition(w.Node(NAV_F)->m_Position);
    // Not searched yet and not complete: the AI waits at its node.
    NavExpectNear(ai->m_DestinationPosition, w.Node(NAV_A)->m_Position);

    nav.m_Expanded = -1;
    EXPECT_EQ(CBaseAI::TaskPathfind(*ai), 1);
    EXPECT_GT(nav.m_Expanded, 0);
    EXPECT_EQ(ai->m_PathComplete, 1);
    const CNavNode* const route[] = {w.Node(NAV_B), w.Node(NAV_C), w.Node(NAV_D), w.Node(NAV_E)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ai->m_PathNodes[i], route[i]) << i;
    EXPECT_EQ(ai->m_pSearchedDestination, w.Node(NAV_F));

    const struct
    {
        const char* name;
        int         closest;
        bool        searches;
    } cases[] = {
        {"linked to the closest node", NAV_A, false},
        {"is the closest node", NAV_B, false},
        {"two links away", NAV_D, true},
    };
    for (const auto& k : cases)
    {
        ai->SetClosestNode(w.Node(k.closest));
        nav.m_Expanded = -1;
        CBaseAI::TaskPathfind(*ai);
        EXPECT_EQ(nav.m_Expanded >= 0, k.searches) << k.name;
    }
    EXPECT_EQ(ai->m_PathNodes[0], w.Node(NAV_E));
    EXPECT_EQ(ai->m_PathNodes[1], w.Node(NAV_F));
    EXPECT_EQ(ai->m_PathNodes[2], nullptr);

    // At the destination node nothing is searched and the path is dropped.
    ai->SetClosestNode(w.Node(NAV_F));
    nav.m_Expanded = -1;
    CBaseAI::TaskPathfind(*ai);
    EXPECT_EQ(nav.m_Expanded, -1);
    ai->UpdateDestinationPosition();
    EXPECT_EQ(ai->m_PathNodes[0], nullptr);
    NavExpectNear(ai->m_DestinationPosition, w.Node(NAV_F)->m_Position);
    EXPECT_EQ(ai->m_HeadingForPathNode, 0);
}

TEST(BaseAINavigation, AnUnreachableGoalEndsAtTheNodeNearestToIt)
{
    NavWorld w;
    w.UseGraph("NavRoute.obj");
    // From C the search's best node, H, is within the four nodes kept.
    CNavTestAI* ai = w.AddAI(w.Node(NAV_C)->m_Position);
    ai->UpdateClosestNode();
    ai->SetDesiredPosition(w.Node(NAV_G)->m_Position);
    // Walk as the enemies do, one step to each destination.
    for (int frame = 0; frame < 40; ++frame)
    {
        ai->UpdateClosestNode();
        CBaseAI::TaskPathfind(*ai);
        ai->UpdateDestinationPosition();
        ai->SetPosition(ai->m_DestinationPosition);
    }
    EXPECT_EQ(ai->m_PathComplete, 0);
    EXPECT_EQ(ai->m_pClosestNode, w.Node(NAV_H));
    EXPECT_EQ(ai->m_DestinationPosition, w.Node(NAV_H)->m_Position);
    EXPECT_GE(ai->m_Jumps, 1); // the jump link lay on the way
}

TEST(BaseAINavigation, TheNodeOffsetIsDrawnOncePerNodeAndNotForTheDestination)
{
    NavWorld w;
    w.UseGraph("NavRoute.obj");
    CNavTestAI* ai = w.AddAI(vector3(0, 0, 0));
    ai->UpdateClosestNode();
    ai->SetDesiredPosition(w.Node(NAV_F)->m_Position);
    CBaseAI::TaskPathfind(*ai);
    ai->UpdateDestinationPosition();
    const vector3 offset = ai->m_NodeOffset;
    EXPECT_EQ(ai->m_pOffsetNode, w.Node(NAV_B));
    EXPECT_EQ(ai->m_DestinationPosition, w.Node(NAV_B)->m_Position + offset);
    EXPECT_EQ(ai->m_HeadingForPathNode, 1);
    ai->UpdateDestinationPosition();
    EXPECT_EQ(ai->m_NodeOffset, offset);

    // Within two thirds of the arrival tolerance (2.0), in x and z only.
    const float reach  = 2.0f * 2.0f / 3.0f;
    float       spread = 0.0f;
    for (int draw = 0; draw < 200; ++draw)
    {
        ai->m_pOffsetNode = nullptr;
        ai->UpdateDestinationPosition();
        EXPECT_LE(std::fabs(ai->m_NodeOffset.x), reach);
        EXPECT_LE(std::fabs(ai->m_NodeOffset.z), reach);
        EXPECT_EQ(ai->m_NodeOffset.y, 0.0f);
        spread = std::fmax(spread, std::fabs(ai->m_NodeOffset.x));
    }
    EXPECT_GT(spread, 0.5f * reach);

    // The destination node itself is taken exactly.
    ai->SetPosition(w.Node(NAV_E)->m_Position);
    ai->SetClosestNode(w.Node(NAV_E));
    ai->SetPreviousNode(w.Node(NAV_D));
    CBaseAI::TaskPathfind(*ai);
    ASSERT_EQ(ai->m_PathNodes[0], w.Node(NAV_F));
    ai->UpdateDestinationPosition();
    EXPECT_EQ(ai->m_NodeOffset, vector3(0, 0, 0));
    EXPECT_EQ(ai->m_DestinationPosition, w.Node(NAV_F)->m_Position);
}

TEST(BaseAINavigation, JumpLinksAskForTheJumpModeOnTheGround)
{
    NavWorld w;
    w.UseGraph("NavRoute.obj");
    CNavTestAI* ai = w.AddAI(w.Node(NAV_D)->m_Position);
    ai->SetDesiredPosition(w.Node(NAV_F)->m_Position);
    ai->SetClosestNode(w.Node(NAV_D));
    ai->SetPreviousNode(w.Node(NAV_C));
    ai->m_PathComplete         = 1;
    ai->m_pSearchedDestination = w.Node(NAV_F);

    // Arriving at D, whose next link is the jump: once for the arrival.
    ai->m_PathNodes[0] = w.Node(NAV_D);
    ai->m_PathNodes[1] = w.Node(NAV_E);
    ai->m_PathNodes[2] = w.Node(NAV_F);
    ai->m_Jumps        = 0;
    ai->UpdateDestinationPosition();
    EXPECT_EQ(ai->m_Jumps, 1);
    EXPECT_STREQ(ai->ModeName(), "Jump");
    EXPECT_EQ(ai->m_PathNodes[0], w.Node(NAV_E));

    // Then at every update while the jump link is the one followed.
    ai->SetMode("Idle");
    ai->UpdateDestinationPosition();
    ai->UpdateDestinationPosition();
    EXPECT_EQ(ai->m_Jumps, 3);
    EXPECT_STREQ(ai->ModeName(), "Jump");
    ASSERT_NE(ai->m_pCurrentLink, nullptr);
    EXPECT_EQ(ai->m_pCurrentLink->m_Type, 4);
    EXPECT_EQ(ai->m_OnSpecialLink, 0);

    // Off the ground the jump is asked for but no mode is.
    ai->SetMode("Idle");
    ai->m_OnGround = 0;
    ai->UpdateDestinationPosition();
    EXPECT_EQ(ai->m_Jumps, 4);
    EXPECT_STREQ(ai->ModeName(), "Idle");

    // The special link sets its flag; an ordinary one clears it.
    ai->m_OnGround = 1;
    ai->SetDesiredPosition(w.Node(NAV_H)->m_Position);
    ai->SetClosestNode(w.Node(NAV_F));
    ai->m_pSearchedDestination = w.Node(NAV_H);
    ai->m_PathNodes[0]         = w.Node(NAV_H);
    ai->UpdateDestinationPosition();
    EXPECT_EQ(ai->m_OnSpecialLink, 1);
    ai->SetDesiredPosition(w.Node(NAV_F)->m_Position);
    ai->SetClosestNode(w.Node(NAV_E));
    ai->m_PathNodes[0] = w.Node(NAV_F);
    ai->UpdateDestinationPosition();
    EXPECT_EQ(ai->m_OnSpecialLink, 0);
}

// ---- Movement ------------------------------------------------------------------------

TEST(BaseAIMovement, TurnAIStepsTowardTheAngleWithoutOvershooting)
{
    const float dt = 1.0f / 60.0f;
    const struct
    {
        float from, angle, dt, speed, to;
    } cases[] = {
        {1.0f, 0.1f, dt, 3.0f, 1.05f},   {1.0f, 0.1f, dt, 12.0f, 1.1f},
        {1.0f, 0.1f, 0.0f, 3.0f, 1.0f},  {1.0f, -0.1f, dt, 3.0f, 0.95f},
        {1.0f, 0.0f, dt, 3.0f, 1.0f}, // a step of -0.05, clamped to the angle
        {1.0f, -0.01f, dt, 3.0f, 0.99f}, {0.02f, -0.1f, dt, 3.0f, 0.02f - 0.05f + X_TWO_PI}, // wrapped into [0, 2 pi)
    };
    for (const auto& k : cases)
    {
        CNavTestAI ai;
        ai.m_TurnSpeed = k.speed;
        ai.SetRotations(0.0f, k.from, 0.0f);
        ai.TurnAI(k.angle, k.dt);
        EXPECT_NEAR(ai.m_Rotation.m_Angles.yaw, k.to, 1e-5f) << k.angle << " at " << k.speed;
    }

    // A rotation held as a quaternion becomes angles, turned.
    CNavTestAI ai;
    ai.m_TurnSpeed = 3.0f;
    const quaternion q(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f));
    ai.SetRotation(q);
    const float before = CSchizoRotation::BuildAngles(q).yaw;
    ai.ObjectToWorld(); // the matrices are current
    ai.TurnAI(0.1f, dt);
    EXPECT_EQ(ai.m_Rotation.m_UsesQuaternion, 0u);
    EXPECT_NEAR(ai.m_Rotation.m_Angles.yaw, x_ModAngle(before + 0.05f), 1e-5f);
    EXPECT_NE(ai.m_DirtyFlags & CActor::DIRTY_ROTATION, 0);
}

TEST(BaseAIMovement, VelocityBlendsByAFractionPerCallAndSnaps)
{
    CNavTestAI ai;
    EXPECT_EQ(ai.m_pPhysics, nullptr);
    ai.BlendToVelocityInLocalDirection(CActor::m_Forward, 0.9f, 5.0f);
    ASSERT_NE(ai.m_pPhysics, nullptr);
    const vector3 forward = ai.ForwardInWorld();
    EXPECT_NEAR(ai.m_pPhysics->m_Velocity.Dot(forward), 4.5f, 1e-5f);
    ai.m_pPhysics->m_Velocity += ai.RightwardInWorld() * 2.0f; // across: left alone
    ai.BlendToVelocityInLocalDirection(CActor::m_Forward, 0.9f, 5.0f);
    EXPECT_NEAR(ai.m_pPhysics->m_Velocity.Dot(forward), 4.95f, 1e-5f);
    // 4.995, 4.9995, then within 0.001: exactly 5.
    for (int call = 0; call < 3; ++call)
        ai.BlendToVelocityInLocalDirection(CActor::m_Forward, 0.9f, 5.0f);
    EXPECT_EQ(ai.m_pPhysics->m_Velocity.Dot(forward), 5.0f);
    EXPECT_NEAR(ai.m_pPhysics->m_Velocity.Dot(ai.RightwardInWorld()), 2.0f, 1e-5f);

    // Moving: turn toward the point, speed up ahead, slow down across.
    CNavTestAI mover;
    mover.m_TurnSpeed     = 3.0f;
    mover.m_MovementSpeed = 4.0f;
    mover.MoveToPosition(vector3(0, 0, -10), 1.0f / 60.0f); // straight ahead: yaw 0 faces -z
    // (The turn of a hair below zero wraps to a yaw near 2 pi, where the
    // library's sine is good to about 1e-3.)
    NavExpectNear(mover.m_pPhysics->m_Velocity, vector3(0, 0, -3.6f), 5e-3f);
}

TEST(BaseAIMovement, AnglesAndDistancesBetweenAIs)
{
    CNavTestAI a, b;
    a.SetPosition(vector3(1, 0, 1));
    b.SetPosition(vector3(4, 5, 1));
    EXPECT_NEAR(a.Distance2DSquaredBetweenAI(b), 9.0f - 0.25f - 0.25f, 1e-5f);
    EXPECT_NEAR(a.Distance2DBetweenAI(b), 2.0f, 1e-5f);
    b.SetScale(2, 2, 2);
    EXPECT_NEAR(b.AIRadius(), 1.0f, 1e-6f);
    // The yaw that faces a point: +x is a quarter turn clockwise from -z.
    EXPECT_NEAR(x_ModAngle(a.YAngleToPosition(vector3(5, 0, 1))), 1.5f * X_PI, 1e-5f);
    EXPECT_NEAR(x_ModAngle(a.YAngleToPosition(vector3(1, 0, -3))), 0.0f, 1e-5f);
    a.SetRotations(0.0f, 1.5f * X_PI, 0.0f);
    EXPECT_NEAR(a.YawToObject(&b), 0.0f, 1e-5f);
    a.m_TurnSpeed = 100.0f;
    EXPECT_NEAR(a.TurnToFacePosition(vector3(1, 0, -3), 1.0f), 0.5f * X_PI, 1e-5f);
    EXPECT_NEAR(std::cos(a.m_Rotation.m_Angles.yaw), 1.0f, 1e-5f);
    EXPECT_NEAR(a.TurnToFaceDirection(-0.5f, 1.0f), -0.5f, 1e-5f);
}

// ---- Vision and aiming ------------------------------------------------------------------

TEST(BaseAIVision, TheFieldOfViewTakesRangeYawAndPitch)
{
    NavWorld    w;
    CNavTestAI* ai      = w.AddAI(vector3(0, 0, 0)); // facing -z
    ai->m_EyeHeight     = 1.5f;
    CNavTestAI* them    = w.AddAI(vector3(0, 0, -10));
    them->m_AimAtHeight = 1.5f;
    CActor* thing       = new CActor;
    w.level.AddActor(thing, nullptr);
    const struct
    {
        const char* name;
        CActor*     target;
        vector3     at;
        float       aimHeight, range, horizontal, vertical;
        bool        seen;
    } cases[] = {
        {"ahead, level", them, {0, 0, -10}, 1.5f, 20.0f, 1.0f, 0.5f, true},
        {"beyond the range", them, {0, 0, -10}, 1.5f, 9.0f, 1.0f, 0.5f, false},
        {"45 degrees aside", them, {10, 0, -10}, 1.5f, 20.0f, 1.0f, 0.5f, false},
        {"45 degrees aside, wide", them, {10, 0, -10}, 1.5f, 20.0f, 2.0f, 0.5f, true},
        {"negative fields count as wide", them, {10, 0, -10}, 1.5f, 20.0f, -2.0f, -0.5f, true},
        // The aim point 8.5 above the eyes at 10: 0.70 rad up.
        {"high", them, {0, 0, -10}, 10.0f, 20.0f, 1.0f, 1.2f, false},
        {"high, tall field", them, {0, 0, -10}, 10.0f, 20.0f, 1.0f, 1.5f, true},
        // Not an AI: its position, below the eyes.
        {"a plain actor low", thing, {0, -5, -10}, 0.0f, 20.0f, 1.0f, 0.5f, false},
        {"a plain actor at eye height", thing, {0, 1.5f, -10}, 0.0f, 20.0f, 1.0f, 0.5f, true},
    };
    for (const auto& k : cases)
    {
        k.target->SetPosition(k.at);
        them->m_AimAtHeight = k.aimHeight;
        EXPECT_EQ(ai->CanSeeObject(k.target, k.range, k.horizontal, k.vertical), k.seen) << k.name;
    }
    EXPECT_FALSE(ai->CanSeeObject(nullptr, 20.0f, 7.0f, 7.0f));
}

TEST(BaseAIVision, TheLineOfSightSweepsInPiecesAndTheFirstHitDecides)
{
    NavWorld w;
    w.UseWorld("NavWall.coll.obj");
    CNavTestAI* ai      = w.AddAI(vector3(0, 0, 0));
    ai->m_EyeHeight     = 1.5f;
    CNavTestAI* them    = w.AddTarget(vector3(0, 0, -15));
    them->m_AimAtHeight = 1.5f;
    const struct
    {
        const char* name;
        vector3     at;
        bool        visible;
        u32         steps; // the level's sweep steps (of at most 10)
    } cases[] = {
        // One sweep of 15 (two steps); the sphere meets the target.
        {"15 away", {0, 0, -15}, true, 2},
        // Two sweeps of 12.5, two steps each (one sweep of 25 would take 3).
        {"25 away", {0, 0, -25}, true, 4},
        {"35 away", {0, 0, -35}, true, 6},
        // Behind the wall at x = 20: the wall is met first.
        {"behind the wall", {25, 0, 0}, false, 4},
        // Five sweeps of 11 planned: the second meets the wall, the rest never run.
        {"far behind the wall", {55, 0, 0}, false, 4},
    };
    for (const auto& k : cases)
    {
        them->SetPosition(k.at);
        ai->m_VisionTarget  = them;
        ai->m_TargetVisible = k.visible ? 0 : 1;
        const u32 before    = w.level.m_CollisionQueryCounter;
        EXPECT_EQ(CBaseAI::TaskVisionCheck(*ai), 1) << k.name;
        EXPECT_EQ(ai->m_TargetVisible, k.visible ? 1 : 0) << k.name;
        EXPECT_EQ(w.level.m_CollisionQueryCounter - before, k.steps) << k.name;
    }

    // Without a target, or a target without collision, nothing is seen.
    ai->m_TargetVisible = 1;
    ai->m_VisionTarget  = nullptr;
    CBaseAI::TaskVisionCheck(*ai);
    EXPECT_EQ(ai->m_TargetVisible, 0);
    CActor* ghost = new CActor;
    w.level.AddActor(ghost, nullptr);
    ghost->SetPosition(vector3(0, 1, -12));
    ai->m_VisionTarget = ghost;
    CBaseAI::TaskVisionCheck(*ai);
    EXPECT_EQ(ai->m_TargetVisible, 0);

    // A target at no finite distance, or past any level (1e6), is not seen,
    // and nothing is swept.
    for (const float bad : {INFINITY, NAN, 2.0e6f, 6.6e18f})
    {
        them->m_Position    = vector3(bad, 0, 0);
        ai->m_VisionTarget  = them;
        ai->m_TargetVisible = 1;
        const u32 before    = w.level.m_CollisionQueryCounter;
        CBaseAI::TaskVisionCheck(*ai);
        EXPECT_EQ(ai->m_TargetVisible, 0);
        EXPECT_EQ(w.level.m_CollisionQueryCounter, before);
    }
}

TEST(BaseAIVision, AFarTargetIsSweptInAtMost64PiecesWithTheSameAnswer)
{
    NavWorld    w; // no world: the grids take any distance
    CNavTestAI* ai      = w.AddAI(vector3(0, 0, 0));
    ai->m_EyeHeight     = 1.5f;
    CNavTestAI* them    = w.AddTarget(vector3(0, 0, -1000));
    them->m_AimAtHeight = 1.5f;
    ai->m_VisionTarget  = them;
    const u32 before    = w.level.m_CollisionQueryCounter;
    CBaseAI::TaskVisionCheck(*ai);
    EXPECT_EQ(ai->m_TargetVisible, 1);
    // 64 sweeps of 15.6, two steps each, instead of 100 of 10.
    EXPECT_EQ(w.level.m_CollisionQueryCounter - before, 128u);
}

TEST(BaseAIVision, AimPointsComeFromHotPointsOrTheAimHeight)
{
    NavWorld w;
    w.type.m_GroundOffset = 0.5f;
    w.type.m_pHotPoints   = new CHotPoints;
    CHotPoint* chest      = new CHotPoint(-1, vector3(0, 1.2f, 0));
    chest->m_Name         = "AimChest";
    w.type.m_pHotPoints->Add(chest);
    CNavTestAI* ai = w.AddAI(vector3(2, 0, 3));
    ai->SetActorTypeInfo(&w.type);
    ai->SetScale(1, 2, 1);
    ai->m_AimAtHeight = 1.7f;
    ai->m_EyeHeight   = 1.5f;
    // Feet: 0.5 x 2 above the position.
    const vector3 feet(2, 1, 3);
    NavExpectNear(ai->AimAtPoint(CBaseAI::AIM_CHEST), ai->WorldPosition(vector3(0, 1.2f, 0)));
    NavExpectNear(ai->AimAtPoint(CBaseAI::AIM_HEAD), feet + vector3(0, 1.7f, 0)); // no "AimHead"
    NavExpectNear(ai->AimAtPoint(CBaseAI::AIM_FIXED), feet + vector3(0, 1.5f, 0));
    NavExpectNear(ai->AimAtPoint(CBaseAI::AIM_WEAKPOINT), feet + vector3(0, 1.7f, 0));
    NavExpectNear(ai->AimAtPoint(CBaseAI::eAimAt(7)), feet + vector3(0, 1.7f, 0));
    NavExpectNear(ai->VisionCheckPosition(), feet + vector3(0, 3.0f, 0));
    ai->SetActorTypeInfo(nullptr);
}

TEST(BaseAIVision, OnlyAFrontMarkerBecomesTheFrontMarker)
{
    NavWorld    w;
    CNavTestAI* ai    = w.AddAI(vector3(0, 0, 0));
    CAIMarker*  front = new CAIMarker;
    CAIMarker*  other = new CAIMarker;
    w.level.AddActor(front, nullptr);
    w.level.AddActor(other, nullptr);
    front->m_MarkerType = CAIMarker::TYPE_FRONT;
    other->m_MarkerType = CAIMarker::TYPE_GOTO;
    ai->SetAIMarker(other);
    ai->SetAIMarker(ai);
    ai->SetAIMarker(nullptr);
    EXPECT_EQ(ai->FrontAIMarker(), nullptr);
    ai->SetAIMarker(front);
    EXPECT_EQ(ai->FrontAIMarker(), front);
    ai->SetAIMarker(other); // ignored: the front marker stays
    EXPECT_EQ(ai->FrontAIMarker(), front);
}

// ---- Accessories ---------------------------------------------------------------------------

TEST(BaseAIAccessories, SlotsHoldOnlyAccessoriesThatWereSpawned)
{
    NavWorld w;
    w.type.m_pHotPoints = new CHotPoints;
    for (const char* name : {"AimChest", "Hand"})
    {
        CHotPoint* p = new CHotPoint(-1, vector3(0, 1, 0));
        p->m_Name    = name;
        w.type.m_pHotPoints->Add(p);
    }
    CNavTestAI* ai = w.AddAI(vector3(4, 0, 5));
    ai->SetActorTypeInfo(&w.type);
    static const char trackingId = 0;
    CActorTrackingId::AddTrackingId(*ai, &trackingId);
    ai->m_Accessories[0].m_TypeName     = "NavAccessory";
    ai->m_Accessories[0].m_HotPointName = "Hand";
    ai->m_Accessories[1].m_TypeName     = "NavProp";
    ai->m_Accessories[2].m_TypeName     = "NavNoSuchType";
    ai->m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    ai->InitAccessories();

    CAIAccessory* accessory = ai->m_Accessories[0].m_pAccessory;
    ASSERT_NE(accessory, nullptr);
    EXPECT_EQ(ai->m_Accessories[0].m_Active, 1);
    EXPECT_EQ(accessory->m_pOwner, ai);
    EXPECT_EQ(accessory->m_OwnerHotPoint, 1);
    EXPECT_STREQ(accessory->m_DebugName.c_str(), "accessory");
    EXPECT_EQ(CActorTrackingId::TrackingId(*accessory), &trackingId);
    NavExpectNear(accessory->m_Position, vector3(4, 0, 5));
    EXPECT_TRUE(accessory->IsHidden()); // its owner is
    EXPECT_EQ(accessory->m_pLevel, &w.level);
    // Not an accessory: it stays in the level, outside the slot.
    EXPECT_EQ(ai->m_Accessories[1].m_pAccessory, nullptr);
    EXPECT_EQ(ai->m_Accessories[1].m_Active, 0);
    // Nothing spawned: a warning, an empty slot.
    EXPECT_EQ(ai->m_Accessories[2].m_pAccessory, nullptr);
    EXPECT_EQ(ai->m_Accessories[2].m_Active, 0);
    EXPECT_TRUE(NavWarned("no accessory of type \"NavNoSuchType\""));
    EXPECT_EQ(ai->m_HasAccessories, 1);

    ai->UnlinkAccessories();
    EXPECT_EQ(accessory->m_Unlinked, 1); // it stops following, and keeps its owner
    EXPECT_EQ(accessory->m_pOwner, ai);
    ai->RemoveAccessory(ai); // held by no slot
    EXPECT_EQ(ai->m_Accessories[0].m_Active, 1);
    ai->RemoveAccessory(accessory);
    EXPECT_EQ(ai->m_Accessories[0].m_pAccessory, nullptr);
    EXPECT_EQ(ai->m_Accessories[0].m_Active, 0);

    // Without type names nothing is spawned.
    CNavTestAI* plain = w.AddAI(vector3(0, 0, 0));
    plain->InitAccessories();
    EXPECT_EQ(plain->m_HasAccessories, 0);
    ai->SetActorTypeInfo(nullptr);
}

// ---- Ground, water and fire ----------------------------------------------------------------

TEST(BaseAIStatus, GroundFromTheGroundRecordOrAShortProbe)
{
    NavWorld w;
    w.UseWorld("NavWall.coll.obj");
    CNavTestAI* ai = w.AddAI(vector3(0, 0, 0));
    const struct
    {
        const char* name;
        vector3     at;
        int         tracking;      // -1: no ground record
        int         withoutGround; // updates since ground was set
        bool        onGround;
    } cases[] = {
        {"probe: 0.3 above the floor", {0, 0.3f, 0}, -1, 0, true},
        {"probe: 0.6 above the floor", {0, 0.6f, 0}, -1, 0, false},
        {"probe: off the floor's edge", {-20, 0.3f, 0}, -1, 0, false},
        {"record: 4 updates without ground", {0, 3, 0}, 1, 4, true},
        {"record: 5 updates without ground", {0, 0.3f, 0}, 1, 5, false},
        {"record not in use: probe", {0, 0.3f, 0}, 0, 9, true},
    };
    for (const auto& k : cases)
    {
        if (k.tracking >= 0)
        {
            CGroundInfo* ground           = CGroundInfo::AddGroundInfo(*ai);
            ground->m_Tracking            = k.tracking;
            ground->m_FramesWithoutGround = k.withoutGround;
        }
        ai->SetPosition(k.at);
        ai->m_OnGround = k.onGround ? 0 : 1;
        ai->UpdateOnGround();
        EXPECT_EQ(ai->IsOnGround(), k.onGround) << k.name;
    }
    ai->SetOnFire(1);
    EXPECT_TRUE(ai->IsOnFire());
    ai->SetOnFire(0);
    EXPECT_FALSE(ai->IsOnFire());
}

TEST(BaseAIStatus, ShallowWaterIsWaterAtTheFeetButNotAboveThem)
{
    NavWorld w;
    w.UseWorld("NavWall.coll.obj");
    CBoxRegion* pool = new CBoxRegion;
    w.level.AddActor(pool, nullptr);
    pool->SetScale(vector3(10, 1, 10));
    pool->SetPosition(vector3(40, 0.5f, 0));
    pool->Setup();
    pool->AddFloatingPhysics()->m_Values[CFloatingPhysics::BUOYANCY] = 1.0f;
    ASSERT_EQ(w.level.FluidRegionContaining(vector3(40, 0.2f, 0)), pool);
    ASSERT_EQ(w.level.FluidRegionContaining(vector3(40, 1.2f, 0)), nullptr);

    CNavTestAI* ai = w.AddAI(vector3(0, 0, 0));
    const struct
    {
        const char* name;
        vector3     feet;
        float       height, yScale;
        int         shallow;
    } cases[] = {
        {"ankle deep", {40, 0.2f, 0}, 1.0f, 1.0f, 1},
        {"the point above still wet", {40, 0.2f, 0}, 0.5f, 1.0f, 0},
        {"scaled up, out again", {40, 0.2f, 0}, 0.5f, 2.0f, 1},
        {"dry feet", {0, 0.2f, 0}, 1.0f, 1.0f, 0},
    };
    for (const auto& k : cases)
    {
        ai->SetPosition(k.feet);
        ai->SetScale(1, k.yScale, 1);
        ai->m_ShallowWaterHeight = k.height;
        ai->m_Underwater = ai->m_OnWaterSurface = 1;
        EXPECT_EQ(ai->UpdateInShallowWater(), k.shallow) << k.name;
        EXPECT_EQ(ai->IsInShallowWater(), k.shallow == 1) << k.name;
        // Shallow water clears the deeper states; nothing else touches them.
        EXPECT_EQ(ai->IsInWater(), k.shallow == 0) << k.name;
    }
}

// ---- Lip sync ---------------------------------------------------------------------------------

class NavLipSync : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        Stream("talk.anm", 5, 10); // 0.4 s
        m_Mesh = std::make_unique<SkinMesh>(&m_Rig);
        m_Mesh->LoadStreams(Names({"talk.anm"}), {});
        m_Mesh->SetAnimation(Request(0)); // layers play over a running animation
        auto* talk     = new CActorTypeInfo::CModeInformation;
        talk->m_Name   = "Talk";
        talk->m_ModeId = 3;
        CAnimationVariation v;
        v.m_AnimationIndex = 0;
        v.m_PlayMode       = Anim::PLAY_ONCE;
        v.m_Scale          = 2.0f;
        talk->m_Variations.push_back(v);
        m_Type.m_Modes.push_back(talk);
        m_AI.SetActorTypeInfo(&m_Type);
        CGeometry* geometry = new CGeometry(&m_AI, "talker.geo", nullptr, 1);
        geometry->ReplaceMesh(m_Mesh.get());
        m_AI.SetGeometry(geometry);
    }
    void TearDown() override
    {
        m_AI.m_pGeometry->ReplaceMesh(nullptr); // the fixture owns the mesh
        m_AI.UnloadGeometry();
        m_AI.SetActorTypeInfo(nullptr);
        m_Mesh.reset();
        SkinTest::TearDown();
    }
    CActorTypeInfo            m_Type;
    CNavTestAI                m_AI;
    std::unique_ptr<SkinMesh> m_Mesh;
};

TEST_F(NavLipSync, AModeAddsOneLayerAndZeroRemovesIt)
{
    SkinMesh& mesh = *m_Mesh;
    EXPECT_TRUE(m_AI.SetLipSyncAnimLayer(3));
    ASSERT_NE(m_AI.m_LipSyncLayer, 0);
    EXPECT_EQ(mesh.m_LayerCount, 1);
    const CDynamicMeshBase::SAnimLayer* layer = mesh.GetAnimLayer(m_AI.m_LipSyncLayer);
    EXPECT_EQ(layer->m_Stream.m_animIndex, 0);
    EXPECT_EQ(layer->m_Entries[layer->m_Head].m_Request.m_PlayMode, Anim::PLAY_ONCE);
    EXPECT_EQ(layer->m_Entries[layer->m_Head].m_Request.m_Speed, 2.0f);
    EXPECT_EQ(layer->m_Entries[layer->m_Head].m_Request.m_RootFlags, 0u);

    // Again: the same layer.
    const int first = m_AI.m_LipSyncLayer;
    EXPECT_TRUE(m_AI.SetLipSyncAnimLayer(3));
    EXPECT_EQ(m_AI.m_LipSyncLayer, first);
    EXPECT_EQ(mesh.m_LayerCount, 1);
    // A mode without an animation queues nothing.
    EXPECT_FALSE(m_AI.SetLipSyncAnimLayer(4));
    EXPECT_EQ(mesh.m_LayerCount, 1);

    EXPECT_TRUE(m_AI.SetLipSyncAnimLayer(0));
    EXPECT_EQ(m_AI.m_LipSyncLayer, 0);
    EXPECT_EQ(mesh.m_LayerCount, 0);
    EXPECT_TRUE(m_AI.SetLipSyncAnimLayer(-1));
    // Without a layer, a mode without an animation adds none.
    EXPECT_FALSE(m_AI.SetLipSyncAnimLayer(4));
    EXPECT_EQ(mesh.m_LayerCount, 0);
    EXPECT_EQ(m_AI.m_LipSyncLayer, 0);
}

TEST_F(NavLipSync, ALayerWhoseAnimationEndedGoesAtTheNextUpdate)
{
    SkinMesh& mesh = *m_Mesh;
    ASSERT_TRUE(m_AI.SetLipSyncAnimLayer(3));
    mesh.Frame(0.1f);
    m_AI.UpdateLipSyncAnimLayer(0.1f);
    EXPECT_NE(m_AI.m_LipSyncLayer, 0);
    mesh.Frame(0.5f); // past 0.4 s at twice the speed
    ASSERT_TRUE(mesh.AnimLayer_GetAnimReachedEnd(m_AI.m_LipSyncLayer));
    m_AI.Update(0.0f); // the AI's update looks at the layer
    EXPECT_EQ(m_AI.m_LipSyncLayer, 0);
    EXPECT_EQ(mesh.m_LayerCount, 0);
}

TEST(BaseAILipSync, AnAIWithoutASkinnedMeshAddsNothing)
{
    CNavTestAI ai;
    EXPECT_FALSE(ai.SetLipSyncAnimLayer(3));
    EXPECT_EQ(ai.m_LipSyncLayer, 0);
    EXPECT_TRUE(ai.SetLipSyncAnimLayer(0));
    ai.UpdateLipSyncAnimLayer(0.1f);
    EXPECT_EQ(ai.m_LipSyncLayer, 0);
}

// ---- Debug drawing ------------------------------------------------------------------------

namespace
{
class NavDebugDrawing : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        m_Drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
    }
    void TearDown() override
    {
        ENG_EndRenderMode();
        ActiveEngine::TearDown();
    }
    void Show()
    {
        ENG_EndRenderMode();
        ENG_PageFlip();
        ENG_BeginRenderMode();
    }
    // Pixels in the box of the colour that 3D drawing gives C (two thirds of
    // each channel).
    int Count(const color& c, int left, int top, int right, int bottom)
    {
        const unsigned want = (unsigned)(c.r * 2 / 3) | (unsigned)(c.g * 2 / 3) << 8 | (unsigned)(c.b * 2 / 3) << 16;
        int            n    = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                n += (Pixel(m_Drawn, x, y) & 0xFFFFFF) == want;
        return n;
    }
    int m_Drawn = 0;
};
} // namespace

// The view looks down +z from the origin.
TEST_F(NavDebugDrawing, AMarkerFacesTheViewAndADiscLiesFlat)
{
    CNavTestAI  ai;
    const color marker(200, 40, 40, 255), disc(40, 200, 40, 255);
    // Without a level the marker is square to -z: seen face on here.
    ai.RenderMarker(vector3(0, 0, 10), marker, 1.0f);
    // Below the view axis, seen nearly edge on: a thin band below the middle.
    ai.DebugDrawDisc(vector3(0, -2, 20), 3.0f, disc);
    Show();
    const int square = Count(marker, 0, 0, 640, 448);
    EXPECT_GT(square, 400);
    EXPECT_EQ(Count(marker, 0, 0, 640, 448), Count(marker, 220, 124, 420, 324)); // around the middle
    EXPECT_GT(Count(disc, 0, 224, 640, 448), 20);
    EXPECT_EQ(Count(disc, 0, 0, 640, 224), 0);
}
