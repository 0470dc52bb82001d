// How an enemy moves over fixed 1/60 s steps: walking or running, turning on
// the spot, the animation speed by the turn left, rotation modes, leaning
// with the ground, the leash, the stuck and bump checks, and the states
// Goto, FollowPath and DoNothing; sitting on a seat.
#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseEnemyAI.h"
#include "collision/Collision.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/physics/GroundInfo.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "lib/PathNavWriter.h"
#include "render/Geometry.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/BoxRegion.h"
#include "world/NavData.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The tests here build a small world around one enemy, put it in a chosen situation by setting its
// fields directly, then call a movement method or run updates and read back its mode, yaw,
// destination and timers. No animation plays, so nothing carries the enemy forward: where a test
// needs it somewhere else, such as at a goal, it calls SetPosition. Turning does work by itself,
// at the 90 degrees a second that Add gives each probe, so many expected values are that rate
// times the time run. Angles are written in degrees and converted with this factor.
const float MoverDegree = 0.017453292f;

// A real enemy that counts its arrival causes and can be given a new goal in the middle of one.
// Each cause still goes on to the base class, so the states behave as usual.
class CMoverProbe : public CBaseEnemyAI
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_ARRIVED)
        {
            ++m_Arrivals;
            if (m_NextTarget)
            {
                // The new target is set before the base class sees the cause, while the Goto state
                // is still dealing with the arrival. Clearing the field afterwards makes it a
                // single handover, so the next arrival does not retarget.
                SetGotoTarget(m_NextTarget);
                m_NextTarget = nullptr;
            }
        }
        CBaseEnemyAI::HandleCause(cause, other, data);
    }
    int     m_Arrivals   = 0;
    CActor* m_NextTarget = nullptr; // given as the new goto target on arrival
};

// A game installed as the current one, a level, and helpers that fill it. Add and AddMarker hand
// their new actors to the level, and no test deletes them.
struct MoverWorld
{
    // The game's own frame time has to agree with the step that Step passes to Update.
    MoverWorld() { game.m_FrameTime = 1.0f / 60.0f; }

    CMoverProbe* Add(const vector3& p, float yawDegrees = 0.0f)
    {
        CMoverProbe* e = new CMoverProbe;
        level.AddActor(e, nullptr);
        e->SetPosition(p);
        e->SetRotations(radian3(0.0f, yawDegrees * MoverDegree, 0.0f));
        // At 1/60 s a step this is 1.5 degrees a step, and 9 degrees for a call given 0.1 s.
        e->m_TurnSpeed                               = 90.0f * MoverDegree;
        CActorHealth::AddHealthInfo(*e)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*e)->SetHealth(10.0f, 1, 0);
        // Place, heading, turn speed and health are all set before these two calls. Fields a test
        // changes after Add are not seen by them, so a test that needs Begin to see one must call
        // it again.
        e->Setup();
        e->Begin();
        return e;
    }
    CActor* AddMarker(const vector3& p, float yawDegrees = 0.0f)
    {
        CActor* a = new CActor;
        level.AddActor(a, nullptr);
        a->SetPosition(p);
        a->SetRotations(radian3(0.0f, yawDegrees * MoverDegree, 0.0f));
        return a;
    }
    // The level's graph, written by the navigation writer from OBJ text.
    void UseGraph(const std::string& obj)
    {
        std::string text, error;
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // run on without a graph. In the text, "v" lines are nodes and "l" lines link them by
        // numbers counted from 1.
        ASSERT_TRUE(PATHNAV_WriteNav(obj, text, error)) << error;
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
    // Updates only the given enemy; the level's other actors stand still. The frame count goes up
    // before each update, so that no two updates share a frame.
    void Step(CBaseEnemyAI& e, int n = 1)
    {
        for (int i = 0; i < n; i++)
        {
            ++game.m_FrameCount;
            e.Update(1.0f / 60.0f);
        }
    }

    // The order matters: members are destroyed in reverse, so the level and its actors go first,
    // while the game is still installed and alive.
    CTestGame  game;
    ScopedGame installed{game};
    CLevel     level;
};

