// Primitive set-up: the drawing state decoded from the registers, and
// points, lines, triangles and sprites cut into spans for the pixel
// pipeline (gs_spans.cpp), one at a time or queued row by row.
#include "host/machine/gs_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include <utility>

namespace gs
{

Scratch g_scratch;

namespace
{

// How a word-stored format's pages keep neighbouring pixels, worked out
// once per format. Paired: every even pixel of a row has its odd neighbour
// in the next word. Lined: besides, the eight pixels of a row from each
// multiple of 8 lie in one 16-word line, in pairs at words 0, 4, 8 and 12 of
// it on even rows and 2, 6, 10 and 14 on odd ones, the other words being
// the neighbouring row's. Both are true of the console's 32- and 24-bit
// layouts.
struct Columns
{
    bool paired, lined;
};

Columns ColumnsOf(const Format& f)
{
    static const Format* known[4];
    static Columns       answer[4];
    for (int i = 0; i < 4; ++i)
        if (known[i] == &f)
            return answer[i];
    Columns        c{f.store == Store::Bits32 || f.store == Store::Bits24, false};
    const uint32_t n = 1u << (f.pageWShift + f.pageHShift);
    for (uint32_t i = 0; c.paired && i < n; i += 2)
        c.paired = f.pageTable[i + 1] == f.pageTable[i] + 1 && (f.pageTable[i] & 1) == 0;
    c.lined = c.paired;
    for (uint32_t i = 0; c.lined && i < n; i += 8)
    {
        c.lined = (f.pageTable[i] - ((i >> f.pageWShift) & 1) * 2) % 16 == 0;
        for (uint32_t k = 2; c.lined && k < 8; k += 2)
            c.lined = f.pageTable[i + k] == f.pageTable[i] + k * 2;
    }
    for (int i = 0; i < 4; ++i)
        if (!known[i])
        {
            known[i]  = &f;
            answer[i] = c;
            break;
        }
    return c;
}

bool PairedColumns(const Format& f) { return ColumnsOf(f).paired; }

void PreparePairs(Setup& d)
{
    PairConsts& p = d.pairs;
    p             = PairConsts{};
    if (!d.usual)
        return;
    // The texture function as a multiply and an add per channel pair; the
    // alpha lanes take 128 (keep) or the texel's alpha as their factor.
    const unsigned tfx = d.tex.tfx;
    const bool     tcc = d.tex.tcc, modulateA = d.tme && tfx == 0 && tcc;
    p.mulSel   = modulateA ? ~0u : 0xFFFFu;
    p.mulConst = modulateA || (tfx == 3 && tcc) ? 0u : 0x800000u;
    p.addAlpha = tfx >= 2 && tcc ? 0xFFFF0000u : 0u;
    // The alpha test as one comparison: a > k or a == k, perhaps inverted
    // (LESS is not a > ref - 1, NEVER is not a > -1).
    static const int8_t kBias[8] = {-1, -1, -1, 0, 0, -1, 0, 0}; // k - ref, except NEVER and ALWAYS
    const int           k        = d.atst <= 1 ? -1 : static_cast<int>(d.aref) + kBias[d.atst];
    p.alphaEq                    = d.atst == 4 || d.atst == 7;
    p.aK                         = Halves(k, k);
    p.aInvert                    = d.atst == 0 || d.atst == 2 || d.atst == 3 || d.atst == 7 ? ~0u : 0u;
    p.failFb                     = d.afail == 1 || d.afail == 3 ? ~0u : 0u;
    p.failZ                      = d.afail == 2 ? ~0u : 0u;
    p.keepA                      = d.ate && d.afail == 3;
    // The alpha formula's weights; the alpha lanes come out as the source alpha.
    const int ks = (d.ba == 0) - (d.bb == 0), kd = (d.ba == 1) - (d.bb == 1);
    const int ms = d.bd == 0 ? -1 : 0, md = d.bd == 1 ? -1 : 0;
    p.ksRb    = Halves(ks, ks);
    p.kdRb    = Halves(kd, kd);
    p.msRb    = Halves(ms, ms);
    p.mdRb    = Halves(md, md);
    p.ksGa    = Halves(ks, 0);
    p.kdGa    = Halves(kd, 0);
    p.msGa    = Halves(ms, -1);
    p.mdGa    = Halves(md, 0);
    p.fix8    = Halves(static_cast<int>(d.fix << 3), static_cast<int>(d.fix << 3));
    p.overDst = d.ba == 0 && d.bb == 1 && d.bd == 1;
    p.fba     = d.fba ? 0x80000000u : 0u;
    p.fbKeep  = d.fbmsk;
    p.zLow    = d.zbuf.store == Store::Bits24 ? 0xFFFFFFu : ~0u;
    p.zTop    = ~p.zLow;
    p.zWide   = d.zmax > 0x7FFFFFFFu;
    // Depth in the same page shape, so that it keeps a fixed distance.
    const Format &ff = *d.frame.f, &zf = *d.zbuf.f;
    p.lined = ColumnsOf(ff).lined &&
              ((!d.zRead && !d.zWrite) ||
               (ColumnsOf(zf).lined && zf.pageWShift == ff.pageWShift && zf.pageHShift == ff.pageHShift &&
                d.zbuf.pageCols == d.frame.pageCols && d.zbuf.unitsPerPage == d.frame.unitsPerPage));
    vec::ChooseForm(d, p);
}

} // namespace

void Prepare(Setup& d, uint64_t attrs)
{
    State&         s = S();
    const Context& c = s.ctx[Bits(attrs, 9, 1)];
    d.iip            = Bits(attrs, 3, 1) != 0;
    d.tme            = Bits(attrs, 4, 1) != 0;
    d.fge            = Bits(attrs, 5, 1) != 0;
    d.abe            = Bits(attrs, 6, 1) != 0;
    d.fst            = Bits(attrs, 8, 1) != 0;

    const unsigned fpsm = Bits(c.frame, 24, 6), fbw = Bits(c.frame, 16, 6);
    d.frame.Init(fpsm, Bits(c.frame, 0, 9) * 32, fbw);
    d.framePsm = fpsm;
    d.frameBp  = Bits(c.frame, 0, 9) * 32;
    d.frameBw  = fbw;
    d.zPsm     = Bits(c.zbuf, 24, 4) | 0x30;
    d.zBp      = Bits(c.zbuf, 0, 9) * 32;
    d.frameOk  = d.frame.f->valid &&
                (d.frame.store == Store::Bits32 || d.frame.store == Store::Bits24 || d.frame.store == Store::Bits16);
    const uint32_t msk32 = static_cast<uint32_t>(c.frame >> 32);
    d.fbmsk              = d.frame.store == Store::Bits16 ? To16(msk32) : msk32;

    d.zbuf.Init(Bits(c.zbuf, 24, 4) | 0x30, Bits(c.zbuf, 0, 9) * 32, fbw);
    const bool zte = Bits(c.test, 16, 1) != 0;
    d.ztst         = zte ? Bits(c.test, 17, 2) : 1;
    d.zRead        = d.ztst >= 2;
    d.zWrite       = Bits(c.zbuf, 32, 1) == 0 && d.zbuf.f->valid;
    d.zmax         = d.zbuf.store == Store::Bits16 ? 0xFFFF : (d.zbuf.store == Store::Bits24 ? 0xFFFFFF : 0xFFFFFFFF);

    d.ate   = Bits(c.test, 0, 1) != 0;
    d.atst  = Bits(c.test, 1, 3);
    d.aref  = Bits(c.test, 4, 8);
    d.afail = Bits(c.test, 12, 2);
    if (d.ate && d.atst == 1)
        d.ate = false;
    d.date = Bits(c.test, 14, 1) != 0;
    d.datm = Bits(c.test, 15, 1) != 0;

    d.ba   = Bits(c.alpha, 0, 2);
    d.bb   = Bits(c.alpha, 2, 2);
    d.bc   = Bits(c.alpha, 4, 2);
    d.bd   = Bits(c.alpha, 6, 2);
    d.fix  = Bits(c.alpha, 32, 8);
    d.pabe = s.pabe;
    d.fba  = Bits(c.fba, 0, 1);

    d.colclamp = s.colclamp;
    d.dthe     = s.dthe;
    // DIMX rarely changes: the table is worked out again only when it does.
    static uint64_t dimx        = 0;
    static int      table[4][4] = {};
    if (s.dimx != dimx)
    {
        dimx = s.dimx;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                table[y][x] = static_cast<int>(static_cast<int32_t>(Bits(dimx, y * 16 + x * 4, 3) << 29) >> 29);
    }
    std::memcpy(d.dither, table, sizeof table);

    d.fogr = static_cast<int>(Bits(s.fogcol, 0, 8));
    d.fogg = static_cast<int>(Bits(s.fogcol, 8, 8));
    d.fogb = static_cast<int>(Bits(s.fogcol, 16, 8));
    if (d.tme)
        SetupTexture(d.tex, c);

    d.ofx     = static_cast<int32_t>(Bits(c.xyoffset, 0, 16));
    d.ofy     = static_cast<int32_t>(Bits(c.xyoffset, 32, 16));
    d.scx0    = static_cast<int>(Bits(c.scissor, 0, 11));
    d.scx1    = static_cast<int>(Bits(c.scissor, 16, 11));
    d.scy0    = static_cast<int>(Bits(c.scissor, 32, 11));
    d.scy1    = static_cast<int>(Bits(c.scissor, 48, 11));
    d.scanmsk = s.scanmsk;

    const bool blendNeedsDst = d.abe && (d.ba == 1 || d.bb == 1 || d.bc == 1 || d.bd == 1);
    d.needDst                = blendNeedsDst || d.date || d.fbmsk != 0 || (d.ate && d.afail == 3);
    // A blend that leaves the source colour needs no work.
    if (d.abe && d.ba == d.bb && d.bd == 0)
        d.abe = false;
    d.framePaired = PairedColumns(*d.frame.f);
    d.depthPaired = PairedColumns(*d.zbuf.f);
    // A masked fill keeps the masked bits of each word it stores (the
    // reference draws it through the pipeline's steps).
    d.fastFill = !d.tme && !d.fge && !d.abe && !d.ate && !d.date && !d.zRead && (d.fbmsk == 0 || !g_scalarReference) &&
                 !d.dthe && d.frame.store == Store::Bits32;
    d.copy  = d.tme && d.tex.tfx == 1 && !d.fge && !d.abe && !d.ate && !d.date && !d.zRead && !d.zWrite && !d.dthe;
    d.usual = d.frame.store == Store::Bits32 && !d.fge && d.framePaired && (d.depthPaired || (!d.zRead && !d.zWrite));
    PreparePairs(d);
}

namespace vec
{
namespace
{

// The texture coordinates kN lanes at a time, as many as the sampler takes.
// Written with GCC's vector types, so that the function built for AVX2 that
// inlines it works in eight lanes.
typedef float Floats4 __attribute__((vector_size(16)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef float Floats16 __attribute__((vector_size(64)));

// A primitive's texture steps a pixel, as values of their own: the arrays
// written could hold the span's floats, so read through in they would be
// read again at every row.
struct Steps
{
    float du, dv, ds, dt, dq, tw, th;

    Steps(const Setup& d, const SpanIn& in)
        : du(in.du), dv(in.dv), ds(in.ds), dt(in.dt), dq(in.dq), tw(static_cast<float>(d.tex.level[0].w)),
          th(static_cast<float>(d.tex.level[0].h))
    {
    }
};

// Writes whole groups, up to 7 lanes past n, from (s, t, q0): u, v at the
// first pixel (kFst), or s, t, q there; Q only where q is given (kQ).
template <class F, bool kFst, bool kQ>
__attribute__((always_inline)) inline void CoordinateLanes(const Steps& k, float s, float t, float q0, float* u,
                                                           float* v, float* q, int n)
{
    constexpr int   kN       = sizeof(F) / sizeof(float);
    constexpr float kRamp[8] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    F               fi, zero = {};
    std::memcpy(&fi, kRamp, sizeof fi);
    if (kFst)
    {
        const F one = zero + 1.0f;
        for (int i = 0; i < n; i += kN, fi += static_cast<float>(kN))
        {
            const F ui = s + k.du * fi, vi = t + k.dv * fi;
            std::memcpy(u + i, &ui, sizeof ui);
            std::memcpy(v + i, &vi, sizeof vi);
            if (kQ)
                std::memcpy(q + i, &one, sizeof one);
        }
        return;
    }
    for (int i = 0; i < n; i += kN, fi += static_cast<float>(kN))
    {
        const F qi = q0 + k.dq * fi;
        const F rq = qi != 0.0f ? 1.0f / qi : zero;
        const F ui = (s + k.ds * fi) * rq * k.tw, vi = (t + k.dt * fi) * rq * k.th;
        std::memcpy(u + i, &ui, sizeof ui);
        std::memcpy(v + i, &vi, sizeof vi);
        if (kQ)
            std::memcpy(q + i, &qi, sizeof qi);
    }
}

// Each row's groups (rows[i], n rows from its own first pixel), or a span's
// (a row of its own); a row's lanes past its end are written over by the
// next row's, as when each was worked out as it was queued.
template <class F>
__attribute__((always_inline)) inline void RowLanes(const Setup& d, const SpanIn& in, const RowSpan* rows, int count,
                                                    float* u, float* v, float* q)
{
    const Steps k(d, in);
    const auto  each = [&](auto fst, auto withQ)
    {
        for (const RowSpan* r = rows; r != rows + count; ++r)
            CoordinateLanes<F, fst, withQ>(k, r->s, r->t, r->q, u + r->at, v + r->at, withQ ? q + r->at : nullptr,
                                           r->n);
    };
    using Yes = std::true_type;
    using No  = std::false_type;
    if (d.fst)
        q ? each(Yes(), Yes()) : each(Yes(), No());
    else
        q ? each(No(), Yes()) : each(No(), No());
}

// RowLanes of many rows: every row of a primitive adds the same products of
// the steps and the pixel's place along the row (ds * i and so on), so they
// are worked out once, as far as the longest row reaches, and each group
// adds them as they are (the same float products, so the same sums). A
// group of the perspective rows had taken 18 instructions, 4 of them those
// products and the place's own step. Groups are F wide; a row's last group
// is H wide when that reaches its end, so that no row writes further past
// its end than with H alone (the arrays' room, and the same lanes written).
template <class F, class H = F>
__attribute__((always_inline)) inline void QueuedLanes(const Setup& d, const SpanIn& in, const RowSpan* rows, int count,
                                                       float* u, float* v, float* q)
{
    constexpr int   kN        = sizeof(F) / sizeof(float);
    constexpr int   kH        = sizeof(H) / sizeof(float);
    constexpr float kRamp[16] = {0.0f, 1.0f, 2.0f,  3.0f,  4.0f,  5.0f,  6.0f,  7.0f,
                                 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f};
    static_assert(kN <= 16 && kN % kH == 0 && kH <= kPad && kMaxSpan % kN == 0);
    const Steps k(d, in);
    const bool  fst = d.fst;
    // The products for U (or S), V (or T) and Q, by place.
    alignas(sizeof(F) > 32 ? 64 : 32) float pu[kMaxSpan + kPad], pv[kMaxSpan + kPad], pq[kMaxSpan + kPad];
    int                                     filled = 0;
    F                                       fi;
    std::memcpy(&fi, kRamp, sizeof fi);
    const auto extend = [&](auto kFst, int n)
    {
        const float a = kFst ? k.du : k.ds, b = kFst ? k.dv : k.dt;
        for (; filled < n; filled += kN, fi += static_cast<float>(kN))
        {
            const F x = a * fi, y = b * fi;
            std::memcpy(pu + filled, &x, sizeof x);
            std::memcpy(pv + filled, &y, sizeof y);
            if (!kFst)
            {
                const F z = k.dq * fi;
                std::memcpy(pq + filled, &z, sizeof z);
            }
        }
    };
    // kFlatQ: Q does not move along rows (dq is 0, as for every sprite), so
    // each lane's q0 + dq * i is q0 + dq * 0 and a row takes one division,
    // not one a group; kFlatT: T does not move either, and V is the row's.
    const auto each = [&](auto kFst, auto kQ, auto kFlatQ, auto kFlatT)
    {
        for (const RowSpan* r = rows; r != rows + count; ++r)
        {
            const int n = r->n;
            if (n > filled)
                extend(kFst, n);
            float* const ur = u + r->at;
            float* const vr = v + r->at;
            float* const qr = kQ ? q + r->at : nullptr;
            const float  s = r->s, t = r->t, q0 = r->q;
            float        rqRow = 0.0f, vRow = 0.0f;
            if (kFlatQ)
            {
                const float qi = q0 + k.dq * 0.0f;
                rqRow          = qi != 0.0f ? 1.0f / qi : 0.0f;
                vRow           = (t + k.dt * 0.0f) * rqRow * k.th;
            }
            const auto group = [&](auto lanes, int i)
            {
                using G      = typename decltype(lanes)::type;
                const G zero = {}, one = zero + 1.0f;
                // (Loaded here: clang wants a function that returns them
                // built for AVX.)
                G gu, gv, gq;
                std::memcpy(&gu, pu + i, sizeof gu);
                std::memcpy(&gv, pv + i, sizeof gv);
                if (kFst)
                {
                    const G ui = s + gu, vi = t + gv;
                    std::memcpy(ur + i, &ui, sizeof ui);
                    std::memcpy(vr + i, &vi, sizeof vi);
                    if (kQ)
                        std::memcpy(qr + i, &one, sizeof one);
                    return;
                }
                if (kFlatQ)
                {
                    const G ui = (s + gu) * rqRow * k.tw;
                    const G vi = kFlatT ? zero + vRow : (t + gv) * rqRow * k.th;
                    std::memcpy(ur + i, &ui, sizeof ui);
                    std::memcpy(vr + i, &vi, sizeof vi);
                    if (kQ)
                    {
                        std::memcpy(&gq, pq + i, sizeof gq);
                        const G qi = q0 + gq;
                        std::memcpy(qr + i, &qi, sizeof qi);
                    }
                    return;
                }
                std::memcpy(&gq, pq + i, sizeof gq);
                const G qi = q0 + gq;
                const G rq = qi != 0.0f ? 1.0f / qi : zero;
                const G ui = (s + gu) * rq * k.tw, vi = (t + gv) * rq * k.th;
                std::memcpy(ur + i, &ui, sizeof ui);
                std::memcpy(vr + i, &vi, sizeof vi);
                if (kQ)
                    std::memcpy(qr + i, &qi, sizeof qi);
            };
            if constexpr (kN == kH)
                for (int i = 0; i < n; i += kN)
                    group(std::type_identity<F>(), i);
            else
            {
                int i = 0;
                for (; n - i > kN - kH; i += kN)
                    group(std::type_identity<F>(), i);
                if (i < n)
                    group(std::type_identity<H>(), i);
            }
        }
    };
    using Yes = std::true_type;
    using No  = std::false_type;
    if (fst)
        q ? each(Yes(), Yes(), No(), No()) : each(Yes(), No(), No(), No());
    else if (k.dq != 0.0f)
        q ? each(No(), Yes(), No(), No()) : each(No(), No(), No(), No());
    else if (k.dt != 0.0f)
        q ? each(No(), Yes(), Yes(), No()) : each(No(), No(), Yes(), No());
    else
        q ? each(No(), Yes(), Yes(), Yes()) : each(No(), No(), Yes(), Yes());
}

template <class F>
__attribute__((always_inline)) inline void SpanLanes(const Setup& d, const SpanIn& in, float* u, float* v, float* q,
                                                     int n)
{
    RowSpan row{};
    row.n = n;
    row.s = d.fst ? in.u : in.s;
    row.t = d.fst ? in.v : in.t;
    row.q = in.q;
    RowLanes<F>(d, in, &row, 1, u, v, q);
}

__attribute__((target("avx2"))) void Coordinates8(const Setup& d, const SpanIn& in, float* u, float* v, float* q, int n)
{
    SpanLanes<Floats8>(d, in, u, v, q, n);
}

// (Out of line too: its arrays would cost the dispatch a frame.)
__attribute__((noinline)) void RowCoordinates4(const Setup& d, const SpanIn& in, const RowSpan* rows, int count,
                                               float* u, float* v, float* q)
{
    QueuedLanes<Floats4>(d, in, rows, count, u, v, q);
}

__attribute__((target("avx2"))) void RowCoordinates8(const Setup& d, const SpanIn& in, const RowSpan* rows, int count,
                                                     float* u, float* v, float* q)
{
    QueuedLanes<Floats8>(d, in, rows, count, u, v, q);
}

// Sixteen lanes a group: the division, the most of a perspective group,
// takes about as long as with eight.
__attribute__((target("avx512f"))) void RowCoordinates16(const Setup& d, const SpanIn& in, const RowSpan* rows,
                                                         int count, float* u, float* v, float* q)
{
    QueuedLanes<Floats16, Floats8>(d, in, rows, count, u, v, q);
}

} // namespace

// A span's texture coordinates (and Q where q is given) into u and v, whole
// groups of eight: the arrays need 7 lanes of room past n.
void Coordinates(const Setup& d, const SpanIn& in, float* u, float* v, float* q, int n)
{
    if (g_vectorLevel >= 1)
        Coordinates8(d, in, u, v, q, n);
    else
        SpanLanes<Floats4>(d, in, u, v, q, n);
}

// (Out of line, as the row walk that calls it keeps its registers.)
__attribute__((noinline)) void RowCoordinates(const Setup& d, const SpanIn& in, const RowSpan* rows, int count,
                                              float* u, float* v, float* q)
{
    if (g_vectorLevel >= 2)
        RowCoordinates16(d, in, rows, count, u, v, q);
    else if (g_vectorLevel >= 1)
        RowCoordinates8(d, in, rows, count, u, v, q);
    else
        RowCoordinates4(d, in, rows, count, u, v, q);
}

} // namespace vec

namespace
{

inline int32_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The first pixel centre at or past a 12.4 coordinate: CeilDiv(a, 16) as a
// shift (an arithmetic one floors), without the division's width test.
inline int32_t Ceil16(int32_t a) { return static_cast<int32_t>((static_cast<int64_t>(a) + 15) >> 4); }

// A span input of zeros, stored as vectors: `SpanIn in{}` became a string
// store, whose start cost a measurable share of a small triangle, and so
// did a loop of vector stores (the compiler knows it for a memset), hence
// the stores spelt out.
template <size_t... kI> inline void ClearEach(char* p, std::index_sequence<kI...>)
{
    (_mm_storeu_si128(reinterpret_cast<__m128i*>(p + kI * 16), _mm_setzero_si128()), ...);
}
inline void Clear(SpanIn& in)
{
    static_assert(std::is_trivially_copyable_v<SpanIn> && sizeof(SpanIn) % 8 == 0);
    char* const p = reinterpret_cast<char*>(&in);
    ClearEach(p, std::make_index_sequence<sizeof in / 16>());
    if constexpr (sizeof in % 16 != 0)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + sizeof in / 16 * 16), _mm_setzero_si128());
}

// Attribute planes over pixel coordinates, two attributes to a vector: each
// lane takes the same double operations, in the same order, as a plane
// worked out on its own, so the values are the same to the last bit. (Left
// unset until made: a triangle makes only those its spans read.)
struct Plane
{
    __m128d a0, dx, dy;
    __m128d At(__m128d x, __m128d y) const { return _mm_add_pd(_mm_add_pd(a0, _mm_mul_pd(dx, x)), _mm_mul_pd(dy, y)); }
};

struct Pos
{
    int32_t x, y; // 12.4, offset removed
};

// The vertices in pixels, the second and third relative to the first.
struct Shape
{
    __m128d x0, y0, x1, y1, x2, y2, det;

