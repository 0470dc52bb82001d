/*
 * Checks the behaviours that turn an actor by themselves and the one that bounces other actors off
 * it, against angles, rates and velocities worked out by hand. The automatic spin derives its
 * turning from how the actor has moved since the last update, so those tests run one update to
 * record a start before they move the actor. For rolling it passes its result on to other
 * behaviours, a constant spin for a wheel and tumbling physics for a ball, which the tests look up
 * on the actor. The bounce is called directly with a contact and changes the other actor's
 * velocity or movement.
 */
#include "ActorTestSupport.h"
#include "actors/behaviours/BounceBehaviour.h"
#include "actors/behaviours/SpinBehaviours.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/TumblingPhysics.h"
#include "game/Game.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

namespace
{
radian3 SpinAngles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}
} // namespace

TEST(ConstantSpin, TheMoverTurnsTheActorByTheRates)
{
    CActor                  a;
    CConstantSpinBehaviour* spin = CConstantSpinBehaviour::AddConstantSpin(a);
    EXPECT_EQ(CConstantSpinBehaviour::AddConstantSpin(a), spin);
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_CONSTANT_SPIN);
    spin->m_Rates[1] = 1.0f;
    spin->m_Rates[2] = -0.5f;
    a.Setup();
    a.Begin();
    // Two updates of 0.25 seconds make half a second: a yaw rate of 1 gives 0.5, and a roll rate
    // of -0.5 gives -0.25.
    a.Update(0.25f);
    a.Update(0.25f);
    EXPECT_NEAR(SpinAngles(a).yaw, 0.5f, 1e-6f);
    // A negative roll may come back as nearly a full turn, so it is brought into the range around
    // zero before it is compared.
    EXPECT_NEAR(x_ModAngle2(SpinAngles(a).roll), -0.25f, 1e-6f);
    EXPECT_EQ(SpinAngles(a).pitch, 0.0f);

    char text[80];
    spin->Summarize(text, sizeof(text));
    // Rates are kept in radians and printed in degrees: 1 radian is 57.295776, and -0.5 is half of
    // that with the sign turned.
    EXPECT_STREQ(text, "Spin[0.000000 57.295776 -28.647888] deg/sec");
}

TEST(AutoSpin, KindsFillInTheirDefaultRates)
{
    CActor     a;
    CAutoSpin* spin = CAutoSpin::AddAutoSpin(a);
    EXPECT_TRUE(a.m_StateFlags & CActor::STATE_HAS_AUTO_SPIN);
    spin->SetPitchKind(CAutoSpin::KIND_FOLLOW);
    spin->SetYawKind(CAutoSpin::KIND_FOLLOW);
    spin->SetRollKind(CAutoSpin::KIND_FOLLOW);
    // In degrees per second these defaults are 100 for pitch, 300 for yaw and 50 for roll.
    EXPECT_FLOAT_EQ(spin->m_Pitch.rate, 1.7453293f);
    EXPECT_FLOAT_EQ(spin->m_Yaw.rate, 5.2359877f);
    EXPECT_FLOAT_EQ(spin->m_Roll.rate, 0.87266463f);
    EXPECT_EQ(spin->m_Roll.factor, 1.0f);
    // A factor of 0 counts as not set, so choosing a kind puts it back to 1.
    spin->m_Pitch.factor = 0.0f;
    spin->SetPitchKind(CAutoSpin::KIND_ROLL);
    EXPECT_EQ(spin->m_Pitch.factor, 1.0f);
    spin->m_Yaw.rate = 2.0f;
    spin->SetYawKind(CAutoSpin::KIND_FOLLOW); // a rate already set stays
    EXPECT_EQ(spin->m_Yaw.rate, 2.0f);
}

