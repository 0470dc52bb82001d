// The per-span pixel pipeline: shading, texture, fog, tests, blending,
// dithering, clamping, masks and the frame and depth writes, as scalar
// reference steps, their SSE2 forms and the one-pass span, and the
// common-state span of queued rows (SSE2 and AVX2).
#include "host/machine/gs_raster.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

namespace gs
{
namespace
{

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline bool AlphaPass(unsigned atst, int a, int ref)
{
    switch (atst)
    {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return a < ref;
    case 3:
        return a <= ref;
    case 4:
        return a == ref;
    case 5:
        return a >= ref;
    case 6:
        return a > ref;
    default:
        return a != ref;
    }
}

// In a lined layout (see Columns) the pixels of an aligned group of eight
// lie in four word pairs four words apart from the group's table entry:
// one word v over the groups of a page that [x, end) holds whole, two
// masked stores a group. x is even.
__attribute__((target("avx2"))) void FillLinedGroups(uint32_t* page, const uint32_t* table, uint32_t pwMask, int& x,
                                                     int end, uint32_t v)
{
    const __m256i mine = _mm256_setr_epi32(-1, -1, 0, 0, -1, -1, 0, 0), c = _mm256_set1_epi32(static_cast<int>(v));
    for (; x & 7 && x + 2 <= end; x += 2)
        std::memcpy(page + table[static_cast<uint32_t>(x) & pwMask], &c, 8);
    for (; x + 8 <= end; x += 8)
    {
        int* w = reinterpret_cast<int*>(page + table[static_cast<uint32_t>(x) & pwMask]);
        _mm256_maskstore_epi32(w, mine, c);
        _mm256_maskstore_epi32(w + 8, mine, c);
    }
}

// One depth value over pixels [x, xe) of a row, a page at a time, the
// store's size known; lined: see FillLinedGroups.
template <Store kStore> void FillDepth(const Row& zr, int x, int xe, uint32_t z, bool paired, bool lined)
{
    const uint64_t z2 = z | (static_cast<uint64_t>(z) << 32);
    while (x < xe)
    {
        const uint32_t page = zr.base + (static_cast<uint32_t>(x) >> zr.pwShift) * zr.unitsPerPage;
        const int end = std::min(xe, static_cast<int>(((static_cast<uint32_t>(x) >> zr.pwShift) + 1) << zr.pwShift));
        const uint32_t wrap = page + zr.unitsPerPage > zr.mask + 1 ? zr.mask : ~0u;
        if (kStore == Store::Bits32 && paired && wrap == ~0u)
        {
            // Even-odd pixel pairs are adjacent words, as for the colour.
            uint32_t* p = reinterpret_cast<uint32_t*>(Mem()) + page;
            if (x & 1)
            {
                p[zr.table[static_cast<uint32_t>(x) & zr.pwMask]] = z;
                ++x;
            }
            if (lined)
                FillLinedGroups(p, zr.table, zr.pwMask, x, end, z);
            for (; x + 2 <= end; x += 2)
                std::memcpy(p + zr.table[static_cast<uint32_t>(x) & zr.pwMask], &z2, 8);
        }
        for (; x < end; ++x)
            WriteUnit(kStore, (page + zr.table[static_cast<uint32_t>(x) & zr.pwMask]) & wrap, z);
    }
}

// Flat colour, no test, no blend: straight stores.
void FillSpan(const Setup& d, const SpanIn& in)
{
    uint32_t*      mem    = reinterpret_cast<uint32_t*>(Mem());
    const uint32_t colour = static_cast<uint32_t>(in.r >> 16) | (static_cast<uint32_t>(in.g >> 16) << 8) |
                            (static_cast<uint32_t>(in.b >> 16) << 16) |
                            ((static_cast<uint32_t>(in.a >> 16) | (d.fba << 7)) << 24);
    const Row      fr(d.frame, static_cast<unsigned>(in.y));
    const int      xe      = in.x + in.n;
    const uint64_t colour2 = colour | (static_cast<uint64_t>(colour) << 32);
    const bool     paired  = d.framePaired;
    // (The lined layouts are known of the common state's buffers.)
    const bool lined = d.usual && d.pairs.lined && g_vectorLevel >= 1;
    for (int x = in.x; x < xe;)
    {
        // A page at a time: one base, then the page's own table.
        const uint32_t page = fr.base + (static_cast<uint32_t>(x) >> fr.pwShift) * fr.unitsPerPage;
        const int end = std::min(xe, static_cast<int>(((static_cast<uint32_t>(x) >> fr.pwShift) + 1) << fr.pwShift));
        if (g_scalarReference || page + fr.unitsPerPage > fr.mask + 1)
            for (; x < end; ++x)
                mem[fr.At(static_cast<unsigned>(x))] = colour;
        else
        {
            uint32_t* p = mem + page;
            if (paired)
            {
                // Even-odd pixel pairs are adjacent words: one 8-byte store each.
                if (x & 1)
                {
                    p[fr.table[static_cast<uint32_t>(x) & fr.pwMask]] = colour;
                    ++x;
                }
                if (lined)
                    FillLinedGroups(p, fr.table, fr.pwMask, x, end, colour);
                for (; x + 2 <= end; x += 2)
                    std::memcpy(p + fr.table[static_cast<uint32_t>(x) & fr.pwMask], &colour2, 8);
            }
            for (; x < end; ++x)
                p[fr.table[static_cast<uint32_t>(x) & fr.pwMask]] = colour;
        }
    }
    if (!d.zWrite)
        return;
    const Row zr(d.zbuf, static_cast<unsigned>(in.y));
    if (in.dz == 0.0)
    {
        const double   zc = !(in.z > 0.0) ? 0.0 : (in.z > d.zmax ? d.zmax : in.z);
        const uint32_t z  = static_cast<uint32_t>(zc);
        if (!g_scalarReference)
            switch (d.zbuf.store)
            {
            case Store::Bits32:
                return FillDepth<Store::Bits32>(zr, in.x, xe, z, d.depthPaired, lined);
            case Store::Bits24:
                return FillDepth<Store::Bits24>(zr, in.x, xe, z, d.depthPaired, lined);
            case Store::Bits16:
                return FillDepth<Store::Bits16>(zr, in.x, xe, z, d.depthPaired, lined);
            default:
                break;
            }
        for (int x = in.x; x < xe; ++x)
            WriteUnit(d.zbuf.store, zr.At(static_cast<unsigned>(x)), z);
        return;
    }
    for (int i = 0; i < in.n; ++i)
    {
        double zc = in.z + in.dz * i;
        zc        = !(zc > 0.0) ? 0.0 : (zc > d.zmax ? d.zmax : zc);
        WriteUnit(d.zbuf.store, zr.At(static_cast<unsigned>(in.x + i)), static_cast<uint32_t>(zc));
    }
}

// The steps of one span, in pipeline order, over the scratch arrays.

// Depth.
void DepthSpan(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    const Row zr(d.zbuf, static_cast<unsigned>(in.y));
    for (int i = 0; i < n; ++i)
    {
        double z  = in.z + in.dz * i;
        z         = !(z > 0.0) ? 0.0 : (z > d.zmax ? d.zmax : z);
        w.zv[i]   = static_cast<uint32_t>(z);
        w.zOff[i] = zr.At(static_cast<unsigned>(in.x + i));
    }
    if (d.zRead)
    {
        for (int i = 0; i < n; ++i)
        {
            const uint32_t old  = ReadUnit(d.zbuf.store, w.zOff[i]);
            const bool     pass = d.ztst == 2 ? w.zv[i] >= old : w.zv[i] > old;
            if (!pass)
                w.flags[i] = 0;
        }
    }
}

// Colour.
void ShadeSpan(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    if (d.iip)
    {
        int32_t r = in.r, g = in.g, b = in.b, a = in.a;
        for (int i = 0; i < n; ++i)
        {
            w.R[i] = Clamp255(r >> 16);
            w.G[i] = Clamp255(g >> 16);
            w.B[i] = Clamp255(b >> 16);
            w.A[i] = Clamp255(a >> 16);
            // Steep gradients may wrap; the clamp above keeps the result sane.
            r = static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(in.dr));
            g = static_cast<int32_t>(static_cast<uint32_t>(g) + static_cast<uint32_t>(in.dg));
            b = static_cast<int32_t>(static_cast<uint32_t>(b) + static_cast<uint32_t>(in.db));
            a = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(in.da));
        }
    }
    else
    {
        const int32_t r = Clamp255(in.r >> 16), g = Clamp255(in.g >> 16), b = Clamp255(in.b >> 16),
                      a = Clamp255(in.a >> 16);
        for (int i = 0; i < n; ++i)
        {
            w.R[i] = r;
            w.G[i] = g;
            w.B[i] = b;
            w.A[i] = a;
        }
    }
}

// Texture.
void TextureSpan(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    if (d.fst)
    {
        for (int i = 0; i < n; ++i)
        {
            w.U[i] = in.u + in.du * static_cast<float>(i);
            w.V[i] = in.v + in.dv * static_cast<float>(i);
            w.Q[i] = 1.0f;
        }
    }
    else
    {
        const float tw = static_cast<float>(d.tex.level[0].w), th = static_cast<float>(d.tex.level[0].h);
        for (int i = 0; i < n; ++i)
        {
            const float fi = static_cast<float>(i);
            const float q  = in.q + in.dq * fi;
            const float rq = q != 0.0f ? 1.0f / q : 0.0f;
            w.U[i]         = (in.s + in.ds * fi) * rq * tw;
            w.V[i]         = (in.t + in.dt * fi) * rq * th;
            w.Q[i]         = q;
        }
    }
    SampleSpan(d.tex, n, w.U, w.V, w.Q, w.tex);
    const bool tcc = d.tex.tcc;
    for (int i = 0; i < n; ++i)
    {
        const uint32_t t  = w.tex[i];
        const int32_t  tr = t & 255, tg = (t >> 8) & 255, tb = (t >> 16) & 255, ta = t >> 24;
        const int32_t  af = w.A[i];
        switch (d.tex.tfx)
        {
        case 0: // MODULATE
            w.R[i] = std::min(255, (w.R[i] * tr) >> 7);
            w.G[i] = std::min(255, (w.G[i] * tg) >> 7);
            w.B[i] = std::min(255, (w.B[i] * tb) >> 7);
            if (tcc)
                w.A[i] = std::min(255, (af * ta) >> 7);
            break;
        case 1: // DECAL
            w.R[i] = tr;
            w.G[i] = tg;
            w.B[i] = tb;
            if (tcc)
                w.A[i] = ta;
            break;
        case 2: // HIGHLIGHT
            w.R[i] = std::min(255, ((w.R[i] * tr) >> 7) + af);
            w.G[i] = std::min(255, ((w.G[i] * tg) >> 7) + af);
            w.B[i] = std::min(255, ((w.B[i] * tb) >> 7) + af);
            if (tcc)
                w.A[i] = std::min(255, ta + af);
            break;
        default: // HIGHLIGHT2
            w.R[i] = std::min(255, ((w.R[i] * tr) >> 7) + af);
            w.G[i] = std::min(255, ((w.G[i] * tg) >> 7) + af);
            w.B[i] = std::min(255, ((w.B[i] * tb) >> 7) + af);
            if (tcc)
                w.A[i] = ta;
            break;
        }
    }
}

// Fog: the fog value weighs the colour against FOGCOL.
void FogSpan(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    int32_t f = in.f;
    for (int i = 0; i < n; ++i)
    {
        const int32_t fv = Clamp255(f >> 16);
        w.R[i]           = (fv * w.R[i] + (255 - fv) * d.fogr) >> 8;
        w.G[i]           = (fv * w.G[i] + (255 - fv) * d.fogg) >> 8;
        w.B[i]           = (fv * w.B[i] + (255 - fv) * d.fogb) >> 8;
        if (d.iip)
            f = static_cast<int32_t>(static_cast<uint32_t>(f) + static_cast<uint32_t>(in.df));
    }
}

// Alpha test and its fail modes; the stored pixels (read here for the blend
// too) then pass the destination alpha test: their alpha's top bit must
// match DATM.
void AlphaTestSpan(const Setup& d, Scratch& w, int n)
{
    if (d.ate)
    {
        static const uint8_t kFail[4] = {0, kWriteFb, kWriteZ, kWriteFb | kKeepA};
        const uint8_t        fail     = kFail[d.afail];
        for (int i = 0; i < n; ++i)
            if (!AlphaPass(d.atst, w.A[i], static_cast<int>(d.aref)))
                w.flags[i] = static_cast<uint8_t>((w.flags[i] & fail & (kWriteFb | kWriteZ)) | (fail & kKeepA));
    }
    if (!d.zWrite)
        for (int i = 0; i < n; ++i)
            w.flags[i] &= ~kWriteZ;

    const Store fs = d.frame.store;
    if (d.needDst)
        for (int i = 0; i < n; ++i)
            w.dst[i] = ReadUnit(fs, w.fOff[i]);

    if (d.date)
    {
        const unsigned bit = fs == Store::Bits16 ? 15 : 31;
        for (int i = 0; i < n; ++i)
            if (fs != Store::Bits24 && ((w.dst[i] >> bit) & 1) != static_cast<unsigned>(d.datm))
                w.flags[i] = 0;
    }
}