    Shape(const Pos* p, double d)
    {
        const double fx0 = p[0].x / 16.0, fy0 = p[0].y / 16.0;
        x0  = _mm_set1_pd(fx0);
        y0  = _mm_set1_pd(fy0);
        x1  = _mm_set1_pd(p[1].x / 16.0 - fx0);
        y1  = _mm_set1_pd(p[1].y / 16.0 - fy0);
        x2  = _mm_set1_pd(p[2].x / 16.0 - fx0);
        y2  = _mm_set1_pd(p[2].y / 16.0 - fy0);
        det = _mm_set1_pd(d);
    }
};

// a0, a1, a2: two attributes at the three vertices.
Plane MakePlane(const Shape& s, __m128d a0, __m128d a1, __m128d a2)
{
    const __m128d d1 = _mm_sub_pd(a1, a0), d2 = _mm_sub_pd(a2, a0);
    Plane         pl;
    pl.dx = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, s.y2), _mm_mul_pd(d2, s.y1)), s.det);
    pl.dy = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, s.x1), _mm_mul_pd(d1, s.x2)), s.det);
    pl.a0 = _mm_sub_pd(_mm_sub_pd(a0, _mm_mul_pd(pl.dx, s.x0)), _mm_mul_pd(pl.dy, s.y0));
    return pl;
}

