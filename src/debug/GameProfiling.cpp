#include "debug/GameProfiling.h"

namespace GameProfiling
{
unsigned int   NumberOfAnimCacheMisses = 0;
CRenderCounter SimpleShadowsRenderedCounter;
CRenderCounter SimpleShadowsCulledCounter;

void DebugDisplayAndManageProfileTimers() {}
void DebugDisplaySupportSystemPerformance() {}
void DebugDisplayAndManageProfileCounters() {}
void DebugDisplayCollisionStatistics() {}
void DebugDisplayRenderCounts() {}
void DebugDisplayActorCostProfile() {}
void DebugDisplayResourcePagingPerformance() {}
void DebugDisplayGeneralStatistics() {}
void DebugDisplayMaterialCostProfile() {}
void DebugDisplayOctreeMemoryUsage() {}
void DebugDisplayLoadedMaterialInformation() {}
void DebugDisplayRenderedMaterialInformation() {}
void DebugDisplayMaterialsByGroup() {}
void DebugDisplayParticleStatistics() {}

void DebugPrintAllActorCosts() {}
void DebugPrintAllActorTriangleCounts() {}
void DebugPrintAllStaticMeshActorTriangleCounts() {}
void DebugPrintAllDynamicMeshActorTriangleCounts() {}
void DebugPrintAllRenderedActorTriangleCounts() {}
void DebugPrintRenderedStaticMeshActorTriangleCounts() {}
void DebugPrintRenderedDynamicMeshActorTriangleCounts() {}
} // namespace GameProfiling
