// Runs simple emitters made from arbitrary bytes (the particle definition's
// simple-particle fields, the emitter's timing and shape, the pool's size)
// over many steps of arbitrary length, with priority kills between them.
// Inputs that start with "@parx" are readable sources (a particle definition,
// then after "@emi" an emitter, as property text the particle loader reads)
// run over fixed steps of a sixtieth with a priority kill now and then.
#include "base/x_random.h"
#include "data/PlainTextFileParser.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/EmitSimple.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"
#include "particles/emit/EmitDef.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Builds a particle definition and an emitter, either from raw bytes or from property text, and
// runs them in a particle system. Both paths register the flake definition and its simple effect
// first, then share SpawnSimpleJet, which wraps the emitter in an effect and spawns it at time
// zero. After that each path advances the clock in its own loop, mixes in priority kills and ends
// with KillAll. Numbers are held to finite ranges on both paths, by Real while reading bytes and
// by TameSimpleDefs after loading text.
struct SimpleFuzzBytes
{
    const uint8_t*       data;
    size_t               size;
    template <class T> T Take()
    {
        // Too few bytes give zero and consume nothing. With 3 bytes left a float reads as 0, yet a
        // following uint8_t still gets a real byte.
        T value{};
        if (size >= sizeof(T))
        {
            std::memcpy(&value, data, sizeof(T));
            data += sizeof(T);
            size -= sizeof(T);
        }
        return value;
    }
    // A finite float within +-limit.
    float Real(float limit)
    {
        const float v = Take<float>();
        // NaN and infinities become 0 rather than the limit: with a limit of 100, 250 gives 100
        // and infinity gives 0.
        return std::isfinite(v) ? std::fmax(-limit, std::fmin(limit, v)) : 0.0f;
    }
};

// The simple emitter's body and the effect that runs it, around the loaded
// or made definitions.
void SpawnSimpleJet(CEffectSys& effects, CParticleSystem& system, CEmitDef& emitDef, float bodyLife)
{
    CPartDef* body   = new CPartDef("fuzzbody");
    body->m_Lifespan = bodyLife;
    effects.AddPartDef(body);
    // This name ties the emitter to the flake definition, which the caller must have registered
    // already.
    emitDef.SetEmitName("fuzzflake.parx");
    effects.AddEmitDef(emitDef);
    CEffectItem item;
    item.m_pPartDef = body;
    // The item points at the entry the list returns for the hash, not at the caller's local, so
    // m_NameHash must be set before this function is called.
    item.m_pEmitDef = effects.FindEmitDef(emitDef.m_NameHash);
    CEffect effect;
    effect.m_NameHash = "fuzzfx";
    effect.AddEffectItem(item);
    effects.AddEffect(effect);
    matrix4 at;
    at.Identity();
    effects.FindEffect(CStringHash("fuzzfx"))->Spawn(&system, 0.0f, 0, at, nullptr, 0, nullptr);
}

