// The rasteriser: primitive set-up (points, lines, triangles, sprites) and
// the per-span pixel pipeline (shading, texture, fog, tests, blending,
// dithering, clamping, masks and the frame and depth writes).
#include "host/machine/gs_memory.h"
#include "host/machine/gs_state.h"
#include "host/machine/gs_texture.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cpuid.h>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <type_traits>
#include <unistd.h>

namespace gs
{
namespace
{

constexpr int kMaxSpan = 2048;
constexpr int kPad     = 8; // vector loops may run up to 7 lanes past n
constexpr int kLead    = 8; // groups of up to 8 aligned pixels start and end up to 7 lanes around a span

enum : uint8_t
{
    kWriteFb = 1,
    kWriteZ  = 2,
    kKeepA   = 4, // RGB only: the stored alpha stays
};

// A buffer's row: the storage offset of pixel x on row y.
struct Buffer
{
    const Format* f;
    Store         store;
    uint32_t      baseUnits, pageCols, unitsPerPage, mask;

    void Init(unsigned psm, uint32_t bp, uint32_t bw)
    {
        f            = &FormatOf(psm);
        store        = f->store;
        baseUnits    = bp * UnitsPerBlock(store);
        pageCols     = PageColumns(*f, bw);
        unitsPerPage = UnitsPerPage(store);
        mask         = UnitMask(store);
    }
};

struct Row
{
    const uint32_t* table;
    uint32_t        base, unitsPerPage, mask, pwMask;
    unsigned        pwShift;

    Row(const Buffer& b, unsigned y)
    {
        const Format& f = *b.f;
        pwShift         = f.pageWShift;
        pwMask          = (1u << pwShift) - 1;
        table           = f.pageTable + ((y & ((1u << f.pageHShift) - 1)) << pwShift);
        base            = b.baseUnits + (y >> f.pageHShift) * b.pageCols * b.unitsPerPage;
        unitsPerPage    = b.unitsPerPage;
        mask            = b.mask;
    }
    uint32_t At(unsigned x) const { return (base + (x >> pwShift) * unitsPerPage + table[x & pwMask]) & mask; }
};

// A buffer's row addressing worked out once for many rows.
struct Rows
{
    const uint32_t* pageTable;
    uint32_t        baseUnits, rowUnits, unitsPerPage, pwMask, phMask;
    unsigned        pwShift, phShift;

    explicit Rows(const Buffer& b)
        : pageTable(b.f->pageTable), baseUnits(b.baseUnits), rowUnits(b.pageCols * b.unitsPerPage),
          unitsPerPage(b.unitsPerPage), pwMask((1u << b.f->pageWShift) - 1), phMask((1u << b.f->pageHShift) - 1),
          pwShift(b.f->pageWShift), phShift(b.f->pageHShift)
    {
    }
    // Pixel x's page and table entry on row y, and the row's table (as Row
    // gives them, without the wrap at the end of memory).
    void At(uint32_t* mem, unsigned y, unsigned x, uint32_t*& page, const uint32_t*& entry,
            const uint32_t*& table) const
    {
        table = pageTable + ((y & phMask) << pwShift);
        page  = mem + (baseUnits + (y >> phShift) * rowUnits) + (x >> pwShift) * unitsPerPage;
        entry = table + (x & pwMask);
    }
};

// Common-state spans compiled for a set of flags: any (read from the
// set-up), or the usual state (modulated texture, depth tested and written,
// alpha tested by order and kept or dropped whole, blended by source alpha
// and clamped), or texture alone.
enum class Form : uint8_t
{
    Any,
    Full,
    Plain,
};

// The common-state span's per-primitive constants as 32-bit lane patterns
// (colour lanes hold red-blue or green-alpha halves), worked out once per
// primitive.
struct PairConsts
{
    uint32_t mulSel, mulConst, addAlpha;                        // texture function
    uint32_t aK, aInvert, failFb, failZ;                        // alpha test
    uint32_t ksRb, kdRb, msRb, mdRb, ksGa, kdGa, msGa, mdGa, fix8; // alpha formula
    uint32_t fba, zLow, zTop;
    bool     alphaEq, keepA, zWide;
    bool     overDst; // the alpha formula is (Cs - Cd) * C + Cd
    bool     lined; // frame and depth (if any) in lined layouts of one page shape
    Form     form;
};

struct Setup
{
    Buffer   frame, zbuf;
    unsigned framePsm, frameBp, frameBw, zPsm, zBp;
    bool     frameOk;
    uint32_t fbmsk; // in the frame's stored bits
    bool     zRead, zWrite;
    unsigned ztst;
    uint32_t zmax;

    bool     ate;
    unsigned atst, aref, afail;
    bool     date, datm;

    bool     abe, pabe;
    unsigned ba, bb, bc, bd, fix;
    uint32_t fba;
    bool     colclamp, dthe;
    int      dither[4][4];

    bool    iip, tme, fge, fst;
    int     fogr, fogg, fogb;
    Texture tex;

    int32_t  ofx, ofy;
    int      scx0, scx1, scy0, scy1;
    unsigned scanmsk;