int MoverMode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

float MoverYaw(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    // The wrapped angle is signed, so a right turn of 9 degrees reads as -9 and not as 351.
    return x_ModAngle2(r.yaw);
}

// A point at that yaw error from an enemy at the origin facing yaw 0 (-z).
vector3 MoverPointAt(float degrees)
{
    const float a = degrees * MoverDegree;
    // Positive angles lie to the left: 0 gives (0, 0, -10), straight ahead, and 90 gives (-10, 0,
    // 0).
    return vector3(-x_sin(a) * 10.0f, 0.0f, -x_cos(a) * 10.0f);
}
} // namespace

TEST(EnemyMovement, AlwaysRunAndAlwaysWalkChooseTheGait)
{
    // Always-run beats always-walk, and either one beats the gait the caller asks for; with
    // neither set, the call decides.
    const struct
    {
        u8   alwaysRun, alwaysWalk;
        bool fast;
        int  mode;
    } cases[] = {
        {0, 0, false, CBaseEnemyAI::MODE_WALK}, {0, 0, true, CBaseEnemyAI::MODE_RUN},
        {1, 0, false, CBaseEnemyAI::MODE_RUN},  {0, 1, true, CBaseEnemyAI::MODE_WALK},
        {1, 1, false, CBaseEnemyAI::MODE_RUN},  {1, 1, true, CBaseEnemyAI::MODE_RUN},
    };
    for (const auto& c : cases)
    {
        MoverWorld   w;
        CMoverProbe* e  = w.Add(vector3(0, 0, 0));
        e->m_AlwaysRun  = c.alwaysRun;
        e->m_AlwaysWalk = c.alwaysWalk;
        // Set first to show that both gait calls drop an override. If it stayed,
        // SetIntoMovementMode would choose the special mode instead of walk or run.
        e->SetMovementOverride("Special5");
        c.fast ? e->MoveFast() : e->MoveSlow();
        EXPECT_EQ(e->m_MovementOverride, 0);
        e->SetIntoMovementMode();
        EXPECT_EQ(MoverMode(*e), c.mode) << int(c.alwaysRun) << int(c.alwaysWalk) << c.fast;
    }
    // The override moves in its own mode; a name no row has changes nothing.
    MoverWorld   w;
    CMoverProbe* e = w.Add(vector3(0, 0, 0));
    e->SetMovementOverride("NoSuchMode");
    EXPECT_EQ(e->m_MovementOverride, 0);
    e->SetMovementOverride("Special5");
    e->SetIntoMovementMode();
    // The special modes are numbered in a row from MODE_SPECIAL1, so the fifth is 4 further on.
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_SPECIAL1 + 4);
}

