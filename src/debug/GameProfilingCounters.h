// The render counters of the game's own drawing, which the layers that draw
// add to and the profiling pages (devtools/GameProfiling.h) show.
#pragma once

#include "base/debug/RenderCounter.h"

namespace GameProfiling
{
extern CRenderCounter StaticMeshTriangleCounter;
extern CRenderCounter StaticMeshTriangleCulledCounter;
extern CRenderCounter DynamicMeshTriangleCounter;
extern CRenderCounter DynamicMeshTriangleCulledCounter;
extern CRenderCounter WaterMeshTriangleCounter;
extern CRenderCounter ParticleTriangleCounter;
// Screen-sprite draws: one call and two triangles each.
extern CRenderCounter BrenholtDrawCounter;
extern CRenderCounter SimpleShadowsRenderedCounter;
extern CRenderCounter SimpleShadowsCulledCounter;
// Misses of the uncompressed-animation cache; never reset.
extern unsigned int NumberOfAnimCacheMisses;

// Closes the previous frame of the nine render counters (the game's render, first).
void ClearRenderCounters();
} // namespace GameProfiling
