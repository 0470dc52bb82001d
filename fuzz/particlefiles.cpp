// Feeds arbitrary bytes, read plain and compiled, to the particle loader as a
// particle definition, an emitter and an effect. Bytes that compile as
// property text are also read in their compiled form, keyword names and
// with ids through the particle compiler of their kind, so the readable
// seeds reach the compiled reader too. What loads is then spawned in a
// level with a floor (each particle definition alone, each emitter emitting
// the loaded particle, the loaded effect) and advanced over fixed steps.
#include "base/x_random.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/BoxCollisionPart.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/ParticleCompiler.h"
#include "lib/PropCompiler.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"
#include "particles/SpawnParticle.h"
#include "particles/emit/EmitDef.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
template <class Load> void Both(const std::vector<unsigned char>& bytes, ParticleFileKind kind, Load load)
{
    {
        CPlainTextFileParser p;
        p.Load(reinterpret_cast<const char*>(bytes.data()), (int)bytes.size());
        load(p);
    }
    {
        CCompiledTextFileParser p;
        if (p.OpenStream(bytes.data(), (int)bytes.size(), "fuzz"))
            load(p);
    }
    std::vector<unsigned char> compiled;
    std::string                error;
    // The compiled file starts with its four-byte kind.
    if (PROP_Compile(std::string(bytes.begin(), bytes.end()), "par", compiled, error) && compiled.size() > 4)
    {
        CCompiledTextFileParser p;
        if (p.OpenStream(compiled.data() + 4, (int)compiled.size() - 4, "fuzz"))
            load(p);
    }
    if (PARTICLE_Compile(std::string(bytes.begin(), bytes.end()), kind, compiled, error) && compiled.size() > 4)
    {
        CCompiledTextFileParser p;
        if (p.OpenStream(compiled.data() + 4, (int)compiled.size() - 4, "fuzz"))
            load(p);
    }
}
class FuzzGame : public CGame
{
public:
    FuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};

// A level whose floor is a box the particles' collision sweeps meet.
struct FloorLevel
{
    FloorLevel()
    {
        CActor* floor = new CActor;
        level.AddActor(floor, nullptr);
        floor->m_TypeFlags          = 1;
        floor->m_pCollisionGeometry = new CCollisionGeometry;
        CBoxCollisionPart* box      = new CBoxCollisionPart(vector3(20.0f, 0.5f, 20.0f));
        box->SetRadius();
        floor->m_pCollisionGeometry->AddPart(box, *floor);
        floor->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        floor->m_pCollisionGeometry->SetSphere(floor);
        floor->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        floor->RefreshWorldSphere();
        floor->SetPosition(vector3(0.0f, -0.5f, 0.0f));
    }
    CLevel level;
};

void SpawnOne(CParticleSystem& system, CPartDef* def, CEmitDef* emitDef)
{
    CSpawnParticle r;
    r.Clear(system.m_Time);
    r.m_pPartDef  = def;
    r.m_pEmitDef  = emitDef;
    r.m_pSystem   = &system;
    r.m_HasMatrix = 1;
    r.m_Matrix.Identity();
    r.m_Matrix.SetTranslation(vector3(0.0f, 2.0f, 0.0f));
    system.Spawn(r);
}

// Every loaded definition spawned and advanced: the first advances at
// spawn, then a second of steps of a sixtieth.
void SpawnAndAdvance(CEffectSys& effects)
{
    static FuzzGame game;
    g_Game = &game;
    x_srand(1);
    FloorLevel            floor;
    CParticleSystemMemory pool; // outlives the system, which frees its buffer
    pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, 128, 0, 0), 1.0f);
    CParticleSystem system;
    system.Initialize(&effects, nullptr, nullptr, nullptr, &floor.level, 60.0f, 64);
    system.SetMemoryBuffer(&pool);
    system.SetTime(0.0f);
    CPartDef* first = effects.GetFirstPartDef();
    for (CPartDef* def = first; def; def = effects.GetNextPartDef())
        SpawnOne(system, def, nullptr);
    if (first)
        effects.AddSimpleEffect("fuzz_simpleadd", first, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (CEmitDef* emitDef = effects.GetFirstEmitDef(); emitDef; emitDef = effects.GetNextEmitDef())
    {
        // The emitter emits the loaded particle, whatever its file names.
        if (first)
            emitDef->SetEmitName("fuzz.parx");
        emitDef->ResolveEmitEffect(effects);
        SpawnOne(system, first, emitDef);
    }
    if (const CEffect* effect = effects.FindEffect(CStringHash("fuzz")))
    {
        matrix4 at;
        at.Identity();
        effect->Spawn(&system, -1.0f, 1, at, nullptr, 0, nullptr);
    }
    for (int step = 1; step <= 60; ++step)
    {
        system.SetTime(float(step) * (1.0f / 60.0f));
        system.Advance();
    }
    system.KillAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    CEffectSys                 effects;
    CLoadParticle              loader;
    x_std::string              name("fuzz");
    Both(bytes, ParticleFileKind::PARTICLE, [&](CTextFileParser& p) { loader.LoadPartDef(effects, p, name); });
    Both(bytes, ParticleFileKind::EMITTER, [&](CTextFileParser& p) { loader.LoadEmitDef(effects, p, name); });
    Both(bytes, ParticleFileKind::EFFECT, [&](CTextFileParser& p) { loader.LoadEffect(effects, p, name); });
    SpawnAndAdvance(effects);
    effects.EmptyAllLists();
    return 0;
}
