/*
 * Draws shadow casters into an off-screen alpha target and derives the matrix, projection scales
 * and depth band that receivers sample it with. InitShadowPass takes the matrix from the shadow
 * view, and GarnerZBounds then measures casters against it. The three render-target switches go
 * through LinkCached, which runs a Slow recorder the first time a frame-buffer parity comes up and
 * afterwards only links the stored copy. ResetShadowRenderTarget closes a collection: it restores
 * the state SlowInit saved and notes whether the target still holds nothing but its clear.
 */
#include "ps2render/PS2ShadowManager.h"

#include "base/x_memory.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/MaterialManager.h"

#include <cmath>
#include <cstring>

namespace
{
// A context-0 entry the renderer has not locked; a change marks it dirty.

void SetScissor(int x, int y, int w, int h)
{
    PS2_SetContextEntry(PS2_CS_SCISSOR_X, x);
    PS2_SetContextEntry(PS2_CS_SCISSOR_Y, y);
    PS2_SetContextEntry(PS2_CS_SCISSOR_W, w);
    PS2_SetContextEntry(PS2_CS_SCISSOR_H, h);
}
} // namespace

const PS2ShadowInfo* CPS2ShadowManager::CurrentShadowInfo()
{
    // One static record, refilled on each call: callers don't own it, and a later call overwrites
    // what they hold.
    static PS2ShadowInfo     info;
    const CPS2ShadowManager* s =
        g_pMaterialManager ? dynamic_cast<const CPS2ShadowManager*>(g_pMaterialManager->m_pShadowManager) : nullptr;
    if (!s)
        return nullptr;
    info.m_shadowMatrix     = s->m_shadowMatrix;
    info.m_shadowTexScaleU  = s->m_shadowTexScaleU;
    info.m_shadowTexScaleV  = s->m_shadowTexScaleV;
    info.m_shadowLightDir   = s->m_shadowLightDir;
    info.m_shadowDepthFar   = s->m_shadowDepthFar;
    info.m_shadowDepthScale = s->m_shadowDepthScale;
    return &info;
}

CPS2ShadowManager::CPS2ShadowManager()
{
    // The source is a static function that looks the manager up through g_pMaterialManager at each
    // call, so no pointer to this object is stored here.
    CPS2TransInfoManager::SetShadowSource(&CPS2ShadowManager::CurrentShadowInfo);
    m_TargetWidth  = TARGET_WIDTH;
    m_TargetHeight = TARGET_HEIGHT;
    m_shadowMatrix.Identity();
    InitShadowRenderTarget();
}

CPS2ShadowManager::~CPS2ShadowManager()
{
    ReleaseShadowRenderTarget();
    for (_sceDmaTag** p : {m_initPackets, m_setTargetPackets, m_resetPackets})
        for (int i = 0; i < 2; ++i)
            x_free(p[i]);
}

void CPS2ShadowManager::SetShadowBrightness(float brightness)
{
    // DeferredPreRender multiplies this by 128 for its blend factor, so the limits give 43 (0.34 *
    // 128 = 43.52, truncated) to 128.
    m_ShadowBrightness = brightness < MIN_BRIGHTNESS ? MIN_BRIGHTNESS : brightness > 1.0f ? 1.0f : brightness;
}

void CPS2ShadowManager::InitShadowPass()
{
    m_ShadowView.GetW2VMatrix(m_shadowMatrix);
    float xfov, yfov;
    m_ShadowView.GetXFOV(xfov);
    m_ShadowView.GetYFOV(yfov);
    // A zero field of view keeps the previous scale rather than dividing by 0.
    const float tx = std::tan(xfov * 0.5f), ty = std::tan(yfov * 0.5f);
    // Dividing by twice the half-angle's tangent maps the view's edges to half a texture either
    // side of the centre; a 90 degree view has a tangent of 1 and gets -0.5.
    if (tx != 0.0f)
        m_shadowTexScaleU = -0.5f / tx;
    if (ty != 0.0f)
        m_shadowTexScaleV = -0.5f / ty;
}

