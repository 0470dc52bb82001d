/*
 * Flies single particles through a known sequence of time steps and compares position, velocity,
 * rotation and matrix with results worked out by hand. Most tests fill in a physics definition,
 * let the fixture spawn a particle from it, take one zero-length step for start-up and then
 * integrate equal steps. The placement test goes without that helper, because there Place itself
 * has to do the start-up. Expected values belong to the total time flown, so a change in how a
 * step is integrated shows up as a numeric difference.
 */
#include "ParticleLifeRig.h"

#include <cmath>

namespace
{
class ParticlePhysics : public ::testing::Test
{
protected:
    CPartDef& PhysicsDef(const char* name)
    {
        CPartDef& def = rig.Def(name);
        def.SetFlag(CPartDef::PDF_PHYSICS, true);
        return def;
    }
    // Spawned, advanced once (no physics yet) and then steps of dt.
    CParticle* Run(CPartDef& def, int steps, float dt, const matrix4* at = nullptr)
    {
        CParticle* p = rig.Spawn(def, at);
        // A fatal assertion only compiles in a function returning void, so the failure is recorded
        // here and null goes back to the caller.
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        // Zero time lets start-up happen without using up any flight, so steps * dt is the whole
        // integrated time: 10 steps of 0.1 give one second.
        rig.Step(*p, 0.0f);
        for (int i = 0; i < steps; i++)
            rig.Step(*p, dt);
        return p;
    }
    ParticleLifeRig rig;
};

void ExpectPhysicsVectorNear(const vector3& a, const vector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace

TEST_F(ParticlePhysics, ForcesDragAndSpeedLimits)
{
    struct Row
    {
        const char* name;
        // speed scales the particle's own clock and leaves its velocity alone. A negative
        // maxVelocity means no limit, while zero is a real limit.
        float       speed, drag, mass, maxVelocity, gravityRatio;
        vector3     position, velocity; // after one second of system time in ten steps
    };
    const float g      = -9.81f;
    // With gravity the height needs the half-square term: 5 - 4.905 = 0.095, at a final velocity
    // of 5 - 9.81 = -4.81. Under the zero limit only the first step moves by 0.5; each of the ten
    // adds -0.04905, which leaves 0.0095.
    const Row   rows[] = {
          {"five a second", 1.0f, 0.0f, 1.0f, -1.0f, 0.0f, vector3(0, 5, 0), vector3(0, 5, 0)},
          {"local time", 2.0f, 0.0f, 1.0f, -1.0f, 0.0f, vector3(0, 10, 0), vector3(0, 5, 0)},
          {"drag without mass", 1.0f, 3.0f, 0.0f, -1.0f, 0.0f, vector3(0, 5, 0), vector3(0, 5, 0)},
          {"unlimited", 1.0f, 0.0f, 1.0f, -1.0f, 1.0f, vector3(0, 5 + 0.5f * g, 0), vector3(0, 5 + g, 0)},
          // Each step's displacement stands, then the velocity is zeroed.
          {"limit zero", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, vector3(0, 0.5f + 10 * 0.5f * g * 0.01f, 0), vector3(0, 0, 0)},
    };
    for (const Row& row : rows)
    {
        CPartDef& def      = PhysicsDef(row.name);
        def.m_Velocity     = vector3(0.0f, 5.0f, 0.0f);
        def.m_Speed        = row.speed;
        def.m_Drag         = row.drag;
        def.m_Mass         = row.mass;
        def.m_MaxVelocity  = row.maxVelocity;
        def.m_GravityRatio = row.gravityRatio;
        CParticle* p       = Run(def, 10, 0.1f);
        ASSERT_NE(p, nullptr);
        ExpectPhysicsVectorNear(p->m_Position, row.position, 1e-3f, row.name);
        ExpectPhysicsVectorNear(p->m_Velocity, row.velocity, 1e-3f, row.name);
    }

    // Drag with a mass slows the particle down.
    CPartDef& dragged  = PhysicsDef("dragged");
    dragged.m_Velocity = vector3(0.0f, 5.0f, 0.0f);
    dragged.m_Drag     = 1.0f;
    CParticle* p       = Run(dragged, 10, 0.1f);
    // Only bounds are checked: drag has to take speed away without reversing the motion.
    EXPECT_LT(p->m_Velocity.y, 5.0f);
    EXPECT_GT(p->m_Velocity.y, 0.0f);
}

TEST_F(ParticlePhysics, SpinAboutZAloneKeepsAnExactZMatrixAndAnglesStayWrapped)
{
    CPartDef& def       = PhysicsDef("spin");
    def.m_RotationalVel = vector3(0.0f, 0.0f, 4.0f);
    CParticle* p        = Run(def, 40, 0.1f); // 16 radians
    ASSERT_NE(p, nullptr);
    const matrix4& m = p->m_Matrix;
    // Compared for equality, since a spin about z alone must leave no rounding residue outside the
    // upper two-by-two block, even after 40 steps.
    EXPECT_EQ(m.m[0][2], 0.0f);
    EXPECT_EQ(m.m[1][2], 0.0f);
    EXPECT_EQ(m.m[2][0], 0.0f);
    EXPECT_EQ(m.m[2][1], 0.0f);
    EXPECT_EQ(m.m[2][2], 1.0f);
    EXPECT_GE(p->m_Rotation.roll, 0.0f);
    EXPECT_LT(p->m_Rotation.roll, 6.2831853f);
    // 16 radians are two full turns plus about 3.4336. The cosine and sine below can take the
    // unwrapped angle, as they are periodic.
    EXPECT_NEAR(p->m_Rotation.roll, std::fmod(16.0f, 6.2831853f), 1e-3f);
    EXPECT_NEAR(m.m[0][0], std::cos(16.0f), 1e-3f);
    EXPECT_NEAR(m.m[0][1], std::sin(16.0f), 1e-3f);

    // A spin about x turns the whole matrix, its angles wrapped as well.
    CPartDef& tumble       = PhysicsDef("tumble");
    tumble.m_RotationalVel = vector3(-3.0f, 0.0f, 0.0f);
    CParticle* t           = Run(tumble, 10, 0.1f);
    // A negative spin wraps upwards: -3 becomes about 3.2832.
    EXPECT_NEAR(t->m_Rotation.pitch, 6.2831853f - 3.0f, 1e-3f);
}

TEST_F(ParticlePhysics, StartUpTurnsVelocityIntoTheSpawnFrame)
{
    CPartDef& def  = PhysicsDef("turned");
    def.m_Velocity = vector3(1.0f, 0.0f, 0.0f);
    matrix4 at;
    at.SetRotationZ(1.5707963f); // x becomes y
    at.SetTranslation(vector3(0.0f, 0.0f, 7.0f));
    CParticle* p = Run(def, 10, 0.1f, &at);
    ASSERT_NE(p, nullptr);
    // The matrix both turns and offsets: velocity (1,0,0) becomes (0,1,0), and one second of it
    // from (0,0,7) ends at (0,1,7).
    ExpectPhysicsVectorNear(p->m_Velocity, vector3(0.0f, 1.0f, 0.0f), 2e-3f, "velocity");
    ExpectPhysicsVectorNear(p->m_Position, vector3(0.0f, 1.0f, 7.0f), 1e-3f, "position");
}

TEST_F(ParticlePhysics, PlaceStartsAPhysicsParticleUpOnceAndIgnoresOthers)
{
    CPartDef&  plain = rig.Def("plain");
    CParticle* q     = rig.Spawn(plain);
    ASSERT_NE(q, nullptr);
    const u32 flags = q->m_Flags;
    q->Place(vector3(5.0f, 5.0f, 5.0f), radian3(0.0f, 1.0f, 0.0f), 2.0f);
    EXPECT_EQ(q->m_Flags, flags);
    EXPECT_EQ(q->m_LocalPosition, vector3(0.0f, 0.0f, 0.0f));

    CPartDef& def  = PhysicsDef("placed");
    def.m_Velocity = vector3(0.0f, 0.0f, 1.0f);
    CParticle* p   = rig.Spawn(def);
    ASSERT_NE(p, nullptr);
    p->Place(vector3(1.0f, 2.0f, 3.0f), radian3(0.0f, 1.5707963f, 0.0f), 2.0f);
    EXPECT_TRUE(p->m_Flags & CParticle::PF_ADVANCED);
    EXPECT_TRUE(p->m_Flags & CParticle::PF_PHYSICS_INIT);
    EXPECT_FALSE(p->m_Flags & CParticle::PF_HAS_SPAWN_MATRIX);
    EXPECT_EQ(p->m_Position, vector3(1.0f, 2.0f, 3.0f));
    // A quarter turn of yaw takes +z to +x, and the scale of 2 doubles the length.
    ExpectPhysicsVectorNear(p->m_Velocity, vector3(2.0f, 0.0f, 0.0f), 2e-3f, "turned by the yaw and scaled");
    EXPECT_NEAR(p->m_Rotation.yaw, 1.5707963f, 1e-4f);

    // The next advance is a normal one: the velocity is not turned again.
    rig.Step(*p, 0.5f);
    ExpectPhysicsVectorNear(p->m_Velocity, vector3(2.0f, 0.0f, 0.0f), 2e-3f, "after an advance");
    ExpectPhysicsVectorNear(p->m_LocalPosition, vector3(2.0f, 2.0f, 3.0f), 1e-3f, "moved half a second");

    p->AddVelocity(vector3(0.0f, 1.0f, 0.0f));
    // The push is added as given: y ends at 1, where the placement scale would have made it 2.
    ExpectPhysicsVectorNear(p->m_Velocity, vector3(2.0f, 1.0f, 0.0f), 2e-3f, "pushed");
}
