// The water warp post effect. So far it keeps its colour and warp scales;
// its cells and their drawing come with the console renderer.
#pragma once

#include "render/PostEffects.h"

class CWaterWarpEffect : public CPostEffectOrderedRenderClient
{
public:
    static CWaterWarpEffect* Alloc() { return new CWaterWarpEffect; }

    u8  m_Color[4]      = {64, 128, 255, 0}; // red, green, blue, unused
    f32 m_WarpScales[2] = {0.5f, 0.5f};      // multiply the cells' random speeds
};
