#include "PhysicsTestSupport.h"
#include "collision/AngularPhysics.h"
#include "collision/physics/TumblingPhysics.h"

TEST(BasicPhysics, MassAndSpeedLimit)
{
    const struct
    {
        float set, mass, inverse;
    } cases[] = {{0.0f, 0.0f, 1e30f}, {-3.0f, 0.0f, 1e30f}, {2e30f, 1e30f, 0.0f}, {4.0f, 4.0f, 0.25f}};
    for (const auto& k : cases)
    {
        CBasicPhysics p;
        p.SetMass(k.set);
        EXPECT_EQ(p.m_Mass, k.mass) << k.set;
        EXPECT_EQ(p.m_InverseMass, k.inverse) << k.set;
    }
    CBasicPhysics p;
    EXPECT_EQ(p.m_MaxSpeed, 100.0f);
    p.m_MaxSpeed = 5.0f;
    p.m_Velocity = vector3(3.0f, 4.0f, 0.0f); // exactly at the limit
    p.CorrectSpeed();
    EXPECT_EQ(p.m_Velocity.x, 3.0f);
    p.m_Velocity = vector3(0.0f, 0.0f, 10.0f);
    p.CorrectSpeed();
    EXPECT_FLOAT_EQ(p.m_Velocity.z, 5.0f);
}

TEST(BasicPhysics, BouncingBackOffASurface)
{
    PhysicsWorld  world(0.5f);
    const vector3 up(0.0f, 1.0f, 0.0f);
    CBasicPhysics p;
    p.SetMass(1.0f);
    p.m_GravityEffect = 1.0f;

    // Moving along the surface keeps the normal part; into it with e = 0
    // loses it (a resting other passes nothing on).
    p.m_Velocity = vector3(2.0f, 0.0f, 0.0f);
    EXPECT_EQ(p.BounceBack(nullptr, up, 0.0f, 0.0f), 0.0f);
    ExpectNear(p.m_Velocity, vector3(2.0f, 0.0f, 0.0f));
    CBasicPhysics rest;
    p.m_Velocity = vector3(2.0f, -3.0f, 0.0f);
    p.BounceBack(&rest, up, 0.0f, 0.0f);
    ExpectNear(p.m_Velocity, vector3(2.0f, 0.0f, 0.0f));

    // Restitution reflects, friction slows the tangent by mu * load * dt
    // (0.5 * 9.8 * 0.5 = 2.45) but never reverses it.
    p.m_Velocity = vector3(3.0f, -2.0f, 0.0f);
    EXPECT_EQ(p.BounceBack(nullptr, up, 0.5f, 0.5f), 0.5f);
    ExpectNear(p.m_Velocity, vector3(0.55f, 1.0f, 0.0f));
    p.m_Velocity = vector3(1.0f, -2.0f, 0.0f);
    p.BounceBack(nullptr, up, 0.5f, 0.0f);
    ExpectNear(p.m_Velocity, vector3(0.0f, 0.0f, 0.0f));

    // A moving other passes on e times its normal motion.
    CBasicPhysics lift;
    lift.m_Velocity = vector3(0.0f, 2.0f, 0.0f);
    p.m_Velocity    = vector3(0.0f, -1.0f, 0.0f);
    p.BounceBack(&lift, up, 0.0f, 0.5f);
    ExpectNear(p.m_Velocity, vector3(0.0f, 1.5f, 0.0f));
}

