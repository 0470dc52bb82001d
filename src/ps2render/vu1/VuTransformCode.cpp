#include "ps2render/vu1/VuTransformCode.h"

#include "engine/gfx/PS2_MicroCode.h"
#include "host/arena.h"
#include "host/gs.h"
#include "host/vu.h"
#include "ps2render/vu1/Vu1Packets.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace
{
struct V4
{
    f32 x, y, z, w;
};

VuTransformCodeStats s_Stats;
u32                  s_Output = VU_MEM_OUTPUT_A; // the output buffer the next kick fills
u8*                  s_Mem    = nullptr;

// Every address wraps at 1,024 qwords, as the hardware's do.
inline VuQword& Q(u32 a) { return reinterpret_cast<VuQword*>(s_Mem)[a & (VU_MEM_QWORDS - 1)]; }
inline V4       F(u32 a)
{
    V4 v;
    std::memcpy(&v, &Q(a), 16);
    return v;
}
inline void SetF(u32 a, const V4& v) { std::memcpy(&Q(a), &v, 16); }
inline void Copy(u32 to, u32 from, u32 n)
{
    for (u32 i = 0; i < n; ++i)
        Q(to + i) = Q(from + i);
}

struct M4
{
    V4 r[4];
};
M4 LoadM(u32 a) { return M4{{F(a), F(a + 1), F(a + 2), F(a + 3)}}; }
// Row vector (x, y, z, 1) times M.
inline V4 Apply(const M4& m, f32 x, f32 y, f32 z)
{
    return V4{
        x * m.r[0].x + y * m.r[1].x + z * m.r[2].x + m.r[3].x, x * m.r[0].y + y * m.r[1].y + z * m.r[2].y + m.r[3].y,
        x * m.r[0].z + y * m.r[1].z + z * m.r[2].z + m.r[3].z, x * m.r[0].w + y * m.r[1].w + z * m.r[2].w + m.r[3].w};
}
inline V4 Apply4(const M4& m, const V4& v)
{
    return V4{v.x * m.r[0].x + v.y * m.r[1].x + v.z * m.r[2].x + v.w * m.r[3].x,
              v.x * m.r[0].y + v.y * m.r[1].y + v.z * m.r[2].y + v.w * m.r[3].y,
              v.x * m.r[0].z + v.y * m.r[1].z + v.z * m.r[2].z + v.w * m.r[3].z,
              v.x * m.r[0].w + v.y * m.r[1].w + v.z * m.r[2].w + v.w * m.r[3].w};
}
// A x B: apply A, then B.
M4 Mul(const M4& a, const M4& b)
{
    M4 o;
    for (int i = 0; i < 4; ++i)
        o.r[i] = Apply4(b, a.r[i]);
    return o;
}

// The VU's float to integer conversions saturate instead of wrapping.
inline s32 Ftoi(f32 f)
{
    if (!(f > -2147483520.0f)) // also NaN
        return f != f ? 0 : INT32_MIN;
    if (f >= 2147483520.0f)
        return INT32_MAX;
    return (s32)f;
}
inline VuQword Ftoi4(const V4& v)
{
    return VuQword{(u32)Ftoi(v.x * 16.0f), (u32)Ftoi(v.y * 16.0f), (u32)Ftoi(v.z * 16.0f), (u32)Ftoi(v.w * 16.0f)};
}
inline f32 Recip(f32 w) { return w != 0.0f ? 1.0f / w : 3.0e38f; }
inline u32 Clamp255(f32 c) { return c >= 255.0f ? 255u : (c > 0.0f ? (u32)c : 0u); }

inline __m128 LoadV(const V4& v) { return _mm_loadu_ps(&v.x); }

// Ftoi on four lanes: the same saturation, NaN to 0.
inline __m128i Ftoi4(__m128 f)
{
    const __m128  lo = _mm_set1_ps(-2147483520.0f), hi = _mm_set1_ps(2147483520.0f);
    const __m128i i     = _mm_cvttps_epi32(f);
    const __m128i under = _mm_castps_si128(_mm_cmple_ps(f, lo)), over = _mm_castps_si128(_mm_cmpge_ps(f, hi));
    const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(f, f));
    __m128i       r   = _mm_or_si128(
                _mm_andnot_si128(_mm_or_si128(under, over), i),
                _mm_or_si128(_mm_and_si128(under, _mm_set1_epi32(INT32_MIN)), _mm_and_si128(over, _mm_set1_epi32(INT32_MAX))));
    return _mm_andnot_si128(nan, r);
}

// Row vector (x, y, z, 1) times M as Apply works it out, four lanes at a time.
inline __m128 ApplyV(const M4& m, __m128 p)
{
    __m128 s = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)), LoadV(m.r[0]));
    s        = _mm_add_ps(s, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)), LoadV(m.r[1])));
    s        = _mm_add_ps(s, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)), LoadV(m.r[2])));
    return _mm_add_ps(s, LoadV(m.r[3]));
}
inline f32  Lane3(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }
inline f32* At(u32 a) { return reinterpret_cast<f32*>(&Q(a)); }

// Tests: the scalar forms that the vector ones and the corner reuse must match.
bool s_Plain = false;

u32& Flags() { return Q(VU_MEM_FLAGS).x; }

void SwapOutput() { s_Output = s_Output == VU_MEM_OUTPUT_A ? VU_MEM_OUTPUT_B : VU_MEM_OUTPUT_A; }

void KickOutput()
{
    ++s_Stats.kicks;
    HOST_VuXgkick(s_Output);
    SwapOutput();
}

// GIF tag fields in the first word of a tag qword.
inline void SetNloop(VuQword& tag, u32 nloop, bool eop)
{
    tag.x = (tag.x & ~0xFFFFu) | (nloop & 0x7FFF) | (eop ? 0x8000u : 0u);
}
// PRIM sits in bits 47-57: bits 15-25 of the second word.
inline u32  TagPrim(const VuQword& tag) { return (tag.y >> 15) & 0x7FF; }
inline void SetTagPrim(VuQword& tag, u32 prim) { tag.y = (tag.y & ~(0x7FFu << 15)) | (prim & 0x7FF) << 15; }
inline void ToLineStrip(VuQword& tag)
{
    if ((TagPrim(tag) & 7) == 3 || (TagPrim(tag) & 7) == 4 || (TagPrim(tag) & 7) == 5)
        SetTagPrim(tag, (TagPrim(tag) & ~7u) | 2);
}

// ---- Lighting -----------------------------------------------------------

// The point light's share at a prelit vertex: facing it, fading with the
// distance (light l: position, and the fade per unit in w).
inline f32 PointShare(const V4& n, const V4& pos, const V4& l)
{
    const f32 vx = l.x - pos.x, vy = l.y - pos.y, vz = l.z - pos.z;
    const f32 d   = std::sqrt(vx * vx + vy * vy + vz * vz);
    const f32 inv = 1.0f / (d > 0.01f ? d : 0.01f);
    const f32 dot = (n.x * vx + n.y * vy + n.z * vz) * inv;
    const f32 att = l.w * d;
    return (dot > 0 ? dot : 0) * (1.0f - (att < 1.0f ? att : 1.0f));
}

inline V4 Prelit(const VuQword& c)
{
    return V4{(f32)(c.x & 255), (f32)(c.y & 255), (f32)(c.z & 255), (f32)(c.w & 255)};
}

