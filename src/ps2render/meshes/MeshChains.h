// What the meshes' prebuilt DMA chains share: the alignment DMA memory
// takes, the writing of one tag, and the world-to-object matrix of the
// transform information.
#pragma once

#include "base/x_math.h"
#include "host/dma.h"

#include <cstddef>
#include <cstring>

constexpr size_t MESH_DMA_ALIGN = 128;

inline void MESH_SetTag(_sceDmaTag& t, u8 id, const void* addr, int qwc)
{
    std::memset(&t, 0, sizeof t);
    t.qwc  = u16(qwc);
    t.id   = id;
    t.addr = const_cast<void*>(addr);
}

// The world-to-object matrix of an affine object-to-world one: the upper 3x3
// inverted by cofactors, the translation taken back through it; a singular
// matrix gives the identity.
inline matrix4 MESH_WorldToLocal(const matrix4& m)
{
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    matrix4     r;
    r.Identity();
    if (det == 0.0f)
        return r;
    const float s = 1.0f / det;
    r.m[0][0] = A * s, r.m[0][1] = -(b * i - c * h) * s, r.m[0][2] = (b * f - c * e) * s;
    r.m[1][0] = B * s, r.m[1][1] = (a * i - c * g) * s, r.m[1][2] = -(a * f - c * d) * s;
    r.m[2][0] = C * s, r.m[2][1] = -(a * h - b * g) * s, r.m[2][2] = (a * e - b * d) * s;
    for (int k = 0; k < 3; ++k)
        r.m[3][k] = -(m.m[3][0] * r.m[0][k] + m.m[3][1] * r.m[1][k] + m.m[3][2] * r.m[2][k]);
    return r;
}
