// Register front end: general-purpose and privileged register writes, the
// vertex queue and its drawing kicks, PACKED decoding and the trace.
#include "host/gs.h"

#include "host/machine/gs_front.h"
#include "host/machine/gs_memory.h"
#include "host/machine/gs_state.h"

#include <cstddef>
#include <cstring>
#include <emmintrin.h>

namespace gs
{

State* g_state = nullptr;

State& MakeState()
{
    static State* s = HOST_New<State>();
    g_state         = s;
    return *s;
}

uint32_t g_setupGen = 1;

namespace
{

// Registers whose writes leave the drawing set-up as it was: vertex data,
// and PRIM, whose attributes are compared with each primitive's.
constexpr uint64_t kKeepSetup = (1ull << GS_PRIM) | (1ull << GS_RGBAQ) | (1ull << GS_ST) | (1ull << GS_UV) |
                                (1ull << GS_XYZF2) | (1ull << GS_XYZ2) | (1ull << GS_FOG) | (1ull << GS_XYZF3) |
                                (1ull << GS_XYZ3);

// The register writes store neighbouring fields of the vertex at once.
static_assert(sizeof(Vertex) == 40 && offsetof(Vertex, y) == 4 && offsetof(Vertex, z) == 8 &&
              offsetof(Vertex, r) == 12 && offsetof(Vertex, f) == 16 && offsetof(Vertex, q) == 20 &&
              offsetof(Vertex, s) == 24 && offsetof(Vertex, u) == 32);
static_assert(offsetof(Vertex, g) == offsetof(Vertex, r) + 1 && offsetof(Vertex, b) == offsetof(Vertex, r) + 2 &&
              offsetof(Vertex, a) == offsetof(Vertex, r) + 3 && offsetof(Vertex, t) == offsetof(Vertex, s) + 4 &&
              offsetof(Vertex, v) == offsetof(Vertex, u) + 4);

// Vertices a primitive needs, by PRIM type (7 is reserved).
const int kVerticesNeeded[8] = {1, 2, 2, 3, 3, 3, 2, 0};

float AsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool g_drawing = true;

void Record(unsigned addr, uint64_t data)
{
    State& s = S();
    if (s.tracing)
        s.trace.push_back({addr, data});
}

// Draws the primitive whose last vertex was just kicked and moves the
// vertices strips and fans keep. Kept out of the register write, whose
// other registers then save no registers of the caller's.
__attribute__((noinline)) void Complete(State& s, unsigned type, bool draw)
{
    if (draw && g_drawing)
        DrawPrimitive(s.queue, type, s.prmodecont ? s.prim : s.prmode);
    switch (type)
    {
    case 2: // line strip
        s.queue[0] = s.queue[1];
        s.queued   = 1;
        break;
    case 4: // triangle strip
        s.queue[0] = s.queue[1];
        s.queue[1] = s.queue[2];
        s.queued   = 2;
        break;
    case 5: // fan keeps its first vertex
        s.queue[1] = s.queue[2];
        s.queued   = 2;
        break;
    default:
        s.queued = 0;
        break;
    }
}

// A vertex kick: the new coordinates go to the current vertex and, with
// the rest of it, to the vertex queue; a primitive that has its vertices is
// drawn. Inlined into the register write, the state passed down: a vertex
// costs a few calls fewer.
__attribute__((always_inline)) inline void KickXyz(State& s, uint64_t data, bool withFog, bool draw)
{
    const int32_t  x    = static_cast<int32_t>(Bits(data, 0, 16));
    const int32_t  y    = static_cast<int32_t>(Bits(data, 16, 16));
    const uint32_t z    = withFog ? static_cast<uint32_t>(Bits(data, 32, 24)) : static_cast<uint32_t>(data >> 32);
    const uint8_t  f    = withFog ? static_cast<uint8_t>(Bits(data, 56, 8)) : s.cur.f;
    const unsigned type = Bits(s.prim, 0, 3);
    const int      need = kVerticesNeeded[type];
    if (need != 0)
    {
        // Read field by field in the widths the register writes stored
        // them with, the new coordinates from registers: the vertex's
        // colour, ST and UV were most likely written just before, and a
        // wider load over several of those stores would wait for them.
        // Stored whole, 16, 16 and 8 bytes, the widths its readers load
        // it in (the queue's copy and compare) soon after.
        const Vertex& c = s.cur;
        uint32_t      rgba, qbits;
        uint64_t      st, uv;
        std::memcpy(&rgba, &c.r, 4);
        std::memcpy(&qbits, &c.q, 4);
        std::memcpy(&st, &c.s, 8);
        asm("" : "+r"(st)); // kept apart from the UV load, not one 16-byte load over both
        std::memcpy(&uv, &c.u, 8);
        const uint64_t xy = static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
        const uint64_t zc = z | (static_cast<uint64_t>(rgba) << 32);
        const uint64_t fq = f | (static_cast<uint64_t>(qbits) << 32);
        uint8_t* const q  = reinterpret_cast<uint8_t*>(&s.queue[s.queued++]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q),
                         _mm_set_epi64x(static_cast<int64_t>(zc), static_cast<int64_t>(xy)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16),
                         _mm_set_epi64x(static_cast<int64_t>(st), static_cast<int64_t>(fq)));
        std::memcpy(q + 32, &uv, 8);
    }
    s.cur.x = x;
    s.cur.y = y;
    s.cur.z = z;
    s.cur.f = f;
    if (need != 0 && s.queued >= need)
        Complete(s, type, draw);
}

void WriteTex0(int c, uint64_t data)
{
    State& s      = S();
    s.ctx[c].tex0 = data;
    LoadClut(data);
}

__attribute__((always_inline)) inline void WriteReg(State& s, unsigned addr, uint64_t data)
{
    addr &= 0x7F;
    s.regs[addr] = data;
    if (addr >= 64 || !((kKeepSetup >> addr) & 1))
        ++g_setupGen;
    switch (addr)
    {
    case GS_PRIM:
        s.prim   = data & 0x7FF;
        s.queued = 0;
        break;
    // The current vertex's fields are stored in the widths KickXyz loads.
    case GS_RGBAQ:
    {
        const uint32_t rgba = static_cast<uint32_t>(data); // r, g, b, a in that order
        std::memcpy(&s.cur.r, &rgba, 4);
        s.cur.q = AsFloat(static_cast<uint32_t>(data >> 32));
        break;
    }
    case GS_ST: // s, then t
        std::memcpy(&s.cur.s, &data, 8);
        break;
    case GS_UV:
    {
        const uint64_t uv = Bits(data, 0, 14) | (static_cast<uint64_t>(Bits(data, 16, 14)) << 32); // u, then v
        std::memcpy(&s.cur.u, &uv, 8);
        break;
    }
    case GS_FOG:
        s.cur.f = static_cast<uint8_t>(data >> 56);
        break;
    case GS_XYZF2:
        KickXyz(s, data, true, true);
        break;
    case GS_XYZ2:
        KickXyz(s, data, false, true);
        break;
    case GS_XYZF3:
        KickXyz(s, data, true, false);
        break;
    case GS_XYZ3:
        KickXyz(s, data, false, false);
        break;
    case GS_TEX0_1:
    case GS_TEX0_2:
        WriteTex0(addr - GS_TEX0_1, data);
        break;
    case GS_TEX2_1:
    case GS_TEX2_2:
    {
        // TEX2 replaces the format and CLUT fields of TEX0 (PSM, CBP..CLD).
        const int      c       = addr - GS_TEX2_1;
        const uint64_t fromNew = (63ull << 20) | (~0ull << 37);
        WriteTex0(c, (s.ctx[c].tex0 & ~fromNew) | (data & fromNew));
        break;
    }
    case GS_CLAMP_1:
    case GS_CLAMP_2:
        s.ctx[addr - GS_CLAMP_1].clamp = data;
        break;
    case GS_TEX1_1:
    case GS_TEX1_2:
        s.ctx[addr - GS_TEX1_1].tex1 = data;
        break;
    case GS_XYOFFSET_1:
    case GS_XYOFFSET_2:
        s.ctx[addr - GS_XYOFFSET_1].xyoffset = data;
        break;
    case GS_PRMODECONT:
        s.prmodecont = (data & 1) != 0;
        break;
    case GS_PRMODE:
        s.prmode = data & 0x7F8;
        break;
    case GS_TEXCLUT:
        s.texclut = data;
        break;
    case GS_SCANMSK:
        s.scanmsk = Bits(data, 0, 2);
        break;
    case GS_MIPTBP1_1:
    case GS_MIPTBP1_2:
        s.ctx[addr - GS_MIPTBP1_1].miptbp1 = data;
        break;
    case GS_MIPTBP2_1:
    case GS_MIPTBP2_2:
        s.ctx[addr - GS_MIPTBP2_1].miptbp2 = data;
        break;
    case GS_TEXA:
        s.texa = data;
        ++s.clutGeneration;
        break;
    case GS_FOGCOL:
        s.fogcol = data;
        break;
    case GS_SCISSOR_1:
    case GS_SCISSOR_2:
        s.ctx[addr - GS_SCISSOR_1].scissor = data;
        break;
    case GS_ALPHA_1:
    case GS_ALPHA_2:
        s.ctx[addr - GS_ALPHA_1].alpha = data;
        break;
    case GS_DIMX:
        s.dimx = data;
        break;
    case GS_DTHE:
        s.dthe = (data & 1) != 0;
        break;
    case GS_COLCLAMP:
        s.colclamp = (data & 1) != 0;
        break;
    case GS_TEST_1:
    case GS_TEST_2:
        s.ctx[addr - GS_TEST_1].test = data;
        break;
    case GS_PABE:
        s.pabe = (data & 1) != 0;
        break;
    case GS_FBA_1:
    case GS_FBA_2:
        s.ctx[addr - GS_FBA_1].fba = data;
        break;
    case GS_FRAME_1:
    case GS_FRAME_2:
        s.ctx[addr - GS_FRAME_1].frame = data;
        break;
    case GS_ZBUF_1:
    case GS_ZBUF_2:
        s.ctx[addr - GS_ZBUF_1].zbuf = data;
        break;
    case GS_TRXDIR:
        StartTransfer(Bits(data, 0, 2));
        break;
    case GS_HWREG:
        WriteImage(reinterpret_cast<const uint8_t*>(&data), 8);
        break;
    case GS_SIGNAL:
    {
        FlushDrawing(); // the events tell the game the drawing before them is done
        const uint32_t mask = static_cast<uint32_t>(data >> 32);
        const uint32_t lo   = static_cast<uint32_t>(s.siglblid);
        s.siglblid          = (s.siglblid & ~0xFFFFFFFFull) | ((lo & ~mask) | (static_cast<uint32_t>(data) & mask));
        s.priv.csr |= GS_CSR_SIGNAL;
        break;
    }
    case GS_FINISH:
        FlushDrawing();
        s.priv.csr |= GS_CSR_FINISH;
        break;
    case GS_LABEL:
    {
        FlushDrawing();
        const uint64_t mask = (data >> 32) << 32;
        s.siglblid          = (s.siglblid & ~mask) | ((data << 32) & mask);
        break;
    }
    default:
        break;
    }
}

void ResetDrawing()
{
    State& s  = S();
    s.tracing = false;
    s.trace.clear();
    HostGsPrivRegs        priv = {};
    host::vector<uint8_t> picture;
    picture.swap(s.picture);
    const uint32_t clutGeneration = s.clutGeneration;
    s                             = State();
    s.priv                        = priv;
    // Keep counting, so a CLUT resolved before the reset is never taken
    // for one loaded after it.
    s.clutGeneration = clutGeneration + 1;
    ++g_setupGen;
    std::memset(picture.data(), 0, picture.size());
    s.picture.swap(picture);
}

} // namespace
} // namespace gs

