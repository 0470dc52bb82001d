// The per-span pixel pipeline's scalar reference steps (shading, texture,
// fog, tests, blending, dithering, clamping, masks and the frame and depth
// writes), plain fills, and DrawSpan, which sends a span to them, to their
// vector forms (gs_span_vec.cpp) or to the common-state span (gs_paired.cpp).
#include "host/machine/gs_raster.h"
#include "host/machine/gs_span_steps.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

namespace gs
{
namespace
{

// In a lined layout (see Columns) the pixels of an aligned group of eight
// lie in four word pairs four words apart from the group's table entry:
// one word v over the groups of a page that [x, end) holds whole, two
// masked stores a group. x is even; it is counted in a register: read
// back through the reference, every group waited for the stores before.
__attribute__((target("avx2"))) void FillLinedGroups(uint32_t* page, const uint32_t* table, uint32_t pwMask, int& xio,
                                                     int end, uint32_t v)
{
    const __m256i mine = _mm256_setr_epi32(-1, -1, 0, 0, -1, -1, 0, 0), c = _mm256_set1_epi32(static_cast<int>(v));
    int           x = xio;
    for (; x & 7 && x + 2 <= end; x += 2)
        std::memcpy(page + table[static_cast<uint32_t>(x) & pwMask], &c, 8);
    for (; x + 8 <= end; x += 8)
    {
        int* w = reinterpret_cast<int*>(page + table[static_cast<uint32_t>(x) & pwMask]);
        _mm256_maskstore_epi32(w, mine, c);
        _mm256_maskstore_epi32(w + 8, mine, c);
    }
    xio = x;
}

// One word v over pixels [x, end) of a row in one page whose even-odd pixel
// pairs are adjacent words: an odd first pixel alone, then the aligned
// groups when the layout is lined, then one 8-byte store a pair; x is left
// at a last odd pixel, if any.
__attribute__((always_inline)) inline void FillPagePairs(uint32_t* p, const Row& r, int& x, int end, uint32_t v,
                                                         bool lined)
{
    const uint64_t v2 = v | (static_cast<uint64_t>(v) << 32);
    if (x & 1)
    {
        p[r.table[static_cast<uint32_t>(x) & r.pwMask]] = v;
        ++x;
    }
    if (lined)
        FillLinedGroups(p, r.table, r.pwMask, x, end, v);
    for (; x + 2 <= end; x += 2)
        std::memcpy(p + r.table[static_cast<uint32_t>(x) & r.pwMask], &v2, 8);
}

// One depth value over pixels [x, xe) of a row, a page at a time, the
// store's size known; lined: see FillLinedGroups.
template <Store kStore> void FillDepth(const Row& zr, int x, int xe, uint32_t z, bool paired, bool lined)
{
    while (x < xe)
    {
        const uint32_t page = zr.base + (static_cast<uint32_t>(x) >> zr.pwShift) * zr.unitsPerPage;
        const int end = std::min(xe, static_cast<int>(((static_cast<uint32_t>(x) >> zr.pwShift) + 1) << zr.pwShift));
        const uint32_t wrap = page + zr.unitsPerPage > zr.mask + 1 ? zr.mask : ~0u;
        if (kStore == Store::Bits32 && paired && wrap == ~0u)
        {
            // Even-odd pixel pairs are adjacent words, as for the colour.
            FillPagePairs(reinterpret_cast<uint32_t*>(Mem()) + page, zr, x, end, z, lined);
        }
        for (; x < end; ++x)
            WriteUnit(kStore, (page + zr.table[static_cast<uint32_t>(x) & zr.pwMask]) & wrap, z);
    }
}

// Flat colour, no test, no blend: straight stores (masked: read first).
void FillSpan(const Setup& d, const SpanIn& in)
{
    uint32_t*      mem    = reinterpret_cast<uint32_t*>(Mem());
    const uint32_t colour = static_cast<uint32_t>(in.r >> 16) | (static_cast<uint32_t>(in.g >> 16) << 8) |
                            (static_cast<uint32_t>(in.b >> 16) << 16) |
                            ((static_cast<uint32_t>(in.a >> 16) | (d.fba << 7)) << 24);
    const Row  fr(d.frame, static_cast<unsigned>(in.y));
    const int  xe     = in.x + in.n;
    const bool paired = d.framePaired;
    // (The lined layouts are known of the common state's buffers.)
    const bool lined = d.usual && d.pairs.lined && g_vectorLevel >= 1;
    if (d.fbmsk) // the masked bits stay
        for (int x = in.x; x < xe; ++x)
        {
            uint32_t& p = mem[fr.At(static_cast<unsigned>(x))];
            p           = (p & d.fbmsk) | (colour & ~d.fbmsk);
        }
    else
        for (int x = in.x; x < xe;)
        {
            // A page at a time: one base, then the page's own table.
            const uint32_t page = fr.base + (static_cast<uint32_t>(x) >> fr.pwShift) * fr.unitsPerPage;
            const int      end =
                std::min(xe, static_cast<int>(((static_cast<uint32_t>(x) >> fr.pwShift) + 1) << fr.pwShift));
            if (g_scalarReference || page + fr.unitsPerPage > fr.mask + 1)
                for (; x < end; ++x)
                    mem[fr.At(static_cast<unsigned>(x))] = colour;
            else
            {
                uint32_t* p = mem + page;
                if (paired)
                    FillPagePairs(p, fr, x, end, colour, lined);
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

// A buffer's rows as FillLines steps them: worked out once a call, held
// in registers (read through the buffer they would be read again after
// every store).
struct LineRows
{
    const uint32_t* pageTable;
    uint32_t        baseUnits, rowUnits, unitsPerPage, end;
    unsigned        pwShift, phShift, phMask, pwMask;

    explicit LineRows(const Buffer& b)
        : pageTable(b.f->pageTable), baseUnits(b.baseUnits), rowUnits(b.pageCols * b.unitsPerPage),
          unitsPerPage(b.unitsPerPage), end(b.mask + 1), pwShift(b.f->pageWShift), phShift(b.f->pageHShift),
          phMask((1u << b.f->pageHShift) - 1), pwMask((1u << b.f->pageWShift) - 1)
    {
    }
};

// Whether rows y and y + 1's pages up to pixel xb all lie before the end
// of memory.
inline bool Unwrapped(const LineRows& r, unsigned y, int xb)
{
    return r.baseUnits + (y >> r.phShift) * r.rowUnits +
               ((static_cast<uint32_t>(xb - 1) >> r.pwShift) + 1) * r.unitsPerPage <=
           r.end;
}

// One word over the aligned groups of eight [xa, xb) of rows y and y + 1
// (y even) of a lined layout (see Columns in gs_raster.cpp), whose pages
// do not wrap: each group's 64-byte line holds both rows', two plain
// stores. A page's base is worked out once and its table stepped along.
// kMasked: the bits set in keep stay as they were (c has them clear).
template <bool kMasked>
__attribute__((target("avx2"), always_inline)) inline void FillLines(uint32_t* mem, const LineRows& r, unsigned y,
                                                                     int xa, int xb, __m256i c, __m256i keep)
{
    const uint32_t  rowBase = r.baseUnits + (y >> r.phShift) * r.rowUnits;
    const uint32_t* table   = r.pageTable + ((y & r.phMask) << r.pwShift);
    for (int x = xa; x < xb;)
    {
        const unsigned  page = static_cast<unsigned>(x) >> r.pwShift;
        uint32_t* const base = mem + rowBase + page * r.unitsPerPage;
        const int       end  = std::min(xb, static_cast<int>((page + 1) << r.pwShift));
        for (const uint32_t* t = table + (static_cast<unsigned>(x) & r.pwMask); x < end; x += 8, t += 8)
        {
            __m256i* const line = reinterpret_cast<__m256i*>(base + *t);
            if constexpr (kMasked)
            {
                _mm256_store_si256(line, _mm256_or_si256(_mm256_and_si256(_mm256_load_si256(line), keep), c));
                _mm256_store_si256(line + 1, _mm256_or_si256(_mm256_and_si256(_mm256_load_si256(line + 1), keep), c));
            }
            else
            {
                _mm256_store_si256(line, c);
                _mm256_store_si256(line + 1, c);
            }
        }
    }
}

// FillPairs' row pairs where both buffers are lined: the frame's whole
// groups [xa, xb) by lines, then the depth's, then the pixels around them
// row by row, as each pair had been drawn on its own; a pair whose pages
// reach the end of memory goes row by row. In one loop that calls nothing
// for an aligned clear: a call a pair, with its checks, had cost about
// 320 instructions a pair.
__attribute__((target("avx2"))) void FillLinePairs(const Setup& d, const SpanIn& in, int y1, int xa, int xb,
                                                   uint32_t colour, uint32_t z)
{
    uint32_t* const mem = reinterpret_cast<uint32_t*>(Mem());
    const LineRows  fr(d.frame), zr(d.zbuf);
    const __m256i   keep  = _mm256_set1_epi32(static_cast<int>(d.fbmsk));
    const __m256i   c     = _mm256_set1_epi32(static_cast<int>(colour & ~d.fbmsk));
    const __m256i   zc    = _mm256_set1_epi32(static_cast<int>(z));
    const bool      depth = d.zWrite, whole = xa == in.x && xb == in.x + in.n;
    for (int y = in.y; y < y1; y += 2)
    {
        const unsigned uy    = static_cast<unsigned>(y);
        const bool     lines = Unwrapped(fr, uy, xb) && (!depth || Unwrapped(zr, uy, xb));
        if (lines)
        {
            if (d.fbmsk)
                FillLines<true>(mem, fr, uy, xa, xb, c, keep);
            else
                FillLines<false>(mem, fr, uy, xa, xb, c, keep);
            if (depth)
                FillLines<false>(mem, zr, uy, xa, xb, zc, keep);
            if (whole)
                continue;
        }
        SpanIn row = in;
        for (row.y = y; row.y <= y + 1; ++row.y)
        {
            if (!lines)
            {
                FillSpan(d, row);
                continue;
            }
            row.x = in.x;
            row.n = xa - in.x;
            if (row.n > 0)
                FillSpan(d, row);
            row.x = xb;
            row.n = in.x + in.n - xb;
            if (row.n > 0)
                FillSpan(d, row);
        }
    }
}

} // namespace

void FillPairs(const Setup& d, const SpanIn& in, Scratch& w, int y1)
{
    if (in.n <= 0 || y1 <= in.y)
        return;
    w.drawn[w.kind] += static_cast<uint64_t>(y1 - in.y) * static_cast<unsigned>(in.n);
    const int xe = in.x + in.n, xa = (in.x + 7) & ~7, xb = xe & ~7;
    // The lined layouts are known of the common state's buffers; 24-bit
    // depth keeps its top bits, so only 32-bit depth goes by whole words.
    if (g_scalarReference || g_vectorLevel < 1 || !d.usual || !d.pairs.lined || xa >= xb ||
        (d.zWrite && d.zbuf.store != Store::Bits32))
    {
        SpanIn row = in;
        for (; row.y < y1; ++row.y)
            FillSpan(d, row);
        return;
    }
    const uint32_t colour = static_cast<uint32_t>(in.r >> 16) | (static_cast<uint32_t>(in.g >> 16) << 8) |
                            (static_cast<uint32_t>(in.b >> 16) << 16) |
                            ((static_cast<uint32_t>(in.a >> 16) | (d.fba << 7)) << 24);
    // As FillSpan clamps a flat depth.
    const double zc = !(in.z > 0.0) ? 0.0 : (in.z > d.zmax ? d.zmax : in.z);
    FillLinePairs(d, in, y1, xa, xb, colour, static_cast<uint32_t>(zc));
}

namespace
{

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

int DropDateFailures(const Setup& d, Scratch& w)
{
    // The frame is 32-bit with each even pixel's odd neighbour in the next
    // word (Rowwise): pairs are read as one, and a row is kept at its first
    // word whose top bit ^ flip is set.
    const Rows     fb(d.frame);
    uint32_t*      mem   = reinterpret_cast<uint32_t*>(Mem());
    const uint32_t flip  = d.datm ? 0u : ~0u;
    const uint64_t flip2 = flip | static_cast<uint64_t>(flip) << 32, top = 0x8000000080000000ull;
    int            kept = 0, used = 0;
    for (int i = 0; i < w.rowCount; ++i)
    {
        const RowSpan& r   = w.rows[i];
        int            x   = r.x;
        const int      e   = r.x + r.n;
        uint64_t       acc = 0;
        while (x < e && !(acc & top))
        {
            uint32_t*       page;
            const uint32_t *entry, *table;
            fb.At(mem, static_cast<unsigned>(r.y), static_cast<unsigned>(x), page, entry, table);
            const int pe = std::min(e, static_cast<int>(static_cast<unsigned>(x) | fb.pwMask) + 1);
            if (x & 1)
                acc |= page[*entry++] ^ flip, ++x;
            for (; x + 2 <= pe && !(acc & top); x += 2, entry += 2)
            {
                uint64_t two;
                std::memcpy(&two, page + *entry, 8);
                acc |= two ^ flip2;
            }
            if (x < pe && !(acc & top))
                acc |= page[*entry] ^ flip, ++x;
        }
        if (!(acc & top))
            continue;
        RowSpan& to = w.rows[kept++];
        to          = r;
        to.at       = used;
        used += r.n;
    }
    w.rowCount = kept;
    w.texUsed  = used;
    return kept;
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