#include "host/machine/gs_texture.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace gs
{
namespace
{

bool IsIndexed(unsigned psm)
{
    switch (psm)
    {
    case GS_PSMT8:
    case GS_PSMT4:
    case GS_PSMT8H:
    case GS_PSMT4HL:
    case GS_PSMT4HH:
        return true;
    default:
        return false;
    }
}

bool IsIndexed8(unsigned psm) { return psm == GS_PSMT8 || psm == GS_PSMT8H; }

uint32_t Swap34(uint32_t i) { return (i & 0xE7) | ((i & 0x08) << 1) | ((i & 0x10) >> 1); }

inline uint32_t Expand16(uint32_t c, uint32_t ta0, uint32_t ta1, bool aem)
{
    const uint32_t r = (c & 31) << 3, g = ((c >> 5) & 31) << 3, b = ((c >> 10) & 31) << 3;
    uint32_t       a;
    if (c & 0x8000)
        a = ta1;
    else
        a = (aem && (c & 0x7FFF) == 0) ? 0 : ta0;
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline uint32_t Expand24(uint32_t c, uint32_t ta0, bool aem)
{
    c &= 0xFFFFFF;
    const uint32_t a = (aem && c == 0) ? 0 : ta0;
    return c | (a << 24);
}

// The resolved CLUT, rebuilt when the CLUT buffer, its format, offset or TEXA
// change.
struct ResolvedClut
{
    uint32_t entries[256];
    uint32_t generation = 0;
    uint64_t key        = ~0ull;
} g_clut;

const uint32_t* ResolveClut(uint64_t tex0)
{
    State&         s    = S();
    const unsigned cpsm = Bits(tex0, 51, 4), csa = Bits(tex0, 56, 5);
    const bool     t8  = IsIndexed8(Bits(tex0, 20, 6));
    const uint64_t key = cpsm | (csa << 4) | (static_cast<uint64_t>(t8) << 9) | ((s.texa & 0xFF00FFFFFFull) << 10);
    if (g_clut.generation == s.clutGeneration && g_clut.key == key)
        return g_clut.entries;
    FlushDrawing(); // queued primitives may use the entries
    const uint32_t ta0 = Bits(s.texa, 0, 8), ta1 = Bits(s.texa, 32, 8);
    const bool     aem = Bits(s.texa, 15, 1) != 0;
    const unsigned n   = t8 ? 256 : 16;
    for (unsigned i = 0; i < n; ++i)
    {
        if (cpsm == GS_PSMCT32 || cpsm == GS_PSMCT24)
        {
            const unsigned e   = ((csa & 15) * 16 + i) & 255;
            const uint32_t c32 = s.clut[e] | (static_cast<uint32_t>(s.clut[e + 256]) << 16);
            g_clut.entries[i]  = cpsm == GS_PSMCT24 ? Expand24(c32, ta0, aem) : c32;
        }
        else
            g_clut.entries[i] = Expand16(s.clut[(csa * 16 + i) & 511], ta0, ta1, aem);
    }
    g_clut.generation = s.clutGeneration;
    g_clut.key        = key;
    return g_clut.entries;
}

inline int Wrap(int c, unsigned mode, int size, int minc, int maxc)
{
    switch (mode)
    {
    case 0: // REPEAT
        return c & (size - 1);
    case 1: // CLAMP
        return c < 0 ? 0 : (c >= size ? size - 1 : c);
    case 2: // REGION_CLAMP
        return c < minc ? minc : (c > maxc ? maxc : c);
    default: // REGION_REPEAT
        return (c & minc) | maxc;
    }
}

template <Store kStore> inline uint32_t Convert(const Texture& t, uint32_t raw)
{
    switch (kStore)
    {
    case Store::Bits32:
        return raw;
    case Store::Bits24:
        return Expand24(raw, t.ta0, t.aem);
    case Store::Bits16:
        return Expand16(raw, t.ta0, t.ta1, t.aem);
    default:
        return t.clut[raw];
    }
}

template <Store kStore> inline uint32_t Fetch(const Texture& t, const TexLevel& l, int u, int v)
{
    const uint32_t x = static_cast<uint32_t>(u) & 2047, y = static_cast<uint32_t>(v) & 2047;
    const uint32_t o = (l.base + (y >> l.phShift) * l.rowUnits + (x >> l.pwShift) * l.unitsPerPage +
                        l.table[((y & l.phMask) << l.pwShift) + (x & l.pwMask)]) &
                       l.mask;
    return Convert<kStore>(t, ReadUnit(kStore, o));
}

inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) // w in 0..256
{
    const uint32_t rb = (((a & 0x00FF00FF) * (256 - w) + (b & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
    const uint32_t ga = (((a >> 8) & 0x00FF00FF) * (256 - w) + ((b >> 8) & 0x00FF00FF) * w) & 0xFF00FF00;
    return rb | ga;
}

// Decoded levels, checked against the page write generations.
struct CachedLevel
{
    bool                   used = false;
    uint32_t               bp = 0, bw = 0, psm = 0, w = 0, h = 0;
    uint64_t               texa = 0;
    uint32_t               gen = 0, lastUse = 0;
    host::vector<uint32_t> pages;
    host::vector<uint32_t> rgba;
    host::vector<uint8_t>  idx;

    uint64_t               groups = 0; // bit g: a page of group g is in pages

    // Whether no page was written since gen; when none was, gen moves up to
    // now so that later writes near the level are not looked at again.
    bool Fresh()
    {
        // Whole groups first: drawing elsewhere leaves them untouched.
        uint64_t stale = 0;
        for (uint64_t b = groups; b; b &= b - 1)
        {
            const unsigned g = static_cast<unsigned>(__builtin_ctzll(b));
            if (g_groupGen[g] > gen)
                stale |= 1ull << g;
        }
        if (!stale)
            return true;
        for (uint32_t p : pages)
            if ((stale >> ((p & (kPages - 1)) / kGroupPages) & 1) && g_pageGen[p & (kPages - 1)] > gen)
                return false;
        gen = g_writeGen;
        return true;
    }
};

constexpr int kCacheEntries = 16;
CachedLevel   g_cache[kCacheEntries];
uint32_t      g_useClock;

void Decode(CachedLevel& e, const Texture& t, const TexLevel& l)
{
    FlushDrawing(); // queued primitives may use the slot, and may write the texture's pages
    e.pages.clear();
    const Format&  f    = *t.fmt;
    const uint32_t cols = PageColumns(f, l.bw);
    const uint32_t rows = ((static_cast<uint32_t>(l.h) - 1) >> f.pageHShift) + 1;
    const uint32_t pcs  = ((static_cast<uint32_t>(l.w) - 1) >> f.pageWShift) + 1;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < pcs; ++c)
        {
            e.pages.push_back(l.bp / 32 + r * cols + c);
            if (l.bp & 31)
                e.pages.push_back(l.bp / 32 + r * cols + c + 1);
        }
    e.groups = 0;
    for (uint32_t p : e.pages)
        e.groups |= 1ull << ((p & (kPages - 1)) / kGroupPages);
    e.gen          = g_writeGen;
    const size_t n = static_cast<size_t>(l.w) * static_cast<size_t>(l.h);
    if (t.indexed)
    {
        e.rgba.clear();
        e.idx.resize(n);
    }
    else
    {
        e.idx.clear();
        e.rgba.resize(n);
    }
    for (int v = 0; v < l.h; ++v)
        for (int u = 0; u < l.w; ++u)
        {
            const uint32_t x = static_cast<uint32_t>(u), y = static_cast<uint32_t>(v);
            const uint32_t o = (l.base + (y >> l.phShift) * l.rowUnits + (x >> l.pwShift) * l.unitsPerPage +
                                l.table[((y & l.phMask) << l.pwShift) + (x & l.pwMask)]) &
                               l.mask;
            const uint32_t raw = ReadUnit(t.store, o);
            const size_t   i   = static_cast<size_t>(v) * static_cast<size_t>(l.w) + static_cast<size_t>(u);
            switch (t.store)
            {
            case Store::Bits32:
                e.rgba[i] = raw;
                break;
            case Store::Bits24:
                e.rgba[i] = Expand24(raw, t.ta0, t.aem);
                break;
            case Store::Bits16:
                e.rgba[i] = Expand16(raw, t.ta0, t.ta1, t.aem);
                break;
            default:
                e.idx[i] = static_cast<uint8_t>(raw);
                break;
            }
        }
}

void AttachCache(const Texture& t, TexLevel& l, unsigned psm)
{
    l.rgba = nullptr;
    l.idx  = nullptr;
    if (!t.fmt->valid)
        return;
    const uint64_t texa = (t.store == Store::Bits24 || t.store == Store::Bits16) ? S().texa : 0;
    CachedLevel*   slot = nullptr;
    for (CachedLevel& e : g_cache)
    {
        if (e.used && e.bp == l.bp && e.bw == l.bw && e.psm == psm && e.w == static_cast<uint32_t>(l.w) &&
            e.h == static_cast<uint32_t>(l.h) && e.texa == texa)
        {
            slot = &e;
            break;
        }
    }
    if (!slot || !slot->Fresh())
    {
        if (!slot)
        {
            slot = &g_cache[0];
            for (CachedLevel& e : g_cache)
                if (!e.used || e.lastUse < slot->lastUse)
                {
                    slot = &e;
                    if (!e.used)
                        break;
                }
        }
        slot->used = true;
        slot->bp   = l.bp;
        slot->bw   = l.bw;
        slot->psm  = psm;
        slot->w    = static_cast<uint32_t>(l.w);
        slot->h    = static_cast<uint32_t>(l.h);
        slot->texa = texa;
        Decode(*slot, t, l);
    }
    slot->lastUse = ++g_useClock;
    if (t.indexed)
        l.idx = slot->idx.data();
    else
        l.rgba = slot->rgba.data();
}

// A texel from the decoded level, or from memory outside it (region modes
// may reach past the level's size).
template <Store kStore> inline uint32_t FetchC(const Texture& t, const TexLevel& l, int u, int v)
{
    if (static_cast<unsigned>(u) < static_cast<unsigned>(l.w) && static_cast<unsigned>(v) < static_cast<unsigned>(l.h))
    {
        if (l.rgba)
            return l.rgba[v * l.w + u];
        if (l.idx)
            return t.clut[l.idx[v * l.w + u]];
    }
    return Fetch<kStore>(t, l, u, v);
}

template <Store kStore> inline uint32_t Sample(const Texture& t, int level, bool linear, float u, float v)
{
    const TexLevel& l = t.level[level];
    if (level)
    {
        const float scale = 1.0f / static_cast<float>(1 << level);
        u *= scale;
        v *= scale;
    }
    if (!linear)
        return FetchC<kStore>(t, l, Wrap(FastFloor(u), t.wms, l.w, l.minu, l.maxu),
                              Wrap(FastFloor(v), t.wmt, l.h, l.minv, l.maxv));
    // Texel centres lie half a texel in.
    const int      fu = FastFloor(u * 256.0f - 128.0f);
    const int      fv = FastFloor(v * 256.0f - 128.0f);
    const int      u0 = fu >> 8, v0 = fv >> 8;
    const uint32_t wu = fu & 255, wv = fv & 255;
    const int      ua = Wrap(u0, t.wms, l.w, l.minu, l.maxu), ub = Wrap(u0 + 1, t.wms, l.w, l.minu, l.maxu);
    const int      va = Wrap(v0, t.wmt, l.h, l.minv, l.maxv), vb = Wrap(v0 + 1, t.wmt, l.h, l.minv, l.maxv);
    const uint32_t c00 = FetchC<kStore>(t, l, ua, va), c10 = FetchC<kStore>(t, l, ub, va);
    const uint32_t c01 = FetchC<kStore>(t, l, ua, vb), c11 = FetchC<kStore>(t, l, ub, vb);
    return Lerp(Lerp(c00, c10, wu), Lerp(c01, c11, wu), wv);
}

// The common case: level 0 decoded, REPEAT or CLAMP, one filter.
inline int WrapFast(int c, bool repeat, int size)
{
    return repeat ? (c & (size - 1)) : (c < 0 ? 0 : (c >= size ? size - 1 : c));
}

// FastFloor and WrapFast on four lanes.
inline __m128i FloorV(__m128 x)
{
    // max returns its second operand for NaN, as FastFloor clamps NaN low.
    x               = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
    const __m128i i = _mm_cvttps_epi32(x);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(i))));
}

inline __m128i WrapV(__m128i c, bool repeat, int size)
{
    const __m128i top = _mm_set1_epi32(size - 1);
    if (repeat)
        return _mm_and_si128(c, top);
    c                  = _mm_and_si128(c, _mm_cmpgt_epi32(c, _mm_setzero_si128()));
    const __m128i over = _mm_cmpgt_epi32(c, top);
    return _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, c));
}

