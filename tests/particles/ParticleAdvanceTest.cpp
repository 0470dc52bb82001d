/*
 * Drives single particles through spawn and repeated advances, and checks what each advance does
 * to age, flags, position and matrices. Every test gets a fresh rig from the fixture, fills in a
 * definition, spawns from it and then steps the particle by hand, so the order of steps is part of
 * each test. The first advance is special throughout: it escapes culling, raises the begin cause,
 * places the particle without moving it and records no previous matrix. Later advances age the
 * particle, move it or kill it.
 */
#include "ParticleLifeRig.h"

namespace
{
class ParticleAdvance : public ::testing::Test
{
protected:
    void            PlaceCamera(const vector3& where) { rig.system.SetCamera(ParticleLifeRig::At(where)); }
    ParticleLifeRig rig;
};
} // namespace

TEST_F(ParticleAdvance, NearCullingComparesTheSquaredDistanceAndSparesTheFirstAdvance)
{
    CPartDef& def     = rig.Def("near");
    def.m_VisibleNear = 4.0f; // 2 units
    CParticle* p      = rig.Spawn(def);
    ASSERT_NE(p, nullptr);
    // One unit away is inside the near limit, so only the exemption for the first advance lets
    // this step through.
    PlaceCamera(vector3(0.0f, 0.0f, 1.0f));
    rig.Step(*p, 0.1f);
    EXPECT_TRUE(p->m_Flags & CParticle::PF_ADVANCED) << "the first advance is never culled";

    struct Row
    {
        float distance;
        bool  updated;
    };
    const float aged = p->m_Age;
    // The squares are 3.61 and 4.41, on either side of the limit of 4. Compared unsquared with 4,
    // both distances would be culled and the second row would fail.
    for (const Row& row : {Row{1.9f, false}, Row{2.1f, true}})
    {
        PlaceCamera(vector3(0.0f, 0.0f, row.distance));
        const float before = p->m_Age;
        rig.Step(*p, 0.1f);
        EXPECT_EQ((p->m_Flags & CParticle::PF_UPDATED) != 0, row.updated) << row.distance;
        EXPECT_EQ(p->m_Age != before, row.updated) << "a culled particle does not age";
    }
    EXPECT_GT(p->m_Age, aged);

    // Culling switched off, the near particle advances.
    rig.system.m_CullParticles = 0;
    PlaceCamera(vector3(0.0f, 0.0f, 1.0f));
    rig.Step(*p, 0.1f);
    EXPECT_TRUE(p->m_Flags & CParticle::PF_UPDATED);
}

// Local time is the step multiplied by m_Speed, so each step of 0.25 adds 0.5 to the age. The ages
// run 0, 0.5, 1.0 and then 1.02, and only the last is beyond the lifespan of 1. Quarters are exact
// in floating point, so the age lands on 1.0 itself and tests the boundary.
TEST_F(ParticleAdvance, LifeIsMeasuredInLocalTimeAndADeathStopsTheAdvance)
{
    CPartDef& def  = rig.Def("short");
    def.m_Lifespan = 1.0f;
    def.m_Speed    = 2.0f;
    CParticle* p   = rig.Spawn(def);
    ASSERT_NE(p, nullptr);
    rig.Step(*p, 0.0f);
    rig.Step(*p, 0.25f);
    rig.Step(*p, 0.25f); // age 1.0: not beyond the life yet
    EXPECT_TRUE(p->IsAlive());
    EXPECT_FLOAT_EQ(p->m_PrevAge, 1.0f);
    rig.Step(*p, 0.01f);
    EXPECT_FALSE(p->IsAlive());
    // The previous age still holds the 1.0 of the last step survived, so the killing step ended
    // before it was written again.
    EXPECT_FLOAT_EQ(p->m_PrevAge, 1.0f) << "nothing after the kill ran";
}

