// The GS context settings table (register field values of the two drawing
// contexts with override and persistent-lock flags), the packets built from
// it, and the engine's state getters and setters.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

// Entries of g_PS2_ContextSettings.
enum
{
    PS2_CS_BLEND_A = 0,
    PS2_CS_BLEND_B,
    PS2_CS_BLEND_C,
    PS2_CS_BLEND_D,
    PS2_CS_BLEND_FIX,
    PS2_CS_ALPHA_TEST_ENABLE,
    PS2_CS_ALPHA_TEST_METHOD,
    PS2_CS_ALPHA_REF,
    PS2_CS_ALPHA_FAIL,
    PS2_CS_DEST_ALPHA_TEST,
    PS2_CS_DEST_ALPHA_MODE,
    PS2_CS_ZTEST_ENABLE,
    PS2_CS_ZTEST_METHOD,
    PS2_CS_ZWRITE_ENABLE,
    PS2_CS_ALPHA_CORRECTION,
    PS2_CS_CUSTOM_ZBUF,
    PS2_CS_ZBUF_BASE,
    PS2_CS_ZBUF_FORMAT,
    PS2_CS_CUSTOM_FRAME,
    PS2_CS_FRAME_BASE,
    PS2_CS_FRAME_WIDTH,
    PS2_CS_FRAME_FORMAT,
    PS2_CS_FRAME_MASK,
    PS2_CS_CUSTOM_OFFSET_SCISSOR,
    PS2_CS_OFFSET_X,
    PS2_CS_OFFSET_Y,
    PS2_CS_SCISSOR_X,
    PS2_CS_SCISSOR_Y,
    PS2_CS_SCISSOR_W,
    PS2_CS_SCISSOR_H,
    PS2_CS_PABE,
    PS2_CS_COUNT
};

struct PS2ContextValue
{
    s32 override; // placed by direct code; RenderState::Apply leaves it
    s32 value;
    s32 persistent; // PS2_ResetRenderStates keeps the override flag
};

struct PS2ContextSetting
{
    PS2ContextValue context[2];
};

extern PS2ContextSetting g_PS2_ContextSettings[PS2_CS_COUNT];
extern u32               g_PS2_RenderStatesDirty[2];
extern s32               g_PS2_ENG_SetAlphaBlendEnable;

// Writes the six (value, address) pairs ZBUF, TEST, ALPHA, FRAME, FBA, PABE.
void PS2_BuildRenderStateChanges(unsigned char* buffer, int context);
void PS2_ApplyRenderStateChanges(int context);
void PS2_ApplyDisplayChanges(int context);
void PS2_GetGuardbandOffset(int& x, int& y);
void PS2_GetScissorSettings(int& x, int& y, int& w, int& h, int context);
void PS2_ResetRenderStates();
// Sets a context-0 entry the renderer has not overridden; a change marks the
// context dirty.
void PS2_SetContextEntry(int entry, s32 value);
void UnlockAllRenderStates();

// The engine's state interface; most of it does nothing on this platform.
// A fixed underlying type: callers also pass other values, which blend as alpha.
enum qblendfunc : s32
{
    ENG_BLEND_ADDITIVE = 0,
    ENG_BLEND_ALPHA    = 1,
};

s32  ENG_GetAlphaBlendEnable();
s32  ENG_GetAlphaBlendFunc();
s32  ENG_GetBackfaceWinding();
void ENG_SetAlphaBlendFunc(qblendfunc func);
void ENG_SetAlphaBlendEnable(s32 on);
void ENG_SetRenderFlags(u32 flags);
void ENG_SetGlobalAlpha(f32 alpha);
void ENG_SetBackfaceWinding(s32 winding);
void ENG_SetCullMode(s32 mode);
void ENG_SetAlphaTestEnable(s32 on);
void ENG_SetZEnable(s32 on);
void ENG_SetZWriteEnable(s32 on);
void ENG_SetZFunc(s32 func);
