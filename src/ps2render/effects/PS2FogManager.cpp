/*
 * Draws distance fog in two sprite passes, without touching the scene's geometry. The setters
 * store values and mark the table dirty; Post also marks it when the view's depth limits move, and
 * rebuilds it with SetupFogClut before drawing. MoveRG2BA then puts a depth byte into the frame's
 * alpha, and DoFogTexSprite uploads the table and draws the frame through it. That order matters,
 * as the second pass looks up the alpha the first one wrote. The packet sizes are fixed counts
 * that must match the pairs written.
 */
#include "ps2render/effects/PS2FogManager.h"

#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/view.h"

namespace
{
// The view depth limits the table was last built for.
float LastFogNearZ = 0.0f;
float LastFogFarZ  = 0.0f;

constexpr u32 VIF_FLUSHA = 0x13000000;

// The A+D register values of both passes.
constexpr u64 TEXA_VALUE  = 0x8000000000ull;
constexpr u64 DEPTH_TEX0  = 0xEAB22A300ull;
constexpr u64 FOG_TEX0    = 0x2006900EA9B28000ull;
constexpr u64 RGBAQ_VALUE = 0x3F80000080808080ull;
constexpr u64 COPY_PRIM   = 0x116;
constexpr u64 FOG_PRIM    = 0x156;
constexpr int COPY_STRIPS = 40;
constexpr int FOG_STRIPS  = 20;

// The frame buffer being drawn, in pages.
u64 DrawPage() { return PS2FRAMEBUFF_GetOddEven() ? 140 : 0; }

// A display slot of the first context, left alone while locked; a change
// marks the states for sending.
void SetSlot(int slot, s32 value)
{
    // A locked entry belongs to whoever locked it, so neither its value nor the dirty mark is
    // touched.
    PS2ContextValue& c = g_PS2_ContextSettings[slot].context[0];
    if (c.override)
        return;
    if (c.value != value)
        g_PS2_RenderStatesDirty[0] = 1;
    c.value = value;
}

s32 ContextSlot(int slot) { return g_PS2_ContextSettings[slot].context[0].value; }

// A CNT packet of QWC quadwords after its tag: VIF codes NOP, NOP, V2, DIRECT; a PACKED
// A+D GIF tag; returns where the pairs go.
u64* AdPacket(u32 qwc, u32 v2)
{
    u64* p = PS2_AddCntPacket(DList, qwc);
    u32* v = (u32*)p;
    v[0]   = VIF_NOP;
    v[1]   = VIF_NOP;
    v[2]   = v2;
    // DIRECT counts what follows the VIF codes: the GIF tag and the pairs, qwc - 1 quadwords. The
    // tag counts the pairs alone, qwc - 2.
    v[3]   = VIF_DIRECT | (qwc - 1);
    p[2]   = PS2_GifTagLow(qwc - 2, true, GIF_FLG_PACKED, 1);
    p[3]   = GIF_REG_AD;
    return p + 4;
}

u64* Pair(u64* p, u64 value, u64 reg)
{
    p[0] = value;
    p[1] = reg;
    return p + 2;
}

u64* SpriteHead(u64* p, u64 tex0, u64 prim)
{
    // The texture cache is flushed first because both passes sample GS memory that has just been
    // written; stale texels could be read otherwise.
    p = Pair(p, 0, GS_TEXFLUSH);
    p = Pair(p, TEXA_VALUE, GS_TEXA);
    p = Pair(p, 0, GS_TEX1_1);
    p = Pair(p, tex0, GS_TEX0_1);
    p = Pair(p, prim, GS_PRIM);
    return Pair(p, RGBAQ_VALUE, GS_RGBAQ);
}
} // namespace

CPS2FogManager::CPS2FogManager() = default;

void CPS2FogManager::Activate() { m_Active = m_Enabled ? 1 : 0; }

void CPS2FogManager::Deactivate() { m_Active = 0; }

void CPS2FogManager::SetRange(float start, float end, float thickness)
{
    if (start == m_RangeStart && end == m_RangeEnd && thickness == m_Thickness)
        return;
    CFogManager::SetRange(start, end, thickness);
    m_Dirty = 1;
}

void CPS2FogManager::SetColor(color c)
{
    if (c.r == m_Color.r && c.g == m_Color.g && c.b == m_Color.b && c.a == m_Color.a)
        return;
    m_Color = c;
    m_Dirty = 1;
}

void CPS2FogManager::SetBias(float bias)
{
    if (bias == m_Bias)
        return;
    m_Bias  = bias > 128.0f ? 128.0f : bias;
    m_Dirty = 1;
}

void CPS2FogManager::SetRamp(unsigned int ramp)
{
    if (ramp == m_Ramp)
        return;
    // The limit keeps the index 255 - r in SetupFogClut from going below 0.
    m_Ramp  = ramp >= 256 ? 255 : ramp;
    m_Dirty = 1;
}

