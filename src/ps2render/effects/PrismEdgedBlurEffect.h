// The prism-edged blur post effect: sixteen ever smaller copies of the
// picture stacked on its centre, tinted by the effect's colour.
#pragma once

#include "render/PostEffects.h"

class CPrismEdgedBlurEffect : public CPostEffectOrderedRenderClient
{
public:
    // The console's effect; null when there is no memory for it.
    static CPrismEdgedBlurEffect* Alloc();
    ~CPrismEdgedBlurEffect() override {}

    f32 m_Red   = 1.0f;
    f32 m_Green = 1.0f;
    f32 m_Blue  = 1.0f;
};

class CPrismEdgedBlurEffectPS2 : public CPrismEdgedBlurEffect
{
public:
    void PostRender(CRenderProxy* proxy, view* v) override;
    // The sixteen sprites over the viewport, copy window (ul, vt)-(ur, vb).
    void Display(float ul, float vt, float ur, float vb, float width, float height, float xl, float yt);

    static constexpr u32 DRAW_MODE = 0x05555333;
    static constexpr int PASSES    = 16;
};