// Text reads any float: the loaded fields are held to the ranges the bytes
// give them.
void Tame(float& v, float limit) { v = std::isfinite(v) ? std::fmax(-limit, std::fmin(limit, v)) : 0.0f; }
void Tame(vector3& v, float limit)
{
    Tame(v.x, limit);
    Tame(v.y, limit);
    Tame(v.z, limit);
}
void TameSimpleDefs(CPartDef& def, CEmitDef& emitDef)
{
    Tame(def.m_Lifespan, 1000.0f);
    Tame(def.m_Velocity, 1e4f);
    Tame(def.m_RandVelocity, 1e4f);
    Tame(def.m_GravityRatio, 100.0f);
    Tame(def.m_Mass, 100.0f);
    Tame(def.m_TextureScale.z, 100.0f);
    Tame(def.m_TextureRandScale.z, 100.0f);
    Tame(def.m_ScaleTo.z, 100.0f);
    Tame(def.m_FadeInTime, 100.0f);
    Tame(def.m_FadeOutTime, 100.0f);
    Tame(def.m_RotationalVel, 1e4f);
    Tame(def.m_RandRotationalVel, 1e4f);
    Tame(def.m_InitRotation, 1e4f);
    Tame(def.m_RandInitRotation, 1e4f);
    Tame(def.m_TextureFrameRate, 1e6f);
    Tame(emitDef.SHAPE_SIZE.x, 100.0f);
    Tame(emitDef.SHAPE_SIZE.y, 100.0f);
    Tame(emitDef.SHAPE_SIZE.z, 100.0f);
    Tame(emitDef.SHAPE_SIZE.w, 100.0f);
    Tame(emitDef.TIME_EACH, 1.0f);
    // The interval between emissions must not be negative, so the sign is dropped after clamping:
    // -3 becomes -1, then 1.
    emitDef.TIME_EACH = std::fabs(emitDef.TIME_EACH);
    Tame(emitDef.CHANCE_TO_EMIT, 2.0f);
    // Negative counts become 0 and the rest wrap below 500: 1234 gives 234, and 500 gives 0.
    emitDef.MAX_PARTICLES = emitDef.MAX_PARTICLES < 0 ? 0 : emitDef.MAX_PARTICLES % 500;
}