// Lerp(Lerp(c00, c10, wu), Lerp(c01, c11, wu), wv) for four pixels in
// 16-bit lanes, the same bytes as the scalar form: each argument holds one
// texel of every pixel, the weights are 0..255 per pixel.
inline __m128i Bilinear4(__m128i c00, __m128i c10, __m128i c01, __m128i c11, __m128i wu, __m128i wv)
{
    const __m128i z = _mm_setzero_si128(), k256 = _mm_set1_epi16(256);
    // Each pixel's weight in its four channels' lanes: pixels 0-1, then 2-3.
    auto spread = [](__m128i w, __m128i& lo, __m128i& hi)
    {
        __m128i x = _mm_packs_epi32(w, w);
        x         = _mm_unpacklo_epi16(x, x);
        lo        = _mm_unpacklo_epi32(x, x);
        hi        = _mm_unpackhi_epi32(x, x);
    };
    __m128i ulo, uhi, vlo, vhi;
    spread(wu, ulo, uhi);
    spread(wv, vlo, vhi);
    auto lerp = [&](__m128i a, __m128i b, __m128i w)
    { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(k256, w)), _mm_mullo_epi16(b, w)), 8); };
    const __m128i lo = lerp(lerp(_mm_unpacklo_epi8(c00, z), _mm_unpacklo_epi8(c10, z), ulo),
                            lerp(_mm_unpacklo_epi8(c01, z), _mm_unpacklo_epi8(c11, z), ulo), vlo);
    const __m128i hi = lerp(lerp(_mm_unpackhi_epi8(c00, z), _mm_unpackhi_epi8(c10, z), uhi),
                            lerp(_mm_unpackhi_epi8(c01, z), _mm_unpackhi_epi8(c11, z), uhi), vhi);
    return _mm_packus_epi16(lo, hi);
}

