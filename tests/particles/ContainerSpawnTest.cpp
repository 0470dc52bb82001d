/*
 * Spawns particles and effects by name through a container and checks what gets loaded, registered
 * and spawned on the way. A name already known as a quick spawn goes straight to its effect;
 * otherwise the .parx or .eff file is read, its definitions are registered and a quick spawn is
 * added for the next time. The container borrows the fixture's registry and loader, so a test can
 * look up the results directly. The remaining tests cover refusals and their messages, emission
 * over time, and quick spawns bound to another system.
 */
#include "ParticleTestSupport.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/display_list.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "support/ParticlePool.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{
// Gives each test an enabled container that works on the fixture's own registry and loader.
// InitializeParticleSystem is not called; the two pointers are set by hand instead.
class ContainerSpawn : public ParticleDisc
{
protected:
    void SetUp() override
    {
        ParticleDisc::SetUp();
        // Both pointers are set before the system is enabled, so it never runs without them.
        m_Container.m_pEffectSys    = &m_Effects;
        m_Container.m_pLoadParticle = &m_Loader;
        m_Container.EnableParticleSystem(-1);
        m_Pool.Bind(m_Container.m_pParticleSystem);
        m_At.Identity();
    }
    void TearDown() override
    {
        // The particles go while the registry is still attached, since they refer to definitions
        // held there.
        m_Container.RemoveAll();
        // The container only borrowed these two, so they are detached before its destructor runs.
        m_Container.m_pEffectSys    = nullptr;
        m_Container.m_pLoadParticle = nullptr;
        ParticleDisc::TearDown();
    }
    CEmit* Spawn(const char* name) { return m_Container.SpawnParticle(name, 1, m_At, nullptr); }

    // The order matters: members are destroyed in reverse, so the container goes before the pool,
    // the loader and the registry it uses.
    CEffectSys         m_Effects;
    CLoadParticle      m_Loader;
    TestParticlePool   m_Pool;
    CParticleContainer m_Container;
    matrix4            m_At;
};
} // namespace

TEST_F(ContainerSpawn, AParticleFileLoadsOnceAndThenSpawnsByItsQuickSpawn)
{
    Write("data/fx/spark.parx", "*PARTDEF = \"spark\"\n*LIFESPAN = 2.5\n*FADE_WITH_PARENT = 1\n*INVISIBLE = 1\n");
    CEmit* first = Spawn("$/Data/fx/spark.parx");
    ASSERT_NE(first, nullptr);
    // The registered key is the path without its "$/" and its extension, in lower case and with
    // backslashes: "$/Data/fx/spark.parx" becomes "data\fx\spark".
    const CPartDef* def = m_Effects.FindPartDef(x_std::string("data\\fx\\spark"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->m_Lifespan, 2.5f);
    EXPECT_TRUE(def->Flag(CPartDef::PDF_FADE_WITH_PARENT));
    // A lone particle file still spawns through an effect: loading it registers one under the
    // particle's key with "_1Part_" added, and its first item is the definition.
    const CEffect* simple = m_Effects.FindEffect(CStringHash("data\\fx\\spark_1Part_"));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->m_Items[0].m_pPartDef, def);
    EXPECT_EQ(first->m_EffectName, simple->m_NameHash);

    // The file is gone: only the quick spawn can spawn it now, in any case.
    Remove("data/fx/spark.parx");
    EXPECT_NE(Spawn("$/Data/fx/spark.parx"), nullptr);
    EXPECT_NE(Spawn("$/DATA/FX/SPARK.PARX"), nullptr);
    // Three spawns in two spellings leave one entry, so the lookup ignores case.
    EXPECT_EQ(m_Effects.m_QuickSpawns.size(), 1u);
}

// The effect names its particle by path, so loading the effect must load that file too and point
// the item at the registered definition.
TEST_F(ContainerSpawn, AnEffectFileLoadsWhatItNamesAndGetsTheLoadersQuickSpawn)
{
    Write("data/fx/grit.parx", "*PARTDEF = \"grit\"\n*LIFESPAN = 1.0\n*INVISIBLE = 1\n");
    Write("data/fx/dust.eff", "*EFFECT = \"dust\" { *COMPONENT = { *PARTDEF = \"$\\data\\fx\\grit.parx\" } }", true);
    ASSERT_NE(Spawn("$\\data\\fx\\dust.eff"), nullptr);
    const CEffect* dust = m_Effects.FindEffect(CStringHash("data\\fx\\dust"));
    ASSERT_NE(dust, nullptr);
    ASSERT_EQ(dust->m_ItemCount, 1);
    EXPECT_EQ(dust->m_Items[0].m_pPartDef, m_Effects.FindPartDef(x_std::string("data\\fx\\grit")));
    ASSERT_NE(m_Effects.FindQuickSpawm("$\\data\\fx\\dust.eff"), nullptr);
    EXPECT_EQ(m_Effects.FindQuickSpawm("$\\data\\fx\\dust.eff")->m_pEffect, dust);
}

