// The profiling pages and printed reports the game's debug step calls once
// per frame while their switches are on, and the render counters of the
// game's own drawing.
// Stand-in until the profiling tools: the pages other than the particle statistics show and the reports print nothing.
#pragma once

#include "base/debug/RenderCounter.h"

class CParticleSystem;
namespace DebugSettings
{
struct CParticleProfileSettings;
}

namespace GameProfiling
{
extern CRenderCounter SimpleShadowsRenderedCounter;
extern CRenderCounter SimpleShadowsCulledCounter;
// Screen-sprite draws: one call and two triangles each.
extern CRenderCounter BrenholtDrawCounter;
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
// The particle statistics page's lines for a system whose statistics were
// just gathered, as the settings choose them, each handed to the sink.
void ParticleStatisticsLines(CParticleSystem& system, const DebugSettings::CParticleProfileSettings& settings,
                             void (*sink)(const char* line, void* context), void*                    context);
// The page's settings applied to the system: the budget override (saved and
// put back) and the warning level.
void ApplyParticleProfileSettings(CParticleSystem& system, DebugSettings::CParticleProfileSettings& settings);

void DebugPrintAllActorCosts();
void DebugPrintAllActorTriangleCounts();
void DebugPrintAllStaticMeshActorTriangleCounts();
void DebugPrintAllDynamicMeshActorTriangleCounts();
void DebugPrintAllRenderedActorTriangleCounts();
void DebugPrintRenderedStaticMeshActorTriangleCounts();
void DebugPrintRenderedDynamicMeshActorTriangleCounts();
} // namespace GameProfiling