TEST(AutoSpin, YawFollowsLevelTravelEasingInsideTenDegrees)
{
    CActor     a;
    CAutoSpin* spin = CAutoSpin::AddAutoSpin(a);
    spin->SetYawKind(CAutoSpin::KIND_FOLLOW);
    spin->SetPitchKind(CAutoSpin::KIND_FOLLOW);
    const float dt = 0.1f, step = 5.2359877f * dt; // 300 degrees per second

    spin->Update(a, dt); // records the position only
    EXPECT_EQ(SpinAngles(a).yaw, 0.0f);
    // Sliding along +x at constant height: facing +x is a yaw of -90 degrees.
    const float expected[] = {-step, -2.0f * step, -X_PI / 2.0f};
    // One step is 30 degrees, so the quarter turn takes three updates: -30, -60 and -90. The last
    // starts with 30 degrees to go, still outside the easing range, and so runs at the full rate.
    for (float yaw : expected)
    {
        a.SetPosition(a.m_Position + vector3(1, 0, 0));
        spin->Update(a, dt);
        EXPECT_NEAR(x_ModAngle2(SpinAngles(a).yaw), yaw, 1e-5f);
        EXPECT_EQ(SpinAngles(a).pitch, 0.0f); // level travel keeps the pitch
    }

    // 0.1 radians short of the heading with a small step: the limit shrinks
    // by (0.1 / 10 degrees) squared.
    a.SetRotations(0.0f, -X_PI / 2.0f + 0.1f, 0.0f);
    a.SetPosition(a.m_Position + vector3(1, 0, 0));
    spin->Update(a, 0.01f);
    // 0.1 / 0.1745 is 0.573, and its square is 0.328. The full step of 0.0524 thus shrinks to
    // about 0.0172 of the 0.1 radians left.
    float limit = 5.2359877f * 0.01f * (0.1f / 0.17453292f) * (0.1f / 0.17453292f);
    EXPECT_NEAR(x_ModAngle2(SpinAngles(a).yaw), -X_PI / 2.0f + 0.1f - limit, 1e-5f);

    // Climbing pitches up toward the slope at the pitch rate.
    a.SetRotations(0.0f, -X_PI / 2.0f, 0.0f);
    // One along and one up is a slope of 45 degrees. That is far more than one step, so the pitch
    // rises by the whole step of 10 degrees.
    a.SetPosition(a.m_Position + vector3(1, 1, 0));
    spin->Update(a, dt);
    EXPECT_NEAR(SpinAngles(a).pitch, 1.7453293f * dt, 1e-5f);
}

// Pitch kind 2 rolls a wheel over the ground: it asks for the ground tracker
// first, then spins about its X axis by its speed over its radius; tumbling
// (roll kind 2) spins about the axis across the travel, slowing in the air.
TEST(AutoSpin, RollingOnTheGroundSpinsByTheSpeedOverTheRadius)
{
    CActor     a;
    CAutoSpin* spin = CAutoSpin::AddAutoSpin(a);
    spin->SetPitchKind(CAutoSpin::KIND_ROLL);
    const float dt = 0.1f;
    a.SetPosition(0.0f, 0.5f, 0.0f);
    spin->Update(a, dt);
    CGroundInfo* ground = CGroundInfo::Find(a);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->m_Tracking, 1);
    // The ground is filled in by hand, so the spin works from a known flat floor and no collision
    // has to run.
    ground->m_HasGround    = 1;
    ground->m_GroundNormal = vector3(0, 1, 0);
    // Forward (-z) 0.1 a step on a radius of 0.5: 2 radians a second, forward.
    auto roll = [&]()
    {
        a.SetPosition(a.m_Position + vector3(0, 0, -0.1f));
        // The ground point moves along with the actor and stays straight below it; its distance
        // from the centre is the radius.
        ground->m_GroundPoint = a.m_Position - vector3(0, 0.5f, 0);
        spin->Update(a, dt);
    };
    roll();
    // Looked up once and kept: the later rolls must change the rate on this same behaviour and not
    // add another.
    const CConstantSpinBehaviour* wheel = CConstantSpinBehaviour::FindConstantSpin(a);
    ASSERT_NE(wheel, nullptr);
    EXPECT_NEAR(wheel->m_Rates[0], -2.0f, 1e-4f);
    // The limit caps the size of the rate and keeps its sign, so -2 becomes -1.5.
    spin->m_Pitch.limit = 1.5f;
    roll();
    EXPECT_NEAR(wheel->m_Rates[0], -1.5f, 1e-4f);

    spin->m_Pitch.limit = 0.0f;
    // Written straight into the field, which bypasses SetRollKind and the defaults it fills in.
    spin->m_Roll.kind   = CAutoSpin::KIND_ROLL;
    roll();
    const CTumblingPhysics* ball =
        static_cast<const CTumblingPhysics*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CTumblingPhysics::m_Id));
    ASSERT_NE(ball, nullptr);
    EXPECT_NEAR(ball->m_Axis.x, 1.0f, 1e-5f);
    EXPECT_NEAR(ball->m_Speed, -2.0f, 1e-4f);
    ground->m_HasGround = 0;
    roll();
    // The actor still moves 0.1 per step, but without ground the speed no longer follows the
    // travel: it decays from -2 to -1.98 in this step.
    EXPECT_NEAR(ball->m_Speed, -1.98f, 1e-4f);
}

