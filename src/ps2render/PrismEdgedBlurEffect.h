// Stand-in until the console renderer draws it: the prism-edged blur post
// effect keeps its colour.
#pragma once

#include "render/PostEffects.h"

class CPrismEdgedBlurEffect : public CPostEffectOrderedRenderClient
{
public:
    static CPrismEdgedBlurEffect* Alloc() { return new CPrismEdgedBlurEffect; }

    f32 m_Red   = 1.0f;
    f32 m_Green = 1.0f;
    f32 m_Blue  = 1.0f;
};