using namespace gs;

namespace
{
// Register `which` of p, or null for one there is none of.
unsigned long long* PrivField(HostGsPrivRegs& p, unsigned which)
{
    switch (which)
    {
    case GS_PRIV_PMODE:
        return &p.pmode;
    case GS_PRIV_SMODE1:
        return &p.smode1;
    case GS_PRIV_SMODE2:
        return &p.smode2;
    case GS_PRIV_DISPFB1:
        return &p.dispfb1;
    case GS_PRIV_DISPLAY1:
        return &p.display1;
    case GS_PRIV_DISPFB2:
        return &p.dispfb2;
    case GS_PRIV_DISPLAY2:
        return &p.display2;
    case GS_PRIV_BGCOLOR:
        return &p.bgcolor;
    case GS_PRIV_CSR:
        return &p.csr;
    case GS_PRIV_IMR:
        return &p.imr;
    default:
        return nullptr;
    }
}

// The display registers as the game last wrote them: read without waiting
// for the front thread, which alone changes the events in CSR.
HostGsPrivRegs  g_privSeen;
bool            g_privSeenSet = false;
HostGsPrivRegs& PrivSeen()
{
    if (!g_privSeenSet)
    {
        gs::FrontSync();
        g_privSeen    = S().priv;
        g_privSeenSet = true;
    }
    return g_privSeen;
}
} // namespace

