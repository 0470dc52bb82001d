/*
 * Defines the counters that drawing code adds to, and clears the nine render counters together.
 */
#include "debug/GameProfilingCounters.h"

namespace GameProfiling
{
// A plain integer outside the list in ClearRenderCounters, so that call leaves it alone.
unsigned int   NumberOfAnimCacheMisses = 0;
CRenderCounter StaticMeshTriangleCounter;
CRenderCounter StaticMeshTriangleCulledCounter;
CRenderCounter DynamicMeshTriangleCounter;
CRenderCounter DynamicMeshTriangleCulledCounter;
CRenderCounter WaterMeshTriangleCounter;
CRenderCounter ParticleTriangleCounter;
CRenderCounter BrenholtDrawCounter;
CRenderCounter SimpleShadowsRenderedCounter;
CRenderCounter SimpleShadowsCulledCounter;

void ClearRenderCounters()
{
    // A new render counter has to be added to this list by hand, or the loop below never closes
    // its frame.
    CRenderCounter* counters[] = {&StaticMeshTriangleCounter,  &StaticMeshTriangleCulledCounter,
                                  &DynamicMeshTriangleCounter, &DynamicMeshTriangleCulledCounter,
                                  &WaterMeshTriangleCounter,   &ParticleTriangleCounter,
                                  &BrenholtDrawCounter,        &SimpleShadowsRenderedCounter,
                                  &SimpleShadowsCulledCounter};
    for (CRenderCounter* c : counters)
        c->Clear();
}
} // namespace GameProfiling
