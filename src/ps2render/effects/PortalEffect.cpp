// Stage 4 masks the screen to the visible pixels of the portals' surfaces in
// the frame buffer's alpha, moves the depth there to the far end, and draws
// the other side with the GS destination-alpha test passing only inside that
// mask. Meshes the VU1 draws meanwhile read IsRenderingOtherSide() and ask
// the microcode for the same test.
#include "ps2render/effects/PortalEffect.h"

#include "base/x_bitmap.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "render/OrderedRender.h"

namespace
{
int  s_PortalEffectPS2_RenderingOtherSide = 0;
bool s_SurfaceDrew                        = false;
long s_SurfaceBytes                       = 0;
int  s_MaskEmpty                          = 0;

using RS = RenderState;

constexpr u32 DEPTH_RESET_DRAW_MODE = 0x5535533;
constexpr u32 OTHER_SIDE_DRAW_MODE  = 0x5535335;

// The states the mask passes hold against whatever the proxies draw.
const RS::State kMaskStates[]    = {RS::AlphaCorrection, RS::DestAlphaTestEnable, RS::DestAlphaTestMode,
                                    RS::FrameBufferMask};
const RS::State kSurfaceStates[] = {RS::BlendA, RS::BlendB,          RS::BlendC,
                                    RS::BlendD, RS::AlphaCorrection, RS::FrameBufferMask};

void SetLocks(const RS::State* states, int count, bool lock)
{
    for (int i = 0; i < count; ++i)
        lock ? RS::Lock(states[i]) : RS::Unlock(states[i]);
}

// Both lock words of a first-context entry. The value goes in with them,
// since a pinned entry no longer takes the render states' values.
void PinEntry(int entry, s32 value, s32 first, s32 second)
{
    PS2ContextValue& c         = g_PS2_ContextSettings[entry].context[0];
    c.value                    = value;
    c.override                 = first;
    c.persistent               = second;
    g_PS2_RenderStatesDirty[0] = 1;
}

void PinWriteMask(bool pin) { PinEntry(PS2_CS_FRAME_MASK, RS::GetInteger(RS::FrameBufferMask), pin, pin); }

// Materials write the destination-alpha entries straight into the context
// when they activate; pinned, the far side's own materials cannot turn the
// mask's test off.
void PinDestAlphaTest(bool pin)
{
    PinEntry(PS2_CS_DEST_ALPHA_TEST, RS::GetInteger(RS::DestAlphaTestEnable), pin, pin);
    PinEntry(PS2_CS_DEST_ALPHA_MODE, RS::GetInteger(RS::DestAlphaTestMode), pin, pin);
}

// Outside render mode (a level drawn by tests without the engine) there is
// no display list: the states are still set and put back, nothing is sent.
void ApplyStates()
{
    if (ENG_GetRenderMode())
        RS::Apply();
}

void SetDrawMode(u32 mode)
{
    if (ENG_GetRenderMode())
        DRAW_SetMode(mode);
}

void DepthResetTriangles()
{
    if (!ENG_GetRenderMode())
        return;
    int             w = 640, h = 448;
    const x_bitmap* target = ENG_GetRenderTarget();
    if (target)
    {
        w = target->m_Width;
        h = target->m_Height;
    }
    else
        ENG_GetResolution(w, h);
    const float   fw = float(w), fh = float(h);
    const vector3 p[6] = {vector3(0, 0, 0), vector3(fw, 0, 0),  vector3(fw, fh, 0),
                          vector3(0, 0, 0), vector3(fw, fh, 0), vector3(0, fh, 0)};
    const color   green(0, 255, 0, 255), blue(0, 0, 255, 255), red(255, 0, 0, 255);
    const color   c[6]  = {green, blue, red, green, blue, red};
    const vector2 uv[6] = {vector2(0, 0), vector2(1, 0), vector2(1, 1), vector2(0, 0), vector2(1, 1), vector2(0, 1)};
    DRAW_2DTriangles(6, p, c, uv, nullptr, 1);
}
} // namespace

int PortalEffect::RenderStage1(CRenderProxy*, CRenderProxy*) { return 0; }
int PortalEffect::RenderStage2(CRenderProxy*, CRenderProxy*) { return 0; }
int PortalEffect::RenderStage3(CRenderProxy*, CRenderProxy*) { return 0; }
int PortalEffect::RenderStage5(CRenderProxy*, CRenderProxy*) { return 0; }
int PortalEffect::RenderStage6(CRenderProxy*, CRenderProxy*) { return 0; }

int  PortalEffect::IsRenderingOtherSide() { return s_PortalEffectPS2_RenderingOtherSide; }
void PortalEffect::NoteSurface(bool drew, long bytes)
{
    s_SurfaceDrew = s_SurfaceDrew || drew;
    s_SurfaceBytes += bytes;
}
int PortalEffect::OtherSideMaskEmpty() { return s_MaskEmpty; }