// Blend: ((A - B) * C >> 7) + D per channel.
void BlendSpan(const Setup& d, Scratch& w, int n)
{
    const Store   fs = d.frame.store;
    const int32_t ks = (d.ba == 0) - (d.bb == 0), kd = (d.ba == 1) - (d.bb == 1);
    const int32_t ms = d.bd == 0, md = d.bd == 1;
    for (int i = 0; i < n; ++i)
    {
        const int32_t as = w.A[i];
        if (d.pabe && as < 0x80)
            continue;
        int32_t        cd[3], ad;
        const uint32_t dv = w.dst[i];
        if (fs == Store::Bits16)
        {
            cd[0] = static_cast<int32_t>((dv & 31) << 3);
            cd[1] = static_cast<int32_t>(((dv >> 5) & 31) << 3);
            cd[2] = static_cast<int32_t>(((dv >> 10) & 31) << 3);
            ad    = (dv & 0x8000) ? 0x80 : 0;
        }
        else
        {
            cd[0] = static_cast<int32_t>(dv & 255);
            cd[1] = static_cast<int32_t>((dv >> 8) & 255);
            cd[2] = static_cast<int32_t>((dv >> 16) & 255);
            ad    = fs == Store::Bits24 ? 0x80 : static_cast<int32_t>(dv >> 24);
        }
        const int32_t c = d.bc == 0 ? as : (d.bc == 1 ? ad : static_cast<int32_t>(d.fix));
        // Each selector is Cs, Cd or 0: A - B and D as weights on Cs and Cd.
        int32_t       out[3];
        const int32_t cs[3] = {w.R[i], w.G[i], w.B[i]};
        for (int k = 0; k < 3; ++k)
            out[k] = (((ks * cs[k] + kd * cd[k]) * c) >> 7) + ms * cs[k] + md * cd[k];
        w.R[i] = out[0];
        w.G[i] = out[1];
        w.B[i] = out[2];
    }
}

// Dither, then clamp or wrap to 8 bits.
void DitherClampSpan(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    if (d.dthe)
    {
        const int* row = d.dither[in.y & 3];
        for (int i = 0; i < n; ++i)
        {
            const int dm = row[(in.x + i) & 3];
            w.R[i] += dm;
            w.G[i] += dm;
            w.B[i] += dm;
        }
    }
    if (d.colclamp)
        for (int i = 0; i < n; ++i)
        {
            w.R[i] = Clamp255(w.R[i]);
            w.G[i] = Clamp255(w.G[i]);
            w.B[i] = Clamp255(w.B[i]);
        }
    else
        for (int i = 0; i < n; ++i)
        {
            w.R[i] &= 255;
            w.G[i] &= 255;
            w.B[i] &= 255;
        }
}

// The alpha of a pixel shaded a (16.16) whose texel (if textured) is texel,
// as the texture step leaves it.
int RowAlpha(const Setup& d, uint32_t texel, int32_t a)
{
    const int af = Clamp255(a >> 16), ta = static_cast<int>(texel >> 24);
    if (!d.tme || !d.tex.tcc)
        return af;
    switch (d.tex.tfx)
    {
    case 0:
        return std::min(255, (af * ta) >> 7);
    case 2:
        return std::min(255, ta + af);
    default:
        return ta;
    }
}

// Stores the packed pixels (w.tex) and depths that pass.
void WritePixels(const Setup& d, Scratch& w, int n)
{
    const Store fs = d.frame.store;
    if (fs == Store::Bits32 && d.fbmsk == 0)
    {
        uint32_t* mem = reinterpret_cast<uint32_t*>(Mem());
        for (int i = 0; i < n; ++i)
        {
            const uint8_t fl = w.flags[i];
            if (!(fl & kWriteFb))
                continue;
            uint32_t& dst = mem[w.fOff[i]];
            dst           = (fl & kKeepA) ? (w.tex[i] & 0xFFFFFF) | (dst & 0xFF000000u) : w.tex[i];
        }
        if (d.zWrite)
            for (int i = 0; i < n; ++i)
                if (w.flags[i] & kWriteZ)
                    WriteUnit(d.zbuf.store, w.zOff[i], w.zv[i]);
        return;
    }
    // Frame and depth writes interleave: the buffers may overlap.
    for (int i = 0; i < n; ++i)
    {
        const uint8_t fl = w.flags[i];
        if (fl & kWriteFb)
        {
            uint32_t v    = w.tex[i];
            uint32_t keep = d.fbmsk;
            if (fs == Store::Bits16)
            {
                v = To16(v);
                if (fl & kKeepA)
                    keep |= 0x8000;
            }
            else if (fl & kKeepA)
                keep |= 0xFF000000u;
            if (keep)
                v = (v & ~keep) | (w.dst[i] & keep);
            WriteUnit(fs, w.fOff[i], v);
        }
        if (fl & kWriteZ)
            WriteUnit(d.zbuf.store, w.zOff[i], w.zv[i]);
    }
}

// Pack and store.
void StoreSpan(const Setup& d, Scratch& w, int n)
{
    const uint32_t fba = d.fba << 7;
    for (int i = 0; i < n; ++i)
        w.tex[i] = static_cast<uint32_t>(w.R[i]) | (static_cast<uint32_t>(w.G[i]) << 8) |
                   (static_cast<uint32_t>(w.B[i]) << 16) | ((static_cast<uint32_t>(w.A[i]) | fba) << 24);
    WritePixels(d, w, n);
}

} // namespace

// The same steps four pixels at a time (SSE2). Each gives exactly its
// scalar step's result; the arrays are padded, so the last group may run past
// n. Not file-local: in an anonymous namespace GCC allocated the
// common-state span's registers worse (2-4% more instructions).
namespace vec
{

inline __m128i Ld(const int32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Ld(const uint32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void    St(int32_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline void    St(uint32_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

// Any int32 lanes clamped to 0..255.
inline __m128i Sat255(__m128i x)
{
    const __m128i z = _mm_setzero_si128();
    __m128i       s = _mm_packs_epi32(x, x);
    s               = _mm_min_epi16(_mm_max_epi16(s, z), _mm_set1_epi16(255));
    return _mm_unpacklo_epi16(s, z);
}

// a * b for lanes with a in 16 signed bits and b in 0..32767.
inline __m128i Mul(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }

inline __m128i Select(__m128i mask, __m128i a, __m128i b) // mask ? a : b
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Lanes v, v + dv, v + 2dv, v + 3dv, wrapping like the scalar steps.
inline __m128i Ramp(int32_t v, int32_t dv)
{
    const uint32_t u = static_cast<uint32_t>(v), d = static_cast<uint32_t>(dv);
    return _mm_setr_epi32(static_cast<int32_t>(u), static_cast<int32_t>(u + d), static_cast<int32_t>(u + 2 * d),
                          static_cast<int32_t>(u + 3 * d));
}

void Shade(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    if (!d.iip)
    {
        const __m128i r = _mm_set1_epi32(Clamp255(in.r >> 16)), g = _mm_set1_epi32(Clamp255(in.g >> 16)),
                      b = _mm_set1_epi32(Clamp255(in.b >> 16)), a = _mm_set1_epi32(Clamp255(in.a >> 16));
        for (int i = 0; i < n; i += 4)
        {
            St(w.R + i, r);
            St(w.G + i, g);
            St(w.B + i, b);
            St(w.A + i, a);
        }
        return;
    }
    __m128i       r = Ramp(in.r, in.dr), g = Ramp(in.g, in.dg), b = Ramp(in.b, in.db), a = Ramp(in.a, in.da);
    const __m128i sr = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(in.dr)));
    const __m128i sg = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(in.dg)));
    const __m128i sb = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(in.db)));
    const __m128i sa = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(in.da)));
    for (int i = 0; i < n; i += 4)
    {
        St(w.R + i, Sat255(_mm_srai_epi32(r, 16)));
        St(w.G + i, Sat255(_mm_srai_epi32(g, 16)));
        St(w.B + i, Sat255(_mm_srai_epi32(b, 16)));
        St(w.A + i, Sat255(_mm_srai_epi32(a, 16)));
        r = _mm_add_epi32(r, sr);
        g = _mm_add_epi32(g, sg);
        b = _mm_add_epi32(b, sb);
        a = _mm_add_epi32(a, sa);
    }
}

// The texture function on four pixels' colours, given their texels.
inline void TexFunction4(unsigned tfx, bool tcc, __m128i t, __m128i& r, __m128i& g, __m128i& b, __m128i& a)
{
    const __m128i m255 = _mm_set1_epi32(255);
    const __m128i tr = _mm_and_si128(t, m255), tg = _mm_and_si128(_mm_srli_epi32(t, 8), m255),
                  tb = _mm_and_si128(_mm_srli_epi32(t, 16), m255), ta = _mm_srli_epi32(t, 24);
    const __m128i af = a;
    if (tfx == 1)
    {
        r = tr;
        g = tg;
        b = tb;
        if (tcc)
            a = ta;
        return;
    }
    r = _mm_srai_epi32(Mul(r, tr), 7);
    g = _mm_srai_epi32(Mul(g, tg), 7);
    b = _mm_srai_epi32(Mul(b, tb), 7);
    if (tfx != 0)
    {
        r = _mm_add_epi32(r, af);
        g = _mm_add_epi32(g, af);
        b = _mm_add_epi32(b, af);
    }
    r = Sat255(r);
    g = Sat255(g);
    b = Sat255(b);
    if (tcc)
        a = tfx == 0 ? Sat255(_mm_srai_epi32(Mul(af, ta), 7)) : (tfx == 2 ? Sat255(_mm_add_epi32(ta, af)) : ta);
}

void Combine(const Setup& d, Scratch& w, int n)
{
    for (int i = 0; i < n; i += 4)
    {
        __m128i r = Ld(w.R + i), g = Ld(w.G + i), b = Ld(w.B + i), a = Ld(w.A + i);
        TexFunction4(d.tex.tfx, d.tex.tcc, Ld(w.tex + i), r, g, b, a);
        St(w.R + i, r);
        St(w.G + i, g);
        St(w.B + i, b);
        St(w.A + i, a);
    }
}

void Fog(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    __m128i       f  = d.iip ? Ramp(in.f, in.df) : _mm_set1_epi32(in.f);
    const __m128i sf = _mm_set1_epi32(d.iip ? static_cast<int32_t>(4u * static_cast<uint32_t>(in.df)) : 0);
    const __m128i fr = _mm_set1_epi32(d.fogr), fg = _mm_set1_epi32(d.fogg), fb = _mm_set1_epi32(d.fogb);
    const __m128i m255 = _mm_set1_epi32(255);
    for (int i = 0; i < n; i += 4, f = _mm_add_epi32(f, sf))
    {
        const __m128i fv = Sat255(_mm_srai_epi32(f, 16)), nf = _mm_sub_epi32(m255, fv);
        St(w.R + i, _mm_srai_epi32(_mm_add_epi32(Mul(Ld(w.R + i), fv), Mul(fr, nf)), 8));
        St(w.G + i, _mm_srai_epi32(_mm_add_epi32(Mul(Ld(w.G + i), fv), Mul(fg, nf)), 8));
        St(w.B + i, _mm_srai_epi32(_mm_add_epi32(Mul(Ld(w.B + i), fv), Mul(fb, nf)), 8));
    }
}

// The alpha formula's constant weights: A - B and D as weights on Cs and Cd.
struct BlendWeights
{
    __m128i ks, kd, ms, md, fix;
    explicit BlendWeights(const Setup& d)
        : ks(_mm_set1_epi32((d.ba == 0) - (d.bb == 0))), kd(_mm_set1_epi32((d.ba == 1) - (d.bb == 1))),
          ms(_mm_set1_epi32(d.bd == 0 ? -1 : 0)), md(_mm_set1_epi32(d.bd == 1 ? -1 : 0)),
          fix(_mm_set1_epi32(static_cast<int32_t>(d.fix)))
    {
    }
};

// The alpha formula on four pixels' colours over their stored pixels dv.
inline void Blend4(Store fs, unsigned bc, bool pabe, const BlendWeights& k, __m128i as, __m128i dv, __m128i& r,
                   __m128i& g, __m128i& b)
{
    const __m128i m255 = _mm_set1_epi32(255), m31 = _mm_set1_epi32(31), half = _mm_set1_epi32(0x80);
    __m128i       cd[3], ad;
    if (fs == Store::Bits16)
    {
        cd[0] = _mm_slli_epi32(_mm_and_si128(dv, m31), 3);
        cd[1] = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(dv, 5), m31), 3);
        cd[2] = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(dv, 10), m31), 3);
        ad    = _mm_and_si128(_mm_srli_epi32(dv, 8), half);
    }
    else
    {
        cd[0] = _mm_and_si128(dv, m255);
        cd[1] = _mm_and_si128(_mm_srli_epi32(dv, 8), m255);
        cd[2] = _mm_and_si128(_mm_srli_epi32(dv, 16), m255);
        ad    = fs == Store::Bits24 ? half : _mm_srli_epi32(dv, 24);
    }
    const __m128i c      = bc == 0 ? as : (bc == 1 ? ad : k.fix);
    const __m128i keep   = pabe ? _mm_cmplt_epi32(as, half) : _mm_setzero_si128();
    __m128i*      out[3] = {&r, &g, &b};
    for (int j = 0; j < 3; ++j)
    {
        const __m128i cs = *out[j];
        const __m128i x  = _mm_add_epi32(Mul(cs, k.ks), Mul(cd[j], k.kd));
        __m128i       v  = _mm_srai_epi32(Mul(x, c), 7);
        v                = _mm_add_epi32(v, _mm_add_epi32(_mm_and_si128(k.ms, cs), _mm_and_si128(k.md, cd[j])));
        *out[j]          = Select(keep, cs, v);
    }
}

