#include "ps2render/PS2ShadowManager.h"

#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/RenderState.h"

CPS2ShadowManager::CPS2ShadowManager()
{
    m_TargetWidth  = TARGET_WIDTH;
    m_TargetHeight = TARGET_HEIGHT;
    InitShadowRenderTarget();
}

CPS2ShadowManager::~CPS2ShadowManager() { ReleaseShadowRenderTarget(); }

bool CPS2ShadowManager::WasVisible(CMesh*, vector3 position, const vector3* bounds)
{
    const float y = position.y - m_SavedCameraPosition.y;
    const float h = bounds ? bounds[1].y * 0.5f : 0.0f;
    return y - h < m_UpperLimit && y + h > m_LowerLimit;
}

void CPS2ShadowManager::GarnerZBounds(vector3 position, const vector3*)
{
    const float z = position.x * m_ShadowW2V.m[0][2] + position.y * m_ShadowW2V.m[1][2] +
                    position.z * m_ShadowW2V.m[2][2] + m_ShadowW2V.m[3][2];
    if (z < m_DepthMin)
        m_DepthMin = z;
    if (z > m_DepthMax)
        m_DepthMax = z;
}

void CPS2ShadowManager::InitRenderToTexture()
{
    CShadowManager::InitRenderToTexture();
    PS2FRAMEBUFF_FillRegion(color(0, 0, 0, (u8)(2 * CLEAR_ALPHA)), 0, 0, m_TargetWidth, m_TargetHeight, 0, 1);
    // The fill leaves every channel writable again.
    WriteOnlyAlpha(true);
}

void CPS2ShadowManager::WriteOnlyAlpha(bool on)
{
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, on ? 0xFFFFFF : 0);
    RenderState::Apply();
}

void CPS2ShadowManager::SetShadowRenderTarget()
{
    CShadowManager::SetShadowRenderTarget();
    // Only alpha is written while the casters draw.
    WriteOnlyAlpha(true);
}

void CPS2ShadowManager::ResetShadowRenderTarget()
{
    WriteOnlyAlpha(false);
    CShadowManager::ResetShadowRenderTarget();
}
