/*
 * Exercises the behaviour that places the game camera behind the player: its modes, its distance
 * under occlusion, its transitions, its clock while the game stands still, fading, and looking
 * through portals. FollowWorld sets up the player, the camera and the behaviour. A test then runs
 * whole frames with GameFrame, or calls the behaviour's Update alone to see what it hands to the
 * camera. Distances are measured from Aim() along the camera axis, with a full distance of 4, so a
 * distance fraction of 0.5 means 2 units. Several tests set the side probe steps to 0 to keep side
 * probing out of the result.
 */
#include "GameCameraTestSupport.h"
#include "actors/ActorMode.h"
#include "actors/behaviours/ActorJoystick.h"
#include "base/x_time.h"
#include "devtools/DebugDemon.h"
#include "engine/input/InputManager.h"
#include "rules/CorvaneActor.h"
#include "world/Portal.h"

#include <cmath>

namespace
{
// The default tilt: 0.26 up within the targeting frame's Y-Z plane.
vector3 TiltedAxis(float pitch = -0.26f) { return vector3(0.0f, -std::sin(pitch), std::cos(pitch)); }
// Takes its vector by value, so the caller's copy keeps its height.
vector3 Flat(vector3 v)
{
    v.y = 0.0f;
    return v;
}

// The collision world, if one is named, goes in before the actors, and the behaviour comes last,
// once there is a player and a camera.
struct FollowWorld : GameCameraWorld
{
    FollowWorld(const char* fixture = nullptr)
    {
        if (fixture)
            UseWorld(fixture);
        AddPlayer();
        AddGameCamera(vector3(0.0f, 2.5f, 4.0f));
        AddBehavior();
    }
    // Measured at the behaviour's own position, which can differ from where the camera stands.
    float Distance() const { return (behavior->m_Position - Aim()).Length(); }
};
} // namespace

TEST(CorvaneCameraBehavior, StartsInNormalBeforeItsCameraWithTheDefaults)
{
    FollowWorld            w;
    // A second behaviour outside the level, to read the constructor's values before any setup has
    // touched them.
    CCorvaneCameraBehavior fresh;
    EXPECT_EQ(fresh.m_UpdateOrder, 0);
    EXPECT_FLOAT_EQ(fresh.m_TurnOnTime, 3.0f);
    EXPECT_FLOAT_EQ(fresh.Pitch(), -0.26f);
    // Probes start at the player, so a mask that held his own type could make him block his own
    // camera.
    EXPECT_FALSE(fresh.m_SolidMask & CPlayer::TYPE_PLAYER);
    EXPECT_FLOAT_EQ(fresh.YOffset(), 1.0f);
    // A missing mode reads as 0, an id none of the modes has, so the check fails without following
    // a null pointer.
    EXPECT_EQ(w.behavior->m_pMode ? w.behavior->m_pMode->m_CurrentId : 0, 1);
    // The lower order is updated first, which lets the camera use this frame's position and not
    // the last one's.
    EXPECT_LT(w.behavior->m_UpdateOrder, w.gameCamera->m_UpdateOrder);
    ExpectNear(w.behavior->m_Position, w.gameCamera->m_Position);
    // Every mode is reachable by its name.
    const struct
    {
        const char* name;
        int         id;
    } modes[] = {{"Normal", 1},    {"TransToNormal", 2},   {"WallHug", 3}, {"CornerLook", 4},
                 {"TJunction", 5}, {"ShootingGallery", 6}, {"GunFu", 7}};
    for (const auto& m : modes)
    {
        w.behavior->SetMode(m.name);
        EXPECT_EQ(w.behavior->m_pMode->m_CurrentId, m.id) << m.name;
    }
}