inline void Blend4(const Setup& d, const BlendWeights& k, __m128i as, __m128i dv, __m128i& r, __m128i& g, __m128i& b)
{
    Blend4(d.frame.store, d.bc, d.pabe, k, as, dv, r, g, b);
}

void Blend(const Setup& d, Scratch& w, int n)
{
    const BlendWeights k(d);
    for (int i = 0; i < n; i += 4)
    {
        __m128i r = Ld(w.R + i), g = Ld(w.G + i), b = Ld(w.B + i);
        Blend4(d, k, Ld(w.A + i), Ld(w.dst + i), r, g, b);
        St(w.R + i, r);
        St(w.G + i, g);
        St(w.B + i, b);
    }
}

void DitherClamp(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    __m128i dm = _mm_setzero_si128();
    if (d.dthe)
    {
        const int* row = d.dither[in.y & 3];
        dm             = _mm_setr_epi32(row[in.x & 3], row[(in.x + 1) & 3], row[(in.x + 2) & 3], row[(in.x + 3) & 3]);
    }
    const __m128i m255  = _mm_set1_epi32(255);
    int32_t*      ch[3] = {w.R, w.G, w.B};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < n; i += 4)
        {
            const __m128i v = _mm_add_epi32(Ld(ch[k] + i), dm);
            St(ch[k] + i, d.colclamp ? Sat255(v) : _mm_and_si128(v, m255));
        }
}

// Packs the colours into w.tex as 32-bit pixels.
void Pack(const Setup& d, Scratch& w, int n)
{
    const __m128i fba = _mm_set1_epi32(static_cast<int32_t>(d.fba << 7));
    for (int i = 0; i < n; i += 4)
    {
        __m128i v = _mm_or_si128(Ld(w.R + i), _mm_slli_epi32(Ld(w.G + i), 8));
        v         = _mm_or_si128(v, _mm_slli_epi32(Ld(w.B + i), 16));
        v         = _mm_or_si128(v, _mm_slli_epi32(_mm_or_si128(Ld(w.A + i), fba), 24));
        St(w.tex + i, v);
    }
}

void Write(const Setup& d, Scratch& w, int n)
{
    Pack(d, w, n);
    WritePixels(d, w, n);
}

// The lanes of a group of four as an array, and back.
struct alignas(16) Lanes
{
    uint32_t v[4];
    explicit Lanes(__m128i x) { _mm_store_si128(reinterpret_cast<__m128i*>(v), x); }
};

inline __m128i GatherUnits(Store s, const uint32_t* off)
{
    const uint8_t* m = Mem();
    uint32_t       v[4];
    switch (s)
    {
    case Store::Bits32:
        for (int k = 0; k < 4; ++k)
            v[k] = reinterpret_cast<const uint32_t*>(m)[off[k]];
        break;
    case Store::Bits24:
        for (int k = 0; k < 4; ++k)
            v[k] = reinterpret_cast<const uint32_t*>(m)[off[k]] & 0xFFFFFF;
        break;
    case Store::Bits16:
        for (int k = 0; k < 4; ++k)
            v[k] = reinterpret_cast<const uint16_t*>(m)[off[k]];
        break;
    default:
        for (int k = 0; k < 4; ++k)
            v[k] = ReadUnit(s, off[k]);
        break;
    }
    return _mm_setr_epi32(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                          static_cast<int>(v[3]));
}

// Storage offsets of pixels x..x+3 of a row; one page base when they share a page.
inline void Offsets4(const Row& r, unsigned x, uint32_t* o)
{
    const unsigned c = x & r.pwMask;
    if (c + 3 > r.pwMask)
    {
        for (unsigned k = 0; k < 4; ++k)
            o[k] = r.At(x + k);
        return;
    }
    const uint32_t  page = r.base + (x >> r.pwShift) * r.unitsPerPage;
    const uint32_t* t    = r.table + c;
    for (unsigned k = 0; k < 4; ++k)
        o[k] = (page + t[k]) & r.mask;
}

// Depths of four lanes, clamped to 0..zmax and truncated as the scalar cast does.
inline __m128i DepthLanes(__m128d lo, __m128d hi, __m128d zmax)
{
    const __m128d zero = _mm_setzero_pd(), two31 = _mm_set1_pd(2147483648.0);
    auto          half = [&](__m128d z)
    {
        z                 = _mm_max_pd(z, zero); // NaN (max gives the second) and negatives to 0
        z                 = _mm_min_pd(z, zmax);
        const __m128d big = _mm_cmpge_pd(z, two31);
        const __m128i i   = _mm_cvttpd_epi32(_mm_sub_pd(z, _mm_and_pd(big, two31)));
        const __m128i top = _mm_and_si128(_mm_shuffle_epi32(_mm_castpd_si128(big), _MM_SHUFFLE(3, 3, 2, 0)),
                                          _mm_set1_epi32(static_cast<int>(0x80000000u)));
        return _mm_xor_si128(i, top);
    };
    return _mm_unpacklo_epi64(half(lo), half(hi));
}

inline __m128i AlphaPassV(unsigned atst, __m128i a, __m128i ref)
{
    switch (atst)
    {
    case 0:
        return _mm_setzero_si128();
    case 1:
        return _mm_set1_epi32(-1);
    case 2:
        return _mm_cmplt_epi32(a, ref);
    case 3:
        return _mm_or_si128(_mm_cmplt_epi32(a, ref), _mm_cmpeq_epi32(a, ref));
    case 4:
        return _mm_cmpeq_epi32(a, ref);
    case 5:
        return _mm_or_si128(_mm_cmpgt_epi32(a, ref), _mm_cmpeq_epi32(a, ref));
    case 6:
        return _mm_cmpgt_epi32(a, ref);
    default:
        return _mm_andnot_si128(_mm_cmpeq_epi32(a, ref), _mm_set1_epi32(-1));
    }
}

inline __m128i To16V(__m128i c)
{
    const __m128i m = _mm_set1_epi32(0x1F);
    __m128i       v = _mm_and_si128(_mm_srli_epi32(c, 3), m);
    v               = _mm_or_si128(v, _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(c, 11), m), 5));
    v               = _mm_or_si128(v, _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(c, 19), m), 10));
    return _mm_or_si128(v, _mm_slli_epi32(_mm_srli_epi32(c, 31), 15));
}

// Depth, shading, the texture function, fog, the tests, blend, dither,
// clamp and the writes in one pass, four pixels at a time, on the texels
// already in w.tex. Only for primitives whose buffers are apart: a group's
// reads then never see an earlier group's writes, so the result is the
// scalar steps' (which read the whole span before writing any of it).
// tex holds the span's texels from its index 0.
void Fused(const Setup& d, const SpanIn& in, const uint32_t* tex, int n)
{
    uint8_t* const mem = Mem();
    const Row      fr(d.frame, static_cast<unsigned>(in.y));
    const Row      zr(d.zbuf, static_cast<unsigned>(in.y));
    const Store    fs = d.frame.store, zs = d.zbuf.store;
    const unsigned bc   = d.bc;
    const bool     pabe = d.pabe;
    // Locals, so the compiler need not reload them after every store to memory.
    const bool           zRead = d.zRead, zWrite = d.zWrite, depth = zRead || zWrite, ge = d.ztst == 2;
    const bool           iip = d.iip, tme = d.tme, fge = d.fge, ate = d.ate, needDst = d.needDst, abe = d.abe;
    const bool           colclamp = d.colclamp;
    const unsigned       atst     = d.atst;
    const __m128i        m255     = _mm_set1_epi32(255);
    const __m128i        lane     = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i        sign     = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i        ones     = _mm_set1_epi32(-1);
    const uint32_t       step     = iip ? 4u : 0u;
    __m128i              r        = iip ? Ramp(in.r, in.dr) : _mm_set1_epi32(in.r);
    __m128i              g        = iip ? Ramp(in.g, in.dg) : _mm_set1_epi32(in.g);
    __m128i              b        = iip ? Ramp(in.b, in.db) : _mm_set1_epi32(in.b);
    __m128i              a        = iip ? Ramp(in.a, in.da) : _mm_set1_epi32(in.a);
    __m128i              f        = iip ? Ramp(in.f, in.df) : _mm_set1_epi32(in.f);
    const __m128i        sr       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.dr)));
    const __m128i        sg       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.dg)));
    const __m128i        sb       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.db)));
    const __m128i        sa       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.da)));
    const __m128i        sf       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.df)));
    const __m128d        z0 = _mm_set1_pd(in.z), dz = _mm_set1_pd(in.dz), zmax = _mm_set1_pd(d.zmax);
    const bool           tcc  = d.tex.tcc;
    const unsigned       tfx  = d.tex.tfx;
    const __m128i        fogr = _mm_set1_epi32(d.fogr), fogg = _mm_set1_epi32(d.fogg), fogb = _mm_set1_epi32(d.fogb);
    const __m128i        aref     = _mm_set1_epi32(static_cast<int>(d.aref));
    static const uint8_t kFail[4] = {0, kWriteFb, kWriteZ, kWriteFb | kKeepA};
    const uint8_t        fail     = kFail[d.afail];
    const __m128i        failFb   = (fail & kWriteFb) ? ones : _mm_setzero_si128();
    const __m128i        failZ    = (fail & kWriteZ) ? ones : _mm_setzero_si128();
    const __m128i        failKeep = (fail & kKeepA) ? ones : _mm_setzero_si128();
    const BlendWeights   weights(d);
    __m128i              dm = _mm_setzero_si128();
    if (d.dthe)
    {
        const int* row = d.dither[in.y & 3];
        dm             = _mm_setr_epi32(row[in.x & 3], row[(in.x + 1) & 3], row[(in.x + 2) & 3], row[(in.x + 3) & 3]);
    }
    const __m128i  fba     = _mm_set1_epi32(static_cast<int32_t>(d.fba << 7));
    const unsigned dateBit = fs == Store::Bits16 ? 15 : 31;
    const bool     date    = d.date && fs != Store::Bits24;
    const uint32_t keepTop = fs == Store::Bits16 ? 0x8000u : 0xFF000000u;
    const bool     plain32 = fs == Store::Bits32 && d.fbmsk == 0;

    uint32_t fo[4] = {}, zo[4] = {};
    for (int i = 0; i < n; i += 4)
    {
        const unsigned x = static_cast<unsigned>(in.x + i);
        Offsets4(fr, x, fo);
        __m128i mFb = _mm_cmpgt_epi32(_mm_set1_epi32(n - i), lane), mZ, mKeep = _mm_setzero_si128();
        __m128i zv = _mm_setzero_si128();
        if (depth)
        {
            Offsets4(zr, x, zo);
            const __m128d il = _mm_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(i), lane));
            const __m128d ih = _mm_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(i + 2), lane));
            zv               = DepthLanes(_mm_add_pd(z0, _mm_mul_pd(dz, il)), _mm_add_pd(z0, _mm_mul_pd(dz, ih)), zmax);
            if (zRead)
            {
                const __m128i old = _mm_xor_si128(GatherUnits(zs, zo), sign), zx = _mm_xor_si128(zv, sign);
                const __m128i pass = ge ? _mm_andnot_si128(_mm_cmpgt_epi32(old, zx), ones) : _mm_cmpgt_epi32(zx, old);
                mFb                = _mm_and_si128(mFb, pass);
            }
        }
        mZ = zWrite ? mFb : _mm_setzero_si128();

        __m128i cr = Sat255(_mm_srai_epi32(r, 16)), cg = Sat255(_mm_srai_epi32(g, 16)),
                cb = Sat255(_mm_srai_epi32(b, 16)), ca = Sat255(_mm_srai_epi32(a, 16));
        r = _mm_add_epi32(r, sr);
        g = _mm_add_epi32(g, sg);
        b = _mm_add_epi32(b, sb);
        a = _mm_add_epi32(a, sa);
        if (tme)
            TexFunction4(tfx, tcc, Ld(tex + i), cr, cg, cb, ca);
        if (fge)
        {
            const __m128i fv = Sat255(_mm_srai_epi32(f, 16)), nf = _mm_sub_epi32(m255, fv);
            cr = _mm_srai_epi32(_mm_add_epi32(Mul(cr, fv), Mul(fogr, nf)), 8);
            cg = _mm_srai_epi32(_mm_add_epi32(Mul(cg, fv), Mul(fogg, nf)), 8);
            cb = _mm_srai_epi32(_mm_add_epi32(Mul(cb, fv), Mul(fogb, nf)), 8);
            f  = _mm_add_epi32(f, sf);
        }
        if (ate)
        {
            const __m128i pass = AlphaPassV(atst, ca, aref);
            mFb                = _mm_and_si128(mFb, _mm_or_si128(pass, failFb));
            mZ                 = _mm_and_si128(mZ, _mm_or_si128(pass, failZ));
            mKeep              = _mm_andnot_si128(pass, failKeep);
        }
        __m128i dv = _mm_setzero_si128();
        if (needDst)
            dv = GatherUnits(fs, fo);
        if (date)
        {
            const __m128i bit = _mm_and_si128(_mm_srli_epi32(dv, static_cast<int>(dateBit)), _mm_set1_epi32(1));
            const __m128i ok  = _mm_cmpeq_epi32(bit, _mm_set1_epi32(d.datm ? 1 : 0));
            mFb               = _mm_and_si128(mFb, ok);
            mZ                = _mm_and_si128(mZ, ok);
            mKeep             = _mm_and_si128(mKeep, ok);
        }
        if (abe)
            Blend4(fs, bc, pabe, weights, ca, dv, cr, cg, cb);
        cr = _mm_add_epi32(cr, dm);
        cg = _mm_add_epi32(cg, dm);
        cb = _mm_add_epi32(cb, dm);
        if (colclamp)
        {
            cr = Sat255(cr);
            cg = Sat255(cg);
            cb = Sat255(cb);
        }
        else
        {
            cr = _mm_and_si128(cr, m255);
            cg = _mm_and_si128(cg, m255);
            cb = _mm_and_si128(cb, m255);
        }
        __m128i px = _mm_or_si128(cr, _mm_slli_epi32(cg, 8));
        px         = _mm_or_si128(px, _mm_slli_epi32(cb, 16));
        px         = _mm_or_si128(px, _mm_slli_epi32(_mm_or_si128(ca, fba), 24));

        const int fbBits = _mm_movemask_ps(_mm_castsi128_ps(mFb)), zBits = _mm_movemask_ps(_mm_castsi128_ps(mZ));
        if (fbBits)
        {
            if (plain32)
            {
                const __m128i top = _mm_and_si128(mKeep, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
                const Lanes   v(Select(top, dv, px));
                uint32_t*     m32 = reinterpret_cast<uint32_t*>(mem);
                if (fbBits == 15)
                    for (int k = 0; k < 4; ++k)
                        m32[fo[k]] = v.v[k];
                else
                    for (int k = 0; k < 4; ++k)
                        if (fbBits & (1 << k))
                            m32[fo[k]] = v.v[k];
            }
            else
            {
                if (fs == Store::Bits16)
                    px = To16V(px);
                const __m128i keep = _mm_or_si128(_mm_set1_epi32(static_cast<int>(d.fbmsk)),
                                                  _mm_and_si128(mKeep, _mm_set1_epi32(static_cast<int>(keepTop))));
                const Lanes   v(Select(keep, dv, px));
                for (int k = 0; k < 4; ++k)
                    if (fbBits & (1 << k))
                        WriteUnit(fs, fo[k], v.v[k]);
            }
        }
        if (zBits)
        {
            const Lanes v(zv);
            if (zs == Store::Bits32)
            {
                uint32_t* m32 = reinterpret_cast<uint32_t*>(mem);
                for (int k = 0; k < 4; ++k)
                    if (zBits & (1 << k))
                        m32[zo[k]] = v.v[k];
            }
            else
                for (int k = 0; k < 4; ++k)
                    if (zBits & (1 << k))
                        WriteUnit(zs, zo[k], v.v[k]);
        }
    }
}