TEST(EnemyMovement, MoveToDestinationTurnsOnTheSpotOnlyWhenNotRunning)
{
    // The animation slows as the turn left grows: full speed at 20 degrees, 0.8 at 45 and 0.6 at
    // 90. At 150 a walking or idle enemy stops to rotate, while a running one keeps running at
    // 0.6. A multiplier of -1 marks the rotating cases, where it is not checked.
    const struct
    {
        float angle;
        int   startMode, mode;
        float multiplier;
    } cases[] = {
        {20.0f, CBaseEnemyAI::MODE_WALK, CBaseEnemyAI::MODE_WALK, 1.0f},
        {45.0f, CBaseEnemyAI::MODE_WALK, CBaseEnemyAI::MODE_WALK, 0.8f},
        {90.0f, CBaseEnemyAI::MODE_WALK, CBaseEnemyAI::MODE_WALK, 0.6f},
        {150.0f, CBaseEnemyAI::MODE_WALK, CBaseEnemyAI::MODE_ROTATE_LEFT, -1.0f},
        {-150.0f, CBaseEnemyAI::MODE_IDLE, CBaseEnemyAI::MODE_ROTATE_RIGHT, -1.0f},
        {150.0f, CBaseEnemyAI::MODE_RUN, CBaseEnemyAI::MODE_RUN, 0.6f},
    };
    for (const auto& c : cases)
    {
        MoverWorld   w;
        CMoverProbe* e = w.Add(vector3(0, 0, 0));
        e->SetGeometry(new CGeometry(e, "mover.geo", nullptr, 0));
        // A start value that no case expects, so a matching multiplier must have been written by
        // MoveToDestination.
        e->m_pGeometry->SetAnimationMultiplier(-1.0f, 0);
        e->m_Run = c.startMode == CBaseEnemyAI::MODE_RUN ? 1 : 0;
        e->SetMode(c.startMode);
        // The qualified name runs the CBaseAI version and skips any override, such as the enemy's
        // leash check.
        e->CBaseAI::SetDestinationPosition(MoverPointAt(c.angle));
        e->MoveToDestination(0.1f);
        EXPECT_EQ(MoverMode(*e), c.mode) << c.angle;
        // A tenth of a second at 90 degrees a second.
        EXPECT_NEAR(MoverYaw(*e), (c.angle > 0 ? 9.0f : -9.0f) * MoverDegree, 1e-4f) << c.angle;
        if (c.multiplier > 0.0f)
        {
            EXPECT_FLOAT_EQ(e->m_pGeometry->AnimationMultiplier(), c.multiplier) << c.angle;
        }
        e->UnloadGeometry();
    }
}

TEST(EnemyMovement, RotationModesEndAndStandStill)
{
    MoverWorld   w;
    CMoverProbe* e = w.Add(vector3(0, 0, 0));
    e->SetMode(CBaseEnemyAI::MODE_ROTATE_LEFT);
    // Turning on the spot drops the animation's root translation.
    const vector3 before = e->m_Movement;
    e->HandleRootTranslate(vector3(0, 0, -1));
    EXPECT_FLOAT_EQ((e->m_Movement - before).Length(), 0.0f);
    // The rotation has no goal here and ends after about a second and a half: 89 steps are 1.48 s
    // and it still rotates, 91 steps are 1.52 s and it is idle.
    w.Step(*e, 89);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_ROTATE_LEFT);
    w.Step(*e, 2);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_IDLE);
    e->SetMode(CBaseEnemyAI::MODE_WALK);
    // The same root step of one unit now counts in full, which shows that it was the rotation mode
    // that dropped it before.
    e->HandleRootTranslate(vector3(0, 0, -1));
    EXPECT_NEAR((e->m_Movement - before).Length(), 1.0f, 1e-5f);

    // A rotation that comes within 2 degrees ends there; a small error
    // outside a rotation changes nothing.
    e->SetMode(CBaseEnemyAI::MODE_IDLE);
    // The result is the error in radians. Ten degrees is too little to start a rotation from idle,
    // while the 40 degrees below is enough.
    EXPECT_NEAR(e->RotateToPosition(MoverPointAt(10.0f), 0.1f), 10.0f * MoverDegree, 1e-4f);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_IDLE);
    e->RotateToPosition(MoverPointAt(40.0f), 0.1f);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_ROTATE_LEFT);
    // At 9 degrees a call, 40 degrees take about five calls. The limit of ten ends the loop even
    // if the mode never returns to idle.
    for (int i = 0; i < 10 && MoverMode(*e) != CBaseEnemyAI::MODE_IDLE; i++)
        e->RotateToPosition(MoverPointAt(40.0f), 0.1f);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_IDLE);
    EXPECT_NEAR(MoverYaw(*e), 40.0f * MoverDegree, 2.0f * MoverDegree);

    // No time, no turn.
    e->TurnAI(1.0f, 0.0f);
    EXPECT_NEAR(MoverYaw(*e), 40.0f * MoverDegree, 2.0f * MoverDegree);
}