void CPS2FogManager::Post()
{
    // Outside the engine's render mode there is no display list to draw into.
    if (!m_Enabled || !ENG_GetRenderMode())
        return;
    float       n = 0.0f, f = 0.0f;
    const view* v = ENG_GetActiveView();
    if (v)
        v->GetZLimits(n, f);
    if (n != LastFogNearZ || f != LastFogFarZ)
    {
        LastFogNearZ = n;
        LastFogFarZ  = f;
        m_Dirty      = 1;
    }
    // Tested after the depth limits, so a change seen while the thickness is 0 stays in m_Dirty
    // and the table is rebuilt once there is fog to draw.
    if (m_Thickness == 0.0f)
        return;
    if (m_Dirty)
    {
        SetupFogClut();
        m_Dirty = 0;
    }
    MoveRG2BA();
    DoFogTexSprite();
}

void CPS2FogManager::SetupFogClut()
{
    // The largest depth the transform stores, at the near limit.
    const float K = 8388592.0f;
    float       n = 0.0f, f = 0.0f;
    if (const view* v = ENG_GetActiveView())
        v->GetZLimits(n, f);
    const float P = K * (n * f);
    u8          alpha[256];
    for (int i = 0; i < 256; ++i)
    {
        // Entry i stands for stored depth 256 * i, and D turns that back into a view distance:
        // depth 0 gives f, depth K gives n. With n = 1 and f = 1000, entry 0 is at 1000 and entry
        // 255 at about 114, so the table covers the far part of the view.
        const float z = 256.0f * float(i);
        // Without an active view n and f are both 0, and so is D; replacing it by 1 makes the
        // distance 0 instead of 0 / 0.
        float       D = n * K + f * z - n * z;
        if (D < 0.0001f)
            D = 1.0f;
        const float d = P / D;
        float       t = (d - m_RangeStart) * m_InverseRange;
        // Written as a negated test so that a NaN also ends up as the thickness.
        if (!(t <= m_Thickness))
            t = m_Thickness;
        if (t < 0.0f)
            t = 0.0f;
        if (t > 0.5f)
            t = 0.5f;
        // The bias is the lowest opacity, and t moves it towards 128. As t stops at 0.5, a bias of
        // 0 gives at most 64, half opacity, and a bias of 64 gives at most 96.
        alpha[i] = u8(s32(m_Bias + t * (128.0f - m_Bias)));
    }
    const u32 r = m_Ramp;
    if (r > 0)
    {
        // Fades the nearest r entries out so that the fog has no hard front edge. With r = 4 and
        // alpha[251] = 64, entries 252 to 255 become 48, 32, 16 and 0.
        const u32 a = alpha[255 - r];
        for (u32 k = 0; k < r; ++k)
            alpha[255 - k] = u8(a * k / r);
    }
    for (int i = 0; i < 256; ++i)
        m_Clut[ClutPosition(i)] = u32(m_Color.r) | u32(m_Color.g) << 8 | u32(m_Color.b) << 16 | u32(alpha[i]) << 24;
}

void CPS2FogManager::SendFogClut()
{
    PS2_VRAM_SetRawModeOn(0);
    u64* p = PS2_AddCntPacket(DList, 7);
    u32* v = (u32*)p;
    v[0]   = VIF_NOP;
    v[1]   = VIF_NOP;
    v[2]   = VIF_FLUSHA;
    // 70 quadwords: six in this packet (two GIF tags and four pairs) and the 64 of the table,
    // which the REF tag below adds. 256 entries of 4 bytes are 1024 bytes, or 64 quadwords.
    v[3]   = VIF_DIRECT | 70;
    p[2]   = PS2_GifTagLow(4, true, GIF_FLG_PACKED, 1);
    p[3]   = GIF_REG_AD;
    u64* q = Pair(p + 4, u64(CLUT_BASE) << 32 | 1ull << 48, GS_BITBLTBUF);
    q      = Pair(q, 0, GS_TRXPOS);
    q      = Pair(q, 0x1000000010ull, GS_TRXREG);
    q      = Pair(q, 0, GS_TRXDIR);
    q[0]   = PS2_GifTagLow(64, true, GIF_FLG_IMAGE, 0);
    q[1]   = 0;
    // Only the address goes into the list, so m_Clut must stay alive and unchanged until the DMA
    // has read it.
    DList.AddTag(DMA_TAG_REF, 64, m_Clut);
    PS2_VRAM_SetRawModeOff();
}