// The colours of the lights, one vertex and one channel at a time.
void LightColoursPlain(u32 count, u32 verts, u32 flags)
{
    const V4 l0 = F(VU_MEM_LIGHTING), l1 = F(VU_MEM_LIGHTING + 1), l2 = F(VU_MEM_LIGHTING + 2);
    const V4 c0 = F(VU_MEM_LIGHTING + 3), c1 = F(VU_MEM_LIGHTING + 4), c2 = F(VU_MEM_LIGHTING + 5);
    const V4 amb = F(VU_MEM_LIGHTING + 6);
    const V4 mul = F(VU_MEM_SHADOW_INFO + 4);
    for (u32 v = 0; v < count; ++v)
    {
        VuQword& cq = Q(verts + 3 * v + 1);
        V4       n  = F(verts + 3 * v + 1);
        f32      r = 0, g = 0, b = 0;
        if (flags & VU_FLAG_SELF_ILLUMINATED)
            r = g = b = 128.0f;
        else if (flags & (VU_FLAG_ACTOR_LIGHTING | VU_FLAG_DOUBLE_SIDED))
        {
            // Directions are stored transposed: light k is column k of rows 320-322.
            f32 d0 = l0.x * n.x + l1.x * n.y + l2.x * n.z;
            f32 d1 = l0.y * n.x + l1.y * n.y + l2.y * n.z;
            f32 d2 = l0.z * n.x + l1.z * n.y + l2.z * n.z;
            if (flags & VU_FLAG_ACTOR_LIGHTING)
            {
                d0 = d0 > 0 ? d0 : 0;
                d1 = d1 > 0 ? d1 : 0;
                d2 = d2 > 0 ? d2 : 0;
            }
            else
            {
                d0 = std::fabs(d0);
                d1 = std::fabs(d1);
                d2 = std::fabs(d2);
            }
            r = amb.x + d0 * c0.x + d1 * c1.x + d2 * c2.x;
            g = amb.y + d0 * c0.y + d1 * c1.y + d2 * c2.y;
            b = amb.z + d0 * c0.z + d1 * c1.z + d2 * c2.z;
        }
        else
        {
            V4 p = Prelit(cq);
            r    = p.x * mul.x;
            g    = p.y * mul.y;
            b    = p.z * mul.z;
            if (flags & VU_FLAG_POINT_LIGHT)
            {
                const f32 s = PointShare(n, F(verts + 3 * v + 2), l0);
                r += c0.x * s;
                g += c0.y * s;
                b += c0.z * s;
            }
        }
        cq.x = Clamp255(r);
        cq.y = Clamp255(g);
        cq.z = Clamp255(b);
    }
}

// Clamp255 on four lanes.
inline __m128i Clamp255V(__m128 c)
{
    const __m128 top = _mm_cmpge_ps(c, _mm_set1_ps(255.0f)), pos = _mm_cmpgt_ps(c, _mm_setzero_ps());
    return _mm_or_si128(
        _mm_and_si128(_mm_castps_si128(top), _mm_set1_epi32(255)),
        _mm_andnot_si128(_mm_castps_si128(top), _mm_and_si128(_mm_castps_si128(pos), _mm_cvttps_epi32(c))));
}

inline __m128 Splat(__m128 v, int lane)
{
    switch (lane)
    {
    case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    }
}

// The lit colours of four vertices at once, a vertex a lane, with the
// operations of LightColoursPlain in its order; w is left as it is. Returns
// the vertices done, a multiple of four.
u32 LitColours4(u32 count, u32 verts, bool actor)
{
    const V4     l0 = F(VU_MEM_LIGHTING), l1 = F(VU_MEM_LIGHTING + 1), l2 = F(VU_MEM_LIGHTING + 2);
    const V4     c0 = F(VU_MEM_LIGHTING + 3), c1 = F(VU_MEM_LIGHTING + 4), c2 = F(VU_MEM_LIGHTING + 5);
    const V4     amb = F(VU_MEM_LIGHTING + 6);
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    auto         dot = [&](f32 a, f32 b, f32 c, __m128 x, __m128 y, __m128 z)
    {
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a), x), _mm_mul_ps(_mm_set1_ps(b), y)),
                                    _mm_mul_ps(_mm_set1_ps(c), z));
        return actor ? _mm_max_ps(d, _mm_setzero_ps()) : _mm_and_ps(d, abs);
    };
    auto channel = [&](f32 a, f32 k0, f32 k1, f32 k2, __m128 d0, __m128 d1, __m128 d2)
    {
        return Clamp255V(_mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_set1_ps(a), _mm_mul_ps(d0, _mm_set1_ps(k0))), _mm_mul_ps(d1, _mm_set1_ps(k1))),
            _mm_mul_ps(d2, _mm_set1_ps(k2))));
    };
    u32 v = 0;
    for (; v + 4 <= count; v += 4)
    {
        f32* const q[4] = {At(verts + 3 * v + 1), At(verts + 3 * v + 4), At(verts + 3 * v + 7), At(verts + 3 * v + 10)};
        __m128     x = _mm_loadu_ps(q[0]), y = _mm_loadu_ps(q[1]), z = _mm_loadu_ps(q[2]), w = _mm_loadu_ps(q[3]);
        _MM_TRANSPOSE4_PS(x, y, z, w); // the normals' x, y and z, and the w kept
        const __m128 d0 = dot(l0.x, l1.x, l2.x, x, y, z), d1 = dot(l0.y, l1.y, l2.y, x, y, z),
                     d2 = dot(l0.z, l1.z, l2.z, x, y, z);
        __m128 r        = _mm_castsi128_ps(channel(amb.x, c0.x, c1.x, c2.x, d0, d1, d2));
        __m128 g        = _mm_castsi128_ps(channel(amb.y, c0.y, c1.y, c2.y, d0, d1, d2));
        __m128 b        = _mm_castsi128_ps(channel(amb.z, c0.z, c1.z, c2.z, d0, d1, d2));
        _MM_TRANSPOSE4_PS(r, g, b, w);
        _mm_storeu_ps(q[0], r);
        _mm_storeu_ps(q[1], g);
        _mm_storeu_ps(q[2], b);
        _mm_storeu_ps(q[3], w);
    }
    return v;
}

// The colours of LightColoursPlain, red, green and blue in three lanes at a
// time with the same operations in the same order; w is left as it is.
void LightColours(u32 count, u32 verts, u32 flags)
{
    const __m128 l0 = LoadV(F(VU_MEM_LIGHTING)), l1 = LoadV(F(VU_MEM_LIGHTING + 1)), l2 = LoadV(F(VU_MEM_LIGHTING + 2));
    const __m128 c0 = LoadV(F(VU_MEM_LIGHTING + 3)), c1 = LoadV(F(VU_MEM_LIGHTING + 4)),
                 c2     = LoadV(F(VU_MEM_LIGHTING + 5));
    const __m128  amb   = LoadV(F(VU_MEM_LIGHTING + 6));
    const __m128  mul   = LoadV(F(VU_MEM_SHADOW_INFO + 4));
    const V4      l     = F(VU_MEM_LIGHTING);
    const __m128i rgb   = _mm_setr_epi32(-1, -1, -1, 0);
    const __m128  abs   = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const bool    self  = (flags & VU_FLAG_SELF_ILLUMINATED) != 0;
    const bool    lit   = (flags & (VU_FLAG_ACTOR_LIGHTING | VU_FLAG_DOUBLE_SIDED)) != 0;
    const bool    actor = (flags & VU_FLAG_ACTOR_LIGHTING) != 0;
    const bool    point = (flags & VU_FLAG_POINT_LIGHT) != 0;
    for (u32 v = !self && lit ? LitColours4(count, verts, actor) : 0; v < count; ++v)
    {
        __m128i* const cq  = reinterpret_cast<__m128i*>(&Q(verts + 3 * v + 1));
        const __m128i  old = _mm_loadu_si128(cq);
        __m128         c;
        if (self)
            c = _mm_set1_ps(128.0f);
        else if (lit)
        {
            const __m128 n = _mm_castsi128_ps(old);
            __m128       d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(l0, Splat(n, 0)), _mm_mul_ps(l1, Splat(n, 1))),
                                        _mm_mul_ps(l2, Splat(n, 2)));
            d              = actor ? _mm_max_ps(d, _mm_setzero_ps()) : _mm_and_ps(d, abs);
            c = _mm_add_ps(_mm_add_ps(_mm_add_ps(amb, _mm_mul_ps(Splat(d, 0), c0)), _mm_mul_ps(Splat(d, 1), c1)),
                           _mm_mul_ps(Splat(d, 2), c2));
        }
        else
        {
            c = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(old, _mm_set1_epi32(255))), mul);
            if (point)
            {
                const f32 s = PointShare(F(verts + 3 * v + 1), F(verts + 3 * v + 2), l);
                c           = _mm_add_ps(c, _mm_mul_ps(c0, _mm_set1_ps(s)));
            }
        }
        _mm_storeu_si128(cq, _mm_or_si128(_mm_and_si128(rgb, Clamp255V(c)), _mm_andnot_si128(rgb, old)));
    }
}