template <bool kIdx, bool kLinear>
void SampleDecoded(const Texture& t, int n, const float* u, const float* v, uint32_t* out)
{
    const TexLevel& l = t.level[0];
    const int       w = l.w, h = l.h;
    const bool      repU = t.wms == 0, repV = t.wmt == 0;
    const uint32_t* rgba  = l.rgba;
    const uint8_t*  idx   = l.idx;
    const uint32_t* clut  = t.clut;
    auto            texel = [&](int i) { return kIdx ? clut[idx[i]] : rgba[i]; };
    auto            four  = [&](const int32_t* row, const int32_t* col)
    {
        return _mm_setr_epi32(static_cast<int>(texel(row[0] + col[0])), static_cast<int>(texel(row[1] + col[1])),
                              static_cast<int>(texel(row[2] + col[2])), static_cast<int>(texel(row[3] + col[3])));
    };
    alignas(16) int32_t ua[4], ub[4], ra[4], rb[4];
    // Texels (row + ua[k], row + ua[k] + 1) of every lane k, split into the
    // left and the right texels.
    auto pairs = [&](const int32_t* row, __m128i& left, __m128i& right)
    {
        auto          at  = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rgba + row[k] + ua[k])); };
        const __m128  p01 = _mm_castsi128_ps(_mm_unpacklo_epi64(at(0), at(1)));
        const __m128  p23 = _mm_castsi128_ps(_mm_unpacklo_epi64(at(2), at(3)));
        left              = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
        right             = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    int i = 0;
    if (!g_scalarReference)
    {
        // Four pixels at a time, the last group too: the coordinate arrays
        // are padded and hold values there, and only n results are stored.
        const int            wShift = __builtin_ctz(static_cast<unsigned>(w));
        alignas(16) uint32_t res[4];
        for (; i < n; i += 4)
        {
            const __m128 uu = _mm_loadu_ps(u + i), vv = _mm_loadu_ps(v + i);
            __m128i      c;
            if (!kLinear)
            {
                _mm_store_si128(reinterpret_cast<__m128i*>(ua), WrapV(FloorV(uu), repU, w));
                _mm_store_si128(reinterpret_cast<__m128i*>(ra), _mm_slli_epi32(WrapV(FloorV(vv), repV, h), wShift));
                c = four(ra, ua);
            }
            else
            {
                const __m128  k256 = _mm_set1_ps(256.0f), k128 = _mm_set1_ps(128.0f);
                const __m128i fu = FloorV(_mm_sub_ps(_mm_mul_ps(uu, k256), k128));
                const __m128i fv = FloorV(_mm_sub_ps(_mm_mul_ps(vv, k256), k128));
                const __m128i u0 = _mm_srai_epi32(fu, 8), v0 = _mm_srai_epi32(fv, 8), one = _mm_set1_epi32(1);
                const __m128i m255 = _mm_set1_epi32(255);
                _mm_store_si128(reinterpret_cast<__m128i*>(ra), _mm_slli_epi32(WrapV(v0, repV, h), wShift));
                _mm_store_si128(reinterpret_cast<__m128i*>(rb),
                                _mm_slli_epi32(WrapV(_mm_add_epi32(v0, one), repV, h), wShift));
                const __m128i ua4 = WrapV(u0, repU, w), ub4 = WrapV(_mm_add_epi32(u0, one), repU, w);
                _mm_store_si128(reinterpret_cast<__m128i*>(ua), ua4);
                const __m128i wu = _mm_and_si128(fu, m255), wv = _mm_and_si128(fv, m255);
                if (!kIdx && _mm_movemask_epi8(_mm_cmpeq_epi32(ub4, _mm_add_epi32(ua4, one))) == 0xFFFF)
                {
                    // No lane wraps across: each row's two texels are
                    // neighbours, read as one pair.
                    __m128i c00, c10, c01, c11;
                    pairs(ra, c00, c10);
                    pairs(rb, c01, c11);
                    c = Bilinear4(c00, c10, c01, c11, wu, wv);
                }
                else
                {
                    _mm_store_si128(reinterpret_cast<__m128i*>(ub), ub4);
                    c = Bilinear4(four(ra, ua), four(ra, ub), four(rb, ua), four(rb, ub), wu, wv);
                }
            }
            if (i + 4 <= n)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), c);
            else
            {
                _mm_store_si128(reinterpret_cast<__m128i*>(res), c);
                for (int k = 0; i + k < n; ++k)
                    out[i + k] = res[k];
            }
        }
        return;
    }
    for (; i < n; ++i)
    {
        if (!kLinear)
        {
            const int tu = WrapFast(FastFloor(u[i]), repU, w), tv = WrapFast(FastFloor(v[i]), repV, h);
            out[i] = texel(tv * w + tu);
            continue;
        }
        const int      fu = FastFloor(u[i] * 256.0f - 128.0f), fv = FastFloor(v[i] * 256.0f - 128.0f);
        const int      u0 = fu >> 8, v0 = fv >> 8;
        const int      ua = WrapFast(u0, repU, w), ub = WrapFast(u0 + 1, repU, w);
        const int      ra = WrapFast(v0, repV, h) * w, rb = WrapFast(v0 + 1, repV, h) * w;
        const uint32_t wu = static_cast<uint32_t>(fu) & 255, wv = static_cast<uint32_t>(fv) & 255;
        out[i] = Lerp(Lerp(texel(ra + ua), texel(ra + ub), wu), Lerp(texel(rb + ua), texel(rb + ub), wu), wv);
    }
}