inline int32_t Fix16(double v) { return FastFloor(v * 65536.0 + 0.5); }

// Fix16 of both lanes, in the low two.
inline __m128i Fix16(__m128d v)
{
    v = _mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(65536.0)), _mm_set1_pd(0.5));
    // FastFloor's clamp; max gives its second operand for NaN, which FastFloor clamps low.
    v                   = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-1073741824.0)), _mm_set1_pd(1073741824.0));
    const __m128i i     = _mm_cvttpd_epi32(v);
    const __m128i below = _mm_castpd_si128(_mm_cmplt_pd(v, _mm_cvtepi32_pd(i)));
    return _mm_add_epi32(i, _mm_shuffle_epi32(below, _MM_SHUFFLE(3, 3, 2, 0)));
}

inline int32_t Lane(__m128i v, int k)
{
    alignas(16) int32_t a[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), v);
    return a[k];
}

inline double Low(__m128d v) { return _mm_cvtsd_f64(v); }
inline double High(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

// The first pixel centre at or right of an edge, row after row: the exact
// ceiling of the edge's x, kept as a quotient and remainder so that a row
// costs additions, not a division. Over the rows an edge spans every value
// but the numerator fits 32 bits.
struct Edge
{
    // x is -floor(-n / den) (kept so, not negated at every row), r the
    // floor's remainder, n the numerator.
    int32_t x = 0, r = 0;
    int32_t sq = 0, sr = 0; // the same for one row's change of -n
    int32_t den = 1;

    static Edge At(const Pos& a, const Pos& b, int32_t y)
    {
        Edge          e;
        const int32_t dy = b.y - a.y, dx = b.x - a.x;
        e.den           = dy * 16;
        const int64_t n = static_cast<int64_t>(a.x) * dy + static_cast<int64_t>(y - a.y) * dx;
        const int32_t q = FloorDiv(-n, e.den);
        e.x             = -q;
        e.r             = static_cast<int32_t>(-n - static_cast<int64_t>(q) * e.den);
        const int32_t s = -16 * dx;
        e.sq            = FloorDiv(s, e.den);
        e.sr            = s - e.sq * e.den;
        return e;
    }
    int32_t X() const { return x; }
    void    Step()
    {
        r += sr;
        const int32_t carry = r >= den; // without a branch: slopes make it random
        x -= sq + carry;
        r -= den & -carry;
    }
};

// The first row from y on that lies in one of this thread's strips, or y1
// (or past it) if none does before y1. Found at once, not strip by strip: a
// tall column sprite drawn a strip at a time had stepped through every
// strip of its height for each one.
inline int OwnedRow(const Band& band, int y, int y1)
{
    if (y >= y1 || band.Mine(y))
        return y;
    // Rows are taken from the start of a strip: the first strip start past
    // y that is in the band.
    const int next = (std::max(y + 1, band.y0) + kStripRows - 1) & ~(kStripRows - 1);
    return next < y1 && band.Mine(next) ? next : y1;
}

// The end of the run of this thread's rows that starts at y.
inline int OwnedEnd(const Band& band, int y, int y1)
{
    return band.Whole() ? y1 : std::min(y1, (y | (kStripRows - 1)) + 1);
}

inline bool SameColour(const Vertex& a, const Vertex& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Whether one axis of a triangle's texture coordinates reads the same texels
// at every pixel: c holds the corners' coordinates in texels, size the
// level's texels along the axis. Either they are the same at all three
// corners (and so at every pixel), or the axis clamps and they all lie past
// one edge by more than err, the most the pixels' rounding can move them,
// where both bilinear taps (or the nearest texel) are the edge's texel.
// Coordinates far out are left alone: the sampler's floor overflows there.
bool AxisFixed(const double (&c)[3], bool same, bool clamp, bool linear, int size, double err)
{
    if (same)
        return true;
    const double lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    if (!clamp || !(lo > -0x1p20 && hi < 0x1p20 && err < 1.0))
        return false;
    const double margin = 1.0 / 64 + err;
    const double low = linear ? 0.5 : 1.0, high = linear ? size - 0.5 : size - 1.0;
    return hi < low - margin || lo >= high + margin;
}

// Whether every pixel of a triangle samples the same colour (as a scene
// drawn with its texture coordinates all zero, or wholly off a clamped
// texture's edge, does), which is then sampled once. The error bounds
// cover the float steps of the span coordinates (vec::Coordinates) many
// times over.
bool FlatTexture(const Setup& d, const Vertex* const* v)
{
    const Texture& t = d.tex;
    if (!d.tme || g_scalarReference || t.needLod || !t.fmt->valid)
        return false;
    const double tw = t.level[0].w, th = t.level[0].h;
    double       u[3], w[3];
    if (d.fst)
    {
        const bool sameU = v[0]->u == v[1]->u && v[0]->u == v[2]->u;
        const bool sameV = v[0]->v == v[1]->v && v[0]->v == v[2]->v;
        if ((!sameU && t.wms != 1) || (!sameV && t.wmt != 1))
            return false; // (as AxisFixed answers)
        for (int i = 0; i < 3; ++i)
        {
            u[i] = v[i]->u / 16.0;
            w[i] = v[i]->v / 16.0;
        }
        return AxisFixed(u, sameU, t.wms == 1, t.magLinear, t.level[0].w, 0x1p-14 * 1024) &&
               AxisFixed(w, sameV, t.wmt == 1, t.magLinear, t.level[0].h, 0x1p-14 * 1024);
    }
    const float q0 = v[0]->q, q1 = v[1]->q, q2 = v[2]->q;
    const bool  sameQ = q0 == q1 && q0 == q2 && std::isfinite(q0);
    const bool  sameS = sameQ && v[0]->s == v[1]->s && v[0]->s == v[2]->s && std::isfinite(v[0]->s);
    const bool  sameT = sameQ && v[0]->t == v[1]->t && v[0]->t == v[2]->t && std::isfinite(v[0]->t);
    if (sameS && sameT)
        return true;
    if ((!sameS && t.wms != 1) || (!sameT && t.wmt != 1))
        return false; // (as AxisFixed answers)
    // s / q over the triangle lies between its corners' when q keeps one sign.
    if (!((q0 > 0 && q1 > 0 && q2 > 0) || (q0 < 0 && q1 < 0 && q2 < 0)))
        return false;
    const double qmin = std::min({std::abs(q0), std::abs(q1), std::abs(q2)});
    const double qmax = std::max({std::abs(q0), std::abs(q1), std::abs(q2)});
    double       smax = 0, tmax = 0, umax = 0, vmax = 0;
    for (int i = 0; i < 3; ++i)
    {
        u[i] = v[i]->s / static_cast<double>(v[i]->q) * tw;
        w[i] = v[i]->t / static_cast<double>(v[i]->q) * th;
        smax = std::max(smax, std::abs(static_cast<double>(v[i]->s)));
        tmax = std::max(tmax, std::abs(static_cast<double>(v[i]->t)));
        umax = std::max(umax, std::abs(u[i]));
        vmax = std::max(vmax, std::abs(w[i]));
    }
    // Rounding moves s, t and q by a few units in the last place of their
    // largest corner; 1 / q scales that up.
    const double ratio = 0x1p-14 * (1.0 + qmax / qmin);
    return AxisFixed(u, sameS, t.wms == 1, t.magLinear, t.level[0].w, ratio * umax + 0x1p-14 * smax / qmin * tw) &&
           AxisFixed(w, sameT, t.wmt == 1, t.magLinear, t.level[0].h, ratio * vmax + 0x1p-14 * tmax / qmin * th);
}

// A triangle's attribute planes, only for what the spans read, and their
// values at a row's first pixel. A colour the same at all three vertices
// has a plane of zero slope whose value is that colour at every pixel, so
// it is set once.
struct Attributes
{
    Plane pc0, pc1, pf, pzq, pst;
    bool  shade, fog, depth, perspective, tme, fst;

    // Sets in's slopes and the values the triangle keeps throughout.
    Attributes(const Setup& d, const Shape& s, const Vertex* const* v, const Vertex* vin, SpanIn& in)
        : shade(d.iip && !(SameColour(*v[0], *v[1]) && SameColour(*v[0], *v[2]))),
          fog(d.fge && d.iip && !(v[0]->f == v[1]->f && v[0]->f == v[2]->f)), depth(d.zRead || d.zWrite),
          perspective(d.tme && !d.fst), tme(d.tme), fst(d.fst)
    {
        auto plane = [&](auto get) { return MakePlane(s, get(*v[0]), get(*v[1]), get(*v[2])); };
        if (shade)
        {
            pc0              = plane([](const Vertex& x) { return _mm_setr_pd(x.r, x.g); });
            pc1              = plane([](const Vertex& x) { return _mm_setr_pd(x.b, x.a); });
            const __m128i dc = _mm_unpacklo_epi64(Fix16(pc0.dx), Fix16(pc1.dx));
            in.dr            = Lane(dc, 0);
            in.dg            = Lane(dc, 1);
            in.db            = Lane(dc, 2);
            in.da            = Lane(dc, 3);
        }
        else
        {
            const Vertex& c = d.iip ? *v[0] : vin[2];
            in.r            = c.r << 16;
            in.g            = c.g << 16;
            in.b            = c.b << 16;
            in.a            = c.a << 16;
        }
        if (fog)
        {
            pf    = plane([](const Vertex& x) { return _mm_set1_pd(x.f); });
            in.df = Lane(Fix16(pf.dx), 0);
        }
        else
            in.f = (d.iip ? v[0]->f : vin[2].f) << 16;
        if (depth || perspective)
        {
            pzq = plane([](const Vertex& x) { return _mm_setr_pd(x.z, x.q); });
            if (depth)
                in.dz = Low(pzq.dx);
            if (perspective)
                in.dq = static_cast<float>(High(pzq.dx));
        }
        if (tme)
        {
            if (fst)
                pst = plane([](const Vertex& x) { return _mm_setr_pd(x.u / 16.0, x.v / 16.0); });
            else
                pst = plane([](const Vertex& x) { return _mm_setr_pd(x.s, x.t); });
            const __m128 dst      = _mm_cvtpd_ps(pst.dx);
            (fst ? in.du : in.ds) = _mm_cvtss_f32(dst);
            (fst ? in.dv : in.dt) = _mm_cvtss_f32(_mm_shuffle_ps(dst, dst, 1));
        }
    }

    // The values at pixel (x, y), into in.
    void At(int x, int y, SpanIn& in) const
    {
        const __m128d fx = _mm_set1_pd(x), fy = _mm_set1_pd(y);
        if (shade)
        {
            const __m128i c = _mm_unpacklo_epi64(Fix16(pc0.At(fx, fy)), Fix16(pc1.At(fx, fy)));
            in.r            = Lane(c, 0);
            in.g            = Lane(c, 1);
            in.b            = Lane(c, 2);
            in.a            = Lane(c, 3);
        }
        if (fog)
            in.f = Lane(Fix16(pf.At(fx, fy)), 0);
        if (depth || perspective)
        {
            const __m128d zq = pzq.At(fx, fy);
            if (depth)
                in.z = Low(zq);
            if (perspective)
                in.q = static_cast<float>(High(zq));
        }
        if (tme)
        {
            const __m128 st     = _mm_cvtpd_ps(pst.At(fx, fy));
            (fst ? in.u : in.s) = _mm_cvtss_f32(st);
            (fst ? in.v : in.t) = _mm_cvtss_f32(_mm_shuffle_ps(st, st, 1));
        }
    }

    // The values at the first pixels of queued rows [row, end), as At and
    // QueueRow give them (what the triangle keeps throughout from in), each
    // attribute in a loop of its own: no flag tested per row.
    void Fill(const SpanIn& in, RowSpan* row, RowSpan* end) const
    {
        FillColours(in, row, end);
        FillDepth(in, row, end);
        FillTexture(in, row, end);
    }
    void FillColours(const SpanIn& in, RowSpan* row, RowSpan* end) const
    {
        static_assert(offsetof(RowSpan, a) == offsetof(RowSpan, r) + 12, "colours side by side");
        if (shade)
            for (RowSpan* r = row; r != end; ++r)
            {
                const __m128d fx = _mm_set1_pd(r->x), fy = _mm_set1_pd(r->y);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&r->r),
                                 _mm_unpacklo_epi64(Fix16(pc0.At(fx, fy)), Fix16(pc1.At(fx, fy))));
            }
        else
        {
            const __m128i c = _mm_setr_epi32(in.r, in.g, in.b, in.a);
            for (RowSpan* r = row; r != end; ++r)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&r->r), c);
        }
    }
    void FillDepth(const SpanIn& in, RowSpan* row, RowSpan* end) const
    {
        // (The flags as constants: read through this they would be read
        // again at every row, the rows' stores being able to change them.)
        const auto zq = [&](auto withZ, auto withQ)
        {
            for (RowSpan* r = row; r != end; ++r)
            {
                const __m128d v = withZ || withQ ? pzq.At(_mm_set1_pd(r->x), _mm_set1_pd(r->y)) : _mm_setzero_pd();
                r->z            = withZ ? Low(v) : in.z;
                r->q            = withQ ? static_cast<float>(High(v)) : in.q;
            }
        };
        using Yes = std::true_type;
        using No  = std::false_type;
        if (depth)
            perspective ? zq(Yes(), Yes()) : zq(Yes(), No());
        else
            perspective ? zq(No(), Yes()) : zq(No(), No());
    }
    void FillTexture(const SpanIn& in, RowSpan* row, RowSpan* end) const
    {
        if (tme)
            for (RowSpan* r = row; r != end; ++r)
            {
                const __m128 st = _mm_cvtpd_ps(pst.At(_mm_set1_pd(r->x), _mm_set1_pd(r->y)));
                r->s            = _mm_cvtss_f32(st);
                r->t            = _mm_cvtss_f32(_mm_shuffle_ps(st, st, 1));
            }
        else
            for (RowSpan* r = row; r != end; ++r)
            {
                r->s = fst ? in.u : in.s;
                r->t = fst ? in.v : in.t;
            }
    }
};