// Depths of four lanes when the largest (zmax) is below 2^31: no lane needs
// the unsigned conversion.
inline __m128i DepthLanesNarrow(__m128d lo, __m128d hi, __m128d zmax)
{
    const __m128d zero = _mm_setzero_pd();
    auto          half = [&](__m128d z) { return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(z, zero), zmax)); };
    return _mm_unpacklo_epi64(half(lo), half(hi));
}

// The common state's spans work on groups of N pixels aligned to x & ~(N - 1):
// four with SSE2, eight with AVX2 where the processor has it. In a paired
// layout a group is N / 2 word pairs, so its stored pixels and depths come
// in with 8-byte loads and go back whole, each lane new or as it was. In a
// lined layout (see Columns) the eight pixels of an aligned group are
// half of one 16-word line, the other half being the neighbouring row's,
// so the AVX2 form loads the line whole and stores it back with that row's
// words as they were; its lanes then hold pixels 0 1 4 5 2 3 6 7, the
// order two qword unpacks give.
// Colours run as 16-bit channels, red with blue and green with alpha, each
// pixel's two in its 32-bit lane.
// The AVX2 form's wide values cross no call that is not inlined into AVX2
// code, so the warning that their passing differs without AVX does not
// apply; it comes at the end of the file, hence no pop.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define GS_AVX2 __attribute__((target("avx2")))
#define GS_INLINE __attribute__((always_inline)) inline

struct V4
{
    using I                      = __m128i;
    using D                      = __m128d;
    static constexpr int  N      = 4;
    static constexpr bool kLines = false; // groups of word pairs only
    // Declared only: the half-line paths name them, but are never compiled for
    // four lanes (clang looks the names up all the same).
    template <bool kOdd> static I    LoadRow(const uint32_t* w);
    template <bool kOdd> static void StoreRow(uint32_t* w, I v);
    static I                         Select(I mask, I a, I b);
    struct Z
    {
        D lo, hi; // lane indices as doubles
    };

    static I   Zero() { return _mm_setzero_si128(); }
    static I   Set(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static I   Set4(const int* v) { return _mm_setr_epi32(v[0], v[1], v[2], v[3]); }
    static I   Lanes() { return _mm_setr_epi32(0, 1, 2, 3); }
    static I   Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static I   LoadTexels(const uint32_t* p) { return Load(p); }
    static I   And(I a, I b) { return _mm_and_si128(a, b); }
    static I   Or(I a, I b) { return _mm_or_si128(a, b); }
    static I   Xor(I a, I b) { return _mm_xor_si128(a, b); }
    static I   AndNot(I a, I b) { return _mm_andnot_si128(a, b); } // ~a & b
    static I   Add32(I a, I b) { return _mm_add_epi32(a, b); }
    static I   Add16(I a, I b) { return _mm_add_epi16(a, b); }
    static I   Sub16(I a, I b) { return _mm_sub_epi16(a, b); }
    static I   Gt32(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static I   Gt16(I a, I b) { return _mm_cmpgt_epi16(a, b); }
    static I   Eq16(I a, I b) { return _mm_cmpeq_epi16(a, b); }
    static I   Min16(I a, I b) { return _mm_min_epi16(a, b); }
    static I   Max16(I a, I b) { return _mm_max_epi16(a, b); }
    static I   Mullo16(I a, I b) { return _mm_mullo_epi16(a, b); }
    static I   Mulhi16(I a, I b) { return _mm_mulhi_epi16(a, b); }
    static I   Sra32(I a, int k) { return _mm_srai_epi32(a, k); }
    static I   Srl16(I a, int k) { return _mm_srli_epi16(a, k); }
    static I   Sll16(I a, int k) { return _mm_slli_epi16(a, k); }
    static I   Packs32(I a, I b) { return _mm_packs_epi32(a, b); }
    static I   UnpackLo16(I a, I b) { return _mm_unpacklo_epi16(a, b); }
    static I   UnpackHi64(I a, I b) { return _mm_unpackhi_epi64(a, b); }
    static int Mask(I m) { return _mm_movemask_ps(_mm_castsi128_ps(m)); }
    static I   GreenAlpha(I g, I a) // g's green, a's alpha
    {
        return _mm_or_si128(_mm_and_si128(g, Set(0xFFFF)), _mm_andnot_si128(Set(0xFFFF), a));
    }
    static I SpreadAlpha(I ga) // each pixel's alpha in both its halves
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(ga, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    }
    static I Ramp(uint32_t v, uint32_t dv)
    {
        return _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v + dv), static_cast<int>(v + 2 * dv),
                              static_cast<int>(v + 3 * dv));
    }
    static I LoadPairs(const uint32_t* page, const uint32_t* t)
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(page + t[0])),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(page + t[2])));
    }
    static void StorePairs(uint32_t* page, const uint32_t* t, I v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[0]), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[2]), _mm_unpackhi_epi64(v, v));
    }

    static D    SetD(double v) { return _mm_set1_pd(v); }
    static Z    ZLanes(int first) { return {_mm_setr_pd(first, first + 1), _mm_setr_pd(first + 2, first + 3)}; }
    static void ZNext(Z& z)
    {
        z.lo = _mm_add_pd(z.lo, _mm_set1_pd(4.0));
        z.hi = _mm_add_pd(z.hi, _mm_set1_pd(4.0));
    }
    // z0 + dz * i per lane, known to lie in 0..2^31 - 1.
    static I DepthIn(const Z& i, D z0, D dz)
    {
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(z0, _mm_mul_pd(dz, i.lo))),
                                  _mm_cvttpd_epi32(_mm_add_pd(z0, _mm_mul_pd(dz, i.hi))));
    }
    // z0 + dz * i per lane, clamped and truncated as the scalar steps do;
    // wide: zmax reaches 2^31.
    static I Depth(const Z& i, D z0, D dz, D zmax, bool wide)
    {
        const D lo = _mm_add_pd(z0, _mm_mul_pd(dz, i.lo)), hi = _mm_add_pd(z0, _mm_mul_pd(dz, i.hi));
        return wide ? DepthLanes(lo, hi, zmax) : DepthLanesNarrow(lo, hi, zmax);
    }
};

struct V8
{
    using I                      = __m256i;
    using D                      = __m256d;
    static constexpr int  N      = 8;
    static constexpr bool kLines = true; // half lines too, in lined layouts
    struct Z
    {
        D lo, hi;
    };

    GS_AVX2 static I Zero() { return _mm256_setzero_si256(); }
    GS_AVX2 static I Set(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    // Lanes hold pixels 0 1 4 5 2 3 6 7 of their group (see above).
    GS_AVX2 static I Set4(const int* v) { return _mm256_setr_epi32(v[0], v[1], v[0], v[1], v[2], v[3], v[2], v[3]); }
    GS_AVX2 static I Lanes() { return _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7); }
    GS_AVX2 static I Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    GS_AVX2 static I LoadTexels(const uint32_t* p)
    {
        return _mm256_permute4x64_epi64(Load(p), _MM_SHUFFLE(3, 1, 2, 0));
    }
    // The word pairs at table entries t[0], t[4] | t[2], t[6], in lane order.
    GS_AVX2 static __m128i Pair2(const uint32_t* page, uint32_t a, uint32_t b)
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(page + a)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(page + b)));
    }
    GS_AVX2 static I LoadPairs(const uint32_t* page, const uint32_t* t)
    {
        return _mm256_set_m128i(Pair2(page, t[2], t[6]), Pair2(page, t[0], t[4]));
    }
    GS_AVX2 static void StorePairs(uint32_t* page, const uint32_t* t, I v)
    {
        const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[0]), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[4]), _mm_unpackhi_epi64(lo, lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[2]), hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[6]), _mm_unpackhi_epi64(hi, hi));
    }
    // A row's eight pixels of the line at w (rows of odd parity take the
    // upper word pair of each four), and back, the other row's words read
    // again rather than kept in registers.
    template <bool kOdd> GS_AVX2 static I LoadRow(const uint32_t* w)
    {
        return kOdd ? _mm256_unpackhi_epi64(Load(w), Load(w + 8)) : _mm256_unpacklo_epi64(Load(w), Load(w + 8));
    }
    template <bool kOdd> GS_AVX2 static void StoreRow(uint32_t* w, I v)
    {
        constexpr int kMine = kOdd ? 0xCC : 0x33;
        const I       lo    = _mm256_blend_epi32(Load(w), kOdd ? _mm256_unpacklo_epi64(v, v) : v, kMine);
        const I       hi    = _mm256_blend_epi32(Load(w + 8), _mm256_unpackhi_epi64(v, v), kMine);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 8), hi);
    }
    GS_AVX2 static I   And(I a, I b) { return _mm256_and_si256(a, b); }
    GS_AVX2 static I   Or(I a, I b) { return _mm256_or_si256(a, b); }
    GS_AVX2 static I   Xor(I a, I b) { return _mm256_xor_si256(a, b); }
    GS_AVX2 static I   AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    GS_AVX2 static I   Add32(I a, I b) { return _mm256_add_epi32(a, b); }
    GS_AVX2 static I   Add16(I a, I b) { return _mm256_add_epi16(a, b); }
    GS_AVX2 static I   Sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
    GS_AVX2 static I   Gt32(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    GS_AVX2 static I   Gt16(I a, I b) { return _mm256_cmpgt_epi16(a, b); }
    GS_AVX2 static I   Eq16(I a, I b) { return _mm256_cmpeq_epi16(a, b); }
    GS_AVX2 static I   Min16(I a, I b) { return _mm256_min_epi16(a, b); }
    GS_AVX2 static I   Max16(I a, I b) { return _mm256_max_epi16(a, b); }
    GS_AVX2 static I   Mullo16(I a, I b) { return _mm256_mullo_epi16(a, b); }
    GS_AVX2 static I   Mulhi16(I a, I b) { return _mm256_mulhi_epi16(a, b); }
    GS_AVX2 static I   Sra32(I a, int k) { return _mm256_srai_epi32(a, k); }
    GS_AVX2 static I   Srl16(I a, int k) { return _mm256_srli_epi16(a, k); }
    GS_AVX2 static I   Sll16(I a, int k) { return _mm256_slli_epi16(a, k); }
    GS_AVX2 static I   Packs32(I a, I b) { return _mm256_packs_epi32(a, b); } // within each 128-bit half
    GS_AVX2 static I   UnpackLo16(I a, I b) { return _mm256_unpacklo_epi16(a, b); }
    GS_AVX2 static I   UnpackHi64(I a, I b) { return _mm256_unpackhi_epi64(a, b); }
    GS_AVX2 static int Mask(I m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)); }
    GS_AVX2 static I   GreenAlpha(I g, I a) { return _mm256_blend_epi16(g, a, 0xAA); }
    GS_AVX2 static I   Select(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); } // a where m
    GS_AVX2 static I   SpreadAlpha(I ga)
    {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(ga, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    }
    GS_AVX2 static I Ramp(uint32_t v, uint32_t dv)
    {
        return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)),
                                _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(dv)), Lanes()));
    }

    GS_AVX2 static D SetD(double v) { return _mm256_set1_pd(v); }
    GS_AVX2 static Z ZLanes(int first)
    {
        const D f = _mm256_add_pd(_mm256_set1_pd(first), _mm256_setr_pd(0.0, 1.0, 4.0, 5.0));
        return {f, _mm256_add_pd(f, _mm256_set1_pd(2.0))};
    }
    GS_AVX2 static void ZNext(Z& z)
    {
        z.lo = _mm256_add_pd(z.lo, _mm256_set1_pd(8.0));
        z.hi = _mm256_add_pd(z.hi, _mm256_set1_pd(8.0));
    }
    // Four lanes; a wide depth converts floor(z) - 2^31, which is exact, and
    // flips the top bit back. There a NaN (kept by the min, which gives its
    // second operand) or a negative depth is out of range and converts to
    // 2^31, so 0 after the flip, as the scalar clamp has it.
    GS_AVX2 static __m128i Depth4(D i, D z0, D dz, D zmax, bool wide)
    {
        const D z = _mm256_add_pd(z0, _mm256_mul_pd(dz, i));
        if (!wide)
            return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(z, _mm256_setzero_pd()), zmax));
        const D top = _mm256_floor_pd(_mm256_min_pd(zmax, z));
        return _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(top, _mm256_set1_pd(2147483648.0))),
                             _mm_set1_epi32(static_cast<int>(0x80000000u)));
    }
    GS_AVX2 static I DepthIn(const Z& i, D z0, D dz)
    {
        return _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_add_pd(z0, _mm256_mul_pd(dz, i.hi))),
                                _mm256_cvttpd_epi32(_mm256_add_pd(z0, _mm256_mul_pd(dz, i.lo))));
    }
    GS_AVX2 static I Depth(const Z& i, D z0, D dz, D zmax, bool wide)
    {
        return _mm256_set_m128i(Depth4(i.hi, z0, dz, zmax, wide), Depth4(i.lo, z0, dz, zmax, wide));
    }
};

