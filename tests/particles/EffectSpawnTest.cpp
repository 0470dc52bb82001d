/*
 * Spawns effects straight into a particle system, without a container or particle files, and
 * checks how their items turn into particles. The first item becomes the returned particle, and
 * later items become children placed relative to it. A refused first item makes the whole spawn
 * return null, while a refused later one leaves the earlier particles in place. The last tests
 * give the item an emitter definition and follow when it refuses to spawn and when it looks up the
 * effect it emits.
 */
#include "EmitterRig.h"
#include "actors/Actor.h"
#include "particles/SpawnParticle.h"
#include "support/ParticlePool.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>

namespace
{
// Builds a pure translation, so combined placements can be expected as plain sums of their
// offsets.
matrix4 Moved(float x, float y, float z)
{
    matrix4 m;
    m.Identity();
    m.SetTranslation(vector3(x, y, z));
    return m;
}

// A registry with plain definitions "a", "b" and "c" and a system.
struct SpawnRig
{
    // The capacity is a parameter because the refusal test needs a system small enough to fill up.
    explicit SpawnRig(int capacity = 50)
    {
        system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, capacity);
        pool.Bind(&system);
        for (const char* name : {"a", "b", "c"})
        {
            CPartDef* def   = new CPartDef(name);
            def->m_Lifespan = 10.0f;
            // The definition is handed over to the registry here; the rig does not delete it.
            effects.AddPartDef(def);
        }
    }
    // Runs before any member is destroyed, so the particles are released while their pool and
    // definitions still exist.
    ~SpawnRig() { system.KillAll(); }
    // Without a matrix the item keeps its default, under which it adds no placement of its own.
    // The matrix is copied, so local need not outlive the call.
    CEffectItem Item(const char* name, const matrix4* local = nullptr)
    {
        CEffectItem item;
        item.m_pPartDef = effects.FindPartDef(x_std::string(name));
        if (local)
        {
            item.m_UseMatrix = 1;
            item.m_Matrix    = *local;
        }
        return item;
    }
    CEffectSys       effects;
    TestParticlePool pool;
    CParticleSystem  system;
};
} // namespace