TEST_F(ContainerSpawn, SuppressedParticlesStillSpawnKnownQuickSpawnsOnly)
{
    Write("data/fx/spark.parx", "*PARTDEF = \"spark\"\n*LIFESPAN = 1.0\n*INVISIBLE = 1\n");
    Write("data/fx/other.parx", "*PARTDEF = \"other\"\n*LIFESPAN = 1.0\n*INVISIBLE = 1\n");
    ASSERT_NE(Spawn("$/data/fx/spark.parx"), nullptr);
    // Suppression starts only after spark has its quick spawn, so spark is known here and other is
    // not.
    ScopedGlobal<bool> suppress(DebugSettings::SubsystemControl.m_SuppressParticles, true);
    PrintCapture       printed;
    EXPECT_NE(Spawn("$/data/fx/spark.parx"), nullptr);
    EXPECT_EQ(Spawn("$/data/fx/other.parx"), nullptr);
    // The file exists, so a missing definition shows that the refusal came before loading.
    EXPECT_EQ(m_Effects.FindPartDef(x_std::string("data\\fx\\other")), nullptr);
    // This refusal is silent, unlike the "returned Null" message that other failed spawns print.
    EXPECT_EQ(printed.Text(), "");
}

TEST_F(ContainerSpawn, FailedLoadsWarnUnderACountdownThatNeverResets)
{
    PrintCapture printed;
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(Spawn("$/data/fx/none.parx"), nullptr);
    // Seven failures give five warnings; the last two are silent, though they still return null.
    EXPECT_EQ(printed.Count("cant load particle [data\\fx\\none.parx] for [data\\fx\\none]"), 5) << printed.Text();
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(Spawn("$/data/fx/none.eff"), nullptr);
    // Effects count down separately: the particle warnings are used up by now, and five more still
    // appear.
    EXPECT_EQ(printed.Count("cant load particle EFFECT definition [data\\fx\\none.eff] for [data\\fx\\none]"), 5);
}

TEST_F(ContainerSpawn, AnEffectWithoutItemsSpawnsNothing)
{
    CEffect empty;
    // This is the key that "$/data/fx/empty.eff" comes down to; no such file is written, and the
    // effect has no items.
    empty.m_NameHash = "data\\fx\\empty";
    m_Effects.AddEffect(empty);
    // A quick spawn may be registered without an effect; spawning it must then fail with a
    // message.
    m_Effects.AddQuickSpawn("nothing", nullptr, nullptr);
    PrintCapture printed;
    EXPECT_EQ(Spawn("$/data/fx/empty.eff"), nullptr);
    EXPECT_EQ(Spawn("nothing"), nullptr);
    EXPECT_EQ(Spawn(""), nullptr);
    EXPECT_EQ(printed.Count("Particle spawn for '$/data/fx/empty.eff' returned Null"), 1) << printed.Text();
    EXPECT_EQ(printed.Count("Particle spawn for 'nothing' returned Null"), 1);
    EXPECT_EQ(printed.Count("Particle spawn for '' returned Null"), 1);
    EXPECT_EQ(m_Container.m_pParticleSystem->m_ParticleCount, 0);
}