void HOST_GsReset()
{
    gs::FrontSync();
    FlushDrawing();
    ResetDrawing();
    std::memset(Mem(), 0, kMemBytes);
    MarkAll();
    g_privSeenSet = false;
}

void HOST_GsSetDrawing(bool on)
{
    gs::FrontSync();
    g_drawing = on;
}
bool HOST_GsDrawing() { return g_drawing; }

namespace gs
{
namespace
{
// Apart from the common write, which then calls nothing before its end and
// keeps nothing across a call.
__attribute__((noinline, cold)) void WriteTraced(State& s, unsigned addr, uint64_t data)
{
    s.trace.push_back({addr & 0x7F, data});
    WriteReg(s, addr, data);
}
} // namespace

namespace
{
// PACKED vertex loops of ST (UV when kUv), RGBAQ and XYZ2 (XYZ3 with ADC),
// each register decoded as a single descriptor is and written in order.
// The loop stays here, not a call a vertex: the state and the packet stay
// in registers, saved once a run rather than at every vertex.
template <bool kUv, bool kTraced> void VertexLoops(State& s, const uint32_t* q, unsigned loops, uint32_t& latched)
{
    uint32_t qbits = latched;
    for (unsigned i = 0; i < loops; ++i, q += 12)
    {
        uint64_t coords;
        if constexpr (kUv)
            coords = (q[0] & 0x3FFF) | ((q[1] & 0x3FFF) << 16);
        else
        {
            qbits  = q[2];
            coords = q[0] | (static_cast<uint64_t>(q[1]) << 32);
        }
        const uint32_t* c     = q + 4;
        const uint32_t* x     = q + 8;
        const uint64_t  rgbaq = ((c[0] & 0xFF) | ((c[1] & 0xFF) << 8) | ((c[2] & 0xFF) << 16) | ((c[3] & 0xFF) << 24)) |
                               (static_cast<uint64_t>(qbits) << 32);
        const uint64_t xyz     = (x[0] & 0xFFFF) | ((x[1] & 0xFFFF) << 16) | (static_cast<uint64_t>(x[2]) << 32);
        const unsigned xyzAddr = (x[3] & 0x8000) ? GS_XYZ3 : GS_XYZ2;
        if constexpr (kTraced)
        {
            WriteTraced(s, kUv ? GS_UV : GS_ST, coords);
            WriteTraced(s, GS_RGBAQ, rgbaq);
            WriteTraced(s, xyzAddr, xyz);
        }
        else
        {
            WriteReg(s, kUv ? GS_UV : GS_ST, coords);
            WriteReg(s, GS_RGBAQ, rgbaq);
            if (xyzAddr == GS_XYZ3)
                WriteReg(s, GS_XYZ3, xyz);
            else
                WriteReg(s, GS_XYZ2, xyz);
        }
    }
    latched = qbits;
}

// The same loops put together as queue entries straight from the packet's
// words, leaving what the register writes would: the current vertex, the
// registers, the queue and the primitives drawn. Lists and sprites draw
// from here; strips and fans go through Complete for the vertices kept.
template <bool kUv> void QueueLoops(State& s, const uint32_t* q, unsigned loops, uint32_t& latched)
{
    const unsigned type = Bits(s.prim, 0, 3);
    const int      need = kVerticesNeeded[type];
    if (need == 0 || loops == 0)
        return VertexLoops<kUv, false>(s, q, loops, latched);
    const uint64_t attrs = s.prmodecont ? s.prim : s.prmode;
    const bool     keeps = type == 2 || type == 4 || type == 5;
    const bool     draws = g_drawing;
    uint32_t       qbits = latched;
    // What the packet leaves as it was: fog, and ST and Q or UV.
    uint64_t st, uv;
    std::memcpy(&st, &s.cur.s, 8);
    std::memcpy(&uv, &s.cur.u, 8);
    const __m128i keepF = _mm_cvtsi32_si128(s.cur.f);
    const __m128i fqst =
        _mm_set_epi64x(static_cast<int64_t>(st), static_cast<int64_t>(s.cur.f | (uint64_t{qbits} << 32)));
    const __m128i   xyMask  = _mm_set_epi32(0, -1, 0xFFFF, 0xFFFF);
    const __m128i   cMask   = _mm_set_epi32(-1, 0, 0, 0);
    const __m128i   byte    = _mm_set1_epi32(0xFF);
    const __m128i   uvMask  = _mm_set_epi32(0, 0, 0x3FFF, 0x3FFF);
    int             queued  = s.queued;
    unsigned        last[2] = {loops, loops}; // the last XYZ2 and XYZ3 loops
    const uint32_t* first   = q;
    for (unsigned i = 0; i < loops; ++i, q += 12)
    {
        const __m128i  t  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i  c  = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 4)), byte);
        const __m128i  x  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8));
        const __m128i  c8 = _mm_packus_epi16(_mm_packs_epi32(c, c), _mm_packs_epi32(c, c)); // rgba in every lane
        uint8_t* const v  = reinterpret_cast<uint8_t*>(&s.queue[queued++]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v),
                         _mm_or_si128(_mm_and_si128(x, xyMask), _mm_and_si128(c8, cMask)));
        if constexpr (kUv)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 16), fqst);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(v + 32), _mm_and_si128(t, uvMask));
        }
        else
        {
            // s, t, q to f, q, s, t
            const __m128i fq = _mm_shuffle_epi32(t, _MM_SHUFFLE(1, 0, 2, 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 16),
                             _mm_or_si128(_mm_and_si128(fq, _mm_set_epi32(-1, -1, -1, 0)), keepF));
            std::memcpy(v + 32, &uv, 8);
        }
        const bool kick    = !(q[11] & 0x8000);
        last[kick ? 0 : 1] = i;
        if (queued >= need)
        {
            if (keeps)
            {
                s.queued = queued;
                Complete(s, type, kick);
                queued = s.queued;
            }
            else
            {
                if (kick && draws)
                    DrawPrimitive(s.queue, type, attrs);
                queued = 0;
            }
        }
    }
    s.queued = queued;
    // The registers and the current vertex as the last loop's writes left them.
    const auto xyzOf = [](const uint32_t* x)
    { return (x[0] & 0xFFFF) | ((x[1] & 0xFFFF) << 16) | (static_cast<uint64_t>(x[2]) << 32); };
    if (last[0] < loops)
        s.regs[GS_XYZ2] = xyzOf(first + 12 * last[0] + 8);
    if (last[1] < loops)
        s.regs[GS_XYZ3] = xyzOf(first + 12 * last[1] + 8);
    q -= 12;
    if constexpr (kUv)
    {
        s.regs[GS_UV]         = (q[0] & 0x3FFF) | ((q[1] & 0x3FFF) << 16);
        const uint64_t lastUv = (q[0] & 0x3FFF) | (static_cast<uint64_t>(q[1] & 0x3FFF) << 32);
        std::memcpy(&s.cur.u, &lastUv, 8);
    }
    else
    {
        qbits         = q[2];
        s.regs[GS_ST] = q[0] | (static_cast<uint64_t>(q[1]) << 32);
        std::memcpy(&s.cur.s, &s.regs[GS_ST], 8);
    }
    const uint32_t rgba = (q[4] & 0xFF) | ((q[5] & 0xFF) << 8) | ((q[6] & 0xFF) << 16) | ((q[7] & 0xFF) << 24);
    s.regs[GS_RGBAQ]    = rgba | (static_cast<uint64_t>(qbits) << 32);
    std::memcpy(&s.cur.r, &rgba, 4);
    s.cur.q = AsFloat(qbits);
    s.cur.x = static_cast<int32_t>(q[8] & 0xFFFF);
    s.cur.y = static_cast<int32_t>(q[9] & 0xFFFF);
    s.cur.z = q[10];
    latched = qbits;
}
} // namespace