TEST(EffectSpawn, PlacementOfTheFirstItem)
{
    struct Case
    {
        const char* what;
        bool        itemMatrix, argument;
        vector3     want;
    };
    const matrix4 local   = Moved(1, 0, 0);
    const matrix4 arg     = Moved(0, 5, 0);
    const Case    cases[] = {
           {"both: the item's, then the argument's", true, true, {1, 5, 0}},
           {"the argument only", false, true, {0, 5, 0}},
           {"the item's only", true, false, {1, 0, 0}},
           {"neither", false, false, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpawnRig rig;
        CEffect  effect;
        effect.AddEffectItem(rig.Item("a", c.itemMatrix ? &local : nullptr));
        // The argument matrix is passed in every case and the flag before it decides whether it
        // counts: with the item's matrix only, the result is (1, 0, 0) and not (1, 5, 0).
        CParticle* p = effect.Spawn(&rig.system, 0.0f, c.argument ? 1 : 0, arg, nullptr, 0, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_Position, c.want);
    }
}

// Only the first particle takes the emit index passed in, 7 here; the children are numbered from 0
// in item order.
TEST(EffectSpawn, LaterItemsAreChildrenOfTheFirst)
{
    SpawnRig rig;
    rig.system.SetTime(3.0f);
    const matrix4 local = Moved(0, 0, 2);
    CEffect       effect;
    effect.UPDATE_RADIUS = 4.0f;
    effect.AddEffectItem(rig.Item("a"));
    effect.AddEffectItem(rig.Item("b", &local));
    effect.AddEffectItem(rig.Item("c"));
    CSpawnParticleVars vars;
    vars.m_Flags = 0xBEEF;
    CParticle* p = effect.Spawn(&rig.system, -1.0f, 1, Moved(10, 0, 0), nullptr, 7, &vars);
    ASSERT_NE(p, nullptr);
    // The item has no emitter definition, yet its particle is an emitter, since it has to hold the
    // children. This also makes the cast below valid.
    ASSERT_TRUE(p->IsEmitter());
    const CEmit* first = static_cast<const CEmit*>(p);
    EXPECT_EQ(first->GetChildCount(), 2);
    EXPECT_EQ(first->m_UpdateRadius, 4.0f);
    EXPECT_EQ(first->m_EmitIndex, 7);
    EXPECT_EQ(first->m_SpawnTime, 3.0f);       // -1: the system's time
    const CParticle* c = first->m_pFirstChild; // newest first
    const CParticle* b = c->m_pNextSibling;
    EXPECT_EQ(c->m_pPartDef->m_Name, x_std::string("c"));
    EXPECT_EQ(b->m_EmitIndex, 0);
    EXPECT_EQ(c->m_EmitIndex, 1);
    EXPECT_FALSE(b->IsEmitter());
    EXPECT_EQ(b->m_GameSpecificData, 0xBEEFu);
    EXPECT_EQ(b->m_Position, vector3(10, 0, 2)); // relative to the first
    EXPECT_EQ(c->m_Position, vector3(10, 0, 0));
    EXPECT_EQ(rig.system.m_ParticleCount, 3);
}

TEST(EffectSpawn, RefusalsKeepWhatWasSpawned)
{
    {
        // An effect without items is refused without touching the system.
        SpawnRig rig;
        CEffect  empty;
        EXPECT_EQ(empty.Spawn(&rig.system, 0.0f, 0, Moved(0, 0, 0), nullptr, 0, nullptr), nullptr);
        EXPECT_EQ(rig.system.m_ParticleCount, 0);
    }
    PrintCapture print;
    // Three slots for three items, but with the warning priority at 2 an item of priority 1 is
    // refused before the last slot is used.
    SpawnRig     rig(3);
    rig.system.m_WarningPriority = 2; // the items are of priority 1
    CEffect effect;
    for (const char* name : {"a", "b", "c"})
        effect.AddEffectItem(rig.Item(name));
    CParticle* p = effect.Spawn(&rig.system, 0.0f, 0, Moved(0, 0, 0), nullptr, 0, nullptr);
    ASSERT_NE(p, nullptr);
    // a and its child b went in and c was refused; the emitter is still returned, with the one
    // child it has.
    EXPECT_EQ(static_cast<CEmit*>(p)->GetChildCount(), 1);
    EXPECT_EQ(print.Count("Particle not spawned due to priority."), 1);
    // Now the first item itself is refused, so there is no parent to return and the result is
    // null.
    EXPECT_EQ(effect.Spawn(&rig.system, 0.0f, 0, Moved(0, 0, 0), nullptr, 0, nullptr), nullptr);
}

// The spawn time lies half a second behind the system's clock, so the particle is advanced during
// the spawn. Had its velocity of 2 been applied over that time, it would stand at x = 1 instead of
// 0.
TEST(EffectSpawn, TheFirstParticleIsAdvancedOnce)
{
    SpawnRig  rig;
    CPartDef* moving   = rig.effects.FindPartDef(x_std::string("a"));
    moving->m_Velocity = vector3(2, 0, 0);
    CEffect effect;
    effect.AddEffectItem(rig.Item("a"));
    rig.system.SetTime(1.0f);
    // The first advance places it on its base; physics starts with the next.
    CParticle* p = effect.Spawn(&rig.system, 0.5f, 0, Moved(0, 0, 0), nullptr, 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_Flags & CParticle::PF_ADVANCED);
    EXPECT_EQ(p->m_Position, vector3(0, 0, 0));
}

TEST(EffectSpawn, AnEmitterMayBeRefusedByChance)
{
    PrintCapture print;
    EmitterRig   rig;
    // A chance of 1 makes the refusal certain, so the test does not depend on the random numbers.
    rig.m_Def.CHANCE_TO_KILL = 1.0f;
    rig.m_Body->m_Priority   = 0; // said for the most important only
    EXPECT_EQ(rig.Spawn(), nullptr);
    EXPECT_EQ(print.Count("Emitter had chance to not emit so spawning was prevented."), 1);
}

TEST(EffectSpawn, TheEmittedEffectResolvesAtTheFirstSpawn)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH = 1.0f;
    CEmit*          e   = rig.Spawn();
    const CEmitDef* def = rig.m_Effects.FindEmitDef(CStringHash("jet"));
    EXPECT_EQ(def->m_pEmitEffect, rig.m_Effects.FindEffect(CStringHash("spark_simpleadd")));
    // With one second between particles, the single one counted here was emitted during the spawn
    // itself.
    EXPECT_EQ(e->GetEmittedCount(), 1);

    // An emitted effect that is not registered: nothing is emitted, and the
    // next spawn looks again.
    EmitterRig missing;
    missing.m_Def.TIME_EACH = 1.0f;
    missing.m_Def.SetEmitName("$/fx/nothing.eff");
    // With this flag cleared the emitted name is looked up as an effect, here under "fx/nothing".
    missing.m_Def.SetFlag(CEmitDef::FLAG_EMIT_PARTICLE, false);
    CEmit* idle = missing.Spawn();
    EXPECT_EQ(idle->GetEmittedCount(), 0);
    CEffect nothing;
    nothing.m_NameHash = "fx/nothing";
    nothing.AddEffectItem(CEffectItem());
    nothing.m_Items[0].m_pPartDef = missing.m_Spark;
    // Registered only after the first spawn has failed to find it.
    missing.m_Effects.AddEffect(nothing);
    CEffectItem again;
    again.m_pPartDef = missing.m_Body;
    // The same emitter definition is used again, so a failed lookup remembered in it would keep
    // this emitter idle too.
    again.m_pEmitDef = missing.m_Effects.FindEmitDef(CStringHash("jet"));
    CEffect second;
    second.AddEffectItem(again);
    CEmit* busy = static_cast<CEmit*>(second.Spawn(&missing.m_System, 0.0f, 0, Moved(0, 0, 0), nullptr, 0, nullptr));
    EXPECT_EQ(busy->GetEmittedCount(), 1);
}
