// Runs the cylinder, cone, truncated cone, polygon, pyramid, box and sphere
// shapes on definitions made from arbitrary bytes (all four sizes, any point
// count, any flags) for many emissions, some of them not spawned. Inputs
// that start with "*EMITDEF" are readable sources: an emitter as property
// text the particle loader reads, its shape walked with every third
// emission not spawned.
#include "data/PlainTextFileParser.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/LoadParticle.h"
#include "particles/emit/EmitDef.h"
#include "particles/emit/ShapeCursor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
template <class T> T TakeSolid(const uint8_t*& data, size_t& size)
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
float FiniteSize(float v) { return std::isfinite(v) ? v : 1.0f; }

void WalkSolidShape(CEmitDef& def, uint32_t miss)
{
    CEmit emit;
    emit.m_pEmitDef   = &def;
    emit.m_pShapeData = new ShapeCursor;
    for (int i = 0; i < 64; ++i)
    {
        matrix4 m;
        m.Identity();
        emit.GetPosFromShape(m);
        if (!(miss >> (i & 31) & 1))
            emit.m_EmittedCount++;
    }
}

int WalkSolidSource(const uint8_t* data, size_t size)
{
    CEffectSys           effects;
    CLoadParticle        loader;
    CPlainTextFileParser parser;
    parser.Load(reinterpret_cast<const char*>(data), (int)size);
    x_std::string name("fuzzshape");
    loader.LoadEmitDef(effects, parser, name);
    if (CEmitDef* def = effects.FindEmitDef(CStringHash("fuzzshape")))
    {
        // The text reads any float; sizes are finite, as the bytes give them.
        const vector4 v = def->SHAPE_SIZE;
        def->SHAPE_SIZE = vector4(FiniteSize(v.x), FiniteSize(v.y), FiniteSize(v.z), FiniteSize(v.w));
        WalkSolidShape(*def, 0x24924924u);
    }
    effects.EmptyAllLists();
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 8 && std::memcmp(data, "*EMITDEF", 8) == 0)
        return WalkSolidSource(data, size);
    CEmitDef def;
    def.SHAPE   = CEmitDef::SPHERE + TakeSolid<uint8_t>(data, size) % (CEmitDef::SHAPE_COUNT - CEmitDef::SPHERE);
    def.m_Flags = TakeSolid<uint8_t>(data, size);
    def.POINTS_ON_SHAPE = TakeSolid<int32_t>(data, size);
    const float x       = FiniteSize(TakeSolid<float>(data, size));
    const float y       = FiniteSize(TakeSolid<float>(data, size));
    const float z       = FiniteSize(TakeSolid<float>(data, size));
    const float w       = FiniteSize(TakeSolid<float>(data, size));
    def.SHAPE_SIZE      = vector4(x, y, z, w);
    const uint32_t miss = TakeSolid<uint32_t>(data, size);
    WalkSolidShape(def, miss);
    return 0;
}