void DoLighting(u32 count, u32 verts)
{
    Q(VU_MEM_CULLED).x = 0;
    const u32 flags    = Flags();
    if (flags & VU_FLAG_COLLECTING_SHADOW)
    {
        for (u32 i = 0; i < 4; ++i)
        {
            u32 block      = VU_MEM_CONTEXT_TAG + VU_CONTEXT_STRIDE * i + 1;
            Q(block + 1).x = Q(block + 1).y = 0; // TEST: no alpha or depth test
            Q(block + 2).y |= 1;                 // ZBUF.ZMSK
        }
        for (u32 v = 0; v < count; ++v)
        {
            VuQword& c = Q(verts + 3 * v + 1);
            c          = VuQword{63, 63, 63, 63};
        }
        return;
    }
    if (!(flags & (VU_FLAG_ACTOR_LIGHTING | VU_FLAG_LEVEL_LIGHTING | VU_FLAG_DOUBLE_SIDED | VU_FLAG_SELF_ILLUMINATED |
                   VU_FLAG_POINT_LIGHT)))
        return;
    if (s_Plain)
        LightColoursPlain(count, verts, flags);
    else
        LightColours(count, verts, flags);
}

// ---- Transform ----------------------------------------------------------

// The slot is the low byte of w: a skinned three-bone vertex keeps its bone
// addresses in the bytes above it.
inline u32 Slot(u32 posAddr) { return Q(posAddr).w & 0xFFu; }

void ScreenUvs(u32 count, u32 verts)
{
    M4 m = LoadM(VU_MEM_MATRIX_ONE);
    if (Flags() & VU_FLAG_CLIP)
        m = Mul(m, LoadM(VU_MEM_MATRIX_TWO));
    const V4 k0 = F(VU_MEM_POST_CONSTANTS), k1 = F(VU_MEM_POST_CONSTANTS + 1), k2 = F(VU_MEM_POST_CONSTANTS + 2);
    for (u32 v = 0; v < count; ++v)
    {
        V4  p = F(verts + 3 * v + 2);
        V4  s = Apply(m, p.x, p.y, p.z);
        f32 q = Recip(s.w);
        f32 u = ((s.x * q - k0.z) * k0.x + p.x * k2.x) * k1.x + k1.z;
        f32 t = ((s.y * q - k0.w) * k0.y + p.y * k2.x) * k1.y + k1.w;
        SetF(verts + 3 * v, V4{u, t, 1.0f, 1.0f});
        Q(verts + 3 * v + 1) = VuQword{127, 127, 127, 127};
    }
}

void Transform(u32 count, u32 verts)
{
    if (Flags() & VU_FLAG_SCREEN_UVS)
        ScreenUvs(count, verts);
    const bool clip = (Flags() & VU_FLAG_CLIP) != 0;
    M4         m    = LoadM(VU_MEM_MATRIX_ONE);
    if (!clip)
        m = Mul(m, LoadM(VU_MEM_MATRIX_TWO));
    for (u32 v = 0; v < count && !s_Plain; ++v)
    {
        const u32    at          = verts + 3 * v;
        const __m128 pos         = _mm_loadu_ps(At(at + 2));
        const u32    slot        = Slot(at + 2);
        const __m128 p           = ApplyV(m, pos);
        Q(VU_MEM_COLOURS + slot) = Q(at + 1);
        if (clip)
        {
            _mm_storeu_ps(At(VU_MEM_POSITIONS + slot), p);
            Q(VU_MEM_STQ + slot) = Q(at);
            continue;
        }
        const __m128 q = _mm_set1_ps(Recip(Lane3(p)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(At(VU_MEM_POSITIONS + slot)),
                         Ftoi4(_mm_mul_ps(_mm_mul_ps(p, q), _mm_set1_ps(16.0f))));
        _mm_storeu_ps(At(VU_MEM_STQ + slot), _mm_mul_ps(_mm_loadu_ps(At(at)), q));
    }
    for (u32 v = 0; v < count && s_Plain; ++v)
    {
        const u32 at             = verts + 3 * v;
        V4        pos            = F(at + 2);
        u32       slot           = Slot(at + 2);
        V4        p              = Apply(m, pos.x, pos.y, pos.z);
        Q(VU_MEM_COLOURS + slot) = Q(at + 1);
        if (clip)
        {
            SetF(VU_MEM_POSITIONS + slot, p);
            Q(VU_MEM_STQ + slot) = Q(at);
            continue;
        }
        f32 q                      = Recip(p.w);
        Q(VU_MEM_POSITIONS + slot) = Ftoi4(V4{p.x * q, p.y * q, p.z * q, p.w * q});
        V4 t                       = F(at);
        SetF(VU_MEM_STQ + slot, V4{t.x * q, t.y * q, t.z * q, t.w * q});
    }
}

// ---- UV commands ----------------------------------------------------------

void LoadExtraUvs(u32 data, u32 count, u32 base)
{
    for (u32 i = 0; i < count && i < VU_MEM_QWORDS; ++i)
    {
        V4 e = F(data + i);
        SetF(base + Q(data + i).z, V4{e.x, e.y, 1.0f, 1.0f});
    }
}

void EnvMapping(u32 count, u32 verts, u32 base)
{
    const V4 e0 = F(VU_MEM_ENVMAP), e1 = F(VU_MEM_ENVMAP + 1), e2 = F(VU_MEM_ENVMAP + 2);
    for (u32 v = 0; v < count; ++v)
    {
        V4  n = F(verts + 3 * v + 1);
        f32 x = n.x * e0.x + n.y * e1.x + n.z * e2.x;
        f32 y = n.x * e0.y + n.y * e1.y + n.z * e2.y;
        SetF(base + Slot(verts + 3 * v + 2), V4{0.5f + 0.5f * x, 0.5f + 0.5f * y, 1.0f, 1.0f});
    }
}

void SpecularUvs(u32 count, u32 verts, u32 base)
{
    const f32 sx = F(VU_MEM_UV_SPECULAR).x, sy = F(VU_MEM_UV_SPECULAR + 1).x, sz = F(VU_MEM_UV_SPECULAR + 2).x;
    for (u32 v = 0; v < count; ++v)
    {
        V4  n = F(verts + 3 * v + 1);
        f32 s = sx * n.x + sy * n.y + sz * n.z;
        s     = s > 0 ? s : 0;
        SetF(base + Slot(verts + 3 * v + 2), V4{s, s, 1.0f, 1.0f});
    }
}

void UvScrolling(u32 count, u32 verts, u32 base)
{
    for (u32 v = 0; v < count; ++v)
    {
        u32 at = base == VU_MEM_STQ ? verts + 3 * v : base + Slot(verts + 3 * v + 2);
        V4  s  = F(base == VU_MEM_STQ ? VU_MEM_UVTRANS : VU_MEM_UVTRANS + 1);
        V4  t  = F(at);
        t.x += s.x;
        t.y += s.y;
        SetF(at, t);
    }
}

void ShadowProjection(u32 count, u32 verts)
{
    if (Q(VU_MEM_CULLED).y || !(Flags() & VU_FLAG_RECEIVE_SHADOW) || (Flags() & VU_FLAG_SHADOW_TARGET_CLEAR))
        return;
    const M4  s  = LoadM(VU_MEM_SHADOW_INFO);
    const V4  l  = F(VU_MEM_SHADOW_INFO + 5);
    const f32 su = s.r[0].w, sv = s.r[1].w, scale = s.r[2].w, offset = s.r[3].w;
    for (u32 v = 0; v < count; ++v)
    {
        V4  n    = F(verts + 3 * v + 1);
        V4  pos  = F(verts + 3 * v + 2);
        f32 f    = l.x * n.x + l.y * n.y + l.z * n.z + 0.1f;
        V4  p    = Apply(s, pos.x, pos.y, pos.z);
        u32 slot = Slot(verts + 3 * v + 2);
        if (f < 0.0f)
        {
            f32 a = (p.z - offset) * scale;
            a     = !(a >= 1.0f) ? 1.0f : (a > f32(VU_SHADOW_ALPHA_MAX) ? f32(VU_SHADOW_ALPHA_MAX) : a); // NaN: below
            SetF(VU_MEM_SHADOW_COORDS + slot, V4{p.x * su + 0.5f * p.z, p.y * sv + 0.5f * p.z, p.z, 0.0f});
            Q(VU_MEM_SHADOW_COORDS + slot).w = (u32)a;
        }
        else
        {
            SetF(VU_MEM_SHADOW_COORDS + slot, V4{0, 0, 0, 0});
            Q(VU_MEM_SHADOW_COORDS + slot).w = 1;
        }
    }
}

// ---- Kicks -----------------------------------------------------------------

// Where a pass takes its vertex attributes.
struct PassSource
{
    u32  stqBase; // 101: the slot's STQ as it is; else base + slot, times the slot's q
    bool shadow;  // the colour is (128, 128, 128, shadow alpha) from 251 + slot
};

struct ClipVertex
{
    V4 pos; // clip space
    V4 col;
    V4 uv;
};

enum
{
    CLIP_ROOM = (VU_OUTPUT_QWORDS - VU_CLIP_BUFFER_START) / 3, // vertices the clip buffer holds
};

inline VuQword SourceColour(const PassSource& src, u32 slot)
{
    if (!src.shadow)
        return Q(VU_MEM_COLOURS + slot);
    return VuQword{128, 128, 128, Q(VU_MEM_SHADOW_COORDS + slot).w & 255};
}

// The slot's texture coordinates before the divide (clipped path) or the
// finished STQ (unclipped path).
inline V4 SlotUv(const PassSource& src, u32 slot)
{
    if (src.shadow)
    {
        V4 s = F(VU_MEM_SHADOW_COORDS + slot);
        return V4{s.x, s.y, s.z, 1.0f};
    }
    return F(src.stqBase == VU_MEM_STQ ? VU_MEM_STQ + slot : src.stqBase + slot);
}

inline V4 ColourF(const VuQword& c)
{
    return V4{(f32)(c.x & 255), (f32)(c.y & 255), (f32)(c.z & 255), (f32)(c.w & 255)};
}

// Bits of the planes a clip-space position lies outside, in the boot table's
// order (+y, -y, +x, -x, +z, -z).
inline u32 Outcode(const V4& p)
{
    return (p.y > p.w ? 1u : 0u) | (-p.y > p.w ? 2u : 0u) | (p.x > p.w ? 4u : 0u) | (-p.x > p.w ? 8u : 0u) |
           (p.z > p.w ? 16u : 0u) | (-p.z > p.w ? 32u : 0u);
}

inline f32 Component(const V4& v, u32 axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

inline V4 Lerp(const V4& a, const V4& b, f32 t)
{
    return V4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// Writes one finished vertex (STQ, RGBA, XYZ) at AT from a clip-space one.
inline void EmitClipped(u32 at, const M4& two, const ClipVertex& v)
{
    V4  s = Apply4(two, v.pos);
    f32 q = Recip(s.w);
    SetF(at, V4{v.uv.x * q, v.uv.y * q, v.uv.z * q, v.uv.w * q});
    Q(at + 1) = VuQword{Clamp255(v.col.x), Clamp255(v.col.y), Clamp255(v.col.z), Clamp255(v.col.w)};
    Q(at + 2) = Ftoi4(V4{s.x * q, s.y * q, s.z * q, s.w * q});
}

inline ClipVertex ReadCorner(const PassSource& src, u32 slot)
{
    return ClipVertex{F(VU_MEM_POSITIONS + slot), ColourF(SourceColour(src, slot)), SlotUv(src, slot)};
}

// A slot's corner finished as EmitClipped finishes it, four lanes at a time
// with the same operations in the same order; the colour's float round trip
// of 0-255 is the byte itself.
inline void FinishSlot(VuQword out[3], const M4& two, const PassSource& src, u32 slot)
{
    const __m128 p  = _mm_loadu_ps(reinterpret_cast<const f32*>(&Q(VU_MEM_POSITIONS + slot)));
    __m128       s  = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)), LoadV(two.r[0]));
    s               = _mm_add_ps(s, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)), LoadV(two.r[1])));
    s               = _mm_add_ps(s, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)), LoadV(two.r[2])));
    s               = _mm_add_ps(s, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)), LoadV(two.r[3])));
    const __m128 q  = _mm_set1_ps(Recip(_mm_cvtss_f32(_mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3)))));
    const V4     uv = SlotUv(src, slot);
    _mm_storeu_ps(reinterpret_cast<f32*>(&out[0]), _mm_mul_ps(LoadV(uv), q));
    const VuQword c = SourceColour(src, slot);
    out[1]          = VuQword{c.x & 255, c.y & 255, c.z & 255, c.w & 255};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[2]), Ftoi4(_mm_mul_ps(_mm_mul_ps(s, q), _mm_set1_ps(16.0f))));
}