    bool needDst;
    bool fastFill;
    bool framePaired; // frame in words whose even-odd pixel pairs are adjacent
    bool depthPaired; // the same of the depth buffer
    bool apart;       // frame, depth and texture bytes cannot meet: spans may run in one pass
    bool usual;       // the one-pass spans may take their common-state form
    PairConsts pairs; // its constants
};

struct SpanIn
{
    int     x, y, n;
    int32_t r, g, b, a, f, dr, dg, db, da, df; // 16.16
    double  z, dz;
    float   s, t, q, ds, dt, dq; // ST and Q
    float   u, v, du, dv;        // texels (UV)
};

// A row waiting for the common-state span: where it lies, its colour and
// depth at its first pixel, and where its texels start in Scratch::tex.
struct RowSpan
{
    int     x, y, n, at;
    int32_t r, g, b, a;
    double  z;
};
constexpr int kRowsMax = 64;

// One drawing thread's working arrays.
struct alignas(16) Scratch
{
    uint32_t fOff[kMaxSpan + kPad], zOff[kMaxSpan + kPad], zv[kMaxSpan + kPad], dst[kMaxSpan + kPad],
        tex[kLead + kMaxSpan + kLead];
    int32_t R[kMaxSpan + kPad], G[kMaxSpan + kPad], B[kMaxSpan + kPad], A[kMaxSpan + kPad];
    float   U[kMaxSpan + kPad], V[kMaxSpan + kPad], Q[kMaxSpan + kPad];
    uint8_t flags[kMaxSpan + kPad];
    RowSpan rows[kRowsMax];
    int     rowCount, texUsed;
    float   rowU[kMaxSpan + kPad], rowV[kMaxSpan + kPad], rowQ[kMaxSpan + kPad]; // queued rows' coordinates
};
Scratch g_scratch;

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline uint32_t To16(uint32_t c)
{
    return ((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10) | ((c >> 31) << 15);
}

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

// A 32-bit lane holding lo in its low half and hi in its high half.
inline uint32_t Halves(int lo, int hi)
{
    return (static_cast<uint32_t>(lo) & 0xFFFF) | (static_cast<uint32_t>(hi) << 16);
}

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
    p.mulSel           = modulateA ? ~0u : 0xFFFFu;
    p.mulConst         = modulateA || (tfx == 3 && tcc) ? 0u : 0x800000u;
    p.addAlpha         = tfx >= 2 && tcc ? 0xFFFF0000u : 0u;
    // The alpha test as one comparison: a > k or a == k, perhaps inverted
    // (LESS is not a > ref - 1, NEVER is not a > -1).
    static const int8_t kBias[8] = {-1, -1, -1, 0, 0, -1, 0, 0}; // k - ref, except NEVER and ALWAYS
    const int           k        = d.atst <= 1 ? -1 : static_cast<int>(d.aref) + kBias[d.atst];
    p.alphaEq                    = d.atst == 4 || d.atst == 7;
    p.aK                         = Halves(k, k);
    p.aInvert = d.atst == 0 || d.atst == 2 || d.atst == 3 || d.atst == 7 ? ~0u : 0u;
    p.failFb  = d.afail == 1 || d.afail == 3 ? ~0u : 0u;
    p.failZ   = d.afail == 2 ? ~0u : 0u;
    p.keepA   = d.ate && d.afail == 3;
    // The alpha formula's weights; the alpha lanes come out as the source alpha.
    const int ks = (d.ba == 0) - (d.bb == 0), kd = (d.ba == 1) - (d.bb == 1);
    const int ms = d.bd == 0 ? -1 : 0, md = d.bd == 1 ? -1 : 0;
    p.ksRb       = Halves(ks, ks);
    p.kdRb       = Halves(kd, kd);
    p.msRb       = Halves(ms, ms);
    p.mdRb       = Halves(md, md);
    p.ksGa       = Halves(ks, 0);
    p.kdGa       = Halves(kd, 0);
    p.msGa       = Halves(ms, -1);
    p.mdGa       = Halves(md, 0);
    p.fix8       = Halves(static_cast<int>(d.fix << 3), static_cast<int>(d.fix << 3));
    p.overDst    = d.ba == 0 && d.bb == 1 && d.bd == 1;
    p.fba        = d.fba ? 0x80000000u : 0u;
    p.zLow       = d.zbuf.store == Store::Bits24 ? 0xFFFFFFu : ~0u;
    p.zTop       = ~p.zLow;
    p.zWide      = d.zmax > 0x7FFFFFFFu;
    // Depth in the same page shape, so that it keeps a fixed distance.
    const Format &ff = *d.frame.f, &zf = *d.zbuf.f;
    p.lined = ColumnsOf(ff).lined && ((!d.zRead && !d.zWrite) ||
                                      (ColumnsOf(zf).lined && zf.pageWShift == ff.pageWShift &&
                                       zf.pageHShift == ff.pageHShift && d.zbuf.pageCols == d.frame.pageCols &&
                                       d.zbuf.unitsPerPage == d.frame.unitsPerPage));
    if (d.tme && d.zRead && d.zWrite && d.ate && d.abe && d.needDst && tfx == 0 && d.bc == 0 && !d.pabe &&
        !p.keepA && !p.alphaEq && d.colclamp)
        p.form = Form::Full;
    else if (d.tme && !d.zRead && !d.zWrite && !d.ate && !d.abe && !d.needDst)
        p.form = Form::Plain;
}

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
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            d.dither[y][x] = static_cast<int>(static_cast<int32_t>(Bits(s.dimx, y * 16 + x * 4, 3) << 29) >> 29);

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
    d.fastFill    = !d.tme && !d.fge && !d.abe && !d.ate && !d.date && !d.zRead && d.fbmsk == 0 && !d.dthe &&
                 d.frame.store == Store::Bits32;
    d.usual = d.frame.store == Store::Bits32 && d.fbmsk == 0 && !d.fge && !d.date && d.framePaired &&
              (d.depthPaired || (!d.zRead && !d.zWrite));
    PreparePairs(d);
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

// The same steps four pixels at a time (SSE2). Each gives exactly its
// scalar step's result; the arrays are padded, so the last group may run past
// n.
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

// The texture coordinates kN lanes at a time, as many as the sampler takes.
// Written with GCC's vector types, so that the function built for AVX2 that
// inlines it works in eight lanes.
typedef float Floats4 __attribute__((vector_size(16)));
typedef float Floats8 __attribute__((vector_size(32)));

// Writes whole groups, up to 7 lanes past n; Q only where q is given.
template <class F>
__attribute__((always_inline)) inline void CoordinateLanes(const Setup& d, const SpanIn& in, float* u, float* v,
                                                           float* q, int n)
{
    constexpr int   kN       = sizeof(F) / sizeof(float);
    constexpr float kRamp[8] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    F               fi, zero = {};
    std::memcpy(&fi, kRamp, sizeof fi);
    if (d.fst)
    {
        const float u0 = in.u, du = in.du, v0 = in.v, dv = in.dv;
        const F     one = zero + 1.0f;
        for (int i = 0; i < n; i += kN, fi += static_cast<float>(kN))
        {
            const F ui = u0 + du * fi, vi = v0 + dv * fi;
            std::memcpy(u + i, &ui, sizeof ui);
            std::memcpy(v + i, &vi, sizeof vi);
            if (q)
                std::memcpy(q + i, &one, sizeof one);
        }
        return;
    }
    const float tw = static_cast<float>(d.tex.level[0].w), th = static_cast<float>(d.tex.level[0].h);
    const float s = in.s, ds = in.ds, t = in.t, dt = in.dt, q0 = in.q, dq = in.dq;
    for (int i = 0; i < n; i += kN, fi += static_cast<float>(kN))
    {
        const F qi = q0 + dq * fi;
        const F rq = qi != 0.0f ? 1.0f / qi : zero;
        const F ui = (s + ds * fi) * rq * tw, vi = (t + dt * fi) * rq * th;
        std::memcpy(u + i, &ui, sizeof ui);
        std::memcpy(v + i, &vi, sizeof vi);
        if (q)
            std::memcpy(q + i, &qi, sizeof qi);
    }
}

__attribute__((target("avx2"))) void Coordinates8(const Setup& d, const SpanIn& in, float* u, float* v, float* q,
                                                  int n)
{
    CoordinateLanes<Floats8>(d, in, u, v, q, n);
}

// A span's texture coordinates (and Q where q is given) into u and v, whole
// groups of eight: the arrays need 7 lanes of room past n.
void Coordinates(const Setup& d, const SpanIn& in, float* u, float* v, float* q, int n)
{
    if (g_vectorLevel >= 1)
        Coordinates8(d, in, u, v, q, n);
    else
        CoordinateLanes<Floats4>(d, in, u, v, q, n);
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
    const unsigned bc = d.bc;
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
    auto          half = [&](__m128d z)
    { return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(z, zero), zmax)); };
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
    using I                = __m128i;
    using D                = __m128d;
    static constexpr int  N      = 4;
    static constexpr bool kLines = false; // groups of word pairs only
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
    static I   SpreadAlpha(I ga) // each pixel's alpha in both its halves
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

    static D SetD(double v) { return _mm_set1_pd(v); }
    static Z ZLanes(int first)
    {
        return {_mm_setr_pd(first, first + 1), _mm_setr_pd(first + 2, first + 3)};
    }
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
    using I                = __m256i;
    using D                = __m256d;
    static constexpr int  N      = 8;
    static constexpr bool kLines = true; // half lines too, in lined layouts
    struct Z
    {
        D lo, hi;
    };

