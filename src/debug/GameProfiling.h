// The profiling pages and printed reports the game's debug step calls once
// per frame while their switches are on, and the render counters of the
// game's own drawing.
// Stand-in until the profiling tools: the pages show and the reports print nothing.
#pragma once

#include "base/debug/RenderCounter.h"

namespace GameProfiling
{
extern CRenderCounter SimpleShadowsRenderedCounter;
extern CRenderCounter SimpleShadowsCulledCounter;
// Misses of the uncompressed-animation cache since its last flush.
extern unsigned int NumberOfAnimCacheMisses;

void DebugDisplayAndManageProfileTimers();
void DebugDisplaySupportSystemPerformance();
void DebugDisplayAndManageProfileCounters();
void DebugDisplayCollisionStatistics();
void DebugDisplayRenderCounts();
void DebugDisplayActorCostProfile();
void DebugDisplayResourcePagingPerformance();
void DebugDisplayGeneralStatistics();
void DebugDisplayMaterialCostProfile();
void DebugDisplayOctreeMemoryUsage();
void DebugDisplayLoadedMaterialInformation();
void DebugDisplayRenderedMaterialInformation();
void DebugDisplayMaterialsByGroup();
void DebugDisplayParticleStatistics();

void DebugPrintAllActorCosts();
void DebugPrintAllActorTriangleCounts();
void DebugPrintAllStaticMeshActorTriangleCounts();
void DebugPrintAllDynamicMeshActorTriangleCounts();
void DebugPrintAllRenderedActorTriangleCounts();
void DebugPrintRenderedStaticMeshActorTriangleCounts();
void DebugPrintRenderedDynamicMeshActorTriangleCounts();
} // namespace GameProfiling