// Outcode's bits of the four positions from A on, one lane a position, with
// the same compares.
inline __m128i OutcodesAt(u32 a)
{
    __m128 x = _mm_loadu_ps(At(a)), y = _mm_loadu_ps(At(a + 1)), z = _mm_loadu_ps(At(a + 2)),
           w = _mm_loadu_ps(At(a + 3));
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 neg = _mm_set1_ps(-0.0f);
    auto bit = [&](__m128 v, int b) { return _mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(w, v)), _mm_set1_epi32(b)); };
    return _mm_or_si128(_mm_or_si128(_mm_or_si128(bit(y, 1), bit(_mm_xor_ps(y, neg), 2)),
                                     _mm_or_si128(bit(x, 4), bit(_mm_xor_ps(x, neg), 8))),
                        _mm_or_si128(bit(z, 16), bit(_mm_xor_ps(z, neg), 32)));
}

enum
{
    PAST_CACHE = 0x80, // an outcode byte of a slot the cache does not hold
};

// The position at P and the one four further on, in one register.
__attribute__((target("avx2"))) inline __m256 LoadPair(const f32* p)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 16), 1);
}

// Outcode's bits of the eight positions from A on, a 32-bit lane each, with
// the same compares.
__attribute__((target("avx2"))) inline __m256i OutcodesOf8(const f32* a)
{
    const __m256 p0 = LoadPair(a), p1 = LoadPair(a + 4), p2 = LoadPair(a + 8), p3 = LoadPair(a + 12);
    const __m256 t0 = _mm256_unpacklo_ps(p0, p1), t1 = _mm256_unpackhi_ps(p0, p1);
    const __m256 t2 = _mm256_unpacklo_ps(p2, p3), t3 = _mm256_unpackhi_ps(p2, p3);
    const __m256 x    = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)),
                 y    = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 z    = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)),
                 w    = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 neg  = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MIN));
    const __m256 v[6] = {y, _mm256_xor_ps(y, neg), x, _mm256_xor_ps(x, neg), z, _mm256_xor_ps(z, neg)};
    __m256i      r    = _mm256_setzero_si256();
    for (int b = 0; b < 6; ++b)
        r = _mm256_or_si256(
            r, _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(w, v[b], _CMP_LT_OQ)), _mm256_set1_epi32(1 << b)));
    return r;
}

// The 64 positions' outcodes from VU_MEM_POSITIONS on, a byte each.
__attribute__((target("avx2"))) void OutcodesAvx2(u8 out[64])
{
    static_assert(VU_MEM_POSITIONS + 64 <= VU_MEM_QWORDS && VU_VERTEX_SLOTS <= 56);
    for (u32 s = 0; s < 64; s += 16)
    {
        const f32* const q = At(VU_MEM_POSITIONS + s);
        // Slots s to s + 7 and s + 8 to s + 15 in 16-bit lanes, in order, then
        // bytes; slots 56-63 are past the vertex slots, never read.
        const __m256i hi = s + 8 < 56 ? OutcodesOf8(q + 32) : _mm256_setzero_si256();
        const __m256i w  = _mm256_permute4x64_epi64(_mm256_packs_epi32(OutcodesOf8(q), hi), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + s),
                         _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1)));
    }
}

