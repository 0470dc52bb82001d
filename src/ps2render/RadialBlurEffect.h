// The radial blur post effect. So far it keeps its colour; the drawing comes
// with the console renderer.
#pragma once

#include "render/PostEffects.h"

class CRadialBlurEffect : public CPostEffectOrderedRenderClient
{
public:
    static CRadialBlurEffect* Alloc() { return new CRadialBlurEffect; }

    f32 m_Red   = 1.0f;
    f32 m_Green = 1.0f;
    f32 m_Blue  = 1.0f;
};