bool CPS2ShadowManager::WasVisible(CMesh*, vector3 position, const vector3* bounds)
{
    // Heights are relative to the saved camera. A caster 10 above it with bounds[1].y of 4 spans 8
    // to 12 and must overlap the limits strictly; without bounds it counts as a point.
    const float y = position.y - m_SavedCameraPosition.y;
    const float h = bounds ? bounds[1].y * 0.5f : 0.0f;
    return y - h < m_UpperLimit && y + h > m_LowerLimit;
}

void CPS2ShadowManager::GarnerZBounds(vector3 p, const vector3*)
{
    const matrix4& m = m_shadowMatrix;
    // Only the depth component of the transformed point is needed, hence the matrix's third column
    // plus its translation.
    const float    z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    if (z < m_DepthMin)
        m_DepthMin = z;
    if (z > m_DepthMax)
        m_DepthMax = z;
    // The band follows the nearest caster only: a minimum of 100 gives near 60 and far 140,
    // however deep the other casters lie.
    m_shadowDepthNear  = m_DepthMin - DEPTH_BAND;
    m_shadowDepthFar   = m_DepthMin + DEPTH_BAND;
    m_shadowDepthScale = DEPTH_SCALE;
    vector3 d          = m_LookAt - m_LightPosition;
    if (d.LengthSquared() >= 1e-7f)
        d *= 1.0f / std::sqrt(d.LengthSquared());
    else
    {
        // A very short vector is scaled up before normalising: length 0.0001 has a squared length
        // of 1e-8, under the threshold, but becomes 100 here. A zero vector stays zero, which puts
        // the nearest point at the light itself.
        const vector3 big = d * 1e6f;
        if (big.LengthSquared() >= 1e-7f)
            d = big * (1.0f / std::sqrt(big.LengthSquared()));
    }
    m_shadowLightDir = d;
    m_nearestPoint   = m_LightPosition + m_shadowLightDir * m_DepthMin;
}

bool CPS2ShadowManager::LinkCached(Slow slow, _sceDmaTag* (&packets)[2], int (&sizes)[2])
{
    // The recorders' output depends on the parity, since SlowSetTarget picks the page by it, so
    // each parity has its own copy. Whatever else a recorder reads is frozen at its first run.
    const int parity = PS2FRAMEBUFF_GetOddEven() ? 1 : 0;
    if (!packets[parity])
    {
        u8* const         start   = DList.m_Cursor;
        _sceDmaTag* const lastTag = DList.m_LastTag;
        (this->*slow)();
        const int size = int(DList.m_Cursor - start);
        // The 16 extra bytes hold the DMA return tag that brings a call back to the display list.
        u8*       copy = static_cast<u8*>(x_fn_malloc_aligned(size + 16, 7, __FILE__, __LINE__));
        if (!copy)
            return false;
        std::memcpy(copy, start, size_t(size));
        display_list::BuildSublistDmaRet(reinterpret_cast<_sceDmaTag*>(copy + size), 0);
        // The packets live on in the copy; the display list forgets them.
        DList.m_Cursor  = start;
        // The last tag goes back together with the cursor, or it could point into the packets just
        // dropped.
        DList.m_LastTag = lastTag;
        packets[parity] = reinterpret_cast<_sceDmaTag*>(copy);
        sizes[parity]   = size;
    }
    DList.LinkDmaCall(packets[parity]);
    return true;
}

void CPS2ShadowManager::InitRenderToTexture()
{
    m_Collecting      = 1;
    m_targetClearFlip = -1; // being drawn
    // The frame is stamped only if the clear was really linked; otherwise -1 keeps the reset from
    // reporting a clean target.
    m_clearFlip = LinkCached(&CPS2ShadowManager::SlowInit, m_initPackets, m_initSize) ? ENG_GetPageFlipCount() : -1;
}