TEST(BasicPhysics, NudgeExchangesMomentum)
{
    PhysicsWorld  world;
    const vector3 n(1.0f, 0.0f, 0.0f); // from B toward A
    CBasicPhysics a, b;
    a.SetMass(2.0f);
    b.SetMass(2.0f);

    // Equal masses head-on swap their normal speeds, A's scaled by e.
    a.m_Velocity = vector3(-1.0f, 0.0f, 0.0f);
    b.m_Velocity = vector3(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(a.Nudge(b, n, 0.0f, 0.5f), 0.5f);
    ExpectNear(a.m_Velocity, vector3(0.5f, 0.0f, 0.0f));
    ExpectNear(b.m_Velocity, vector3(-1.0f, 0.0f, 0.0f));

    // A light B leaves A still moving into the contact: -1.
    b.SetMass(0.5f);
    a.m_Velocity = vector3(-2.0f, 0.0f, 0.0f);
    b.m_Velocity = vector3(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(a.Nudge(b, n, 0.0f, 1.0f), -1.0f);
    ExpectNear(a.m_Velocity, vector3(-1.2f, 0.0f, 0.0f));
    ExpectNear(b.m_Velocity, vector3(-3.2f, 0.0f, 0.0f));

    // Leaving the contact: nothing.
    a.m_Velocity = vector3(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(a.Nudge(b, n, 0.0f, 1.0f), 0.0f);
    ExpectNear(a.m_Velocity, vector3(1.0f, 0.0f, 0.0f));

    // An immovable A bounces B away fully; against an immovable B, A bounces.
    CBasicPhysics wall;
    b.m_Velocity = vector3(2.0f, 0.0f, 0.0f);
    EXPECT_EQ(wall.Nudge(b, n, 0.0f, 0.0f), 0.0f);
    ExpectNear(b.m_Velocity, vector3(-2.0f, 0.0f, 0.0f));
    a.m_Velocity = vector3(-2.0f, 0.0f, 0.0f);
    EXPECT_EQ(a.Nudge(wall, n, 0.0f, 0.25f), 0.25f);
    ExpectNear(a.m_Velocity, vector3(0.5f, 0.0f, 0.0f));
}

TEST(AngularPhysics, AxesSpringsFrictionAndLimits)
{
    CAngularPhysics p;
    p.SetSpringX(X_PI / 2.0f);
    EXPECT_FLOAT_EQ(p.m_Spring[0], 1.0f);
    EXPECT_FLOAT_EQ(p.SpringX(), X_PI / 2.0f);
    p.SetMaxSpeedY(-1.0f);
    EXPECT_FLOAT_EQ(p.m_MaxSpeed[1], X_PI * 2.0f);

    // An axis without inertia is not simulated, but its torque is cleared
    // and its speed clamped.
    CAngularPhysics q;
    q.m_Velocity[2] = 100.0f;
    q.m_Torque[2]   = 5.0f;
    q.Update(radian3(0.0f, 0.0f, 1.0f), 0.1f);
    EXPECT_EQ(q.m_Torque[2], 0.0f);
    EXPECT_FLOAT_EQ(q.m_Velocity[2], X_PI * 2.0f);

    // A positive spring pulls toward rest; friction stops at 0.
    CAngularPhysics s;
    s.m_Inertia[0] = 2.0f;
    s.m_Spring[0]  = 4.0f;
    s.Update(radian3(0.5f, 0.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(s.m_Velocity[0], -0.5f); // T = -4 * 0.5 * 0.5, / 2
    s.m_Spring[0]   = 0.0f;
    s.m_Friction[0] = 10.0f;
    s.Update(radian3(0.5f, 0.0f, 0.0f), 0.5f);
    EXPECT_EQ(s.m_Velocity[0], 0.0f);

    // A negative spring adds nothing on a frame that already has torque.
    CAngularPhysics n;
    n.m_Inertia[1] = 1.0f;
    n.m_Spring[1]  = -2.0f;
    n.m_Torque[1]  = 0.3f;
    n.Update(radian3(0.0f, 1.0f, 0.0f), 0.1f);
    EXPECT_FLOAT_EQ(n.m_Velocity[1], 0.3f);
    n.Update(radian3(0.0f, 1.0f, 0.0f), 0.1f); // now T = -0.2, damped while moving away
    EXPECT_FLOAT_EQ(n.m_Velocity[1], 0.3f * 0.98f - 0.2f * 0.8f);

    // Past the upper limit, nearer to it than to the lower: bounced back.
    CAngularPhysics l;
    l.m_Inertia[0]       = 1.0f;
    l.m_PositiveLimit[0] = 0.5f;
    l.m_NegativeLimit[0] = 0.5f;
    l.m_LimitBounce[0]   = 0.5f;
    l.m_Velocity[0]      = 2.0f;
    l.Update(radian3(0.6f, 0.0f, 0.0f), 0.1f);
    EXPECT_FLOAT_EQ(l.m_Velocity[0], -1.0f);
    l.Update(radian3(0.4f, 0.0f, 0.0f), 0.1f); // inside the limits
    EXPECT_FLOAT_EQ(l.m_Velocity[0], -1.0f);
}

TEST(TumblingPhysics, TurnsAboutAWorldAxisWithoutCollision)
{
    CActor            a;
    CTumblingPhysics* t = CTumblingPhysics::AddTumblingPhysics(a);
    EXPECT_EQ(CTumblingPhysics::AddTumblingPhysics(a), t);
    a.SetRotations(0.0f, X_PI / 2.0f, 0.0f);
    t->m_Axis  = vector3(1.0f, 0.0f, 0.0f);
    t->m_Speed = X_PI; // half a turn a second
    t->Update(a, 0.5f);
    // A quarter turn about world X after the quarter yaw: forward (0, 0, -1)
    // yawed to (-1, 0, 0) stays on the X axis.
    const vector3 f = a.ForwardInWorld();
    ExpectNear(f, vector3(-1.0f, 0.0f, 0.0f), 1e-4f);
    const vector3 up = a.UpwardInWorld();
    ExpectNear(up, vector3(0.0f, 0.0f, 1.0f), 1e-4f);

    a.m_PublicSettings |= CActor::PUBLIC_HELD;
    t->Update(a, 0.5f);
    ExpectNear(a.UpwardInWorld(), vector3(0.0f, 0.0f, 1.0f), 1e-4f);
}
