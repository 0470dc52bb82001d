// The motion blur post effect. So far it keeps its alpha; the drawing comes
// with the console renderer.
#pragma once

#include "render/PostEffects.h"

class CMotionBlurEffect : public CPostEffectOrderedRenderClient
{
public:
    static CMotionBlurEffect* Alloc() { return new CMotionBlurEffect; }

    f32 m_Alpha = 0.64f;
};
