// Immediate-mode drawing: lines, triangles, sprites and rectangles converted
// at once into GS register data behind a packet header in the display list.
// The draw-mode word chooses 2D or 3D, texturing, blending, the Z test,
// clipping and lighting.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class x_bitmap;

// Mode word: seven 4-bit settings, 3 = on, 5 = off.
enum : u32
{
    DRAW_2D           = 0x3,
    DRAW_3D           = 0x5,
    DRAW_TEXTURE_ON   = 0x300,
    DRAW_TEXTURE_OFF  = 0x500,
    DRAW_ALPHA_ON     = 0x3000,
    DRAW_ALPHA_OFF    = 0x5000,
    DRAW_ZBUFFER_ON   = 0x30000,
    DRAW_ZBUFFER_OFF  = 0x50000,
    DRAW_CLIP_ON      = 0x300000,
    DRAW_CLIP_OFF     = 0x500000,
    DRAW_LIGHTING_ON  = 0x3000000,
    DRAW_LIGHTING_OFF = 0x5000000,
};

extern u32 s_DrawMode;

// GIF tag as the templates hold it.
struct alignas(16) sceGifTag
{
    u64 tag;
    u64 regs;
};

extern sceGifTag GIFTAG_LinesC, GIFTAG_TrisC, GIFTAG_TrisTC, GIFTAG_TrisClipC, GIFTAG_Tris2DTC, GIFTAG_Tris2DT,
    GIFTAG_Sprites2D, GIFTAG_Rects2D;

void DRAW_Init();
void DRAW_SetMode(u32 mode);
void DRAW_SetL2W(const matrix4* vertexL2W, const matrix4* normalL2W);
void DRAW_SetTexture(const x_bitmap* bitmap);
void PS2_DRAW_Get2DCursor(int& x, int& y);
void PS2_DRAW_Get2DColor(u8& r, u8& g, u8& b, u8& a);

// The drawing operations.
void DRAW_Lines(s32 count, const vector3* positions, const color* colours);
void DRAW_Triangles(s32 count, const vector3* positions, const color* colours, const vector2* uvs,
                    const vector3* normals);
void DRAW_2DTriangles(s32 count, const vector3* positions, const color* colours, const vector2* uvs,
                      const vector3* normals, s32);
void DRAW_SpriteUV(f32 x, f32 y, f32 z, f32 width, f32 height, f32 uLeft, f32 vTop, f32 uRight, f32 vBottom, color c);
void DRAW_Rectangle(f32 x, f32 y, f32 z, f32 width, f32 height, color c0, color c1, color c2, color c3);

// Packet headers (48 bytes at ADDR, linked into DList's tag chain).
void BuildLineHeader(void* addr, s32 count, s32 stride, const sceGifTag& tmpl);
void BuildTriHeader(void* addr, s32 count, s32 stride, const sceGifTag& tmpl);
void BuildSpriteHeader(void* addr, const sceGifTag& tmpl);
void BuildRectHeader(void* addr, const sceGifTag& tmpl);

// Clippers.
s32  ClipLineSegment(vector4& p0, vector4& p1, color& c0, color& c1);
s32  ClipZToMin(vector4& p0, vector4& p1, color& c0, color& c1);
s32  ClipZToMax(vector4& p0, vector4& p1, color& c0, color& c1);
s32  ClipXToMin(vector4& p0, vector4& p1, color& c0, color& c1);
s32  ClipXToMax(vector4& p0, vector4& p1, color& c0, color& c1);
s32  ClipYToMin(vector4& p0, vector4& p1, color& c0, color& c1);
s32  ClipYToMax(vector4& p0, vector4& p1, color& c0, color& c1);
void TriClipTC(void* vertices, u32 outcode, s32& count);
s32  ClipSpriteCoords(f32& x, f32& y, f32& width, f32& height, f32& uLeft, f32& vTop, f32& uRight, f32& vBottom);

// Outcode bits of a clip-space point.
u32 DRAW_Outcode(f32 xc, f32 yc, f32 zc, f32 wc);

// Vertex transforms: COUNT records at DST from the caller's arrays (colours
// already converted). 3D without clipping, then 2D.
void Transform_C_NC(s32 count, void* dst, const vector3* pos, const color* col);
void Transform_T_NC(s32 count, void* dst, const vector3* pos, const vector2* uv);
void Transform_TC_NC(s32 count, void* dst, const vector3* pos, const vector2* uv, const color* col);
void Transform_N_NC(s32 count, void* dst, const vector3* pos, const vector3* nrm);
void Transform_NC_NC(s32 count, void* dst, const vector3* pos, const vector3* nrm, const color* col);
void Transform_TN_NC(s32 count, void* dst, const vector3* pos, const vector2* uv, const vector3* nrm);
void Transform_TNC_NC(s32 count, void* dst, const vector3* pos, const vector2* uv, const vector3* nrm,
                      const color* col);
void Transform2D_C_NC(s32 count, void* dst, const vector3* pos, const color* col);
void Transform2D_T_NC(s32 count, void* dst, const vector3* pos, const vector2* uv);
void Transform2D_TC_NC(s32 count, void* dst, const vector3* pos, const vector2* uv, const color* col);
void LinesTransform2D_C_NC(s32 count, void* dst, const vector3* pos, const color* col);
// Lit colour of a local normal: red, green, blue before modulation (0-127).
void DRAW_LightNormal(const vector3& n, s32 lit[3]);