TEST_F(ContainerSpawn, WithItsSystemEffectsEmitAndDrawUntilRemoved)
{
    Write("data/fx/mote.parx",
          "*PARTDEF = \"mote\"\n*LIFESPAN = 5.0\n*TEXTURE_SCALE[3] = { 0.5, 0.5, 0.5 }\n*INVISIBLE = 1\n");
    Write("data/fx/holder.parx", "*PARTDEF = \"holder\"\n*LIFESPAN = -1.0\n*INVISIBLE = 1\n");
    Write("data/fx/jet.emi",
          "*EMITDEF = \"jet\" { *TIME_EACH = 0.25 *SHAPE = \"LINE\" *SHAPE_SIZE[4] = { 2.0, 0.0, "
          "0.0, 0.0 } *POINTS_ON_SHAPE = 3 *RANDOM_SPREAD = 0 *EMIT_PARTICLE = \"$\\data\\fx\\mote.parx\" }");
    Write("data/fx/jet.eff", "*EFFECT = \"jet\" { *COMPONENT = { *PARTDEF = \"$\\data\\fx\\holder.parx\" "
                             "*EMITDEF = \"$\\data\\fx\\jet.emi\" } }");
    // The capacity has a floor of 10: 5 and -1 both become 10, while 200 is kept. The last round
    // leaves a system of 200 for the rest of the test, and the pool is bound again to each new
    // system.
    for (const auto& [asked, capacity] : {std::pair{5, 10}, std::pair{-1, 10}, std::pair{200, 200}})
    {
        m_Container.EnableParticleSystem(asked);
        m_Pool.Bind(m_Container.m_pParticleSystem);
        EXPECT_EQ(m_Container.m_pParticleSystem->m_MaxParticles, capacity);
    }
    m_At.SetTranslation(vector3(10.0f, 0.0f, 0.0f));
    CEmit* jet = Spawn("$\\data\\fx\\jet.eff");
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->m_pSystem, m_Container.m_pParticleSystem);
    for (int i = 0; i < 4; ++i)
        m_Container.Update(0.25f);
    // One particle comes at the spawn and one after each of the four quarter-second steps, which
    // makes five.
    EXPECT_EQ(jet->GetEmittedCount(), 5);
    // The line's three fixed points from the emitter's place, in order.
    std::vector<float> xs;
    // The child list runs newest first, so inserting at the front restores the order of emission.
    for (const CParticle* p = jet->m_pFirstChild; p; p = p->m_pNextSibling)
        xs.insert(xs.begin(), p->m_Position.x);
    // A line of length 2 with three points, starting at x = 10, gives 10, 11 and 12; the fourth
    // and fifth particles start over at 10 and 11.
    EXPECT_EQ(xs, (std::vector<float>{10.0f, 11.0f, 12.0f, 10.0f, 11.0f}));

    matrix4 camera;
    camera.Identity();
    DList.Init(0x10000);
    const u32 free = DList.BytesFree();
    m_Container.Render(camera, 1);
    // Its particles are invisible: none is handed to the render pass.
    EXPECT_EQ(m_Container.m_pParticleSystem->m_QuadsDrawn, 0);
    // Rendering still writes to the display list even though no quad was drawn.
    EXPECT_LT(DList.BytesFree(), free);
    DList.Kill();

    m_Container.Remove(jet);
    m_Container.Update(0.25f);
    // The motes live for 5 seconds and only 1.25 have passed, so they are gone because their
    // emitter was removed, not because they ran out.
    EXPECT_EQ(m_Container.m_pParticleSystem->m_ParticleCount, 0);
    EXPECT_EQ(m_Container.m_pParticleSystem->m_pRootList, nullptr);
}

// A quick spawn that names a particle system of its own spawns there, not in
// the container's.
TEST_F(ContainerSpawn, AQuickSpawnNamingItsOwnSystemSpawnsThere)
{
    Write("data/fx/spark.parx", "*PARTDEF = \"spark\"\n*LIFESPAN = 1.0\n*INVISIBLE = 1\n");
    ASSERT_NE(Spawn("$/data/fx/spark.parx"), nullptr);
    CEffect* spark = m_Effects.FindQuickSpawm("$/data/fx/spark.parx")->m_pEffect;
    ASSERT_NE(spark, nullptr);
    TestParticlePool pool;
    // This system needs a pool of its own, as the fixture's is bound to the container's system.
    CParticleSystem  own;
    own.Initialize(&m_Effects, nullptr, nullptr, nullptr, nullptr, 60.0f, 50);
    pool.Bind(&own);
    ASSERT_TRUE(m_Effects.AddQuickSpawn("elsewhere", spark, &own));
    // The first spawn of spark is already counted here, so the check compares with this number and
    // not with zero.
    const int before = m_Container.m_pParticleSystem->m_ParticleCount;
    ASSERT_NE(Spawn("elsewhere"), nullptr);
    EXPECT_EQ(own.m_ParticleCount, 1);
    EXPECT_EQ(m_Container.m_pParticleSystem->m_ParticleCount, before);
    // Clears the particles while the system, its pool and the registry still exist.
    own.KillAll();
}
