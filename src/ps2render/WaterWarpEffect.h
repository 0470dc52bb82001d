// Stand-in until the console renderer makes its cells and draws them: the
// water warp post effect keeps its colour and warp scales.
#pragma once

#include "render/PostEffects.h"

class CWaterWarpEffect : public CPostEffectOrderedRenderClient
{
public:
    static CWaterWarpEffect* Alloc() { return new CWaterWarpEffect; }

    u8  m_Color[4]      = {64, 128, 255, 0}; // red, green, blue, unused
    f32 m_WarpScales[2] = {0.5f, 0.5f};      // multiply the cells' random speeds
};
