// Render counters of the game's own drawing, shown on the profiling pages.
#pragma once

#include "base/debug/RenderCounter.h"

namespace GameProfiling
{
extern CRenderCounter SimpleShadowsRenderedCounter;
extern CRenderCounter SimpleShadowsCulledCounter;
} // namespace GameProfiling