// Bit t of BITS set for triangle t of the TRIS at IDS (BITS' words zeroed,
// 64 * kSkipWords at most) when it is wholly outside one plane by OUTCODE
// and names no slot past 63: what the skip loop passes. Eight at a time,
// each slot's byte picked from the 64 by its high two bits out of four
// 16-byte tables; the last block reads past the list, its bits dropped.
enum
{
    kSkipWords = 4,
};
__attribute__((target("avx2"))) void OutsideBitsAvx2(const VuQword* ids, u32 tris, const u8 outcode[64], u64* bits)
{
    __m256i table[4];
    for (int k = 0; k < 4; ++k)
        table[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(outcode + 16 * k)));
    const __m256i slots = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0); // w is no slot
    const __m256i past  = _mm256_set1_epi32(~63);
    const __m256i zero  = _mm256_setzero_si256();
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (u32 t = 0; t < tris; t += 8)
    {
        const __m256i* p = reinterpret_cast<const __m256i*>(ids + t);
        __m256i        v[4];
        __m256i        ok[4];
        for (int i = 0; i < 4; ++i)
        {
            v[i]  = _mm256_and_si256(_mm256_loadu_si256(p + i), slots);
            ok[i] = _mm256_cmpeq_epi32(_mm256_and_si256(v[i], past), zero);
        }
        // Bytes: triangles 0, 2, 4, 6 in the low half, 1, 3, 5, 7 in the high.
        const __m256i idx  = _mm256_packus_epi16(_mm256_packs_epi32(v[0], v[1]), _mm256_packs_epi32(v[2], v[3]));
        const __m256i in   = _mm256_packs_epi16(_mm256_packs_epi32(ok[0], ok[1]), _mm256_packs_epi32(ok[2], ok[3]));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(idx, 4), _mm256_set1_epi8(3));
        __m256i       code = zero;
        for (int k = 0; k < 4; ++k)
            code = _mm256_or_si256(code,
                                   _mm256_and_si256(_mm256_shuffle_epi8(table[k], idx),
                                                    _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(k)))));
        code                  = _mm256_and_si256(code, in);
        const __m256i all     = _mm256_and_si256(_mm256_and_si256(code, _mm256_srli_epi32(code, 8)),
                                                 _mm256_and_si256(_mm256_srli_epi32(code, 16), _mm256_set1_epi32(0x3F)));
        const __m256i stop    = _mm256_permutevar8x32_epi32(_mm256_cmpeq_epi32(all, zero), order);
        u64           outside = ~static_cast<u64>(_mm256_movemask_ps(_mm256_castsi256_ps(stop))) & 0xFF;
        if (tris - t < 8)
            outside &= (1ull << (tris - t)) - 1;
        bits[t >> 6] |= outside << (t & 63);
    }
}

// -v, as the scalar negation makes it (NaNs too).
__attribute__((target("avx512f"))) inline __m512 Flip(__m512 v)
{
    return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(v), _mm512_set1_epi32(INT32_MIN)));
}

