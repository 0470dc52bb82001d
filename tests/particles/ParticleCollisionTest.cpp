/*
 * Checks how moving particles meet boxes in a level, and whether a decal fits the surface it
 * landed on. The fixture lays a floor, and its helpers define a physics particle and drop it with
 * its first advance already used up. Tests hang callbacks on the collision cause; while these run,
 * the level's current collision points at the hit being handled, and bounces and kills made there
 * decide how the rest of the movement goes. Tests that set that pointer themselves must clear it
 * before their local collision is gone.
 */
#include "ParticleLifeRig.h"

namespace
{
void ExpectCollisionVectorNear(const vector3& a, const vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// A floor 20 units square whose top is at y = 0.
class ParticleCollision : public ::testing::Test
{
protected:
    // AddBox takes a centre and half extents: -0.5 + 0.5 puts the top at 0, and the half width of
    // 10 gives 20 units.
    void SetUp() override { floor = rig.world.AddBox(vector3(0.0f, -0.5f, 0.0f), vector3(10.0f, 0.5f, 10.0f)); }
    // A physics particle at the point with a velocity and gravity ratio,
    // a ray (no collision radius).
    CPartDef& Faller(const char* name, const vector3& velocity, float gravityRatio)
    {
        CPartDef& def      = rig.Def(name);
        def.m_Velocity     = velocity;
        def.m_GravityRatio = gravityRatio;
        def.m_TextureScale = vector3(1.0f, 1.0f, 1.0f);
        def.SetFlag(CPartDef::PDF_PHYSICS, true);
        return def;
    }
    // The first advance never moves a particle, so it is spent here on a step of no length and the
    // caller's next step is the first to move. The null check is an EXPECT because the ASSERT
    // macros return without a value and cannot be used in a function that returns one.
    CParticle* Drop(CPartDef& def, const vector3& from)
    {
        const matrix4 at = ParticleLifeRig::At(from);
        CParticle*    p  = rig.Spawn(def, &at);
        EXPECT_NE(p, nullptr);
        if (p)
            rig.Step(*p, 0.0f);
        return p;
    }
    // The bounce link event's call, with the collision being handled.
    static void     Bounce(CParticle& p, float nm, float tm) { p.BounceEvent(p.Level()->m_pCurrentCollision, nm, tm); }
    ParticleLifeRig rig;
    CActor*         floor = nullptr;
};
} // namespace

TEST_F(ParticleCollision, WithoutACollisionLinkNothingIsSwept)
{
    CParticle* p = Drop(Faller("ghost", vector3(0.0f, -10.0f, 0.0f), 0.0f), vector3(0.0f, 2.0f, 0.0f));
    rig.Step(*p, 1.0f);
    // The fall of 10 from y = 2 ends at -8, straight through the floor at 0, because the
    // definition has no link for the collision cause.
    EXPECT_NEAR(p->m_Position.y, -8.0f, 1e-4f);
}

TEST_F(ParticleCollision, AHitWithoutABounceGoesJustPastTheContactAndSweepsOn)
{
    CPartDef&          def = Faller("slider", vector3(0.0f, -10.0f, 0.0f), 0.0f);
    std::vector<float> fractions;
    // Stands for a collision already being handled when the advance begins. Only its address
    // matters: the links must see a different one, and this one must be back afterwards.
    const CCollision   outside{};
    rig.world.level.m_pCurrentCollision = &outside;
    ParticleLifeRig::OnCause(def, CAUSE_COLLISION,
                             [&](CParticle& p)
                             {
                                 const CCollision* c = p.Level()->m_pCurrentCollision;
                                 ASSERT_NE(c, &outside);
                                 fractions.push_back(c->m_Contact.m_Time);
                                 EXPECT_EQ(c->m_Target, floor);
                                 EXPECT_NEAR(p.m_Position.y, 0.0f, 0.02f)
                                     << "at the contact (the box keeps a thin skin) while the links run";
                                 EXPECT_TRUE(p.m_Flags & CParticle::PF_BUSY);
                             });
    CParticle* p = Drop(def, vector3(0.0f, 2.0f, 0.0f));
    rig.Step(*p, 1.0f);
    ASSERT_EQ(fractions.size(), 1u) << "the floor is ignored once hit";
    // The floor is 2 units down a movement of 10, so contact comes at 0.2 of it. The remaining 0.8
    // carries the particle on to -8.
    EXPECT_NEAR(fractions[0], 0.2f, 0.002f);
    EXPECT_NEAR(p->m_Position.y, -8.0f, 1e-3f);
    EXPECT_EQ(rig.world.level.m_pCurrentCollision, &outside) << "restored after the hit";
    ExpectCollisionVectorNear(rig.system.m_LastCollisionNormal, vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(p->m_Flags & CParticle::PF_BUSY);
    // The rig outlives this test body but the local collision does not, so the pointer must not
    // stay.
    rig.world.level.m_pCurrentCollision = nullptr;
}

TEST_F(ParticleCollision, BouncesOnTheFloorRestOnlyWhenTheyLoseSpeed)
{
    struct Row
    {
        const char* name;
        float       nm, tm;
        bool        rests;
    };
    // The factors scale the speed along the normal and along the surface. At 1 nothing is lost and
    // the particle bounces on for the whole run; at 0.5 each bounce halves the speed until it
    // rests.
    for (const Row& row : {Row{"elastic", 1.0f, 1.0f, false}, Row{"damped", 0.5f, 0.5f, true}})
    {
        CPartDef& def = Faller(row.name, vector3(1.0f, 0.0f, 0.0f), 1.0f);
        ParticleLifeRig::OnCause(def, CAUSE_COLLISION, [nm = row.nm, tm = row.tm](CParticle& p) { Bounce(p, nm, tm); });
        CParticle* p      = Drop(def, vector3(0.0f, 2.0f, 0.0f));
        float      lowest = 2.0f;
        // Five seconds in all. The fall of 2 units takes about 0.64 seconds, and with each bounce
        // half as long as the one before, the damped particle is done after about 1.9. The elastic
        // one drifts 5 units sideways, still on a floor that reaches 10.
        for (int i = 0; i < 300; i++)
        {
            rig.Step(*p, 1.0f / 60.0f);
            lowest = std::min(lowest, p->m_Position.y);
        }
        EXPECT_GT(lowest, -0.01f) << row.name << ": never through the floor";
        const bool still = p->m_Velocity == vector3(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(still, row.rests) << row.name;
        if (row.rests)
        {
            EXPECT_EQ(p->m_Gravity, 0.0f) << "rests for good";
            const vector3 at = p->m_Position;
            // A long step would show any gravity left over as movement.
            rig.Step(*p, 0.5f);
            EXPECT_EQ(p->m_Position, at);
        }
    }
}

TEST_F(ParticleCollision, OneBouncePerHit)
{
    // The step covers 1 unit: 0.5 down to the floor and 0.5 back up. A second reflection would
    // turn the velocity down again, so an upward 10 shows that the second call on the same hit did
    // nothing.
    CPartDef& def = Faller("twice", vector3(0.0f, -10.0f, 0.0f), 0.0f);
    ParticleLifeRig::OnCause(def, CAUSE_COLLISION,
                             [&](CParticle& p)
                             {
                                 Bounce(p, 1.0f, 1.0f);
                                 Bounce(p, 1.0f, 1.0f);
                             });
    CParticle* p = Drop(def, vector3(0.0f, 0.5f, 0.0f));
    rig.Step(*p, 0.1f);
    ExpectCollisionVectorNear(p->m_Velocity, vector3(0.0f, 10.0f, 0.0f));
    EXPECT_NEAR(p->m_Position.y, 0.5f, 0.05f) << "down to the floor and up the rest";
}

TEST_F(ParticleCollision, AKillInTheLinksStopsTheParticleAtTheContact)
{
    CPartDef& def = Faller("fragile", vector3(0.0f, 0.0f, 0.0f), 0.0f);
    ParticleLifeRig::OnCause(def, CAUSE_COLLISION, [](CParticle& p) { p.Kill(); });
    CParticle* p       = Drop(def, vector3(0.0f, 1.0f, 0.0f));
    p->m_LocalPosition = vector3(0.0f, 1.0f, 0.0f);
    // The displacement is set by hand and SetNewPhyPos called directly, to test the sweep without
    // the rest of an advance. The move would end at y = -2, but the kill leaves the particle at
    // the contact, a third of the way.
    p->m_Displacement  = vector3(0.0f, -3.0f, 0.0f);
    EXPECT_EQ(p->SetNewPhyPos(0.1f), 1);
    EXPECT_FALSE(p->IsAlive());
    EXPECT_NEAR(p->m_LocalPosition.y, 0.0f, 0.01f);
}

TEST(ParticleCollisionNoPhysics, ReportsUpToFiveHitsAndPassesThrough)
{
    struct Row
    {
        int boards, hits;
    };
    for (const Row& row : {Row{2, 2}, Row{7, 5}})
    {
        // Each row has its own rig, without the fixture's floor, so boards from one row cannot add
        // hits to the next.
        ParticleLifeRig local;
        // Seven boards lie from y = 1.5 down to -1.5. The fall of 4.905 from y = 2 ends at -2.905,
        // past them all, so it is the limit of five that stops the reports and not the distance.
        for (int i = 0; i < row.boards; i++)
            local.world.AddBox(vector3(0.0f, 1.5f - 0.5f * float(i), 0.0f), vector3(1.0f, 0.05f, 1.0f));
        CPartDef& def      = local.Def("falling spark");
        def.m_GravityRatio = 1.0f;
        def.m_TextureScale = vector3(1.0f, 1.0f, 1.0f);
        int hits           = 0;
        ParticleLifeRig::OnCause(def, CAUSE_COLLISION, [&](CParticle&) { ++hits; });
        const matrix4 at = ParticleLifeRig::At(vector3(0.0f, 2.0f, 0.0f));
        CParticle*    p  = local.Spawn(def, &at);
        ASSERT_NE(p, nullptr);
        local.Step(*p, 0.0f);
        local.Step(*p, 1.0f);
        EXPECT_EQ(hits, row.hits) << row.boards;
        EXPECT_NEAR(p->m_Position.y, 2.0f - 0.5f * 9.81f, 1e-3f) << "its movement is its own";
    }
}

TEST_F(ParticleCollision, ADecalFitsOnlyWhereEveryCornerIsSupported)
{
    // The table top is at y = 1 and spans x from 19 to 21, well clear of the floor, which cannot
    // support a corner here.
    CActor*   table    = rig.world.AddBox(vector3(20.0f, 0.5f, 0.0f), vector3(1.0f, 0.5f, 1.0f));
    CPartDef& def      = rig.Def("decal");
    def.m_TextureScale = vector3(1.0f, 1.0f, 1.0f);
    CParticle* p       = rig.Spawn(def);
    ASSERT_NE(p, nullptr);
    struct Row
    {
        float x;
        bool  withActor, outside;
    };
    // At x = 20 the decal lies wholly on the table. At 20.8 and 19.2 only 0.2 remains to the edge,
    // so corners hang over and the result is true. The last two rows leave the target null and
    // expect the same answers.
    const Row rows[] = {
        {20.0f, true, false}, {20.8f, true, true}, {19.2f, true, true}, {20.0f, false, false}, {20.8f, false, true}};
    for (const Row& row : rows)
    {
        CCollision c{};
        c.m_Contact.m_Point                 = vector3(row.x, 1.0f, 0.0f);
        c.m_Contact.m_Normal                = vector3(0.0f, 1.0f, 0.0f);
        c.m_Movement                        = vector3(0.0f, -1.0f, 0.0f);
        c.m_Target                          = row.withActor ? table : nullptr;
        rig.world.level.m_pCurrentCollision = &c;
        EXPECT_EQ(p->ClipToCollisionSurface(), row.outside) << row.x << (row.withActor ? " on the table" : " level");
    }
    // The collisions above were local to each pass of the loop, so the level must not keep the
    // address of the last one.
    rig.world.level.m_pCurrentCollision = nullptr;
}
