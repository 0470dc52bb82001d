#include "ps2render/vu1/VuParticleCode.h"

#include "host/arena.h"
#include "host/vu.h"
#include "ps2render/vu1/Vu1Packets.h"

#include <cstring>

namespace
{
// Its own namespace: the transform microcode's helpers share the unit.
namespace vupart
{
struct V4
{
    f32 x, y, z, w;
};
struct M4
{
    V4 r[4];
};

VuParticleCodeStats s_Stats;
u32                 s_Output = PART_MEM_OUTPUT_A;
u8*                 s_Mem    = nullptr;

// Every address wraps at 1,024 qwords, as the hardware's do.
inline VuQword& Q(u32 a) { return reinterpret_cast<VuQword*>(s_Mem)[a & (PART_MEM_QWORDS - 1)]; }
inline V4       F(u32 a)
{
    V4 v;
    std::memcpy(&v, &Q(a), 16);
    return v;
}
inline void SetF(u32 a, const V4& v) { std::memcpy(&Q(a), &v, 16); }
inline M4   LoadM(u32 a) { return M4{{F(a), F(a + 1), F(a + 2), F(a + 3)}}; }

// Row vector (x, y, z, w) times M.
inline V4 Xform(const M4& m, const V4& v)
{
    return V4{v.x * m.r[0].x + v.y * m.r[1].x + v.z * m.r[2].x + v.w * m.r[3].x,
              v.x * m.r[0].y + v.y * m.r[1].y + v.z * m.r[2].y + v.w * m.r[3].y,
              v.x * m.r[0].z + v.y * m.r[1].z + v.z * m.r[2].z + v.w * m.r[3].z,
              v.x * m.r[0].w + v.y * m.r[1].w + v.z * m.r[2].w + v.w * m.r[3].w};
}
M4 Product(const M4& a, const M4& b)
{
    M4 o;
    for (int i = 0; i < 4; ++i)
        o.r[i] = Xform(b, a.r[i]);
    return o;
}

// The VU's float to integer conversion saturates instead of wrapping.
inline s32 Ftoi(f32 f)
{
    if (!(f > -2147483520.0f))
        return f != f ? 0 : INT32_MIN;
    if (f >= 2147483520.0f)
        return INT32_MAX;
    return (s32)f;
}
inline VuQword Fixed4(const V4& v)
{
    return VuQword{(u32)Ftoi(v.x * 16.0f), (u32)Ftoi(v.y * 16.0f), (u32)Ftoi(v.z * 16.0f), (u32)Ftoi(v.w * 16.0f)};
}
inline u32 Byte(f32 c) { return c >= 255.0f ? 255u : (c > 0.0f ? (u32)c : 0u); }

inline void SetLoop(VuQword& tag, u32 nloop, bool eop)
{
    tag.x = (tag.x & ~0xFFFFu) | (nloop & 0x7FFF) | (eop ? 0x8000u : 0u);
}

void Kick()
{
    ++s_Stats.kicks;
    HOST_VuXgkick(s_Output);
    s_Output = s_Output == PART_MEM_OUTPUT_A ? PART_MEM_OUTPUT_B : PART_MEM_OUTPUT_A;
}

// Records that lie wholly inside the input buffer (from the packet data at
// quadword 2): a longer count would read the other buffer or the outputs.
u32 RecordsInBuffer(u32 count, u32 recordQwords)
{
    const u32 room = (PART_MEM_INPUT_HALF - PART_PACKET_HEADER) / recordQwords;
    if (count <= room)
        return count;
    s_Stats.cutRecords += count - room;
    return room;
}

// Projects a world point through the world-to-screen matrix; false behind
// the eye or outside the GS's coordinate range (the normal method does not
// clip, so such a quad is dropped whole).
inline bool Project(const M4& m, const V4& world, V4& out)
{
    V4 s = Xform(m, world);
    if (!(s.w > 0.0f))
        return false;
    const f32 q = 1.0f / s.w;
    out         = V4{s.x * q, s.y * q, s.z * q, q};
    return out.x >= 0.0f && out.x < 4095.0f && out.y >= 0.0f && out.y < 4095.0f && out.z >= 0.0f;
}

inline void PutVertex(u32 at, f32 s, f32 t, const VuQword& colour, const V4& v)
{
    SetF(at, V4{s * v.w, t * v.w, v.w, 1.0f});
    Q(at + 1) = colour;
    Q(at + 2) = Fixed4(V4{v.x, v.y, v.z, 1.0f});
}

// ---- Normal method --------------------------------------------------------

// The record's corners p0, p1, p2 and p3 = p0 + p2 - p1, with the texture
// corners of the clipped record's triangles.
struct Quad
{
    VuQword colour;
    V4      corner[4];
    f32     u, v, size;
};

Quad ReadQuad(u32 at)
{
    Quad q;
    q.colour = Q(at);
    V4 a = F(at + 1), b = F(at + 2), c = F(at + 3);
    q.v         = a.w;
    q.u         = b.w;
    q.size      = c.w;
    q.corner[0] = V4{a.x, a.y, a.z, 1.0f};
    q.corner[1] = V4{b.x, b.y, b.z, 1.0f};
    q.corner[2] = V4{c.x, c.y, c.z, 1.0f};
    q.corner[3] = V4{a.x + c.x - b.x, a.y + c.y - b.y, a.z + c.z - b.z, 1.0f};
    return q;
}

void NormalPacket(u32 count, u32 data)
{
    const M4      m    = LoadM(data);
    const VuQword tagB = Q(data + 5);
    const u32     per  = 1 + 4 * 3;
    const u32     room = PART_OUTPUT_QWORDS / per;
    count              = RecordsInBuffer(count, PART_NORMAL_RECORD);
    u32  batch         = 0;
    auto flush         = [&]()
    {
        if (!batch)
            return;
        SetLoop(Q(s_Output + per * (batch - 1)), 4, true);
        Kick();
        batch = 0;
    };
    for (u32 i = 0; i < count; ++i)
    {
        const Quad quad = ReadQuad(data + 6 + PART_NORMAL_RECORD * i);
        V4         s[4];
        bool       shown = true;
        for (int c = 0; c < 4 && shown; ++c)
            shown = Project(m, quad.corner[c], s[c]);
        if (!shown)
        {
            ++s_Stats.culled;
            continue;
        }
        const u32 out = s_Output + per * batch;
        Q(out)        = tagB;
        SetLoop(Q(out), 4, false);
        const f32 u0 = quad.u, u1 = quad.u + quad.size, v0 = quad.v, v1 = quad.v + quad.size;
        PutVertex(out + 1, u0, v1, quad.colour, s[0]);
        PutVertex(out + 4, u1, v1, quad.colour, s[1]);
        PutVertex(out + 7, u1, v0, quad.colour, s[2]);
        PutVertex(out + 10, u0, v0, quad.colour, s[3]);
        ++s_Stats.quads;
        if (++batch == room)
            flush();
    }
    flush();
}

// ---- Clipped method -------------------------------------------------------

struct ClipVertex
{
    V4 pos; // clip space
    V4 col;
    V4 uv;
};

enum : u32
{
    CLIP_VERTICES = (PART_OUTPUT_QWORDS - 1) / 3,
};

// Bits of the planes a clip-space position lies outside, in the boot
// table's order (+y, -y, +x, -x, +z, -z).
inline u32 Outside(const V4& p)
{
    return (p.y > p.w ? 1u : 0u) | (-p.y > p.w ? 2u : 0u) | (p.x > p.w ? 4u : 0u) | (-p.x > p.w ? 8u : 0u) |
           (p.z > p.w ? 16u : 0u) | (-p.z > p.w ? 32u : 0u);
}

inline V4 Mix(const V4& a, const V4& b, f32 t)
{
    return V4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

void PutClipped(u32 at, const M4& two, const ClipVertex& v)
{
    V4        s = Xform(two, v.pos);
    const f32 q = s.w != 0.0f ? 1.0f / s.w : 3.0e38f;
    SetF(at, V4{v.uv.x * q, v.uv.y * q, q, 1.0f});
    Q(at + 1) = VuQword{Byte(v.col.x), Byte(v.col.y), Byte(v.col.z), Byte(v.col.w)};
    Q(at + 2) = Fixed4(V4{s.x * q, s.y * q, s.z * q, 1.0f});
}

// Cuts a triangle by the planes it crosses and kicks what is left as a fan.
void ClipTriangle(const ClipVertex tri[3], u32 crossed, const VuQword& fanTag, const M4& two)
{
    static const struct
    {
        f32 sign;
        int axis;
    } kPlanes[6] = {{1, 1}, {-1, 1}, {1, 0}, {-1, 0}, {1, 2}, {-1, 2}};
    ClipVertex buf[2][CLIP_VERTICES];
    u32        n   = 3;
    int        cur = 0;
    for (int i = 0; i < 3; ++i)
        buf[0][i] = tri[i];
    auto along = [](const V4& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    for (u32 pl = 0; pl < 6 && n >= 3; ++pl)
    {
        if (!(crossed & (1u << pl)))
            continue;
        const ClipVertex* in  = buf[cur];
        ClipVertex*       out = buf[cur ^ 1];
        u32               m   = 0;
        for (u32 i = 0; i < n; ++i)
        {
            const ClipVertex& a   = in[i];
            const ClipVertex& b   = in[(i + 1) % n];
            const f32         da  = a.pos.w - kPlanes[pl].sign * along(a.pos, kPlanes[pl].axis);
            const f32         db  = b.pos.w - kPlanes[pl].sign * along(b.pos, kPlanes[pl].axis);
            const bool        cut = (da >= 0) != (db >= 0);
            if (m + (da >= 0 ? 1u : 0u) + (cut ? 1u : 0u) > CLIP_VERTICES)
            {
                ++s_Stats.clipOverflow;
                break;
            }
            if (da >= 0)
                out[m++] = a;
            if (cut)
            {
                const f32 t = da / (da - db);
                out[m++]    = ClipVertex{Mix(a.pos, b.pos, t), Mix(a.col, b.col, t), Mix(a.uv, b.uv, t)};
            }
        }
        n = m;
        cur ^= 1;
    }
    if (n < 3)
        return;
    VuQword tag = fanTag;
    SetLoop(tag, n, true);
    Q(s_Output) = tag;
    for (u32 i = 0; i < n; ++i)
        PutClipped(s_Output + 1 + 3 * i, two, buf[cur][i]);
    Kick();
}

// The record's colours are 0-255 where the normal record's are halved:
// halving here makes both methods draw a colour alike.
inline V4 HalfColour(const VuQword& c)
{
    return V4{(f32)(c.x & 255) * 0.5f, (f32)(c.y & 255) * 0.5f, (f32)(c.z & 255) * 0.5f, (f32)(c.w & 255) * 0.5f};
}

void ClippedPacket(u32 triangles, u32 data)
{
    const M4      toClip = Product(LoadM(data), LoadM(PART_MEM_MATRIX_ONE));
    const M4      two    = LoadM(PART_MEM_MATRIX_TWO);
    const VuQword fanTag = Q(data + 4);
    VuQword       list   = Q(data + 5);
    const u32     room   = (PART_OUTPUT_QWORDS - 1) / 9;
    triangles            = RecordsInBuffer(triangles, PART_CLIP_TRIANGLE);
    u32  batch           = 0;
    auto flush           = [&]()
    {
        if (!batch)
            return;
        SetLoop(Q(s_Output), 3 * batch, true);
        Kick();
        batch = 0;
    };
    for (u32 t = 0; t < triangles; ++t)
    {
        const u32  at = data + 6 + PART_CLIP_TRIANGLE * t;
        ClipVertex v[3];
        u32        all = 0x3F, any = 0;
        for (u32 i = 0; i < 3; ++i)
        {
            const V4 p  = F(at + 3 * i + 2);
            v[i].uv     = F(at + 3 * i);
            v[i].col    = HalfColour(Q(at + 3 * i + 1));
            v[i].pos    = Xform(toClip, V4{p.x, p.y, p.z, 1.0f});
            const u32 o = Outside(v[i].pos);
            all &= o;
            any |= o;
        }
        if (all)
            continue;
        ++s_Stats.triangles;
        if (any)
        {
            flush();
            ClipTriangle(v, any, fanTag, two);
            continue;
        }
        if (!batch)
            Q(s_Output) = list;
        for (u32 i = 0; i < 3; ++i)
            PutClipped(s_Output + 1 + 3 * (3 * batch + i), two, v[i]);
        if (++batch == room)
            flush();
    }
    flush();
}

// ---- Displacement method -----------------------------------------------

void DisplacementSetup(u32 data)
{
    V4        p = F(data);
    const f32 w = p.x, h = p.y;
    const u32 pairs = w >= 2.0f && h >= 2.0f && w * h <= (f32)PART_GRID_MAX_PAIRS ? (u32)w * (u32)h : 0;
    SetF(PART_MEM_GRID_PARAMS, pairs ? p : V4{0, 0, 0, 0});
    for (u32 i = 0; i < (pairs + 1) / 2; ++i)
        Q(PART_MEM_GRID + i) = Q(data + 1 + i);
}

// Each record (the normal record's layout) is drawn as the set-up grid laid
// over its quad, one strip per row of cells, the texture coordinates moved by
// the grid's pairs.
void DisplacePacket(u32 count, u32 data)
{
    const V4  g = F(PART_MEM_GRID_PARAMS);
    const u32 w = (u32)g.x, h = (u32)g.y;
    count = RecordsInBuffer(count, PART_NORMAL_RECORD);
    if (w < 2 || h < 2)
        return;
    const u32 cols = 1 + 6 * w <= PART_OUTPUT_QWORDS ? w : (PART_OUTPUT_QWORDS - 1) / 6;
    if (cols < w)
        s_Stats.cutRecords += count;
    const M4      m    = LoadM(data);
    const VuQword tagB = Q(data + 5);
    for (u32 i = 0; i < count; ++i)
    {
        const Quad quad = ReadQuad(data + 6 + PART_NORMAL_RECORD * i);
        V4         s[4];
        bool       shown = true;
        for (int c = 0; c < 4 && shown; ++c)
            shown = Project(m, quad.corner[c], s[c]);
        if (!shown)
        {
            ++s_Stats.culled;
            continue;
        }
        ++s_Stats.quads;
        const V4 across = {quad.corner[1].x - quad.corner[0].x, quad.corner[1].y - quad.corner[0].y,
                           quad.corner[1].z - quad.corner[0].z, 0.0f};
        const V4 up     = {quad.corner[3].x - quad.corner[0].x, quad.corner[3].y - quad.corner[0].y,
                           quad.corner[3].z - quad.corner[0].z, 0.0f};
        for (u32 row = 0; row + 1 < h; ++row)
        {
            VuQword tag = tagB;
            SetLoop(tag, 2 * cols, true);
            Q(s_Output) = tag;
            u32 out     = s_Output + 1;
            for (u32 col = 0; col < cols; ++col)
                for (u32 k = 0; k < 2; ++k)
                {
                    const u32 r = row + k;
                    const f32 a = col * g.z, b = r * g.w;
                    const u32 pair = r * w + col;
                    const V4  off  = F(PART_MEM_GRID + pair / 2);
                    const f32 du = pair & 1 ? off.z : off.x, dv = pair & 1 ? off.w : off.y;
                    const V4  world{quad.corner[0].x + across.x * a + up.x * b,
                                   quad.corner[0].y + across.y * a + up.y * b,
                                   quad.corner[0].z + across.z * a + up.z * b, 1.0f};
                    V4        sv;
                    if (!Project(m, world, sv))
                        sv = s[0];
                    PutVertex(out, quad.u + quad.size * a + du, quad.v + quad.size * (1.0f - b) + dv, quad.colour, sv);
                    out += 3;
                }
            Kick();
        }
    }
}

// ---- The image ------------------------------------------------------------

// Stand-in until the particle program is assembled for the console: a fixed pattern of the program's size, so that
// the transform microcode's upload over it can be told from it.
u32 Pair(u32 i, u32 half) { return (0x9A27C000u + i) ^ (half ? 0x3C3C0000u : 0x00C3C3C3u); }

u8* s_Code  = nullptr; // the upload packet
u8* s_Image = nullptr; // the instructions as they land in micro memory

void BuildCode()
{
    if (s_Code)
        return;
    s_Code  = static_cast<u8*>(HOST_ArenaAlloc(VU_PARTICLE_CODE_BYTES, 16));
    s_Image = static_cast<u8*>(HOST_ArenaAlloc(VU_PARTICLE_CODE_PAIRS * 8, 16));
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
            const u32 lo = Pair(pi, 0), hi = Pair(pi, 1);
            *w++ = lo;
            *w++ = hi;
            std::memcpy(s_Image + pi * 8, &lo, 4);
            std::memcpy(s_Image + pi * 8 + 4, &hi, 4);
        }
    }
}
} // namespace vupart
} // namespace