// Attributes::Fill four doubles at a time where the processor has AVX2: a
// Gouraud colour's four channels together, and depth and Q with the
// texture's two (lane by lane the same operations, so the same values).
#define GS_WIDE __attribute__((target("avx2")))

GS_WIDE inline __m256d Wide(__m128d lo, __m128d hi) { return _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1); }

// Plane::At of two planes side by side.
GS_WIDE inline __m256d WideAt(__m256d a0, __m256d dx, __m256d dy, const RowSpan& r)
{
    return _mm256_add_pd(_mm256_add_pd(a0, _mm256_mul_pd(dx, _mm256_set1_pd(r.x))),
                         _mm256_mul_pd(dy, _mm256_set1_pd(r.y)));
}

GS_WIDE void WideColours(const Attributes& at, RowSpan* row, RowSpan* end)
{
    const __m256d a0 = Wide(at.pc0.a0, at.pc1.a0), dx = Wide(at.pc0.dx, at.pc1.dx), dy = Wide(at.pc0.dy, at.pc1.dy);
    for (RowSpan* r = row; r != end; ++r)
    {
        // Fix16 of each lane.
        __m256d v = _mm256_add_pd(_mm256_mul_pd(WideAt(a0, dx, dy, *r), _mm256_set1_pd(65536.0)), _mm256_set1_pd(0.5));
        v         = _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-1073741824.0)), _mm256_set1_pd(1073741824.0));
        const __m128i i     = _mm256_cvttpd_epi32(v);
        const __m256i below = _mm256_castpd_si256(_mm256_cmp_pd(v, _mm256_cvtepi32_pd(i), _CMP_LT_OS));
        const __m128i b =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(below, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&r->r), _mm_add_epi32(i, b));
    }
}

