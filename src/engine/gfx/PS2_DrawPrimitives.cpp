// The drawing operations of the DRAW_ module and the clippers behind them.
#include "base/x_memfuncs.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_DrawState.h"
#include "engine/gfx/SMEM.h"
#include "engine/gfx/display_list.h"

namespace
{
// Vertices in one packet: within the header's 15-bit NLOOP and 16-bit QWC
// for 48-byte records, and a whole number of lines and triangles.
const s32 kMaxPacketVerts = 21840;
// Colours converted on the stack when scratch memory is full.
const s32 kLocalVerts = 240;
// A clipped triangle leaves at most 7 triangles.
const s32 kMaxClippedVerts = 21;

// On (3, binary 0011) and off (5, binary 0101) share bit 0 of their 4-bit setting, so the whole
// pattern is compared. A plain AND of DRAW_2D with a 3D word gives 1 and would pass for on.
inline bool On(u32 setting) { return (s_DrawMode & setting) == setting; }

// As the vector unit's conversion: saturating, and a point at the eye (w of
// 0, giving NaN) lands at 0 rather than being undefined.
inline s32 TruncToInt(f32 v)
{
    if (v != v)
        return 0;
    // Casting a float outside the s32 range is undefined, so both ends are caught before the cast.
    // This bound is the largest float below 2^31.
    if (v >= 2147483520.0f)
        return 0x7fffffff;
    if (v <= -2147483648.0f)
        return (s32)0x80000000u;
    return (s32)v;
}

// Lines, triangles and 2D triangles: two thirds of the colour, half the alpha.
void ConvertColours(const color* in, color* out, s32 n)
{
    // The product comes before the division: 255 gives 510 and then 170, while alpha 255 gives
    // 127.
    for (s32 i = 0; i < n; i++)
        out[i].Set((u8)(2 * in[i].r / 3), (u8)(2 * in[i].g / 3), (u8)(2 * in[i].b / 3), (u8)(in[i].a / 2));
}

// Runs DRAW(first, count, converted colours) over the whole array: at once
// from scratch memory, or piece by piece from the stack when scratch memory
// is full. Without colours DRAW gets null.
template <typename F> void WithConvertedColours(s32 n, const color* in, F draw)
{
    if (!in)
    {
        draw(0, n, (const color*)nullptr);
        return;
    }
    // The pop at the end frees everything allocated after this marker, so both branches must reach
    // it. DRAW may nest a marker of its own in between, as BuildLines_C_C does.
    SMEM_StackPushMarker();
    color* c = (color*)SMEM_StackAlloc(n * (s32)sizeof(color));
    if (c)
    {
        ConvertColours(in, c, n);
        draw(0, n, (const color*)c);
    }
    else
    {
        // 240 is a multiple of 2 and of 3, so no piece ends inside a line or triangle: 600
        // vertices go out as 240, 240 and 120.
        color local[kLocalVerts];
        for (s32 i = 0; i < n; i += kLocalVerts)
        {
            const s32 m = n - i < kLocalVerts ? n - i : kLocalVerts;
            ConvertColours(in + i, local, m);
            // The colours passed start at the piece, but FIRST counts from the start of the array.
            // DRAW must add it to the positions and not to the colours.
            draw(i, m, (const color*)local);
        }
    }
    SMEM_StackPopToMarker();
}

// A null array means absent data, so null stays null. Adding to it would give a pointer that later
// tests take for real data.
template <typename T> inline const T* Offset(const T* p, s32 i) { return p ? p + i : nullptr; }

// Clip-space triangle vertex, written where its record will stand.
struct ClipVert
{
    // Three quadwords: texture, colour, position. ClipToScreen later puts 1/w in one0 and one1 and
    // integers over x to w, after which those four can no longer be read as floats.
    f32 u, v, one0, one1;
    s32 r, g, b, a;
    f32 x, y, z, w;
};
static_assert(sizeof(ClipVert) == 48);

// Two halves used in turn: each clip plane reads one and writes the other, then the pointers swap.
// They are shared statics, so only one triangle can be in the clipper at a time.
alignas(16) ClipVert s_TCClipBuffer[2][16];
ClipVert* s_TCClipSrc;
ClipVert* s_TCClipDst;
s32       s_TCNVerts;

inline f32 Coord(const ClipVert& v, s32 axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Clip-space position through s_VertexL2C.
inline void ToClip(const vector3& p, f32& x, f32& y, f32& z, f32& w)
{
    // Row vector times matrix with an implied w of 1, which is why row 3 is added unscaled.
    const matrix4& m = s_VertexL2C;
    x                = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    y                = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    z                = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    w                = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
}

// Clip space to screen in place: ST divided by w, XYZ2 in GS units.
inline void ClipToScreen(ClipVert& cv)
{
    const matrix4& m  = s_VertexC2S;
    // All four screen values are worked out before anything is stored, because the integers
    // written below overlay x, y, z and w.
    const f32      xs = cv.x * m.m[0][0] + cv.y * m.m[1][0] + cv.z * m.m[2][0] + cv.w * m.m[3][0];
    const f32      ys = cv.x * m.m[0][1] + cv.y * m.m[1][1] + cv.z * m.m[2][1] + cv.w * m.m[3][1];
    const f32      zs = cv.x * m.m[0][2] + cv.y * m.m[1][2] + cv.z * m.m[2][2] + cv.w * m.m[3][2];
    const f32      ws = cv.x * m.m[0][3] + cv.y * m.m[1][3] + cv.z * m.m[2][3] + cv.w * m.m[3][3];
    const f32      q  = 1.0f / ws;
    cv.u *= q;
    cv.v *= q;
    cv.one0  = q;
    cv.one1  = q;
    s32* xyz = (s32*)&cv.x;
    // GS positions have 4 fraction bits, so a pixel is 16 units: xs = 200 with ws = 2 gives q =
    // 0.5 and 200 * 16 * 0.5 = 1600, pixel 100. A ws of 0 makes q infinite, which TruncToInt turns
    // into a limit value or 0.
    xyz[0]   = TruncToInt(xs * 16.0f * q);
    xyz[1]   = TruncToInt(ys * 16.0f * q);
    xyz[2]   = TruncToInt(zs * 16.0f * q);
    xyz[3]   = TruncToInt(ws * 16.0f * q);
}

// Clips and projects one triangle at a time on the CPU. The flags say whether texture coordinates,
// normals and colours exist; an array whose flag is false is not read. Vertices left over when
// COUNT is no multiple of 3 are dropped.
template <bool T, bool N, bool C>
void BuildTrisClipped(s32 count, const vector3* pos, const color* col, const vector2* uv, const vector3* nrm,
                      const sceGifTag& tmpl)
{
    // The header's space is taken first so that it lies ahead of the vertices, but it is filled in
    // after the loop, when the kept count is known. If every triangle is rejected, that count is
    // 0.
    u8* header = DList.Reserve(48);
    s32 kept   = 0;
    for (s32 t = 0; t < count / 3; t++)
    {
        // Room for everything the clipper may leave; what it does not use is
        // given back.
        ClipVert* cv = (ClipVert*)DList.Reserve(kMaxClippedVerts * sizeof(ClipVert));
        u32       oc = 0;
        for (s32 j = 0; j < 3; j++)
        {
            const s32 i = 3 * t + j;
            ClipVert& v = cv[j];
            v.u         = T ? uv[i].x : 0.0f;
            v.v         = T ? uv[i].y : 0.0f;
            v.one0 = v.one1 = 1.0f;
            if (N)
            {
                s32 lit[3];
                DRAW_LightNormal(nrm[i], lit);
                // The shift by 7 brings the product back to colour range: light 127 on a converted
                // white of 170 gives 21590 >> 7 = 168. Alpha is 127 for lit vertices, with or
                // without a colour array.
                v.r = C ? (lit[0] * col[i].r) >> 7 : lit[0];
                v.g = C ? (lit[1] * col[i].g) >> 7 : lit[1];
                v.b = C ? (lit[2] * col[i].b) >> 7 : lit[2];
                v.a = 127;
            }
            else if (C)
            {
                v.r = col[i].r;
                v.g = col[i].g;
                v.b = col[i].b;
                v.a = col[i].a;
            }
            else
                v.r = v.g = v.b = v.a = 127;
            ToClip(pos[i], v.x, v.y, v.z, v.w);
            // Vertex 0 ends up in bits 12-17, vertex 1 in bits 6-11 and vertex 2 in bits 0-5, the
            // layout TriClipTC tests.
            oc = oc << 6 | DRAW_Outcode(v.x, v.y, v.z, v.w);
        }
        // With all outcodes zero the triangle is fully inside and k stays 3. Otherwise TriClipTC
        // sets k, to 0 when nothing is left.
        s32 k = 3;
        if (oc)
            TriClipTC(cv, oc, k);
        for (s32 i = 0; i < k; i++)
            ClipToScreen(cv[i]);
        kept += k;
        // With k = 3, 18 records of 48 bytes (864 bytes) go back and the next triangle follows
        // directly. Nothing else may be reserved between the Reserve above and this step, or it
        // would be cut into.
        DList.m_Cursor -= (kMaxClippedVerts - k) * sizeof(ClipVert);
    }
    BuildTriHeader(header, kept, 48, tmpl);
}

// No vertex is dropped here, so the count is final and header and vertices are reserved as one
// block. Untextured records leave out the texture quadword and shrink to 32 bytes.
template <bool T, bool N, bool C>
void BuildTrisUnclipped(s32 count, const vector3* pos, const color* col, const vector2* uv, const vector3* nrm)
{
    const s32 stride = T ? 48 : 32;
    u8*       header = DList.Reserve(count * stride + 48);
    BuildTriHeader(header, count, stride, T ? GIFTAG_TrisTC : GIFTAG_TrisC);
    // The last branch below reads COL without a test, so this must not be used with all three
    // flags false. DRAW_Triangles returns before that case.
    u8* dst = header + 48;
    if (T && N && C)
        Transform_TNC_NC(count, dst, pos, uv, nrm, col);
    else if (T && N)
        Transform_TN_NC(count, dst, pos, uv, nrm);
    else if (T && C)
        Transform_TC_NC(count, dst, pos, uv, col);
    else if (T)
        Transform_T_NC(count, dst, pos, uv);
    else if (N && C)
        Transform_NC_NC(count, dst, pos, nrm, col);
    else if (N)
        Transform_N_NC(count, dst, pos, nrm);
    else
        Transform_C_NC(count, dst, pos, col);
}

// Clipped untextured triangles still use full 48-byte records, since the clipper works on ClipVert
// alone, and need GIFTAG_TrisClipC. Unclipped ones have 32-byte records and GIFTAG_TrisC.
template <bool T, bool N, bool C>
void BuildTris(bool clipped, s32 count, const vector3* pos, const color* col, const vector2* uv, const vector3* nrm)
{
    if (clipped)
        BuildTrisClipped<T, N, C>(count, pos, col, uv, nrm, T ? GIFTAG_TrisTC : GIFTAG_TrisClipC);
    else
        BuildTrisUnclipped<T, N, C>(count, pos, col, uv, nrm);
}

// The plane clippers of the line path, one per plane.
template <s32 Axis, bool Max> s32 ClipPlane(vector4& p0, vector4& p1, color& c0, color& c1)
{
    auto       coord = [](const vector4& p) { return Axis == 0 ? p.x : Axis == 1 ? p.y : p.z; };
    auto       dist  = [&](const vector4& p) { return Max ? p.w - coord(p) : coord(p) + p.w; };
    auto       in    = [&](const vector4& p) { return Max ? coord(p) < p.w : coord(p) > -p.w; };
    // A point exactly on the plane counts as outside. One end in and one out therefore means one
    // distance above 0 and the other 0 or less, so the division for t never has a zero divisor.
    const bool in0 = in(p0), in1 = in(p1);
    if (!in0 && !in1)
        return 0;
    if (in0 && in1)
        return 1;
    vector4&     I  = in0 ? p0 : p1;
    vector4&     O  = in0 ? p1 : p0;
    const color& CI = in0 ? c0 : c1;
    color&       CO = in0 ? c1 : c0;
    const f32    dI = dist(I), t = dI / (dI - dist(O));
    O.x = I.x + t * (O.x - I.x);
    O.y = I.y + t * (O.y - I.y);
    O.z = I.z + t * (O.z - I.z);
    O.w = I.w + t * (O.w - I.w);
    CO.Set((u8)TruncToInt(CI.r + t * (CO.r - CI.r)), (u8)TruncToInt(CI.g + t * (CO.g - CI.g)),
           (u8)TruncToInt(CI.b + t * (CO.b - CI.b)), (u8)TruncToInt(CI.a + t * (CO.a - CI.a)));
    return 1;
}

// Segments into the working slots, clipped; returns the kept vertices.
s32 FillLineSlots(s32 count, const vector3* pos, const color* col, vector4* slot, color* slotCol)
{
    // KEPT advances only past a segment that survives, so a rejected one is overwritten by the
    // next and the slots stay packed.
    s32 kept = 0;
    for (s32 s = 0; s < count / 2; s++)
    {
        for (s32 j = 0; j < 2; j++)
        {
            const vector3& p = pos[2 * s + j];
            slot[kept + j]   = vector4(p.x, p.y, p.z, 1.0f);
            if (col)
                slotCol[kept + j] = col[2 * s + j];
            else
                slotCol[kept + j].Set(127, 127, 127, 127);
        }
        if (ClipLineSegment(slot[kept], slot[kept + 1], slotCol[kept], slotCol[kept + 1]))
            kept += 2;
    }
    return kept;
}

// Takes the clip-space slots of FillLineSlots and projects them only now, because a divide before
// clipping would mirror points behind the eye. A record is two quadwords, colour then position,
// which makes the stride of 32.
void WriteLinePacket(s32 kept, const vector4* slot, const color* slotCol)
{
    u8* header = DList.Reserve(48);
    BuildLineHeader(header, kept, 32, GIFTAG_LinesC);
    u32* q = (u32*)DList.Reserve(kept * 32);
    for (s32 i = 0; i < kept; i++, q += 8)
    {
        const vector4 s  = slot[i] * s_VertexC2S;
        const f32     ws = s.w;
        q[0]             = slotCol[i].r;
        q[1]             = slotCol[i].g;
        q[2]             = slotCol[i].b;
        q[3]             = slotCol[i].a;
        q[4]             = (u32)TruncToInt(s.x * 16.0f / ws);
        q[5]             = (u32)TruncToInt(s.y * 16.0f / ws);
        q[6]             = (u32)TruncToInt(s.z * 16.0f / ws);
        q[7]             = (u32)TruncToInt(ws * 16.0f / ws);
    }
}

void BuildLines_C_C(s32 count, const vector3* pos, const color* col)
{
    SMEM_StackPushMarker();
    // Clipping a line moves its ends but adds no vertices, so COUNT slots are enough. If only the
    // second allocation fails, the pop below still releases the first.
    vector4* slot    = (vector4*)SMEM_StackAlloc(count * (s32)sizeof(vector4));
    color*   slotCol = (color*)SMEM_StackAlloc(count * (s32)sizeof(color));
    if (slot && slotCol)
        WriteLinePacket(FillLineSlots(count, pos, col, slot, slotCol), slot, slotCol);
    else
    {
        // Scratch memory is full: a packet per stack-sized piece.
        vector4 localSlot[kLocalVerts];
        color   localCol[kLocalVerts];
        for (s32 i = 0; i < count; i += kLocalVerts)
        {
            // Pieces of 240 again hold whole lines, and the local slots are refilled for each one
            // because WriteLinePacket has already copied them into the display list.
            const s32 m = count - i < kLocalVerts ? count - i : kLocalVerts;
            WriteLinePacket(FillLineSlots(m, pos + i, Offset(col, i), localSlot, localCol), localSlot, localCol);
        }
    }
    SMEM_StackPopToMarker();
}
} // namespace

// Bits 0 to 5 mean x below -w, x above w, then the same for y and z. A point on a plane sets no
// bit. For x = 2, y = -3, z = 0, w = 1 the result is 2 | 4 = 6.
u32 DRAW_Outcode(f32 xc, f32 yc, f32 zc, f32 wc)
{
    return (xc < -wc ? 1u : 0u) | (xc > wc ? 2u : 0u) | (yc < -wc ? 4u : 0u) | (yc > wc ? 8u : 0u) |
           (zc < -wc ? 16u : 0u) | (zc > wc ? 32u : 0u);
}

// Axis 0, 1, 2 is x, y, z, and the flag picks the +w plane over the -w plane. Each clipper returns
// 0 when both ends are outside; otherwise it returns 1, perhaps with one end moved in place.
s32 ClipZToMin(vector4& p0, vector4& p1, color& c0, color& c1) { return ClipPlane<2, false>(p0, p1, c0, c1); }
s32 ClipZToMax(vector4& p0, vector4& p1, color& c0, color& c1) { return ClipPlane<2, true>(p0, p1, c0, c1); }
s32 ClipXToMin(vector4& p0, vector4& p1, color& c0, color& c1) { return ClipPlane<0, false>(p0, p1, c0, c1); }
s32 ClipXToMax(vector4& p0, vector4& p1, color& c0, color& c1) { return ClipPlane<0, true>(p0, p1, c0, c1); }
s32 ClipYToMin(vector4& p0, vector4& p1, color& c0, color& c1) { return ClipPlane<1, false>(p0, p1, c0, c1); }
s32 ClipYToMax(vector4& p0, vector4& p1, color& c0, color& c1) { return ClipPlane<1, true>(p0, p1, c0, c1); }

// The points come in as local positions and are overwritten with clip-space ones, even when the
// result is 0, so the same slots must not be passed in twice.
s32 ClipLineSegment(vector4& p0, vector4& p1, color& c0, color& c1)
{
    f32 x, y, z, w;
    ToClip(vector3(p0.x, p0.y, p0.z), x, y, z, w);
    p0 = vector4(x, y, z, w);
    ToClip(vector3(p1.x, p1.y, p1.z), x, y, z, w);
    p1           = vector4(x, y, z, w);
    const u32 oc = DRAW_Outcode(p0.x, p0.y, p0.z, p0.w) << 6 | DRAW_Outcode(p1.x, p1.y, p1.z, p1.w);
    if (!oc)
        return 1;
    // Each mask pairs the same bit of both outcodes, p0 in bits 6-11 and p1 in bits 0-5: 0x82
    // means both ends have x above w. Such a segment cannot enter the view.
    if ((oc & 0x82) == 0x82 || (oc & 0x41) == 0x41 || (oc & 0x208) == 0x208 || (oc & 0x104) == 0x104 ||
        (oc & 0x820) == 0x820 || (oc & 0x410) == 0x410)
        return 0;
    // A plane with both ends inside can be skipped, since any cut point lies between them. The
    // other planes work on the already shortened segment, so one that passes diagonally outside a
    // corner is still rejected by a later plane.
    const u32 any = (oc | oc >> 6) & 0x3F;
    if ((any & 0x10) && !ClipZToMin(p0, p1, c0, c1))
        return 0;
    if ((any & 0x20) && !ClipZToMax(p0, p1, c0, c1))
        return 0;
    if ((any & 0x02) && !ClipXToMax(p0, p1, c0, c1))
        return 0;
    if ((any & 0x01) && !ClipXToMin(p0, p1, c0, c1))
        return 0;
    if ((any & 0x08) && !ClipYToMax(p0, p1, c0, c1))
        return 0;
    if ((any & 0x04) && !ClipYToMin(p0, p1, c0, c1))
        return 0;
    return 1;
}

// VERTICES is input and output: three corners on entry, up to 21 records on return, so the caller
// must own room for all 21. The result is separate triangles, still in clip space.
void TriClipTC(void* vertices, u32 oc, s32& count)
{
    count = 0;
    // Each mask takes the same bit from all three outcodes: 0x1041 is bits 12, 6 and 0, all
    // corners with x below -w. COUNT is already 0, so the triangle vanishes.
    if ((oc & 0x1041) == 0x1041 || (oc & 0x2082) == 0x2082 || (oc & 0x4104) == 0x4104 || (oc & 0x8208) == 0x8208 ||
        (oc & 0x10410) == 0x10410 || (oc & 0x20820) == 0x20820)
        return;
    ClipVert* in = (ClipVert*)vertices;
    s_TCClipSrc  = s_TCClipBuffer[0];
    s_TCClipDst  = s_TCClipBuffer[1];
    s32 n        = 3;
    for (s32 i = 0; i < 3; i++)
        s_TCClipSrc[i] = in[i];
    // A copy of the first corner closes the polygon, so the last edge finds its end at i + 1
    // without wrapping the index.
    s_TCClipSrc[3] = in[0];

    struct Plane
    {
        u32  bit;
        s32  axis;
        bool max;
    };
    static const Plane planes[] = {{0x20, 2, true},  {0x10, 2, false}, {0x02, 0, true},
                                   {0x01, 0, false}, {0x08, 1, true},  {0x04, 1, false}};
    const u32          any      = (oc | oc >> 6 | oc >> 12) & 0x3F;
    for (const Plane& pl : planes)
    {
        if (!(any & pl.bit))
            continue;
        auto dist = [&](const ClipVert& v) { return pl.max ? v.w - Coord(v, pl.axis) : Coord(v, pl.axis) + v.w; };
        auto in   = [&](const ClipVert& v) { return pl.max ? Coord(v, pl.axis) < v.w : Coord(v, pl.axis) > -v.w; };
        // The half holds 16 vertices, the last kept for closing the polygon.
        s32 m = 0;
        for (s32 i = 0; i < n; i++)
        {
            const ClipVert& V   = s_TCClipSrc[i];
            const ClipVert& N   = s_TCClipSrc[i + 1];
            const bool      inV = in(V);
            // For each edge the start goes out if inside, then the crossing point if the edge
            // changes sides, which keeps the vertices in order around the polygon. One corner
            // outside turns a triangle into four vertices.
            if (inV && m < 15)
                s_TCClipDst[m++] = V;
            if (inV != in(N) && m < 15)
            {
                // Texture and colour are interpolated before the divide by w, where they are still
                // linear along the edge. ClipToScreen must therefore run after clipping, not
                // before.
                const f32 dV = dist(V), t = dV / (dV - dist(N));
                ClipVert& o = s_TCClipDst[m++];
                o.u         = V.u + t * (N.u - V.u);
                o.v         = V.v + t * (N.v - V.v);
                o.one0 = o.one1 = 1.0f;
                o.r             = TruncToInt(V.r + t * (N.r - V.r));
                o.g             = TruncToInt(V.g + t * (N.g - V.g));
                o.b             = TruncToInt(V.b + t * (N.b - V.b));
                o.a             = TruncToInt(V.a + t * (N.a - V.a));
                o.x             = V.x + t * (N.x - V.x);
                o.y             = V.y + t * (N.y - V.y);
                o.z             = V.z + t * (N.z - V.z);
                o.w             = V.w + t * (N.w - V.w);
            }
        }
        // Closes the new polygon before it becomes the input of the next plane. With m = 0 the
        // copy holds a stale vertex, but the n < 3 test returns before it is read.
        s_TCClipDst[m] = s_TCClipDst[0];
        n              = m;
        s_TCNVerts     = n;
        ClipVert* swap = s_TCClipSrc;
        s_TCClipSrc    = s_TCClipDst;
        s_TCClipDst    = swap;
        if (n < 3)
            return;
    }
    // Six planes leave at most nine vertices; the caller reserved room for
    // the seven triangles of that.
    if (n > kMaxClippedVerts / 3 + 2)
        n = kMaxClippedVerts / 3 + 2;
    // Fans the polygon out from vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4), nine
    // records. Overwriting the input is possible because the corners were copied out at the start.
    for (s32 k = 1; k <= n - 2; k++)
    {
        in[count++] = s_TCClipSrc[0];
        in[count++] = s_TCClipSrc[k];
        in[count++] = s_TCClipSrc[k + 1];
    }
}

s32 ClipSpriteCoords(f32& x, f32& y, f32& width, f32& height, f32& uLeft, f32& vTop, f32& uRight, f32& vBottom)
{
    int il, it, ir, ib;
    ENG_Get2DClipArea(il, it, ir, ib);
    const f32 L = (f32)il, T = (f32)it, R = (f32)ir, B = (f32)ib;
    f32       x0 = x, x1 = x + width, y0 = y, y1 = y + height;
    // A sprite that only touches an edge gets past this test and is turned away at the end: x =
    // -16 and width 16 against a left edge of 0 give t = 1, a width of 0 and the result 0.
    if (x0 > R || y0 > B || x1 < L || y1 < T || width == 0.0f || height == 0.0f)
        return 0;
    // The near end of a texture range moves toward the far end by the part
    // cut off.
    auto shrinkLow = [](f32& a, f32& b, f32 t)
    {
        if (a < b)
            a += t * (b - a);
        else
            b += t * (a - b);
    };
    auto shrinkHigh = [](f32& a, f32& b, f32 t)
    {
        if (a > b)
            a -= t * (a - b);
        else
            b -= t * (b - a);
    };
    if (x0 < L)
    {
        // With L = 0, x = -16 and width 64, t is 16 / 64 = 0.25. The left side moves to 0, and a
        // texture range of 0 to 1 becomes 0.25 to 1.
        const f32 t = (L - x0) / (x1 - x0);
        x0 += t * (x1 - x0);
        shrinkLow(uLeft, uRight, t);
    }
    if (x1 > R)
    {
        // By now the left cut has moved x0 and the texture range, so t is a fraction of the width
        // that remains, not of the original width.
        const f32 t = (x1 - R) / (x1 - x0);
        x1 -= t * (x1 - x0);
        shrinkHigh(uLeft, uRight, t);
    }
    if (y0 < T)
    {
        const f32 t = (T - y0) / (y1 - y0);
        y0 += t * (y1 - y0);
        shrinkLow(vTop, vBottom, t);
    }
    if (y1 > B)
    {
        const f32 t = (y1 - B) / (y1 - y0);
        y1 -= t * (y1 - y0);
        shrinkHigh(vTop, vBottom, t);
    }
    if (x0 > R || y0 > B || x1 < L || y1 < T)
        return 0;
    // Position and size are written back only here, but the texture coordinates were changed in
    // place above. After a result of 0 the caller must not use any of them.
    x      = x0;
    y      = y0;
    width  = x1 - x0;
    height = y1 - y0;
    return width != 0.0f && height != 0.0f;
}

void DRAW_Lines(s32 count, const vector3* pos, const color* col)
{
    // The limit is a multiple of 2 and 3, so splitting keeps primitives whole: 50000 line vertices
    // become packets of 21840, 21840 and 6320.
    if (count > kMaxPacketVerts)
    {
        for (s32 i = 0; i < count; i += kMaxPacketVerts)
            DRAW_Lines(count - i < kMaxPacketVerts ? count - i : kMaxPacketVerts, pos + i, Offset(col, i));
        return;
    }
    // 3D lines go through the clipper whatever DRAW_CLIP_ON says, and 2D lines are not clipped
    // here.
    const bool is3D = (s_DrawMode & DRAW_3D) == DRAW_3D;
    WithConvertedColours(count, col,
                         [&](s32 first, s32 n, const color* c)
                         {
                             // The 3D builder reserves its own packet because its size depends on
                             // clipping. The 2D size is fixed: 48 bytes of header plus 32 a
                             // vertex.
                             if (is3D)
                                 BuildLines_C_C(n, pos + first, c);
                             else
                             {
                                 u8* header = DList.Reserve(n * 32 + 48);
                                 BuildLineHeader(header, n, 32, GIFTAG_LinesC);
                                 LinesTransform2D_C_NC(n, header + 48, pos + first, c);
                             }
                         });
}

void DRAW_Triangles(s32 count, const vector3* pos, const color* col, const vector2* uv, const vector3* nrm)
{
    // 2D mode is handed over first and the normals are dropped, so lighting has no effect there.
    if (On(DRAW_2D))
    {
        DRAW_2DTriangles(count, pos, col, uv, nullptr, 1);
        return;
    }
    if (count > kMaxPacketVerts)
    {
        for (s32 i = 0; i < count; i += kMaxPacketVerts)
            DRAW_Triangles(count - i < kMaxPacketVerts ? count - i : kMaxPacketVerts, pos + i, Offset(col, i),
                           Offset(uv, i), Offset(nrm, i));
        return;
    }
    // A setting counts only when its array is present: with texturing on but no UV, the triangles
    // are built as untextured ones.
    const bool textured = On(DRAW_TEXTURE_ON) && uv;
    const bool lit      = On(DRAW_LIGHTING_ON) && nrm;
    const bool clipped  = On(DRAW_CLIP_ON);
    // Nothing would supply a colour. The last branch of the chain below also relies on this return
    // for its colours to be non-null.
    if (!textured && !lit && !col)
        return;
    WithConvertedColours(count, col,
                         [&](s32 first, s32 n, const color* c)
                         {
                             // C already starts at this piece, so only the other arrays are moved
                             // on by FIRST.
                             const vector3* p  = pos + first;
                             const vector2* t  = Offset(uv, first);
                             const vector3* nn = Offset(nrm, first);
                             if (textured && lit && c)
                                 BuildTris<true, true, true>(clipped, n, p, c, t, nn);
                             else if (textured && lit)
                                 BuildTris<true, true, false>(clipped, n, p, c, t, nn);
                             else if (textured && c)
                                 BuildTris<true, false, true>(clipped, n, p, c, t, nn);
                             else if (textured)
                                 BuildTris<true, false, false>(clipped, n, p, c, t, nn);
                             else if (lit && c)
                                 BuildTris<false, true, true>(clipped, n, p, c, t, nn);
                             else if (lit)
                                 BuildTris<false, true, false>(clipped, n, p, c, t, nn);
                             else
                                 BuildTris<false, false, true>(clipped, n, p, c, t, nn);
                         });
}

void DRAW_2DTriangles(s32 count, const vector3* pos, const color* col, const vector2* uv, const vector3*, s32)
{
    if (count > kMaxPacketVerts)
    {
        for (s32 i = 0; i < count; i += kMaxPacketVerts)
            DRAW_2DTriangles(count - i < kMaxPacketVerts ? count - i : kMaxPacketVerts, pos + i, Offset(col, i),
                             Offset(uv, i), nullptr, 1);
        return;
    }
    const bool textured = On(DRAW_TEXTURE_ON) && uv;
    if (!textured && !col)
        return;
    if (!col)
    {
        // The 2D colour is opaque white; no colours are sent and the GS keeps
        // the colour it has.
        u8 r, g, b, a;
        PS2_DRAW_Get2DColor(r, g, b, a);
    }
    WithConvertedColours(count, col,
                         [&](s32 first, s32 n, const color* c)
                         {
                             const vector3* p = pos + first;
                             if (textured && c)
                             {
                                 // Texture and colour together need 48 bytes a vertex, either one
                                 // alone 32. Stride, GIF tag and Transform2D_ function have to
                                 // agree, so change them together.
                                 u8* header = DList.Reserve(n * 48 + 48);
                                 BuildTriHeader(header, n, 48, GIFTAG_Tris2DTC);
                                 Transform2D_TC_NC(n, header + 48, p, uv + first, c);
                             }
                             else if (textured)
                             {
                                 u8* header = DList.Reserve(n * 32 + 48);
                                 BuildTriHeader(header, n, 32, GIFTAG_Tris2DT);
                                 Transform2D_T_NC(n, header + 48, p, uv + first);
                             }
                             else
                             {
                                 u8* header = DList.Reserve(n * 32 + 48);
                                 BuildTriHeader(header, n, 32, GIFTAG_TrisC);
                                 Transform2D_C_NC(n, header + 48, p, c);
                             }
                         });
}

void DRAW_SpriteUV(f32 x, f32 y, f32 z, f32 w, f32 h, f32 u0, f32 v0, f32 u1, f32 v1, color c)
{
    // The arguments are copies, so the clipper's changes reach the corners below but not the
    // caller.
    if (On(DRAW_CLIP_ON) && !ClipSpriteCoords(x, y, w, h, u0, v0, u1, v1))
        return;
    if (!On(DRAW_2D))
        return;
    // Sprites take half the colour, not the two thirds used for triangles: 255 becomes 127.
    const color   half((u8)(c.r / 2), (u8)(c.g / 2), (u8)(c.b / 2), (u8)(c.a / 2));
    // Corners run left top, left bottom, right top, right bottom. The UV array must keep the same
    // order.
    const vector3 pos[4] = {vector3(x, y, z), vector3(x, y + h, z), vector3(x + w, y, z), vector3(x + w, y + h, z)};
    const vector2 uv[4]  = {vector2(u0, v0), vector2(u0, v1), vector2(u1, v0), vector2(u1, v1)};
    const color   col[4] = {half, half, half, half};
    // 48 bytes of header plus four 48-byte vertices.
    u8*           header = DList.Reserve(240);
    BuildSpriteHeader(header, GIFTAG_Sprites2D);
    Transform2D_TC_NC(4, header + 48, pos, uv, col);
}

// The depth argument is ignored and the corners all lie at 1. Colours c0 to c3 belong to left top,
// left bottom, right top and right bottom. The clip setting is not consulted.
void DRAW_Rectangle(f32 x, f32 y, f32, f32 w, f32 h, color c0, color c1, color c2, color c3)
{
    if (!On(DRAW_2D))
        return;
    auto          half   = [](color c) { return color((u8)(c.r / 2), (u8)(c.g / 2), (u8)(c.b / 2), (u8)(c.a / 2)); };
    const color   col[4] = {half(c0), half(c1), half(c2), half(c3)};
    const vector3 pos[4] = {vector3(x, y, 1.0f), vector3(x, y + h, 1.0f), vector3(x + w, y, 1.0f),
                            vector3(x + w, y + h, 1.0f)};
    // 48 bytes of header plus four vertices of 32 bytes, as there is no texture quadword.
    u8*           header = DList.Reserve(176);
    BuildRectHeader(header, GIFTAG_Rects2D);
    Transform2D_C_NC(4, header + 48, pos, col);
}
