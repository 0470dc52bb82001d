/*
 * Checks what a particle takes from its definition and spawn record at birth, and how it dies.
 * Each particle is a local object spawned straight from a CSpawnParticle, with no particle system
 * behind it. Spawning counts it on its definition and, if it has one, its parent;
 * RemoveParticleReferences undoes that and must run while both still exist. The tests therefore
 * declare the rig, then any parent, then the particle, since locals are destroyed in reverse
 * order.
 */
#include "base/x_random.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/SpawnParticle.h"

#include <gtest/gtest.h>

namespace
{
// A particle that counts the actor notices its death sends.
class CountingParticle : public CParticle
{
public:
    // Does not call the base, so the count is the notice's only effect.
    void TellActorWeDied() override { ++deaths; }
    ~CountingParticle() override
    {
        // Without a definition there is nothing to let go of.
        if (m_pPartDef)
            RemoveParticleReferences();
    }
    int deaths = 0;
};

struct LifeRig
{
    // A fixed seed makes the random draws the same on each run.
    LifeRig() : def("mote") { x_srand(77); }
    // Spawned without a system or parent.
    void Spawn(CParticle& p)
    {
        CSpawnParticle r;
        r.m_pPartDef = &def;
        p.Spawn(r);
    }
    CPartDef def;
};
} // namespace

TEST(ParticleLifeCycle, LifeSpanMassAndGravityFollowTheDefinition)
{
    // Gravity is -9.81 times the ratio times the mass, so the last row wants -9.81 * 0.5 * 1. The
    // first two rows show that it is worked out without the physics flag as well.
    struct Case
    {
        float lifespan, randLifespan, mass, gravityRatio;
        bool  physics;
        float wantLife, wantMass, wantGravity;
    } cases[] = {
        {-1.0f, 5.0f, 2.0f, 1.0f, false, 10000000.0f, 2.0f, -9.81f * 2.0f}, // endless whatever the spread
        {3.0f, 0.0f, -1.0f, 1.0f, false, 3.0f, 0.0f, 0.0f},                 // negative mass raised to 0
        {2.0f, 0.0f, 1.0f, 0.5f, true, 2.0f, 1.0f, -9.81f * 0.5f},
    };
    for (const Case& c : cases)
    {
        LifeRig rig;
        rig.def.m_Lifespan     = c.lifespan;
        rig.def.m_RandLifespan = c.randLifespan;
        rig.def.m_Mass         = c.mass;
        rig.def.m_GravityRatio = c.gravityRatio;
        rig.def.SetFlag(CPartDef::PDF_PHYSICS, c.physics);
        CountingParticle p;
        rig.Spawn(p);
        EXPECT_TRUE(p.IsAlive());
        EXPECT_EQ(p.m_Life, c.wantLife) << c.lifespan;
        EXPECT_EQ(p.m_Mass, c.wantMass) << c.lifespan;
        EXPECT_NEAR(p.m_Gravity, c.wantGravity, 1e-5f) << c.lifespan;
        EXPECT_EQ(p.m_AnimTexture, -1);
        // Each case has a rig of its own, so its definition counts this particle alone.
        EXPECT_EQ(p.m_pPartDef->m_LiveCount, 1);
    }
}

TEST(ParticleLifeCycle, RandomValuesAreDrawnOnceAndAgainOnRespawn)
{
    LifeRig          rig;
    CountingParticle p;
    rig.Spawn(p);
    const float a = p.GetRandomValue1();
    // The first read draws and stores the value; the second must return the stored one.
    EXPECT_EQ(a, p.GetRandomValue1());
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 65533.0f / 65534.0f);
    // A stored draw reads back as its fraction of 65534.
    p.m_RandomValue2 = 65533;
    EXPECT_NEAR(p.GetRandomValue2(), 65533.0f / 65534.0f, 1e-6f);
    // The first life's references go before the same object is spawned again.
    p.RemoveParticleReferences();
    rig.Spawn(p);
    // 0xFFFF, or 65535, means not drawn yet. It lies above the largest draw, 65533, so no real
    // draw can be taken for it.
    EXPECT_EQ(p.m_RandomValue1, 0xFFFF);
    EXPECT_EQ(p.m_RandomValue2, 0xFFFF);
}