// Two 16.16 channels clamped to 0..255 and paired in each lane.
template <class V> GS_INLINE void PairChannels(const typename V::I& lo, const typename V::I& hi, typename V::I& out)
{
    const typename V::I p = V::Packs32(V::Sra32(lo, 16), V::Sra32(hi, 16));
    const typename V::I v = V::UnpackLo16(p, V::UnpackHi64(p, p));
    out                   = V::Min16(V::Max16(v, V::Zero()), V::Set(Halves(255, 255)));
}

// ((A - B) * C >> 7) + D on a channel pair; c8 is C << 3, and (x * c) >> 7
// is the high half of (x << 6) * (c << 3), both factors within 16 bits.
template <class V>
GS_INLINE void BlendPair(const typename V::I& cs, const typename V::I& cd, const typename V::I& c8,
                         const typename V::I& ks, const typename V::I& kd, const typename V::I& ms,
                         const typename V::I& md, typename V::I& out)
{
    const typename V::I x = V::Add16(V::Mullo16(cs, ks), V::Mullo16(cd, kd));
    out                   = V::Add16(V::Mulhi16(V::Sll16(x, 6), c8), V::Or(V::And(cs, ms), V::And(cd, md)));
}

// The common state (see Setup::usual) in one pass, over a primitive's rows
// (in gives the slopes): the set-up that does not change from row to row
// is done once. Lanes outside a span belong to the same row of the same
// buffer, which only this thread draws. A row's texels start at tex + at
// and may be read up to N - 1 entries before and after them.
template <class V, class K, bool kZFlat>
GS_INLINE void PairedRows(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    using I              = typename V::I;
    using D              = typename V::D;
    constexpr int N      = V::N;
    constexpr int kAhead = 4; // groups

    uint32_t* const mem = reinterpret_cast<uint32_t*>(Mem());
    // Flags and constants are read from d where they are used: as locals
    // they would be copied to the stack for every span.
    const PairConsts& p    = d.pairs;
    const I           zero = V::Zero(), lanes = V::Lanes();
    const I           lo8 = V::Set(0x00FF00FF), w255 = V::Set(Halves(255, 255));
    const I           gLane = V::Set(0xFFFF), aLane = V::Set(0xFFFF0000u);
    const I           sign = V::Set(0x80000000u);
    const D           dz = V::SetD(in.dz), zmax = V::SetD(d.zmax);
    const uint32_t    dr = static_cast<uint32_t>(in.dr), dg = static_cast<uint32_t>(in.dg),
                   db = static_cast<uint32_t>(in.db), da = static_cast<uint32_t>(in.da);
    const I sr = V::Set(N * dr), sg = V::Set(N * dg), sb = V::Set(N * db), sa = V::Set(N * da);
    // Flags the form fixes are constants, so that its groups test none of them.
    const uint32_t flags = (p.flags & ~K::kKnown) | K::kSet;
    const bool     tme = flags & kPfTex, zRead = flags & kPfZRead, zWrite = flags & kPfZWrite;
    const bool     ate = flags & kPfAte, abe = flags & kPfAbe, needDst = flags & kPfNeedDst;
    const bool     decal = flags & kPfDecal, highlight = flags & kPfHighlight, tcc = flags & kPfTcc;
    const bool     modA = flags & kPfModA, alphaEq = flags & kPfAlphaEq, fail = flags & kPfFail;
    const bool     keepA = flags & kPfKeepA, zGe = flags & kPfZGe, zTop = flags & kPfZTop;
    const bool     overDst = flags & kPfOverDst, byAs = flags & kPfByAs, byAd = flags & kPfByAd;
    const bool     pabe = flags & kPfPabe, dthe = flags & kPfDthe, colclamp = flags & kPfColclamp;
    const bool     fba = flags & kPfFba;
    // The frame mask and the destination alpha test (both read the frame).
    const bool masked = flags & kPfMasked, date = flags & kPfDate;
    // Colours that do not change along a row are clamped once, as the ramps
    // would clamp them at every pixel.
    const bool ramps = d.iip && (dr | dg | db | da) != 0;
    const bool depth = zRead || zWrite;
    // Where neither the texels nor the shading vary the alpha along a row, a
    // row whose alpha fails a test that then writes nothing is passed over.
    const bool alphaRows = ate && !fail && (!tme || (in.flat && !in.direct)) && !(d.iip && in.da != 0);
    const Rows fb(d.frame), zb(d.zbuf);
    // In lined layouts, which share the page shape, the depth buffer lies a
    // fixed number of words from the frame and its table a fixed number of
    // entries from the frame's.
    const ptrdiff_t zUnits   = static_cast<ptrdiff_t>(zb.baseUnits) - static_cast<ptrdiff_t>(fb.baseUnits),
                    zEntries = zb.pageTable - fb.pageTable;

    // Set a row at a time where the row's colours or dither need them.
    I       r = zero, g = zero, b = zero, a = zero, rbFlat = zero, gaFlat = zero, dmRb = zero, dmGa = zero;
    __m128i lastRgba = _mm_setzero_si128();
    for (const RowSpan* row = rows; row != rows + count; ++row)
    {
        if (alphaRows && !AlphaPass(d.atst, RowAlpha(d, in.texel, row->a), static_cast<int>(d.aref)))
            continue;
        // Groups start at the even pixel at or before the span when they all
        // stay in one page of each buffer (word pairs are what the loads
        // need), else at x & ~(N - 1), so that none straddles a page. Half
        // lines start there too, and are taken where that adds no group.
        const int  xe = row->x + row->n, xs = row->x & ~1, x8 = row->x & ~(N - 1);
        const int  xl    = xs + ((xe - xs - 1) & ~(N - 1)) + N - 1; // the last pixel of the last group
        const bool lines = V::kLines && p.lined && ((xe - x8 - 1) & ~(N - 1)) == ((xe - xs - 1) & ~(N - 1));
        const int xa = !lines && ((xs ^ xl) >> fb.pwShift) == 0 && (!depth || ((xs ^ xl) >> zb.pwShift) == 0) ? xs : x8;
        const int lead = row->x - xa;

        // Ramps from the first group's lane 0, lead pixels before the span; the
        // lanes wrap like the scalar steps.
        if (ramps)
        {
            const uint32_t back = static_cast<uint32_t>(lead);
            r                   = V::Ramp(static_cast<uint32_t>(row->r) - back * dr, dr);
            g                   = V::Ramp(static_cast<uint32_t>(row->g) - back * dg, dg);
            b                   = V::Ramp(static_cast<uint32_t>(row->b) - back * db, db);
            a                   = V::Ramp(static_cast<uint32_t>(row->a) - back * da, da);
        }
        else
        {
            // r, g, b, a clamped to 0..255 by saturating packs, then as
            // red-blue and green-alpha halves.
            // Those of the row before are kept when the same.
            static_assert(offsetof(RowSpan, a) == offsetof(RowSpan, r) + 12, "colours side by side");
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&row->r));
            if (row == rows || _mm_movemask_epi8(_mm_cmpeq_epi32(c, lastRgba)) != 0xFFFF)
            {
                lastRgba         = c;
                const __m128i w  = _mm_packs_epi32(_mm_srai_epi32(c, 16), _mm_srai_epi32(c, 16));
                const __m128i h  = _mm_unpacklo_epi8(_mm_packus_epi16(w, w), _mm_setzero_si128());
                const __m128i rb = _mm_shufflelo_epi16(h, _MM_SHUFFLE(3, 1, 2, 0));
                rbFlat           = V::Set(static_cast<uint32_t>(_mm_cvtsi128_si32(rb)));
                gaFlat           = V::Set(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(rb, 4))));
            }
        }

        const D       z0 = V::SetD(row->z);
        typename V::Z zi = V::ZLanes(-lead);
        // A depth flat along the rows (kZFlat: dz is 0) is worked out once
        // a row, z0 + 0 * i being z0 in every lane.
        const I zRow = depth && kZFlat ? V::Depth(zi, z0, dz, zmax, p.zWide) : zero;

        if (dthe)
        {
            // Lane k is pixel xa + k.
            const int* dr4   = d.dither[row->y & 3];
            const int  dm[4] = {dr4[xa & 3], dr4[(xa + 1) & 3], dr4[(xa + 2) & 3], dr4[(xa + 3) & 3]};
            const int  rb[4] = {static_cast<int>(Halves(dm[0], dm[0])), static_cast<int>(Halves(dm[1], dm[1])),
                                static_cast<int>(Halves(dm[2], dm[2])), static_cast<int>(Halves(dm[3], dm[3]))};
            const int  ga[4] = {static_cast<int>(Halves(dm[0], 0)), static_cast<int>(Halves(dm[1], 0)),
                                static_cast<int>(Halves(dm[2], 0)), static_cast<int>(Halves(dm[3], 0))};
            dmRb             = V::Set4(rb);
            dmGa             = V::Set4(ga);
        }

        const uint32_t* t = tex + row->at - lead;
        // Each buffer's page and its table entry for the group, stepped along
        // the row: a new page every pwMask + 1 pixels.
        const unsigned  ua = static_cast<unsigned>(xa);
        const unsigned  y  = static_cast<unsigned>(row->y);
        uint32_t*       fp;
        const uint32_t *ft, *fTable;
        fb.At(mem, y, ua, fp, ft, fTable);
        uint32_t*       zp = mem;
        const uint32_t *zt = ft, *zTable = fTable;
        if (depth && !lines)
            zb.At(mem, y, ua, zp, zt, zTable);
        // Only the first and last groups have lanes outside the span.
        const int lastAt = (xe - xa - 1) & ~(N - 1);
        I         live   = V::AndNot(V::Gt32(V::Set(static_cast<uint32_t>(lead)), lanes), V::Set(~0u));
        if (lastAt == 0)
            live = V::And(live, V::Gt32(V::Set(static_cast<uint32_t>(xe - xa)), lanes));
        // z0 + dz * i rises or falls with i, so when it lies in 0..zmax and
        // below 2^31 at the first and last lanes of the row's groups, it does
        // in every lane between, and truncates without a clamp (worth the
        // test on rows of more than one group).
        bool zFits = false;
        if (depth && !kZFlat && lastAt != 0)
        {
            const __m128d z0s = _mm_set_sd(row->z), dzs = _mm_set_sd(in.dz);
            const __m128d ends =
                _mm_add_pd(_mm_unpacklo_pd(z0s, z0s),
                           _mm_mul_pd(_mm_unpacklo_pd(dzs, dzs), _mm_setr_pd(-lead, lastAt + N - 1 - lead)));
            const __m128d top = _mm_set1_pd(std::min(static_cast<double>(d.zmax), 2147483647.0));
            zFits = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(ends, _mm_setzero_pd()), _mm_cmple_pd(ends, top))) == 3;
        }
        // The next row pair's page and table, in the same page column.
        const unsigned  yn     = (y | 1) + 1;
        const bool      nDown  = (yn & fb.phMask) == 0;
        const uint32_t* nTable = fb.pageTable + ((yn & fb.phMask) << fb.pwShift);
        const ptrdiff_t nStep  = nDown ? static_cast<ptrdiff_t>(fb.rowUnits) : 0;
        // By how the buffers' pixels come in: word pairs, or half lines of
        // even or odd rows.
        const auto groups = [&]<int kWay>() __attribute__((always_inline))
        {
            for (int x = xa; x < xe; x += N, t += N)
            {
                // The lines kAhead groups on are fetched now: a row's groups
                // lie in different blocks, which the processor does not
                // foresee, and most of a group's time went to waiting for
                // them (a prefetch changes no byte).
                if (const unsigned ax = static_cast<unsigned>(x + kAhead * N); ax < static_cast<unsigned>(xe))
                {
                    const unsigned  i = ax & fb.pwMask;
                    const uint32_t* pg =
                        ((ax ^ static_cast<unsigned>(x)) >> fb.pwShift) != 0 ? fp + fb.unitsPerPage : fp;
                    if constexpr (kWay != 0)
                    {
                        _mm_prefetch(reinterpret_cast<const char*>(pg + fTable[i]), _MM_HINT_T0);
                        if (depth)
                            _mm_prefetch(reinterpret_cast<const char*>(pg + zUnits + fTable[i + zEntries]),
                                         _MM_HINT_T0);
                    }
                    else
                    {
                        _mm_prefetch(reinterpret_cast<const char*>(pg + fTable[i]), _MM_HINT_T0);
                        if (depth)
                        {
                            const unsigned  j = ax & zb.pwMask;
                            const uint32_t* zq =
                                ((ax ^ static_cast<unsigned>(x)) >> zb.pwShift) != 0 ? zp + zb.unitsPerPage : zp;
                            _mm_prefetch(reinterpret_cast<const char*>(zq + zTable[j]), _MM_HINT_T0);
                        }
                    }
                }
                if constexpr (kWay != 0)
                {
                    // And the next row pair's line at this group, which the
                    // primitive's next rows mostly read.
                    const ptrdiff_t at = ft - fTable;
                    _mm_prefetch(reinterpret_cast<const char*>(fp + nStep + nTable[at]), _MM_HINT_T0);
                    if (depth)
                        _mm_prefetch(reinterpret_cast<const char*>(fp + nStep + zUnits + nTable[at + zEntries]),
                                     _MM_HINT_T0);
                }
                I zv = zero, zold = zero;
                if (depth)
                {
                    if (kZFlat)
                        zv = zRow;
                    else
                    {
                        zv = zFits ? V::DepthIn(zi, z0, dz) : V::Depth(zi, z0, dz, zmax, p.zWide);
                        V::ZNext(zi);
                    }
                    if constexpr (kWay != 0)
                        zold = V::template LoadRow<kWay == 2>(fp + zUnits + ft[zEntries] - (kWay == 2 ? 2 : 0));
                    else
                        zold = V::LoadPairs(zp, zt);
                    if (zRead)
                    {
                        // (Only 24-bit depths have bits to leave.)
                        const I old = V::Xor(zTop ? V::And(zold, V::Set(p.zLow)) : zold, sign);
                        const I zx  = V::Xor(zv, sign);
                        live        = zGe ? V::AndNot(V::Gt32(old, zx), live) : V::And(V::Gt32(zx, old), live);
                    }
                }
                // A group whose every pixel fails the depth test changes
                // nothing: only the ramps move on (a scene's passes over
                // what is drawn already fail whole groups most of the time).
                if (zRead && V::Mask(live) == 0)
                {
                    if (ramps)
                    {
                        r = V::Add32(r, sr);
                        g = V::Add32(g, sg);
                        b = V::Add32(b, sb);
                        a = V::Add32(a, sa);
                    }
                }
                else
                {
                    I mFb = live, mZ = zWrite ? live : zero, mKeep = zero;

                    I rb = rbFlat, ga = gaFlat;
                    if (ramps)
                    {
                        PairChannels<V>(r, b, rb);
                        PairChannels<V>(g, a, ga);
                        r = V::Add32(r, sr);
                        g = V::Add32(g, sg);
                        b = V::Add32(b, sb);
                        a = V::Add32(a, sa);
                    }
                    if (tme)
                    {
                        const I tx  = V::LoadTexels(t);
                        const I trb = V::And(tx, lo8), tga = V::Srl16(tx, 8);
                        if (decal)
                        {
                            rb = trb;
                            ga = tcc ? tga : V::Or(V::And(tga, gLane), V::And(ga, aLane));
                        }
                        else
                        {
                            const I af = V::SpreadAlpha(ga); // the shaded alpha
                            // (The texel's alpha alone when it modulates.)
                            const I mul = modA ? tga : V::Or(V::And(tga, V::Set(p.mulSel)), V::Set(p.mulConst));
                            rb          = V::Srl16(V::Mullo16(rb, trb), 7);
                            ga          = V::Srl16(V::Mullo16(ga, mul), 7);
                            if (highlight)
                            {
                                rb = V::Add16(rb, af);
                                ga = V::Add16(ga, V::Or(V::And(af, gLane), V::And(tga, V::Set(p.addAlpha))));
                            }
                            rb = V::Min16(rb, w255);
                            ga = V::Min16(ga, w255);
                        }
                    }
                    if (ate)
                    {
                        const I hit  = alphaEq ? V::Eq16(ga, V::Set(p.aK)) : V::Gt16(ga, V::Set(p.aK));
                        const I pass = V::Sra32(V::Xor(hit, V::Set(p.aInvert)), 16);
                        if (fail)
                        {
                            mFb = V::And(mFb, V::Or(pass, V::Set(p.failFb)));
                            mZ  = V::And(mZ, V::Or(pass, V::Set(p.failZ)));
                        }
                        else
                        {
                            mFb = V::And(mFb, pass);
                            mZ  = V::And(mZ, pass);
                        }
                        if (keepA)
                            mKeep = V::AndNot(pass, V::Set(0xFF000000u));
                    }
                    I dv = zero;
                    if constexpr (kWay != 0)
                        dv = V::template LoadRow<kWay == 2>(fp + *ft - (kWay == 2 ? 2 : 0));
                    else if (needDst)
                        dv = V::LoadPairs(fp, ft);
                    if (date)
                    {
                        const I ok = V::Sra32(V::Xor(dv, V::Set(d.datm ? 0u : ~0u)), 31);
                        mFb        = V::And(mFb, ok);
                        mZ         = V::And(mZ, ok);
                    }
                    if (abe)
                    {
                        const I drb = V::And(dv, lo8), dga = V::Srl16(dv, 8);
                        const I as = V::SpreadAlpha(ga);
                        const I c8 =
                            byAs ? V::Sll16(as, 3) : (byAd ? V::Sll16(V::SpreadAlpha(dga), 3) : V::Set(p.fix8));
                        I vrb, vga;
                        if (overDst)
                        {
                            // (Cs - Cd) * C + Cd; the alpha lanes keep the source alpha.
                            vrb = V::Add16(V::Mulhi16(V::Sll16(V::Sub16(rb, drb), 6), c8), drb);
                            vga = V::Add16(V::Mulhi16(V::Sll16(V::And(V::Sub16(ga, dga), gLane), 6), c8),
                                           V::GreenAlpha(dga, ga));
                        }
                        else
                        {
                            BlendPair<V>(rb, drb, c8, V::Set(p.ksRb), V::Set(p.kdRb), V::Set(p.msRb), V::Set(p.mdRb),
                                         vrb);
                            BlendPair<V>(ga, dga, c8, V::Set(p.ksGa), V::Set(p.kdGa), V::Set(p.msGa), V::Set(p.mdGa),
                                         vga);
                        }
                        if (pabe)
                        {
                            const I keep = V::Gt16(V::Set(Halves(0x80, 0x80)), as);
                            rb           = V::Or(V::And(keep, rb), V::AndNot(keep, vrb));
                            ga           = V::Or(V::And(keep, ga), V::AndNot(keep, vga));
                        }
                        else
                        {
                            rb = vrb;
                            ga = vga;
                        }
                    }
                    if (abe || dthe)
                    {
                        if (dthe)
                        {
                            rb = V::Add16(rb, dmRb);
                            ga = V::Add16(ga, dmGa);
                        }
                        if (colclamp)
                        {
                            rb = V::Min16(V::Max16(rb, zero), w255);
                            ga = V::Min16(V::Max16(ga, zero), w255);
                        }
                        else
                        {
                            rb = V::And(rb, w255);
                            ga = V::And(ga, w255);
                        }
                    }
                    I px = V::Or(rb, V::Sll16(ga, 8));
                    if (fba)
                        px = V::Or(px, V::Set(p.fba));

                    if constexpr (kWay != 0)
                    {
                        // Whole half lines go back, dead lanes as they were: no
                        // branch on which lanes live, which the ends of rows
                        // would mispredict.
                        if (keepA || masked)
                        {
                            const I keep = masked ? V::Or(mKeep, V::Set(p.fbKeep)) : mKeep;
                            px           = V::Or(V::And(keep, dv), V::AndNot(keep, px));
                        }
                        V::template StoreRow<kWay == 2>(fp + *ft - (kWay == 2 ? 2 : 0), V::Select(mFb, px, dv));
                        if (zWrite)
                        {
                            const I zn = zTop ? V::Or(V::And(zold, V::Set(p.zTop)), zv) : zv;
                            V::template StoreRow<kWay == 2>(fp + zUnits + ft[zEntries] - (kWay == 2 ? 2 : 0),
                                                            V::Select(mZ, zn, zold));
                        }
                    }
                    else if (const int fbBits = V::Mask(mFb))
                    {
                        if constexpr (kWay == 0)
                            if (!needDst && fbBits != (1 << N) - 1)
                                dv = V::LoadPairs(fp, ft);
                        if (keepA || masked)
                        {
                            const I keep = masked ? V::Or(mKeep, V::Set(p.fbKeep)) : mKeep;
                            px           = V::Or(V::And(keep, dv), V::AndNot(keep, px));
                        }
                        px = fbBits == (1 << N) - 1 ? px : V::Or(V::And(mFb, px), V::AndNot(mFb, dv));
                        if constexpr (kWay != 0)
                            V::template StoreRow<kWay == 2>(fp + *ft - (kWay == 2 ? 2 : 0), px);
                        else
                            V::StorePairs(fp, ft, px);
                    }
                    if (kWay == 0 && zWrite)
                    {
                        const int zBits = V::Mask(mZ);
                        if (zBits)
                        {
                            I zn = zTop ? V::Or(V::And(zold, V::Set(p.zTop)), zv) : zv;
                            zn   = zBits == (1 << N) - 1 ? zn : V::Or(V::And(mZ, zn), V::AndNot(mZ, zold));
                            if constexpr (kWay != 0)
                                V::template StoreRow<kWay == 2>(fp + zUnits + ft[zEntries] - (kWay == 2 ? 2 : 0), zn);
                            else
                                V::StorePairs(zp, zt, zn);
                        }
                    }
                }
                live = x + N == xa + lastAt ? V::Gt32(V::Set(static_cast<uint32_t>(xe - x - N)), lanes) : V::Set(~0u);
                const unsigned next = static_cast<unsigned>(x + N);
                ft += N;
                if constexpr (kWay == 0)
                    zt += N;
                if ((next & fb.pwMask) == 0)
                {
                    fp += fb.unitsPerPage;
                    ft = fTable;
                }
                if (kWay == 0 && (next & zb.pwMask) == 0 && depth)
                {
                    zp += zb.unitsPerPage;
                    zt = zTable;
                }
            }
        };
        if constexpr (V::kLines)
        {
            if (!lines)
                groups.template operator()<0>();
            else if (y & 1)
                groups.template operator()<2>();
            else
                groups.template operator()<1>();
        }
        else
            groups.template operator()<0>();
    }
}