    GS_AVX2 static I   Zero() { return _mm256_setzero_si256(); }
    GS_AVX2 static I   Set(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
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
template <class V, Form kForm, bool kZFlat>
GS_INLINE void PairedRows(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    using I         = typename V::I;
    using D         = typename V::D;
    constexpr int N = V::N;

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
    const I    sr = V::Set(N * dr), sg = V::Set(N * dg), sb = V::Set(N * db), sa = V::Set(N * da);
    // Flags the form fixes, so that its groups test none of them.
    const bool full = kForm == Form::Full, plain = kForm == Form::Plain, any = kForm == Form::Any;
    const bool tme = full || plain || d.tme, zRead = full || (any && d.zRead), zWrite = full || (any && d.zWrite);
    const bool ate = full || (any && d.ate), abe = full || (any && d.abe), needDst = full || (any && d.needDst);
    const bool decal = !full && d.tex.tfx == 1, highlight = !full && d.tex.tfx >= 2;
    const bool alphaEq = !full && p.alphaEq, keepA = !full && p.keepA, byAs = full || d.bc == 0;
    const bool pabe = !full && d.pabe, colclamp = full || d.colclamp;
    // Colours that do not change along a row are clamped once, as the ramps
    // would clamp them at every pixel.
    const bool ramps = d.iip && (dr | dg | db | da) != 0;
    const bool depth = zRead || zWrite;
    const Rows fb(d.frame), zb(d.zbuf);
    // In lined layouts, which share the page shape, the depth buffer lies a
    // fixed number of words from the frame and its table a fixed number of
    // entries from the frame's.
    const ptrdiff_t zUnits = static_cast<ptrdiff_t>(zb.baseUnits) - static_cast<ptrdiff_t>(fb.baseUnits),
                    zEntries = zb.pageTable - fb.pageTable;

    // Set a row at a time where the row's colours or dither need them.
    I       r = zero, g = zero, b = zero, a = zero, rbFlat = zero, gaFlat = zero, dmRb = zero, dmGa = zero;
    __m128i lastRgba = _mm_setzero_si128();
    for (const RowSpan* row = rows; row != rows + count; ++row)
    {
        // Groups start at the even pixel at or before the span when they all
        // stay in one page of each buffer (word pairs are what the loads
        // need), else at x & ~(N - 1), so that none straddles a page. Half
        // lines start there too, and are taken where that adds no group.
        const int  xe = row->x + row->n, xs = row->x & ~1, x8 = row->x & ~(N - 1);
        const int  xl    = xs + ((xe - xs - 1) & ~(N - 1)) + N - 1; // the last pixel of the last group
        const bool lines = V::kLines && p.lined && ((xe - x8 - 1) & ~(N - 1)) == ((xe - xs - 1) & ~(N - 1));
        const int  xa    = !lines && ((xs ^ xl) >> fb.pwShift) == 0 && (!depth || ((xs ^ xl) >> zb.pwShift) == 0)
                               ? xs
                               : x8;
        const int  lead  = row->x - xa;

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
        const I       zRow = depth && kZFlat ? V::Depth(zi, z0, dz, zmax, p.zWide) : zero;

        if (d.dthe)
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

        const uint32_t* t     = tex + row->at - lead;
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
            const __m128d ends = _mm_add_pd(_mm_unpacklo_pd(z0s, z0s),
                                            _mm_mul_pd(_mm_unpacklo_pd(dzs, dzs),
                                                       _mm_setr_pd(-lead, lastAt + N - 1 - lead)));
            const __m128d top  = _mm_set1_pd(std::min(static_cast<double>(d.zmax), 2147483647.0));
            zFits = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(ends, _mm_setzero_pd()), _mm_cmple_pd(ends, top))) == 3;
        }
        // By how the buffers' pixels come in: word pairs, or half lines of
        // even or odd rows.
        const auto groups = [&]<int kWay>() __attribute__((always_inline))
        {
            for (int x = xa; x < xe; x += N, t += N)
            {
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
                        const I old = V::Xor(p.zTop ? V::And(zold, V::Set(p.zLow)) : zold, sign);
                        const I zx  = V::Xor(zv, sign);
                        live = d.ztst == 2 ? V::AndNot(V::Gt32(old, zx), live) : V::And(V::Gt32(zx, old), live);
                    }
                }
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
                        ga = d.tex.tcc ? tga : V::Or(V::And(tga, gLane), V::And(ga, aLane));
                    }
                    else
                    {
                        const I af  = V::SpreadAlpha(ga); // the shaded alpha
                        // (The texel's alpha alone when it modulates.)
                        const I mul = p.mulSel == ~0u ? tga : V::Or(V::And(tga, V::Set(p.mulSel)), V::Set(p.mulConst));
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
                    if (p.failFb | p.failZ)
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
                if (abe)
                {
                    const I drb = V::And(dv, lo8), dga = V::Srl16(dv, 8);
                    const I as = V::SpreadAlpha(ga);
                    const I c8 =
                        byAs ? V::Sll16(as, 3) : (d.bc == 1 ? V::Sll16(V::SpreadAlpha(dga), 3) : V::Set(p.fix8));
                    I vrb, vga;
                    if (p.overDst)
                    {
                        // (Cs - Cd) * C + Cd; the alpha lanes keep the source alpha.
                        vrb = V::Add16(V::Mulhi16(V::Sll16(V::Sub16(rb, drb), 6), c8), drb);
                        vga = V::Add16(V::Mulhi16(V::Sll16(V::And(V::Sub16(ga, dga), gLane), 6), c8),
                                       V::GreenAlpha(dga, ga));
                    }
                    else
                    {
                        BlendPair<V>(rb, drb, c8, V::Set(p.ksRb), V::Set(p.kdRb), V::Set(p.msRb), V::Set(p.mdRb), vrb);
                        BlendPair<V>(ga, dga, c8, V::Set(p.ksGa), V::Set(p.kdGa), V::Set(p.msGa), V::Set(p.mdGa), vga);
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
                if ((abe || d.dthe))
                {
                    if (d.dthe)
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
                if (p.fba)
                    px = V::Or(px, V::Set(p.fba));

                if constexpr (kWay != 0)
                {
                    // Whole half lines go back, dead lanes as they were: no
                    // branch on which lanes live, which the ends of rows
                    // would mispredict.
                    if (keepA)
                        px = V::Or(V::And(mKeep, dv), V::AndNot(mKeep, px));
                    V::template StoreRow<kWay == 2>(fp + *ft - (kWay == 2 ? 2 : 0), V::Select(mFb, px, dv));
                    if (zWrite)
                    {
                        const I zn = p.zTop ? V::Or(V::And(zold, V::Set(p.zTop)), zv) : zv;
                        V::template StoreRow<kWay == 2>(fp + zUnits + ft[zEntries] - (kWay == 2 ? 2 : 0),
                                                        V::Select(mZ, zn, zold));
                    }
                }
                else if (const int fbBits = V::Mask(mFb))
                {
                    if constexpr (kWay == 0)
                        if (!needDst && fbBits != (1 << N) - 1)
                            dv = V::LoadPairs(fp, ft);
                    if (keepA)
                        px = V::Or(V::And(mKeep, dv), V::AndNot(mKeep, px));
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
                        I zn = p.zTop ? V::Or(V::And(zold, V::Set(p.zTop)), zv) : zv;
                        zn   = zBits == (1 << N) - 1 ? zn : V::Or(V::And(mZ, zn), V::AndNot(mZ, zold));
                        if constexpr (kWay != 0)
                            V::template StoreRow<kWay == 2>(fp + zUnits + ft[zEntries] - (kWay == 2 ? 2 : 0), zn);
                        else
                            V::StorePairs(zp, zt, zn);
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

template <Form kForm, bool kZFlat>
void Paired(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V4, kForm, kZFlat>(d, in, rows, count, tex);
}

template <Form kForm, bool kZFlat>
GS_AVX2 void PairedAvx2(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V8, kForm, kZFlat>(d, in, rows, count, tex);
}

using PairedFn = void (*)(const Setup&, const SpanIn&, const RowSpan*, int, const uint32_t*);

// By vector width, then whether depth is flat along rows, then form.
constexpr PairedFn kPaired[2][2][3] = {
    {{Paired<Form::Any, false>, Paired<Form::Full, false>, Paired<Form::Plain, false>},
     {Paired<Form::Any, true>, Paired<Form::Full, true>, Paired<Form::Plain, true>}},
    {{PairedAvx2<Form::Any, false>, PairedAvx2<Form::Full, false>, PairedAvx2<Form::Plain, false>},
     {PairedAvx2<Form::Any, true>, PairedAvx2<Form::Full, true>, PairedAvx2<Form::Plain, true>}},
};

#undef GS_INLINE
#undef GS_AVX2

} // namespace vec

// Whether a primitive's rows go to the common-state span together: its
// rows are queued with QueueRow and drawn by FlushRows, which must come
// before the primitive's drawing ends.
inline bool Rowwise(const Setup& d) { return d.usual && d.apart && !d.fastFill && !g_scalarReference; }

// runs: see SampleSpan. UV coordinates are bounded: a queued pixel lies in
// its primitive, where they lie between its corners' (below 1,024).
void FlushRows(const Setup& d, const SpanIn& in, Scratch& w, bool runs = true)
{
    if (!w.rowCount)
        return;
    if (d.tme)
        SampleSpan(d.tex, w.texUsed, w.rowU, w.rowV, w.rowQ, w.tex + kLead, runs, d.fst);
    vec::kPaired[g_vectorLevel >= 1][in.dz == 0.0][static_cast<int>(d.pairs.form)](d, in, w.rows, w.rowCount,
                                                                                    w.tex + kLead);
    w.rowCount = 0;
    w.texUsed  = 0;
}

// Queues a span of a primitive drawn row-wise, in holding its row's values
// and the primitive's slopes. Its texture coordinates follow the rows
// queued before it, so that the texels of all are sampled in one call.
__attribute__((always_inline)) inline void QueueRow(const Setup& d, const SpanIn& in, Scratch& w, bool runs = true)
{
    if (in.n <= 0 || (d.scanmsk >= 2 && ((in.y & 1) == static_cast<int>(d.scanmsk - 2))))
        return;
    if (w.rowCount == kRowsMax || w.texUsed + in.n > kMaxSpan)
        FlushRows(d, in, w, runs);
    const int at = w.texUsed, n = in.n;
    w.rows[w.rowCount++] = {in.x, in.y, n, at, in.r, in.g, in.b, in.a, in.z};
    w.texUsed            = at + n;
    if (d.tme) // Q is read only for the level of detail
        vec::Coordinates(d, in, w.rowU + at, w.rowV + at, d.tex.needLod ? w.rowQ + at : nullptr, n);
}

void DrawSpan(const Setup& d, const SpanIn& in, Scratch& w)
{
    if (in.n <= 0)
        return;
    if (d.scanmsk >= 2 && ((in.y & 1) == static_cast<int>(d.scanmsk - 2)))
        return;
    if (d.fastFill)
    {
        FillSpan(d, in);
        return;
    }
    const int n = in.n;
    if (Rowwise(d))
    {
        QueueRow(d, in, w);
        FlushRows(d, in, w);
        return;
    }
    if (d.apart && !g_scalarReference)
    {
        uint32_t* const tex = w.tex + kLead;
        if (d.tme)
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
        vec::Coordinates(d, in, w.U, w.V, w.Q, n);
        SampleSpan(d.tex, n, w.U, w.V, w.Q, w.tex);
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

// The rows a thread draws of a primitive: one 16-row strip of a queue that
// the drawing threads take strip by strip. Strips of 16 rather than 8 rows
// halve how often a small triangle spans two strips, where each of two
// threads repeats its set-up.
constexpr int kStripShift = 4, kStripRows = 1 << kStripShift;

struct Band
{
    static constexpr int kAll = 1 << 30;
    int                  y0 = 0, y1 = kAll; // rows [y0, y1)
    bool                 Whole() const { return y0 == 0 && y1 == kAll; }
    bool                 Mine(int y) const { return y >= y0 && y < y1; }
};

inline int32_t FloorDiv(int64_t a, int64_t b) // b > 0
{
    // Most operands fit 32 bits, where a 32-bit build divides in one
    // instruction rather than two library calls.
    if (a == static_cast<int32_t>(a) && b == static_cast<int32_t>(b))
    {
        const int32_t a32 = static_cast<int32_t>(a), b32 = static_cast<int32_t>(b);
        int32_t       q   = a32 / b32;
        if (a32 % b32 != 0 && a32 < 0)
            --q;
        return q;
    }
    int64_t q = a / b;
    if ((a % b) != 0 && a < 0)
        --q;
    return static_cast<int32_t>(q);
}

inline int32_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Attribute planes over pixel coordinates, two attributes to a vector: each
// lane takes the same double operations, in the same order, as a plane
// worked out on its own, so the values are the same to the last bit.
struct Plane
{
    __m128d a0 = _mm_setzero_pd(), dx = _mm_setzero_pd(), dy = _mm_setzero_pd();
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
    v                 = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-1073741824.0)), _mm_set1_pd(1073741824.0));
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
    int32_t q = 0, r = 0;   // floor(-n / den) and its remainder, n the numerator
    int32_t sq = 0, sr = 0; // the same for one row's change of -n
    int32_t den = 1;

    static Edge At(const Pos& a, const Pos& b, int32_t y)
    {
        Edge          e;
        const int32_t dy = b.y - a.y, dx = b.x - a.x;
        e.den            = dy * 16;
        const int64_t n  = static_cast<int64_t>(a.x) * dy + static_cast<int64_t>(y - a.y) * dx;
        e.q              = FloorDiv(-n, e.den);
        e.r              = static_cast<int32_t>(-n - static_cast<int64_t>(e.q) * e.den);
        const int32_t s  = -16 * dx;
        e.sq             = FloorDiv(s, e.den);
        e.sr             = s - e.sq * e.den;
        return e;
    }
    int32_t X() const { return -q; }
    void    Step()
    {
        r += sr;
        const int32_t carry = r >= den; // without a branch: slopes make it random
        q += sq + carry;
        r -= den & -carry;
    }
};

// The first row from y on that lies in one of this thread's strips, or y1.
inline int OwnedRow(const Band& band, int y, int y1)
{
    while (y < y1 && !band.Mine(y))
        y = (y | (kStripRows - 1)) + 1;
    return y;
}

// The end of the run of this thread's rows that starts at y.
inline int OwnedEnd(const Band& band, int y, int y1)
{
    return band.Whole() ? y1 : std::min(y1, (y | (kStripRows - 1)) + 1);
}

inline bool SameColour(const Vertex& a, const Vertex& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

void DrawTriangle(const Setup& d, const Vertex* vin, Scratch& w, Band band)
{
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
    const int ys = std::max(CeilDiv(p[0].y, 16), d.scy0), ye = std::min(CeilDiv(p[2].y, 16), d.scy1 + 1);
    // Strips of other threads are jumped over, the edges worked out afresh
    // where this thread's next strip starts.
    int py = OwnedRow(band, ys, ye);
    if (py >= ye)
        return;
    const Shape s(p, static_cast<double>(area) / 256.0);
    auto        plane = [&](auto get)
    { return MakePlane(s, get(*v[0]), get(*v[1]), get(*v[2])); };

    // Planes only for what the spans read. A colour the same at all three
    // vertices has a plane of zero slope whose value is that colour at every
    // pixel, so it is set once.
    SpanIn     in{};
    const bool shade = d.iip && !(SameColour(*v[0], *v[1]) && SameColour(*v[0], *v[2]));
    const bool fog   = d.fge && d.iip && !(v[0]->f == v[1]->f && v[0]->f == v[2]->f);
    const bool depth = d.zRead || d.zWrite, perspective = d.tme && !d.fst;
    Plane      pc0, pc1, pf, pzq, pst;
    if (shade)
    {
        pc0 = plane([](const Vertex& x) { return _mm_setr_pd(x.r, x.g); });
        pc1 = plane([](const Vertex& x) { return _mm_setr_pd(x.b, x.a); });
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
    if (d.tme)
    {
        if (d.fst)
            pst = plane([](const Vertex& x) { return _mm_setr_pd(x.u / 16.0, x.v / 16.0); });
        else
            pst = plane([](const Vertex& x) { return _mm_setr_pd(x.s, x.t); });
        const __m128 dst = _mm_cvtpd_ps(pst.dx);
        (d.fst ? in.du : in.ds) = _mm_cvtss_f32(dst);
        (d.fst ? in.dv : in.dt) = _mm_cvtss_f32(_mm_shuffle_ps(dst, dst, 1));
    }

    const bool longLeft = area > 0;
    Edge       el, es;
    bool       half    = false; // es is still the upper short edge
    auto       edgesAt = [&](int row)
    {
        const int32_t y = row * 16;
        el              = Edge::At(p[0], p[2], y);
        half            = y < p[1].y;
        es              = half ? Edge::At(p[0], p[1], y) : Edge::At(p[1], p[2], y);
    };
    edgesAt(py);
    const bool rowwise = Rowwise(d);
    // Eight pixels of a UV row reach across texel rows or past eight texels
    // unless V barely moves (|dv| < 1/8) and U moves at most a texel a pixel
    // (0 <= du <= 1), as the bits of the two floats tell.
    const bool runs = !d.fst || ((std::bit_cast<uint32_t>(in.dv) & 0x7FFFFFFFu) < 0x3E000000u) &
                                    (std::bit_cast<uint32_t>(in.du) <= 0x3F800000u);
    while (py < ye)
    {
        for (const int end = OwnedEnd(band, py, ye); py < end; ++py, el.Step(), es.Step())
        {
            const int32_t Y = py * 16;
            if (half && Y >= p[1].y)
            {
                es   = Edge::At(p[1], p[2], Y);
                half = false;
            }
            const int32_t xl = el.X(), xs = es.X();
            const int     x0 = std::max(longLeft ? xl : xs, d.scx0), x1 = std::min(longLeft ? xs : xl, d.scx1 + 1);
            if (x0 >= x1)
                continue;
            in.x             = x0;
            in.y             = py;
            in.n             = x1 - x0;
            const __m128d fx = _mm_set1_pd(x0), fy = _mm_set1_pd(py);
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
            if (d.tme)
            {
                const __m128 st = _mm_cvtpd_ps(pst.At(fx, fy));
                (d.fst ? in.u : in.s) = _mm_cvtss_f32(st);
                (d.fst ? in.v : in.t) = _mm_cvtss_f32(_mm_shuffle_ps(st, st, 1));
            }
            if (rowwise)
                QueueRow(d, in, w, runs);
            else
                DrawSpan(d, in, w);
        }
        const int next = OwnedRow(band, py, ye);
        if (next != py && next < ye)
            edgesAt(next);
        py = next;
    }
    FlushRows(d, in, w, runs);
}

void DrawSprite(const Setup& d, const Vertex* v, Scratch& w, Band band)
{
    const Vertex& a  = v[0];
    const Vertex& b  = v[1];
    const int32_t ax = a.x - d.ofx, ay = a.y - d.ofy, bx = b.x - d.ofx, by = b.y - d.ofy;
    int           x0 = CeilDiv(std::min(ax, bx), 16), x1 = CeilDiv(std::max(ax, bx), 16);
    int           y0 = CeilDiv(std::min(ay, by), 16), y1 = CeilDiv(std::max(ay, by), 16);
    x0 = std::max(x0, d.scx0);
    x1 = std::min(x1, d.scx1 + 1);
    y0 = std::max(y0, d.scy0);
    y1 = std::min(y1, d.scy1 + 1);
    if (x0 >= x1 || y0 >= y1)
        return;

    SpanIn in{};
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
    for (int py = OwnedRow(band, y0, y1); py < y1; py = OwnedRow(band, py, y1))
        for (const int end = OwnedEnd(band, py, y1); py < end; ++py)
        {
            in.y = py;
            if (d.tme)
                (d.fst ? in.v : in.t) = static_cast<float>(v0 + dvy * (py - ay / 16.0));
            if (rowwise)
                QueueRow(d, in, w);
            else
                DrawSpan(d, in, w);
        }
    FlushRows(d, in, w);
}

void DrawPixel(const Setup& d, int px, int py, const Vertex& c, double z, double u, double v, double s, double t,
               double q, double f)
{
    if (px < d.scx0 || px > d.scx1 || py < d.scy0 || py > d.scy1)
        return;
    SpanIn in{};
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
    DrawSpan(d, in, g_scratch);
}

void DrawLine(const Setup& d, const Vertex* v)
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
    for (int m = CeilDiv(from, 16); m < CeilDiv(to, 16); ++m)
    {
        const double t     = (m * 16.0 - (xMajor ? ax : ay)) / len; // 0 at a, 1 at b
        const double minor = xMajor ? ay + t * dy : ax + t * dx;
        const int    mi    = FloorDiv(static_cast<int64_t>(FastFloor(minor)) + 8, 16);
        auto         lerp  = [t](double p, double q) { return p + (q - p) * t; };
        Vertex       c     = b;
        if (d.iip)
        {
            c.r = static_cast<uint8_t>(lerp(a.r, b.r) + 0.5);
            c.g = static_cast<uint8_t>(lerp(a.g, b.g) + 0.5);
            c.b = static_cast<uint8_t>(lerp(a.b, b.b) + 0.5);
            c.a = static_cast<uint8_t>(lerp(a.a, b.a) + 0.5);
        }
        DrawPixel(d, xMajor ? m : mi, xMajor ? mi : m, c, lerp(a.z, b.z), lerp(a.u, b.u) / 16.0, lerp(a.v, b.v) / 16.0,
                  lerp(a.s, b.s), lerp(a.t, b.t), lerp(a.q, b.q), d.iip ? lerp(a.f, b.f) : b.f);
    }
}

// Triangles and sprites are drawn in strips of rows on worker threads.
// Rows of one buffer never share bytes, so the strips' order does not
// matter, provided the primitives' buffers cannot reach each other's bytes
// (checked below); otherwise the calling thread draws them alone.
constexpr unsigned kMaxThreads = 16, kPartsMax = 256;
// Handing a queue to the workers costs about as much as drawing some tens
// of thousands of pixels, more on a busy machine; plain fills are cheaper
// still.
constexpr int64_t kBandMinArea = 65536, kBandMinFillArea = 1 << 20;
unsigned          g_threads = 0; // 0: not chosen yet

// A queued primitive: its vertices are kept once in the queue's vertex
// list, so that strips and fans store one new vertex per triangle.
struct Queued
{
    uint16_t v[3];
    uint8_t  type, setup; // setup: index into the queue's set-ups
    int16_t  y0, y1;      // rows it may draw
};

void DrawQueued(const Setup& d, const Vertex* verts, const Queued& q, Scratch& w, Band band)
{
    const Vertex v[3] = {verts[q.v[0]], verts[q.v[1]], verts[q.v[2]]};
    if (q.type == 6)
        DrawSprite(d, v, w, band);
    else
        DrawTriangle(d, v, w, band);
}

Scratch* NewScratch()
{
    void* p = std::aligned_alloc(alignof(Scratch), sizeof(Scratch));
    if (!p)
        std::abort();
    // Zeroed: lanes past a span's end are sampled too, and should hold numbers.
    std::memset(p, 0, sizeof(Scratch));
    return static_cast<Scratch*>(p);
}

// Bytes [start, end) of a buffer's page rows holding pixel rows y0..y1, or
// false when its pixels could reach past its width or the end of memory.
bool RowBytes(const Buffer& b, uint32_t bp, unsigned bw, int x1, int y0, int y1, uint32_t& start, uint32_t& end)
{
    const Format&  f    = *b.f;
    const uint32_t cols = PageColumns(f, bw);
    if (static_cast<uint32_t>(x1) >= (cols << f.pageWShift))
        return false;
    start = bp * kBlockBytes + (static_cast<uint32_t>(y0) >> f.pageHShift) * cols * kPageBytes;
    end   = bp * kBlockBytes + ((static_cast<uint32_t>(y1) >> f.pageHShift) + 1) * cols * kPageBytes;
    return end <= kMemBytes;
}

bool Overlap(uint32_t s0, uint32_t e0, uint32_t s1, uint32_t e1) { return s0 < e1 && s1 < e0; }

// The bytes a primitive can write (its frame and depth rows) and read
// outside them (its texture's pages); empty ranges are [0, 0).
struct Reach
{
    uint32_t fs = 0, fe = 0, zs = 0, ze = 0, ts = 0, te = 0;

    bool Meets(const Reach& o) const
    {
        return Overlap(ts, te, o.fs, o.fe) || Overlap(ts, te, o.zs, o.ze) || Overlap(o.ts, o.te, fs, fe) ||
               Overlap(o.ts, o.te, zs, ze);
    }
    void Add(const Reach& o)
    {
        auto grow = [](uint32_t& s0, uint32_t& e0, uint32_t s1, uint32_t e1)
        {
            if (s1 == e1)
                return;
            if (s0 == e0)
            {
                s0 = s1;
                e0 = e1;
                return;
            }
            s0 = std::min(s0, s1);
            e0 = std::max(e0, e1);
        };
        grow(fs, fe, o.fs, o.fe);
        grow(zs, ze, o.zs, o.ze);
        grow(ts, te, o.ts, o.te);
    }
};

// Whether rows drawn on different threads can touch the same bytes; r gets
// the primitive's reach.
bool Bandable(const Setup& d, int x1, int y0, int y1, Reach& r)
{
    r = Reach{};
    if (!RowBytes(d.frame, d.frameBp, d.frameBw, x1, y0, y1, r.fs, r.fe))
        return false;
    if (d.zRead || d.zWrite)
    {
        if (!RowBytes(d.zbuf, d.zBp, d.frameBw, x1, y0, y1, r.zs, r.ze) || Overlap(r.fs, r.fe, r.zs, r.ze))
            return false;
    }
    if (!d.tme)
        return true;
    // Texels are read from memory outside the decoded levels too: the
    // texture's pages must stay clear of the rows being written.
    const Texture& t = d.tex;
    if (t.wms > 1 || t.wmt > 1 || !t.fmt->valid)
        return false;
    const int levels = t.needLod ? t.maxLevel : 0;
    for (int i = 0; i <= levels; ++i)
    {
        const TexLevel& l     = t.level[i];
        const uint32_t  cols  = PageColumns(*t.fmt, l.bw);
        const uint32_t  pages = ((static_cast<uint32_t>(l.h) - 1) >> t.fmt->pageHShift) * cols +
                               ((static_cast<uint32_t>(l.w) - 1) >> t.fmt->pageWShift) + 1;
        const uint32_t ts = l.bp * kBlockBytes, te = ts + pages * kPageBytes;
        if (te > kMemBytes || Overlap(ts, te, r.fs, r.fe) || Overlap(ts, te, r.zs, r.ze))
            return false;
        r.ts = i == 0 ? ts : std::min(r.ts, ts);
        r.te = i == 0 ? te : std::max(r.te, te);
    }
    return true;
}

// Triangles and sprites wait in a queue while threads are on, so that many
// small ones share the workers. Only primitives on the same frame and depth
// buffers queue together, and none may read bytes another writes. Each
// 16-row strip keeps the list of queued primitives that reach it, in order;
// the threads take whole strips, one at a time, so a strip's primitives are
// drawn in order and a slow thread holds up no more than one strip.
// Two queues take turns: the calling thread fills one while the workers draw
// the other, which is always drawn to the end before the next starts.
// Anything else that reads or writes local memory waits for both.
// A frame's worth of small triangles fits; primitives drawn with the same
// registers share one set-up.
constexpr unsigned kQueueMax = 4096, kSetupsMax = 64, kStrips = 2048 / kStripRows, kVertsMax = kQueueMax * 3;
static_assert(std::is_trivially_copyable_v<Setup>);
static_assert(kVertsMax <= 65536 && kSetupsMax <= 256 && kStrips <= kPartsMax);

// Whether PREFETCHW may be used: the queues' memory was last read by the
// workers, and asking for it ahead hides the wait for their copies to go.
bool HasPrefetchW()
{
    unsigned a, b, c, d;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 8));
}
const bool g_prefetchW = HasPrefetchW();

inline void PrefetchW(const void* p)
{
    if (g_prefetchW)
        asm volatile("prefetchw %0" ::"m"(*static_cast<const char*>(p)));
}

// Work for the pool: `parts` parts, each done once by whichever thread takes
// it. Workers 1..owners each own a run of neighbouring parts and do it first,
// in order; then they and the calling thread take the others' untaken parts
// from the far end of each run. Parts are placed by `key` (0..span-1) the same
// way every time, so a strip's rows stay with one processor's caches from
// frame to frame and only the ends of runs meet another thread's rows: a
// strip taken by whoever came first costs a third more at eight threads, its
// frame and depth lines fetched from another core. The counters the workers
// change keep lines of their own.
struct Job
{
    void (*work)(Job& j, unsigned part, Scratch& w) = nullptr;
    unsigned parts                                  = 0;
    unsigned span                                   = 1;
    uint8_t  key[kPartsMax]                         = {};
    unsigned owners                                 = 0;
    uint8_t  from[kMaxThreads + 1]                  = {}; // owner w's run: parts from[w - 1] .. from[w] - 1
    // When set: part k waits until turn[slot[k]] reaches ticket[k] (earlier
    // work on its rows is drawn) and moves it on when drawn.
    std::atomic<uint32_t>* turn = nullptr;
    const uint8_t*         slot = nullptr;
    uint32_t               ticket[kPartsMax];
    alignas(64) std::atomic<uint8_t> taken[kPartsMax];
    alignas(64) std::atomic<unsigned> left{0};
    alignas(64) std::atomic<unsigned> users{0}; // workers still looking at it

    // Shares the parts among `n` owners, by key.
    void Assign(unsigned n)
    {
        owners     = n;
        unsigned k = 0;
        for (unsigned w = 0; w < n; ++w)
        {
            from[w] = static_cast<uint8_t>(k);
            while (k < parts && key[k] * n / span <= w)
                ++k;
        }
        from[n] = static_cast<uint8_t>(parts);
        for (k = 0; k < parts; ++k)
            taken[k].store(0, std::memory_order_relaxed);
        left.store(parts, std::memory_order_relaxed);
    }
    // Does part k unless taken; false when it must wait for earlier work.
    bool Take(unsigned k, Scratch& w)
    {
        if (taken[k].load(std::memory_order_relaxed))
            return true;
        if (turn && turn[slot[k]].load(std::memory_order_acquire) != ticket[k])
            return false;
        if (taken[k].exchange(1, std::memory_order_acquire))
            return true;
        work(*this, k, w);
        if (turn)
            turn[slot[k]].store(ticket[k] + 1, std::memory_order_release);
        left.fetch_sub(1, std::memory_order_acq_rel);
        return true;
    }
    // Does parts until none is left to take; `self` is the worker's number,
    // 0 on the calling thread.
    void Run(Scratch& w, unsigned self)
    {
        for (int spins = 0;; ++spins)
        {
            bool wait = false;
            if (self >= 1 && self <= owners)
                for (unsigned k = from[self - 1]; k < from[self]; ++k)
                    wait |= !Take(k, w);
            for (unsigned i = 0; i < owners; ++i)
            {
                const unsigned run = (self + i) % owners;
                for (unsigned k = from[run + 1]; k-- > from[run];)
                    wait |= !Take(k, w);
            }
            if (!owners)
                for (unsigned k = 0; k < parts; ++k)
                    wait |= !Take(k, w);
            if (!wait)
                return;
            if (spins < 4096)
                _mm_pause();
            else
                sched_yield(); // the strip waited for is on a thread not running
        }
    }
    bool Done() const { return left.load(std::memory_order_acquire) == 0; }
    bool Unused() const { return users.load(std::memory_order_acquire) == 0; }
};

struct Queue : Job
{
    Queued*  items  = nullptr;
    Vertex*  verts  = nullptr;
    Setup*   setups = nullptr;
    unsigned count = 0, vertCount = 0, setupCount = 0;
    uint32_t lastSerial = 0; // the prepared set-up the newest set-up was copied from
    Reach    reach;
    int      y0 = 0, y1 = 0;
    int64_t  area  = 0;
    bool     fills = true; // plain fills only

    // Per strip, the indexes of the primitives that reach it.
    uint16_t* bin[kStrips]      = {};
    unsigned  binCount[kStrips] = {}, binCap[kStrips] = {};

    // While drawn: the strips holding primitives, one part each.
    uint8_t strips[kStrips] = {};

    Queue()
    {
        work = [](Job& j, unsigned part, Scratch& w)
        {
            const Queue& q = static_cast<const Queue&>(j);
            q.DrawStrip(q.strips[part], w);
        };
    }

    bool Ready()
    {
        if (items)
            return true;
        items  = static_cast<Queued*>(std::malloc(sizeof(Queued) * kQueueMax));
        verts  = static_cast<Vertex*>(std::malloc(sizeof(Vertex) * kVertsMax));
        setups = static_cast<Setup*>(std::malloc(sizeof(Setup) * kSetupsMax));
        if (items && verts && setups)
            return true;
        std::free(items);
        std::free(verts);
        std::free(setups);
        items  = nullptr;
        verts  = nullptr;
        setups = nullptr;
        return false;
    }
    bool Fits(const Setup& d, const Reach& r) const
    {
        const Setup& f = setups[0];
        return d.frameBp == f.frameBp && d.frameBw == f.frameBw && d.framePsm == f.framePsm && d.zBp == f.zBp &&
               d.zPsm == f.zPsm && !reach.Meets(r);
    }
    // The index of vertex i of a new primitive: strips and fans repeat the
    // last primitive's vertices one place on or in the same place.
    uint16_t AddVertex(const Vertex* v, int i, int n)
    {
        if (count)
        {
            const Queued& last = items[count - 1];
            for (int j = i + 1; j >= i; --j)
                if (j < n && std::memcmp(&verts[last.v[j]], &v[i], sizeof(Vertex)) == 0)
                    return last.v[j];
        }
        std::memcpy(&verts[vertCount], &v[i], sizeof(Vertex));
        return static_cast<uint16_t>(vertCount++);
    }
    // Files item `index` under the strips of rows y0..y1.
    bool Bin(unsigned index, int ry0, int ry1)
    {
        for (int st = ry0 >> kStripShift; st <= ry1 >> kStripShift; ++st)
        {
            if (binCount[st] == binCap[st])
            {
                const unsigned cap = binCap[st] ? binCap[st] * 2 : 64;
                void*          p   = std::realloc(bin[st], cap * sizeof(uint16_t));
                if (!p)
                    return false;
                bin[st]    = static_cast<uint16_t*>(p);
                binCap[st] = cap;
            }
            bin[st][binCount[st]++] = static_cast<uint16_t>(index);
        }
        return true;
    }
    void Clear()
    {
        for (int st = y0 >> kStripShift; count && st <= y1 >> kStripShift; ++st)
            binCount[st] = 0;
        count      = 0;
        vertCount  = 0;
        setupCount = 0;
        reach      = Reach{};
        area       = 0;
        fills      = true;
    }
    void DrawStrip(unsigned st, Scratch& w) const
    {
        const Band band{static_cast<int>(st) << kStripShift, static_cast<int>(st + 1) << kStripShift};
        for (unsigned i = 0; i < binCount[st]; ++i)
        {
            const Queued& q = items[bin[st][i]];
            DrawQueued(setups[q.setup], verts, q, w, band);
        }
    }
    // Draws the whole queue here, in order.
    void DrawAll(Scratch& w) const
    {
        for (unsigned i = 0; i < count; ++i)
            DrawQueued(setups[items[i].setup], verts, items[i], w, Band{});
    }
};

Queue g_queues[2];

// Per strip, how many queues sent to the workers drew it and will have: a
// queue's strip waits for the one before it on the same rows.
std::atomic<uint32_t> g_stripDrawn[kStrips];
uint32_t              g_stripQueued[kStrips];

Queue* g_fill = &g_queues[0]; // taking primitives
Queue* g_busy = nullptr;      // on the workers
Queue* g_prev = nullptr;      // on the workers too, begun before g_busy (while a flush waits for both)

// A short wait: spins, then gives the processor away.
template <class Done> void WaitUntil(Done done)
{
    for (int i = 0; !done(); ++i)
    {
        if (i < 4096)
            _mm_pause();
        else
            sched_yield();
    }
}

// Never destroyed: workers may still wait on it at exit. The host's own
// allocator keeps it out of the game's heap.
struct Pool
{
    std::mutex              m;
    std::condition_variable go;
    std::atomic<uint32_t>   generation{0};
    Job*                    job      = nullptr; // guarded by m
    unsigned                jobSlots = 0;       // workers 1..jobSlots take part; guarded by m
    uint32_t                asleep   = 0;       // bit i: worker i waits on go; guarded by m
    unsigned                started  = 0;
    Scratch*                scratch[kMaxThreads] = {};
    pid_t                   owner                = 0;

    static void* Worker(void* arg);
    void         Ensure(unsigned n);
    void         Start(Job& j, unsigned threads);
    void         Finish(Job& j);
};

struct WorkerArg
{
    Pool*    pool;
    unsigned index;
};

void* Pool::Worker(void* arg)
{
    Pool&          p     = *static_cast<WorkerArg*>(arg)->pool;
    const unsigned index = static_cast<WorkerArg*>(arg)->index;
    std::free(arg);
    uint32_t seen = 0;
    bool     used = true; // in the last job
    for (;;)
    {
        // Work comes often while a frame is drawn, and waking a sleeper
        // takes long on a busy machine: spin for about the time a queue
        // takes to draw (some 0.2 ms) before sleeping. A worker left out
        // (fewer threads asked for than started) sleeps at once: spinning,
        // it would only take a processor from the others.
        for (int i = 0; used && i < 8000 && p.generation.load(std::memory_order_acquire) == seen; ++i)
            _mm_pause();
        Job* j = nullptr;
        {
            std::unique_lock<std::mutex> lock(p.m);
            const auto wanted = [&]
            { return p.generation.load(std::memory_order_relaxed) != seen && index <= p.jobSlots; };
            if (!wanted())
            {
                p.asleep |= 1u << index;
                p.go.wait(lock, wanted);
                p.asleep &= ~(1u << index);
            }
            seen = p.generation.load(std::memory_order_relaxed);
            if (p.job)
            {
                j = p.job;
                j->users.fetch_add(1, std::memory_order_relaxed);
            }
        }
        used = j != nullptr;
        if (!j)
            continue;
        j->Run(*p.scratch[index], index);
        j->users.fetch_sub(1, std::memory_order_release);
    }
    return nullptr;
}

void Pool::Ensure(unsigned n)
{
    for (unsigned i = started + 1; i < n; ++i)
    {
        if (!scratch[i])
            scratch[i] = NewScratch();
        WorkerArg* arg = static_cast<WorkerArg*>(std::malloc(sizeof(WorkerArg)));
        if (!arg)
            break;
        *arg = {this, i};
        pthread_t t;
        if (pthread_create(&t, nullptr, &Pool::Worker, arg) != 0)
        {
            std::free(arg);
            break;
        }
        pthread_detach(t);
        started = i;
    }
}

// Hands a job to the workers; the caller may go on with something else.
void Pool::Start(Job& j, unsigned threads)
{
    std::lock_guard<std::mutex> lock(m);
    job      = &j;
    jobSlots = std::min(threads - 1, started);
    j.Assign(jobSlots);
    generation.fetch_add(1, std::memory_order_release);
    if (asleep & ((2u << jobSlots) - 2)) // workers 1..jobSlots
        go.notify_all();
}

// Does what is left of the job here too and waits for the rest; then no
// worker may take it up again.
void Pool::Finish(Job& j)
{
    j.Run(g_scratch, 0);
    WaitUntil([&j] { return j.Done(); });
    std::lock_guard<std::mutex> lock(m);
    if (job == &j)
        job = nullptr;
}

Pool* g_pool = nullptr;

// Draws the queue on the workers to the end.
void Finish()
{
    if (!g_busy)
        return;
    if (g_prev)
        g_prev->Run(g_scratch, 0);
    g_pool->Finish(*g_busy);
    if (g_prev)
    {
        Queue& p = *g_prev;
        WaitUntil([&p] { return p.Done() && p.Unused(); });
        p.Clear();
        g_prev = nullptr;
    }
    g_busy = nullptr;
}

// The pool for this process (a forked child starts a fresh one: the parent's
// workers are not there, and the parent finishes its queue before forking).
Pool* ThePool(unsigned threads)
{
    const pid_t me = getpid();
    if (!g_pool || g_pool->owner != me)
    {
        void* mem = std::malloc(sizeof(Pool));
        if (!mem)
            return nullptr;
        if (!g_pool)
        {
            pthread_atfork(&Finish, nullptr, nullptr);
            std::atexit(&Finish); // before the memory the workers read is torn down
        }
        g_pool        = new (mem) Pool;
        g_pool->owner = me;
    }
    g_pool->Ensure(threads);
    return g_pool->started + 1 >= 2 ? g_pool : nullptr;
}

// Sends the filling queue to the workers, or draws it here when it is too
// small for them; it is drawn after the one already on the workers. When
// `flushing`, Finish comes next and the queue before may still be drawn.
void Submit(bool flushing = false)
{
    Queue& q = *g_fill;
    if (!q.count)
        return;
    const unsigned threads = HOST_GsThreads();
    Pool*          pool    = nullptr;
    if (threads > 1 && q.area >= (q.fills ? kBandMinFillArea : kBandMinArea) && q.y1 - q.y0 >= kStripRows)
        pool = ThePool(threads);
    if (!pool)
    {
        Finish();
        q.DrawAll(g_scratch);
        q.Clear();
        return;
    }
    // Strips are placed by pairs within the scissor's rows: a run's ends
    // then fall on page rows of 32-bit buffers, whose strips share pages.
    const Setup& d    = q.setups[0];
    const int    pair = std::min(d.scy0, q.y0) >> (kStripShift + 1);
    q.span            = static_cast<unsigned>((std::max(d.scy1, q.y1) >> (kStripShift + 1)) - pair + 1);
    q.parts           = 0;
    for (int st = q.y0 >> kStripShift; st <= q.y1 >> kStripShift; ++st)
        if (q.binCount[st])
        {
            q.key[q.parts]      = static_cast<uint8_t>((st >> 1) - pair);
            q.ticket[q.parts]   = g_stripQueued[st]++;
            q.strips[q.parts++] = static_cast<uint8_t>(st);
        }
    q.turn = g_stripDrawn;
    q.slot = q.strips;
    // Workers done with the queue before start this one at once, on strips
    // that one has drawn or never had, when the two could have waited
    // together: rows of one buffer, no bytes one reads and the other writes.
    Queue* before = g_busy;
    if (before && !before->Fits(q.setups[0], q.reach))
    {
        Finish();
        before = nullptr;
    }
    pool->Start(q, threads);
    g_busy = &q;
    g_fill = &q == &g_queues[0] ? &g_queues[1] : &g_queues[0];
    if (before && flushing)
    {
        g_prev = before; // Finish helps with both
        return;
    }
    if (before)
        pool->Finish(*before);
    Queue& filled = *g_fill;
    WaitUntil([&filled] { return filled.Unused(); });
    filled.Clear();
}

void Flush()
{
    Submit(true);
    Finish();
}

// Work split for the threads outside drawing (the picture composer).
struct Parts : Job
{
    void (*fn)(void* ctx, unsigned part) = nullptr;
    void* ctx                            = nullptr;

    Parts()
    {
        work = [](Job& j, unsigned part, Scratch&)
        {
            const Parts& p = static_cast<const Parts&>(j);
            p.fn(p.ctx, part);
        };
    }
} g_parts;

// Queues a triangle or sprite; false when it must be drawn now. `serial`
// names the prepared set-up d was copied from.
bool Enqueue(const Setup& d, uint32_t serial, const Reach& r, const Vertex* v, unsigned type, int y0, int y1,
             int64_t area)
{
    if (!g_fill->Ready())
        return false;
    const auto same = [&](const Queue& q)
    { return q.lastSerial == serial || std::memcmp(&q.setups[q.setupCount - 1], &d, sizeof(Setup)) == 0; };
    if (g_fill->count && (!g_fill->Fits(d, r) || (g_fill->setupCount == kSetupsMax && !same(*g_fill))))
    {
        Submit();
        if (!g_fill->Ready())
            return false;
    }
    Queue& q = *g_fill;
    if (!q.setupCount || !same(q))
        std::memcpy(&q.setups[q.setupCount++], &d, sizeof(Setup));
    q.lastSerial = serial;
    if (!q.Bin(q.count, y0, y1))
    {
        // Out of memory for the strip lists: what was filed is drawn first.
        for (int st = y0 >> kStripShift; st <= y1 >> kStripShift; ++st)
            if (q.binCount[st] && q.bin[st][q.binCount[st] - 1] == q.count)
                --q.binCount[st];
        Flush();
        return false;
    }
    PrefetchW(&q.items[std::min(q.count + 16, kQueueMax - 1)]);
    PrefetchW(&q.verts[std::min(q.vertCount + 8, kVertsMax - 1)]);
    const int n = type == 6 ? 2 : 3;
    Queued    e;
    for (int i = 0; i < n; ++i)
        e.v[i] = q.AddVertex(v, i, n);
    if (n == 2)
        e.v[2] = e.v[1];
    e.setup            = static_cast<uint8_t>(q.setupCount - 1);
    e.type             = static_cast<uint8_t>(type);
    e.y0               = static_cast<int16_t>(y0);
    e.y1               = static_cast<int16_t>(y1);
    q.items[q.count++] = e;
    q.reach.Add(r);
    q.y0 = q.count == 1 ? y0 : std::min(q.y0, y0);
    q.y1 = q.count == 1 ? y1 : std::max(q.y1, y1);
    q.area += area;
    q.fills = q.fills && d.fastFill;
    // Keep the workers fed: hand the queue over once they are free and it is
    // worth it, or when it is full.
    if (q.count == kQueueMax || (q.area >= (q.fills ? kBandMinFillArea : kBandMinArea) &&
                                 (!g_busy || g_busy->Done())))
        Submit();
    return true;
}

// The set-up of the last primitive drawn, and what it was decoded from: a
// primitive with the same attributes and kind, after no register write that
// feeds the set-up, no CLUT change and (when textured) no write to local
// memory since, has the same set-up.
struct Prepared
{
    Setup    d;
    uint64_t attrs;
    uint32_t setupGen, writeGen, clutGen, serial;
    bool     sprite;
} g_prepared;

// The pages a buffer's last marks covered. Marks are only looked at when a
// set-up is prepared (by the texture cache), so pages marked since the
// last one was prepared need no second mark.
struct Marked
{
    uint32_t serial = 0; // of the prepared set-up the marks were made under
    unsigned psm = 0, bp = 0, bw = 0;
    int      px0 = 0, px1 = -1, py0 = 0, py1 = -1;

    // Marks pixels [x0, x1] x [y0, y1] (inclusive, inside the scissor).
    void Mark(const Buffer& b, uint32_t prepared, unsigned bpsm, uint32_t bbp, uint32_t bbw, int x0, int y0, int x1,
              int y1)
    {
        const int ppx0 = x0 >> b.f->pageWShift, ppx1 = x1 >> b.f->pageWShift;
        const int ppy0 = y0 >> b.f->pageHShift, ppy1 = y1 >> b.f->pageHShift;
        if (serial == prepared && psm == bpsm && bp == bbp && bw == bbw && ppx0 >= px0 && ppx1 <= px1 &&
            ppy0 >= py0 && ppy1 <= py1)
            return;
        MarkRect(bpsm, bbp, bbw, x0, y0, x1 + 1, y1 + 1);
        *this = {prepared, bpsm, bbp, bbw, ppx0, ppx1, ppy0, ppy1};
    }
} g_markedFrame, g_markedZ;

} // namespace

void DrawPrimitive(const Vertex* v, unsigned type, uint64_t attrs)
{
    Prepared&  p      = g_prepared;
    const bool sprite = type == 6;
    if (p.setupGen != g_setupGen || p.attrs != attrs || p.sprite != sprite || p.clutGen != S().clutGeneration ||
        (p.d.tme && p.writeGen != g_writeGen))
    {
        Prepare(p.d, attrs);
        if (p.d.iip && !sprite)
            p.d.fastFill = false; // only sprites are always flat
        p.attrs    = attrs;
        p.sprite   = sprite;
        p.setupGen = g_setupGen;
        p.clutGen  = S().clutGeneration;
        p.writeGen = g_writeGen;
        ++p.serial;
    }
    Setup& d = p.d;
    d.apart  = false;
    if (!d.frameOk || d.ztst == 0 || d.scx0 > d.scx1 || d.scy0 > d.scy1)
        return;
    // Mark the pages the primitive can reach for the texture cache.
    const int nv   = type == 0 ? 1 : (type <= 2 || type == 6 ? 2 : 3);
    int32_t   minx = v[0].x, maxx = v[0].x, miny = v[0].y, maxy = v[0].y;
    for (int i = 1; i < nv; ++i)
    {
        minx = std::min(minx, v[i].x);
        maxx = std::max(maxx, v[i].x);
        miny = std::min(miny, v[i].y);
        maxy = std::max(maxy, v[i].y);
    }
    const int bx0 = std::max(d.scx0, FloorDiv(minx - d.ofx, 16)),
              bx1 = std::min(d.scx1, FloorDiv(maxx - d.ofx, 16) + 1);
    const int by0 = std::max(d.scy0, FloorDiv(miny - d.ofy, 16)),
              by1 = std::min(d.scy1, FloorDiv(maxy - d.ofy, 16) + 1);
    if (bx0 > bx1 || by0 > by1)
        return;
    g_markedFrame.Mark(d.frame, p.serial, d.framePsm, d.frameBp, d.frameBw, bx0, by0, bx1, by1);
    if (d.zWrite)
        g_markedZ.Mark(d.zbuf, p.serial, d.zPsm, d.zBp, d.frameBw, bx0, by0, bx1, by1);
    switch (type)
    {
    case 0:
    {
        Flush();
        const int px = FloorDiv(v[0].x - d.ofx + 8, 16), py = FloorDiv(v[0].y - d.ofy + 8, 16);
        DrawPixel(d, px, py, v[0], v[0].z, v[0].u / 16.0, v[0].v / 16.0, v[0].s, v[0].t, v[0].q, v[0].f);
        break;
    }
    case 1:
    case 2:
        Flush();
        DrawLine(d, v);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    {
        Reach r;
        d.apart = Bandable(d, bx1, by0, by1, r);
        // The marks just made cannot reach the texture's bytes: its decoded
        // levels stay as they were.
        if (d.apart)
            p.writeGen = g_writeGen;
        const int64_t area = static_cast<int64_t>(bx1 - bx0 + 1) * (by1 - by0 + 1);
        if (d.apart && HOST_GsThreads() > 1 && Enqueue(d, p.serial, r, v, type, by0, by1, area))
            break;
        Flush();
        if (type == 6)
            DrawSprite(d, v, g_scratch, Band{});
        else
            DrawTriangle(d, v, g_scratch, Band{});
        break;
    }
    default:
        break;
    }
}

void FlushDrawing() { Flush(); }

void RunParts(unsigned parts, void (*fn)(void* ctx, unsigned part), void* ctx)
{
    Flush();
    const unsigned threads = HOST_GsThreads();
    Pool*          pool    = threads > 1 && parts > 1 && parts <= kPartsMax ? ThePool(threads) : nullptr;
    if (!pool)
    {
        for (unsigned i = 0; i < parts; ++i)
            fn(ctx, i);
        return;
    }
    Parts& p = g_parts;
    WaitUntil([&p] { return p.Unused(); });
    p.fn    = fn;
    p.ctx   = ctx;
    p.parts = parts;
    p.span  = parts;
    for (unsigned i = 0; i < parts; ++i)
        p.key[i] = static_cast<uint8_t>(i);
    pool->Start(p, threads);
    pool->Finish(p);
}

bool g_scalarReference = false;

namespace
{
unsigned DetectVectorLevel()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}
const unsigned g_vectorLevelFound = DetectVectorLevel();
} // namespace

unsigned g_vectorLevel = g_vectorLevelFound;

} // namespace gs

void HOST_GsSetScalarReference(bool on)
{
    gs::Flush();
    gs::g_scalarReference = on;
}

void HOST_GsSetVectorLevel(unsigned level)
{
    gs::Flush();
    gs::g_vectorLevel = std::min(level, gs::g_vectorLevelFound);
}

unsigned HOST_GsVectorLevel() { return gs::g_vectorLevel; }

void HOST_GsSetThreads(unsigned n)
{
    gs::Flush();
    gs::g_threads = std::clamp(n, 1u, gs::kMaxThreads);
}

unsigned HOST_GsDefaultThreads()
{
    // Every core: the calling thread fills queues and draws beside the
    // workers, which sleep when there is nothing to draw. Past eight, a
    // frame's 28 strips of rows leave the threads little each.
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return std::clamp(static_cast<unsigned>(cores > 0 ? cores : 1), 1u, 8u);
}

unsigned HOST_GsThreads()
{
    if (!gs::g_threads)
        gs::g_threads = HOST_GsDefaultThreads();
    return gs::g_threads;
}
