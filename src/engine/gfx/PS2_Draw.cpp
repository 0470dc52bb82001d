/*
 * Builds GIF packets for lines, triangles, sprites and rectangles: a header function writes the
 * tags and a transform function writes the vertices that follow. DRAW_Init must come first, as it
 * fills the tag templates. DRAW_SetMode sets blending and tests and stores the mode from which the
 * headers take their blend bit. DRAW_SetL2W combines the object's matrices with the current view
 * and lights for the 3D transforms, so it has to be called again when either changes; the 2D
 * transforms use no matrix.
 */
#include "engine/gfx/PS2_Draw.h"

#include "base/x_memfuncs.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_DrawState.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"

u32 s_DrawMode;

sceGifTag GIFTAG_LinesC, GIFTAG_TrisC, GIFTAG_TrisTC, GIFTAG_TrisClipC, GIFTAG_Tris2DTC, GIFTAG_Tris2DT,
    GIFTAG_Sprites2D, GIFTAG_Rects2D;

matrix4 s_VertexL2W, s_NormalL2W, s_VertexL2S, s_VertexL2C, s_VertexC2S, s_LightDir, s_LightColor;

namespace
{
// PACKED register descriptors.
enum : u64
{
    REG_RGBAQ = 1,
    REG_ST    = 2,
    REG_XYZ2  = 5,
};

// Bit 15 ends the packet, bit 46 makes the GS take the primitive type from bits 47 to 57, and bits
// 60 to 63 hold the register count. The format bits stay 0 for PACKED, one quadword per register.
sceGifTag Template(s32 nloop, s32 nreg, u64 regs, u32 prim)
{
    sceGifTag t;
    t.tag  = (u64)(nloop & 0x7FFF) | 1ull << 15 | 1ull << 46 | (u64)(prim & 0x7FF) << 47 | (u64)(nreg & 15) << 60;
    t.regs = regs;
    return t;
}

// Compares the whole mask, so a mode that has only some of its bits counts as opaque.
inline bool AlphaOn() { return (s_DrawMode & DRAW_ALPHA_ON) == DRAW_ALPHA_ON; }

// Writes 48 bytes: the DMA tag, a quadword of VIF codes and the GIF tag. qwc counts everything
// after the DMA tag, while direct starts after the VIF codes and is therefore one less.
void Header(void* addr, s32 qwc, s32 direct, s32 nloop, const sceGifTag& tmpl, bool abe)
{
    u32* w = (u32*)addr;
    // 0x10 in the top byte is a CNT tag: the data follows directly and the next tag comes after
    // it.
    w[0]   = (u32)(qwc & 0xFFFF) | 0x10u << 24;
    w[1]   = 0;
    DList.ChainTag((_sceDmaTag*)addr);
    w[3]   = 0;
    w[4]   = 0;
    w[5]   = 0;
    w[6]   = 0;
    // DIRECT sits in the last word, behind three NOPs, so that the GIF data starts on a quadword
    // boundary as the VIF requires.
    w[7]   = 0x50000000u + (u32)(direct & 0xFFFF);
    u64* g = (u64*)(w + 8);
    g[0]   = (tmpl.tag & ~0x7FFFull) | (u64)(nloop & 0x7FFF);
    g[1]   = tmpl.regs;
    // PRIM starts at bit 47 and its blend enable is bit 6. No template has it set, so leaving it
    // out means opaque.
    if (abe)
        g[0] |= 1ull << (47 + 6);
}

// Saturating, as the vector unit converts: coordinates from data may be
// anything, and NaN lands at 0.
inline s32 Trunc(f32 v)
{
    if (v != v)
        return 0;
    // 2147483520 is the largest float below 2^31. Casting a float outside the range of s32 is
    // undefined, so both ends are caught before the cast.
    if (v >= 2147483520.0f)
        return 0x7fffffff;
    if (v <= -2147483648.0f)
        return (s32)0x80000000u;
    return (s32)v;
}

// One RGBAQ or XYZ2 quadword.
inline void Words(u32* q, u32 a, u32 b, u32 c, u32 d)
{
    q[0] = a;
    q[1] = b;
    q[2] = c;
    q[3] = d;
}

inline void FloatWords(u32* q, f32 a, f32 b, f32 c, f32 d)
{
    f32* f = (f32*)q;
    f[0]   = a;
    f[1]   = b;
    f[2]   = c;
    f[3]   = d;
}

// Position through the local-to-screen matrix into XYZ2; returns ws.
inline f32 Position3D(u32* xyz, const vector3& p)
{
    // Points are row vectors, with the translation in row 3 of the matrix.
    const matrix4& m  = s_VertexL2S;
    const f32      xs = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const f32      ys = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const f32      zs = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    const f32      ws = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    // GS positions have 4 fraction bits: xs 200 with ws 2 gives 1600, which is pixel 100. The
    // fourth word comes out as 16, which keeps bit 15, the flag that suppresses drawing, clear.
    Words(xyz, (u32)Trunc(xs * 16.0f / ws), (u32)Trunc(ys * 16.0f / ws), (u32)Trunc(zs * 16.0f / ws),
          (u32)Trunc(ws * 16.0f / ws));
    return ws;
}

// T, N and C say which of texture coordinates, normals and colours are supplied; the pointers of
// the others are not read. A vertex takes 48 bytes with T and 32 without, in the order ST, RGBAQ,
// XYZ2, which must match the register list of the GIF tag.
template <bool T, bool N, bool C>
void Transform3D(s32 count, void* dst, const vector3* pos, const vector2* uv, const vector3* nrm, const color* col)
{
    u32* q = (u32*)dst;
    for (s32 i = 0; i < count; i++)
    {
        u32* rgba = T ? q + 4 : q;
        u32* xyz  = rgba + 4;
        s32  lit[3];
        if (N)
            DRAW_LightNormal(nrm[i], lit);
        // Light times colour with 128 as 1.0: light 127 and colour 255 give 32385 >> 7 = 253. Lit
        // vertices get alpha 127, not the alpha of the colour.
        if (N && C)
            Words(rgba, (u32)(lit[0] * col[i].r) >> 7, (u32)(lit[1] * col[i].g) >> 7, (u32)(lit[2] * col[i].b) >> 7,
                  127);
        else if (N)
            Words(rgba, (u32)lit[0], (u32)lit[1], (u32)lit[2], 127);
        else if (C)
            Words(rgba, col[i].r, col[i].g, col[i].b, col[i].a);
        else
            Words(rgba, 127, 127, 127, 127);
        const f32 ws = Position3D(xyz, pos[i]);
        if (T)
        {
            // The GS divides S and T by Q for each pixel, which corrects perspective: with ws 2, u
            // 0.5 is stored as 0.25 and Q as 0.5. ST precedes RGBAQ because the GIF holds Q back
            // and loads it with the colour.
            const f32 qv = 1.0f / ws;
            FloatWords(q, uv[i].x * qv, uv[i].y * qv, qv, qv);
        }
        q += T ? 12 : 8;
    }
}

// 2D positions: pixels of the drawing area through the guard-band offset.
template <bool Rounded> inline void Position2D(u32* xyz, const vector3& p, s32 gx, s32 gy)
{
    // Rounding goes to the nearest sixteenth of a pixel: 10.04 is 160.64 sixteenths, so 161 when
    // rounded and 160 when cut off.
    const f32 r = Rounded ? 0.5f : 0.0f;
    Words(xyz, (u32)Trunc(16.0f * p.x + r) + (u32)gx, (u32)Trunc(16.0f * p.y + r) + (u32)gy,
          (u32)Trunc(65536.0f * p.z + r), 16);
}
} // namespace