// The flags a form fixes (kKnown) and those of them set (kSet).
template <uint32_t kKnownBits, uint32_t kSetBits> struct Fixed
{
    static constexpr uint32_t kKnown = kKnownBits, kSet = kSetBits;
};
constexpr uint32_t kAllFlags            = (kPfDate << 1) - 1;
constexpr uint32_t kOverDst             = kPfAbe | kPfOverDst | kPfByAs | kPfNeedDst | kPfColclamp;
constexpr uint32_t kTexMod              = kPfTex | kPfModA;
constexpr uint32_t kGlow                = kTexMod | kPfAte | kOverDst;
constexpr uint32_t kUsual               = kTexMod | kPfZRead | kPfZGe | kPfZWrite | kPfAte | kOverDst;
constexpr uint32_t kFrameOps            = kPfMasked | kPfDate | kPfFba;
template <uint32_t kBits> using Exactly = Fixed<kAllFlags, kBits>;

// By Form.
using FormAny       = Fixed<0, 0>;
using FormFull      = Fixed<kPfTex | kPfZRead | kPfZWrite | kPfAte | kPfAbe | kPfNeedDst | kPfDecal | kPfHighlight |
                           kPfAlphaEq | kPfKeepA | kPfByAs | kPfByAd | kPfPabe | kPfColclamp | kPfMasked | kPfDate,
                       kPfTex | kPfZRead | kPfZWrite | kPfAte | kPfAbe | kPfNeedDst | kPfByAs | kPfColclamp>;