void WriteAdNow(const uint32_t* q, unsigned loops)
{
    State&         s   = S();
    const auto     lo  = [](const uint32_t* p) { return p[0] | (static_cast<uint64_t>(p[1]) << 32); };
    const unsigned end = loops * 4;
    if (__builtin_expect(s.tracing, 0))
    {
        for (unsigned i = 0; i < end; i += 4)
            WriteTraced(s, q[i + 2] & 0xFF, lo(q + i));
        return;
    }
    for (unsigned i = 0; i < end; i += 4)
        WriteReg(s, q[i + 2] & 0xFF, lo(q + i));
}

void WriteVerticesNow(bool uv, const uint32_t* q, unsigned loops, uint32_t& latched)
{
    State& s = S();
    if (__builtin_expect(s.tracing, 0))
        return uv ? VertexLoops<true, true>(s, q, loops, latched) : VertexLoops<false, true>(s, q, loops, latched);
    uv ? QueueLoops<true>(s, q, loops, latched) : QueueLoops<false>(s, q, loops, latched);
}
} // namespace gs

void HOST_GsWriteReg(unsigned addr, unsigned long long data)
{
    if (!gs::FrontWriteReg(addr, data))
        gs::WriteRegNow(addr, data);
}

void gs::WriteRegNow(unsigned addr, uint64_t data)
{
    State& s = S();
    if (__builtin_expect(s.tracing, 0))
        return WriteTraced(s, addr, data);
    WriteReg(s, addr, data);
}