TEST(CorvaneCameraBehavior, UpdateStepsTheClockAndTurnsTheAimBeforeTheMode)
{
    FollowWorld w;
    // The clock step is a tenth of the time elapsed: 5 gives 0.5 here, and 1 gives 0.1 in the test
    // of the stopped game.
    w.behavior->m_LastClockTime = x_GetTime() - 5.0;
    CActorJoystick::AddJoystick(*w.player)->SetJoystick(CPlatformJoystick::JOYSTICK_0);
    w.player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NORMAL);
    w.player->CurrentProperties().Set(CPlayerProperties::CYRS, 90.0f);
    {
        // The stick is a global, so the inner block holds it over for this one frame only.
        ScopedGlobal<f32> stick(CInputManager::m_joystick[0].m_axis[CPlatformJoystick::AXIS_RIGHT_X], 1.0f);
        w.GameFrame(0.5f);
    }
    EXPECT_NEAR(w.behavior->m_ClockStep, 0.5f, 0.05f);
    // Right on the stick turns the aim clockwise seen from above.
    const float yaw = x_ModAngle2(w.player->PlayerController().TargetingYaw());
    EXPECT_LT(yaw, -0.01f);
    // The same frame's camera already stands behind the turned aim.
    const vector3 flat = Flat(w.behavior->m_Position - w.Aim());
    // The angle runs from +z towards +x, and at a yaw of 0 the camera stands on the +z side of the
    // aim. Equal angles therefore mean that it is straight behind, with no frame of lag.
    EXPECT_NEAR(std::atan2(flat.x, flat.z), yaw, 1e-3f);
}

// A pitch of 0 puts the camera level with the aim and 4 behind it. At -0.26 the same 4 units split
// into about 1.03 up and 3.87 back. The behaviour's position and the camera's must both arrive
// there.
TEST(CorvaneCameraBehavior, SettlesAtTheFullDistanceAlongTheTiltedAxis)
{
    for (float pitch : {0.0f, -0.26f})
    {
        FollowWorld w;
        w.behavior->SetPitch(pitch);
        for (int i = 0; i < 30; i++)
            w.GameFrame();
        ExpectNear(w.behavior->m_CameraAxis, TiltedAxis(pitch));
        ExpectNear(w.behavior->m_Position, w.Aim() + TiltedAxis(pitch) * 4.0f, 1e-3f);
        ExpectNear(w.gameCamera->m_Position, w.behavior->m_Position, 1e-3f);
        ExpectNear(w.gameCamera->m_LookAtPosition, w.Aim(), 1e-3f);
    }
}

// One Normal frame from a distance fraction: with a remembered occlusion on
// the axis 2 from the aim the target is 2 away and the camera moves in at
// CBS per unit of time; without one it moves out at a quarter of that.
TEST(CorvaneCameraBehavior, MovesInAtTheBlendSpeedAndOutAtAQuarterOfIt)
{
    // A step covers a share of the remaining gap, not a fixed length. Moving in from 4 towards 2
    // takes 2 * 10 / 60, about 0.33, which leaves a fraction near 0.917. Moving out from 0.5 adds
    // 0.5 * 2.5 / 60, about 0.021.
    struct Case
    {
        float start;
        bool  remembered;
        float expected;
    } cases[] = {
        {1.0f, true, (4.0f - 2.0f * 10.0f / 60.0f) / 4.0f},
        {0.5f, false, 0.5f + 0.5f * (10.0f / 4.0f / 60.0f)},
        {0.95f, false, 0.95f + 0.05f * (10.0f / 4.0f / 60.0f)},
    };
    for (const Case& c : cases)
    {
        FollowWorld w;
        w.player->CurrentProperties().m_SideProbeSteps = 0;
        w.behavior->m_DistanceFraction                 = c.start;
        if (c.remembered)
        {
            w.behavior->m_OcclusionRemembered = 1;
            // From the aim origin as this frame's targeting will place it.
            w.player->PlayerController().UpdateTargeting(FollowWorld::dt);
            w.behavior->m_OcclusionPoint    = w.Aim() + TiltedAxis() * 2.0f;
            w.behavior->m_OcclusionDistance = 0.0f;
        }
        w.GameFrame();
        EXPECT_NEAR(w.behavior->m_DistanceFraction, c.expected, 1e-4f) << c.start;
        EXPECT_NEAR(w.Distance(), c.expected * 4.0f, 1e-3f);
    }
}

