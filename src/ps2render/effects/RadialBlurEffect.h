// The radial blur post effect: eight copies of the picture, each turned a
// little about the viewport's centre, laid over it at a quarter strength.
#pragma once

#include "render/PostEffects.h"

class CRadialBlurEffect : public CPostEffectOrderedRenderClient
{
public:
    // The console's effect; null when there is no memory for it.
    static CRadialBlurEffect* Alloc();
    ~CRadialBlurEffect() override {}

    f32 m_Red   = 1.0f;
    f32 m_Green = 1.0f;
    f32 m_Blue  = 1.0f;
};

class CRadialBlurEffectPS2 : public CRadialBlurEffect
{
public:
    void PostRender(CRenderProxy* proxy, view* v) override;
    // The eight turned quads over the viewport, copy window (ul, vt)-(ur, vb).
    void Display(float ul, float vt, float ur, float vb, float width, float height, float xl, float yt);

    static constexpr u32 DRAW_MODE = 0x05555335;
    static constexpr int COPIES    = 8;
    static constexpr u8  ALPHA     = 64;
    // Degrees of copy i: -3 + 6 i / 8.
    static float Angle(int i) { return -3.0f + 6.0f * float(i) / float(COPIES); }
};
