// Runs simple emitters made from arbitrary bytes (the particle definition's
// simple-particle fields, the emitter's timing and shape, the pool's size)
// over many steps of arbitrary length, with priority kills between them.
#include "base/x_random.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/EmitSimple.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/emit/EmitDef.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
struct SimpleFuzzBytes
{
    const uint8_t*       data;
    size_t               size;
    template <class T> T Take()
    {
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
        return std::isfinite(v) ? std::fmax(-limit, std::fmin(limit, v)) : 0.0f;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SimpleFuzzBytes in{data, size};
    x_srand(in.Take<uint16_t>());
    CEffectSys      effects;
    CParticleSystem system;
    system.Initialize(&effects, nullptr, 60.0f, 1 + in.Take<uint8_t>() % 64);
    system.m_Gravity = in.Real(100.0f);

    CPartDef* def             = new CPartDef("fuzzflake");
    def->m_Flags              = in.Take<uint32_t>() | CPartDef::FLAG_SIMPLE_PARTICLE;
    def->PRIORITY             = in.Take<int8_t>();
    def->LIFESPAN             = in.Real(1000.0f);
    def->VELOCITY             = vector3(in.Real(1e4f), in.Real(1e4f), in.Real(1e4f));
    def->RAND_VELOCITY        = vector3(in.Real(1e4f), in.Real(1e4f), in.Real(1e4f));
    def->GRAVITY_RATIO        = in.Real(100.0f);
    def->MASS                 = in.Real(100.0f);
    def->TEXTURE_SCALE.z      = in.Real(100.0f);
    def->TEXTURE_RAND_SCALE.z = in.Real(100.0f);
    def->SCALE_TO.z           = in.Real(100.0f);
    def->FADEIN_TIME          = in.Real(100.0f);
    def->FADEOUT_TIME         = in.Real(100.0f);
    def->ROTATIONAL_VEL.z     = in.Real(1e4f);
    def->TEXTURE_FRAMERATE    = in.Real(1e6f);
    def->FIRST_FRAME          = in.Take<int32_t>();
    def->ANIM_FRAME_COUNT     = in.Take<int32_t>();
    def->TEXTURE_PLAYBACK     = in.Take<int8_t>();
    def->TEXTURE_PLACEMENT    = in.Take<int8_t>();
    def->SetFramesPerTexture(1 << (2 * (in.Take<uint8_t>() % 5)));
    effects.AddPartDef(def);
    effects.AddSimpleEffect("fuzzflake_simpleadd", def, nullptr, nullptr, nullptr, nullptr, nullptr);

    CPartDef* body = new CPartDef("fuzzbody");
    body->LIFESPAN = in.Real(100.0f);
    effects.AddPartDef(body);
    CEmitDef emitDef;
    emitDef.Default();
    emitDef.SetEmitName("fuzzflake.parx");
    emitDef.m_NameHash      = "fuzzjet";
    emitDef.SHAPE           = in.Take<uint8_t>() % CEmitDef::SHAPE_COUNT;
    emitDef.SHAPE_SIZE      = vector4(in.Real(100.0f), in.Real(100.0f), in.Real(100.0f), in.Real(100.0f));
    emitDef.POINTS_ON_SHAPE = in.Take<int16_t>();
    emitDef.TIME_EACH       = std::fabs(in.Real(1.0f));
    emitDef.MAX_PARTICLES   = in.Take<uint16_t>() % 500;
    emitDef.CHANCE_TO_EMIT  = in.Real(2.0f);
    emitDef.m_Flags         = in.Take<uint8_t>();
    effects.AddEmitDef(emitDef);
    CEffectItem item;
    item.m_pPartDef = body;
    item.m_pEmitDef = effects.FindEmitDef(CStringHash("fuzzjet"));
    CEffect effect;
    effect.m_NameHash = "fuzzfx";
    effect.AddEffectItem(item);
    effects.AddEffect(effect);
    matrix4 at;
    at.Identity();
    effects.FindEffect(CStringHash("fuzzfx"))->Spawn(&system, 0.0f, 0, at, nullptr, 0, nullptr);

    float now = 0.0f;
    for (int step = 0; step < 200 && in.size > 0; ++step)
    {
        const uint8_t op = in.Take<uint8_t>();
        now += (float)(op & 0x3f) * (1.0f / 60.0f);
        system.SetTime(now);
        system.Advance();
        if (op & 0x40)
            system.KillForPriority(in.Take<uint8_t>() % 6 - 1, op >> 7, 1, 0);
    }
    system.KillAll();
    return 0;
}