template <bool kZ, bool kQ>
GS_WIDE void WideDepthTexture(const Attributes& at, const SpanIn& in, RowSpan* row, RowSpan* end)
{
    const __m256d a0 = Wide(at.pzq.a0, at.pst.a0), dx = Wide(at.pzq.dx, at.pst.dx), dy = Wide(at.pzq.dy, at.pst.dy);
    for (RowSpan* r = row; r != end; ++r)
    {
        const __m256d v  = WideAt(a0, dx, dy, *r);
        const __m128d zq = _mm256_castpd256_pd128(v);
        const __m128  st = _mm_cvtpd_ps(_mm256_extractf128_pd(v, 1));
        r->z             = kZ ? _mm_cvtsd_f64(zq) : in.z;
        r->q             = kQ ? static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(zq, zq))) : in.q;
        r->s             = _mm_cvtss_f32(st);
        r->t             = _mm_cvtss_f32(_mm_movehdup_ps(st));
    }
}

void FillRows(const Attributes& at, const SpanIn& in, RowSpan* row, RowSpan* end)
{
    if (g_vectorLevel < 1)
    {
        at.Fill(in, row, end);
        return;
    }
    if (at.shade)
        WideColours(at, row, end);
    else
        at.FillColours(in, row, end);
    if (at.tme && (at.depth || at.perspective))
        (at.depth ? (at.perspective ? WideDepthTexture<true, true> : WideDepthTexture<true, false>)
                  : WideDepthTexture<false, true>)(at, in, row, end);
    else
    {
        at.FillDepth(in, row, end);
        at.FillTexture(in, row, end);
    }
}