TEST(EnemyMovement, GroundTiltLeansATenthOfTheErrorUpToFifteenDegrees)
{
    const struct
    {
        float pitchSlope, rollSlope; // degrees of the ground about x and z
        float pitch, roll;           // the lean it settles at, degrees
    } cases[] = {
        {10.0f, 0.0f, 10.0f, 0.0f},
        {0.0f, 10.0f, 0.0f, 10.0f},
        {25.0f, 0.0f, 15.0f, 0.0f},
        {50.0f, 0.0f, 0.0f, 0.0f}, // too steep to count as ground
    };
    for (const auto& c : cases)
    {
        MoverWorld   w;
        CMoverProbe* e    = w.Add(vector3(0, 0, 0));
        e->m_GroundTilt   = 1;
        CGroundInfo* g    = CGroundInfo::Find(*e);
        g->m_HasGround    = 1;
        const float p     = c.pitchSlope * MoverDegree;
        const float r     = c.rollSlope * MoverDegree;
        // The normal leans toward +z for pitch and toward +x for roll. Each case tilts about one
        // axis only, which keeps it at unit length: a 10 degree pitch gives about (0, 0.985,
        // 0.174).
        g->m_GroundNormal = vector3(x_sin(r), x_cos(p) * x_cos(r), x_sin(p));
        w.Step(*e);
        radian3 a;
        e->GetRotations(&a);
        // The first frame leans a tenth of the way.
        const float first = c.pitchSlope < 45.0f ? 0.1f * (c.pitchSlope + c.rollSlope) : 0.0f;
        EXPECT_NEAR(std::fabs(x_ModAngle2(a.pitch)) + std::fabs(x_ModAngle2(a.roll)), first * MoverDegree,
                    0.05f * MoverDegree)
            << c.pitchSlope << " " << c.rollSlope;
        // Closing a tenth of the gap each step leaves 0.9 to the power of 200 of it, which is far
        // below the tolerance.
        for (int k = 0; k < 200; k++)
        {
            // Standing on it all along.
            g->m_HasGround           = 1;
            g->m_FramesWithoutGround = 0;
            w.Step(*e);
        }
        e->GetRotations(&a);
        EXPECT_NEAR(std::fabs(x_ModAngle2(a.pitch)), c.pitch * MoverDegree, 0.2f * MoverDegree) << c.pitchSlope;
        EXPECT_NEAR(std::fabs(x_ModAngle2(a.roll)), c.roll * MoverDegree, 0.2f * MoverDegree) << c.rollSlope;
    }
}

TEST(EnemyMovement, LeashRefusesDestinationsOutsideIt)
{
    MoverWorld   w;
    CMoverProbe* e = w.Add(vector3(0, 0, 0));
    e->SetDestinationPosition(vector3(50, 0, 0));
    EXPECT_FLOAT_EQ(e->m_DestinationPosition.x, 50.0f); // no leash: anything goes
    e->m_Leashed     = 1;
    e->m_LeashRadius = 5.0f;
    // This point is about 4.24 from the enemy's start, inside the radius of 5; (4, 0, 4) below is
    // about 5.66 away and is refused.
    e->SetDestinationPosition(vector3(3, 0, 3));
    EXPECT_EQ(e->m_DestinationOutsideLeash, 0);
    e->SetDestinationPosition(vector3(4, 0, 4));
    EXPECT_EQ(e->m_DestinationOutsideLeash, 1);
    // A refused destination leaves the last accepted one in place and only raises the flag.
    EXPECT_FLOAT_EQ(e->m_DestinationPosition.x, 3.0f);
    // A 3-4-5 triangle: the distance is measured from where the enemy began, not from its
    // destination.
    e->SetPosition(vector3(3, 0, 4));
    EXPECT_FLOAT_EQ(e->LeashDistance(), 5.0f);

    // A region leash refuses what the region does not hold.
    CCollisionOctree world;
    w.level.m_pWorldCollisionOctree = &world;
    CBoxRegion* region              = new CBoxRegion;
    w.level.AddActor(region, nullptr);
    region->SetScale(vector3(4, 4, 4));
    region->SetPosition(vector3(0, 0, 0));
    region->Setup();
    CMoverProbe* boxed       = w.Add(vector3(0.5f, 0.5f, 0.5f));
    boxed->m_LeashedToRegion = 1;
    // Add has already run Begin without the region flag, so it runs again for the enemy to take up
    // the region it stands in.
    boxed->Begin();
    ASSERT_TRUE(boxed->HasLeash());
    EXPECT_FALSE(boxed->IsOutsideLeashRange(vector3(1, 0.5f, 1)));
    EXPECT_TRUE(boxed->IsOutsideLeashRange(vector3(30, 0.5f, 1)));
    boxed->SetDestinationPosition(vector3(30, 0.5f, 1));
    EXPECT_EQ(boxed->m_DestinationOutsideLeash, 1);
    // The octree is declared after the world and so is destroyed before it; the level must not
    // keep pointing at it.
    w.level.m_pWorldCollisionOctree = nullptr;
}