void DRAW_Init()
{
    // Four bits per register, the first one lowest: cx is 0x51 and tc is 0x512. The transforms
    // write their quadwords in this order.
    const u64 cx     = REG_RGBAQ | REG_XYZ2 << 4;
    const u64 tc     = REG_ST | REG_RGBAQ << 4 | REG_XYZ2 << 8;
    GIFTAG_LinesC    = Template(0, 2, cx, 9);
    GIFTAG_TrisC     = Template(0, 2, cx, 11);
    GIFTAG_TrisTC    = Template(0, 3, tc, 27);
    GIFTAG_TrisClipC = Template(0, 3, tc, 11);
    GIFTAG_Tris2DTC  = Template(0, 3, tc, 27);
    GIFTAG_Tris2DT   = Template(0, 2, REG_ST | REG_XYZ2 << 4, 19);
    // Primitive 4 in the low three bits is a triangle strip, so four vertices make the two halves
    // of a quad. Of the added bits, 16 turns texturing on and 8 shades between vertex colours.
    GIFTAG_Sprites2D = Template(4, 3, tc, 20);
    GIFTAG_Rects2D   = Template(4, 2, cx, 12);
    s_DrawMode       = 0x5535535;
}

void DRAW_SetMode(u32 mode)
{
    s_DrawMode = mode;
    if ((mode & DRAW_ALPHA_ON) == DRAW_ALPHA_ON)
    {
        RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
        RenderState::Set(RenderState::BlendB, RenderState::DestColour);
        RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
        RenderState::Set(RenderState::BlendD, RenderState::DestColour);
        RenderState::Set(RenderState::BlendFix, RenderState::Enable, 128);
        // Blended surfaces leave depth alone, so something drawn later behind them is not
        // rejected.
        RenderState::Set(RenderState::ZWriteEnable, RenderState::Disable);
    }
    else
    {
        // Opaque: (0 - 0) * fixed alpha + source is the source colour itself, even if a triangle
        // header has the blend bit set.
        RenderState::Set(RenderState::BlendA, RenderState::Zero);
        RenderState::Set(RenderState::BlendB, RenderState::Zero);
        RenderState::Set(RenderState::BlendC, RenderState::FixedAlpha);
        RenderState::Set(RenderState::BlendD, RenderState::SourceColour);
        RenderState::Set(RenderState::BlendFix, RenderState::Enable, 128);
        RenderState::Set(RenderState::ZWriteEnable, RenderState::Enable);
    }
    RenderState::Set(RenderState::ZTestEnable,
                     (mode & DRAW_ZBUFFER_ON) == DRAW_ZBUFFER_ON ? RenderState::Enable : RenderState::Disable);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Enable);
    RenderState::Set(RenderState::AlphaTestFunction, RenderState::GreaterEqual);
    // Every alpha is at least 0, so the test passes all pixels.
    RenderState::Set(RenderState::AlphaTestReference, RenderState::Enable, 0);
    RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Disable);
    RenderState::Apply();
}