TEST(AutoSpin, RollBanksWithTheRateOfTurn)
{
    CActor     a;
    CAutoSpin* spin = CAutoSpin::AddAutoSpin(a);
    spin->SetRollKind(CAutoSpin::KIND_FOLLOW);
    const float dt = 0.1f;
    spin->Update(a, dt); // the first roll update records the yaw
    // Turning at 1 radian per second banks toward 1 radian: full roll rate
    // until within 10 degrees, then 30 percent of it.
    const struct
    {
        int   frames;
        float roll;
    } checks[] = {{10, 0.87266463f}, {1, 0.89884457f}, {1, 0.92502451f}};
    // A full step is 0.0873, so ten frames reach 0.8727. The 0.1273 left is inside 10 degrees
    // (0.1745), so each further frame adds 0.3 * 0.0873 = 0.0262, giving 0.8988 and then 0.9250.
    for (const auto& c : checks)
    {
        for (int i = 0; i < c.frames; i++)
        {
            // Only the yaw is advanced. The current roll is passed back in, or the bank built up
            // so far would be lost.
            radian3 r = SpinAngles(a);
            a.SetRotations(r.pitch, r.yaw + 1.0f * dt, r.roll);
            spin->Update(a, dt);
        }
        EXPECT_NEAR(SpinAngles(a).roll, c.roll, 1e-5f);
    }

    // Held actors are not turned.
    a.m_PublicSettings |= CActor::PUBLIC_HELD;
    radian3 before = SpinAngles(a);
    a.SetRotations(before.pitch, before.yaw + 1.0f, before.roll);
    spin->Update(a, dt);
    EXPECT_EQ(SpinAngles(a).roll, before.roll);
}