void CPS2FogManager::MoveRG2BA()
{
    const u64 page = DrawPage();
    int       sx, sy, sw, sh, ox, oy;
    PS2_GetScissorSettings(sx, sy, sw, sh, 0);
    PS2_GetGuardbandOffset(ox, oy);
    // The slots and the mask are read before the first SetSlot, since they are put back from these
    // copies at the end.
    const s32 keptOverride = ContextSlot(PS2_CS_CUSTOM_OFFSET_SCISSOR);
    const s32 keptFrame[4] = {ContextSlot(PS2_CS_CUSTOM_FRAME), ContextSlot(PS2_CS_FRAME_BASE),
                              ContextSlot(PS2_CS_FRAME_FORMAT), ContextSlot(PS2_CS_FRAME_WIDTH)};
    const s32 keptMask     = RenderState::GetInteger(RenderState::FrameBufferMask);

    SetSlot(PS2_CS_CUSTOM_OFFSET_SCISSOR, 1);
    SetSlot(PS2_CS_OFFSET_X, ox);
    SetSlot(PS2_CS_OFFSET_Y, oy);
    SetSlot(PS2_CS_SCISSOR_X, 0);
    SetSlot(PS2_CS_SCISSOR_Y, 0);
    SetSlot(PS2_CS_SCISSOR_W, 640);
    // The 32-bit frame is addressed as 16-bit pixels here, which doubles its lines: 448 become
    // 896.
    SetSlot(PS2_CS_SCISSOR_H, 896);
    SetSlot(PS2_CS_CUSTOM_FRAME, 1);
    SetSlot(PS2_CS_FRAME_BASE, s32(page));
    SetSlot(PS2_CS_FRAME_FORMAT, 2);
    SetSlot(PS2_CS_FRAME_WIDTH, 640);
    PS2_ApplyDisplayChanges(0);
    PS2_ApplyRenderStateChanges(0);

    // Only the top byte of each 16-bit write lands: the frame's alpha.
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, 0x3FFF);
    RenderState::Set(RenderState::ZTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Disable);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Disable);
    // A and B are equal, so the blend comes to (Cs - Cs) * As + Cs and the copied value lands
    // unchanged.
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, 128);
    RenderState::Set(RenderState::AlphaCorrection, RenderState::Disable);
    RenderState::Apply();

    // 168 quadwords: the VIF codes, the GIF tag, six head pairs and 40 strips of four pairs. A
    // change to COPY_STRIPS or SpriteHead must change this too.
    u64* p = AdPacket(168, VIF_FLUSHA);
    p      = SpriteHead(p, DEPTH_TEX0, COPY_PRIM);
    for (u64 i = 0; i < COPY_STRIPS; ++i)
    {
        // Coordinates are in sixteenths of a pixel, with 8 as the half-texel centre. Strip i reads
        // the 8 columns from 16 * i and writes them 8 columns further right, so strip 1 takes
        // columns 16 to 23 to 24 to 31.
        p = Pair(p, GS_SetUv(8 + 256 * i, 8), GS_UV);
        p = Pair(p, GS_SetXyz2(27776 + 256 * i, 0x7200, 0), GS_XYZ2);
        p = Pair(p, GS_SetUv(136 + 256 * i, 0x3808), GS_UV);
        p = Pair(p, GS_SetXyz2(27904 + 256 * i, 0xAA00, 0), GS_XYZ2);
    }

    // The offset (slots 24 and 25) stays as set.
    SetSlot(PS2_CS_CUSTOM_OFFSET_SCISSOR, keptOverride);
    SetSlot(PS2_CS_SCISSOR_X, sx);
    SetSlot(PS2_CS_SCISSOR_Y, sy);
    SetSlot(PS2_CS_SCISSOR_W, sw);
    SetSlot(PS2_CS_SCISSOR_H, sh);
    SetSlot(PS2_CS_CUSTOM_FRAME, keptFrame[0]);
    SetSlot(PS2_CS_FRAME_BASE, keptFrame[1]);
    SetSlot(PS2_CS_FRAME_FORMAT, keptFrame[2]);
    SetSlot(PS2_CS_FRAME_WIDTH, keptFrame[3]);
    PS2_ApplyDisplayChanges(0);
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, keptMask);
    RenderState::Apply();
}

void CPS2FogManager::DoFogTexSprite()
{
    const u64 page = DrawPage();
    SendFogClut();
    RenderState::Set(RenderState::ZTestEnable, RenderState::Enable);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Disable);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    // Normally the fog replaces part of the frame: opacity 64, fog 200 over 100 gives 100 + (200 -
    // 100) * 64/128 = 150. With m_Second set it is added instead, giving 100 + 100 = 200.
    RenderState::Set(RenderState::BlendB, m_Second ? RenderState::Zero : RenderState::DestColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::DestColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, 0);
    RenderState::Apply();

    // 88 quadwords: the VIF codes, the GIF tag, six head pairs and 20 strips of four pairs.
    u64* p = AdPacket(88, VIF_NOP);
    // The texture base counts 64-word blocks, 32 to a page, so page 140 becomes block 4480. The
    // low bits of FOG_TEX0 are clear to take it.
    p      = SpriteHead(p, FOG_TEX0 | (32 * page), FOG_PRIM);
    for (u64 i = 0; i < FOG_STRIPS; ++i)
    {
        p = Pair(p, GS_SetUv(8 + 512 * i, 8), GS_UV);
        // Depth 0xFFFF is the top of the range the table covers, 256 * 255 + 255. The depth test
        // is on, so this value decides which pixels are fogged.
        p = Pair(p, GS_SetXyz2(27648 + 512 * i, 0x7200, 0xFFFF), GS_XYZ2);
        p = Pair(p, GS_SetUv(520 + 512 * i, 0x1C08), GS_UV);
        p = Pair(p, GS_SetXyz2(28160 + 512 * i, 0x8E00, 0xFFFF), GS_XYZ2);
    }
}