using FormPlain     = Fixed<kPfTex | kPfZRead | kPfZWrite | kPfAte | kPfAbe | kPfNeedDst | kPfMasked | kPfDate, kPfTex>;
using FormAlphaFill = Exactly<kPfNeedDst | kPfMasked>;
using FormGlow      = Exactly<kGlow>;
using FormGlowMasked    = Exactly<kGlow | kPfMasked | kPfDate>;
using FormDecal         = Exactly<kPfTex | kPfDecal | kPfTcc | kPfZRead | kPfZGe | kOverDst>;
using FormDepthFill     = Exactly<kPfZWrite | kPfNeedDst | kFrameOps>;
using FormDepthOnly     = Exactly<kPfZWrite | kPfNeedDst | kPfMasked | kPfDate>;
using FormFullMasked    = Exactly<kUsual | kFrameOps>;
using FormUsual         = Exactly<kUsual>;
using FormOver          = Exactly<kTexMod | kPfZRead | kPfZGe | kOverDst>;
using FormOverRgb       = Exactly<kPfTex | kOverDst>;
using FormShadedGlow    = Exactly<kPfAte | kOverDst>;
using FormDepthTexture  = Exactly<kTexMod | kPfZRead | kPfZGe>;
using FormFixBlend      = Exactly<kPfTex | kPfAbe | kPfNeedDst | kPfColclamp>;
using FormDepthBlend    = Exactly<kTexMod | kPfZRead | kPfZGe | kPfAbe | kPfByAs | kPfNeedDst | kPfColclamp>;
using FormMaskedTexture = Exactly<kTexMod | kPfNeedDst | kFrameOps>;

// Every form, in Form's order: X(F, Z, K) for each.
// clang-format off
#define GS_ALL_FORMS(X, F, Z) \
    X(F, Z, FormAny) \
    X(F, Z, FormFull) \
    X(F, Z, FormPlain) \
    X(F, Z, FormAlphaFill) \
    X(F, Z, FormGlow) \
    X(F, Z, FormGlowMasked) \
    X(F, Z, FormDecal) \
    X(F, Z, FormDepthFill) \
    X(F, Z, FormDepthOnly) \
    X(F, Z, FormFullMasked) \
    X(F, Z, FormUsual) \
    X(F, Z, FormOver) \
    X(F, Z, FormOverRgb) \
    X(F, Z, FormShadedGlow) \
    X(F, Z, FormDepthTexture) \
    X(F, Z, FormFixBlend) \
    X(F, Z, FormDepthBlend) \
    X(F, Z, FormMaskedTexture)
// clang-format on
#define GS_KNOWN(F, Z, K) K::kKnown,
#define GS_SET(F, Z, K) K::kSet,
constexpr uint32_t kFormKnown[] = {GS_ALL_FORMS(GS_KNOWN, , )}, kFormSet[] = {GS_ALL_FORMS(GS_SET, , )};
static_assert(sizeof(kFormKnown) == sizeof(uint32_t) * kForms, "a form each");
#undef GS_KNOWN
#undef GS_SET

template <class K, bool kZFlat>
void Paired(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V4, K, kZFlat>(d, in, rows, count, tex);
}

#if defined(__clang__)
// clang wants every function that handles the eight-lane values compiled for
// AVX2, and the span template is shared with the four-lane form: clang builds
// (the fuzz targets) draw these spans with the SSE2 form.
template <class K, bool kZFlat>
void PairedAvx2(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V4, K, kZFlat>(d, in, rows, count, tex);
}
#else
template <class K, bool kZFlat>
GS_AVX2 void PairedAvx2(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V8, K, kZFlat>(d, in, rows, count, tex);
}
#endif

// Forms without depth are compiled once, for a flat depth.
template <class K>
constexpr bool kDepthless = (K::kKnown & (kPfZRead | kPfZWrite)) == (kPfZRead | kPfZWrite) &&
                            (K::kSet & (kPfZRead | kPfZWrite)) == 0;
#define GS_FORM(F, Z, K) F<K, (Z) || kDepthless<K>>,
constexpr PairedFn kPaired[2][2][kForms] = {
    {{GS_ALL_FORMS(GS_FORM, Paired, false)}, {GS_ALL_FORMS(GS_FORM, Paired, true)}},
    {{GS_ALL_FORMS(GS_FORM, PairedAvx2, false)}, {GS_ALL_FORMS(GS_FORM, PairedAvx2, true)}},
};
#undef GS_FORM
#undef GS_ALL_FORMS

void ChooseForm(const Setup& d, PairConsts& p)
{
    uint32_t f = 0;
    if (d.tme)
    {
        f |= kPfTex;
        if (d.tex.tfx == 1)
            f |= kPfDecal | (d.tex.tcc ? kPfTcc : 0u);
        else
            f |= (d.tex.tfx >= 2 ? kPfHighlight : 0u) | (p.mulSel == ~0u ? kPfModA : 0u);
    }
    if (d.zRead)
        f |= kPfZRead | (d.ztst == 2 ? kPfZGe : 0u);
    if (d.zWrite)
        f |= kPfZWrite;
    if ((d.zRead || d.zWrite) && p.zTop)
        f |= kPfZTop;
    if (d.ate)
        f |= kPfAte | (p.alphaEq ? kPfAlphaEq : 0u) | ((p.failFb | p.failZ) ? kPfFail : 0u) | (p.keepA ? kPfKeepA : 0u);
    if (d.abe)
        f |= kPfAbe | (p.overDst ? kPfOverDst : 0u) | (d.bc == 0 ? kPfByAs : 0u) | (d.bc == 1 ? kPfByAd : 0u) |
             (d.pabe ? kPfPabe : 0u);
    if (d.dthe)
        f |= kPfDthe;
    if ((d.abe || d.dthe) && d.colclamp)
        f |= kPfColclamp;
    if (d.needDst)
        f |= kPfNeedDst;
    if (p.fba)
        f |= kPfFba;
    if (p.fbKeep)
        f |= kPfMasked;
    if (d.date)
        f |= kPfDate;
    p.flags = f;
    // The form that fixes every flag of the state, else the first that fixes some.
    p.form = Form::Any;
    for (int k = 1; k < kForms; ++k)
        if ((f & kFormKnown[k]) == kFormSet[k])
        {
            p.form = static_cast<Form>(k);
            if (kFormKnown[k] == kAllFlags)
                break;
        }
}

#undef GS_INLINE
#undef GS_AVX2

} // namespace vec

namespace
{

template <Store kStore> void CopyTexels(const Setup& d, const SpanIn& in, const uint32_t* tex)
{
    // The decal function keeps the vertex alpha without TCC; FBA sets the
    // stored alpha's top bit.
    const uint32_t keepRgb = d.tex.tcc ? ~0u : 0xFFFFFFu;
    const uint32_t a       = d.tex.tcc ? 0u : static_cast<uint32_t>(std::clamp(in.a >> 16, 0, 255)) << 24;
    const uint32_t fba = d.fba ? 0x80000000u : 0u, keep = d.fbmsk;
    const Row      fr(d.frame, static_cast<unsigned>(in.y));
    const int      xe = in.x + in.n;
    for (int x = in.x; x < xe;)
    {
        // A page at a time: one base, then the page's own table.
        const uint32_t page = fr.base + (static_cast<uint32_t>(x) >> fr.pwShift) * fr.unitsPerPage;
        const int end = std::min(xe, static_cast<int>(((static_cast<uint32_t>(x) >> fr.pwShift) + 1) << fr.pwShift));
        const uint32_t wrap = page + fr.unitsPerPage > fr.mask + 1 ? fr.mask : ~0u;
        for (; x < end; ++x)
        {
            const uint32_t c  = (tex[x - in.x] & keepRgb) | a | fba;
            const uint32_t px = kStore == Store::Bits16 ? To16(c) : c;
            const uint32_t o  = (page + fr.table[static_cast<uint32_t>(x) & fr.pwMask]) & wrap;
            WriteUnit(kStore, o, keep ? (ReadUnit(kStore, o) & keep) | (px & ~keep) : px);
        }
    }
}

// How a 16-bit layout keeps the eight pixels of a row from each multiple
// of 8: 1 where they lie at one start plus 0, 2, 8, 10, 16, 18, 24 and 26
// units, the start first or second in its 4-unit group, so that each 8-byte
// group of the four holds two of them and the eight move as four 8-byte
// loads and stores; 2 where besides, on an even row, they start at most one
// unit into a 64-byte line and the next row's are 4 units on, so that the
// two rows' 32 units are that line. 0 otherwise. The console's 16-bit
// layouts are 2; worked out once for each.
int Grouped16(const Format& f)
{
    static const struct Known
    {
        const uint32_t* table[4];
        int             level[4];
        Known()
        {
            static constexpr uint32_t kOff[8]  = {0, 2, 8, 10, 16, 18, 24, 26};
            static constexpr unsigned kPsms[4] = {0x02, 0x0A, 0x32, 0x3A}; // CT16, CT16S, Z16, Z16S
            for (int i = 0; i < 4; ++i)
            {
                const Format& g = FormatOf(kPsms[i]);
                table[i]        = g.pageTable;
                bool grouped = g.store == Store::Bits16 && g.pageWShift >= 3 && g.pageHShift >= 1, paired = grouped;
                for (uint32_t y = 0; grouped && y < (1u << g.pageHShift); ++y)
                    for (uint32_t x = 0; grouped && x < (1u << g.pageWShift); x += 8)
                    {
                        const uint32_t* t = g.pageTable + (y << g.pageWShift) + x;
                        grouped           = (t[0] & 3) < 2;
                        for (int j = 1; grouped && j < 8; ++j)
                            grouped = t[j] == t[0] + kOff[j];
                        if ((y & 1) == 0)
                            paired = paired && t[0] % 32 < 2 && t[1u << g.pageWShift] == t[0] + 4;
                    }
                level[i] = grouped ? 1 + paired : 0;
            }
        }
    } known;
    for (int i = 0; i < 4; ++i)
        if (known.table[i] == f.pageTable)
            return known.level[i];
    return 0;
}

// The texels' four 8-byte groups from unit c (a multiple of 4), two to a vector.
inline void LoadGroups(const uint16_t* m, uint32_t c, __m128i& lo, __m128i& hi)
{
    lo = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + c)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + c + 8)));
    hi = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + c + 16)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + c + 24)));
}

inline void StoreGroups(uint16_t* m, uint32_t c, __m128i lo, __m128i hi)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(m + c), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(m + c + 8), _mm_unpackhi_epi64(lo, lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(m + c + 16), hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(m + c + 24), _mm_unpackhi_epi64(hi, hi));
}

// The alpha bits of Copy16, a lane to a texel.
struct Alpha16
{
    __m128i top, black, other;
    __m128i Apply(__m128i raw) const
    {
        const __m128i rgb  = _mm_and_si128(raw, _mm_set1_epi16(0x7FFF));
        const __m128i high = _mm_srai_epi16(raw, 15);
        const __m128i none = _mm_cmpeq_epi16(rgb, _mm_setzero_si128());
        const __m128i low  = _mm_or_si128(_mm_and_si128(none, black), _mm_andnot_si128(none, other));
        return _mm_or_si128(rgb, _mm_or_si128(_mm_and_si128(high, top), _mm_andnot_si128(high, low)));
    }
};

// Texels moved to the frame's place in each pair of units (first or
// second, as the start units t0 and f0 say), their alpha bits worked out
// and merged into the frame's vector fv where the frame takes them.
inline __m128i Merge(__m128i tv, __m128i fv, uint32_t t0, uint32_t f0, const Alpha16& alpha, __m128i keepBits)
{
    if ((t0 & 3) < (f0 & 3))
        tv = _mm_slli_epi32(tv, 16);
    else if ((t0 & 3) > (f0 & 3))
        tv = _mm_srli_epi32(tv, 16);
    const __m128i place = _mm_set1_epi32(f0 & 1 ? static_cast<int>(0xFFFF0000u) : 0xFFFF);
    const __m128i write = _mm_andnot_si128(keepBits, place);
    return _mm_xor_si128(fv, _mm_and_si128(_mm_xor_si128(fv, alpha.Apply(tv)), write));
}