namespace
{
// An actor that counts the nudges it gets and keeps the last mask and strength, so a test can tell
// a nudge from a plain bounce.
struct NudgeCount : CActor
{
    void HandleNudge(unsigned int mask, float strength) override
    {
        nudges++;
        lastMask     = mask;
        lastStrength = strength;
    }
    int      nudges       = 0;
    unsigned lastMask     = 0;
    float    lastStrength = 0.0f;
};

void ExpectNearSpin(const vector3& a, const vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

TEST(Bounce, FramesMultipliersKicksAndLimits)
{
    CActor     bouncer;
    CCollision contact{};
    contact.m_Contact.m_Normal = vector3(0, 1, 0);
    contact.m_Movement         = vector3(2, -1, 0); // slides along +x
    bouncer.SetPosition(0, 0, 0);

    using B = CBounceBehaviour;
    struct Case
    {
        const char* name;
        // The initialisers give, in order, how the kick is applied, the frame, the multipliers,
        // the kick, the limit for each axis and the top speed. A limit or top speed of 0 means
        // none.
        B::CDetails details;
        float       mass;
        vector3     position;
        vector3     velocity;
        vector3     expected;
    } cases[] = {
        // Surface frame with the normal component negated: a reflection.
        {"reflect",
         {B::APPLY_KICK, B::FRAME_SURFACE, {1, -1, 1}, {0, 0, 0}, {}, 0},
         1,
         {0, 0, 0},
         {3, -4, 2},
         {3, 4, 2}},
        {"by mass",
         {B::APPLY_BY_MASS, B::FRAME_LEVEL, {1, 1, 1}, {0, 10, 0}, {}, 0},
         50,
         {0, 0, 0},
         {1, 0, 0},
         {1, 20, 0}},
        {"mass 0",
         {B::APPLY_BY_MASS, B::FRAME_LEVEL, {1, 1, 1}, {0, 10, 0}, {}, 0},
         0,
         {0, 0, 0},
         {1, 0, 0},
         {1, 0, 0}},
        {"limited",
         {B::APPLY_KICK, B::FRAME_LEVEL, {1, 1, 1}, {0, 10, 0}, {0, 3, 0}, 0},
         1,
         {0, 0, 0},
         {4, 0, 0},
         {4, 3, 0}},
        {"top speed",
         {B::APPLY_KICK, B::FRAME_LEVEL, {1, 1, 1}, {0, 0, 0}, {}, 2.5f},
         1,
         {0, 0, 0},
         {3, 4, 0},
         {1.5f, 2, 0}},
        // Away from the bouncer: z runs from it to the actor.
        {"away", {B::APPLY_KICK, B::FRAME_AWAY, {0, 0, 0}, {0, 0, 6}, {}, 0}, 1, {3, 0, 4}, {1, 1, 1}, {3.6f, 0, 4.8f}},
        {"away level",
         {B::APPLY_KICK, B::FRAME_AWAY_LEVEL, {0, 1, 0}, {0, 0, 2}, {}, 0},
         1,
         {0, 5, 2},
         {0, -1, 0},
         {0, -1, 2}},
        {"none", {B::APPLY_NONE, B::FRAME_LEVEL, {0, 0, 0}, {9, 9, 9}, {}, 0}, 1, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {"bad frame", {B::APPLY_KICK, 9, {1, 1, 1}, {1, 1, 1}, {}, 0}, 1, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}},
    };
    // Limited: the kick of 10 is cut to 3, while x has no limit and keeps its 4. Top speed: (3, 4,
    // 0) has length 5 and is halved to 2.5. Away: (3, 0, 4) has length 5, so a kick of 6 gives
    // (3.6, 0, 4.8), and zero multipliers drop the old velocity. Away level: the height of 5 is
    // ignored, so the kick runs along z alone. Bad frame: an unknown frame leaves no velocity at
    // all, although the bounce still counts.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CActor actor;
        // Needed for a bounce to happen at all; the next test shows an actor of another type being
        // refused.
        actor.m_TypeFlags = 8;
        actor.SetPosition(c.position);
        actor.AddPhysics();
        // Physics starts with an immovable mass, so one has to be set before the actor can bounce.
        actor.m_pPhysics->SetMass(c.mass);
        actor.m_pPhysics->m_Velocity = c.velocity;
        B bounce;
        bounce.m_Details = c.details;
        EXPECT_TRUE(bounce.Bounce(bouncer, actor, contact));
        ExpectNearSpin(actor.m_pPhysics->m_Velocity, c.expected);
    }
}

TEST(Bounce, OnlyMovableActorsOfTheTypeAreBouncedAndNudged)
{
    CActor            bouncer;
    CCollision        contact{};
    CBounceBehaviour* bounce = CBounceBehaviour::AddBouncer(bouncer);
    EXPECT_TRUE(bouncer.m_StateFlags & CActor::STATE_HAS_BOUNCER);
    bounce->m_Details.application = CBounceBehaviour::APPLY_KICK;
    bounce->m_Details.kick        = vector3(0, 5, 0);
    bounce->m_NudgeFlags          = 4;
    bounce->m_NudgeStrength       = 0.5f;

    NudgeCount immovable; // mass 1e30: inverse mass 0
    immovable.m_TypeFlags = 8;
    immovable.AddPhysics();
    NudgeCount otherType;
    otherType.m_TypeFlags = 1;
    otherType.AddPhysics();
    otherType.m_pPhysics->SetMass(1.0f);
    NudgeCount held;
    held.m_TypeFlags = 8;
    held.AddPhysics();
    held.m_pPhysics->SetMass(1.0f);
    held.m_PublicSettings |= CActor::PUBLIC_HELD;
    NudgeCount noPhysics;
    noPhysics.m_TypeFlags = 8;
    // Each of the four misses one condition and meets the others: a finite mass, the right type,
    // not being held, and having physics.
    for (NudgeCount* a : {&immovable, &otherType, &held, &noPhysics})
    {
        EXPECT_FALSE(bounce->Bounce(bouncer, *a, contact));
        EXPECT_EQ(a->nudges, 0);
    }
    EXPECT_EQ(immovable.m_pPhysics->m_Velocity, vector3(0, 0, 0));

    NudgeCount ball;
    // One matching type bit is enough: 1 alone was refused above, but 8 | 1 passes.
    ball.m_TypeFlags = 8 | 1;
    ball.AddPhysics();
    ball.m_pPhysics->SetMass(2.0f);
    EXPECT_TRUE(bounce->Bounce(bouncer, ball, contact));
    EXPECT_EQ(ball.nudges, 1);
    EXPECT_EQ(ball.lastMask, 4u);
    EXPECT_EQ(ball.lastStrength, 0.5f);

    // Moving by the kick leaves the velocity to the frame's multipliers.
    CTestGame game;
    {
        // A kick applied as a move is scaled by the game's frame time, so a game has to be
        // installed during the call. 5 * 0.02 gives a movement of 0.1.
        ScopedGame installed(game);
        game.m_FrameTime              = 0.02f;
        bounce->m_Details.application = CBounceBehaviour::APPLY_MOVE;
        ball.m_pPhysics->m_Velocity   = vector3(1, 1, 1);
        bounce->Bounce(bouncer, ball, contact);
    }
    ExpectNearSpin(ball.m_Movement, vector3(0, 5.0f * 0.02f, 0));
    EXPECT_EQ(ball.m_pPhysics->m_Velocity, vector3(0, 0, 0));

    // The wait runs from 0.3 to 0.1 and then stops at 0 instead of going on to -0.1, which is why
    // the last check can be exact.
    bounce->m_WaitTime = 0.3f;
    bounce->Update(bouncer, 0.2f);
    EXPECT_NEAR(bounce->m_WaitTime, 0.1f, 1e-6f);
    bounce->Update(bouncer, 0.2f);
    EXPECT_EQ(bounce->m_WaitTime, 0.0f);
}