#undef GS_WIDE

// The triangle's long edge (first to last vertex) and the short edge beside
// it on the current row.
struct Sides
{
    const Pos* p;
    Edge       el, es;
    bool       half = false; // es is still the upper short edge
    int        turn;         // the first row at or below the middle vertex

    explicit Sides(const Pos* pos) : p(pos), turn(Ceil16(pos[1].y)) {}
    void At(int row)
    {
        const int32_t y = row * 16;
        el              = Edge::At(p[0], p[2], y);
        half            = y < p[1].y;
        es              = half ? Edge::At(p[0], p[1], y) : Edge::At(p[1], p[2], y);
    }
    // Row py's edges, turning to the lower short edge at the middle vertex.
    void Turn(int py)
    {
        const int32_t y = py * 16;
        if (half && y >= p[1].y)
        {
            es   = Edge::At(p[1], p[2], y);
            half = false;
        }
    }
    void Step()
    {
        el.Step();
        es.Step();
    }
};

// Where every pixel of the triangle samples one colour (FlatTexture), that
// colour from the first pixel's coordinates.
// (Out of line: inlined, its aligned arrays and calls cost the row walk
// registers.)
__attribute__((noinline)) void SampleFlat(const Setup& d, SpanIn& in)
{
    alignas(32) float    u[8], t[8];
    alignas(32) uint32_t c[8];
    vec::Coordinates(d, in, u, t, nullptr, 1);
    SampleSpan(d.tex, 1, u, t, nullptr, c);
    in.flat  = true;
    in.texel = c[0];
}

// The first row from py on, before ye, in this thread's strips that has
// pixels, with sides at it; ye if none has. Most of a scene's triangles are
// specks whose rows all lie between pixel centres: they need no
// attribute planes.
int FirstRow(const Setup& d, Sides& sides, bool longLeft, Band band, int py, int ye)
{
    sides.At(py);
    while (py < ye)
    {
        for (const int end = OwnedEnd(band, py, ye); py < end; ++py, sides.Step())
        {
            sides.Turn(py);
            const int32_t xl = sides.el.X(), xs = sides.es.X();
            if (std::max(longLeft ? xl : xs, d.scx0) < std::min(longLeft ? xs : xl, d.scx1 + 1))
                return py;
        }
        const int next = OwnedRow(band, py, ye);
        if (next != py && next < ye)
            sides.At(next);
        py = next;
    }
    return ye;
}

// Queues the triangle's rows from py (where sides stand) to ye that lie in
// this thread's strips, and draws them. The edges are walked in runs of rows
// with the same short edge, held in registers by a loop that calls nothing,
// each row's place going straight to the queue; the rows' values are worked
// out together before each flush (Attributes::Fill). The first row has
// pixels (FirstRow).
template <bool kLongLeft>
void QueueRows(const Setup& d, const Attributes& at, Sides& sides, bool flat, SpanIn& in, Scratch& w, Band band, int py,
               int ye, bool runs, bool centres)
{
    const int scx0 = d.scx0, scx1 = d.scx1 + 1;
    if (flat)
    {
        // The first pixel's colour is every pixel's.
        sides.Turn(py);
        at.At(std::max(kLongLeft ? sides.el.X() : sides.es.X(), scx0), py, in);
        SampleFlat(d, in);
    }
    static_assert(offsetof(RowSpan, at) == offsetof(RowSpan, x) + 12, "a row's place in one vector");
    // Rows of this parity are dropped by the scan mask (-1: none).
    const int      skip = d.scanmsk >= 2 ? static_cast<int>(d.scanmsk - 2) : -1;
    RowSpan *const rows = w.rows, *const full = rows + kRowsMax;
    RowSpan *filled = rows + w.rowCount, *out = filled; // rows queued before are filled
    int      used  = w.texUsed;
    uint64_t drawn = 0 - static_cast<uint64_t>(used); // the pixels queued: used, less those before
    while (py < ye)
    {
        const int end = OwnedEnd(band, py, ye);
        while (py < end)
        {
            sides.Turn(py);
            const int stop = sides.half ? std::min(end, sides.turn) : end;
            Edge      el = sides.el, es = sides.es;
            for (; py < stop; ++py)
            {
                const int32_t xl = el.X(), xs = es.X();
                const int     x0 = std::max(kLongLeft ? xl : xs, scx0), x1 = std::min(kLongLeft ? xs : xl, scx1);
                if (x0 < x1 && (py & 1) != skip)
                {
                    const int n = x1 - x0;
                    if (out == full || used + n > kMaxSpan)
                        break; // the queue is full before this row
                    // (Stored through a pointer that moves on: an index kept
                    // the row walk a register short.)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out->x), _mm_setr_epi32(x0, py, n, used));
                    ++out;
                    used += n;
                }
                el.Step();
                es.Step();
            }
            sides.el = el;
            sides.es = es;
            if (py < stop)
            {
                w.rowCount = static_cast<int>(out - rows);
                w.texUsed  = used;
                FillRows(at, in, filled, out);
                FlushRows(d, in, w, runs, centres);
                drawn += static_cast<unsigned>(used);
                filled = out = rows;
                used         = 0;
            }
        }
        const int next = OwnedRow(band, py, ye);
        if (next != py && next < ye)
            sides.At(next);
        py = next;
    }
    w.rowCount = static_cast<int>(out - rows);
    w.texUsed  = used;
    w.drawn[w.kind] += drawn + static_cast<unsigned>(used);
    FillRows(at, in, filled, out);
    FlushRows(d, in, w, runs, centres);
}

