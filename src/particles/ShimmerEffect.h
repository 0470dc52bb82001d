// The heat haze: the drawn image is copied into a texture, then a render
// proxy draws geometry (the particle container's post-effect particles)
// while wobbling constants are published for the microcode to offset that
// geometry's lookups into the copy.
#pragma once

#include "render/PostEffects.h"

class x_bitmap;
class CRenderProxy;

class CShimmerEffect : public CPostEffectOrderedRenderClient
{
public:
    // Null when the effect cannot be made.
    static CShimmerEffect* Alloc(x_bitmap* bitmap);

    // Without a bitmap the effect makes and owns a 256 x 256 render target.
    explicit CShimmerEffect(x_bitmap* bitmap);
    ~CShimmerEffect() override;
    CShimmerEffect(const CShimmerEffect&)            = delete;
    CShimmerEffect& operator=(const CShimmerEffect&) = delete;

    void         SetRenderProxy(CRenderProxy* proxy) { m_pRenderProxy = proxy; }
    virtual void Activate() {}
    virtual void Deactivate() {}
    x_bitmap*    RenderTarget() const { return m_pBitmap; }

    s32           m_OwnsBitmap   = 0;
    x_bitmap*     m_pBitmap      = nullptr;
    s32           m_Index        = -1; // not used
    CRenderProxy* m_pRenderProxy = nullptr;
};

class CShimmerEffectPS2 : public CShimmerEffect
{
public:
    explicit CShimmerEffectPS2(x_bitmap* bitmap) : CShimmerEffect(bitmap) {}
    // Copies the back buffer; with a proxy, has it draw under the constants.
    void RenderStage6(CRenderProxy* proxy, view* v) override;
    // The source replaces the frame buffer; no fog.
    void Activate() override;
    void Deactivate() override;

    f32 m_SinOffset = 0.0f;
    f32 m_CosOffset = 0.0f;
    f32 m_PhaseTime = 0.0f;
};