void CPS2ShadowManager::SetShadowRenderTarget()
{
    // The range starts inverted so that the first caster sets both ends.
    m_DepthMin = 1e9f;
    m_DepthMax = -1e9f;
    LinkCached(&CPS2ShadowManager::SlowSetTarget, m_setTargetPackets, m_setTargetSize);
}

void CPS2ShadowManager::ResetShadowRenderTarget()
{
    // The pass set state and drew no caster: the clear is all the target holds.
    const int flip    = ENG_GetPageFlipCount();
    // A clear from an earlier frame doesn't count. The stamp is used up below, so a second reset
    // without a new clear yields false.
    m_targetClear     = m_clearFlip == flip && !m_CastersDrew;
    m_targetClearFlip = flip;
    m_clearFlip       = -1;
    LinkCached(&CPS2ShadowManager::SlowReset, m_resetPackets, m_resetSize);
}

int CPS2ShadowManager::MostReceiverAlpha() { return CLEAR_ALPHA + int(VU_SHADOW_ALPHA_MAX) + 1; }

bool CPS2ShadowManager::TargetHoldsOnlyClear() const
{
    // The page-flip comparison makes the answer expire with the frame.
    return m_targetClear && m_targetClearFlip == ENG_GetPageFlipCount() &&
           g_ContextInfo.ShadowPassRejects(MostReceiverAlpha());
}

void CPS2ShadowManager::SlowInit()
{
    int* s = m_savedScissor;
    PS2_GetScissorSettings(s[0], s[1], s[2], s[3], 0);
    // Despite its name, this field holds context 0's custom offset and scissor switch, which
    // SlowReset puts back.
    m_savedRenderState = g_PS2_ContextSettings[PS2_CS_CUSTOM_OFFSET_SCISSOR].context[0].value;
    PS2_SetContextEntry(PS2_CS_CUSTOM_OFFSET_SCISSOR, 1);
    // The clear covers the full 512 x 256, border included, so the scissor must be applied before
    // it.
    SetScissor(0, 0, m_TargetWidth, m_TargetHeight);
    PS2_ApplyDisplayChanges(0);
    PS2_ClearRenderTargetAlpha(CLEAR_ALPHA, 0);
    // The casters stay off the outermost pixels: a border that never shadows.
    PS2_SetContextEntry(PS2_CS_CUSTOM_OFFSET_SCISSOR, 1);
    // Leaves x 1 to 510 and y 1 to 254 open to the casters.
    SetScissor(1, 1, m_TargetWidth - 2, m_TargetHeight - 2);
    PS2_ApplyDisplayChanges(0);
}

void CPS2ShadowManager::SlowSetTarget()
{
    PS2_SetContextEntry(PS2_CS_CUSTOM_FRAME, 1);
    PS2_SetContextEntry(PS2_CS_FRAME_BASE, PS2FRAMEBUFF_GetOddEven() ? 0 : OTHER_PAGE);
    PS2_SetContextEntry(PS2_CS_FRAME_WIDTH, m_TargetWidth);
    PS2_SetContextEntry(PS2_CS_FRAME_FORMAT, 0);
    // Only alpha is written while the casters draw.
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, 0xFFFFFF);
    // Locked so that the casters' own state changes don't bring colour writes back; SlowReset must
    // unlock it before clearing the mask.
    RenderState::Lock(RenderState::FrameBufferMask);
    RenderState::Apply();
}

void CPS2ShadowManager::SlowReset()
{
    PS2_SetContextEntry(PS2_CS_CUSTOM_FRAME, 0);
    RenderState::Unlock(RenderState::FrameBufferMask);
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, 0);
    RenderState::Apply();
    PS2_SetContextEntry(PS2_CS_CUSTOM_OFFSET_SCISSOR, m_savedRenderState);
    SetScissor(m_savedScissor[0], m_savedScissor[1], m_savedScissor[2], m_savedScissor[3]);
    PS2_ApplyDisplayChanges(0);
}