TEST_F(ParticleAdvance, TheFirstAdvanceRaisesTheBeginCauseOnceAndDoesNotMove)
{
    CPartDef& def  = rig.Def("begin");
    def.m_Velocity = vector3(0.0f, 5.0f, 0.0f);
    def.SetFlag(CPartDef::PDF_PHYSICS, true);
    int begins = 0;
    ParticleLifeRig::OnCause(def, CAUSE_BEGIN, [&](CParticle&) { ++begins; });
    const matrix4 at = ParticleLifeRig::At(vector3(1.0f, 2.0f, 3.0f));
    CParticle*    p  = rig.Spawn(def, &at);
    ASSERT_NE(p, nullptr);
    // With physics, half a second at velocity 5 would have raised y from 2 to 4.5. The position
    // must still be the spawn point.
    rig.Step(*p, 0.5f);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(p->m_Position, vector3(1.0f, 2.0f, 3.0f)) << "no physics on the first advance";
    rig.Step(*p, 0.5f);
    rig.Step(*p, 0.5f);
    EXPECT_EQ(begins, 1);
    EXPECT_GT(p->m_Position.y, 2.0f);
}

TEST_F(ParticleAdvance, FormulaChannelsBuildTheLocalMatrixOnTheBase)
{
    struct Row
    {
        const char* name;
        bool        withSpawnMatrix;
        vector3     expected;
    };
    // The formula gives a local y of 3 in both rows. Without a spawn matrix local and world
    // positions agree; with one, the base adds its x of 10.
    for (const Row& row :
         {Row{"free", false, vector3(0.0f, 3.0f, 0.0f)}, Row{"based", true, vector3(10.0f, 3.0f, 0.0f)}})
    {
        CPartDef& def    = rig.Def(row.name);
        def.m_FormulaY   = "3";
        const matrix4 at = ParticleLifeRig::At(vector3(10.0f, 0.0f, 0.0f));
        CParticle*    p  = rig.Spawn(def, row.withSpawnMatrix ? &at : nullptr);
        ASSERT_NE(p, nullptr);
        rig.Step(*p, 0.1f);
        rig.Step(*p, 0.1f);
        EXPECT_EQ(p->m_LocalPosition, vector3(0.0f, 3.0f, 0.0f)) << row.name;
        EXPECT_EQ(p->m_Position, row.expected) << row.name;
        EXPECT_EQ(p->m_Matrix.GetRow(0), vector3(1.0f, 0.0f, 0.0f)) << "identity rotation";
        EXPECT_EQ(p->m_Matrix.GetRow(2), vector3(0.0f, 0.0f, 1.0f));
    }
}

TEST_F(ParticleAdvance, PreviousMatricesAreTakenEverySkipFramesUpToTheCount)
{
    struct Row
    {
        int              skip;
        std::vector<int> sizes; // after each advance, the first included
    };
    // The first advance records nothing, hence the leading 0. A skip of 2 then records on every
    // second advance, while 0 and negative skips record on each one. The sizes stop growing at 3,
    // the count set below.
    const Row rows[] = {{2, {0, 1, 1, 2, 2, 3, 3, 3}}, {0, {0, 1, 2, 3, 3}}, {-3, {0, 1, 2, 3}}};
    for (const Row& row : rows)
    {
        CPartDef& def      = rig.Def(row.skip == 2 ? "prev2" : (row.skip == 0 ? "prev0" : "prevneg"));
        // The formula changes x with time, so successive matrices differ and the check for the
        // newest entry means something.
        def.m_FormulaX     = "t";
        def.m_PosPrevCount = 3;
        def.m_PosPrevSkip  = row.skip;
        CParticle* p       = rig.Spawn(def);
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < row.sizes.size(); i++)
        {
            rig.Step(*p, 0.1f);
            ASSERT_NE(p->m_pPrevPositions, nullptr);
            EXPECT_EQ(p->m_pPrevPositions->m_Count, row.sizes[i]) << row.skip << " advance " << i;
        }
        // This holds only if the last advance of a row was a recording one. With a skip of 2 those
        // are indices 1, 3, 5 and 7, so a row must keep an even number of advances.
        EXPECT_EQ(p->m_pPrevPositions->m_pMatrices[0], p->m_Matrix) << "newest first";
    }

    // A count far beyond any life keeps what the frames gave it, in room
    // grown as they come.
    CPartDef& huge      = rig.Def("prevhuge");
    huge.m_PosPrevCount = 2147483647;
    CParticle* p        = rig.Spawn(huge);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; i++)
        rig.Step(*p, 0.1f);
    // Ten advances less the first leave nine entries. The capacity bound shows that room follows
    // the entries held and not the requested count.
    EXPECT_EQ(p->m_pPrevPositions->m_Count, 9);
    EXPECT_LE(p->m_pPrevPositions->m_Capacity, 16);
}