int PortalEffect::RenderStage4(CRenderProxy* surfaces, CRenderProxy* otherSide)
{
    // 1. The destination alpha to 0 over the whole target, colour and depth kept.
    RS::Set(RS::FrameBufferMask, RS::Enable, s32(0x00FFFFFF));
    RS::Set(RS::AlphaCorrection, RS::Disable);
    RS::Lock(RS::FrameBufferMask);
    RS::Lock(RS::AlphaCorrection);
    ApplyStates();
    PinEntry(PS2_CS_FRAME_MASK, s32(0x00FFFFFF), 1, 0);
    if (ENG_GetRenderMode())
        PS2_ClearRenderTargetAlpha(0, 0);
    RS::Unlock(RS::FrameBufferMask);
    RS::Unlock(RS::AlphaCorrection);
    PinEntry(PS2_CS_FRAME_MASK, s32(0x00FFFFFF), 0, 0);
    RS::Set(RS::FrameBufferMask, RS::Enable, 0);
    RS::Set(RS::ZTestEnable, RS::Enable);
    ApplyStates();

    // 2. The surfaces drawn black with the alpha top bit forced on.
    RS::Set(RS::ZTestEnable, RS::Enable);
    RS::Set(RS::ZWriteEnable, RS::Enable);
    RS::Set(RS::AlphaTestEnable, RS::Disable);
    RS::Set(RS::DestAlphaTestEnable, RS::Disable);
    RS::Set(RS::FrameBufferMask, RS::Enable, 0);
    RS::Set(RS::AlphaCorrection, RS::Enable);
    RS::Set(RS::BlendA, RS::Zero);
    RS::Set(RS::BlendB, RS::Zero);
    RS::Set(RS::BlendC, RS::SourceAlpha);
    RS::Set(RS::BlendD, RS::Zero);
    SetLocks(kSurfaceStates, 6, true);
    ApplyStates();
    PinWriteMask(true);
    ApplyStates();
    s_SurfaceDrew                 = false;
    s_SurfaceBytes                = 0;
    const u8* const surfacesStart = DList.m_Cursor;
    if (surfaces)
        surfaces->Render();
    // Alpha was cleared to 0 and no surface drew: every destination-alpha
    // test below fails.
    const int maskEmpty = ENG_GetRenderMode() && !s_SurfaceDrew && DList.m_Cursor - surfacesStart == s_SurfaceBytes;
    SetLocks(kSurfaceStates, 6, false);
    PinWriteMask(false);
    RS::Set(RS::FrameBufferMask, RS::Enable, 0);
    ApplyStates();

    // 3. Depth to the far end inside the mask; alpha is no longer written.
    SetDrawMode(DEPTH_RESET_DRAW_MODE);
    RS::Set(RS::ZTestEnable, RS::Disable);
    RS::Set(RS::ZWriteEnable, RS::Enable);
    RS::Set(RS::FrameBufferMask, RS::Enable, s32(0xFF000000));
    RS::Set(RS::AlphaTestEnable, RS::Disable);
    RS::Set(RS::DestAlphaTestEnable, RS::Enable);
    RS::Set(RS::DestAlphaTestMode, RS::DestAlphaOnePasses);
    RS::Set(RS::AlphaCorrection, RS::Enable);
    SetLocks(kMaskStates, 4, true);
    ApplyStates();
    PinWriteMask(true);
    PinDestAlphaTest(true);
    ApplyStates();
    if (!maskEmpty)
        DepthResetTriangles();

    // 4. The ordinary mode for the other side, the mask's test kept.
    SetDrawMode(OTHER_SIDE_DRAW_MODE);
    ApplyStates();

    // 5. The other side, kept to the mask.
    s_PortalEffectPS2_RenderingOtherSide = 1;
    s_MaskEmpty                          = maskEmpty;
    if (otherSide)
        otherSide->Render();
    s_PortalEffectPS2_RenderingOtherSide = 0;
    s_MaskEmpty                          = 0;

    // 6. Everything back as the rest of the frame expects it.
    SetLocks(kMaskStates, 4, false);
    PinWriteMask(false);
    PinDestAlphaTest(false);
    RS::Set(RS::AlphaTestEnable, RS::Disable);
    RS::Set(RS::DestAlphaTestEnable, RS::Disable);
    RS::Set(RS::DestAlphaTestMode, RS::DestAlphaZeroPasses);
    RS::Set(RS::AlphaCorrection, RS::Disable);
    RS::Set(RS::FrameBufferMask, RS::Enable, 0);
    ApplyStates();
    return 0;
}
