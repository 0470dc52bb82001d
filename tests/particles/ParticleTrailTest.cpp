// Particles that name a swoosh over fixed steps: the trail made at the first
// advance over the particle's own fields, its growth while the particle
// moves, and its end when the particle dies or goes.
#include "ParticleLifeRig.h"
#include "ParticleTestSupport.h"
#include "particles/ParticleContainer.h"
#include "particles/Swoosh.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// The life rig with a swoosh system of one untextured ribbon definition; the
// particle moves along x at one unit a second.
class ParticleTrail : public ::testing::Test
{
protected:
    ParticleTrail() : m_Swooshes(1000, &m_Manager, nullptr, 60.0f)
    {
        CSwooshDefinition* ribbon = m_Manager.AddSwooshDefinition();
        std::strcpy(ribbon->m_Name, "ribbon");
        ribbon->m_TexType            = 2;
        ribbon->m_TimeEndSeg         = 0.5f;
        ribbon->m_TimeFadeSeg        = 0.25f;
        m_Rig.system.m_pSwooshSystem = &m_Swooshes;
    }
    ~ParticleTrail() override { m_Rig.system.KillAll(); }

    CParticle* SpawnNamed(const char* swoosh)
    {
        CPartDef& def    = m_Rig.Def("mover");
        def.m_FormulaX   = "t";
        def.m_SwooshName = swoosh;
        return m_Rig.Spawn(def);
    }
    // The particles advance, then the trails, as the level's container does.
    void Run(CParticle& p, float seconds)
    {
        for (int i = 0, n = (int)(seconds * 60.0f + 0.5f); i < n; i++)
        {
            m_Rig.Step(p, 1.0f / 60.0f);
            m_Swooshes.Advance(m_Rig.now);
        }
    }
    void RunTrails(float seconds)
    {
        for (int i = 0, n = (int)(seconds * 60.0f + 0.5f); i < n; i++)
        {
            m_Rig.now += 1.0f / 60.0f;
            m_Rig.system.SetTime(m_Rig.now);
            m_Swooshes.Advance(m_Rig.now);
        }
    }

    ParticleLifeRig m_Rig;
    CSwooshManager  m_Manager;
    CSwooshSystem   m_Swooshes;
};
} // namespace

TEST_F(ParticleTrail, TheFirstAdvanceMakesOneTrailThatFollowsTheParticle)
{
    m_Rig.now = 2.0f;
    m_Rig.system.SetTime(m_Rig.now);
    CParticle* p = SpawnNamed("ribbon");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pSwoosh, nullptr);
    Run(*p, 1.0f / 60.0f);
    CSwoosh* trail = p->m_pSwoosh;
    ASSERT_NE(trail, nullptr);
    // It reads the particle's own position, screen rotation and scale.
    EXPECT_EQ(trail->m_pPosition, &p->m_Position);
    EXPECT_EQ(trail->m_pRotation, &p->m_RotationZ);
    EXPECT_EQ(trail->m_pScale, &p->m_Scale);
    EXPECT_FLOAT_EQ(trail->m_StartTime, 2.0f + 1.0f / 60.0f);
    EXPECT_EQ(trail->m_pActor, nullptr);

    Run(*p, 0.4f);
    ASSERT_EQ(m_Swooshes.m_Swooshes.size(), 1u);
    // A sample every second update (20 a second, rounded), and the first point.
    EXPECT_EQ(trail->PointCount(), 13);
    EXPECT_TRUE(trail->m_Started);
    EXPECT_EQ(trail->m_Points.back().m_Position, p->m_Position);
    EXPECT_NEAR(trail->m_Points.back().m_Position.x, 0.4f, 0.02f);
    EXPECT_NEAR(trail->m_Length, 0.4f, 0.02f);
}

TEST_F(ParticleTrail, ADeadParticlesTrailStopsGrowingAndAgesOut)
{
    CParticle* p = SpawnNamed("ribbon");
    Run(*p, 0.5f);
    CSwoosh* trail = p->m_pSwoosh;
    ASSERT_NE(trail, nullptr);
    const int     points = trail->PointCount();
    const vector3 head   = trail->m_Points.back().m_Position;
    p->Kill();
    EXPECT_EQ(p->m_pSwoosh, nullptr);
    EXPECT_EQ(trail->m_pPosition, nullptr);

    // The particle stays in the system until deleted: the trail no longer
    // follows it, and loses its segments from the tail.
    RunTrails(0.2f);
    ASSERT_EQ(m_Swooshes.m_Swooshes.size(), 1u);
    EXPECT_LT(trail->PointCount(), points);
    EXPECT_EQ(trail->m_Points.back().m_Position, head);
    RunTrails(0.4f);
    EXPECT_TRUE(m_Swooshes.m_Swooshes.empty());
}

TEST_F(ParticleTrail, AParticleDeletedWithoutDyingStillLetsItsTrailGo)
{
    CParticle* p = SpawnNamed("ribbon");
    Run(*p, 0.2f);
    CSwoosh* trail = p->m_pSwoosh;
    ASSERT_NE(trail, nullptr);
    // The system's clean-up deletes particles without killing them.
    m_Rig.system.KillAll();
    ASSERT_EQ(m_Swooshes.m_Swooshes.size(), 1u);
    EXPECT_EQ(trail->m_pPosition, nullptr);
    RunTrails(0.6f);
    EXPECT_TRUE(m_Swooshes.m_Swooshes.empty());
}