// A null matrix stands for identity; it does not keep the previous one.
void DRAW_SetL2W(const matrix4* vertexL2W, const matrix4* normalL2W)
{
    if (vertexL2W)
        s_VertexL2W = *vertexL2W;
    else
        s_VertexL2W.Identity();
    if (normalL2W)
        s_NormalL2W = *normalL2W;
    else
        s_NormalL2W.Identity();
    matrix4 w2s, w2c, c2s, dir, col;
    ENG_GetW2S(w2s);
    ENG_GetW2C(w2c);
    ENG_GetC2S(c2s);
    s_VertexL2S = s_VertexL2W * w2s;
    s_VertexL2C = s_VertexL2W * w2c;
    s_VertexC2S = c2s;
    ENG_GetLightDirAndColor(dir, col);
    // The constant row is halved along with the three lights, so a sum of 200 comes out of
    // DRAW_LightNormal as 100.
    for (s32 r = 0; r < 4; r++)
        for (s32 c = 0; c < 4; c++)
            s_LightColor.m[r][c] = 0.5f * col.m[r][c];
    s_LightDir = s_NormalL2W * dir;
}

// With null the texture active before stays in use.
void DRAW_SetTexture(const x_bitmap* bitmap)
{
    if (bitmap)
        VRAM_Activate(*bitmap);
}

void PS2_DRAW_Get2DCursor(int& x, int& y) { x = y = 0; }

void PS2_DRAW_Get2DColor(u8& r, u8& g, u8& b, u8& a) { r = g = b = a = 255; }

// count is in vertices and stride in bytes per vertex. Six vertices of 32 bytes are 12 quadwords:
// 13 with the GIF tag for DIRECT, 14 with the VIF codes for the DMA tag.
void BuildLineHeader(void* addr, s32 count, s32 stride, const sceGifTag& tmpl)
{
    Header(addr, (count * stride + 32) / 16, count * stride / 16 + 1, count, tmpl, AlphaOn());
}

// Unlike the other headers, this one also blends when ENG_SetAlphaBlendEnable was given 1,
// whatever the draw mode.
void BuildTriHeader(void* addr, s32 count, s32 stride, const sceGifTag& tmpl)
{
    Header(addr, (count * stride + 32) / 16, count * stride / 16 + 1, count, tmpl,
           AlphaOn() || g_PS2_ENG_SetAlphaBlendEnable == 1);
}

// Four vertices of three quadwords plus the GIF tag make 13, and the VIF codes make 14. A
// rectangle has two per vertex, hence 9 and 10.
void BuildSpriteHeader(void* addr, const sceGifTag& tmpl) { Header(addr, 14, 13, 4, tmpl, AlphaOn()); }

void BuildRectHeader(void* addr, const sceGifTag& tmpl) { Header(addr, 10, 9, 4, tmpl, AlphaOn()); }

// Each column of s_LightDir is one of three light directions, and a light behind the surface
// counts as 0. The matching rows of s_LightColor are weighted by the results and row 3 is added as
// a constant. Sums are capped at 127: 100 from one light plus a constant 50 gives 127.
void DRAW_LightNormal(const vector3& n, s32 lit[3])
{
    f32 d[3];
    for (s32 j = 0; j < 3; j++)
    {
        d[j] = n.x * s_LightDir.m[0][j] + n.y * s_LightDir.m[1][j] + n.z * s_LightDir.m[2][j];
        if (d[j] < 0.0f)
            d[j] = 0.0f;
    }
    for (s32 k = 0; k < 3; k++)
    {
        const s32 l = Trunc(s_LightColor.m[0][k] * d[0] + s_LightColor.m[1][k] * d[1] + s_LightColor.m[2][k] * d[2] +
                            s_LightColor.m[3][k]);
        lit[k]      = l >= 128 ? 127 : l;
    }
}