template <Store kStore>
void SampleSpanT(const Texture& t, int n, const float* u, const float* v, const float* q, uint32_t* out)
{
    if (!t.needLod)
    {
        const bool linear = t.magLinear;
        for (int i = 0; i < n; ++i)
            out[i] = Sample<kStore>(t, 0, linear, u[i], v[i]);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        float lod = t.lodK;
        if (!t.fixedLod)
        {
            const float aq = std::fabs(q[i]);
            lod += std::log2(aq > 0.0f ? 1.0f / aq : 1e30f) * static_cast<float>(1 << t.lodL);
        }
        if (lod <= 0.0f)
        {
            out[i] = Sample<kStore>(t, 0, t.magLinear, u[i], v[i]);
            continue;
        }
        const bool linear = (t.minFilter == 1 || t.minFilter >= 4);
        switch (t.minFilter)
        {
        case 2:
        case 4:
        {
            int lv = static_cast<int>(lod + 0.5f);
            lv     = lv > t.maxLevel ? t.maxLevel : lv;
            out[i] = Sample<kStore>(t, lv, linear, u[i], v[i]);
            break;
        }
        case 3:
        case 5:
        {
            int       l0 = static_cast<int>(lod);
            const int w  = static_cast<int>((lod - static_cast<float>(l0)) * 256.0f);
            if (l0 >= t.maxLevel)
            {
                out[i] = Sample<kStore>(t, t.maxLevel, linear, u[i], v[i]);
                break;
            }
            const uint32_t a = Sample<kStore>(t, l0, linear, u[i], v[i]);
            const uint32_t b = Sample<kStore>(t, l0 + 1, linear, u[i], v[i]);
            out[i]           = Lerp(a, b, static_cast<uint32_t>(w));
            break;
        }
        default:
            out[i] = Sample<kStore>(t, 0, linear, u[i], v[i]);
            break;
        }
    }
}

} // namespace

