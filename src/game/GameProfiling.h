// The profiling pages and printed reports the game's debug step calls once
// per frame while their switches are on, and the render counters of the
// game's own drawing. Pages are timed debug messages of one frame; the
// printed reports go to "profile.txt" in the run's output folder.
#pragma once

#include "debug/DebugMessages.h"
#include "debug/GameProfilingCounters.h"

class CActor;
class CEventTimer;
class CParticleSystem;
namespace DebugSettings
{
struct CParticleProfileSettings;
}

// A row of the material cost page; index -1 for an empty row.
struct CMaterialCostProfileInformation
{
    float       m_Cost          = 0.0f; // milliseconds
    int         m_RenderCount   = 0;
    const char* m_pName         = nullptr;
    int         m_MaterialIndex = -1;
    bool        Empty() const { return m_MaterialIndex < 0; }
    float       Cost() const { return m_Cost; }
};

// A row of the actor cost page; no actor for an empty row.
struct CActorCostProfileTimingInformation
{
    float   m_Time   = 0.0f; // milliseconds
    CActor* m_pActor = nullptr;
    bool    Empty() const { return m_pActor == nullptr; }
    float   Cost() const { return m_Time; }
};

namespace GameProfiling
{

// An actor's collision octrees' memory, for the octree size report.
struct COctreeSizeInfo
{
    CActor* m_pActor;
    u32     m_Size; // bytes
    bool    operator<(const COctreeSizeInfo& o) const { return m_Size < o.m_Size; }
};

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

// Moves the render manager's triangle tallies into the counters and zeroes
// the tallies (the game's render, last).
void UpdateRenderCounters();

// One timer tree in pre-order down to DEPTH levels below the root (1: the
// root and its children), in SCALE units of a second.
void DisplayTimerHierarchy(CEventTimer* root, CDebugMessages::PlaceType place, int depth, float scale,
                           const char* unit);
// One bottom-right line of one frame (the statistics printers' line callback).
void AddLineToProfilingInfo(const char* line);

// The report file in the output folder, "profile.txt": the first report of
// a run starts it afresh. Lines are cut at 1023 characters.
void ReportPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A report's first line: "# TITLE at S s" with the game time.
void ReportTitle(const char* title);
// Starts the report file afresh at the next report (tests, a new run).
void ResetReportFile();

// Keeps ROWS[0..n) sorted by falling cost with CANDIDATE put before the
// first empty or strictly cheaper row, the last row dropping out; equal
// costs keep the earlier candidate first. The rows stay sorted with the
// empty ones last, so a full table's last row rejects most candidates at
// once and the place is found by halving.
template <class Row> void KeepCostlyRow(Row* rows, int n, const Row& candidate)
{
    if (n <= 0 || (!rows[n - 1].Empty() && !(rows[n - 1].Cost() < candidate.Cost())))
        return;
    int low = 0, high = n - 1; // the answer lies in [low, high]
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (rows[middle].Empty() || rows[middle].Cost() < candidate.Cost())
            high = middle;
        else
            low = middle + 1;
    }
    for (int j = n - 1; j > low; --j)
        rows[j] = rows[j - 1];
    rows[low] = candidate;
}
} // namespace GameProfiling
