/*
 * Reports on the particle system of the topmost game level and applies the particle settings
 * chosen in the debug menus. DebugDisplayParticleStatistics finds the system, has
 * ParticleStatisticsLines turn its counters into text, one line at a time, and then lets
 * ApplyParticleProfileSettings change the system's budget and warning level. The text goes through
 * a sink callback, so the formatting does not depend on where the lines end up; here the sink adds
 * them to the game's debug messages.
 */
#include "debug/GameProfiling.h"

#include "base/x_stdio.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"

#include <algorithm>

namespace
{
// A list's lines: the setting, at most the lists' length.
int ParticleListLines(int setting) { return std::clamp(setting, 0, (int)CParticleSystem::DEPRO_LIST_SIZE); }

// One bottom-left message, drawn once.
void ParticleStatisticsMessage(const char* line, void*)
{
    // Without a game or its message list the line is dropped.
    if (g_Game && g_Game->m_pDebugMessages)
        g_Game->m_pDebugMessages->Add(nullptr, CDebugMessages::PLACE_BOTTOM_LEFT, 0.0f, line);
}
} // namespace

namespace GameProfiling
{
unsigned int   NumberOfAnimCacheMisses = 0;
CRenderCounter SimpleShadowsRenderedCounter;
CRenderCounter SimpleShadowsCulledCounter;
CRenderCounter BrenholtDrawCounter;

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
// Sends the chosen sections to the sink in a fixed order: age list, count lists, totals, then the
// sections that need the system's memory. It changes neither the settings nor the budget, and
// context is handed to the sink untouched.
void ParticleStatisticsLines(CParticleSystem& system, const DebugSettings::CParticleProfileSettings& settings,
                             void (*sink)(const char* line, void* context), void*                    context)
{
    // Reused for each formatted line, so the text is valid only during the sink call; a sink that
    // keeps it has to copy it.
    char line[128];
    for (int i = 0, n = ParticleListLines(settings.m_AgeList); i < n; ++i)
    {
        x_sprintf(line, "%3.1fs > %s", system.Depro_GetOldestParticleAge(i), system.DePro_GetOldestParticleName(i));
        sink(line, context);
    }
    for (int i = 0, n = ParticleListLines(settings.m_CountList); i < n; ++i)
    {
        // Both formats take the same arguments and are equally wide before the name, so names line
        // up whether or not the star marks a simple definition.
        x_sprintf(line, system.DePro_GetMostFrequentPartDefSimple(i) ? "%4d > * %s" : "%4d >   %s",
                  system.DePro_GetMostFrequentPartDefCount(i), system.DePro_GetMostFrequentPartDefName(i));
        sink(line, context);
    }
    for (int i = 0, n = ParticleListLines(settings.m_EmitterCountList); i < n; ++i)
    {
        // Simple definitions print one value more, the maximum emission in brackets, so the two
        // formats cannot share a call as above.
        if (system.DePro_GetMostFrequentEmitDefSimple(i))
            x_sprintf(line, "%4d > * %s [%4d]", system.DePro_GetMostFrequentEmitDefCount(i),
                      system.DePro_GetMostFrequentEmitDefName(i), system.DePro_GetMostFrequentEmitDefMaxEmit(i));
        else
            x_sprintf(line, "%4d >   %s", system.DePro_GetMostFrequentEmitDefCount(i),
                      system.DePro_GetMostFrequentEmitDefName(i));
        sink(line, context);
    }
    if (settings.m_Totals)
    {
        // m_ParticleCount already includes big normals and emitters. With 100 in it, 10 big
        // normals, 5 emitters and 40 simples, the lines read 40, 85, 10 and 5, and the sum below
        // is 100 + 40 = 140.
        const int normals = system.m_ParticleCount;
        x_sprintf(line, "    SIMPLES:  %4d", system.m_SimpleParticleCount);
        sink(line, context);
        x_sprintf(line, "    NORMALS:  %4d", normals - system.m_DebugBigNormalCount - system.m_DebugEmitterCount);
        sink(line, context);
        x_sprintf(line, "BIG NORMALS:  %4d", system.m_DebugBigNormalCount);
        sink(line, context);
        x_sprintf(line, "   EMITTERS:  %4d", system.m_DebugEmitterCount);
        sink(line, context);
        sink("              ----", context);
        x_sprintf(line, "              %4d", normals + system.m_SimpleParticleCount);
        sink(line, context);
    }
    // What follows reads the memory object, so without one only the lists and totals are printed.
    // A section that does not need it belongs above this return.
    CParticleSystemMemory* memory = system.m_pMemory;
    if (!memory)
        return;
    if (settings.m_MemoryStats)
    {
        x_sprintf(line, "PARTICLES: %4d/%4d/%4d       EMITTERS: %4d/%4d/%4d", memory->m_ParticleCount,
                  memory->GetMaxParticlesCurrent(), memory->GetMaxParticles(),
                  memory->m_EmitterCount + memory->m_SimpleEmitterCount, memory->GetMaxEmittersCurrent(),
                  memory->GetMaxEmitters());
        sink(line, context);
        sink(memory->GetParticleBufferStatusString(), context);
        sink("Particles -->                                 <-- Emitters", context);
    }
    // 0 is a valid argument, so the test is against negative values and not for zero.
    if (settings.m_ParticleAllocations >= 0)
    {
        sink("Particle Allocations -->", context);
        sink(memory->m_ParticleMap.GetAllocationsString(settings.m_ParticleAllocations), context);
    }
    if (settings.m_EmitterAllocations >= 0)
    {
        sink("Emitter Allocations -->", context);
        sink(memory->m_EmitterMap.GetAllocationsString(settings.m_EmitterAllocations), context);
    }
}

// Example with a system budget of 2000: setting 500 saves 2000 and applies 500; changing it to 800
// applies 800 and still keeps 2000; setting -1 restores 2000 and clears the saved value.
void ApplyParticleProfileSettings(CParticleSystem& system, DebugSettings::CParticleProfileSettings& settings)
{
    // The decline ranges follow the budget as they are tested.
    if (settings.m_MaxSystemParticles != -1)
    {
        // Saved only on the first call of an override. Saving again would store the forced budget
        // and lose the system's own.
        if (settings.m_SavedMaxParticles == -1)
            settings.m_SavedMaxParticles = system.m_MaxParticles;
        system.m_MaxParticles = settings.m_MaxSystemParticles;
    }
    else if (settings.m_SavedMaxParticles != -1)
    {
        system.m_MaxParticles        = settings.m_SavedMaxParticles;
        // Marks the budget as restored, so later calls leave m_MaxParticles alone until a new
        // override.
        settings.m_SavedMaxParticles = -1;
    }
    system.m_WarningPriority = settings.m_WarningLevel;
}

// Without a game, level, container or system it returns early, and the settings stay unapplied
// until a call that finds a system.
void DebugDisplayParticleStatistics()
{
    CLevel*             level     = g_Game ? g_Game->TopmostLevel(LEVEL_KIND_GAME, false, false) : nullptr;
    CParticleContainer* container = level ? level->m_pParticles : nullptr;
    CParticleSystem*    system    = container ? container->m_pParticleSystem : nullptr;
    if (!system)
        return;
    // The lines are gathered before the settings are applied, so a budget changed in this call is
    // not yet in the system when they are built.
    ParticleStatisticsLines(*system, DebugSettings::ParticleProfileSettings, ParticleStatisticsMessage, nullptr);
    ApplyParticleProfileSettings(*system, DebugSettings::ParticleProfileSettings);
}

void DebugPrintAllActorCosts() {}
void DebugPrintAllActorTriangleCounts() {}
void DebugPrintAllStaticMeshActorTriangleCounts() {}
void DebugPrintAllDynamicMeshActorTriangleCounts() {}
void DebugPrintAllRenderedActorTriangleCounts() {}
void DebugPrintRenderedStaticMeshActorTriangleCounts() {}
void DebugPrintRenderedDynamicMeshActorTriangleCounts() {}
} // namespace GameProfiling