int RunSimpleSources(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t      split = text.find("@emi");
    if (split == std::string::npos)
        return 0;
    // The text path has no bytes to spare for a seed, so a fixed one makes each source replay the
    // same way.
    x_srand(1);
    CEffectSys            effects;
    CParticleSystemMemory pool; // outlives the system, which frees its buffer
    pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, 32, 0, 0), 1.0f);
    CParticleSystem system;
    system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, 24);
    system.SetMemoryBuffer(&pool);
    CLoadParticle loader;
    {
        // Skips the five characters of "@parx". The first "@emi" cannot start before position 5,
        // so the length never underflows: a split at 40 leaves 35 characters.
        const std::string    part = text.substr(5, split - 5);
        CPlainTextFileParser parser;
        parser.Load(part.data(), (int)part.size());
        x_std::string name("fuzzflake");
        loader.LoadPartDef(effects, parser, name);
    }
    CPartDef* def = effects.FindPartDef(x_std::string("fuzzflake"));
    if (!def)
        return 0;
    // Set whatever the text said, and before the simple effect is made from the definition.
    def->m_Flags |= CPartDef::PDF_SIMPLE_PARTICLE;
    effects.AddSimpleEffect("fuzzflake_simpleadd", def, nullptr, nullptr, nullptr, nullptr, nullptr);
    CEmitDef emitDef;
    {
        const std::string    emi = text.substr(split + 4);
        CPlainTextFileParser parser;
        parser.Load(emi.data(), (int)emi.size());
        x_std::string name("fuzzjet");
        loader.LoadEmitDef(effects, parser, name);
        const CEmitDef* loaded = effects.FindEmitDef(CStringHash("fuzzjet"));
        if (!loaded)
            return 0;
        // Works on a copy, so the clamping and the new name below leave the loaded entry as it
        // was.
        emitDef = *loaded;
    }
    TameSimpleDefs(*def, emitDef);
    emitDef.m_NameHash = "fuzzsimplejet";
    emitDef.SetFlag(CEmitDef::FLAG_EMIT_PARTICLE, true);
    SpawnSimpleJet(effects, system, emitDef, 0.0f);
    // 600 steps make ten seconds. Kills fall on multiples of 97: step 97 passes 2 and 1, step 194
    // passes 4 and 0.
    for (int step = 1; step <= 600; ++step)
    {
        system.SetTime((float)step * (1.0f / 60.0f));
        system.Advance();
        if (step % 97 == 0)
            system.KillForPriority(step % 5, step & 1, 1, 0);
    }
    system.KillAll();
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 5 && std::memcmp(data, "@parx", 5) == 0)
        return RunSimpleSources(data, size);
    SimpleFuzzBytes in{data, size};
    // The seed comes from the input, so a given input repeats its random choices.
    x_srand(in.Take<uint16_t>());
    CEffectSys            effects;
    CParticleSystemMemory pool; // outlives the system, which frees its buffer
    pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, 72, 0, 0), 1.0f);
    CParticleSystem system;
    // Gives 1 to 64, never zero: a byte of 0 gives 1, and 255 gives 64.
    system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, 1 + in.Take<uint8_t>() % 64);
    system.SetMemoryBuffer(&pool);
    system.m_Gravity = in.Real(100.0f);

    CPartDef* def             = new CPartDef("fuzzflake");
    def->m_Flags              = in.Take<uint32_t>() | CPartDef::PDF_SIMPLE_PARTICLE;
    def->m_Priority           = in.Take<int8_t>();
    def->m_Lifespan           = in.Real(1000.0f);
    def->m_Velocity           = vector3(in.Real(1e4f), in.Real(1e4f), in.Real(1e4f));
    def->m_RandVelocity       = vector3(in.Real(1e4f), in.Real(1e4f), in.Real(1e4f));
    def->m_GravityRatio       = in.Real(100.0f);
    def->m_Mass               = in.Real(100.0f);
    def->m_TextureScale.z     = in.Real(100.0f);
    def->m_TextureRandScale.z = in.Real(100.0f);
    def->m_ScaleTo.z          = in.Real(100.0f);
    def->m_FadeInTime         = in.Real(100.0f);
    def->m_FadeOutTime        = in.Real(100.0f);
    def->m_RotationalVel.z    = in.Real(1e4f);
    def->m_TextureFrameRate   = in.Real(1e6f);
    def->m_FirstFrame         = in.Take<int32_t>();
    def->m_AnimFrameCount     = in.Take<int32_t>();
    def->m_TexturePlayback    = in.Take<int8_t>();
    def->m_TexturePlacement   = in.Take<int8_t>();
    // Yields 1, 4, 16, 64 or 256 frames: a byte of 7 leaves 2, and 1 << 4 is 16.
    def->SetFramesPerTexture(1 << (2 * (in.Take<uint8_t>() % 5)));
    effects.AddPartDef(def);
    effects.AddSimpleEffect("fuzzflake_simpleadd", def, nullptr, nullptr, nullptr, nullptr, nullptr);

    const float bodyLife = in.Real(100.0f);
    CEmitDef    emitDef;
    // Defaults go in first, so fields not read from the input below still hold defined values.
    emitDef.Default();
    emitDef.m_NameHash      = "fuzzjet";
    emitDef.SHAPE           = in.Take<uint8_t>() % CEmitDef::SHAPE_COUNT;
    emitDef.SHAPE_SIZE      = vector4(in.Real(100.0f), in.Real(100.0f), in.Real(100.0f), in.Real(100.0f));
    emitDef.POINTS_ON_SHAPE = in.Take<int16_t>();
    emitDef.TIME_EACH       = std::fabs(in.Real(1.0f));
    emitDef.MAX_PARTICLES   = in.Take<uint16_t>() % 500;
    emitDef.CHANCE_TO_EMIT  = in.Real(2.0f);
    emitDef.m_Flags         = in.Take<uint8_t>();
    SpawnSimpleJet(effects, system, emitDef, bodyLife);

    float now = 0.0f;
    for (int step = 0; step < 200 && in.size > 0; ++step)
    {
        const uint8_t op = in.Take<uint8_t>();
        // The low six bits advance time by 0 to 63 sixtieths, so a step may stand still or jump by
        // over a second. Bit 6 asks for a kill and bit 7 is its second argument: 0xC1 moves one
        // sixtieth, then kills with 1.
        now += (float)(op & 0x3f) * (1.0f / 60.0f);
        system.SetTime(now);
        system.Advance();
        if (op & 0x40)
            system.KillForPriority(in.Take<uint8_t>() % 6 - 1, op >> 7, 1, 0);
    }
    system.KillAll();
    return 0;
}
