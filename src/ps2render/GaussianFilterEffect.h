// The Gaussian filter post effect. One alpha serves every filter: each new
// filter sets it. The drawing comes with the console renderer.
#pragma once

#include "render/PostEffects.h"

class CGaussianFilterEffect : public CPostEffectOrderedRenderClient
{
public:
    explicit CGaussianFilterEffect(float alpha) { s_Alpha = alpha; }
    static CGaussianFilterEffect* Alloc(float alpha) { return new CGaussianFilterEffect(alpha); }

    static inline f32 s_Alpha = 0.0f;
};
