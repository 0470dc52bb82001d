// Stand-in until the console renderer draws it: the Gaussian filter post
// effect keeps one alpha for every filter, which each new filter sets.
#pragma once

#include "render/PostEffects.h"

class CGaussianFilterEffect : public CPostEffectOrderedRenderClient
{
public:
    explicit CGaussianFilterEffect(float alpha) { s_Alpha = alpha; }
    static CGaussianFilterEffect* Alloc(float alpha) { return new CGaussianFilterEffect(alpha); }

    static inline f32 s_Alpha = 0.0f;
};
