/*
 * Checks an actor's orientation and the attributes kept in records that are made on demand. Angles
 * to points are measured from forward, -z, with the actor's rotation and its extra rotation both
 * taken into account. Turning and moving go through operations that refuse hidden or held actors
 * and that leave a colliding actor's movement pending. The attribute tests show when a setter
 * creates a record, how special values are replaced, and which settings do more than change a bit.
 */
#include "ActorTestSupport.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "game/GameSettings.h"
#include "render/ActorDrawInfo.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/ActorRegions.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kOrientationHalfPi = X_PI / 2.0f;
}

TEST(ActorOrientation, FacingAndYawAndPitchToPoints)
{
    CActor a;
    // Facing means lying in the front half, not straight ahead: (5, 0, -1) is almost 79 degrees to
    // the side and still counts, while (-5, 0, 0), at exactly 90, does not.
    struct
    {
        vector3 p;
        bool    facing;
        float   worldYaw;
    } cases[] = {
        {vector3(0, 0, -5), true, 0.0f},
        {vector3(0, 0, 5), false, X_PI},
        {vector3(-5, 0, 0), false, kOrientationHalfPi},
        {vector3(5, 0, -1), true, -x_atan2(5.0f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(a.IsFacing(c.p), c.facing) << c.p.x << "," << c.p.z;
        EXPECT_EQ(a.IsFacing2D(c.p), c.facing) << c.p.x << "," << c.p.z;
        // The difference is wrapped before comparing, because pi and -pi are the same direction
        // and either may come back for the point behind.
        EXPECT_NEAR(x_ModAngle2(a.WorldYawTo(c.p) - c.worldYaw), 0.0f, 1e-5f);
    }

    // Already facing: 0 whatever multiples of a turn the yaw holds.
    a.SetPosition(1, 2, 3);
    // Two whole turns are added to the yaw, so a plain subtraction would leave 4 pi instead of 0.
    a.SetRotations(0.0f, kOrientationHalfPi + 4.0f * X_PI, 0.0f);
    vector3 ahead = a.m_Position + vector3(-4, 0, 0); // yaw 90 faces -x
    EXPECT_TRUE(a.IsFacing(ahead));
    EXPECT_NEAR(a.YawTo(ahead), 0.0f, 1e-5f);
    EXPECT_NEAR(a.YawTo(a.m_Position + vector3(0, 0, -4)), -kOrientationHalfPi, 1e-5f);
    // The extra rotation counts in the yaw.
    a.SetOrientation(radian3(0.0f, 0.5f, 0.0f));
    // The actor now looks half a radian past the point, so the way back is -0.5.
    EXPECT_NEAR(a.YawTo(ahead), -0.5f, 1e-5f);

    EXPECT_NEAR(a.WorldPitchTo(a.m_Position + vector3(3, 4, 0)), x_atan2(4.0f, 3.0f), 1e-6f);
    a.SetRotations(0.25f, 0.0f, 0.0f);
    // The point is 45 degrees up, and PitchTo takes off the actor's own pitch of 0.25, while
    // WorldPitchTo above measures from the horizontal.
    EXPECT_NEAR(a.PitchTo(a.m_Position + vector3(0, 1, -1)), X_PI / 4.0f - 0.25f, 1e-5f);
}

TEST(ActorOrientation, NetRotationComposesTheExtraRotationAfterTheRotation)
{
    CActor a;
    // The engine's sines are approximations: angles agree to about 1e-3.
    quaternion q = a.NetRotation();
    EXPECT_NEAR(q.w, 1.0f, 1e-3f);
    EXPECT_EQ(q.x + q.y + q.z, 0.0f);

    // Several axes are non-zero in both rotations, because rotations about different axes do not
    // commute and a swapped order would show.
    a.SetRotations(0.3f, 0.7f, -0.2f);
    a.SetOrientation(radian3(0.0f, 0.4f, 0.1f));
    a.ObjectToWorld(); // the flags then come from the transform kind
    quaternion net = a.NetRotation();
    // Turning forward by the net rotation agrees with the world matrix.
    vector3 byQuaternion = net.Rotate(vector3(0, 0, -1));
    vector3 byMatrix     = a.ForwardInWorld();
    EXPECT_NEAR(byQuaternion.x, byMatrix.x, 2e-3f);
    EXPECT_NEAR(byQuaternion.y, byMatrix.y, 2e-3f);
    EXPECT_NEAR(byQuaternion.z, byMatrix.z, 2e-3f);
}

TEST(ActorOrientation, TurnToAndMovementTowardsRespectHoldsAndCollision)
{
    const radian3 to(0.1f, 1.2f, -0.3f);
    // Each setting is tried alone, with both the angle and the quaternion form of TurnTo. The last
    // check shows that a refused quaternion turn does not even switch how the rotation is stored.
    for (u32 blocking : {u32(CActor::PUBLIC_HIDDEN), u32(CActor::PUBLIC_HELD), u32(CActor::PUBLIC_REFUSES_TURNING)})
    {
        CActor a;
        a.m_PublicSettings = blocking;
        a.TurnTo(to);
        a.TurnTo(quaternion(to));
        radian3 r;
        a.GetRotations(&r);
        EXPECT_EQ(r, ZeroRotations) << blocking;
        EXPECT_EQ(a.m_Rotation.m_UsesQuaternion, 0u);
    }

    CActor free;
    free.TurnTo(to);
    EXPECT_EQ(free.m_Rotation.m_Angles, to); // set exactly
    free.SetMovementTowards(vector3(1, 2, 3));
    EXPECT_EQ(free.m_Position, vector3(1, 2, 3));

    // A colliding actor turns through the turn and moves only when its
    // movement is applied.
    CActor solid;
    // The shape comes before the collision setting, because an actor without a shape is not
    // allowed to collide.
    solid.SetCollision(1.0f, 1);
    solid.SetCollides(true);
    solid.SetRotations(0.0f, 0.5f, 0.0f);
    solid.TurnTo(to);
    EXPECT_NEAR(solid.m_Rotation.m_Angles.yaw, 1.2f, 1e-6f);
    solid.SetPosition(1, 0, 0);
    solid.SetMovementTowards(vector3(4, 0, 0));
    EXPECT_EQ(solid.m_Position, vector3(1, 0, 0));
    // The pending movement is the way still to go, 4 - 1 = 3, and not the destination.
    EXPECT_EQ(solid.m_Movement, vector3(3, 0, 0));
    solid.m_PublicSettings |= CActor::PUBLIC_HELD;
    solid.SetMovementTowards(vector3(9, 0, 0));
    // A held actor ignores the call completely: the earlier movement of 3 is neither replaced by 8
    // nor cleared.
    EXPECT_EQ(solid.m_Movement, vector3(3, 0, 0));
}

// A setter given the default value allocates nothing while the record is missing, and the getter
// then answers with that default. Once a record exists, the default has to be written to it, or
// the old value would stay.
TEST(ActorAttributes, DefaultValuesCreateNoRecord)
{
    CActor a;
    a.SetAlpha(1.0f);
    a.SetGravityEffect(0.0f);
    a.SetFriction(0.0f);
    a.SetElasticity(0.0f);
    EXPECT_EQ(a.m_pDrawInfo, nullptr);
    EXPECT_EQ(a.m_pPhysics, nullptr);
    EXPECT_EQ(a.Alpha(), 1.0f);

    a.SetAlpha(0.5f);
    ASSERT_NE(a.m_pDrawInfo, nullptr);
    EXPECT_EQ(a.Alpha(), 0.5f);
    a.SetAlpha(1.0f); // an existing record takes the default back
    EXPECT_EQ(a.Alpha(), 1.0f);

    a.SetFriction(0.25f);
    ASSERT_NE(a.m_pPhysics, nullptr);
    EXPECT_EQ(a.m_pPhysics->m_Friction, 0.25f);
    a.SetGravityEffect(0.0f);
    EXPECT_EQ(a.m_pPhysics->m_GravityEffect, 0.0f);

    // Adding floating or angular physics again keeps the existing record, so pointers to it and
    // the state in it survive.
    CFloatingPhysics* floating = a.AddFloatingPhysics();
    EXPECT_EQ(a.AddFloatingPhysics(), floating);
    a.MakeAngularPhysics();
    CAngularPhysics* angular = a.m_pAngularPhysics;
    a.MakeAngularPhysics();
    EXPECT_EQ(a.m_pAngularPhysics, angular);
}

TEST(ActorAttributes, DistancesTakeTheDefaultOrUnlimited)
{
    CActor        a;
    CTestGame     game;
    CGameSettings settings;
    settings.m_DefaultUpdateDistance = settings.m_DefaultNormalDrawDistance = settings.m_DefaultMaximumDrawDistance =
        50.0f;
    game.m_pSettings = &settings;
    ScopedGame installed(game);
    struct
    {
        // Zero asks for the game's default, here 50. A negative distance becomes 1e28, too far to
        // be reached in practice, and a positive one is kept.
        float given, stored;
    } cases[] = {{0.0f, 50.0f}, {-1.0f, 1e28f}, {30.0f, 30.0f}};
    for (const auto& c : cases)
    {
        a.SetUpdateDistance(c.given);
        a.SetNormalDrawDistance(c.given);
        a.SetMaxDrawDistance(c.given);
        EXPECT_EQ(a.m_UpdateDistance, c.stored) << c.given;
        EXPECT_EQ(a.m_NormalDrawDistance, c.stored) << c.given;
        EXPECT_EQ(a.m_MaxDrawDistance, c.stored) << c.given;
    }
    // The settings are destroyed before the game, which was declared earlier, so the game must not
    // keep pointing at them.
    game.m_pSettings = nullptr;
}

TEST(ActorAttributes, PublicSettingsActThroughTheirOperations)
{
    std::vector<CauseRecord> log;
    CActor                   a;
    RecordCauses(a, log, {43, 44});

    // Assigning the whole word still goes through the operation behind each setting: turning off
    // raises cause 44 once, and turning back on below raises 43.
    a.SetPublicSettings(CActor::PUBLIC_OFF | CActor::PUBLIC_COLLIDES);
    EXPECT_EQ(log, (std::vector<CauseRecord>{{&a, 44, nullptr}})); // turned off once
    EXPECT_EQ(a.m_PublicSettings, u32(CActor::PUBLIC_OFF));        // no shape: no collisions
    a.SetPublicSettings(0);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back().cause, 43);

    a.AddPublicSetting(CActor::PUBLIC_HIDDEN);
    EXPECT_TRUE(a.IsHidden());
    a.RemovePublicSetting(CActor::PUBLIC_HIDDEN);
    EXPECT_FALSE(a.IsHidden());

    // Region tracking starts when the bit is added, and stays when it is
    // only cleared.
    a.AddPublicSetting(CActor::PUBLIC_IN_REGIONS);
    EXPECT_NE(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorRegions::m_Id), nullptr);
    a.RemovePublicSetting(CActor::PUBLIC_IN_REGIONS);
    EXPECT_EQ(a.m_PublicSettings & CActor::PUBLIC_IN_REGIONS, 0u);
    EXPECT_NE(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorRegions::m_Id), nullptr);

    a.SetNeverUpdates(1);
    EXPECT_TRUE(a.m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES);
    a.SetNeverUpdates(0);
    EXPECT_FALSE(a.m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES);
}

