// What the rasteriser's files share: the drawing set-up, a span's input,
// the drawing threads' working arrays, the buffers' row addressing and the
// queue of rows for the common-state span, with the few functions that
// pass between primitive set-up (gs_raster.cpp), the pixel pipeline
// (gs_spans.cpp, gs_span_vec.cpp, gs_paired.cpp, gs_copy.cpp) and the
// drawing threads and queues (gs_queue.cpp).
#pragma once

#include "host/machine/gs_memory.h"
#include "host/machine/gs_state.h"
#include "host/machine/gs_texture.h"

#include <algorithm>
#include <cstdint>

namespace gs
{

constexpr int kMaxSpan = 2048;
constexpr int kPad     = 16; // vector loops may run up to 15 lanes past n
constexpr int kLead    = 16; // groups start and end up to 7 lanes around a span, row pairs' up to 15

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
// and clamped), or texture alone. The forms after those fix every flag
// (see PairFlag) of a state that scenes draw often.
enum class Form : uint8_t
{
    Any,
    Full,
    Plain,
    AlphaFill,      // flat colour through a frame mask (destination alpha)
    Glow,           // modulated, alpha-tested and blended over the frame, no depth
    GlowMasked,     // the same through a frame mask and the destination alpha test
    Decal,          // decal texture under a depth test, blended over the frame
    DepthFill,      // colour and depth written through a frame mask, the destination alpha test, FBA
    DepthOnly,      // depth written, the whole frame masked, the destination alpha test
    FullMasked,     // the usual state through a frame mask, the destination alpha test, FBA
    Usual,          // the usual state with GEQUAL and (Cs - Cd) * As + Cd
    Over,           // modulated, depth-tested (not written) and blended over the frame
    OverRgb,        // modulated colour only, blended over the frame, no depth
    ShadedGlow,     // untextured, alpha-tested and blended over the frame, no depth
    DepthTexture,   // modulated and depth-tested, nothing else
    FixBlend,       // colour only, blended by FIX, no depth
    DepthBlend,     // modulated, depth-tested and blended by source alpha (not over the frame)
    MaskedTexture,  // modulated through a frame mask, the destination alpha test, FBA
    TexDepth,       // modulated, depth-tested (GEQUAL) and -written, nothing else
    TexDepthTested, // the same, alpha-tested
    UsualOpaque,    // the usual state without the alpha test
    GlowRgb,        // modulated colour only, alpha-tested and blended over the frame, no depth
    TexRgb,         // modulated colour only, nothing else
    TexModulated,   // modulated, nothing else
    TexZWrite,      // modulated colour only, depth written untested
    UsualFba,       // the usual state with FBA
};
constexpr int kForms = 26;

// What the common-state span tests, one bit a flag; a flag is set only where
// the span reads it (the texture function's only when textured, and so on),
// so that a state has one word.
enum PairFlag : uint32_t
{
    kPfTex       = 1u << 0,
    kPfZRead     = 1u << 1,
    kPfZWrite    = 1u << 2,
    kPfAte       = 1u << 3,
    kPfAbe       = 1u << 4,
    kPfNeedDst   = 1u << 5,
    kPfDecal     = 1u << 6,
    kPfHighlight = 1u << 7,
    kPfTcc       = 1u << 8,  // decal: the texel's alpha
    kPfModA      = 1u << 9,  // the texel's alpha modulates
    kPfAlphaEq   = 1u << 10, // the alpha test compares for equality
    kPfFail      = 1u << 11, // a failed alpha test still writes frame or depth
    kPfKeepA     = 1u << 12,
    kPfZGe       = 1u << 13, // depth GEQUAL (else GREATER)
    kPfZTop      = 1u << 14, // depth bits above 24 are kept
    kPfOverDst   = 1u << 15,
    kPfByAs      = 1u << 16, // the blend's C is the source alpha
    kPfByAd      = 1u << 17, // the blend's C is the frame's alpha
    kPfPabe      = 1u << 18,
    kPfDthe      = 1u << 19,
    kPfColclamp  = 1u << 20, // read only with blend or dither
    kPfFba       = 1u << 21,
    kPfMasked    = 1u << 22,
    kPfDate      = 1u << 23,
};

// The common-state span's per-primitive constants as 32-bit lane patterns
// (colour lanes hold red-blue or green-alpha halves), worked out once per
// primitive.
struct PairConsts
{
    uint32_t mulSel, mulConst, addAlpha;                           // texture function
    uint32_t aK, aInvert, failFb, failZ;                           // alpha test
    uint32_t ksRb, kdRb, msRb, mdRb, ksGa, kdGa, msGa, mdGa, fix8; // alpha formula
    uint32_t fba, zLow, zTop;
    uint32_t fbKeep; // frame bits the mask keeps
    bool     alphaEq, keepA, zWide;
    bool     overDst; // the alpha formula is (Cs - Cd) * C + Cd
    bool     lined;   // frame and depth (if any) in lined layouts of one page shape
    Form     form;
    uint32_t flags; // PairFlag bits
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

