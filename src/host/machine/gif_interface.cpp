// The GIF: decodes GIF tags in PACKED, REGLIST and IMAGE mode from its three
// paths into GS register writes and image data.
#include "host/gs.h"
#include "host/machine/dma_paths.h"
#include "host/machine/gs_state.h"
#include "host/vif.h"

#include <cstring>

namespace
{
enum
{
    FLG_PACKED  = 0,
    FLG_REGLIST = 1,
};

enum
{
    REG_PRIM  = 0x00,
    REG_RGBAQ = 0x01,
    REG_ST    = 0x02,
    REG_UV    = 0x03,
    REG_XYZF2 = 0x04,
    REG_XYZ2  = 0x05,
    REG_FOG   = 0x0A,
    REG_XYZF3 = 0x0C,
    REG_XYZ3  = 0x0D,
    DESC_AD   = 0x0E,
    DESC_NOP  = 0x0F,
};

struct Path
{
    u32  nloop = 0; // loops left in the current tag
    u32  nreg  = 0;
    u64  regs  = 0;
    u32  flg   = 0;
    u32  index = 0; // register descriptor within the loop
    u32  shape = 0; // a LoopShape: PACKED loops decoded whole
    bool eop   = true;
};

// The PACKED tags that carry almost every quadword: register writes by A+D,
// and vertices of texture coordinates, colour and position.
enum LoopShape : u32
{
    LOOP_OTHER = 0,
    LOOP_AD,  // A+D
    LOOP_STQ, // ST, RGBAQ, XYZ2
    LOOP_UV,  // UV, RGBAQ, XYZ2
};

// The GS model, unless a test has put a sink of its own in between.
class GsSink : public HostGifSink
{
public:
    void WriteReg(u32 address, u64 data) override { HOST_GsWriteReg(address, data); }
    void WriteImage(const void* data, u32 bytes) override { HOST_GsWriteImage(data, bytes); }
};

GsSink       s_Gs;
HostGifSink* s_Sink = &s_Gs;
Path         s_Path[4];
u32          s_Q           = 0x3F800000; // Q latched by ST writes, 1.0 at reset
u32          s_Mode        = 0;
bool         s_PlainPacked = false; // tests: one descriptor at a time throughout

inline u64 Lo64(const u32* q) { return (u64)q[0] | ((u64)q[1] << 32); }

void Packed(u32 desc, const u32* q)
{
    switch (desc)
    {
    case REG_PRIM:
        s_Sink->WriteReg(REG_PRIM, q[0] & 0x7FF);
        break;
    case REG_RGBAQ:
        s_Sink->WriteReg(REG_RGBAQ,
                         (u64)((q[0] & 0xFF) | ((q[1] & 0xFF) << 8) | ((q[2] & 0xFF) << 16) | ((q[3] & 0xFF) << 24)) |
                             ((u64)s_Q << 32));
        break;
    case REG_ST:
        s_Q = q[2];
        s_Sink->WriteReg(REG_ST, Lo64(q));
        break;
    case REG_UV:
        s_Sink->WriteReg(REG_UV, (q[0] & 0x3FFF) | ((q[1] & 0x3FFF) << 16));
        break;
    case REG_XYZF2:
    {
        u64 v = (q[0] & 0xFFFF) | ((q[1] & 0xFFFF) << 16) | ((u64)((q[2] >> 4) & 0xFFFFFF) << 32) |
                ((u64)((q[3] >> 4) & 0xFF) << 56);
        s_Sink->WriteReg((q[3] & 0x8000) ? REG_XYZF3 : REG_XYZF2, v);
        break;
    }
    case REG_XYZ2:
    {
        u64 v = (q[0] & 0xFFFF) | ((q[1] & 0xFFFF) << 16) | ((u64)q[2] << 32);
        s_Sink->WriteReg((q[3] & 0x8000) ? REG_XYZ3 : REG_XYZ2, v);
        break;
    }
    case REG_FOG:
        s_Sink->WriteReg(REG_FOG, (u64)((q[3] >> 4) & 0xFF) << 56);
        break;
    case DESC_AD:
        s_Sink->WriteReg(q[2] & 0xFF, Lo64(q));
        break;
    case DESC_NOP:
        break;
    default: // TEX0, CLAMP, XYZF3, XYZ3 and the rest take the low 64 bits as they are
        s_Sink->WriteReg(desc, Lo64(q));
        break;
    }
}

// One 64-bit REGLIST item; A+D and NOP descriptors write nothing.
void RegList(u32 desc, u64 v)
{
    if (desc != DESC_AD && desc != DESC_NOP)
        s_Sink->WriteReg(desc, v);
}

inline u32 Desc(const Path& p) { return (u32)(p.regs >> (4 * p.index)) & 0xF; }

inline void NextDesc(Path& p)
{
    if (++p.index >= p.nreg)
    {
        p.index = 0;
        --p.nloop;
    }
}
LoopShape LoopShapeOf(u32 nreg, u64 regs)
{
    const u64 used = nreg >= 16 ? regs : regs & ((1ull << (4 * nreg)) - 1);
    if (nreg == 1 && used == DESC_AD)
        return LOOP_AD;
    if (nreg == 3 && used == (REG_XYZ2 << 8 | REG_RGBAQ << 4 | REG_ST))
        return LOOP_STQ;
    if (nreg == 3 && used == (REG_XYZ2 << 8 | REG_RGBAQ << 4 | REG_UV))
        return LOOP_UV;
    return LOOP_OTHER;
}

// LOOPS whole loops of a tag of shape SHAPE, each register decoded as Packed
// decodes it and written in the same order: A+D through WRITE, a vertex's
// three through VERTEX(ST or UV, its value, RGBAQ's, XYZ2 or XYZ3, its value).
template <class Write, class Vertex>
void PackedLoops(u32 shape, const u32* q, unsigned loops, Write write, Vertex vertex)
{
    if (shape == LOOP_AD)
    {
        for (unsigned i = 0; i < loops; ++i, q += 4)
            write(q[2] & 0xFF, Lo64(q));
        return;
    }
    u32 latched = s_Q;
    for (unsigned i = 0; i < loops; ++i, q += 12)
    {
        u32 first;
        u64 coords;
        if (shape == LOOP_STQ)
        {
            latched = q[2];
            first   = REG_ST;
            coords  = Lo64(q);
        }
        else
        {
            first  = REG_UV;
            coords = (q[0] & 0x3FFF) | ((q[1] & 0x3FFF) << 16);
        }
        const u32* c = q + 4;
        const u32* x = q + 8;
        vertex(first, coords,
               (u64)((c[0] & 0xFF) | ((c[1] & 0xFF) << 8) | ((c[2] & 0xFF) << 16) | ((c[3] & 0xFF) << 24)) |
                   ((u64)latched << 32),
               (x[3] & 0x8000) ? REG_XYZ3 : REG_XYZ2, (x[0] & 0xFFFF) | ((x[1] & 0xFFFF) << 16) | ((u64)x[2] << 32));
    }
    s_Q = latched;
}

// Whole loops of a usual tag from the start of a loop, as many as QWC holds:
// straight to the GS model when no test sink stands in between. The loops
// taken.
unsigned FastPacked(Path& p, const u32* q, unsigned qwc)
{
    unsigned loops = p.shape == LOOP_AD ? qwc : qwc / 3; // the vertex shapes have three registers
    if (loops > p.nloop)
        loops = p.nloop;
    if (!loops)
        return 0;
    if (s_Sink == &s_Gs && p.shape == LOOP_AD)
        gs::WriteAd(q, loops);
    else if (s_Sink == &s_Gs)
        gs::WriteVertices(p.shape == LOOP_UV, q, loops, s_Q);
    else
    {
        const auto write = [](u32 a, u64 d) { s_Sink->WriteReg(a, d); };
        PackedLoops(p.shape, q, loops, write,
                    [&](u32 first, u64 coords, u64 rgbaq, u32 xyz, u64 pos)
                    {
                        write(first, coords);
                        write(REG_RGBAQ, rgbaq);
                        write(xyz, pos);
                    });
    }
    p.nloop -= loops;
    return loops;
}
} // namespace