TEST(EnemyMovement, StandingStillAgainstASteepFaceRoutesToTheCurrentNode)
{
    MoverWorld w;
    w.UseGraph("v 0 0 0\nv 10 0 0\nl 1 2\n");
    CMoverProbe* e    = w.Add(vector3(1, 0, 0.5f));
    CActor*      wall = w.AddMarker(vector3(1, 0, -1));
    wall->m_TypeFlags = 2;
    CCollision face;
    // The small y makes this face steep. The gentle one further down has a y of 0.9.
    face.m_Contact.m_Normal = vector3(0, 0.2f, 1);
    int checksBlocked       = 0;
    for (int frame = 0; frame < 60 && e->m_TemporaryDestinationTimer <= 0.0f; frame++)
    {
        // Set again each frame so that the enemy counts as walking whatever the last update did
        // with its mode.
        e->SetMode(CBaseEnemyAI::MODE_WALK);
        CCollisionResponse response;
        // Starts at 0 so that the 1 expected below can only come from the handler.
        response.m_KeepMoving = 0;
        e->HandleCollisionToActor(*wall, face, response);
        EXPECT_EQ(response.m_KeepMoving, 1);
        // Foresees whether the coming update will run the stuck check, which is due once the timer
        // passes 0.1 s. It has to be read before Step, because the update moves the timer on.
        if (e->m_StuckCheckTimer + 1.0f / 60.0f > 0.1f)
            ++checksBlocked;
        w.Step(*e);
    }
    // The ring starts full of long steps: six still checks empty it.
    EXPECT_EQ(checksBlocked, 6);
    EXPECT_GT(e->m_TemporaryDestinationTimer, 0.0f);
    // The enemy stands at x 1, so its current node is the one at x 0, not the far one at x 10.
    EXPECT_FLOAT_EQ(e->m_TemporaryDestination.x, 0.0f);
    EXPECT_EQ(e->m_BlockedThisFrame, 0); // cleared at the end of each update

    // A gentle face, or one of no ground kind, does not block.
    MoverWorld   g;
    CMoverProbe* calm = g.Add(vector3(0, 0, 0));
    CActor*      prop = g.AddMarker(vector3(1, 0, 0));
    CCollision   slope;
    slope.m_Contact.m_Normal = vector3(0, 0.9f, 0.3f);
    CCollisionResponse response;
    prop->m_TypeFlags = 2;
    calm->HandleCollisionToActor(*prop, slope, response);
    prop->m_TypeFlags = 0x10;
    calm->HandleCollisionToActor(*prop, face, response);
    // No update runs in this second world, since one would clear the flag and hide a wrong block.
    EXPECT_EQ(calm->m_BlockedThisFrame, 0);
    EXPECT_EQ(calm->m_BumpedAIThisFrame, 0);
}