TEST(ParticleLifeCycle, EmitFractionSpreadsTheIndexOverTheSiblings)
{
    // The fraction is the index over the count less one: index 3 of 5 gives 3 / 4 = 0.75. A count
    // of one would divide by zero, so the result there is 0. The third row has no emitted count
    // and takes its 5 from the ghosts.
    struct Case
    {
        int   ghosts, emitted, index;
        float want;
    } cases[] = {
        {0, 5, 3, 0.75f},
        {0, 1, 0, 0.0f},
        {5, 0, 3, 0.75f}, // ghosts count first
        {0, 0, 2, 0.0f},  // no parent's count, one child: itself
    };
    for (const Case& c : cases)
    {
        LifeRig rig;
        rig.def.m_GhostCount = c.ghosts;
        CEmit parent;
        parent.m_EmittedCount = c.emitted;
        CountingParticle p;
        CSpawnParticle   r;
        r.m_pPartDef  = &rig.def;
        r.m_pParent   = &parent;
        r.m_EmitIndex = c.index;
        p.Spawn(r);
        // One more than the parent, which was itself never spawned from another.
        EXPECT_EQ(p.m_Generation, 1);
        EXPECT_FLOAT_EQ(p.m_EmitFraction, c.want) << c.ghosts << " " << c.emitted << " " << c.index;
        // Done by hand because the destructor would run only after the parent's child count is
        // read.
        p.RemoveParticleReferences();
        EXPECT_EQ(parent.GetChildCount(), 0);
    }
}

TEST(ParticleLifeCycle, KillRemoveAndKillAllOfTypeEndALivingParticleOnce)
{
    LifeRig          rig;
    CountingParticle p;
    rig.Spawn(p);
    // The hash is compared with the definition's name, "mote" in this rig, and the return value is
    // the number of particles ended.
    EXPECT_EQ(p.KillAllOfType(CStringHash("other")), 0);
    EXPECT_TRUE(p.IsAlive());
    p.Kill();
    // The second call finds the particle dead and must not send the notice again.
    p.Kill();
    EXPECT_FALSE(p.IsAlive());
    EXPECT_EQ(p.deaths, 1);
    // On a dead particle Remove only marks it.
    p.Remove();
    EXPECT_EQ(p.deaths, 1);
    EXPECT_TRUE(p.m_Flags & CParticle::PF_REMOVED);

    CountingParticle q;
    rig.Spawn(q);
    EXPECT_EQ(q.KillAllOfType(CStringHash("mote")), 1);
    EXPECT_FALSE(q.IsAlive());
    EXPECT_EQ(q.deaths, 1);
}

TEST(ParticleLifeCycle, DirectionIsAFreePhysicsParticlesUnitVelocity)
{
    // The second row has length 5, so (0, 3, 4) becomes (0, 0.6, 0.8). The last row has the same
    // velocity without the flag, so the flag alone decides. The third guards against a tiny
    // velocity being taken for rest: its squared length is only about 1e-10.
    struct Case
    {
        bool    physics;
        vector3 velocity;
        bool    found;
        vector3 want;
    } cases[] = {
        {true, {0, 0, 0}, false, {0, 0, 0}},      // at rest
        {true, {0, 3, 4}, true, {0, 0.6f, 0.8f}}, // normalised
        {true, {1e-5f, 0, 0}, true, {1, 0, 0}},   // tiny, scaled up first
        {false, {0, 3, 4}, false, {0, 0, 0}},     // no physics, no direction
    };
    for (const Case& c : cases)
    {
        LifeRig rig;
        rig.def.SetFlag(CPartDef::PDF_PHYSICS, c.physics);
        CountingParticle p;
        rig.Spawn(p);
        p.m_Velocity = c.velocity;
        vector3 d(0, 0, 0);
        ASSERT_EQ(p.Direction(d), c.found) << c.velocity.x << " " << c.velocity.y;
        // Rows without a direction check only the return value; their wanted vectors are never
        // compared.
        if (c.found)
        {
            EXPECT_NEAR(d.x, c.want.x, 1e-5f);
            EXPECT_NEAR(d.y, c.want.y, 1e-5f);
            EXPECT_NEAR(d.z, c.want.z, 1e-5f);
        }
    }
}

TEST(ParticleLifeCycle, TheRecordSpawnsRelativeAndClearKeepsTheFollowSettings)
{
    // The fields get values other than those Clear sets, so what it keeps can be told from what it
    // resets. A record can thus be cleared and used again for the same followed actor, but its
    // flags must be set anew.
    CSpawnParticle r;
    r.m_Vars.m_Follow   = 1;
    r.m_Vars.m_HotPoint = 3;
    r.m_Vars.m_Flags    = 9;
    r.m_EmitIndex       = 4;
    r.Clear(2.5f);
    EXPECT_EQ(r.m_Time, 2.5f);
    EXPECT_EQ(r.m_EmitIndex, 0);
    EXPECT_EQ(r.m_PositionRelative, 1);
    EXPECT_EQ(r.m_AdvanceAtSpawn, 1);
    EXPECT_EQ(r.m_Vars.m_Follow, 1);
    EXPECT_EQ(r.m_Vars.m_HotPoint, 3);
    EXPECT_EQ(r.m_Vars.m_Flags, 0u);
}