// A 16-bit texture onto a 16-bit frame: widening the colour bits to eight
// and narrowing them back keeps them, so they go as they are; only the
// alpha bit is worked out (from TEXA or the vertex, and FBA). Rows
// [in.y, in.y + rows) of the span.
void Copy16(const Setup& d, const SpanIn& in, int rows)
{
    const Texture&  t = d.tex;
    const TexLevel& l = t.level[0];
    uint32_t        top, black, other; // the alpha bit for texels with bit 15, of no colour, and the rest
    if (t.tcc)
    {
        top   = (t.ta1 >> 7) & 1;
        other = (t.ta0 >> 7) & 1;
        black = t.aem ? 0 : other;
    }
    else
        top = black = other = static_cast<uint32_t>(std::clamp(in.a >> 16, 0, 255)) >> 7;
    if (d.fba)
        top = black = other = 1;
    top <<= 15;
    black <<= 15;
    other <<= 15;
    const uint32_t  keep = d.fbmsk;
    const uint32_t  tpw = l.pwMask, tSpan = tpw + 1;
    uint16_t* const m  = reinterpret_cast<uint16_t*>(Mem());
    const int       xe = in.x + in.n, ye = in.y + rows;
    // Eight pixels from each multiple of 8 go as groups where their texels
    // start at one too and both layouts keep them so; two rows at once
    // where both are drawn and each pair of texel rows is one pair too.
    const int  tLevel = Grouped16(*t.fmt), fLevel = Grouped16(*d.frame.f);
    const bool groups = (in.tu & 7) == 0 && tLevel && fLevel;
    const bool pairs  = groups && (in.tv & 1) == 0 && tLevel == 2 && fLevel == 2 && d.scanmsk < 2;
    // Besides, the span's groups whole and in one page of each buffer.
    const uint32_t u0    = static_cast<uint32_t>(in.x + in.tu);
    const bool     whole = pairs && ((in.x | in.n) & 7) == 0 &&
                       (static_cast<uint32_t>(in.x) >> d.frame.f->pageWShift) ==
                           (static_cast<uint32_t>(xe - 1) >> d.frame.f->pageWShift) &&
                       (u0 >> l.pwShift) == ((u0 + static_cast<uint32_t>(in.n) - 1) >> l.pwShift);
    const Alpha16 alpha{_mm_set1_epi16(static_cast<int16_t>(top)), _mm_set1_epi16(static_cast<int16_t>(black)),
                        _mm_set1_epi16(static_cast<int16_t>(other))};
    const __m128i keepBits = _mm_set1_epi16(static_cast<int16_t>(keep));
    constexpr int kAhead   = 6;

    // One row's addressing, and inside it one run's: pixels in one page of
    // the frame and one of the texture.
    struct Line
    {
        Row             fr;
        uint32_t        tRow;
        const uint32_t* tOffs;
        uint32_t        page, tPage, wrap, tWrap;
    };
    auto lineAt = [&](int y)
    {
        const uint32_t ty = static_cast<uint32_t>(y + in.tv);
        return Line{Row(d.frame, static_cast<unsigned>(y)),
                    l.base + (ty >> l.phShift) * l.rowUnits,
                    l.table + ((ty & l.phMask) << l.pwShift),
                    0,
                    0,
                    0,
                    0};
    };
    auto runAt = [&](Line& li, int x)
    {
        const uint32_t u = static_cast<uint32_t>(x + in.tu);
        li.page          = li.fr.base + (static_cast<uint32_t>(x) >> li.fr.pwShift) * li.fr.unitsPerPage;
        li.tPage         = li.tRow + (u >> l.pwShift) * l.unitsPerPage;
        li.wrap          = li.page + li.fr.unitsPerPage > li.fr.mask + 1 ? li.fr.mask : ~0u;
        li.tWrap         = li.tPage + l.unitsPerPage > l.mask + 1 ? l.mask : ~0u;
        const int fEnd   = static_cast<int>(((static_cast<uint32_t>(x) >> li.fr.pwShift) + 1) << li.fr.pwShift);
        return std::min({xe, fEnd, x + static_cast<int>(tSpan - (u & tpw))});
    };
    auto one = [&](const Line& li, int x)
    {
        const uint32_t u   = static_cast<uint32_t>(x + in.tu);
        const uint32_t raw = m[(li.tPage + li.tOffs[u & tpw]) & li.tWrap];
        const uint32_t rgb = raw & 0x7FFF;
        const uint32_t px  = rgb | (raw & 0x8000 ? top : rgb ? other : black);
        const uint32_t o   = (li.page + li.fr.table[static_cast<uint32_t>(x) & li.fr.pwMask]) & li.wrap;
        m[o]               = static_cast<uint16_t>(keep ? (m[o] & keep) | (px & ~keep) : px);
    };

    for (int y = in.y; y < ye;)
    {
        if (d.scanmsk >= 2 && (y & 1) == static_cast<int>(d.scanmsk - 2))
        {
            ++y;
            continue;
        }
        if (y + kAhead < ye)
        {
            // Rows go down a column of the layout, each on lines of its
            // own that the processor does not foresee: fetch ahead.
            const uint32_t  ay = static_cast<uint32_t>(y + kAhead), au = static_cast<uint32_t>(in.x + in.tu);
            const Row       ar(d.frame, ay);
            const uint32_t  aty = ay + static_cast<uint32_t>(in.tv);
            const uint32_t* tt  = l.table + ((aty & l.phMask) << l.pwShift);
            _mm_prefetch(reinterpret_cast<const char*>(m + ar.At(static_cast<unsigned>(in.x))), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(m + ((l.base + (aty >> l.phShift) * l.rowUnits +
                                                             (au >> l.pwShift) * l.unitsPerPage + tt[au & tpw]) &
                                                            l.mask)),
                         _MM_HINT_T0);
        }
        const bool pair = pairs && (y & 1) == 0 && y + 1 < ye;
        if (pair && whole)
        {
            // Whole groups in one page of each buffer: a line per group.
            const Row      fr(d.frame, static_cast<unsigned>(y));
            const uint32_t ty    = static_cast<uint32_t>(y + in.tv);
            const uint32_t page  = fr.base + (static_cast<uint32_t>(in.x) >> fr.pwShift) * fr.unitsPerPage;
            const uint32_t tPage = l.base + (ty >> l.phShift) * l.rowUnits + (u0 >> l.pwShift) * l.unitsPerPage;
            if (page + fr.unitsPerPage <= fr.mask + 1 && tPage + l.unitsPerPage <= l.mask + 1)
            {
                const uint32_t* tOffs = l.table + ((ty & l.phMask) << l.pwShift) + (u0 & tpw);
                const uint32_t* fOffs = fr.table + (static_cast<uint32_t>(in.x) & fr.pwMask);
                for (int k = 0; k < in.n; k += 8)
                {
                    const uint32_t f0 = page + fOffs[k], t0 = tPage + tOffs[k];
                    const __m128i* tp = reinterpret_cast<const __m128i*>(m + (t0 & ~31u));
                    __m128i*       fp = reinterpret_cast<__m128i*>(m + (f0 & ~31u));
                    for (int j = 0; j < 4; ++j)
                        _mm_storeu_si128(
                            fp + j, Merge(_mm_loadu_si128(tp + j), _mm_loadu_si128(fp + j), t0, f0, alpha, keepBits));
                }
                y += 2;
                continue;
            }
        }
        Line      li[2] = {lineAt(y), lineAt(pair ? y + 1 : y)};
        const int nl    = pair ? 2 : 1;
        for (int x = in.x; x < xe;)
        {
            const int end = runAt(li[0], x);
            if (pair)
                runAt(li[1], x); // the same pages, one row down
            int x1 = x;
            if (groups && li[0].wrap == ~0u && li[0].tWrap == ~0u && li[nl - 1].wrap == ~0u && li[nl - 1].tWrap == ~0u)
            {
                for (; x1 < end && (x1 & 7) != 0; ++x1)
                    for (int k = 0; k < nl; ++k)
                        one(li[k], x1);
                const Line& a = li[0];
                for (; x1 + 8 <= end; x1 += 8)
                {
                    const uint32_t u  = static_cast<uint32_t>(x1 + in.tu);
                    const uint32_t f0 = a.page + a.fr.table[static_cast<uint32_t>(x1) & a.fr.pwMask];
                    const uint32_t t0 = a.tPage + a.tOffs[u & tpw];
                    if (pair)
                    {
                        // Both rows' units are one 64-byte line of each.
                        const __m128i* tp = reinterpret_cast<const __m128i*>(m + (t0 & ~31u));
                        __m128i*       fp = reinterpret_cast<__m128i*>(m + (f0 & ~31u));
                        for (int k = 0; k < 4; ++k)
                            _mm_storeu_si128(fp + k, Merge(_mm_loadu_si128(tp + k), _mm_loadu_si128(fp + k), t0, f0,
                                                           alpha, keepBits));
                        continue;
                    }
                    __m128i tl, th, fl, fh;
                    LoadGroups(m, t0 & ~3u, tl, th);
                    LoadGroups(m, f0 & ~3u, fl, fh);
                    StoreGroups(m, f0 & ~3u, Merge(tl, fl, t0, f0, alpha, keepBits),
                                Merge(th, fh, t0, f0, alpha, keepBits));
                }
            }
            for (; x1 < end; ++x1)
                for (int k = 0; k < nl; ++k)
                    one(li[k], x1);
            x = end;
        }
        y += nl;
    }
}

} // namespace

void CopySpan(const Setup& d, const SpanIn& in, Scratch& w, int rows)
{
    if (in.n <= 0 || rows <= 0)
        return;
    const bool skipOdd = d.scanmsk == 3, skipEven = d.scanmsk == 2; // rows the scan mask drops
    const int  drawn = skipOdd || skipEven ? (rows + ((in.y & 1) == static_cast<int>(skipEven))) / 2 : rows;
    w.drawn[w.kind] += static_cast<uint64_t>(in.n) * static_cast<unsigned>(drawn);
    if (d.tex.store == Store::Bits16 && d.frame.store == Store::Bits16)
        return Copy16(d, in, rows);
    uint32_t* const tex = w.tex + kLead;
    SpanIn          row = in;
    for (; row.y < in.y + rows; ++row.y)
    {
        if (d.scanmsk >= 2 && ((row.y & 1) == static_cast<int>(d.scanmsk - 2)))
            continue;
        ReadTexels(d.tex, row.x + row.tu, row.y + row.tv, row.n, tex);
        switch (d.frame.store)
        {
        case Store::Bits16:
            CopyTexels<Store::Bits16>(d, row, tex);
            break;
        case Store::Bits24:
            CopyTexels<Store::Bits24>(d, row, tex);
            break;
        default:
            CopyTexels<Store::Bits32>(d, row, tex);
            break;
        }
    }
}

void DrawSpan(const Setup& d, const SpanIn& in, Scratch& w)
{
    if (in.n <= 0)
        return;
    if (d.scanmsk >= 2 && ((in.y & 1) == static_cast<int>(d.scanmsk - 2)))
        return;
    if (Rowwise(d))
    {
        QueueRow(d, in, w); // counts the pixels
        FlushRows(d, in, w);
        return;
    }
    w.drawn[w.kind] += static_cast<unsigned>(in.n);
    if (d.fastFill)
    {
        FillSpan(d, in);
        return;
    }
    const int n = in.n;
    if (d.apart && !g_scalarReference)
    {
        uint32_t* const tex = w.tex + kLead;
        if (in.direct)
            ReadTexels(d.tex, in.x + in.tu, in.y + in.tv, n, tex);
        else if (in.flat)
            std::fill_n(tex, n, in.texel);
        else if (d.tme)
        {
            vec::Coordinates(d, in, w.U, w.V, w.Q, n);
            SampleSpan(d.tex, n, w.U, w.V, w.Q, tex);
        }
        vec::Fused(d, in, tex, n);
        return;
    }

    const Row fr(d.frame, static_cast<unsigned>(in.y));
    for (int i = 0; i < n; ++i)
        w.fOff[i] = fr.At(static_cast<unsigned>(in.x + i));
    std::memset(w.flags, kWriteFb | kWriteZ, static_cast<size_t>(n));

    if (d.zRead || d.zWrite)
        DepthSpan(d, in, w, n);
    if (g_scalarReference)
    {
        ShadeSpan(d, in, w, n);
        if (d.tme)
            TextureSpan(d, in, w, n);
        if (d.fge)
            FogSpan(d, in, w, n);
        AlphaTestSpan(d, w, n);
        if (d.abe)
            BlendSpan(d, w, n);
        DitherClampSpan(d, in, w, n);
        StoreSpan(d, w, n);
        return;
    }
    vec::Shade(d, in, w, n);
    if (d.tme)
    {
        if (in.direct)
            ReadTexels(d.tex, in.x + in.tu, in.y + in.tv, n, w.tex);
        else if (in.flat)
            std::fill_n(w.tex, n, in.texel);
        else
        {
            vec::Coordinates(d, in, w.U, w.V, w.Q, n);
            SampleSpan(d.tex, n, w.U, w.V, w.Q, w.tex);
        }
        vec::Combine(d, w, n);
    }
    if (d.fge)
        vec::Fog(d, in, w, n);
    AlphaTestSpan(d, w, n);
    if (d.abe)
        vec::Blend(d, w, n);
    vec::DitherClamp(d, in, w, n);
    vec::Write(d, w, n);
}

} // namespace gs