TEST(EnemyMovement, BumpingAnotherEnemyStepsAsideTowardTheDestination)
{
    MoverWorld   w;
    CMoverProbe* a = w.Add(vector3(0, 0, 0));
    CMoverProbe* b = w.Add(vector3(0.5f, 0, -1));
    b->m_AIRadius  = 0.75f;
    CMoverProbe* c = w.Add(vector3(-0.5f, 0, -1));
    c->m_AIRadius  = 0.25f;
    const struct
    {
        // The step goes to the side away from the bumped enemy: b stands at x 0.5 and sends it to
        // -0.75, c stands at -0.5 and sends it to 0.25. In both cases the point is level with the
        // other enemy, at z -1.
        CMoverProbe* other;
        float        x; // the side it steps to
    } cases[] = {{b, -0.75f}, {c, 0.25f}};
    for (const auto& k : cases)
    {
        // The first case leaves this timer running, and the loop below would not start with it
        // above zero.
        a->m_TemporaryDestinationTimer = 0.0f;
        a->SetPosition(vector3(0, 0, 0));
        a->SetRotations(radian3(0, 0, 0));
        a->SetDesiredPosition(vector3(0, 0, -10));
        CCollision         touch;
        CCollisionResponse response;
        // Several bumps are allowed because the stuck check has to see a run of still steps before
        // it acts.
        for (int i = 0; i < 7 && a->m_TemporaryDestinationTimer <= 0.0f; i++)
        {
            a->SetMode(CBaseEnemyAI::MODE_WALK);
            a->HandleCollisionToActor(*k.other, touch, response);
            // Past the 0.1 s limit, so each step makes a check instead of one in every six or so.
            a->m_StuckCheckTimer = 0.2f; // the check runs this frame
            w.Step(*a);
        }
        EXPECT_EQ(a->m_ObstructingActor.get(), k.other);
        EXPECT_GT(a->m_TemporaryDestinationTimer, 0.0f);
        EXPECT_NEAR(a->m_TemporaryDestination.x, k.x, 1e-4f);
        EXPECT_NEAR(a->m_TemporaryDestination.z, -1.0f, 1e-4f);
    }
    // Without "Avod" a bump changes nothing.
    MoverWorld   q;
    CMoverProbe* shy = q.Add(vector3(0, 0, 0));
    CMoverProbe* o   = q.Add(vector3(0.5f, 0, -1));
    shy->m_Avoid     = 0;
    CCollision         touch;
    CCollisionResponse response;
    shy->SetMode(CBaseEnemyAI::MODE_WALK);
    shy->HandleCollisionToActor(*o, touch, response);
    shy->m_StuckCheckTimer = 0.2f;
    q.Step(*shy);
    EXPECT_FLOAT_EQ(shy->m_TemporaryDestinationTimer, 0.0f);
}

