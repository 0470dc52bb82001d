// Runs the emission frame and every shape on definitions made from arbitrary
// bytes: sizes, point counts, flags and angles, for a few emissions each.
#include "particles/Emit.h"
#include "particles/emit/EmitDef.h"
#include "particles/emit/ShapeCursor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
template <class T> T Take(const uint8_t*& data, size_t& size)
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
// Angles go through the library's sine, which wants finite values.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CEmitDef def;
    def.SHAPE           = Take<uint8_t>(data, size) % 23;
    def.m_Flags         = Take<uint8_t>(data, size);
    def.POINTS_ON_SHAPE = Take<int16_t>(data, size);
    def.RANDOM_ANGLE    = Finite(Take<float>(data, size));
    const float x       = Finite(Take<float>(data, size));
    const float y       = Finite(Take<float>(data, size));
    const float z       = Finite(Take<float>(data, size));
    def.SHAPE_SIZE      = vector4(x, y, z, 0.0f);
    CEmit emit;
    emit.m_pEmitDef   = &def;
    emit.m_pShapeData = new ShapeCursor;
    for (int i = 0; i < 8; ++i)
    {
        matrix4 m;
        m.Identity();
        emit.SetEmitAngle(m);
        emit.GetPosFromShape(m);
        if (Take<uint8_t>(data, size) & 1)
            emit.m_EmittedCount++;
    }
    return 0;
}
