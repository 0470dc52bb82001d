/*
 * Keeps a table of GS register fields for two drawing contexts and turns it into register packets
 * on the display list. PS2_ResetRenderStates fills in the defaults, a changed value marks its
 * context dirty, and PS2_ApplyRenderStateChanges writes a dirty context out and clears the mark.
 * PS2_ApplyDisplayChanges writes frame, depth, offset and scissor regardless of that mark. Entries
 * with the override flag set keep their value against PS2_SetContextEntry.
 */
#include "engine/gfx/E_States.h"

#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"

PS2ContextSetting g_PS2_ContextSettings[PS2_CS_COUNT];
u32               g_PS2_RenderStatesDirty[2];
s32               g_PS2_ENG_SetAlphaBlendEnable;

namespace
{
enum
{
    // The two frame buffers start at pages 0 and 140 and take 140 pages each (10 across, 14 down
    // for 640 x 448 at 32 bits), so depth begins right behind them at page 280.
    kDepthPage  = 0x118,
    // Offsets are in sixteenths of a pixel: 0x6C00 is 1728 and 0x7200 is 1824, which puts the
    // middle of a 640 x 448 picture at 2048, 2048, the centre of the GS coordinate space.
    kOffsetX    = 0x6C00,
    kOffsetY    = 0x7200,
    kStackDepth = 10,
};

s32 V(int entry, int context) { return g_PS2_ContextSettings[entry].context[context].value; }

// The last register field is a write mask, so the sense is turned round: a positive enable gives
// 0, while zero or a negative value gives 1 and blocks depth writes.
u64 ZbufValue(int k)
{
    const bool custom = V(PS2_CS_CUSTOM_ZBUF, k) != 0;
    return GS_SetZbuf(custom ? V(PS2_CS_ZBUF_BASE, k) : kDepthPage, custom ? V(PS2_CS_ZBUF_FORMAT, k) : 0,
                      V(PS2_CS_ZWRITE_ENABLE, k) > 0 ? 0 : 1);
}

// Without a custom frame the page follows the current odd/even state, so a packet built from this
// is good only for the frame it was built in. The custom width is in pixels and the register wants
// units of 64, so 640 becomes 10.
u64 FrameValue(int k)
{
    // The cast to u32 stops sign extension: a mask of 0xFF000000 would otherwise fill the upper 32
    // bits as well and run over the other fields.
    const u64 mask = (u32)V(PS2_CS_FRAME_MASK, k);
    if (V(PS2_CS_CUSTOM_FRAME, k))
        return GS_SetFrame(V(PS2_CS_FRAME_BASE, k), V(PS2_CS_FRAME_WIDTH, k) / 64, V(PS2_CS_FRAME_FORMAT, k), mask);
    return GS_SetFrame(PS2FRAMEBUFF_GetOddEven() ? 140 : 0, 10, 0, mask);
}

// The depth test is never switched off in the register. Disabling it selects method 1, which
// passes every pixel, so depth writes still depend on the separate write mask.
u64 TestValue(int k)
{
    return GS_SetTest(V(PS2_CS_ALPHA_TEST_ENABLE, k), V(PS2_CS_ALPHA_TEST_METHOD, k), V(PS2_CS_ALPHA_REF, k),
                      V(PS2_CS_ALPHA_FAIL, k), V(PS2_CS_DEST_ALPHA_TEST, k), V(PS2_CS_DEST_ALPHA_MODE, k), 1,
                      V(PS2_CS_ZTEST_ENABLE, k) ? V(PS2_CS_ZTEST_METHOD, k) : 1);
}

// The engine's state stacks: entry 0 holds the "unset" value; nothing pushes.
template <typename T> struct StateStack
{
    T   entries[kStackDepth];
    s32 top;
    explicit StateStack(T unset) : entries{}, top(0) { entries[0] = unset; }
    T Top() const { return entries[top]; }
};

StateStack<s32> s_ZEnable(-1), s_ZWriteEnable(-1), s_ZFunc(-1), s_AlphaTestFunc(-1), s_AlphaTestEnable(-1);
StateStack<u8>  s_AlphaTestRef(255);
StateStack<s32> s_AlphaBlendEnable(-1), s_AlphaBlendFunc(-1), s_CullMode(-1), s_BackfaceWinding(-1), s_Dither(-1),
    s_ShadeMode(-1), s_FogEnable(-1), s_FogType(-1);
StateStack<color> s_FogColor(color(255, 255, 255, 255));
StateStack<f32>   s_FogStart(-1.0f), s_FogEnd(-1.0f), s_GlobalAlpha(-1.0f);
} // namespace