void LoadClut(uint64_t tex0)
{
    State&         s   = S();
    const unsigned psm = Bits(tex0, 20, 6);
    if (!IsIndexed(psm))
        return;
    const uint32_t cbp = Bits(tex0, 37, 14);
    switch (Bits(tex0, 61, 3))
    {
    case 1:
        break;
    case 2:
        s.cbp0 = cbp;
        break;
    case 3:
        s.cbp1 = cbp;
        break;
    case 4:
        if (s.cbp0 == cbp)
            return;
        s.cbp0 = cbp;
        break;
    case 5:
        if (s.cbp1 == cbp)
            return;
        s.cbp1 = cbp;
        break;
    default:
        return;
    }
    FlushDrawing(); // the CLUT is read from local memory
    const unsigned cpsm = Bits(tex0, 51, 4), csa = Bits(tex0, 56, 5);
    const bool     csm2    = Bits(tex0, 55, 1) != 0;
    const bool     t8      = IsIndexed8(psm);
    const unsigned n       = t8 ? 256 : 16;
    const unsigned psmClut = cpsm == 0 ? GS_PSMCT32 : cpsm;
    for (unsigned i = 0; i < n; ++i)
    {
        uint32_t c;
        if (csm2)
            c = ReadPixel(psmClut, cbp, Bits(s.texclut, 0, 6), Bits(s.texclut, 6, 6) * 16 + i, Bits(s.texclut, 12, 10));
        else
        {
            // CSM1 reads 16 x 16 (or 8 x 2) entries; in 256-entry tables
            // entries 8-15 and 16-23 of each 32 trade places.
            const uint32_t p = t8 ? Swap34(i) : i;
            const uint32_t w = t8 ? 16 : 8;
            c                = ReadPixel(psmClut, cbp, 1, p % w, p / w);
        }
        if (psmClut == GS_PSMCT32 || psmClut == GS_PSMCT24)
        {
            const unsigned e = ((csa & 15) * 16 + i) & 255;
            s.clut[e]        = static_cast<uint16_t>(c);
            s.clut[e + 256]  = static_cast<uint16_t>(c >> 16);
        }
        else
            s.clut[(csa * 16 + i) & 511] = static_cast<uint16_t>(c);
    }
    ++s.clutGeneration;
}