TEST(CorvaneCameraBehavior, KeepsTheWallGapInFrontOfAForwardHit)
{
    FollowWorld w("BackWall"); // z = 3
    // With a level axis the distance to the wall is a plain difference in z.
    w.behavior->SetPitch(0.0f);
    w.player->CurrentProperties().m_SideProbeSteps = 0;
    // The world places the camera at z = 4, which is behind the wall, so it is moved to the
    // player's side first.
    w.gameCamera->SetPosition(vector3(0.0f, 1.5f, 1.0f));
    w.GameFrame();
    EXPECT_TRUE(w.behavior->m_ForwardHit);
    // The aim origin stands a little behind the player: the gap is kept from it.
    const float gap = 3.0f - w.Aim().z - 0.3f;
    // The 0.3 is the gap left in front of the wall. An aim at z = 0.1, for example, would leave
    // 2.6, a fraction of 0.65.
    EXPECT_NEAR(w.Distance(), gap, 0.02f);
    EXPECT_NEAR(w.behavior->m_DistanceFraction, gap / 4.0f, 0.005f);
    // The camera actor keeps its own collision radius away from the wall as well.
    EXPECT_LT(w.gameCamera->m_Position.z, 3.0f - CCorvaneCamera::CollisionRadius + 1e-3f);
}

TEST(CorvaneCameraBehavior, NeverPullsInBelowTheMinimumFraction)
{
    FollowWorld        w;
    CPlayerProperties& props = w.player->CurrentProperties();
    props.m_SideProbeSteps   = 0;
    // The occlusion 1 unit from the aim asks for a fraction of 0.25, but this minimum holds the
    // camera at 0.9, or 3.6 units.
    props.Set(CPlayerProperties::CAMP, 0.9f);
    w.behavior->m_OcclusionRemembered = 1;
    w.behavior->m_OcclusionPoint      = w.Aim() + TiltedAxis() * 1.0f;
    for (int i = 0; i < 100; i++)
        w.GameFrame();
    // Still remembered after 100 frames, so it is the minimum that stopped the camera and not a
    // forgotten occlusion.
    EXPECT_EQ(w.behavior->m_OcclusionRemembered, 1);
    EXPECT_NEAR(w.behavior->m_DistanceFraction, 0.9f, 1e-3f);
}

TEST(CorvaneCameraBehavior, TransitionStepsOvershootAndEndInNormal)
{
    FollowWorld w;
    w.GameFrame();
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL);
    EXPECT_FLOAT_EQ(w.behavior->m_TransitionLeft, 1.0f);
    // The camera stands 1 short; 5 * CBS * dt = 1.5 goes half a unit past.
    const vector3 full = w.Aim() + TiltedAxis() * 4.0f;
    // Moving only the camera is enough to set the gap, because the transition starts from where
    // the camera stands. The step covers 1.5 times the gap of 1, so a distance of 3 becomes 4.5.
    w.gameCamera->SetPosition(w.Aim() + TiltedAxis() * 3.0f);
    w.GameFrame(0.03f);
    EXPECT_NEAR(w.Distance(), 4.5f, 1e-3f);
    // A positive projection on the axis places the point beyond the full distance, and not merely
    // off to some side.
    EXPECT_GT((w.behavior->m_Position - full).Dot(TiltedAxis()), 0.0f);
    // Forty frames of 0.03 make 1.2 of game time, enough for m_TransitionLeft to run from 1 down
    // to 0 and for the mode to change back.
    for (int i = 0; i < 40; i++)
        w.GameFrame(0.03f);
    EXPECT_EQ(w.behavior->m_pMode->m_CurrentId, CCorvaneCameraBehavior::MODE_NORMAL);
    EXPECT_FLOAT_EQ(w.behavior->m_TransitionLeft, 0.0f);
}