TEST_F(ParticleAdvance, ACollisionAlignedParticleKeepsItsSpawnMatrix)
{
    // Velocity, gravity, a formula and the physics flag would each move an ordinary particle. All
    // are set together to show that the COLLIDE alignment overrides them.
    CPartDef& def      = rig.Def("decal");
    def.m_Alignment    = CPartDef::COLLIDE;
    def.m_Velocity     = vector3(1.0f, 1.0f, 1.0f);
    def.m_GravityRatio = 1.0f;
    def.m_FormulaX     = "t";
    def.SetFlag(CPartDef::PDF_PHYSICS, true);
    const matrix4 at = ParticleLifeRig::At(vector3(4.0f, 5.0f, 6.0f));
    CParticle*    p  = rig.Spawn(def, &at);
    ASSERT_NE(p, nullptr);
    const matrix4 spawned = p->m_Matrix;
    for (int i = 0; i < 4; i++)
        rig.Step(*p, 0.25f);
    EXPECT_EQ(p->m_Matrix, spawned);
    EXPECT_EQ(p->m_Position, vector3(4.0f, 5.0f, 6.0f));
}

// The spawn only records where a particle is to be: its first advance
// places it through its motion base (spawn frame, then the parent's). A
// position-relative child keeps its offset as the parent moves; another stays
// where the parent was at its first advance.
TEST_F(ParticleAdvance, TheFirstAdvanceNotTheSpawnPlacesAParticleUnderItsParent)
{
    CPartDef&     holder = rig.Def("holder");
    CPartDef&     mote   = rig.Def("mote");
    const matrix4 there  = ParticleLifeRig::At(vector3(10.0f, 0.0f, 0.0f));
    mote.m_Velocity      = vector3(0.0f, 5.0f, 0.0f); // read by physics particles only
    CParticle* parent    = rig.Spawn(holder, &there);
    ASSERT_NE(parent, nullptr);
    // The parent needs its own first advance before its matrix can place a child.
    rig.Step(*parent, 0.1f);
    for (int relative : {1, 0})
    {
        CSpawnParticle r;
        r.Clear(rig.system.m_Time);
        r.m_pPartDef         = &mote;
        r.m_pSystem          = &rig.system;
        r.m_pParent          = parent;
        // The spawn must not run the first advance itself, or the checks for an unplaced particle
        // below would fail.
        r.m_AdvanceAtSpawn   = 0;
        r.m_HasMatrix        = 1;
        r.m_Matrix           = ParticleLifeRig::At(vector3(0.0f, 1.0f, 0.0f));
        r.m_PositionRelative = relative;
        CParticle* p         = rig.system.Spawn(r);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->m_Flags & CParticle::PF_UPDATED) << "not placed by the spawn";
        EXPECT_EQ(p->m_Position, vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(p->m_Velocity, vector3(0.0f, 0.0f, 0.0f));
        rig.Step(*p, 0.1f);
        EXPECT_EQ(p->m_Position, vector3(10.0f, 1.0f, 0.0f)) << relative;
        // The parent is moved by writing its matrix directly. The relative child follows to x = 20
        // with its offset of 1 in y, and the other keeps x = 10.
        parent->m_Matrix.SetTranslation(vector3(20.0f, 0.0f, 0.0f));
        rig.Step(*p, 0.1f);
        EXPECT_EQ(p->m_Position, relative ? vector3(20.0f, 1.0f, 0.0f) : vector3(10.0f, 1.0f, 0.0f)) << relative;
        // The parent goes back to x = 10 so that the second pass starts from the same place.
        parent->m_Matrix = there;
    }
}
