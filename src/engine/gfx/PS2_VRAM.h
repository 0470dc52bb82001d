// Texture memory manager. Textures do not stay in GS memory: each registered
// bitmap gets two prebuilt DMA chains (one per upload slot) that upload its
// palette and up to four mip levels and then set the texture registers, so
// activating a texture costs one DMA call in the display list. Post effects
// use a raw mode that places textures and render targets by hand.
#pragma once

#include "base/x_types.h"

class x_bitmap;

// GS memory in 256-byte blocks.
enum
{
    VRAM_FRAME_BUFFER_0      = 0,
    VRAM_FRAME_BUFFER_1      = 4480,
    VRAM_DEPTH_BUFFER        = 8960,
    VRAM_SLOT_0              = 13440,
    VRAM_SLOT_1              = 14912,
    VRAM_END                 = 16384,
    VRAM_MAX_TEXTURES        = 512,
    VRAM_MAX_STAGES          = 8,
    VRAM_RECORD_BYTES        = 848, // one slot record: 53 quadwords
    VRAM_PACKET_BYTES        = 144, // palette or level upload packet
    VRAM_ACTIVATE_OFFSET     = 720, // activation packet within a record
    VRAM_NO_ID               = 0xFFFF,
    VRAM_RAW_NO_ROOM         = -1, // raw placement that does not fit
    PS2_VRAM_RAW_FRAMEBUFFER = 0,
};

extern const s32 VRAM_MIP_POINTERS[8];
extern const s32 VRAM_CLUT_POINTERS[2];

typedef s32 PS2_VRAM_Raw_Buffer_Type;

struct PS2_VRAM_Raw_RegisteredTexture_Type
{
    u32       address; // GS block
    x_bitmap* bitmap;
};

// Engine activation and the frame.
void VRAM_Init();
void VRAM_NewVramChain();
void VRAM_EndVramChain();

// Registration. Filter mode 0 (bilinear), 1 (mips, nearest level) or 2
// (mips, linear between levels).
void VRAM_Register(x_bitmap& bitmap);
void PS2_VRAM_Register(x_bitmap& bitmap, s32 filterMode);
void VRAM_UnRegister(x_bitmap& bitmap);
// True when the bitmap holds a registration that names its own chain.
xbool VRAM_IsActivatable(const x_bitmap& bitmap);

// Activation: a DMA call of the texture's chain in DList.
void  VRAM_Activate(const x_bitmap& bitmap, f32 unused = 0.0f);
void  VRAM_ActivateMultiple(s32 count, x_bitmap** bitmaps, f32 unused = 0.0f);
void* VRAM_GetVramActivatePacket(s32 slot);
void  SetTextureFunction2Decal(s32 slot, x_bitmap* bitmap);
// The slot record (DMA chain) of a registered index, for inspection.
u8* VRAM_GetSlotRecord(s32 index, s32 slot);

// Render targets.
void VRAM_RegisterDefaultRenderTarget(x_bitmap& bitmap, int, int, int);
// Render targets are placed by hand in raw mode: registering does nothing.
void VRAM_RegisterRenderTarget(x_bitmap& bitmap, int);
void VRAM_UnRegisterRenderTarget(x_bitmap& bitmap);
// Texture stages of a material: stages 0 and 1 are the GS's two texture
// contexts (a DMA call of the bitmap's chain for that context); every stage
// remembers its bitmap until it is turned off.
void            VRAM_ActivateStage(const x_bitmap& bitmap, int stage);
void            VRAM_DeactivateStage(int stage);
const x_bitmap* VRAM_GetStageBitmap(int stage);
void            PS2_VRAM_SetFrameBufferTextureForShadows();
int             VRAM_GetRenderTargetBitmapFormat();
int             VRAM_GetRenderTargetSuggestedWidth();
int             VRAM_GetRenderTargetSuggestedHeight();

// Wrap mode: 1 repeats, anything else clamps.
void VRAM_SetWrapMode(s32 u, s32 v);
void PS2_VRAM_SendClampRegsForShadows();

// GS pixel storage mode of a bitmap format, -1 for none.
s32 GetFormat(s32 bitmapFormat);
// 4, 8, ... 1024 give 2 to 10; anything else 0.
s32 GetLog2(s32 value);

// Raw mode.
void PS2_VRAM_ReserveRawTextureList(int entries);
void PS2_VRAM_ReleaseRawTextureList();
void PS2_VRAM_SetRawModeOn(s32 hiRes);
void PS2_VRAM_SetRawModeOff();
s32  PS2_VRAM_IsRawModeOn();
void PS2_VRAM_RegisterRawTexture(x_bitmap* bitmap);
// Block address of the bitmap's raw placement (made on first use), or
// VRAM_RAW_NO_ROOM when it would run past the end of GS memory.
s32  s_PS2_VRAM_FindOrRegisterRawTexture(x_bitmap* bitmap);
void PS2_VRAM_SetRawTexture(x_bitmap* bitmap, s32 alpha);
// Draws into the bitmap's raw placement (raw mode only).
void PS2_VRAM_SetRawRenderTarget(x_bitmap* bitmap);
// Type 0 returns drawing to the frame buffer (raw mode on, or force 1).
void PS2_VRAM_SetRawRenderTarget(PS2_VRAM_Raw_Buffer_Type type, u32 frameMask, s32 force);
// Copies of the back or front buffer, scaled into a raw texture: the bitmap
// forms in raw mode only, the address forms in raw mode or with force 1.
void VRAM_BackbufferToTexture(x_bitmap& bitmap, f32 r, f32 g, f32 b, f32 a);
void VRAM_FrontbufferToTexture(x_bitmap& bitmap, f32 r, f32 g, f32 b, f32 a);
void VRAM_BackbufferToTexture(s32 address, s32 width, s32 height, f32 r, f32 g, f32 b, f32 a, s32 force);
void VRAM_FrontbufferToTexture(s32 address, s32 width, s32 height, f32 r, f32 g, f32 b, f32 a, s32 force);
s32  PS2_VRAM_GetRawTop();

// Reserved area at the top of GS memory (video playback).
void PS2_VRAM_Reserve(s32 width, s32 height, s32 withDepthBuffer, s32 is16);
void PS2_VRAM_ActuallyReserve();
bool PS2_VRAM_IsReserveInUse();
s32  PS2_VRAM_GetReservedAddress();