// Outcode's bits of the 64 positions from VU_MEM_POSITIONS on, sixteen at a
// time, with the same compares: the lanes gathered by plane, each plane's
// mask made the bit's byte.
__attribute__((target("avx512f"))) void OutcodesAvx512(u8 out[64])
{
    static_assert(VU_MEM_POSITIONS + 64 <= VU_MEM_QWORDS);
    const f32* const p  = At(VU_MEM_POSITIONS);
    const __m512i    xy = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
    const __m512i    zw = _mm512_setr_epi32(2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
    const __m512i    lo = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    const __m512i    hi = _mm512_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
    for (u32 s = 0; s < 64; s += 16)
    {
        const f32* const q  = p + 4 * s;
        const __m512     q0 = _mm512_loadu_ps(q), q1 = _mm512_loadu_ps(q + 16), q2 = _mm512_loadu_ps(q + 32),
                     q3 = _mm512_loadu_ps(q + 48);
        const __m512 a = _mm512_permutex2var_ps(q0, xy, q1), b = _mm512_permutex2var_ps(q0, zw, q1);
        const __m512 c = _mm512_permutex2var_ps(q2, xy, q3), d = _mm512_permutex2var_ps(q2, zw, q3);
        const __m512 x = _mm512_permutex2var_ps(a, lo, c), y = _mm512_permutex2var_ps(a, hi, c);
        const __m512 z = _mm512_permutex2var_ps(b, lo, d), w = _mm512_permutex2var_ps(b, hi, d);
        __m512i      r = _mm512_maskz_set1_epi32(_mm512_cmp_ps_mask(w, y, _CMP_LT_OQ), 1);
        r              = _mm512_or_si512(r, _mm512_maskz_set1_epi32(_mm512_cmp_ps_mask(w, Flip(y), _CMP_LT_OQ), 2));
        r              = _mm512_or_si512(r, _mm512_maskz_set1_epi32(_mm512_cmp_ps_mask(w, x, _CMP_LT_OQ), 4));
        r              = _mm512_or_si512(r, _mm512_maskz_set1_epi32(_mm512_cmp_ps_mask(w, Flip(x), _CMP_LT_OQ), 8));
        r              = _mm512_or_si512(r, _mm512_maskz_set1_epi32(_mm512_cmp_ps_mask(w, z, _CMP_LT_OQ), 16));
        r              = _mm512_or_si512(r, _mm512_maskz_set1_epi32(_mm512_cmp_ps_mask(w, Flip(z), _CMP_LT_OQ), 32));
        _mm512_mask_cvtepi32_storeu_epi8(out + s, 0xFFFF, r);
    }
}

// The corners of one kick's slots: the outcodes of them all first, a byte
// each (a clipped kick names most of its slots, and most of its triangles
// are wholly outside), the rest when a triangle is drawn.
struct SlotCache
{
    alignas(16) u8 outcode[64];
    VuQword finished[VU_VERTEX_SLOTS][3];
    u64     done = 0; // bit per slot

    void CodeAll()
    {
        static_assert(VU_VERTEX_SLOTS <= 52 && VU_MEM_POSITIONS + 52 <= VU_MEM_OUTPUT_A);
        const unsigned level = HOST_GsVectorLevel();
        if (level >= 1)
        {
            if (level >= 2)
                OutcodesAvx512(outcode);
            else
                OutcodesAvx2(outcode);
            std::memset(outcode + VU_VERTEX_SLOTS, PAST_CACHE, 64 - VU_VERTEX_SLOTS);
            return;
        }
        for (u32 s = 0; s < 48; s += 16)
        {
            const __m128i lo = _mm_packs_epi32(OutcodesAt(VU_MEM_POSITIONS + s), OutcodesAt(VU_MEM_POSITIONS + s + 4));
            const __m128i hi =
                _mm_packs_epi32(OutcodesAt(VU_MEM_POSITIONS + s + 8), OutcodesAt(VU_MEM_POSITIONS + s + 12));
            _mm_store_si128(reinterpret_cast<__m128i*>(outcode + s), _mm_packus_epi16(lo, hi));
        }
        const __m128i last = _mm_packs_epi32(OutcodesAt(VU_MEM_POSITIONS + 48), _mm_setzero_si128());
        _mm_store_si128(reinterpret_cast<__m128i*>(outcode + 48), _mm_packus_epi16(last, _mm_setzero_si128()));
        std::memset(outcode + VU_VERTEX_SLOTS, PAST_CACHE, 64 - VU_VERTEX_SLOTS);
    }
    const VuQword* Finished(const PassSource& src, const M4& two, u32 slot)
    {
        if (!(done >> slot & 1))
        {
            FinishSlot(finished[slot], two, src, slot);
            done |= 1ull << slot;
        }
        return finished[slot];
    }
};

// Clips a triangle against the six planes and kicks what is left as a fan.
void ClipAndKick(ClipVertex tri[3], const VuQword& fanTag, const M4& two, bool shiftUvs)
{
    if (shiftUvs)
    {
        // Keeps the coordinates small where the divide loses precision.
        f32 su = std::trunc(tri[0].uv.x) + 1.0f, sv = std::trunc(tri[0].uv.y) + 1.0f;
        for (int i = 0; i < 3; ++i)
        {
            tri[i].uv.x -= su;
            tri[i].uv.y -= sv;
        }
    }
    ClipVertex buf[2][CLIP_ROOM];
    u32        n   = 3;
    int        cur = 0;
    for (int i = 0; i < 3; ++i)
        buf[0][i] = tri[i];
    u32 any = 0;
    for (int i = 0; i < 3; ++i)
        any |= Outcode(tri[i].pos);
    static const struct
    {
        f32 sign;
        u32 axis;
    } kPlanes[6] = {{1, 1}, {-1, 1}, {1, 0}, {-1, 0}, {1, 2}, {-1, 2}};
    for (u32 pl = 0; pl < 6 && n > 0; ++pl)
    {
        if (!(any & (1u << pl)))
            continue; // no vertex violates it
        const ClipVertex* in  = buf[cur];
        ClipVertex*       out = buf[cur ^ 1];
        u32               m   = 0;
        bool              cut = false;
        for (u32 i = 0; i < n; ++i)
        {
            const ClipVertex& a  = in[i];
            const ClipVertex& b  = in[(i + 1) % n];
            f32               da = a.pos.w - kPlanes[pl].sign * Component(a.pos, kPlanes[pl].axis);
            f32               db = b.pos.w - kPlanes[pl].sign * Component(b.pos, kPlanes[pl].axis);
            if (da >= 0)
            {
                if (m >= CLIP_ROOM)
                {
                    cut = true;
                    break;
                }
                out[m++] = a;
            }
            if ((da >= 0) != (db >= 0))
            {
                if (m >= CLIP_ROOM)
                {
                    cut = true;
                    break;
                }
                f32 t    = da / (da - db);
                out[m++] = ClipVertex{Lerp(a.pos, b.pos, t), Lerp(a.col, b.col, t), Lerp(a.uv, b.uv, t)};
            }
        }
        if (cut)
            ++s_Stats.clipOverflows;
        n = m;
        cur ^= 1;
    }
    if (n < 3)
        return;
    VuQword tag = fanTag;
    SetNloop(tag, n, true);
    Q(s_Output) = tag;
    for (u32 i = 0; i < n; ++i)
        EmitClipped(s_Output + 1 + 3 * i, two, buf[cur][i]);
    KickOutput();
}

// Context tag and the nine registers at 361 + offset into the output buffer;
// the shadow's extra pass brightens instead.
void PutContext(u32 out, u32 offset, bool extraPass)
{
    Q(out) = Q(VU_MEM_CONTEXT_TAG);
    Copy(out + 1, VU_MEM_CONTEXT_TAG + offset, 9);
    if (!extraPass)
        return;
    VuQword& alpha = Q(out + 1);
    u32      f     = alpha.y & 255;
    s32      fix   = f ? 16384 / (s32)f - 128 : 255;
    fix            = fix < 0 ? 0 : (fix > 255 ? 255 : fix);
    alpha.x        = 105;
    alpha.y        = (u32)fix;
    Q(out + 2).x += 0x20000;
}

void Kick(u32 offset, u32 list, const PassSource& src, bool extraPass)
{
    const u32 flags = Flags();
    VuQword   tag   = Q(list);
    if (flags & VU_FLAG_WIREFRAME)
        ToLineStrip(tag);
    const u32 tris = (tag.x & 0xFF) / 3;
    if (!(flags & VU_FLAG_CLIP))
    {
        const u32 out  = s_Output;
        u32       room = (VU_OUTPUT_QWORDS - 11) / 9; // triangles one buffer holds
        u32       n    = tris;
        if (n > room)
        {
            ++s_Stats.outputOverruns;
            n = room;
        }
        PutContext(out, offset, extraPass);
        SetNloop(tag, 3 * n, true);
        Q(out + 10) = tag;
        u32 at      = out + 11;
        // Memory and the source through locals: each store would otherwise
        // make the compiler read them again.
        VuQword* const   mem    = reinterpret_cast<VuQword*>(s_Mem);
        const PassSource source = src;
        const bool       asIs   = source.stqBase == VU_MEM_STQ && !source.shadow;
        auto             at1    = [mem](u32 a) -> VuQword& { return mem[a & (VU_MEM_QWORDS - 1)]; };
        for (u32 t = 0; t < n; ++t)
        {
            const VuQword idx   = at1(list + 2 + t);
            const u32     s3[3] = {idx.x, idx.y, idx.z};
            for (u32 slot : s3)
            {
                if (asIs)
                    at1(at) = at1(VU_MEM_STQ + slot);
                else
                {
                    V4  uv = SlotUv(source, slot);
                    f32 q  = F(VU_MEM_STQ + slot).z;
                    SetF(at, V4{uv.x * q, uv.y * q, uv.z * q, uv.w * q});
                }
                at1(at + 1) = SourceColour(source, slot);
                at1(at + 2) = at1(VU_MEM_POSITIONS + slot);
                at += 3;
            }
        }
        KickOutput();
        return;
    }

    // Clipped: the registers go first as a packet of their own.
    PutContext(s_Output, offset, extraPass);
    SetNloop(Q(s_Output), 9, true);
    KickOutput();

    const M4      two    = LoadM(VU_MEM_MATRIX_TWO);
    const VuQword fanTag = Q(list + 1);
    const u32     room   = (VU_OUTPUT_QWORDS - 1) / 9;
    u32           batch  = 0;
    auto          flush  = [&]()
    {
        if (!batch)
            return;
        SetNloop(Q(s_Output), 3 * batch, true);
        KickOutput();
        batch = 0;
    };
    // A slot's corner is the same in every triangle that uses it, so it is
    // read and finished once per kick: the vertex memory it comes from lies
    // below the output buffers, which are all a kick writes. Slots outside
    // the cache, or a base that reaches the output buffers, take the plain way.
    SlotCache  cache;
    const bool reuse =
        !s_Plain && (src.shadow || (src.stqBase & (VU_MEM_QWORDS - 1)) + VU_VERTEX_SLOTS <= VU_MEM_OUTPUT_A);
    if (reuse && tris)
        cache.CodeAll();
    // The triangles wholly outside one plane, as most are, go in a loop of
    // their own that keeps nothing else live (when the list does not wrap).
    const u32            first = (list + 2) & (VU_MEM_QWORDS - 1);
    const bool           skip  = reuse && first + tris <= VU_MEM_QWORDS;
    const VuQword* const ids   = reinterpret_cast<const VuQword*>(s_Mem) + first;
    // Worked out for the whole list at once when the kick cannot write it.
    u64        outside[kSkipWords] = {};
    const bool marked =
        skip && tris <= 64 * kSkipWords && first + tris + 8 <= VU_MEM_OUTPUT_A && HOST_GsVectorLevel() >= 1;
    if (marked)
        OutsideBitsAvx2(ids, tris, cache.outcode, outside);
    for (u32 t = 0; t < tris; ++t)
    {
        if (marked)
        {
            while (t < tris)
            {
                if (const u64 w = ~outside[t >> 6] >> (t & 63))
                {
                    t += static_cast<u32>(__builtin_ctzll(w));
                    break;
                }
                t = (t | 63) + 1;
            }
            if (t >= tris)
                break;
        }
        else if (skip)
        {
            for (; t < tris; ++t)
            {
                const VuQword& i = ids[t];
                if ((i.x | i.y | i.z) >= 64 || !(cache.outcode[i.x] & cache.outcode[i.y] & cache.outcode[i.z] & 0x3F))
                    break;
            }
            if (t == tris)
                break;
        }
        const VuQword& idx = Q(list + 2 + t);
        const u32      a = idx.x, b = idx.y, c = idx.z;
        // Slots 50-63 read PAST_CACHE, outside no plane: the plain way.
        if (reuse && (a | b | c) < 64)
        {
            const u32 o0 = cache.outcode[a], o1 = cache.outcode[b], o2 = cache.outcode[c];
            if (o0 & o1 & o2 & 0x3F)
                continue; // wholly outside one plane, as most are
            const u32  any   = o0 | o1 | o2;
            const u32  s3[3] = {a, b, c};
            ClipVertex v[3];
            if (!any)
            {
                if (!batch)
                    Q(s_Output) = tag;
                // The batch ends inside the output buffer, below the top of memory.
                VuQword* const out = reinterpret_cast<VuQword*>(s_Mem) + s_Output + 1 + 9 * batch;
                for (int i = 0; i < 3; ++i)
                    std::memcpy(out + 3 * i, cache.Finished(src, two, s3[i]), 3 * sizeof(VuQword));
                if (++batch == room)
                    flush();
                continue;
            }
            if (!(any & PAST_CACHE))
            {
                for (int i = 0; i < 3; ++i)
                    v[i] = ReadCorner(src, s3[i]);
                flush();
                ClipAndKick(v, fanTag, two, !(flags & VU_FLAG_RECEIVE_SHADOW));
                continue;
            }
        }
        const u32  s3[3] = {a, b, c};
        ClipVertex v[3];
        u32        all = 0x3F, any = 0;
        for (int i = 0; i < 3; ++i)
        {
            v[i]   = ReadCorner(src, s3[i]);
            u32 oc = Outcode(v[i].pos);
            all &= oc;
            any |= oc;
        }
        if (all)
            continue; // wholly outside one plane
        if (any)
        {
            flush();
            ClipAndKick(v, fanTag, two, !(flags & VU_FLAG_RECEIVE_SHADOW));
            continue;
        }
        if (!batch)
            Q(s_Output) = tag;
        for (int i = 0; i < 3; ++i)
            EmitClipped(s_Output + 1 + 3 * (3 * batch + i), two, v[i]);
        if (++batch == room)
            flush();
    }
    flush();
}

void AlphaPolys(u32 count, u32 data)
{
    const M4      m      = Mul(LoadM(data), LoadM(VU_MEM_MATRIX_ONE));
    const M4      two    = LoadM(VU_MEM_MATRIX_TWO);
    const VuQword fanTag = Q(data + 4);
    for (u32 t = 0; t < count && t < VU_MEM_QWORDS; ++t)
    {
        ClipVertex v[3];
        u32        all = 0x3F;
        for (u32 i = 0; i < 3; ++i)
        {
            u32 at   = data + 6 + 9 * t + 3 * i;
            V4  p    = F(at + 2);
            v[i].uv  = F(at);
            v[i].col = ColourF(Q(at + 1));
            v[i].pos = Apply(m, p.x, p.y, p.z);
            all &= Outcode(v[i].pos);
        }
        if (all)
            continue;
        ClipAndKick(v, fanTag, two, !(Flags() & VU_FLAG_RECEIVE_SHADOW));
    }
}

void Particles(u32 count, u32 data)
{
    const M4  m     = LoadM(data);
    VuQword   tag   = Q(data + 5);
    const u32 room  = (VU_OUTPUT_QWORDS - 1) / 12;
    u32       batch = 0;
    auto      flush = [&]()
    {
        if (!batch)
            return;
        SetNloop(Q(s_Output), 4 * batch, true);
        KickOutput();
        batch = 0;
    };
    for (u32 i = 0; i < count && i < VU_MEM_QWORDS; ++i)
    {
        const u32 at  = data + 6 + 4 * i;
        VuQword   col = Q(at);
        V4        e = F(at + 1), f = F(at + 2), g = F(at + 3);
        V4        h{e.x + g.x - f.x, e.y + g.y - f.y, e.z + g.z - f.z, 0};
        const f32 V = e.w, U = f.w, S = g.w;
        const V4  corner[4] = {e, f, g, h};
        const f32 uv[4][2]  = {{U, V + S}, {U + S, V + S}, {U + S, V}, {U, V}};
        V4        s[4];
        bool      inside = true;
        for (int c = 0; c < 4 && inside; ++c)
        {
            V4  p  = Apply(m, corner[c].x, corner[c].y, corner[c].z);
            f32 q  = Recip(p.w);
            s[c]   = V4{p.x * q, p.y * q, p.z * q, q};
            inside = s[c].x > 0 && s[c].x < 4095 && s[c].y > 0 && s[c].y < 4095 && s[c].z > 1 && s[c].z < 30000;
        }
        if (!inside)
            continue;
        if (!batch)
            Q(s_Output) = tag;
        u32 out = s_Output + 1 + 12 * batch;
        for (int c = 0; c < 4; ++c)
        {
            const f32 q = s[c].w;
            SetF(out + 3 * c, V4{uv[c][0] * q, uv[c][1] * q, q, 1.0f});
            Q(out + 3 * c + 1) = col;
            Q(out + 3 * c + 2) = Ftoi4(V4{s[c].x, s[c].y, s[c].z, 1.0f});
        }
        if (++batch == room)
            flush();
    }
    flush();
}

// ---- Frustum ------------------------------------------------------------

// Returns true when the object is outside (the program then ends).
bool FrustumCheck(u32 count, u32 verts)
{
    const V4  sphere = F(verts + 3 * count + 2);
    const M4  m      = LoadM(VU_MEM_FRUSTUM);
    const V4  r0 = F(VU_MEM_FRUSTUM + 4), r1 = F(VU_MEM_FRUSTUM + 5), r2 = F(VU_MEM_FRUSTUM + 6);
    const f32 r       = sphere.w * r0.w;
    const V4  o       = Apply(m, sphere.x, sphere.y, sphere.z);
    auto      outside = [&](f32 far)
    {
        return r1.x * o.x + r0.x * r + o.z < 0 || r1.y * o.y + r0.y * r + o.z < 0 || o.z + r - r0.z < 0 ||
               r1.x * o.x - r0.x * r - o.z > 0 || r1.y * o.y - r0.y * r - o.z > 0 || o.z - r - far > 0;
    };
    const bool culled  = outside(r1.z);
    Q(VU_MEM_CULLED).x = culled;
    Q(VU_MEM_CULLED).y = outside(r1.w);
    // Guard planes (row 2: 1/tan and 1/sin of the guard angles in x and y):
    // clip unless the sphere is wholly inside them and the depth range.
    const bool crosses = o.z - r - r0.z < 0 || o.z + r - r1.z > 0 || r2.x * std::fabs(o.x) - o.z + r * r2.z > 0 ||
                         r2.y * std::fabs(o.y) - o.z + r * r2.w > 0 || r != r || o.x != o.x || o.y != o.y || o.z != o.z;
    if (crosses)
        Flags() |= VU_FLAG_CLIP;
    else
        Flags() &= ~(u32)VU_FLAG_CLIP;
    return culled;
}

// ---- The image ----------------------------------------------------------

// Stand-in until the microcode is assembled for the console: a fixed pattern of the program's size, so that
// another upload over it can be told from it.
u32 ImagePair(u32 i, u32 half) { return (0x7C0DE000u + i) ^ (half ? 0x5A5A0000u : 0x00A5A5A5u); }

u8* s_Packet    = nullptr;
u32 s_PacketLen = 0;
u8* s_Image     = nullptr; // the instructions as they land in micro memory

void BuildImage()
{
    if (s_Packet)
        return;
    // Each block: MPG code and its pairs, 2-word aligned; padded to a qword at the end.
    u32 words = 0;
    for (u32 b = 0; b < VU_TRANSFORM_CODE_BLOCKS; ++b)
    {
        u32 pairs = b + 1 < VU_TRANSFORM_CODE_BLOCKS ? 256 : 246;
        words += 2 + pairs * 2; // code, NOP pad for alignment, pairs
    }
    u32 bytes   = (words * 4 + 15) & ~15u;
    s_Packet    = static_cast<u8*>(HOST_ArenaAlloc(bytes, 16));
    s_Image     = static_cast<u8*>(HOST_ArenaAlloc(VU_TRANSFORM_CODE_PAIRS * 8, 16));
    s_PacketLen = bytes;
    std::memset(s_Packet, 0, bytes);
    u32* w  = reinterpret_cast<u32*>(s_Packet);
    u32  pi = 0;
    for (u32 b = 0; b < VU_TRANSFORM_CODE_BLOCKS; ++b)
    {
        u32 pairs = b + 1 < VU_TRANSFORM_CODE_BLOCKS ? 256 : 246;
        *w++      = 0; // NOP keeps the pairs on an even word
        *w++      = VIF_CODE_MPG | (pairs & 0xFF) << 16 | (b * 256);
        for (u32 i = 0; i < pairs; ++i, ++pi)
        {
            u32 lo = ImagePair(pi, 0), hi = ImagePair(pi, 1);
            *w++ = lo;
            *w++ = hi;
            std::memcpy(s_Image + pi * 8, &lo, 4);
            std::memcpy(s_Image + pi * 8 + 4, &hi, 4);
        }
    }
}
} // namespace