// Draws (or queues) the triangle's rows from py (where sides stand) to ye
// that lie in this thread's strips; other strips are jumped over, the
// edges worked out afresh where this thread's next strip starts.
void DrawRows(const Setup& d, const Attributes& at, Sides& sides, bool longLeft, bool flat, SpanIn& in, Scratch& w,
              Band band, int py, int ye)
{
    if (Rowwise(d))
    {
        // Eight pixels of a UV row reach across texel rows or past eight
        // texels unless V barely moves (|dv| < 1/8) and U moves at most a
        // texel a pixel (0 <= du <= 1), as the bits of the two floats tell.
        // Where U and V move by whole texels, the pixels may all lie on
        // texel centres all the same.
        const bool runs    = !d.fst || (int((std::bit_cast<uint32_t>(in.dv) & 0x7FFFFFFFu) < 0x3E000000u) &
                                     int(std::bit_cast<uint32_t>(in.du) <= 0x3F800000u));
        const bool centres = d.fst && std::floor(in.du) == in.du && std::floor(in.dv) == in.dv;
        (longLeft ? QueueRows<true> : QueueRows<false>)(d, at, sides, flat, in, w, band, py, ye, runs, centres);
        return;
    }
    while (py < ye)
    {
        for (const int end = OwnedEnd(band, py, ye); py < end; ++py, sides.Step())
        {
            sides.Turn(py);
            const int32_t xl = sides.el.X(), xs = sides.es.X();
            const int     x0 = std::max(longLeft ? xl : xs, d.scx0), x1 = std::min(longLeft ? xs : xl, d.scx1 + 1);
            if (x0 >= x1)
                continue;
            in.x = x0;
            in.y = py;
            in.n = x1 - x0;
            at.At(x0, py, in);
            if (flat && !in.flat)
                SampleFlat(d, in); // the first pixel's colour is every pixel's
            DrawSpan(d, in, w);
        }
        const int next = OwnedRow(band, py, ye);
        if (next != py && next < ye)
            sides.At(next);
        py = next;
    }
}

} // namespace

void DrawTriangle(const Setup& d, const Vertex* vin, Scratch& w, Band band)
{
    w.kind = d.tme ? 1u : 0u;
    // By y, vertices of equal y keeping their order.
    const Vertex* v[3] = {&vin[0], &vin[1], &vin[2]};
    if (v[1]->y < v[0]->y)
        std::swap(v[0], v[1]);
    if (v[2]->y < v[1]->y)
        std::swap(v[1], v[2]);
    if (v[1]->y < v[0]->y)
        std::swap(v[0], v[1]);
    Pos p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = {v[i]->x - d.ofx, v[i]->y - d.ofy};
    const int64_t area = static_cast<int64_t>(p[1].x - p[0].x) * (p[2].y - p[0].y) -
                         static_cast<int64_t>(p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (area == 0)
        return;
    const int ys = std::max(Ceil16(p[0].y), d.scy0), ye = std::min(Ceil16(p[2].y), d.scy1 + 1);
    int       py = OwnedRow(band, ys, ye);
    if (py >= ye)
        return;
    // A row's pixels lie between the corners' least and greatest x.
    const int32_t xmin = std::min({p[0].x, p[1].x, p[2].x}), xmax = std::max({p[0].x, p[1].x, p[2].x});
    if (std::max(Ceil16(xmin), d.scx0) >= std::min(Ceil16(xmax), d.scx1 + 1))
        return;
    Sides sides(p);
    py = FirstRow(d, sides, area > 0, band, py, ye);
    if (py >= ye)
        return;
    SpanIn in;
    Clear(in);
    const Attributes at(d, Shape(p, static_cast<double>(area) / 256.0), v, vin, in);
    DrawRows(d, at, sides, area > 0, FlatTexture(d, v), in, w, band, py, ye);
}

bool OneToOne(const Setup& d, const Vertex* v, int& tu, int& tv)
{
    const Texture& t = d.tex;
    if (!d.tme || !d.fst || g_scalarReference || t.needLod || t.magLinear || t.wms > 1 || t.wmt > 1 || !t.fmt->valid)
        return false;
    const Vertex& a  = v[0];
    const Vertex& b  = v[1];
    const int32_t ax = a.x - d.ofx, ay = a.y - d.ofy, bx = b.x - d.ofx, by = b.y - d.ofy;
    const int     x0 = std::max(CeilDiv(std::min(ax, bx), 16), d.scx0);
    const int     x1 = std::min(CeilDiv(std::max(ax, bx), 16), d.scx1 + 1);
    const int     y0 = std::max(CeilDiv(std::min(ay, by), 16), d.scy0);
    const int     y1 = std::min(CeilDiv(std::max(ay, by), 16), d.scy1 + 1);
    if (x0 >= x1 || y0 >= y1 || ax == bx || ay == by)
        return false;
    // DrawSprite's coordinates: a step of exactly one texel a pixel, from a
    // start in sixteenths of a texel, leaves every sum exact in floats, so
    // the texel is the pixel's plus a fixed offset.
    const double spanX = (bx - ax) / 16.0, spanY = (by - ay) / 16.0;
    const double c0 = a.u / 16.0, step = (b.u / 16.0 - c0) / spanX;
    const double dvy = (b.v - a.v) / 16.0 / spanY;
    if (step != 1.0 || dvy != 1.0)
        return false;
    tu                = FastFloor(c0 + (x0 - ax / 16.0)) - x0;
    tv                = FastFloor(a.v / 16.0 - ay / 16.0);
    const TexLevel& l = t.level[0];
    return x0 + tu >= 0 && x1 + tu <= l.w && y0 + tv >= 0 && y1 + tv <= l.h;
}

bool InPlace(const Setup& d, int tu, int tv)
{
    const Texture&  t = d.tex;
    const TexLevel& l = t.level[0];
    const Format&   f = *d.frame.f;
    return tu == 0 && tv == 0 && l.base == d.frame.baseUnits && l.unitsPerPage == d.frame.unitsPerPage &&
           l.rowUnits == d.frame.pageCols * d.frame.unitsPerPage && l.table == f.pageTable &&
           l.pwShift == f.pageWShift && l.phShift == f.pageHShift;
}

namespace
{

// Queues a sprite's rows [y0, y1) that lie in this thread's strips, as
// QueueRow would one at a time (in holding the first row's values): they
// differ only in y, where their texels start and, textured, the second
// texture coordinate, so each is one row's values, held in registers, with
// those set. Rows are all as long, so a run of them that the queue has
// room for goes without a test a row (a row had cost some 50 instructions,
// its fields copied one by one from the stack).
void QueueSpriteRows(const Setup& d, const SpanIn& in, Scratch& w, Band band, int y0, int y1, double v0, double dvy,
                     int32_t ay)
{
    static_assert(offsetof(RowSpan, r) == 16 && offsetof(RowSpan, z) == 32 && offsetof(RowSpan, t) == 44 &&
                      offsetof(RowSpan, q) == 48 && sizeof(RowSpan) == 56,
                  "a row as three vectors and a word");
    RowSpan proto{}; // (its padding zero too)
    proto.r              = in.r;
    proto.g              = in.g;
    proto.b              = in.b;
    proto.a              = in.a;
    proto.z              = in.z;
    proto.s              = d.fst ? in.u : in.s;
    proto.t              = d.fst ? in.v : in.t;
    proto.q              = in.q;
    const auto     bytes = reinterpret_cast<const char*>(&proto);
    const __m128i  cols  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    const __m128i  zst   = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32));
    const __m128i  qpad  = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 48));
    const int      skip = d.scanmsk >= 2 ? static_cast<int>(d.scanmsk - 2) : -1, n = in.n, x = in.x;
    const bool     tme   = d.tme;
    const double   ay16  = ay / 16.0;
    RowSpan* const rows  = w.rows;
    int            count = w.rowCount, used = w.texUsed;
    uint64_t       drawn = 0;
    for (int py = OwnedRow(band, y0, y1); py < y1; py = OwnedRow(band, py, y1))
        for (const int end = OwnedEnd(band, py, y1); py < end;)
        {
            if (count == kRowsMax || used + n > kMaxSpan)
            {
                w.rowCount = count;
                w.texUsed  = used;
                FlushRows(d, in, w);
                count = used = 0;
            }
            // The rows the queue has room for (kMaxSpan >= n: a sprite's
            // row lies in the scissor).
            const int stop = std::min({end, py + (kRowsMax - count), py + (kMaxSpan - used) / n});
            for (; py < stop; ++py)
            {
                if ((py & 1) == skip)
                    continue;
                char* const r = reinterpret_cast<char*>(rows + count++);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r), _mm_setr_epi32(x, py, n, used));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 16), cols);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 32), zst);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(r + 48), qpad);
                if (tme)
                {
                    const float t = static_cast<float>(v0 + dvy * (py - ay16));
                    std::memcpy(r + 44, &t, sizeof t);
                }
                used += n;
                drawn += static_cast<unsigned>(n);
            }
        }
    w.rowCount = count;
    w.texUsed  = used;
    w.drawn[w.kind] += drawn;
}

} // namespace