TEST(EnemyMovement, GotoRunsToTheTargetAndArrivesOnce)
{
    MoverWorld   w;
    CMoverProbe* e      = w.Add(vector3(0, 0, 0));
    CActor*      marker = w.AddMarker(vector3(0, 0, -10));
    e->SetGotoTarget(marker);
    e->SetGotoArrivedState("DoNothing");
    e->SetState(CBaseEnemyAI::STATE_GOTO);
    w.Step(*e);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_RUN);
    EXPECT_FLOAT_EQ(e->m_DestinationPosition.z, -10.0f);
    EXPECT_STREQ(e->m_DebugSummary.c_str(), "Going to object");
    // Half a unit off on both axes is about 0.71 from the marker.
    e->SetPosition(vector3(0.5f, 0, -9.5f)); // within the arrival distance of 1
    w.Step(*e);
    EXPECT_EQ(e->m_Arrivals, 1);
    EXPECT_EQ(e->StateId(), CBaseEnemyAI::STATE_DO_NOTHING);
    EXPECT_EQ(e->m_LastGotoReached.get(), marker);
    EXPECT_STREQ(e->m_DebugSummary.c_str(), "Doing Nothing");
    // Staying in range must not count as arriving again.
    w.Step(*e, 10);
    EXPECT_EQ(e->m_Arrivals, 1);

    // A target given by the arrival is gone to anew.
    CActor* second  = w.AddMarker(vector3(0, 0, 0));
    e->m_NextTarget = second;
    e->SetGotoArrivedState("");
    // The enemy still stands beside this marker, so a single step is enough for the second
    // arrival, and that arrival hands over the next target.
    e->SetGotoTarget(marker);
    e->SetState(CBaseEnemyAI::STATE_GOTO);
    w.Step(*e);
    EXPECT_EQ(e->m_Arrivals, 2);
    EXPECT_EQ(e->GotoTarget(), second);
    // Both flags belong to the old goal. If they stayed set after the handover, the enemy would
    // take the new target as already reached.
    EXPECT_EQ(e->m_GotoArrived, 0);
    EXPECT_EQ(e->m_GotoInRange, 0);
    w.Step(*e);
    // Behind it: it turns on the spot first, to run.
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_ROTATE_LEFT);
    EXPECT_EQ(e->m_Run, 1);
    // Put right on the second marker. The third arrival comes although the enemy still faces away,
    // since it was not asked to face its goal.
    e->SetPosition(vector3(0, 0, 0));
    w.Step(*e);
    EXPECT_EQ(e->m_Arrivals, 3);
}

TEST(EnemyMovement, GotoFacingTheTargetsHeadingArrivesOnlyWithinFifteenDegrees)
{
    MoverWorld   w;
    CMoverProbe* e      = w.Add(vector3(0, 0, 0));
    // The marker shares the enemy's position, so the distance is met from the start and only the
    // heading holds the arrival back.
    CActor*      marker = w.AddMarker(vector3(0, 0, 0), 90.0f);
    e->m_FaceGoal       = 1;
    e->SetGotoTarget(marker);
    e->SetState(CBaseEnemyAI::STATE_GOTO);
    int frames = 0;
    // 120 frames are time for a half turn, so the loop ends even if the enemy never arrives.
    while (e->m_Arrivals == 0 && frames < 120)
    {
        w.Step(*e);
        ++frames;
    }
    EXPECT_EQ(e->m_Arrivals, 1);
    // 75 of the 90 degrees at 90 a second: some 50 frames.
    EXPECT_GT(frames, 49);
    EXPECT_LT(frames, 56);
    // The turn goes 1.5 degrees a frame, so the arrival comes at the first yaw of 75 or just past
    // it, well before the marker's full 90.
    EXPECT_GE(MoverYaw(*e), 75.0f * MoverDegree - 1e-4f);
    EXPECT_LT(MoverYaw(*e), 78.0f * MoverDegree);
}

TEST(EnemyMovement, GotoWaitsAtTheNearestReachableNode)
{
    MoverWorld w;
    // Two linked nodes and one out of reach.
    w.UseGraph("v 0 0 0\nv 3 0 0\nv 40 0 0\nl 1 2\n");
    // Half a unit from the second node, which is as near to the marker as the links lead.
    CMoverProbe* e      = w.Add(vector3(3, 0, 0.5f));
    CActor*      marker = w.AddMarker(vector3(40, 0, 0));
    e->SetGotoTarget(marker);
    e->SetState(CBaseEnemyAI::STATE_GOTO);
    w.Step(*e, 3);
    EXPECT_EQ(e->m_PathComplete, 0);
    EXPECT_NE(MoverMode(*e), CBaseEnemyAI::MODE_RUN);
    EXPECT_NE(MoverMode(*e), CBaseEnemyAI::MODE_WALK);
    EXPECT_EQ(e->m_Arrivals, 0);
    // The destination is that node's x and not the marker's 40. Being there already, the enemy
    // stands and no arrival is counted.
    EXPECT_FLOAT_EQ(e->m_DestinationPosition.x, 3.0f);
}