// The buffer must hold 96 bytes: six registers, each a 64-bit value followed by its 64-bit
// address.
void PS2_BuildRenderStateChanges(unsigned char* buffer, int k)
{
    u64* p = (u64*)buffer;
    p[0]   = ZbufValue(k);
    p[1]   = k ? GS_ZBUF_2 : GS_ZBUF_1;
    p[2]   = TestValue(k);
    p[3]   = k ? GS_TEST_2 : GS_TEST_1;
    p[4]   = GS_SetAlpha(V(PS2_CS_BLEND_A, k), V(PS2_CS_BLEND_B, k), V(PS2_CS_BLEND_C, k), V(PS2_CS_BLEND_D, k),
                         V(PS2_CS_BLEND_FIX, k));
    p[5]   = k ? GS_ALPHA_2 : GS_ALPHA_1;
    p[6]   = FrameValue(k);
    p[7]   = k ? GS_FRAME_2 : GS_FRAME_1;
    p[8]   = V(PS2_CS_ALPHA_CORRECTION, k) != 0 ? 1 : 0;
    p[9]   = k ? GS_FBA_2 : GS_FBA_1;
    // The GS has a single PABE register, so both contexts take it from the entry of context 0.
    p[10]  = (u64)(V(PS2_CS_PABE, 0) & 1);
    p[11]  = GS_PABE;
}

void PS2_ApplyRenderStateChanges(int k)
{
    if (!g_PS2_RenderStatesDirty[k])
        return;
    u64* p = PS2_AddAdPacket(DList, 6, true);
    PS2_BuildRenderStateChanges((unsigned char*)p, k);
    g_PS2_RenderStatesDirty[k] = 0;
}

// The dirty mark is neither read nor cleared here, so a pending change is still written by the
// next PS2_ApplyRenderStateChanges.
void PS2_ApplyDisplayChanges(int k)
{
    int ox, oy, x, y, w, h;
    PS2_GetGuardbandOffset(ox, oy);
    PS2_GetScissorSettings(x, y, w, h, k);
    u64* p = PS2_AddAdPacket(DList, 7, true);
    p[0]   = FrameValue(k);
    p[1]   = k ? GS_FRAME_2 : GS_FRAME_1;
    p[2]   = ZbufValue(k);
    p[3]   = k ? GS_ZBUF_2 : GS_ZBUF_1;
    p[4]   = GS_SetXyoffset((u32)ox, (u32)oy);
    p[5]   = k ? GS_XYOFFSET_2 : GS_XYOFFSET_1;
    // The scissor bounds are inclusive: x 0 with width 640 gives 0 to 639.
    p[6]   = GS_SetScissor((u32)x, (u32)(x + w - 1), (u32)y, (u32)(y + h - 1));
    p[7]   = k ? GS_SCISSOR_2 : GS_SCISSOR_1;
    p[8]   = 0;
    p[9]   = GS_DTHE;
    // PRMODECONT at 1 makes the GS take the primitive attributes from PRIM, where the tags of the
    // drawing code put them. COLCLAMP at 1 clamps colours that overflow instead of wrapping them.
    p[10]  = 1;
    p[11]  = GS_PRMODECONT;
    p[12]  = 1;
    p[13]  = GS_COLCLAMP;
}

void PS2_GetGuardbandOffset(int& x, int& y)
{
    if (V(PS2_CS_CUSTOM_OFFSET_SCISSOR, 0))
    {
        x = V(PS2_CS_OFFSET_X, 0);
        y = V(PS2_CS_OFFSET_Y, 0);
    }
    else
    {
        x = kOffsetX;
        y = kOffsetY;
    }
}

// A custom rectangle is returned as stored. Otherwise the corners of the active view are clamped
// to 640 x 448 before the size is taken, so a viewport from -10 to 700 across gives x 0 and width
// 640.
void PS2_GetScissorSettings(int& x, int& y, int& w, int& h, int k)
{
    if (V(PS2_CS_CUSTOM_OFFSET_SCISSOR, k))
    {
        x = V(PS2_CS_SCISSOR_X, k);
        y = V(PS2_CS_SCISSOR_Y, k);
        w = V(PS2_CS_SCISSOR_W, k);
        h = V(PS2_CS_SCISSOR_H, k);
        return;
    }
    int l, t, r, b;
    ENG_GetActiveView()->GetViewport(l, t, r, b);
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    l          = clamp(l, 640);
    r          = clamp(r, 640);
    t          = clamp(t, 448);
    b          = clamp(b, 448);
    x          = l;
    y          = t;
    w          = r - l;
    h          = b - t;
}