const VuTransformCodeStats& VU1_TransformCodeStats() { return s_Stats; }

void VU1_ResetTransformCodeStats() { s_Stats = VuTransformCodeStats{}; }

void VU1_SetPlainForms(bool plain) { s_Plain = plain; }

void* VU1_TransformCodePacketStart()
{
    BuildImage();
    return s_Packet;
}

void* VU1_TransformCodePacketEnd()
{
    BuildImage();
    return s_Packet + s_PacketLen;
}

int VU1_RegisterTransformCode()
{
    BuildImage();
    HOST_VuRegisterProgram(0, VU1_RunTransformCode, s_Image, VU_TRANSFORM_CODE_PAIRS);
    return PS2_RegisterMicroCode("StaticMesh", s_Packet, s_Packet + s_PacketLen, s_Packet);
}

void VU1_RunTransformCode(HostVuRun& run)
{
    ++s_Stats.runs;
    s_Mem          = HOST_Vu1().data;
    const u32 base = run.top;
    // A command list cannot be longer than data memory: every run ends.
    for (u32 pc = 0; pc < VU_MEM_QWORDS; ++pc)
    {
        const VuQword c = Q(base + pc);
        const u32     y = c.y, z = c.z, w = c.w;
        if ((c.x & 1) || c.x >= COMMAND_COUNT)
        {
            ++s_Stats.badCommands;
            return;
        }
        switch (c.x)
        {
        case COMMAND_BOOT:
            s_Output        = VU_MEM_OUTPUT_A;
            Q(VU_MEM_PRIME) = Q(base + y);
            ++s_Stats.kicks;
            HOST_VuXgkick(VU_MEM_PRIME);
            Copy(VU_MEM_CLIP_PLANES, base + y + 1, 6);
            break;
        case COMMAND_FINISHED:
            return;
        case COMMAND_SET_RUNTIME_FLAGS:
        case COMMAND_SET_RUNTIME_FLAGS_AND_FINISH:
        {
            u32 old         = Flags();
            Q(VU_MEM_FLAGS) = Q(base + y);
            Flags()         = (old & VU_FLAGS_KEPT) | (Flags() & VU_FLAGS_TAKEN);
            if (c.x == COMMAND_SET_RUNTIME_FLAGS_AND_FINISH)
                return;
            break;
        }
        case COMMAND_SET_TRANS_MATRIX_ONE:
            Copy(VU_MEM_MATRIX_ONE, base + y, 4);
            break;
        case COMMAND_SET_TRANS_MATRIX_TWO:
            Copy(VU_MEM_MATRIX_TWO, base + y, 4);
            break;
        case COMMAND_SET_LIGHTING_INFO:
            Copy(VU_MEM_LIGHTING, base + y, 7);
            break;
        case COMMAND_SET_UVTRANS_INFO:
        case COMMAND_SET_UVTRANS_INFO_AND_FINISH:
            Copy(VU_MEM_UVTRANS, base + y, 4);
            if (c.x == COMMAND_SET_UVTRANS_INFO_AND_FINISH)
                return;
            break;
        case COMMAND_SET_ENVMAP_MATRIX:
            Copy(VU_MEM_ENVMAP, base + y, 3);
            break;
        case COMMAND_SET_SHADOW_INFO:
            Copy(VU_MEM_SHADOW_INFO, base + y, 6);
            break;
        case COMMAND_SET_POST_CONSTANTS:
            Copy(VU_MEM_POST_CONSTANTS, base + y, 3);
            break;
        case COMMAND_SET_CONTEXT_INFO:
            Q(VU_MEM_CONTEXT_TAG) = Q(base + y);
            Copy(VU_MEM_CONTEXT_TAG + w, base + z, 10);
            break;
        case COMMAND_LOAD_EXTRA_UVS:
            LoadExtraUvs(base + y, z, w);
            break;
        case COMMAND_DO_LIGHTING:
            DoLighting(y & 0x3FF, base + z);
            break;
        case COMMAND_ENV_MAPPING:
            EnvMapping(y & 0x3FF, base + z, w);
            break;
        case COMMAND_SHADOW_PROJ:
            ShadowProjection(y & 0x3FF, base + z);
            break;
        case COMMAND_UV_SCROLLING:
            UvScrolling(y & 0x3FF, base + z, w);
            break;
        case COMMAND_TRANSFORM:
            Transform(y & 0x3FF, base + z);
            break;
        case COMMAND_KICK:
            if (Q(VU_MEM_CULLED).x)
                return;
            Kick(y, base + z, PassSource{w, false}, false);
            break;
        case COMMAND_SHADOW_KICK:
            if (Q(VU_MEM_CULLED).y || !(Flags() & VU_FLAG_RECEIVE_SHADOW) || (Flags() & VU_FLAG_SHADOW_TARGET_CLEAR) ||
                w == 0)
                break;
            Kick(VU_CONTEXT_STRIDE * 3 + 1, base + z, PassSource{w, true}, y == 0);
            break;
        case COMMAND_OVERRIDE_TEST_ALPHA:
        {
            const u32 to = VU_MEM_CONTEXT_TAG + z;
            Q(to)        = Q(base + y);
            Q(to + 1)    = Q(base + y + ((Flags() & VU_FLAG_PORTAL_FAR_SIDE) ? 3 : 1));
            Q(to + 2)    = Q(base + y + 2);
            break;
        }
        case COMMAND_TRANSFORM_ALPHA_POLYS:
            AlphaPolys(y & 0x3FF, base + z);
            break;
        case COMMAND_GEN_SPECULAR_UV:
            SpecularUvs(y & 0x3FF, base + z, w);
            break;
        case COMMAND_SET_UV_SPECULAR_INFO:
            Copy(VU_MEM_UV_SPECULAR, base + y, 3);
            break;
        case COMMAND_SET_COLLECTINGSHADOWS_TRUE_AND_FINISH:
            Flags() = (Flags() & ~(u32)(0x40 | 0x800 | 0x8000)) | 0x40;
            return;
        case COMMAND_SET_COLLECTINGSHADOWS_FALSE_AND_FINISH:
            Flags() &= ~(u32)(0x40 | 0x800 | 0x8000);
            return;
        case COMMAND_SET_COLLECTINGSHADOW_TRANS_MATRIX_ONE:
            if (Flags() & VU_FLAG_COLLECTING_SHADOW)
                Copy(VU_MEM_MATRIX_ONE, base + y, 4);
            break;
        case COMMAND_SET_COLLECTINGSHADOW_TRANS_MATRIX_TWO:
            if (Flags() & VU_FLAG_COLLECTING_SHADOW)
                Copy(VU_MEM_MATRIX_TWO, base + y, 4);
            break;
        case COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH:
            Flags() = (Flags() & VU_FLAGS_TAKEN) | z;
            return;
        case COMMAND_FRUSTUM_CHECK:
            if (FrustumCheck(y & 0x3FF, base + z))
                return;
            break;
        case COMMAND_SET_FRUSTUM_INFO:
            Copy(VU_MEM_FRUSTUM, base + y, 7);
            break;
        case COMMAND_TRANSFORM_PARTICLES:
            Particles(y & 0x3FF, base + z);
            break;
        default: // the removed commands
            break;
        }
    }
}