const VuParticleCodeStats& VU1_ParticleCodeStats() { return vupart::s_Stats; }

void VU1_ResetParticleCodeStats() { vupart::s_Stats = VuParticleCodeStats{}; }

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
    HOST_VuRegisterProgram(0, VU1_RunParticleCode, vupart::s_Image, VU_PARTICLE_CODE_PAIRS);
}

void VU1_RunParticleCode(HostVuRun& run)
{
    using vupart::Q;
    ++vupart::s_Stats.runs;
    vupart::s_Mem  = HOST_Vu1().data;
    const u32 base = run.top;
    for (u32 pc = 0; pc < PART_MEM_INPUT_HALF; ++pc)
    {
        const VuQword c = Q(base + pc);
        if ((c.x & 1) || c.x >= PARTICLE_COMMAND_COUNT)
        {
            ++vupart::s_Stats.badCommands;
            return;
        }
        switch (c.x)
        {
        case PARTICLE_BOOT:
            vupart::s_Output     = PART_MEM_OUTPUT_A;
            Q(PART_MEM_TEMPLATE) = Q(base + c.y);
            for (u32 i = 0; i < 6; ++i)
                Q(PART_MEM_PLANES + i) = Q(base + c.y + 1 + i);
            break;
        case PARTICLE_FINISHED:
            return;
        case PARTICLE_SET_RUNTIME_FLAGS:
            Q(PART_MEM_FLAGS) = Q(base + c.y);
            break;
        case PARTICLE_SET_TRANS_MATRIX_ONE:
        case PARTICLE_SET_TRANS_MATRIX_TWO:
        {
            const u32 to = c.x == PARTICLE_SET_TRANS_MATRIX_ONE ? PART_MEM_MATRIX_ONE : PART_MEM_MATRIX_TWO;
            for (u32 i = 0; i < 4; ++i)
                Q(to + i) = Q(base + c.y + i);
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