void HOST_GsPackedTagStart()
{
    gs::FrontSync();
    S().packedQ = 1.0f;
}

void HOST_GsWritePacked(unsigned regDesc, const void* qword16)
{
    gs::FrontSync();
    uint32_t w[4];
    std::memcpy(w, qword16, 16);
    const uint64_t lo = w[0] | (static_cast<uint64_t>(w[1]) << 32);
    State&         s  = S();
    uint32_t       qbits;
    std::memcpy(&qbits, &s.packedQ, 4);
    switch (regDesc & 15)
    {
    case 0x0: // PRIM
        HOST_GsWriteReg(GS_PRIM, w[0] & 0x7FF);
        break;
    case 0x1: // RGBAQ, Q from the last ST
        HOST_GsWriteReg(GS_RGBAQ, (w[0] & 0xFF) | ((w[1] & 0xFF) << 8) | ((w[2] & 0xFF) << 16) |
                                      (static_cast<uint64_t>(w[3] & 0xFF) << 24) |
                                      (static_cast<uint64_t>(qbits) << 32));
        break;
    case 0x2: // ST, latching Q
        std::memcpy(&s.packedQ, &w[2], 4);
        HOST_GsWriteReg(GS_ST, lo);
        break;
    case 0x3: // UV
        HOST_GsWriteReg(GS_UV, (w[0] & 0x3FFF) | ((w[1] & 0x3FFF) << 16));
        break;
    case 0x4: // XYZF2, ADC selects XYZF3
    {
        const uint64_t v = (w[0] & 0xFFFF) | ((w[1] & 0xFFFF) << 16) |
                           (static_cast<uint64_t>((w[2] >> 4) & 0xFFFFFF) << 32) |
                           (static_cast<uint64_t>((w[3] >> 4) & 0xFF) << 56);
        HOST_GsWriteReg((w[3] & 0x8000) ? GS_XYZF3 : GS_XYZF2, v);
        break;
    }
    case 0x5: // XYZ2, ADC selects XYZ3
    {
        const uint64_t v = (w[0] & 0xFFFF) | ((w[1] & 0xFFFF) << 16) | (static_cast<uint64_t>(w[2]) << 32);
        HOST_GsWriteReg((w[3] & 0x8000) ? GS_XYZ3 : GS_XYZ2, v);
        break;
    }
    case 0xA: // FOG
        HOST_GsWriteReg(GS_FOG, static_cast<uint64_t>((w[3] >> 4) & 0xFF) << 56);
        break;
    case 0xE: // A+D
        HOST_GsWriteReg(w[2] & 0xFF, lo);
        break;
    case 0xF: // NOP
    case 0xB:
        break;
    default: // TEX0_1/2, CLAMP_1/2, XYZF3, XYZ3 take the low 64 bits
        HOST_GsWriteReg(regDesc & 15, lo);
        break;
    }
}