namespace
{

// Points the levels the primitive can sample at their decoded copies (the
// cache re-decodes what was written since).
void AttachLevels(Texture& t, unsigned psm)
{
    const bool mipmapped = t.minFilter >= 2 && t.minFilter <= 5 && t.maxLevel > 0;
    for (int i = 0; i < 7; ++i)
    {
        t.level[i].rgba = nullptr;
        t.level[i].idx  = nullptr;
        if (i == 0 || (mipmapped && i <= t.maxLevel))
            AttachCache(t, t.level[i], psm);
    }
}

} // namespace

void SetupTexture(Texture& t, const Context& c)
{
    State&         s    = S();
    const uint64_t tex0 = c.tex0, tex1 = c.tex1;
    const unsigned psm = Bits(tex0, 20, 6);
    const uint64_t key[6] = {tex0, tex1, c.clamp, c.miptbp1, c.miptbp2, s.texa};
    if (t.keyed && std::memcmp(t.key, key, sizeof key) == 0)
    {
        t.clut = t.indexed ? ResolveClut(tex0) : nullptr;
        AttachLevels(t, psm);
        return;
    }
    std::memcpy(t.key, key, sizeof key);
    t.keyed = true;
    t.fmt              = &FormatOf(psm);
    t.store            = t.fmt->store;
    t.indexed          = IsIndexed(psm);
    t.tcc              = Bits(tex0, 34, 1) != 0;
    t.tfx              = Bits(tex0, 35, 2);
    t.ta0              = Bits(s.texa, 0, 8);
    t.ta1              = Bits(s.texa, 32, 8);
    t.aem              = Bits(s.texa, 15, 1) != 0;
    t.wms              = Bits(c.clamp, 0, 2);
    t.wmt              = Bits(c.clamp, 2, 2);
    t.clut             = t.indexed ? ResolveClut(tex0) : nullptr;

    unsigned tw = Bits(tex0, 26, 4), th = Bits(tex0, 30, 4);
    tw                  = tw > 10 ? 10 : tw;
    th                  = th > 10 ? 10 : th;
    const int      minu = static_cast<int>(Bits(c.clamp, 4, 10)), maxu = static_cast<int>(Bits(c.clamp, 14, 10));
    const int      minv = static_cast<int>(Bits(c.clamp, 24, 10)), maxv = static_cast<int>(Bits(c.clamp, 34, 10));
    const uint32_t bases[7]  = {Bits(tex0, 0, 14),       Bits(c.miptbp1, 0, 14), Bits(c.miptbp1, 20, 14),
                                Bits(c.miptbp1, 40, 14), Bits(c.miptbp2, 0, 14), Bits(c.miptbp2, 20, 14),
                                Bits(c.miptbp2, 40, 14)};
    const uint32_t widths[7] = {Bits(tex0, 14, 6),      Bits(c.miptbp1, 14, 6), Bits(c.miptbp1, 34, 6),
                                Bits(c.miptbp1, 54, 6), Bits(c.miptbp2, 14, 6), Bits(c.miptbp2, 34, 6),
                                Bits(c.miptbp2, 54, 6)};
    t.maxLevel               = static_cast<int>(Bits(tex1, 2, 3));
    t.maxLevel               = t.maxLevel > 6 ? 6 : t.maxLevel;
    for (int i = 0; i < 7; ++i)
    {
        TexLevel& l    = t.level[i];
        l.bp           = bases[i];
        l.bw           = widths[i];
        l.w            = 1 << (static_cast<int>(tw) - i > 0 ? tw - i : 0);
        l.table        = t.fmt->pageTable;
        l.base         = l.bp * UnitsPerBlock(t.store);
        l.unitsPerPage = UnitsPerPage(t.store);
        l.rowUnits     = PageColumns(*t.fmt, l.bw) * l.unitsPerPage;
        l.mask         = UnitMask(t.store);
        l.pwShift      = t.fmt->pageWShift;
        l.phShift      = t.fmt->pageHShift;
        l.pwMask       = (1u << l.pwShift) - 1;
        l.phMask       = (1u << l.phShift) - 1;
        l.h            = 1 << (static_cast<int>(th) - i > 0 ? th - i : 0);
        if (t.wms == 3)
        {
            l.minu = minu; // REGION_REPEAT masks are taken as given
            l.maxu = maxu;
        }
        else
        {
            l.minu = minu >> i;
            l.maxu = maxu >> i;
        }
        if (t.wmt == 3)
        {
            l.minv = minv;
            l.maxv = maxv;
        }
        else
        {
            l.minv = minv >> i;
            l.maxv = maxv >> i;
        }
    }
    t.fixedLod           = Bits(tex1, 0, 1) != 0;
    t.magLinear          = Bits(tex1, 5, 1) != 0;
    t.minFilter          = Bits(tex1, 6, 3);
    t.lodL               = static_cast<int>(Bits(tex1, 19, 2));
    t.lodK               = static_cast<float>(static_cast<int32_t>(Bits(tex1, 32, 12) << 20) >> 20) / 16.0f;
    const bool mipmapped = t.minFilter >= 2 && t.minFilter <= 5 && t.maxLevel > 0;
    t.needLod            = mipmapped || (t.magLinear != (t.minFilter == 1 || t.minFilter >= 4));
    AttachLevels(t, psm);
}