    bool       needDst;
    bool       fastFill;
    bool       framePaired; // frame in words whose even-odd pixel pairs are adjacent
    bool       depthPaired; // the same of the depth buffer
    bool       apart;       // frame, depth and texture bytes cannot meet: spans may run in one pass
    bool       copy;        // pixels are their texels (decal; no fog, test, blend, dither or depth)
    bool       usual;       // the one-pass spans may take their common-state form
    PairConsts pairs;       // its constants
};

struct SpanIn
{
    int      x, y, n;
    int32_t  r, g, b, a, f, dr, dg, db, da, df; // 16.16
    double   z, dz;
    float    s, t, q, ds, dt, dq; // ST and Q
    float    u, v, du, dv;        // texels (UV)
    bool     direct;              // pixel (x, y) reads texel (x + tu, y + tv) from memory (OneToOne)
    int      tu, tv;
    bool     flat; // every pixel samples texel, the same colour (a triangle's FlatTexture)
    uint32_t texel;
};

// A row waiting for the common-state span: where it lies, its colour,
// depth and texture coordinates (u, v or s, t, q) at its first pixel, and
// where its texels start in Scratch::tex.
struct RowSpan
{
    int     x, y, n, at;
    int32_t r, g, b, a;
    double  z;
    float   s, t, q;
};
constexpr int kRowsMax = 64;

// One drawing thread's working arrays.
struct alignas(16) Scratch
{
    uint32_t fOff[kMaxSpan + kPad], zOff[kMaxSpan + kPad], zv[kMaxSpan + kPad], dst[kMaxSpan + kPad],
        tex[kLead + kMaxSpan + kLead];
    int32_t  R[kMaxSpan + kPad], G[kMaxSpan + kPad], B[kMaxSpan + kPad], A[kMaxSpan + kPad];
    float    U[kMaxSpan + kPad], V[kMaxSpan + kPad], Q[kMaxSpan + kPad];
    uint8_t  flags[kMaxSpan + kPad];
    RowSpan  rows[kRowsMax];
    int      rowCount, texUsed;
    unsigned kind;     // what draws: 0 triangle, 2 sprite, 4 line or point; + 1 textured
    uint64_t drawn[6]; // pixels by kind
    float    rowU[kMaxSpan + kPad], rowV[kMaxSpan + kPad], rowQ[kMaxSpan + kPad]; // queued rows' coordinates
    // Queued rows of one flat texel read it here: filled once for the
    // primitives that follow with the same texel, not at every flush.
    uint32_t flatTex[kLead + kMaxSpan + kLead];
    uint32_t flatTexel;  // what flatTex holds
    int      flatFilled; // how many of its entries, from the first
};
extern Scratch g_scratch; // the calling thread's

inline uint32_t To16(uint32_t c)
{
    return ((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10) | ((c >> 31) << 15);
}

// A 32-bit lane holding lo in its low half and hi in its high half.
inline uint32_t Halves(int lo, int hi)
{
    return (static_cast<uint32_t>(lo) & 0xFFFF) | (static_cast<uint32_t>(hi) << 16);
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
        int32_t       q = a32 / b32;
        if (a32 % b32 != 0 && a32 < 0)
            --q;
        return q;
    }
    int64_t q = a / b;
    if ((a % b) != 0 && a < 0)
        --q;
    return static_cast<int32_t>(q);
}

// Whether a triangle or sprite whose corners lie within [minx, maxx] x
// [miny, maxy] (12.4, before the offset) has no pixel centre inside the
// scissor: its rows and columns run from the first centre at or past the
// least corner to before the first at or past the greatest, so it draws
// nothing.
inline bool NoPixels(const Setup& d, int32_t minx, int32_t maxx, int32_t miny, int32_t maxy)
{
    const auto ceil16 = [](int64_t a) { return static_cast<int>((a + 15) >> 4); };
    return std::max(ceil16(minx - d.ofx), d.scx0) >= std::min(ceil16(maxx - d.ofx), d.scx1 + 1) ||
           std::max(ceil16(miny - d.ofy), d.scy0) >= std::min(ceil16(maxy - d.ofy), d.scy1 + 1);
}

// Primitive set-up (gs_raster.cpp).
void Prepare(Setup& d, uint64_t attrs);
void DrawTriangle(const Setup& d, const Vertex* vin, Scratch& w, Band band);
void DrawSprite(const Setup& d, const Vertex* v, Scratch& w, Band band);
// Whether the sprite maps its pixels to texels one to one, nearest and
// inside level 0, so that pixel (x, y) samples texel (x + tu, y + tv)
// whatever the sampler; its texels are then read from memory as it is when
// the pixel is drawn (ReadTexels), with no decoded copy.
bool OneToOne(const Setup& d, const Vertex* v, int& tu, int& tv);
// Whether such a sprite's texel for each pixel is held in that pixel's own
// frame unit (a pass reading the frame it draws, in place): each texel is
// then read before its one write.
bool InPlace(const Setup& d, int tu, int tv);
void DrawPixel(const Setup& d, int px, int py, const Vertex& c, double z, double u, double v, double s, double t,
               double q, double f, Scratch& w);
void DrawLine(const Setup& d, const Vertex* v, Scratch& w, Band band);

// The pixel pipeline (gs_spans.cpp): one span through every step.
void DrawSpan(const Setup& d, const SpanIn& in, Scratch& w);
// Rows [in.y, y1) (in.y and y1 even) of a plain fill (d.fastFill) of flat
// depth over the same pixels, as DrawSpan draws each: where both buffers
// keep a row pair's aligned groups of eight in shared 64-byte lines, those
// lines are stored whole.
void FillPairs(const Setup& d, const SpanIn& in, Scratch& w, int y1);
// A span of a sprite reading its texels from memory (in.direct) in the
// copy state (gs_copy.cpp), not row-wise, on rows [in.y, in.y + rows): its texels go to
// the frame as they are.
void CopySpan(const Setup& d, const SpanIn& in, Scratch& w, int rows = 1);

namespace vec
{
// A span's texture coordinates (gs_raster.cpp).
void Coordinates(const Setup& d, const SpanIn& in, float* u, float* v, float* q, int n);
// The same of queued rows, one after another from each row's at (in holds
// the primitive's slopes): in one call, not one a row.
void RowCoordinates(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, float* u, float* v, float* q);

// The common-state span of queued rows (gs_paired.cpp), by vector width,
// then whether depth is flat along rows, then form.
using PairedFn = void (*)(const Setup&, const SpanIn&, const RowSpan*, int, const uint32_t*);
extern const PairedFn kPaired[3][2][kForms];
// The state's PairFlag bits and the form that fixes most of them, from the
// other constants (set first).
void ChooseForm(const Setup& d, PairConsts& p);
} // namespace vec

// Whether a primitive's rows go to the common-state span together: its
// rows are queued with QueueRow and drawn by FlushRows, which must come
// before the primitive's drawing ends.
inline bool Rowwise(const Setup& d) { return d.usual && d.apart && !d.fastFill && !g_scalarReference; }

// The queued rows' texels when every one is `texel` (the groups' lanes
// around the rows included).
inline const uint32_t* FlatTexels(Scratch& w, uint32_t texel)
{
    if (w.flatTexel != texel)
    {
        w.flatTexel  = texel;
        w.flatFilled = 0;
    }
    const int need = kLead + w.texUsed + kLead;
    if (w.flatFilled < need)
    {
        std::fill(w.flatTex + w.flatFilled, w.flatTex + need, texel);
        w.flatFilled = need;
    }
    return w.flatTex + kLead;
}

// Under the destination alpha test, drops the queued rows none of whose
// frame words pass it (they would draw nothing) and packs the rest's
// texels; returns how many are left.
int DropDateFailures(const Setup& d, Scratch& w);

// runs and centres: see SampleSpan. UV coordinates are bounded: a queued
// pixel lies in its primitive, where they lie between its corners' (below
// 1,024).
inline void FlushRows(const Setup& d, const SpanIn& in, Scratch& w, bool runs = true, bool centres = false)
{
    if (!w.rowCount)
        return;
    // Passes through a mask drawn in the frame's alpha leave most rows
    // undrawn: theirs are the texels not to sample.
    if (d.date && d.tme && !in.flat && !DropDateFailures(d, w))
    {
        w.texUsed = 0;
        return;
    }
    const uint32_t* tex = w.tex + kLead;
    if (in.direct)
        for (int i = 0; i < w.rowCount; ++i)
        {
            const RowSpan& r = w.rows[i];
            ReadTexels(d.tex, r.x + in.tu, r.y + in.tv, r.n, w.tex + kLead + r.at);
        }
    else if (in.flat)
        tex = FlatTexels(w, in.texel);
    else if (d.tme)
    {
        // Q is read only for the level of detail.
        vec::RowCoordinates(d, in, w.rows, w.rowCount, w.rowU, w.rowV, d.tex.needLod ? w.rowQ : nullptr);
        SampleSpan(d.tex, w.texUsed, w.rowU, w.rowV, w.rowQ, w.tex + kLead, runs, d.fst, centres);
    }
    vec::kPaired[std::min(g_vectorLevel, 2u)][in.dz == 0.0][static_cast<int>(d.pairs.form)](d, in, w.rows, w.rowCount,
                                                                                            tex);
    w.rowCount = 0;
    w.texUsed  = 0;
}

// Queues a span of a primitive drawn row-wise, in holding its row's values
// and the primitive's slopes. Its texture coordinates follow the rows
// queued before it, so that the texels of all are worked out and sampled
// in one call each.
__attribute__((always_inline)) inline void QueueRow(const Setup& d, const SpanIn& in, Scratch& w, bool runs = true,
                                                    bool centres = false)
{
    if (in.n <= 0 || (d.scanmsk >= 2 && ((in.y & 1) == static_cast<int>(d.scanmsk - 2))))
        return;
    w.drawn[w.kind] += static_cast<unsigned>(in.n);
    if (w.rowCount == kRowsMax || w.texUsed + in.n > kMaxSpan)
        FlushRows(d, in, w, runs, centres);
    const int at = w.texUsed, n = in.n;
    w.rows[w.rowCount++] = {in.x, in.y, n, at, in.r, in.g, in.b, in.a, in.z, d.fst ? in.u : in.s, d.fst ? in.v : in.t,
                            in.q};
    w.texUsed            = at + n;
}

} // namespace gs