void HOST_GsWriteImage(const void* data, unsigned bytes)
{
    if (!gs::FrontWriteImage(data, bytes))
        gs::WriteImageNow(data, bytes);
}

void gs::WriteImageNow(const void* data, unsigned bytes)
{
    State& s = S();
    if (s.tracing)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (unsigned i = 0; i < bytes; i += 8)
        {
            uint64_t v = 0;
            std::memcpy(&v, p + i, bytes - i < 8 ? bytes - i : 8);
            s.trace.push_back({GS_HWREG, v});
        }
    }
    WriteImage(static_cast<const uint8_t*>(data), bytes);
}

unsigned HOST_GsReadImage(void* out, unsigned bytes)
{
    gs::FrontSync();
    return ReadImage(static_cast<uint8_t*>(out), bytes);
}

void HOST_GsWritePriv(unsigned which, unsigned long long value)
{
    if (unsigned long long* f = PrivField(PrivSeen(), which); f && which != GS_PRIV_CSR)
        *f = value;
    if (!gs::FrontWritePriv(which, value))
        gs::WritePrivNow(which, value);
}

void gs::WritePrivNow(unsigned which, uint64_t value)
{
    State&          s = S();
    HostGsPrivRegs& p = s.priv;
    Record(GS_TRACE_PRIV | which, value);
    if (which != GS_PRIV_CSR)
    {
        if (unsigned long long* f = PrivField(p, which))
            *f = value;
        return;
    }
    if (value & GS_CSR_RESET)
    {
        // Reset drawing state and events; memory, trace and display stay.
        const HostGsPrivRegs           keep    = p;
        const bool                     tracing = s.tracing;
        host::vector<HostGsTraceEntry> trace;
        trace.swap(s.trace);
        ResetDrawing();
        s.priv     = keep;
        s.priv.csr = keep.csr & GS_CSR_FIELD;
        s.tracing  = tracing;
        s.trace.swap(trace);
        return;
    }
    p.csr &= ~(value & 0x1F); // events clear by writing 1
}