TEST(EnemyMovement, FollowPathNeedsAPathAndDoNothingHolds)
{
    MoverWorld   w;
    CMoverProbe* e = w.Add(vector3(0, 0, 0));
    // Any mode but idle will do: it shows that DoNothing leaves the mode alone, whereas entering
    // FollowPath resets it to idle.
    e->SetMode(CBaseEnemyAI::MODE_SPECIAL1 + 1);
    e->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
    w.Step(*e, 30);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_SPECIAL1 + 1);
    EXPECT_STREQ(e->m_DebugSummary.c_str(), "Doing Nothing");
    e->SetState(CBaseEnemyAI::STATE_FOLLOW_PATH);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_IDLE);
    w.Step(*e, 5);
    EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_IDLE);
    // With no path to follow, FollowPath reports the same summary as DoNothing, and no follower is
    // made.
    EXPECT_STREQ(e->m_DebugSummary.c_str(), "Doing Nothing");
    EXPECT_EQ(e->m_pPathFollower, nullptr);
}

TEST(EnemyMovement, ASeatedEnemyLinesItsSittingPointUpWithTheSeat)
{
    // Declared outside the block below so that they outlive the actors that use them.
    CActorTypeInfo seatType, enemyType;
    // The sine and cosine of 45 degrees, the half angle a quaternion needs for a quarter turn.
    const float    half      = 0.70710678f;
    seatType.m_pHotPoints    = new CHotPoints;
    CHotPoint* seatPoint     = new CHotPoint(-1, vector3(0, 0.5f, 1));
    seatPoint->m_Name        = "Seat";
    seatPoint->m_Orientation = quaternion(0, half, 0, half); // a quarter turn about y
    seatType.m_pHotPoints->Add(seatPoint);
    enemyType.m_pHotPoints = new CHotPoints;
    CHotPoint* sitting     = new CHotPoint(-1, vector3(0, -0.4f, 0.2f));
    sitting->m_Name        = "SittingPoint";
    enemyType.m_pHotPoints->Add(sitting);
    {
        MoverWorld   w;
        CActor*      seat = w.AddMarker(vector3(5, 0, 5));
        CMoverProbe* e    = w.Add(vector3(0, 3, 0));
        seat->SetActorTypeInfo(&seatType);
        e->SetActorTypeInfo(&enemyType);
        e->SetSittingObject(seat, 0);
        // The seat is given by the index of its hot point and must be known before the sit mode
        // begins; the enemy's own point is found for it, here also index 0.
        e->SetMode(CBaseEnemyAI::MODE_SIT);
        EXPECT_EQ(e->m_OwnSeatHotPoint, 0);
        w.Step(*e, 2);
        matrix4 seatAt, ownAt;
        seat->GetHotPoint(0, seatAt);
        e->GetHotPoint(0, ownAt);
        const vector3 o(0, 0, 0);
        // Transforming the origin gives each point's place in the world. The seat's is (5, 0.5,
        // 6); with the enemy turned by 90 degrees its own offset becomes (0.2, -0.4, 0), so the
        // enemy itself ends at about (4.8, 0.9, 6).
        EXPECT_NEAR((seatAt.TransformPoint(o) - ownAt.TransformPoint(o)).Length(), 0.0f, 1e-4f);
        EXPECT_NEAR(MoverYaw(*e), 90.0f * MoverDegree, 1e-3f);
        EXPECT_EQ(MoverMode(*e), CBaseEnemyAI::MODE_SIT);
        // Both actors let go of their types before the world is destroyed.
        seat->SetActorTypeInfo(nullptr);
        e->SetActorTypeInfo(nullptr);
    }
}