void SampleSpan(const Texture& t, int n, const float* u, const float* v, const float* q, uint32_t* out)
{
    const TexLevel& l0 = t.level[0];
    if (!t.needLod && t.wms <= 1 && t.wmt <= 1 && (l0.rgba || l0.idx))
    {
        if (l0.idx)
            t.magLinear ? SampleDecoded<true, true>(t, n, u, v, out) : SampleDecoded<true, false>(t, n, u, v, out);
        else
            t.magLinear ? SampleDecoded<false, true>(t, n, u, v, out) : SampleDecoded<false, false>(t, n, u, v, out);
        return;
    }
    switch (t.store)
    {
    case Store::Bits32:
        SampleSpanT<Store::Bits32>(t, n, u, v, q, out);
        break;
    case Store::Bits24:
        SampleSpanT<Store::Bits24>(t, n, u, v, q, out);
        break;
    case Store::Bits16:
        SampleSpanT<Store::Bits16>(t, n, u, v, q, out);
        break;
    case Store::Bits8:
        SampleSpanT<Store::Bits8>(t, n, u, v, q, out);
        break;
    case Store::Bits4:
        SampleSpanT<Store::Bits4>(t, n, u, v, q, out);
        break;
    case Store::High8:
        SampleSpanT<Store::High8>(t, n, u, v, q, out);
        break;
    case Store::High4L:
        SampleSpanT<Store::High4L>(t, n, u, v, q, out);
        break;
    case Store::High4H:
        SampleSpanT<Store::High4H>(t, n, u, v, q, out);
        break;
    }
}

} // namespace gs