// With a frame time of 0 the normal state leaves the fraction at 0.5. In the special attack state
// the clock step stands in for it: 0.5 + 0.5 * 2.5 * 0.1 = 0.625, where 2.5 is the outward quarter
// of the blend speed. The tolerance allows for the real time that passes during the test.
TEST(CorvaneCameraBehavior, AStoppedGameMovesBySpecialAttackClockOnly)
{
    for (int state : {CPlayer::STATE_NORMAL, CPlayer::STATE_SPECIAL_ATTACK_TARGET})
    {
        FollowWorld w;
        w.player->m_StateId                            = state;
        w.player->CurrentProperties().m_SideProbeSteps = 0;
        w.behavior->m_DistanceFraction                 = 0.5f;
        w.behavior->m_LastClockTime                    = x_GetTime() - 1.0; // a clock step of about 0.1
        w.GameFrame(0.0f);
        if (state == CPlayer::STATE_NORMAL)
            EXPECT_FLOAT_EQ(w.behavior->m_DistanceFraction, 0.5f);
        else
            EXPECT_NEAR(w.behavior->m_DistanceFraction, 0.5f + 0.5f * 2.5f * 0.1f, 0.01f);
    }
}

TEST(CorvaneCameraBehavior, SuggestsNothingWhileADebugDemonFlies)
{
    FollowWorld w;
    w.level.m_pDebugDemons = new CDebugDemons;
    CDebugDemon* demon     = new CDebugDemon(CJoystick(), CJoystick(), CDebugDemon::CConfiguration{});
    w.level.AddActor(demon, nullptr);
    w.level.m_pDebugDemons->AddDemon(demon);
    EXPECT_EQ(w.level.m_pDebugDemons->DemonCount(), 1);
    const vector3 before = w.behavior->m_Position;
    // The camera is not updated here, so its list of points shows just what the behaviour
    // suggested.
    w.behavior->Update(w.dt);
    EXPECT_TRUE(w.gameCamera->m_PositionPoints.empty());
    ExpectNear(w.behavior->m_Position, before);
    // Destroying the demon also takes it off the level's list, and the next update suggests a
    // position again.
    w.Destroy(demon);
    EXPECT_EQ(w.level.m_pDebugDemons->DemonCount(), 0);
    w.behavior->Update(w.dt);
    ASSERT_EQ(w.gameCamera->m_PositionPoints.size(), 1u);
    EXPECT_STREQ(w.gameCamera->m_PositionPoints[0].m_Name, "CorvaneCameraBehavior");
}

TEST(CorvaneCameraBehavior, FadesAGameActorInTheLineOfSightEveryFrame)
{
    FollowWorld w;
    // A level line of sight keeps the same height from the player to the camera, so crates at one
    // height can be told apart by x alone.
    w.behavior->SetPitch(0.0f);
    w.GameFrame();
    struct Case
    {
        // The reach is 1.0 + 0.5 = 1.5 to the side, so 1.3 fades and 3.0 does not.
        vector3 at;
        bool    fades;
    } cases[] = {
        {{0.0f, 1.5f, 2.0f}, true},  // on the segment
        {{1.3f, 1.5f, 2.0f}, true},  // within the 1.0 sweep and its own 0.5
        {{3.0f, 1.5f, 2.0f}, false}, // beside it
    };
    for (const Case& c : cases)
    {
        CCorvaneActor* crate = new CCorvaneActor;
        w.level.AddActor(crate, nullptr);
        crate->m_TypeFlags = 4; // not of the occlusion tests' types: the camera stays out
        crate->SetPosition(c.at);
        crate->SetCollision(0.5f, 1);
        crate->SetCollides(true);
        for (int i = 0; i < 3; i++)
        {
            w.behavior->Update(w.dt);
            EXPECT_EQ(crate->m_FadeRequested, c.fades ? 1 : 0) << c.at.x << " frame " << i;
            // Cleared by hand, so a request seen in the next pass must have been made anew in that
            // frame.
            crate->m_FadeRequested = 0;
        }
        // Removed before the next case, whose crate has to be the only one in the way.
        w.Destroy(crate);
    }
}

