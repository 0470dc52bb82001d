#include "ps2render/vu1/VuParticleCode.h"

#include "host/arena.h"
#include "host/vu.h"
#include "ps2render/vu1/Vu1Packets.h"

#include <cmath>
#include <cstring>

namespace
{
// Its own namespace: the transform microcode's helpers share the unit.
namespace vupart
{
struct PtV4
{
    f32 x, y, z, w;
};
struct PtM4
{
    PtV4 r[4];
};

VuParticleCodeStats s_PtStats;
u32                 s_PtOutput = PART_MEM_OUTPUT_A;
u8*                 s_PtMem    = nullptr;

// Every address wraps at 1,024 qwords, as the hardware's do.
inline VuQword& PtQ(u32 a) { return reinterpret_cast<VuQword*>(s_PtMem)[a & (PART_MEM_QWORDS - 1)]; }
inline PtV4     PtF(u32 a)
{
    PtV4 v;
    std::memcpy(&v, &PtQ(a), 16);
    return v;
}
inline void PtSetF(u32 a, const PtV4& v) { std::memcpy(&PtQ(a), &v, 16); }
inline PtM4 PtLoadM(u32 a) { return PtM4{{PtF(a), PtF(a + 1), PtF(a + 2), PtF(a + 3)}}; }

// Row vector (x, y, z, w) times M.
inline PtV4 Xform(const PtM4& m, const PtV4& v)
{
    return PtV4{v.x * m.r[0].x + v.y * m.r[1].x + v.z * m.r[2].x + v.w * m.r[3].x,
                v.x * m.r[0].y + v.y * m.r[1].y + v.z * m.r[2].y + v.w * m.r[3].y,
                v.x * m.r[0].z + v.y * m.r[1].z + v.z * m.r[2].z + v.w * m.r[3].z,
                v.x * m.r[0].w + v.y * m.r[1].w + v.z * m.r[2].w + v.w * m.r[3].w};
}
PtM4 PtProduct(const PtM4& a, const PtM4& b)
{
    PtM4 o;
    for (int i = 0; i < 4; ++i)
        o.r[i] = Xform(b, a.r[i]);
    return o;
}

// The VU's float to integer conversion saturates instead of wrapping.
inline s32 PtFtoi(f32 f)
{
    if (!(f > -2147483520.0f))
        return f != f ? 0 : INT32_MIN;
    if (f >= 2147483520.0f)
        return INT32_MAX;
    return (s32)f;
}
inline VuQword Fixed4(const PtV4& v)
{
    return VuQword{(u32)PtFtoi(v.x * 16.0f), (u32)PtFtoi(v.y * 16.0f), (u32)PtFtoi(v.z * 16.0f),
                   (u32)PtFtoi(v.w * 16.0f)};
}
inline u32 Byte(f32 c) { return c >= 255.0f ? 255u : (c > 0.0f ? (u32)c : 0u); }

inline void SetLoop(VuQword& tag, u32 nloop, bool eop)
{
    tag.x = (tag.x & ~0xFFFFu) | (nloop & 0x7FFF) | (eop ? 0x8000u : 0u);
}

void PtKick()
{
    ++s_PtStats.kicks;
    HOST_VuXgkick(s_PtOutput);
    s_PtOutput = s_PtOutput == PART_MEM_OUTPUT_A ? PART_MEM_OUTPUT_B : PART_MEM_OUTPUT_A;
}

// Records that lie wholly inside the input buffer (from the packet data at
// quadword 2): a longer count would read the other buffer or the outputs.
u32 RecordsInBuffer(u32 count, u32 recordQwords)
{
    const u32 room = (PART_MEM_INPUT_HALF - PART_PACKET_HEADER) / recordQwords;
    if (count <= room)
        return count;
    s_PtStats.cutRecords += count - room;
    return room;
}

// Projects a world point through the world-to-screen matrix; false behind
// the eye or outside the GS's coordinate range (the normal method does not
// clip, so such a quad is dropped whole).
inline bool Project(const PtM4& m, const PtV4& world, PtV4& out)
{
    PtV4 s = Xform(m, world);
    if (!(s.w > 0.0f))
        return false;
    const f32 q = 1.0f / s.w;
    out         = PtV4{s.x * q, s.y * q, s.z * q, q};
    return out.x >= 0.0f && out.x < 4095.0f && out.y >= 0.0f && out.y < 4095.0f && out.z >= 0.0f;
}

inline void PutVertex(u32 at, f32 s, f32 t, const VuQword& colour, const PtV4& v)
{
    PtSetF(at, PtV4{s * v.w, t * v.w, v.w, 1.0f});
    PtQ(at + 1) = colour;
    PtQ(at + 2) = Fixed4(PtV4{v.x, v.y, v.z, 1.0f});
}

// ---- Normal method --------------------------------------------------------

// The record's corners p0, p1, p2 and p3 = p0 + p2 - p1, with the texture
// corners of the clipped record's triangles.
struct Quad
{
    VuQword colour;
    PtV4    corner[4];
    f32     u, v, size;
};

Quad ReadQuad(u32 at)
{
    Quad q;
    q.colour = PtQ(at);
    PtV4 a = PtF(at + 1), b = PtF(at + 2), c = PtF(at + 3);
    q.v         = a.w;
    q.u         = b.w;
    q.size      = c.w;
    q.corner[0] = PtV4{a.x, a.y, a.z, 1.0f};
    q.corner[1] = PtV4{b.x, b.y, b.z, 1.0f};
    q.corner[2] = PtV4{c.x, c.y, c.z, 1.0f};
    q.corner[3] = PtV4{a.x + c.x - b.x, a.y + c.y - b.y, a.z + c.z - b.z, 1.0f};
    return q;
}

// The four corners on the screen; false, counted as culled, when any of them
// is not.
bool ProjectQuad(const PtM4& m, const Quad& quad, PtV4 (&s)[4])
{
    for (int c = 0; c < 4; ++c)
        if (!Project(m, quad.corner[c], s[c]))
        {
            ++s_PtStats.culled;
            return false;
        }
    return true;
}

void NormalPacket(u32 count, u32 data)
{
    const PtM4    m    = PtLoadM(data);
    const VuQword tagB = PtQ(data + 5);
    const u32     per  = 1 + 4 * 3;
    const u32     room = PART_OUTPUT_QWORDS / per;
    count              = RecordsInBuffer(count, PART_NORMAL_RECORD);
    u32  batch         = 0;
    auto flush         = [&]()
    {
        if (!batch)
            return;
        SetLoop(PtQ(s_PtOutput + per * (batch - 1)), 4, true);
        PtKick();
        batch = 0;
    };
    for (u32 i = 0; i < count; ++i)
    {
        const Quad quad = ReadQuad(data + 6 + PART_NORMAL_RECORD * i);
        PtV4       s[4];
        if (!ProjectQuad(m, quad, s))
            continue;
        const u32 out = s_PtOutput + per * batch;
        PtQ(out)      = tagB;
        SetLoop(PtQ(out), 4, false);
        const f32 u0 = quad.u, u1 = quad.u + quad.size, v0 = quad.v, v1 = quad.v + quad.size;
        PutVertex(out + 1, u0, v1, quad.colour, s[0]);
        PutVertex(out + 4, u1, v1, quad.colour, s[1]);
        PutVertex(out + 7, u1, v0, quad.colour, s[2]);
        PutVertex(out + 10, u0, v0, quad.colour, s[3]);
        ++s_PtStats.quads;
        if (++batch == room)
            flush();
    }
    flush();
}

// ---- Clipped method -------------------------------------------------------

struct PtClipVertex
{
    PtV4 pos; // clip space
    PtV4 col;
    PtV4 uv;
};

enum : u32
{
    CLIP_VERTICES = (PART_OUTPUT_QWORDS - 1) / 3,
};

// Bits of the planes a clip-space position lies outside, in the boot
// table's order (+y, -y, +x, -x, +z, -z).
inline u32 Outside(const PtV4& p)
{
    return (p.y > p.w ? 1u : 0u) | (-p.y > p.w ? 2u : 0u) | (p.x > p.w ? 4u : 0u) | (-p.x > p.w ? 8u : 0u) |
           (p.z > p.w ? 16u : 0u) | (-p.z > p.w ? 32u : 0u);
}

inline PtV4 Mix(const PtV4& a, const PtV4& b, f32 t)
{
    return PtV4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

void PutClipped(u32 at, const PtM4& two, const PtClipVertex& v)
{
    PtV4      s = Xform(two, v.pos);
    const f32 q = s.w != 0.0f ? 1.0f / s.w : 3.0e38f;
    PtSetF(at, PtV4{v.uv.x * q, v.uv.y * q, q, 1.0f});
    PtQ(at + 1) = VuQword{Byte(v.col.x), Byte(v.col.y), Byte(v.col.z), Byte(v.col.w)};
    PtQ(at + 2) = Fixed4(PtV4{s.x * q, s.y * q, s.z * q, 1.0f});
}

// Cuts a triangle by the planes it crosses and kicks what is left as a fan.
void ClipTriangle(const PtClipVertex tri[3], u32 crossed, const VuQword& fanTag, const PtM4& two)
{
    static const struct
    {
        f32 sign;
        int axis;
    } kPlanes[6] = {{1, 1}, {-1, 1}, {1, 0}, {-1, 0}, {1, 2}, {-1, 2}};
    PtClipVertex buf[2][CLIP_VERTICES];
    u32          n   = 3;
    int          cur = 0;
    for (int i = 0; i < 3; ++i)
        buf[0][i] = tri[i];
    auto along = [](const PtV4& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    for (u32 pl = 0; pl < 6 && n >= 3; ++pl)
    {
        if (!(crossed & (1u << pl)))
            continue;
        const PtClipVertex* in  = buf[cur];
        PtClipVertex*       out = buf[cur ^ 1];
        u32                 m   = 0;
        for (u32 i = 0; i < n; ++i)
        {
            const PtClipVertex& a   = in[i];
            const PtClipVertex& b   = in[(i + 1) % n];
            const f32           da  = a.pos.w - kPlanes[pl].sign * along(a.pos, kPlanes[pl].axis);
            const f32           db  = b.pos.w - kPlanes[pl].sign * along(b.pos, kPlanes[pl].axis);
            const bool          cut = (da >= 0) != (db >= 0);
            if (m + (da >= 0 ? 1u : 0u) + (cut ? 1u : 0u) > CLIP_VERTICES)
            {
                ++s_PtStats.clipOverflow;
                break;
            }
            if (da >= 0)
                out[m++] = a;
            if (cut)
            {
                const f32 t = da / (da - db);
                out[m++]    = PtClipVertex{Mix(a.pos, b.pos, t), Mix(a.col, b.col, t), Mix(a.uv, b.uv, t)};
            }
        }
        n = m;
        cur ^= 1;
    }
    if (n < 3)
        return;
    VuQword tag = fanTag;
    SetLoop(tag, n, true);
    PtQ(s_PtOutput) = tag;
    for (u32 i = 0; i < n; ++i)
        PutClipped(s_PtOutput + 1 + 3 * i, two, buf[cur][i]);
    PtKick();
}

// The record's colours are 0-255 where the normal record's are halved:
// halving here makes both methods draw a colour alike.
inline PtV4 HalfColour(const VuQword& c)
{
    return PtV4{(f32)(c.x & 255) * 0.5f, (f32)(c.y & 255) * 0.5f, (f32)(c.z & 255) * 0.5f, (f32)(c.w & 255) * 0.5f};
}

void ClippedPacket(u32 triangles, u32 data)
{
    const PtM4    toClip = PtProduct(PtLoadM(data), PtLoadM(PART_MEM_MATRIX_ONE));
    const PtM4    two    = PtLoadM(PART_MEM_MATRIX_TWO);
    const VuQword fanTag = PtQ(data + 4);
    VuQword       list   = PtQ(data + 5);
    const u32     room   = (PART_OUTPUT_QWORDS - 1) / 9;
    triangles            = RecordsInBuffer(triangles, PART_CLIP_TRIANGLE);
    u32  batch           = 0;
    auto flush           = [&]()
    {
        if (!batch)
            return;
        SetLoop(PtQ(s_PtOutput), 3 * batch, true);
        PtKick();
        batch = 0;
    };
    for (u32 t = 0; t < triangles; ++t)
    {
        const u32    at = data + 6 + PART_CLIP_TRIANGLE * t;
        PtClipVertex v[3];
        u32          all = 0x3F, any = 0;
        for (u32 i = 0; i < 3; ++i)
        {
            const PtV4 p = PtF(at + 3 * i + 2);
            v[i].uv      = PtF(at + 3 * i);
            v[i].col     = HalfColour(PtQ(at + 3 * i + 1));
            v[i].pos     = Xform(toClip, PtV4{p.x, p.y, p.z, 1.0f});
            const u32 o  = Outside(v[i].pos);
            all &= o;
            any |= o;
        }
        if (all)
            continue;
        ++s_PtStats.triangles;
        if (any)
        {
            flush();
            ClipTriangle(v, any, fanTag, two);
            continue;
        }
        if (!batch)
            PtQ(s_PtOutput) = list;
        for (u32 i = 0; i < 3; ++i)
            PutClipped(s_PtOutput + 1 + 3 * (3 * batch + i), two, v[i]);
        if (++batch == room)
            flush();
    }
    flush();
}

// ---- Displacement method -----------------------------------------------

void DisplacementSetup(u32 data)
{
    ++s_PtStats.displacementSetups;
    PtV4      p = PtF(data);
    const f32 w = p.x, h = p.y;
    const u32 pairs = w >= 2.0f && h >= 2.0f && w * h <= (f32)PART_GRID_MAX_PAIRS ? (u32)w * (u32)h : 0;
    PtSetF(PART_MEM_GRID_PARAMS, pairs ? p : PtV4{0, 0, 0, 0});
    for (u32 i = 0; i < (pairs + 1) / 2; ++i)
        PtQ(PART_MEM_GRID + i) = PtQ(data + 1 + i);
}

// The grid's one strip, snaking band by band: band b runs its 2w vertices
// (top and bottom row of the band in turn) rightwards when b is even and
// leftwards when odd, and shares its first vertex with the band before, so
// a w x h grid takes w (2h - 2) - (h - 2) vertices. Point N's column and row.
inline void SnakePoint(u32 n, u32 w, u32& col, u32& row)
{
    u32 band = 0, j = n;
    if (n >= 2 * w)
    {
        const u32 m = n - 2 * w;
        band        = 1 + m / (2 * w - 1);
        j           = 1 + m % (2 * w - 1);
    }
    row = band + (j & 1);
    col = band & 1 ? w - 1 - j / 2 : j / 2;
}

// Each record is a quad (the normal record's corners) laid with the set-up
// grid: grid row 0 along the quad's top edge p3-p2, as the texture's first
// row lies there. Every grid point takes its texture coordinates from where
// it lands on the screen, as a fraction of the copied frame, moved by the
// point's pair along the record's two axes; the strip goes out as tag B
// says, in pieces the output buffer holds, each piece repeating the last two
// vertices of the one before so that the strip carries on.
void DisplacePacket(u32 count, u32 data)
{
    const PtV4 g = PtF(PART_MEM_GRID_PARAMS);
    count        = RecordsInBuffer(count, PART_DISPLACE_RECORD);
    // Only a grid the set-up would take: without one this run, the words
    // are what the memory's last user left there.
    if (!(g.x >= 2.0f && g.y >= 2.0f && g.x * g.y <= (f32)PART_GRID_MAX_PAIRS))
        return;
    const u32     w = (u32)g.x, h = (u32)g.y;
    const PtM4    m     = PtLoadM(data);
    const VuQword tagB  = PtQ(data + 5);
    const u32     strip = w * (2 * h - 2) - (h - 2);
    const u32     total = (tagB.x & 0x7FFF) < strip ? (tagB.x & 0x7FFF) : strip;
    const u32     room  = (PART_OUTPUT_QWORDS - 1) / 3;
    for (u32 i = 0; i < count; ++i)
    {
        const u32     at     = data + 6 + PART_DISPLACE_RECORD * i;
        const VuQword colour = PtQ(at);
        const PtV4    p0 = PtF(at + 1), p1 = PtF(at + 2), p2 = PtF(at + 3), axes = PtF(at + 4);
        Quad          quad{};
        quad.corner[0] = PtV4{p0.x, p0.y, p0.z, 1.0f};
        quad.corner[1] = PtV4{p1.x, p1.y, p1.z, 1.0f};
        quad.corner[2] = PtV4{p2.x, p2.y, p2.z, 1.0f};
        quad.corner[3] = PtV4{p0.x + p2.x - p1.x, p0.y + p2.y - p1.y, p0.z + p2.z - p1.z, 1.0f};
        PtV4 s[4];
        if (total < 3 || !ProjectQuad(m, quad, s))
            continue;
        ++s_PtStats.quads;
        const PtV4& top    = quad.corner[3];
        const PtV4  across = {quad.corner[2].x - top.x, quad.corner[2].y - top.y, quad.corner[2].z - top.z, 0.0f};
        const PtV4  down   = {quad.corner[0].x - top.x, quad.corner[0].y - top.y, quad.corner[0].z - top.z, 0.0f};
        u32         out    = s_PtOutput + 1;
        u32         inKick = 0;
        for (u32 n = 0; n < total; ++n)
        {
            if (inKick == room)
            {
                // The piece's last two vertices start the next one.
                VuQword tag = tagB;
                SetLoop(tag, inKick, true);
                PtQ(s_PtOutput) = tag;
                const u32 from  = s_PtOutput + 1 + 3 * (room - 2);
                PtKick();
                for (u32 k = 0; k < 6; ++k)
                    PtQ(s_PtOutput + 1 + k) = PtQ(from + k);
                out    = s_PtOutput + 7;
                inKick = 2;
            }
            u32 col, row;
            SnakePoint(n, w, col, row);
            const f32  a = (f32)col * g.z, b = (f32)row * g.w;
            const u32  pair = row * w + col;
            const PtV4 off  = PtF(PART_MEM_GRID + pair / 2);
            const f32  du = pair & 1 ? off.z : off.x, dv = pair & 1 ? off.w : off.y;
            const PtV4 world{top.x + across.x * a + down.x * b, top.y + across.y * a + down.y * b,
                             top.z + across.z * a + down.z * b, 1.0f};
            PtV4       sv;
            if (!Project(m, world, sv))
                sv = s[3];
            const f32 sCoord =
                (sv.x - (f32)PART_SCREEN_LEFT) * (1.0f / (f32)PART_SCREEN_WIDTH) + du * axes.x + dv * axes.z;
            const f32 tCoord =
                (sv.y - (f32)PART_SCREEN_TOP) * (1.0f / (f32)PART_SCREEN_HEIGHT) + du * axes.y + dv * axes.w;
            PtSetF(out, PtV4{sCoord, tCoord, 1.0f, 1.0f});
            PtQ(out + 1) = colour;
            PtQ(out + 2) = Fixed4(PtV4{sv.x, sv.y, sv.z, 1.0f});
            out += 3;
            ++inKick;
            ++s_PtStats.displaceVertices;
            const f32 ds = sCoord - (sv.x - (f32)PART_SCREEN_LEFT) * (1.0f / (f32)PART_SCREEN_WIDTH);
            const f32 dt = tCoord - (sv.y - (f32)PART_SCREEN_TOP) * (1.0f / (f32)PART_SCREEN_HEIGHT);
            if (!(std::fabs(ds) * (f32)PART_SCREEN_WIDTH < 1.0f && std::fabs(dt) * (f32)PART_SCREEN_HEIGHT < 1.0f))
                ++s_PtStats.movedLookups;
        }
        VuQword tag = tagB;
        SetLoop(tag, inKick, true);
        PtQ(s_PtOutput) = tag;
        PtKick();
    }
}

// ---- The image ------------------------------------------------------------

// Stand-in until the particle program is assembled for the console: a fixed pattern of the program's size, so that
// the transform microcode's upload over it can be told from it.
u32 PtPair(u32 i, u32 half) { return (0x9A27C000u + i) ^ (half ? 0x3C3C0000u : 0x00C3C3C3u); }

u8* s_Code    = nullptr; // the upload packet
u8* s_PtImage = nullptr; // the instructions as they land in micro memory

void BuildCode()
{
    if (s_Code)
        return;
    s_Code    = static_cast<u8*>(HOST_ArenaAlloc(VU_PARTICLE_CODE_BYTES, 16));
    s_PtImage = static_cast<u8*>(HOST_ArenaAlloc(VU_PARTICLE_CODE_PAIRS * 8, 16));
    std::memset(s_Code, 0, VU_PARTICLE_CODE_BYTES);
    u32* w = reinterpret_cast<u32*>(s_Code);
    *w     = 0x10000000u; // FLUSHE: the previous program has ended before the upload
    w += 4;
    static const u32 kBlocks[3] = {256, 256, 199};
    u32              pi         = 0;
    for (u32 b = 0; b < 3; ++b)
    {
        *w++ = 0; // NOP keeps the pairs on an even word
        *w++ = VIF_CODE_MPG | (kBlocks[b] & 0xFF) << 16 | (b * 256);
        for (u32 i = 0; i < kBlocks[b]; ++i, ++pi)
        {
            const u32 lo = PtPair(pi, 0), hi = PtPair(pi, 1);
            *w++ = lo;
            *w++ = hi;
            std::memcpy(s_PtImage + pi * 8, &lo, 4);
            std::memcpy(s_PtImage + pi * 8 + 4, &hi, 4);
        }
    }
}
} // namespace vupart
} // namespace

const VuParticleCodeStats& VU1_ParticleCodeStats() { return vupart::s_PtStats; }

void VU1_ResetParticleCodeStats() { vupart::s_PtStats = VuParticleCodeStats{}; }

void* VU1_particle_code()
{
    vupart::BuildCode();
    return vupart::s_Code;
}

void* VU1_particle_code_end()
{
    vupart::BuildCode();
    return vupart::s_Code + VU_PARTICLE_CODE_BYTES;
}

void VU1_RegisterParticleProgram()
{
    vupart::BuildCode();
    HOST_VuRegisterProgram(0, VU1_RunParticleCode, vupart::s_PtImage, VU_PARTICLE_CODE_PAIRS);
}

void VU1_RunParticleCode(HostVuRun& run)
{
    using vupart::PtQ;
    ++vupart::s_PtStats.runs;
    vupart::s_PtMem = HOST_Vu1().data;
    const u32 base  = run.top;
    for (u32 pc = 0; pc < PART_MEM_INPUT_HALF; ++pc)
    {
        const VuQword c = PtQ(base + pc);
        if ((c.x & 1) || c.x >= PARTICLE_COMMAND_COUNT)
        {
            ++vupart::s_PtStats.badCommands;
            return;
        }
        switch (c.x)
        {
        case PARTICLE_BOOT:
            vupart::s_PtOutput     = PART_MEM_OUTPUT_A;
            PtQ(PART_MEM_TEMPLATE) = PtQ(base + c.y);
            for (u32 i = 0; i < 6; ++i)
                PtQ(PART_MEM_PLANES + i) = PtQ(base + c.y + 1 + i);
            break;
        case PARTICLE_FINISHED:
            return;
        case PARTICLE_SET_RUNTIME_FLAGS:
            PtQ(PART_MEM_FLAGS) = PtQ(base + c.y);
            break;
        case PARTICLE_SET_TRANS_MATRIX_ONE:
        case PARTICLE_SET_TRANS_MATRIX_TWO:
        {
            const u32 to = c.x == PARTICLE_SET_TRANS_MATRIX_ONE ? PART_MEM_MATRIX_ONE : PART_MEM_MATRIX_TWO;
            for (u32 i = 0; i < 4; ++i)
                PtQ(to + i) = PtQ(base + c.y + i);
            break;
        }
        case PARTICLE_NORMAL_PACKET:
            vupart::NormalPacket(c.y, base + c.z);
            break;
        case PARTICLE_SLOW_PACKET_CLIPPED:
            vupart::ClippedPacket(c.y, base + c.z);
            break;
        case PARTICLE_DISPLACEMENT_SETUP:
            vupart::DisplacementSetup(base + c.z);
            break;
        case PARTICLE_DISPLACE_PACKET:
            vupart::DisplacePacket(c.y, base + c.z);
            break;
        default: // the removed command returns at once
            break;
        }
    }
}