unsigned long long HOST_GsReadPriv(unsigned which)
{
    if (which == GS_PRIV_CSR)
        gs::FrontSync();
    const unsigned long long* f = PrivField(which == GS_PRIV_CSR ? S().priv : PrivSeen(), which);
    return f ? *f : 0;
}

const HostGsPrivRegs& HOST_GsPrivRegs()
{
    gs::FrontSync();
    return S().priv;
}

void HOST_GsVSync()
{
    if (!gs::FrontVSync())
        gs::VSyncNow();
}

void gs::VSyncNow() { S().priv.csr ^= GS_CSR_FIELD; }

unsigned HOST_GsReadPixel(unsigned bp, unsigned bw, unsigned psm, unsigned x, unsigned y)
{
    gs::FrontSync();
    FlushDrawing();
    return ReadPixel(psm, bp, bw, x, y);
}

void HOST_GsWritePixel(unsigned bp, unsigned bw, unsigned psm, unsigned x, unsigned y, unsigned value)
{
    gs::FrontSync();
    FlushDrawing();
    WritePixel(psm, bp, bw, x, y, value);
}

unsigned char* HOST_GsLocalMemory()
{
    gs::FrontSync();
    FlushDrawing();
    MarkAll(); // the caller may write anywhere
    return Mem();
}

void HOST_GsTraceStart()
{
    gs::FrontSync();
    S().trace.clear();
    S().tracing = true;
}

void HOST_GsTraceStop()
{
    gs::FrontSync();
    S().tracing = false;
}

const host::vector<HostGsTraceEntry>& HOST_GsTrace()
{
    gs::FrontSync();
    return S().trace;
}