void Transform_C_NC(s32 n, void* dst, const vector3* pos, const color* col)
{
    Transform3D<false, false, true>(n, dst, pos, nullptr, nullptr, col);
}
// Still writes RGBAQ, filled with 127, so it takes 48 bytes per vertex and a tag with three
// registers.
void Transform_T_NC(s32 n, void* dst, const vector3* pos, const vector2* uv)
{
    Transform3D<true, false, false>(n, dst, pos, uv, nullptr, nullptr);
}
void Transform_TC_NC(s32 n, void* dst, const vector3* pos, const vector2* uv, const color* col)
{
    Transform3D<true, false, true>(n, dst, pos, uv, nullptr, col);
}
void Transform_N_NC(s32 n, void* dst, const vector3* pos, const vector3* nrm)
{
    Transform3D<false, true, false>(n, dst, pos, nullptr, nrm, nullptr);
}
void Transform_NC_NC(s32 n, void* dst, const vector3* pos, const vector3* nrm, const color* col)
{
    Transform3D<false, true, true>(n, dst, pos, nullptr, nrm, col);
}
void Transform_TN_NC(s32 n, void* dst, const vector3* pos, const vector2* uv, const vector3* nrm)
{
    Transform3D<true, true, false>(n, dst, pos, uv, nrm, nullptr);
}
void Transform_TNC_NC(s32 n, void* dst, const vector3* pos, const vector2* uv, const vector3* nrm, const color* col)
{
    Transform3D<true, true, true>(n, dst, pos, uv, nrm, col);
}

// The only 2D transform that rounds positions; the others cut them off.
void Transform2D_C_NC(s32 n, void* dst, const vector3* pos, const color* col)
{
    int gx, gy, cx, cy;
    PS2_GetGuardbandOffset(gx, gy);
    PS2_DRAW_Get2DCursor(cx, cy);
    u32* q = (u32*)dst;
    for (s32 i = 0; i < n; i++, q += 8)
    {
        Words(q, col[i].r, col[i].g, col[i].b, col[i].a);
        Position2D<true>(q + 4, pos[i], gx + 16 * cx, gy + 16 * cy);
    }
}

// Writes no colour, just ST and XYZ2 in 32 bytes, as in GIFTAG_Tris2DT; the GS uses the colour it
// was last given.
void Transform2D_T_NC(s32 n, void* dst, const vector3* pos, const vector2* uv)
{
    int gx, gy, cx, cy;
    PS2_GetGuardbandOffset(gx, gy);
    PS2_DRAW_Get2DCursor(cx, cy);
    u32* q = (u32*)dst;
    for (s32 i = 0; i < n; i++, q += 8)
    {
        FloatWords(q, uv[i].x, uv[i].y, 1.0f, 1.0f);
        Position2D<false>(q + 4, pos[i], gx + 16 * cx, gy + 16 * cy);
    }
}

void Transform2D_TC_NC(s32 n, void* dst, const vector3* pos, const vector2* uv, const color* col)
{
    int gx, gy, cx, cy;
    PS2_GetGuardbandOffset(gx, gy);
    PS2_DRAW_Get2DCursor(cx, cy);
    u32* q = (u32*)dst;
    for (s32 i = 0; i < n; i++, q += 12)
    {
        // With Q at 1 the texture coordinates are used undivided, as flat drawing needs no
        // perspective.
        FloatWords(q, uv[i].x, uv[i].y, 1.0f, 1.0f);
        Words(q + 4, col[i].r, col[i].g, col[i].b, col[i].a);
        Position2D<false>(q + 8, pos[i], gx + 16 * cx, gy + 16 * cy);
    }
}

// A null col gives 127 in all four components. The offset is a constant, so a custom offset in the
// context table does not move these lines.
void LinesTransform2D_C_NC(s32 n, void* dst, const vector3* pos, const color* col)
{
    u32* q = (u32*)dst;
    for (s32 i = 0; i < n; i++, q += 8)
    {
        if (col)
            Words(q, col[i].r, col[i].g, col[i].b, col[i].a);
        else
            Words(q, 127, 127, 127, 127);
        Position2D<false>(q + 4, pos[i], 0x7000, 0x7200);
    }
}