// The look-at position itself is set on both updates. The flag only decides whether a weighted
// look-at point is added to the blend as well.
TEST(CorvaneCameraBehavior, AddsTheLookAtOnlyWhenAFlaggedPointCameThisFrame)
{
    FollowWorld w;
    w.behavior->Update(w.dt);
    EXPECT_TRUE(w.gameCamera->m_LookAtPoints.empty());
    ExpectNear(w.gameCamera->m_LookAtPosition, w.Aim());
    w.gameCamera->m_FlaggedPointNow = 1;
    w.behavior->Update(w.dt);
    ASSERT_EQ(w.gameCamera->m_LookAtPoints.size(), 1u);
    EXPECT_EQ(w.gameCamera->m_LookAtPoints[0].m_Priority, CBlendedCamera::PRIORITY_LOW);
    EXPECT_FLOAT_EQ(w.gameCamera->m_LookAtPoints[0].m_Weight, 1.0f);
    EXPECT_STREQ(w.gameCamera->m_LookAtPoints[0].m_Name, "CorvaneCameraBehavior");
}

// A player gone ahead through a portal (whose far side lies 100 along x) is
// looked at where the camera, still on the near side, sees it.
TEST(CorvaneCameraBehavior, LooksAtAPlayerBeyondAPortalOnTheCamerasSide)
{
    FollowWorld w;
    CPortal     portal;
    portal.m_ThroughMatrix.Identity();
    portal.m_ThroughMatrix.SetTranslation(vector3(100, 0, 0));
    portal.m_InverseThroughMatrix.Identity();
    portal.m_InverseThroughMatrix.SetTranslation(vector3(-100, 0, 0));
    // The player is not really moved, so Aim() stays on the near side. The camera now takes him to
    // be beyond the portal and maps the aim back through the inverse matrix, from x = 0 to x =
    // -100.
    w.gameCamera->ActorCrossedPortal(w.player, &portal, nullptr);
    ASSERT_EQ(w.gameCamera->PortalInProgress(), &portal);
    w.behavior->Update(w.dt);
    ExpectNear(w.gameCamera->m_LookAtPosition, w.Aim() - vector3(100, 0, 0));
    // The portal was declared after the world and is destroyed before it, so the camera must not
    // keep a pointer to it.
    w.gameCamera->m_PortalInProgress = nullptr;
}

// Bad property values never divide: no distance, no side width.
TEST(CorvaneCameraBehavior, ZeroDistancesGiveFractionsWithoutDividing)
{
    for (CPlayerProperties::Key key : {CPlayerProperties::MCD, CPlayerProperties::MCO})
    {
        FollowWorld w("SidePosts");
        w.player->CurrentProperties().Set(key, 0.0f);
        w.behavior->m_OcclusionRemembered = 1;
        for (int i = 0; i < 3; i++)
            w.GameFrame();
        // An occlusion remembered at the start is dropped within these frames when the distance or
        // the side width is 0.
        EXPECT_EQ(w.behavior->m_OcclusionRemembered, 0);
        // A division by zero would show up here as an infinity or a NaN in the position.
        EXPECT_TRUE(std::isfinite(w.behavior->m_Position.x) && std::isfinite(w.behavior->m_Position.z));
        if (key == CPlayerProperties::MCD)
        {
            EXPECT_FLOAT_EQ(w.behavior->m_DistanceFraction, 0.0f);
        }
        vector3 point;
        // Starts at 0 so that the 1 checked below must have been written by the call, which sets
        // the fraction even when it finds no occlusion.
        float   fraction = 0.0f;
        EXPECT_FALSE(w.behavior->IsFocusActorOccludedInDirection(point, fraction, vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_FLOAT_EQ(fraction, 1.0f);
    }
}