void DrawSprite(const Setup& d, const Vertex* v, Scratch& w, Band band)
{
    w.kind           = 2u + d.tme;
    const Vertex& a  = v[0];
    const Vertex& b  = v[1];
    const int32_t ax = a.x - d.ofx, ay = a.y - d.ofy, bx = b.x - d.ofx, by = b.y - d.ofy;
    int           x0 = Ceil16(std::min(ax, bx)), x1 = Ceil16(std::max(ax, bx));
    int           y0 = Ceil16(std::min(ay, by)), y1 = Ceil16(std::max(ay, by));
    x0 = std::max(x0, d.scx0);
    x1 = std::min(x1, d.scx1 + 1);
    y0 = std::max(y0, d.scy0);
    y1 = std::min(y1, d.scy1 + 1);
    if (x0 >= x1 || y0 >= y1)
        return;

    SpanIn in;
    Clear(in);
    in.x = x0;
    in.n = x1 - x0;
    in.r = b.r << 16;
    in.g = b.g << 16;
    in.b = b.b << 16;
    in.a = b.a << 16;
    in.f = b.f << 16;
    in.z = b.z;
    // Texture coordinates run linearly from the first corner to the second.
    const double spanX = (bx - ax) / 16.0, spanY = (by - ay) / 16.0;
    if (d.tme)
    {
        // Along x: the step, and the value at the first pixel.
        const double c0 = d.fst ? a.u / 16.0 : a.s, c1 = d.fst ? b.u / 16.0 : b.s;
        const double step = (c1 - c0) / spanX, start = c0 + step * (x0 - ax / 16.0);
        (d.fst ? in.u : in.s)   = static_cast<float>(start);
        (d.fst ? in.du : in.ds) = static_cast<float>(step);
        if (!d.fst)
            in.q = b.q;
    }
    const double dvy     = d.fst ? (b.v - a.v) / 16.0 / spanY : (b.t - a.t) / spanY;
    const double v0      = d.fst ? a.v / 16.0 : a.t;
    const bool   rowwise = Rowwise(d);
    // Only a sprite whose texels no row of it writes, or each in its own
    // pixel, may read them as the rows are drawn (DrawPrimitive decoded
    // none for it).
    in.direct       = d.apart && OneToOne(d, v, in.tu, in.tv);
    const bool copy = in.direct && d.copy && !rowwise;
    // Plain fills (a frame's clear) go a row pair at a time.
    const bool pairs = d.fastFill && d.scanmsk < 2;
    if (rowwise)
    {
        QueueSpriteRows(d, in, w, band, y0, y1, v0, dvy, ay);
        FlushRows(d, in, w);
        return;
    }
    for (int py = OwnedRow(band, y0, y1); py < y1; py = OwnedRow(band, py, y1))
    {
        if (copy)
        {
            // Texels at a fixed offset: the run of rows goes at once.
            const int end = OwnedEnd(band, py, y1);
            in.y          = py;
            CopySpan(d, in, w, end - py);
            py = end;
            continue;
        }
        for (const int end = OwnedEnd(band, py, y1); py < end; ++py)
        {
            in.y = py;
            if (pairs && !(py & 1) && py + 1 < end)
            {
                // The pairs up to end at once.
                const int pe = end - ((end - py) & 1);
                FillPairs(d, in, w, pe);
                py = pe - 1;
                continue;
            }
            if (d.tme)
                (d.fst ? in.v : in.t) = static_cast<float>(v0 + dvy * (py - ay / 16.0));
            DrawSpan(d, in, w);
        }
    }
}

void DrawPixel(const Setup& d, int px, int py, const Vertex& c, double z, double u, double v, double s, double t,
               double q, double f, Scratch& w)
{
    if (px < d.scx0 || px > d.scx1 || py < d.scy0 || py > d.scy1)
        return;
    w.kind = 4u + d.tme;
    SpanIn in;
    Clear(in);
    in.x = px;
    in.y = py;
    in.n = 1;
    in.r = c.r << 16;
    in.g = c.g << 16;
    in.b = c.b << 16;
    in.a = c.a << 16;
    in.f = Fix16(f);
    in.z = z;
    in.u = static_cast<float>(u);
    in.v = static_cast<float>(v);
    in.s = static_cast<float>(s);
    in.t = static_cast<float>(t);
    in.q = static_cast<float>(q);
    DrawSpan(d, in, w);
}

// Each pixel's place and values come from its own step along the major
// axis, so a band draws the same pixels of the line as the whole would.
void DrawLine(const Setup& d, const Vertex* v, Scratch& w, Band band)
{
    const Vertex& a  = v[0];
    const Vertex& b  = v[1];
    const int32_t ax = a.x - d.ofx, ay = a.y - d.ofy, bx = b.x - d.ofx, by = b.y - d.ofy;
    const int32_t dx = bx - ax, dy = by - ay;
    if (dx == 0 && dy == 0)
        return;
    const bool    xMajor = std::abs(dx) >= std::abs(dy);
    const int32_t from   = xMajor ? std::min(ax, bx) : std::min(ay, by);
    const int32_t to     = xMajor ? std::max(ax, bx) : std::max(ay, by);
    const double  len    = xMajor ? dx : dy;
    int           m0 = CeilDiv(from, 16), m1 = CeilDiv(to, 16);
    if (!xMajor)
    {
        m0 = std::max(m0, band.y0);
        m1 = std::min(m1, band.y1);
    }
    for (int m = m0; m < m1; ++m)
    {
        const double t     = (m * 16.0 - (xMajor ? ax : ay)) / len; // 0 at a, 1 at b
        const double minor = xMajor ? ay + t * dy : ax + t * dx;
        const int    mi    = FloorDiv(static_cast<int64_t>(FastFloor(minor)) + 8, 16);
        if (xMajor && !band.Mine(mi))
            continue;
        auto   lerp = [t](double p, double q) { return p + (q - p) * t; };
        Vertex c    = b;
        if (d.iip)
        {
            c.r = static_cast<uint8_t>(lerp(a.r, b.r) + 0.5);
            c.g = static_cast<uint8_t>(lerp(a.g, b.g) + 0.5);
            c.b = static_cast<uint8_t>(lerp(a.b, b.b) + 0.5);
            c.a = static_cast<uint8_t>(lerp(a.a, b.a) + 0.5);
        }
        DrawPixel(d, xMajor ? m : mi, xMajor ? mi : m, c, lerp(a.z, b.z), lerp(a.u, b.u) / 16.0, lerp(a.v, b.v) / 16.0,
                  lerp(a.s, b.s), lerp(a.t, b.t), lerp(a.q, b.q), d.iip ? lerp(a.f, b.f) : b.f, w);
    }
}

} // namespace gs