// Kind 0 adds to the velocity and creates the physics if needed, kind 1 adds to the pending
// movement, and kind 2 is an impulse divided by the mass.
TEST(ActorAttributes, ForceEventsByKind)
{
    CActor a;
    a.HandleForceEvent(2, nullptr, vector3(0, 10, 0)); // no physics: nothing
    EXPECT_EQ(a.m_pPhysics, nullptr);
    a.HandleForceEvent(0, nullptr, vector3(1, 0, 0));
    ASSERT_NE(a.m_pPhysics, nullptr);
    EXPECT_EQ(a.m_pPhysics->m_Velocity, vector3(1, 0, 0));
    // An impulse cannot be divided by a mass of 0, so it is dropped and the velocity stays finite.
    a.m_pPhysics->SetMass(0.0f);
    a.HandleForceEvent(2, nullptr, vector3(0, 10, 0)); // mass 0: nothing
    EXPECT_EQ(a.m_pPhysics->m_Velocity, vector3(1, 0, 0));
    a.m_pPhysics->SetMass(5.0f);
    // An impulse of 10 on a mass of 5 adds 2 to the upward speed and leaves the sideways 1 as it
    // was.
    a.HandleForceEvent(2, nullptr, vector3(0, 10, 0));
    EXPECT_EQ(a.m_pPhysics->m_Velocity, vector3(1, 2, 0));
    a.HandleForceEvent(1, nullptr, vector3(0, 0, 3));
    // An unknown kind changes neither the movement nor the velocity.
    a.HandleForceEvent(7, nullptr, vector3(9, 9, 9));
    EXPECT_EQ(a.m_Movement, vector3(0, 0, 3));
    EXPECT_EQ(a.m_pPhysics->m_Velocity, vector3(1, 2, 0));
}
