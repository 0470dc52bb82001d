// Sprites whose pixels are their texels: texels copied to the frame, and
// 16-bit textures onto 16-bit frames eight pixels at a time.
#include "host/machine/gs_raster.h"

#include <algorithm>
#include <immintrin.h>

namespace gs
{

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
// of 8: level 1 where they lie at one start plus 0, 2, 8, 10, 16, 18, 24
// and 26 units, the start first or second in its 4-unit group, so that
// each 8-byte group of the four holds two of them and the eight move as
// four 8-byte loads and stores; 2 where besides, on an even row, they
// start at most one unit into a 64-byte line and the next row's are 4
// units on, so that the two rows' 32 units are that line. 0 otherwise.
// steady: each column of groups starts at the same place in its 4-unit
// group on every even row, so a column's shift and write mask hold all the
// way down. The console's 16-bit layouts are level 2 and steady; worked
// out once for each.
struct Layout16
{
    int  level;
    bool steady;
};

Layout16 Grouped16(const Format& f)
{
    static const struct Known
    {
        const uint32_t* table[4];
        Layout16        layout[4];
        Known()
        {
            static constexpr uint32_t kOff[8]  = {0, 2, 8, 10, 16, 18, 24, 26};
            static constexpr unsigned kPsms[4] = {0x02, 0x0A, 0x32, 0x3A}; // CT16, CT16S, Z16, Z16S
            for (int i = 0; i < 4; ++i)
            {
                const Format& g = FormatOf(kPsms[i]);
                table[i]        = g.pageTable;
                bool grouped = g.store == Store::Bits16 && g.pageWShift >= 3 && g.pageHShift >= 1, paired = grouped;
                bool steady = grouped;
                for (uint32_t y = 0; grouped && y < (1u << g.pageHShift); ++y)
                    for (uint32_t x = 0; grouped && x < (1u << g.pageWShift); x += 8)
                    {
                        const uint32_t* t = g.pageTable + (y << g.pageWShift) + x;
                        grouped           = (t[0] & 3) < 2;
                        for (int j = 1; grouped && j < 8; ++j)
                            grouped = t[j] == t[0] + kOff[j];
                        if ((y & 1) == 0)
                        {
                            paired = paired && t[0] % 32 < 2 && t[1u << g.pageWShift] == t[0] + 4;
                            steady = steady && (t[0] & 3) == (g.pageTable[x] & 3);
                        }
                    }
                layout[i] = {grouped ? 1 + paired : 0, grouped && steady};
            }
        }
    } known;
    for (int i = 0; i < 4; ++i)
        if (known.table[i] == f.pageTable)
            return known.layout[i];
    return {0, false};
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

// The alpha bits of Copy16, a lane to a texel. kPlain: texels of no colour
// take the same bit as the rest (no AEM, or the bit not from TEXA), so no
// lane looks at its colour.
template <bool kPlain> struct Alpha16
{
    __m128i top, black, other;
    __m128i Apply(__m128i raw) const
    {
        const __m128i rgb  = _mm_and_si128(raw, _mm_set1_epi16(0x7FFF));
        const __m128i high = _mm_srai_epi16(raw, 15);
        if constexpr (kPlain) // other, or top where bit 15 is set
            return _mm_or_si128(rgb, _mm_xor_si128(other, _mm_and_si128(high, _mm_xor_si128(top, other))));
        const __m128i none = _mm_cmpeq_epi16(rgb, _mm_setzero_si128());
        const __m128i low  = _mm_or_si128(_mm_and_si128(none, black), _mm_andnot_si128(none, other));
        return _mm_or_si128(rgb, _mm_or_si128(_mm_and_si128(high, top), _mm_andnot_si128(high, low)));
    }
};

// Texels moved to the frame's place in each pair of units (first or
// second, as the start units t0 and f0 say), their alpha bits worked out
// and merged into the frame's vector fv where the frame takes them.
template <bool kPlain>
inline __m128i Merge(__m128i tv, __m128i fv, uint32_t t0, uint32_t f0, const Alpha16<kPlain>& alpha, __m128i keepBits)
{
    if ((t0 & 3) < (f0 & 3))
        tv = _mm_slli_epi32(tv, 16);
    else if ((t0 & 3) > (f0 & 3))
        tv = _mm_srli_epi32(tv, 16);
    const __m128i place = _mm_set1_epi32(f0 & 1 ? static_cast<int>(0xFFFF0000u) : 0xFFFF);
    const __m128i write = _mm_andnot_si128(keepBits, place);
    return _mm_xor_si128(fv, _mm_and_si128(_mm_xor_si128(fv, alpha.Apply(tv)), write));
}

// One buffer's addressing down the column of pixels from x: a row's page
// and its table entries from x, the parts that do not change along the
// column worked out once for the span (its rows are often one group wide).
struct Column
{
    const uint32_t* table; // the page table from column x & pwMask
    uint32_t        base, rowUnits, unitsPerPage, mask, phMask;
    unsigned        pwShift, phShift;

    Column(const uint32_t* pageTable, uint32_t baseUnits, uint32_t rowUnits_, uint32_t unitsPerPage_, uint32_t mask_,
           unsigned pwShift_, unsigned phShift_, uint32_t x)
        : table(pageTable + (x & ((1u << pwShift_) - 1))), base(baseUnits + (x >> pwShift_) * unitsPerPage_),
          rowUnits(rowUnits_), unitsPerPage(unitsPerPage_), mask(mask_), phMask((1u << phShift_) - 1),
          pwShift(pwShift_), phShift(phShift_)
    {
    }
    uint32_t        Page(uint32_t y) const { return base + (y >> phShift) * rowUnits; }
    const uint32_t* Entries(uint32_t y) const { return table + ((y & phMask) << pwShift); }
    // Whether row y's page runs past the end of memory.
    bool Wraps(uint32_t y) const { return Page(y) + unitsPerPage > mask + 1; }
};

// Rows go down a column of the layout, each on lines of its own that the
// processor does not foresee: row y's first frame and texel lines are
// fetched ahead (ty: its texel row).
inline void PrefetchRow(const Column& fc, const Column& tc, uint32_t y, uint32_t ty)
{
    const uint16_t* const m = reinterpret_cast<const uint16_t*>(Mem());
    _mm_prefetch(reinterpret_cast<const char*>(m + ((fc.Page(y) + fc.Entries(y)[0]) & fc.mask)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(m + ((tc.Page(ty) + tc.Entries(ty)[0]) & tc.mask)), _MM_HINT_T0);
}

// Rows y and y + 1 of a span of n pixels in whole groups, in one page of
// each buffer (ty: the texel row): a 64-byte line per group. False (nothing
// drawn) where a page runs past the end of memory.
template <bool kPlain>
inline bool CopyWholePair(const Column& fc, const Column& tc, int n, uint32_t y, uint32_t ty,
                          const Alpha16<kPlain>& alpha, __m128i keepBits)
{
    if (fc.Wraps(y) || tc.Wraps(ty))
        return false;
    uint16_t* const m    = reinterpret_cast<uint16_t*>(Mem());
    const uint32_t  page = fc.Page(y), tPage = tc.Page(ty);
    const uint32_t* fOffs = fc.Entries(y);
    const uint32_t* tOffs = tc.Entries(ty);
    for (int k = 0; k < n; k += 8)
    {
        const uint32_t f0 = page + fOffs[k], t0 = tPage + tOffs[k];
        const __m128i* tp = reinterpret_cast<const __m128i*>(m + (t0 & ~31u));
        __m128i*       fp = reinterpret_cast<__m128i*>(m + (f0 & ~31u));
        for (int j = 0; j < 4; ++j)
            _mm_storeu_si128(fp + j, Merge(_mm_loadu_si128(tp + j), _mm_loadu_si128(fp + j), t0, f0, alpha, keepBits));
    }
    return true;
}

// Row pairs of a column one group wide, its shift (kShift: texels moved
// up or down a unit in each pair, or not) and write mask the same all the
// way down: fOffs and tOffs step two rows of the page tables at a time.
// Rows ahead pairs on are fetched ahead; past the run's end by the
// caller's addressing (next), those being in other pages.
template <bool kPlain, int kShift, class Next>
inline void CopyGroupPairs(uint16_t* m, uint32_t page, uint32_t tPage, const uint32_t* fOffs, const uint32_t* tOffs,
                           unsigned fStep, unsigned tStep, int pairs, int ahead, const Alpha16<kPlain>& alpha,
                           __m128i write, const Next& next)
{
    for (int i = 0; i < pairs; ++i, fOffs += fStep, tOffs += tStep)
    {
        if (i + ahead < pairs)
        {
            _mm_prefetch(reinterpret_cast<const char*>(m + page + fOffs[ahead * fStep]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(m + tPage + tOffs[ahead * tStep]), _MM_HINT_T0);
        }
        else
            next(i);
        const __m128i* tp = reinterpret_cast<const __m128i*>(m + ((tPage + *tOffs) & ~31u));
        __m128i*       fp = reinterpret_cast<__m128i*>(m + ((page + *fOffs) & ~31u));
        for (int j = 0; j < 4; ++j)
        {
            __m128i tv = _mm_loadu_si128(tp + j);
            if constexpr (kShift > 0)
                tv = _mm_slli_epi32(tv, 16);
            else if constexpr (kShift < 0)
                tv = _mm_srli_epi32(tv, 16);
            const __m128i fv = _mm_loadu_si128(fp + j);
            _mm_storeu_si128(fp + j, _mm_xor_si128(fv, _mm_and_si128(_mm_xor_si128(fv, alpha.Apply(tv)), write)));
        }
    }
}

// Rows from y (even; ty: its texel row) down to the end of the page of
// either buffer or to ye, in pairs, a column one group wide whose layouts
// are steady. Returns the rows drawn: none where a page runs past the end
// of memory.
template <bool kPlain>
inline int CopyGroupColumn(const Column& fc, const Column& tc, uint32_t y, uint32_t ty, uint32_t ye, int ahead,
                           const Alpha16<kPlain>& alpha, __m128i keepBits)
{
    if (fc.Wraps(y) || tc.Wraps(ty))
        return 0;
    const uint32_t  rows  = std::min({fc.phMask + 1 - (y & fc.phMask), tc.phMask + 1 - (ty & tc.phMask), ye - y});
    const int       pairs = static_cast<int>(rows / 2);
    uint16_t* const m     = reinterpret_cast<uint16_t*>(Mem());
    const uint32_t  page = fc.Page(y), tPage = tc.Page(ty);
    const uint32_t *fOffs = fc.Entries(y), *tOffs = tc.Entries(ty);
    const uint32_t  f0 = page + fOffs[0], t0 = tPage + tOffs[0];
    const __m128i   place = _mm_set1_epi32(f0 & 1 ? static_cast<int>(0xFFFF0000u) : 0xFFFF);
    const __m128i   write = _mm_andnot_si128(keepBits, place);
    const unsigned  fStep = 2u << fc.pwShift, tStep = 2u << tc.pwShift;
    const auto      next = [&](int i)
    {
        const uint32_t r = y + 2 * static_cast<uint32_t>(i + ahead);
        if (r < ye)
            PrefetchRow(fc, tc, r, ty + 2 * static_cast<uint32_t>(i + ahead));
    };
    if ((t0 & 3) < (f0 & 3))
        CopyGroupPairs<kPlain, 1>(m, page, tPage, fOffs, tOffs, fStep, tStep, pairs, ahead, alpha, write, next);
    else if ((t0 & 3) > (f0 & 3))
        CopyGroupPairs<kPlain, -1>(m, page, tPage, fOffs, tOffs, fStep, tStep, pairs, ahead, alpha, write, next);
    else
        CopyGroupPairs<kPlain, 0>(m, page, tPage, fOffs, tOffs, fStep, tStep, pairs, ahead, alpha, write, next);
    return 2 * pairs;
}

// A 16-bit texture onto a 16-bit frame: widening the colour bits to eight
// and narrowing them back keeps them, so they go as they are; only the
// alpha bit is worked out (from TEXA or the vertex, and FBA). Rows
// [in.y, in.y + rows) of the span; top, black and other: the alpha bit for
// texels with bit 15, of no colour, and the rest.
template <bool kPlain>
void Copy16As(const Setup& d, const SpanIn& in, int rows, uint32_t top, uint32_t black, uint32_t other)
{
    const Texture&  t    = d.tex;
    const TexLevel& l    = t.level[0];
    const uint32_t  keep = d.fbmsk;
    const uint32_t  tpw = l.pwMask, tSpan = tpw + 1;
    uint16_t* const m  = reinterpret_cast<uint16_t*>(Mem());
    const int       xe = in.x + in.n, ye = in.y + rows;
    // Eight pixels from each multiple of 8 go as groups where their texels
    // start at one too and both layouts keep them so; two rows at once
    // where both are drawn and each pair of texel rows is one pair too.
    const Layout16 tl = Grouped16(*t.fmt), fl = Grouped16(*d.frame.f);
    const int      tLevel = tl.level, fLevel = fl.level;
    const bool     groups = (in.tu & 7) == 0 && tLevel && fLevel;
    const bool     pairs  = groups && (in.tv & 1) == 0 && tLevel == 2 && fLevel == 2 && d.scanmsk < 2;
    // Besides, the span's groups whole and in one page of each buffer.
    const uint32_t u0    = static_cast<uint32_t>(in.x + in.tu);
    const bool     whole = pairs && ((in.x | in.n) & 7) == 0 &&
                       (static_cast<uint32_t>(in.x) >> d.frame.f->pageWShift) ==
                           (static_cast<uint32_t>(xe - 1) >> d.frame.f->pageWShift) &&
                       (u0 >> l.pwShift) == ((u0 + static_cast<uint32_t>(in.n) - 1) >> l.pwShift);
    // Besides, one group wide down steady layouts: a page's rows at a time.
    const bool            column = whole && in.n == 8 && tl.steady && fl.steady;
    const Alpha16<kPlain> alpha{_mm_set1_epi16(static_cast<int16_t>(top)), _mm_set1_epi16(static_cast<int16_t>(black)),
                                _mm_set1_epi16(static_cast<int16_t>(other))};
    const __m128i         keepBits = _mm_set1_epi16(static_cast<int16_t>(keep));
    constexpr int         kAhead   = 6; // rows
    const Buffer&         fb       = d.frame;
    const Column          fc(fb.f->pageTable, fb.baseUnits, fb.pageCols * fb.unitsPerPage, fb.unitsPerPage, fb.mask,
                             fb.f->pageWShift, fb.f->pageHShift, static_cast<uint32_t>(in.x));
    const Column          tc(l.table, l.base, l.rowUnits, l.unitsPerPage, l.mask, l.pwShift, l.phShift, u0);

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
            PrefetchRow(fc, tc, static_cast<uint32_t>(y + kAhead), static_cast<uint32_t>(y + kAhead + in.tv));
        const bool pair = pairs && (y & 1) == 0 && y + 1 < ye;
        if (pair && column)
            if (const int done = CopyGroupColumn(fc, tc, static_cast<uint32_t>(y), static_cast<uint32_t>(y + in.tv),
                                                 static_cast<uint32_t>(ye), kAhead / 2, alpha, keepBits))
            {
                y += done;
                continue;
            }
        if (pair && whole &&
            CopyWholePair(fc, tc, in.n, static_cast<uint32_t>(y), static_cast<uint32_t>(y + in.tv), alpha, keepBits))
        {
            y += 2;
            continue;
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

void Copy16(const Setup& d, const SpanIn& in, int rows)
{
    const Texture& t = d.tex;
    uint32_t       top, black, other;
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
    if (black == other)
        Copy16As<true>(d, in, rows, top << 15, black << 15, other << 15);
    else
        Copy16As<false>(d, in, rows, top << 15, black << 15, other << 15);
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

} // namespace gs
