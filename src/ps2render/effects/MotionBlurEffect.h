// The motion blur post effect: the previous displayed frame mixed into the
// new one. The link event sets its amount; the console pass mixes by a fixed
// amount and does not read it.
#pragma once

#include "render/PostEffects.h"

class CMotionBlurEffect : public CPostEffectOrderedRenderClient
{
public:
    // The console's effect; null when there is no memory for it.
    static CMotionBlurEffect* Alloc();
    ~CMotionBlurEffect() override {}

    f32 m_Alpha = 0.64f;
};

class CMotionBlurEffectPS2 : public CMotionBlurEffect
{
public:
    // Gives back the VRAM area reserved at the top of GS memory.
    ~CMotionBlurEffectPS2() override;
    void PostRender(CRenderProxy* proxy, view* v) override;
    // One textured quad over the viewport, copy window (ul, vt)-(ur, vb).
    void Display(float ul, float vt, float ur, float vb, float width, float height, float xl, float yt);

    // Mode word of the pass: 2D, textured, unblended by the mode itself.
    static constexpr u32 DRAW_MODE = 0x05555333;
    // The share of the frame buffer kept under the copy, of 128.
    static constexpr s32 FRAME_KEPT = 31;
};
