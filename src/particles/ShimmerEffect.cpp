/*
 * Copies the back buffer in RenderStage6, binds the copy as the raw texture, then lets the proxy
 * draw between Activate and Deactivate with two constants set. The copy is made with or without a
 * proxy, but the phase advances only when there is one. Alloc builds the PS2 class, whose bitmap
 * is either the caller's or one made and registered here.
 */
#include "particles/ShimmerEffect.h"

#include "base/x_bitmap.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "ps2render/effects/FogManager.h"
#include "render/MaterialManager.h"
#include "render/OrderedRender.h"
#include "render/RenderManager.h"

#include <cmath>
#include <new>

CShimmerEffect* CShimmerEffect::Alloc(x_bitmap* bitmap) { return new (std::nothrow) CShimmerEffectPS2(bitmap); }

CShimmerEffect::CShimmerEffect(x_bitmap* bitmap) : m_pBitmap(bitmap)
{
    if (m_pBitmap)
        return;
    m_pBitmap = new x_bitmap;
    m_pBitmap->Reset();
    m_pBitmap->SetupRenderTargetBitmap(VRAM_GetRenderTargetBitmapFormat(), 256, 256);
    VRAM_RegisterRenderTarget(*m_pBitmap, 0);
    m_OwnsBitmap = 1;
}

CShimmerEffect::~CShimmerEffect()
{
    // A caller's bitmap stays the caller's; an owned one is unregistered while it still exists,
    // then deleted.
    if (!m_OwnsBitmap)
        return;
    VRAM_UnRegisterRenderTarget(*m_pBitmap);
    delete m_pBitmap;
}

void CShimmerEffectPS2::RenderStage6(CRenderProxy*, view*)
{
    if (g_pRenderManager && g_pMaterialManager)
        g_pRenderManager->ActivateMaterial(g_pMaterialManager->GetDefaultMaterial(), 0.0f, nullptr);
    PS2_VRAM_SetRawModeOn(0);
    PS2_VRAM_RegisterRawTexture(m_pBitmap);
    VRAM_BackbufferToTexture(*m_pBitmap, 1.0f, 1.0f, 1.0f, 1.0f);
    PS2_VRAM_SetRawTexture(m_pBitmap, 1);
    PS2_VRAM_SetRawRenderTarget(PS2_VRAM_RAW_FRAMEBUFFER, 0, 0);
    if (!m_pRenderProxy)
        return;
    Activate();
    m_PhaseTime += Time();
    // Sine and cosine of the same angle trace a circle of radius 0.005, one turn per 2 pi / 20,
    // about 0.314, of phase time.
    m_SinOffset = 0.005f * std::sin(20.0f * m_PhaseTime);
    m_CosOffset = 0.005f * std::cos(20.0f * m_PhaseTime);
    SetNCurrentConstants(2);
    SetCurrentConstants(m_SinOffset, m_CosOffset, 0.4f, 1.0f, 0);
    SetCurrentConstants(0.0f, 0.0f, 0.0f, 0.5f, 1);
    m_pRenderProxy->Render();
    ClearCurrentConstants();
    Deactivate();
}

void CShimmerEffectPS2::Activate()
{
    ENG_SetAlphaBlendEnable(0);
    // A and B are equal, so (A - B) * C + D comes out as D, the plain source colour.
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, 0);
    RenderState::Apply();
    ENG_SetAlphaTestEnable(0);
    ENG_SetZEnable(1);
    ENG_SetZWriteEnable(1);
    ENG_SetZFunc(5);
    if (g_pFogManager)
        g_pFogManager->Deactivate();
}

void CShimmerEffectPS2::Deactivate() { PS2_VRAM_SetRawModeOff(); }
