// The GS model's register state, shared by the register front end, the
// transfers, the rasteriser and the display composer.
#pragma once

#include "host/allocator.h"
#include "host/gs.h"

#include <cstdint>

namespace gs
{

inline uint32_t Bits(uint64_t v, unsigned lo, unsigned n)
{
    return static_cast<uint32_t>((v >> lo) & ((1ull << n) - 1));
}

struct Vertex
{
    int32_t  x = 0, y = 0; // 12.4 primitive coordinates
    uint32_t z = 0;
    uint8_t  r = 0, g = 0, b = 0, a = 0x80;
    uint8_t  f = 0;
    float    q = 1.0f, s = 0.0f, t = 0.0f;
    int32_t  u = 0, v = 0; // 10.4 texel coordinates
};

// Registers that exist once per drawing context.
struct Context
{
    uint64_t tex0 = 0, clamp = 0, tex1 = 0, xyoffset = 0, miptbp1 = 0, miptbp2 = 0;
    uint64_t scissor = 0, alpha = 0, test = 0, fba = 0, frame = 0, zbuf = 0;
};

struct Transfer
{
    int      dir = 3; // 0 host->local, 1 local->host, 3 off
    unsigned bp = 0, bw = 0, psm = 0;
    unsigned sx = 0, sy = 0, w = 0, h = 0;
    unsigned x = 0, y = 0; // progress inside the area
    uint8_t  carry[4] = {};
    unsigned carried  = 0;
    uint32_t first = 0, last = 0; // local memory bytes an upload may write
};

struct State
{
    uint64_t regs[128] = {};
    Context  ctx[2];
    Vertex   cur;
    Vertex   queue[3];
    int      queued = 0;
    uint64_t prim = 0, prmode = 0;
    bool     prmodecont = true; // attributes from PRIM
    uint64_t texa = 0, fogcol = 0, dimx = 0, texclut = 0;
    bool     dthe = false, colclamp = true, pabe = false;
    uint32_t scanmsk = 0;
    float    packedQ = 1.0f;

    // The CLUT buffer: 512 halfwords. A 32-bit entry i keeps its low half at
    // [i] and its high half at [i + 256].
    uint16_t clut[512] = {};
    uint32_t cbp0 = 0, cbp1 = 0;
    uint32_t clutGeneration = 1;

    Transfer xfer;

    HostGsPrivRegs priv     = {};
    uint64_t       siglblid = 0;

    host::vector<uint8_t> picture = host::vector<uint8_t>(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);

    bool                           tracing = false;
    host::vector<HostGsTraceEntry> trace;
};

// The state, made on first use; S() is taken on every register write, so
// the made state is read through a plain pointer.
State&        MakeState();
extern State* g_state;
inline State& S() { return __builtin_expect(g_state != nullptr, 1) ? *g_state : MakeState(); }

// Moves on with every register write that can change how a primitive is
// drawn (everything but the vertex registers) and with every reset: a
// primitive with the same attributes and no such write since may reuse the
// last decoded set-up.
extern uint32_t g_setupGen;

// `loops` whole loops of a PACKED tag of ST (UV when uv), RGBAQ and XYZ2
// from the quadwords at q, as single descriptors write them; `latched` is
// the Q that ST writes latch and RGBAQ takes.
void WriteVertices(bool uv, const uint32_t* q, unsigned loops, uint32_t& latched);
// `loops` A+D quadwords from q, each writing its register.
void WriteAd(const uint32_t* q, unsigned loops);

// The scalar reference path, when set, draws every span one pixel at a
// time: the vectorised path must match it byte for byte.
extern bool     g_scalarReference;
extern unsigned g_vectorLevel; // 0: SSE2, 1: AVX2 too, 2: AVX-512 too
// Drawing (gs_queue.cpp). Primitives may wait in a queue for the drawing
// threads: FlushDrawing draws them, and must come before anything else reads
// or writes local memory or changes a decoded texture or the resolved CLUT
// (but for work QueueWork puts in order among the queues).
void DrawPrimitive(const Vertex* v, unsigned type, uint64_t attrs);
void FlushDrawing();
// The number of the queue the last queued primitive went into;
// QueuedSince(mark) tells whether that queue or one before it may still
// draw. QueuedWrites tells whether a waiting primitive may write local
// memory bytes [start, end); QueuedReads whether one reads them from memory
// as it is drawn (not from a decoded copy).
uint32_t QueueMark();
bool     QueuedSince(uint32_t mark);
bool     QueuedWrites(uint32_t start, uint32_t end);
bool     QueuedReads(uint32_t start, uint32_t end);
// Draws the queued primitives that write bytes [start, end) or read them
// from memory, and those queued before them; later ones may go on.
// QueuedReaching tells whether there are any.
void DrawQueuedReaching(uint32_t start, uint32_t end);
bool QueuedReaching(uint32_t start, uint32_t end);
// What the filling queue holds: it changes when the queue takes anything or
// is handed over, so work QueueWork just put there may still grow while it
// stays the same.
uint64_t QueueFillState();
// Draws the queues up to number `mark` (as QueuedSince) and those writing
// bytes [start, end); later ones may go on.
void DrawQueuedFor(uint32_t mark, uint32_t start, uint32_t end);
// Draws what is queued, then runs fn(ctx, part) for every part below
// `parts` on the drawing threads and this one, in any order; returns when
// all are done.
void RunParts(unsigned parts, void (*fn)(void* ctx, unsigned part), void* ctx);
// Queues fn(ctx, part) for every part below `parts` (at most 128) to run on
// the drawing threads once what was queued before is drawn, and before
// anything queued after; it reads local memory bytes [start, end) and
// costs about `cost` pixels. The filling queue goes first when it may read
// what the work changes (queued since `mark`, as QueuedSince) or writes
// those bytes. When `writes`, the work writes those bytes instead (an
// upload), after everything queued before that reaches them. It runs after
// the queues handed over up to `after` too (they may load what it writes),
// and, when `fillLoads`, after the filling queue should that be handed over
// first; else ahead of the filling queue's primitives. Returns the number to
// give QueuedSince for it, or 0 when it cannot be queued (the caller flushes
// and does the work itself).
uint32_t QueueWork(unsigned parts, int64_t cost, void (*fn)(void* ctx, unsigned part), void* ctx, uint32_t start,
                   uint32_t end, uint32_t mark, bool writes = false, uint32_t after = 0, bool fillLoads = false);
// Hands the filling queue to the drawing threads now, though it holds
// queued work alone; this thread goes on.
void HandOverQueued();

// CLUT loads triggered by TEX0 / TEX2 (gs_texture.cpp).
void LoadClut(uint64_t tex0);

// Transfers (gs_transfer.cpp).
void     StartTransfer(unsigned dir);
void     WriteImage(const uint8_t* data, unsigned bytes);
unsigned ReadImage(uint8_t* out, unsigned bytes);

} // namespace gs