void PS2_ResetRenderStates()
{
    // Overrides have to go first, since PS2_SetContextEntry skips an overridden entry. Persistent
    // ones keep their flag and so keep their value through the defaults below.
    for (PS2ContextSetting& e : g_PS2_ContextSettings)
        for (PS2ContextValue& c : e.context)
            if (!c.persistent)
                c.override = 0;
    // Marked by hand because defaults that equal the stored values would not mark anything.
    g_PS2_RenderStatesDirty[0] = 1;
    g_PS2_RenderStatesDirty[1] = 1;

    PS2_SetContextEntry(PS2_CS_CUSTOM_ZBUF, 0);
    PS2_SetContextEntry(PS2_CS_ZBUF_BASE, kDepthPage);
    PS2_SetContextEntry(PS2_CS_ZBUF_FORMAT, 0);
    PS2_SetContextEntry(PS2_CS_CUSTOM_FRAME, 0);
    PS2_SetContextEntry(PS2_CS_FRAME_BASE, 0);
    PS2_SetContextEntry(PS2_CS_FRAME_WIDTH, 640);
    PS2_SetContextEntry(PS2_CS_FRAME_FORMAT, 0);
    PS2_SetContextEntry(PS2_CS_CUSTOM_OFFSET_SCISSOR, 0);
    PS2_SetContextEntry(PS2_CS_OFFSET_X, kOffsetX);
    PS2_SetContextEntry(PS2_CS_OFFSET_Y, kOffsetY);
    PS2_SetContextEntry(PS2_CS_SCISSOR_X, 0);
    PS2_SetContextEntry(PS2_CS_SCISSOR_Y, 0);
    PS2_SetContextEntry(PS2_CS_SCISSOR_W, 640);
    PS2_SetContextEntry(PS2_CS_SCISSOR_H, 448);

    // Normal blending: (source - destination) * source alpha + destination. The fixed alpha of
    // 128, which the GS counts as 1.0, has no effect while C selects source alpha.
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::DestColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::DestColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, 128);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Enable);
    RenderState::Set(RenderState::AlphaTestFunction, RenderState::GreaterEqual);
    // Pixels with alpha 0 to 14 fail the test and leave both colour and depth as they were.
    RenderState::Set(RenderState::AlphaTestReference, RenderState::Enable, 15);
    RenderState::Set(RenderState::AlphaTestFail, RenderState::FailKeep);
    RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::DestAlphaTestMode, RenderState::DestAlphaOnePasses);
    RenderState::Set(RenderState::ZTestEnable, RenderState::Enable);
    RenderState::Set(RenderState::ZFunction, RenderState::GreaterEqual);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Enable);
    RenderState::Set(RenderState::AlphaCorrection, RenderState::Disable);
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, 0);
    RenderState::Set(RenderState::PerPixelAlphaBlend, RenderState::Disable);

    // Outside render mode nothing is sent; the marks stay set until a later apply.
    if (ENG_GetRenderMode())
    {
        RenderState::Apply();
        PS2_ApplyRenderStateChanges(0);
    }
}

// Only the flags are cleared. Values stay as they are and no context is marked dirty, so the
// registers change when a later set brings a different value.
void UnlockAllRenderStates()
{
    for (PS2ContextSetting& e : g_PS2_ContextSettings)
        for (PS2ContextValue& c : e.context)
        {
            c.override   = 0;
            c.persistent = 0;
        }
}

// These return the unset value -1 whatever the setters below were given, as no setter writes to
// the stacks.
s32 ENG_GetAlphaBlendEnable() { return s_AlphaBlendEnable.Top(); }
s32 ENG_GetAlphaBlendFunc() { return s_AlphaBlendFunc.Top(); }
s32 ENG_GetBackfaceWinding() { return s_BackfaceWinding.Top(); }

void ENG_SetAlphaBlendFunc(qblendfunc func)
{
    if (func == ENG_BLEND_ADDITIVE)
    {
        // Additive: (source - 0) * 128 / 128 + destination, the plain sum of the two colours.
        RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
        RenderState::Set(RenderState::BlendB, RenderState::Zero);
        RenderState::Set(RenderState::BlendC, RenderState::FixedAlpha);
        RenderState::Set(RenderState::BlendD, RenderState::DestColour);
        RenderState::Set(RenderState::BlendFix, RenderState::Enable, 128);
    }
    else
    {
        RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
        RenderState::Set(RenderState::BlendB, RenderState::DestColour);
        RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
        RenderState::Set(RenderState::BlendD, RenderState::DestColour);
        RenderState::Set(RenderState::BlendFix, RenderState::Enable, 0);
    }
    RenderState::Apply();
}

// BuildTriHeader reads this and turns blending on for triangles when it is exactly 1.
void ENG_SetAlphaBlendEnable(s32 on) { g_PS2_ENG_SetAlphaBlendEnable = on; }
void ENG_SetRenderFlags(u32) {}
void ENG_SetGlobalAlpha(f32) {}
void ENG_SetBackfaceWinding(s32) {}
void ENG_SetCullMode(s32) {}
void ENG_SetAlphaTestEnable(s32) {}
void ENG_SetZEnable(s32) {}
void ENG_SetZWriteEnable(s32) {}
void ENG_SetZFunc(s32) {}

void PS2_SetContextEntry(int entry, s32 value)
{
    PS2ContextValue& c = g_PS2_ContextSettings[entry].context[0];
    // The new value is dropped, not kept for the time when the override ends.
    if (c.override)
        return;
    if (c.value != value)
        g_PS2_RenderStatesDirty[0] = 1;
    c.value = value;
}
