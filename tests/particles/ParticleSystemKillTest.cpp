// Killing every particle of one definition name across a system's trees:
// roots and children deep in an emitter's tree alike, nothing of another
// name.
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticle.h"
#include "particles/emit/EmitDef.h"
#include "support/ParticlePool.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Owns a system bound to a test pool and registers definitions in m_Effects, so a test can build a
// particle tree by hand. The destructor body kills what still lives while the pool and the
// definitions exist.
struct KillTypeRig
{
    KillTypeRig()
    {
        m_System.Initialize(&m_Effects, nullptr, nullptr, nullptr, nullptr, 60.0f, 200);
        m_Pool.Bind(&m_System);
    }
    ~KillTypeRig() { m_System.KillAll(); }

    CPartDef* PartDef(const std::string& name)
    {
        CPartDef* def   = new CPartDef(name.c_str());
        def->m_Lifespan = -1.0f;
        m_Effects.AddPartDef(def);
        return def;
    }
    CParticle* Spawn(CPartDef* def, CEmit* parent, CEmitDef* emitDef = nullptr)
    {
        // The request is filled in by hand instead of going through an effect. A null parent asks
        // for a root; an emitter as parent puts the particle into that emitter's tree.
        CSpawnParticle r;
        r.Clear(m_System.m_Time);
        r.m_pPartDef       = def;
        r.m_pEmitDef       = emitDef;
        r.m_pParent        = parent;
        r.m_pSystem        = &m_System;
        r.m_AdvanceAtSpawn = 0;
        return m_System.Spawn(r);
    }

    // Members are destroyed in reverse order, so the system goes first and the pool it is bound to
    // goes last.
    TestParticlePool m_Pool;
    CEffectSys       m_Effects;
    CParticleSystem  m_System;
};
} // namespace

TEST(ParticleSystemKill, KillAllOfTypeReachesEveryTreeAndSparesOtherNames)
{
    KillTypeRig rig;
    CPartDef*   holder = rig.PartDef("holder");
    CPartDef*   flame  = rig.PartDef("flame");
    CPartDef*   smoke  = rig.PartDef("smoke");
    CEmitDef    def;
    def.Default();
    def.m_Name     = "jet";
    def.m_NameHash = "jet";
    rig.m_Effects.AddEmitDef(def);
    // The lookup goes by hash, which is why m_NameHash is set along with the name.
    CEmitDef* jet = rig.m_Effects.FindEmitDef(CStringHash("jet"));

    CParticle* rootFlame = rig.Spawn(flame, nullptr);
    CParticle* rootSmoke = rig.Spawn(smoke, nullptr);
    CEmit*     root      = static_cast<CEmit*>(rig.Spawn(holder, nullptr));
    CEmit*     emitter   = static_cast<CEmit*>(rig.Spawn(holder, root, jet));
    ASSERT_TRUE(rootFlame && rootSmoke && root && emitter);
    CParticle* deepFlame = rig.Spawn(flame, emitter);
    CParticle* deepSmoke = rig.Spawn(smoke, emitter);
    ASSERT_TRUE(deepFlame && deepSmoke);

    // Two flames live, one a root and one two levels down under root and emitter, so a search of
    // the root list alone would return 1.
    EXPECT_EQ(rig.m_System.KillAllOfType(CStringHash("flame")), 2);
    EXPECT_FALSE(rootFlame->IsAlive());
    EXPECT_FALSE(deepFlame->IsAlive());
    EXPECT_TRUE(rootSmoke->IsAlive());
    EXPECT_TRUE(deepSmoke->IsAlive());
    EXPECT_TRUE(emitter->IsAlive());
    EXPECT_EQ(rig.m_System.KillAllOfType(CStringHash("none")), 0);
}