namespace
{
// The quadwords taken; a packet's feed stops at the end of the tag that
// ends it.
template <bool kPacket> unsigned Feed(Path& p, const u32* q, unsigned qwc)
{
    const unsigned all = qwc;
    while (qwc)
    {
        if (p.nloop == 0)
        {
            // A new tag.
            p.nloop   = q[0] & 0x7FFF;
            p.eop     = (q[0] & 0x8000) != 0;
            bool pre  = (q[1] >> 14) & 1;
            u32  prim = (q[1] >> 15) & 0x7FF;
            p.flg     = (q[1] >> 26) & 3;
            p.nreg    = q[1] >> 28;
            if (p.nreg == 0)
                p.nreg = 16;
            p.regs  = Lo64(q + 2);
            p.index = 0;
            p.shape = p.flg == FLG_PACKED && !s_PlainPacked ? LoopShapeOf(p.nreg, p.regs) : LOOP_OTHER;
            s_Q     = 0x3F800000; // every tag starts with Q = 1.0
            if (pre && p.flg == FLG_PACKED)
                s_Sink->WriteReg(REG_PRIM, prim);
            q += 4;
            --qwc;
        }
        else if (p.flg == FLG_PACKED)
        {
            if (p.shape != LOOP_OTHER && p.index == 0)
                if (const unsigned loops = FastPacked(p, q, qwc))
                {
                    q += 4 * p.nreg * loops;
                    qwc -= p.nreg * loops;
                    if (kPacket && p.nloop == 0 && p.eop)
                        break;
                    continue;
                }
            Packed(Desc(p), q);
            NextDesc(p);
            q += 4;
            --qwc;
        }
        else if (p.flg == FLG_REGLIST)
        {
            RegList(Desc(p), Lo64(q));
            NextDesc(p);
            if (p.nloop)
            {
                RegList(Desc(p), Lo64(q + 2));
                NextDesc(p);
            }
            q += 4;
            --qwc;
        }
        else
        {
            u32 n = p.nloop < qwc ? p.nloop : qwc;
            s_Sink->WriteImage(q, n * 16);
            p.nloop -= n;
            q += 4 * n;
            qwc -= n;
        }
        if (kPacket && p.nloop == 0 && p.eop)
            break;
    }
    return all - qwc;
}
} // namespace

void GIF_Feed(int path, const u32* q, unsigned qwc) { Feed<false>(s_Path[path & 3], q, qwc); }

unsigned GIF_FeedPacket(int path, const u32* q, unsigned qwc) { return Feed<true>(s_Path[path & 3], q, qwc); }

bool HOST_GifPathIdle(int path)
{
    const Path& p = s_Path[path & 3];
    return p.nloop == 0 && p.eop;
}

void GIF_ResetPath(int path) { s_Path[path & 3] = Path(); }

void GIF_Reset()
{
    for (Path& p : s_Path)
        p = Path();
    s_Q = 0x3F800000;
}

bool GIF_Path3Held() { return VIF1_Path3Masked() || (s_Mode & 1); }

void GIF_SetMode(u32 mode) { s_Mode = mode & 5; }

u32 GIF_Mode() { return s_Mode; }

void HOST_GifSetSink(HostGifSink* sink) { s_Sink = sink ? sink : &s_Gs; }

void HOST_GifSetPlainPacked(bool plain) { s_PlainPacked = plain; }

void HOST_GifFeed(int path, const void* quadwords, unsigned qwc)
{
    GIF_Feed(path, static_cast<const u32*>(quadwords), qwc);
}