TEST_F(ParticleTrail, ASourceGoneBeforeItsFirstSegmentTakesItsTrailWithIt)
{
    CParticle* p = SpawnNamed("ribbon");
    Run(*p, 1.0f / 60.0f);
    ASSERT_NE(p->m_pSwoosh, nullptr);
    EXPECT_EQ(p->m_pSwoosh->PointCount(), 1);
    p->Kill();
    // One point can never age: it would stay for the level's life.
    RunTrails(1.0f / 60.0f);
    RunTrails(1.0f / 60.0f);
    EXPECT_TRUE(m_Swooshes.m_Swooshes.empty());
}

TEST_F(ParticleTrail, WithoutADefinitionItSamplesAtTwentyDrawsNothingAndGoesWithItsSource)
{
    CParticle* p = SpawnNamed("nowhere");
    Run(*p, 1.0f / 60.0f);
    CSwoosh* trail = p->m_pSwoosh;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->m_pDef, nullptr);
    EXPECT_FLOAT_EQ(trail->m_SampleFps, CSwooshDefinition::DEFAULT_SAMPLE_FPS);
    // A sample every second update at 60 a second; only the newest is kept.
    float sampled[6];
    for (float& t : sampled)
    {
        Run(*p, 1.0f / 60.0f);
        t = trail->m_LastPointTime - trail->m_StartTime;
    }
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(sampled[i], (float)((i + 1) / 2 * 2) / 60.0f, 1e-4f) << i;
    EXPECT_EQ(trail->PointCount(), 1);
    EXPECT_FALSE(trail->m_Started);
    EXPECT_EQ(m_Swooshes.m_PeakPoints, 1);

    p->Kill();
    RunTrails(1.0f / 60.0f);
    EXPECT_TRUE(trail->m_Dead);
    RunTrails(1.0f / 60.0f);
    EXPECT_TRUE(m_Swooshes.m_Swooshes.empty());
}

TEST_F(ParticleTrail, ATrailThatNoLongerReadsTheParticleIsNotTold)
{
    // A trail that ended while its particle lived may leave its address to
    // another swoosh; that one has a source of its own and keeps it.
    vector3    elsewhere(5.0f, 0.0f, 0.0f);
    float      angle = 0.0f;
    vector3    scale(1.0f, 1.0f, 1.0f);
    CSwoosh*   other = m_Swooshes.NewSwoosh("ribbon", &elsewhere, &angle, &scale, 0.0f, nullptr);
    CParticle* p     = SpawnNamed("");
    Run(*p, 1.0f / 60.0f);
    p->m_pSwoosh = other;
    p->Kill();
    EXPECT_EQ(p->m_pSwoosh, nullptr);
    EXPECT_EQ(other->m_pPosition, &elsewhere);
    // A name left empty makes no trail.
    EXPECT_EQ(m_Swooshes.m_Swooshes.size(), 1u);
}

TEST_F(ParticleTrail, NoSwooshSystemMakesNoTrail)
{
    m_Rig.system.m_pSwooshSystem = nullptr;
    CParticle* p                 = SpawnNamed("ribbon");
    Run(*p, 0.1f);
    EXPECT_EQ(p->m_pSwoosh, nullptr);
    EXPECT_TRUE(m_Swooshes.m_Swooshes.empty());
}

TEST_F(ParticleDisc, ReenablingTheLevelsParticlesLetsTheTrailsGoBeforeTheirSystem)
{
    // The game asks for the file by its lower-cased data name.
    Write("data/swooshes/swooshes.swh", "*SWOOSH = \"streak\"\n*VERTS = 2\n*SHAPE = 1\n*TEXTYPE = 2\n");
    Write("data/fx/streak.parx", "*PARTDEF = \"streak\"\n*LIFESPAN = 5.0\n*INVISIBLE = 1\n*SWOOSH_NAME = \"streak\"\n");
    TestParticlePool   pool;
    CParticleContainer container;
    container.InitializeParticleSystem();
    ASSERT_NE(CParticleContainer::m_SwooshManager->GetSwooshDefinition("streak"), nullptr);
    container.EnableParticleSystem(-1);
    pool.Bind(container.m_pParticleSystem);
    matrix4 at;
    at.Identity();
    ASSERT_NE(container.SpawnParticle("$/data/fx/streak.parx", 1, at, nullptr), nullptr);
    for (int i = 0; i < 4; i++)
        container.Update(1.0f / 60.0f);
    ASSERT_EQ(container.m_pSwooshSystem->m_Swooshes.size(), 1u);
    EXPECT_EQ(container.m_pSwooshSystem->m_Swooshes.front()->m_pPosition,
              &container.m_pParticleSystem->m_pRootList->m_Position);
    // The particles go first, telling the old system; the new one is empty.
    container.EnableParticleSystem(-1);
    EXPECT_EQ(container.m_pParticleSystem->m_ParticleCount, 0);
    EXPECT_TRUE(container.m_pSwooshSystem->m_Swooshes.empty());
}
