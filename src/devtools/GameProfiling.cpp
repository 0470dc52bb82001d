/*
 * Turns the engine's timers, counters and cost figures into debug pages and text reports. Pages go
 * through Line and Linef as messages of one frame, while reports go through ReportPrintf to
 * profile.txt; a few functions named as displays write to the file as well. WalkTree,
 * ForEachStackActor and SortedActors do the gathering that the pages and reports share. Several
 * pages restart or clear the counters they have just shown, so calling one twice in a frame
 * changes what the second call shows.
 */
#include "game/GameProfiling.h"

#include "base/EventTimer.h"
#include "base/math/Intersection.h"
#include "base/x_std_statistics.h"
#include "base/x_stdio.h"
#include "base/x_time.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "debug/DebugEventCounters.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/app.h"
#include "game/level/Level.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "particles/Swoosh.h"
#include "render/Geometry.h"
#include "render/MaterialManager.h"
#include "render/MaterialProfiler.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// A list's lines: the setting, at most the lists' length.
int ParticleListLines(int setting) { return std::clamp(setting, 0, (int)CParticleSystem::DEPRO_LIST_SIZE); }

// One message of one frame at a place.
void Line(CDebugMessages::PlaceType place, const char* text)
{
    // Without a game or its message list the line is dropped, so the pages need no check of their
    // own.
    if (g_Game && g_Game->m_pDebugMessages)
        g_Game->m_pDebugMessages->Add(nullptr, place, 0.0f, text);
}

// Formats into a bounded line (cut when longer) and shows it.
void __attribute__((format(printf, 2, 3))) Linef(CDebugMessages::PlaceType place, const char* format, ...)
{
    char    line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Line(place, line);
}

// One bottom-left message, drawn once.
void ParticleStatisticsMessage(const char* line, void*) { Line(CDebugMessages::PLACE_BOTTOM_LEFT, line); }

// Timer ticks to seconds as the pages convert them.
float TicksToSeconds(s64 ticks)
{
    // The tick count is narrowed to float before the double multiplication, so a very large total
    // keeps only a float's precision.
    return float(double(float(ticks) * 1000.0f) * g_sOneOverTimerTicksPerSecond) * 0.001f;
}

// Pre-order over a tree, down to DEPTH levels below the root (no limit when
// negative); the walk ends when it would climb above the root.
template <class T, class F> void WalkTree(T* root, int depth, F show)
{
    // The root is level 1 and a node's children are visited while its level is at most DEPTH. A
    // depth of 1 thus shows the root and its children, and 0 the root alone. SHOW must leave the
    // links intact, as they are read after it returns.
    T*  node  = root;
    int level = 1;
    while (node)
    {
        show(node, level);
        if (node->m_FirstChild && (depth < 0 || level <= depth))
        {
            node = node->m_FirstChild;
            ++level;
            continue;
        }
        // Climbs until a node with a next sibling is found. Stopping at the root keeps the walk
        // inside this tree even when the root has siblings of its own.
        while (node && node != root && !node->m_NextSibling)
        {
            node = node->m_Parent;
            --level;
        }
        node = node && node != root ? node->m_NextSibling : nullptr;
    }
}

// A shown actor name: "<No Name>" for none, else from its last backslash on.
const char* ShownActorName(const CActor* a)
{
    const char* name = a ? a->m_DebugName.c_str() : nullptr;
    if (!name || !*name)
        return "<No Name>";
    // The backslash itself stays in the shown text: "props\crate" is shown as "\crate".
    const char* slash = std::strrchr(name, '\\');
    return slash ? slash : name;
}

// Every actor of every level on the stack, in each level's deep order.
template <class F> void ForEachStackActor(F f)
{
    if (!g_Game)
        return;
    for (CLevel* level : g_Game->m_LevelStack)
        for (CLevel::CDeepIterator it(*level); it.Actor(); ++it)
            f(it.Actor());
}

// Null when the actor, its geometry or the mesh is missing. TrianglesOf and MeshKind build on this
// and give 0 in those cases, so they can be called for an actor without a mesh.
const CMesh* MeshOf(const CActor* a) { return a && a->m_pGeometry ? a->m_pGeometry->m_pMesh : nullptr; }
int          TrianglesOf(const CActor* a)
{
    const CMesh* m = MeshOf(a);
    return m ? m->GetTriangleCount() : 0;
}
int  MeshKind(const CActor* a) { return MeshOf(a) ? MeshOf(a)->m_Type : 0; }
// Unlike the mesh helpers above, this and Overlay need a non-null actor.
bool Rendered(const CActor* a) { return (a->m_PrivateFlags & CActor::PRIVATE_DRAWN) != 0; }
bool Overlay(const CActor* a) { return a->m_RenderOrder >= 112; }

const char* MeshKindName(int kind)
{
    switch (kind)
    {
    case CMesh::TYPE_STATIC:
        return "Static";
    case CMesh::TYPE_DYNAMIC:
        return "Dynamic";
    case CMesh::TYPE_WATER:
        return "Water";
    default:
        return "Unknown";
    }
}

struct CCompareActorsByUpdateTime
{
    // "Greater than" stands where the heap functions expect "less than", which is what makes
    // SortedActors return the largest first.
    bool operator()(const CActor* a, const CActor* b) const { return a->m_UpdateCost > b->m_UpdateCost; }
};
struct CCompareActorsByTriangleCounts
{
    bool operator()(const CActor* a, const CActor* b) const { return TrianglesOf(a) > TrianglesOf(b); }
};

// The actors the predicate keeps, largest first by the ordering (a heap, as the reports sort).
template <class Keep, class Less> std::vector<CActor*> SortedActors(Keep keep, Less less)
{
    std::vector<CActor*> list;
    // Room set aside to avoid repeated growth, not a limit on the number of actors.
    list.reserve(3000);
    ForEachStackActor(
        [&](CActor* a)
        {
            if (keep(a))
            {
                list.push_back(a);
                std::push_heap(list.begin(), list.end(), less);
            }
        });
    // With the reversed ordering the heap keeps its smallest element in front, and sort_heap then
    // leaves the list in descending order: costs 2, 5, 3 come out as 5, 3, 2. Actors with equal
    // values come in no fixed order.
    std::sort_heap(list.begin(), list.end(), less);
    return list;
}

// The rule of the material and triangle reports: 68 "=".
const char kRule68[] = "====================================================================";
const char kRule61[] = "-------------------------------------------------------------";

// False until a report line has opened the file. While false the next open overwrites the file,
// afterwards lines are appended.
bool s_ReportStarted = false;

// The shown material name: its own, or "Material: %d" in a bounded buffer.
const char* MaterialName(const char* name, int index, char* buffer, size_t size)
{
    // The result may point into BUFFER, so it holds only until the buffer is filled again or goes
    // out of scope.
    if (name && *name)
        return name;
    std::snprintf(buffer, size, "Material: %d", index);
    return buffer;
}
} // namespace

namespace GameProfiling
{

// Touches no file: the old report stays on disk until the next ReportPrintf opens it for writing
// from the start.
void ResetReportFile() { s_ReportStarted = false; }

// Opens, writes and closes the file for every call, so that the lines written so far are in the
// file between calls. A line longer than 1023 characters is cut.
void ReportPrintf(const char* format, ...)
{
    char    line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // The disc layers serve every name; the report goes to the development host.
    const x_IOHandlers saved = x_IOHandlers::Current();
    // Installs a default set of handlers for the time of the write. The saved set is put back at
    // the end whether or not the file could be opened; an early return in between would leave the
    // game's own file access on the wrong handlers.
    x_IOHandlers{}.Install();
    unsigned int* file = _STDIO_Open("profile.txt", s_ReportStarted ? "at" : "wt");
    if (file)
    {
        // Set only after a successful open, so a failed first attempt does not make a later one
        // append to an old report.
        s_ReportStarted = true;
        _STDIO_Write(file, (const unsigned char*)line, (int)std::strlen(line));
        _STDIO_Close(file);
    }
    saved.Install();
}

// Each report in the file opens with its title and the game time, so that a
// report with no lines (no costs in a fixed-step run) still shows it ran.
void ReportTitle(const char* title)
{
    ReportPrintf("# %s at %.3f s\n", title, g_Game ? double(g_Game->m_GameTime) : 0.0);
}

// Has the signature the statistics printers take as a callback; a null line is ignored.
void AddLineToProfilingInfo(const char* line)
{
    if (g_Game && line)
        g_Game->DisplaySE(line, 0.0f, nullptr);
}

void UpdateRenderCounters()
{
    if (!g_pRenderManager)
        return;
    // Moves the render manager's running tallies into the event counters that the statistics page
    // reads. The tallies are zeroed right after being added, as a second call would otherwise
    // count the same triangles again.
    s32* tallies = g_pRenderManager->m_TriangleCounters;
    StaticMeshTriangleCounter.Add(tallies[CRenderManager::COUNTER_STATIC]);
    DynamicMeshTriangleCounter.Add(tallies[CRenderManager::COUNTER_DYNAMIC]);
    WaterMeshTriangleCounter.Add(tallies[CRenderManager::COUNTER_WATER]);
    ParticleTriangleCounter.Add(tallies[CRenderManager::COUNTER_PARTICLES]);
    StaticMeshTriangleCulledCounter.Add(tallies[CRenderManager::COUNTER_CULLED_STATIC]);
    DynamicMeshTriangleCulledCounter.Add(tallies[CRenderManager::COUNTER_CULLED_DYNAMIC]);
    // Clears the whole array, including any tally that has no event counter above.
    for (int i = 0; i < CRenderManager::N_TRIANGLE_COUNTERS; ++i)
        tallies[i] = 0;
}

void DisplayTimerHierarchy(CEventTimer* root, CDebugMessages::PlaceType place, int depth, float scale, const char* unit)
{
    // A depth of 0 is how the settings turn a page off. It has to be caught here because WalkTree
    // would still show the root for 0 and the full tree for a negative depth.
    if (!root || depth <= 0)
        return;
    const bool detailed = DebugSettings::Performance.m_DetailedInfo;
    // Milliseconds (scale 1000) get two decimals and seconds (scale 1) three, so that small
    // start-up times remain readable.
    const bool two      = scale >= 100.0f;
    WalkTree(root, depth,
             [&](CEventTimer* t, int)
             {
                 // Reads the saved totals and not the running ones, so a timer that is still
                 // counting does not disturb the line. The detailed form adds the saved call count
                 // and the lowest and highest saved totals.
                 const double total = double(scale * TicksToSeconds(t->m_SavedTotal));
                 if (detailed)
                     Linef(place, two ? "%s: %5.2f%s %5ic %5.2f..%5.2f" : "%s: %5.3f%s %5ic %5.3f..%5.3f", t->m_Name,
                           total, unit, (int)t->m_SavedCount, double(scale * TicksToSeconds(t->m_LowestSavedTotal)),
                           double(scale * TicksToSeconds(t->m_HighestSavedTotal)));
                 else
                     Linef(place, two ? "%s: %5.2f%s" : "%s: %5.3f%s", t->m_Name, total, unit);
             });
}

void DebugDisplayAndManageProfileTimers()
{
    const DebugSettings::CPerformanceSettings& p = DebugSettings::Performance;
    // The update and render trees are restarted even when their depth setting hides them, so a
    // page switched on later does not start with the time piled up while it was hidden. The
    // restart comes before the display, which shows saved values.
    DebugEventTimers::UpdateTimer.RestartHierarchy();
    DisplayTimerHierarchy(&DebugEventTimers::UpdateTimer, CDebugMessages::PLACE_BOTTOM_RIGHT, p.m_UpdateDetails,
                          1000.0f, "ms/f");
    DebugEventTimers::RenderTimer.RestartHierarchy();
    DisplayTimerHierarchy(&DebugEventTimers::RenderTimer, CDebugMessages::PLACE_BOTTOM_LEFT, p.m_RenderDetails, 1000.0f,
                          "ms/f");
    // Saved and not restarted, unlike the two per-frame trees, and shown in seconds.
    DebugEventTimers::InitializationTimer.SaveHierarchy();
    DisplayTimerHierarchy(&DebugEventTimers::InitializationTimer, CDebugMessages::PLACE_BOTTOM_LEFT, p.m_InitDetails,
                          1.0f, " S");
}

void DebugDisplaySupportSystemPerformance()
{
    x_std_statistics::print_allocator_statistics(AddLineToProfilingInfo);
    x_std_statistics::print_string_statistics(AddLineToProfilingInfo);
}

void DebugDisplayAndManageProfileCounters()
{
    // A depth of -1 walks the whole tree. The lines show m_Count itself, with no saved copy, so
    // the restart must stay after the walk; this is the reverse of the order used for the timers.
    WalkTree(&DebugEventCounters::PerFrameCounts, -1,
             [](CEventCounter* c, int)
             { Linef(CDebugMessages::PLACE_BOTTOM_RIGHT, "%15s: %5i", c->m_Name, (int)c->m_Count); });
    DebugEventCounters::PerFrameCounts.RestartHierarchy();
}

void DebugDisplayCollisionStatistics()
{
    namespace O = CollisionOctree;
    // Each format must hold exactly one integer conversion, since the loop below passes the count
    // as its single argument.
    const struct
    {
        const char* format;
        u32         count;
    } lines[] = {
        {"Sphere->Point: %5i", Intersection::m_DebugCountForMovingSphereCollidesWithPoint},
        {"Sphere&Line  : %5i", Intersection::m_DebugCountForFixedSphereCollidesWithLine},
        {"Sphere->Line : %5i", Intersection::m_DebugCountForMovingSphereCollidesWithLine},
        {"Point->Sphere: %5i", Intersection::m_DebugCountForMovingPointCollidesWithSphere},
        {"Sphere->Poly : %5i", Intersection::m_DebugCountForMovingSphereCollidesWithConvexPolygon},
        {"FCFS HitCount: %5i", O::m_DebugCountForFindCollisionFromSphereHitCount},
        {"R->leaf check: %5i", O::m_DebugCountForRayLeafCheck},
        {" (quick outs): %5i", O::m_DebugCountForEarlyOutRayLeafCheck},
        {"R-cast->leaf : %5i", O::m_DebugCountForRayCastInLeaf},
        {"S->leaf check: %5i", O::m_DebugCountForSphereLeafCheck},
        {" (quick outs): %5i", O::m_DebugCountForEarlyOutSphereLeafCheck},
        {"S-cast->leaf : %5i", O::m_DebugCountForSphereCastInLeaf},
        {"R-cast->oct  : %5i", O::m_DebugCountForRayOctreeCast},
        {"S-cast->oct  : %5i", O::m_DebugCountForSphereOctreeCast},
        {"R-cast->face : %5i", O::m_DebugCountForRayFaceCast},
        {"       quick : %5i", O::m_DebugCountForEarlyOutRayCast},
        {"S-cast->face : %5i", O::m_DebugCountForSphereFaceCast},
        {"       quick : %5i", O::m_DebugCountForEarlyOutSphereCast},
        {"S-cast edge  : %5i", O::m_DebugCountForSphereEdgeCheck},
        {"S-cast vert  : %5i", O::m_DebugCountForSphereVertexCheck},
    };
    for (const auto& l : lines)
        Linef(CDebugMessages::PLACE_BOTTOM_RIGHT, l.format, (int)l.count);
    // The resets follow the loop, because the table has already copied the counts and the next
    // page should start afresh. The hit count is cleared on its own, next to the two general
    // resets.
    O::m_DebugCountForFindCollisionFromSphereHitCount = 0;
    Intersection::ResetDebugCounts();
    O::ResetDebugCounts();
}

void DebugDisplayRenderCounts()
{
    const CDebugMessages::PlaceType place = CDebugMessages::PLACE_BOTTOM_RIGHT;
    Line(place, "Rendered");
    Linef(place, "Brenholt : %8d", (int)BrenholtDrawCounter.m_Current);
    // Sums over the levels on the stack. A level with no particle container adds nothing, and the
    // swoosh and particle systems are tested separately since either may be missing.
    int swooshes = 0, maximum = 0, live = 0, deleted = 0, notUpdated = 0;
    if (g_Game)
        for (const CLevel* level : g_Game->m_LevelStack)
        {
            const CParticleContainer* c = level->m_pParticles;
            if (!c)
                continue;
            if (c->m_pSwooshSystem)
                swooshes += (int)c->m_pSwooshSystem->m_Swooshes.size();
            if (const CParticleSystem* s = c->m_pParticleSystem)
            {
                maximum += s->m_MaxParticles;
                live += s->m_ParticleCount;
                // The particle system keeps no deleted or skipped counts: both stay 0.
            }
        }
    Linef(place, "Swooshes : %8d", swooshes);
    Linef(place, "Particles: %8d / %d", live - notUpdated, maximum);
    Line(place, "Culled");
    Linef(place, "Particles (deleted)     : %8d", deleted);
    Linef(place, "Particles (not updated) : %8d", notUpdated);
    Linef(place, "Immortal particles      : %8d", 0);
    Linef(place, "Non-proj. shadows rendered : %8d", (int)SimpleShadowsRenderedCounter.m_Current);
    Linef(place, "Non-proj. shadows culled   : %8d", (int)SimpleShadowsCulledCounter.m_Current);
}

void DebugDisplayActorCostProfile()
{
    using Settings                        = DebugSettings::CActorCostProfileSettings;
    const Settings&                 s     = DebugSettings::ActorCostProfile;
    // Clamping both settings keeps show + skip within the fixed row table declared below, whose
    // size is the sum of the two maxima.
    const int                       show  = std::clamp((int)s.m_Show, 0, (int)Settings::m_MaximumNumberOfActorsToShow);
    const int                       skip  = std::clamp((int)s.m_Skip, 0, (int)Settings::m_MaximumNumberOfActorsToSkip);
    // The table has to hold the skipped rows too, as they are the costliest ones: with 10 shown
    // and 5 skipped, 15 rows are kept and rows 5 to 14 are printed.
    const int                       n     = show + skip;
    const CDebugMessages::PlaceType place = CDebugMessages::PLACE_BOTTOM_RIGHT;
    char                            skipText[128] = "";
    if (skip)
        std::snprintf(skipText, sizeof(skipText), "; skip %d", skip);
    Linef(place, "Actor Update Cost Profile (Show: %d%s)", show, skipText);
    CActorCostProfileTimingInformation
          rows[Settings::m_MaximumNumberOfActorsToShow + Settings::m_MaximumNumberOfActorsToSkip];
    int   candidates = 0;
    float total      = 0.0f;
    ForEachStackActor(
        [&](CActor* a)
        {
            // Hidden actors and those that never update are left out of the rows, the count and
            // the total alike.
            if (a->m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NEVER_UPDATES))
                return;
            CActorCostProfileTimingInformation row;
            row.m_Time   = a->m_UpdateCost;
            row.m_pActor = a;
            KeepCostlyRow(rows, n, row);
            ++candidates;
            // Covers each actor that passed the test above, so the total can be larger than the
            // sum of the printed rows.
            total += row.m_Time;
        });
    Linef(place, "Actors: %d; Total time: %f", candidates, double(total));
    // An empty row ends the list early when there are fewer candidates than rows.
    for (int i = skip; i < n && !rows[i].Empty(); ++i)
        Linef(place, " %s : %7.3f", ShownActorName(rows[i].m_pActor), double(rows[i].m_Time));
}

void DebugDisplayResourcePagingPerformance()
{
    char line[256];
    std::snprintf(line, sizeof(line), "Anim Cache Misses: %d", (int)NumberOfAnimCacheMisses);
    Line(CDebugMessages::PLACE_BOTTOM_RIGHT, line);
}

void DebugDisplayGeneralStatistics()
{
    // The single-precision value of 1 / 0.001.
    const float                     toMs  = 999.99994f;
    const CDebugMessages::PlaceType place = CDebugMessages::PLACE_BOTTOM_LEFT;
    const float                     loop  = APP_TimeLastSpentInMainLoop() * toMs;
    Linef(place, "Frame\ntimes : %6.2fms (%6.2f:update %6.2f:render)", double(loop),
          double(APP_TimeLastSpentInGameUpdate() * toMs), double(APP_TimeLastSpentInGameRender() * toMs));
    if (g_Game && g_Game->m_pDebugMessages)
    {
        // Writes the loop time again in red. The five blanks match "Frame" and the eight on the
        // second line match "times : ", so the red number falls in the same columns as the first
        // one.
        CDebugMessages::CMessageSettings red(place, color(250, 100, 100, 255));
        red.m_Flags |= CDebugMessages::CMessageSettings::FLAG_SAME_LINE;
        g_Game->m_pDebugMessages->Addf(nullptr, red, 0.0f, "     \n        %6.2fms", double(loop));
    }
    Linef(place, "Static   tri: %8d (%8d culled)", (int)StaticMeshTriangleCounter.m_Current,
          (int)StaticMeshTriangleCulledCounter.m_Current);
    Linef(place, "Dynamic  tri: %8d (%8d culled)", (int)DynamicMeshTriangleCounter.m_Current,
          (int)DynamicMeshTriangleCulledCounter.m_Current);
    // Without a material manager both counts show as 0.
    Linef(place, "Materials   : %8d", g_pMaterialManager ? g_pMaterialManager->GetNumberOfLoadedMaterials() : 0);
    Linef(place, "Textures    : %8d", g_pMaterialManager ? g_pMaterialManager->GetNumberOfLoadedTextures() : 0);
    Linef(place, "Level counts: %2i:standby %2i:others", g_Game ? (int)g_Game->m_StandbyLevels.size() : 0,
          g_Game ? (int)g_Game->m_LevelStack.size() : 0);
}

void DebugDisplayMaterialCostProfile()
{
    using Settings       = DebugSettings::CMaterialCostProfileSettings;
    const Settings& s    = DebugSettings::MaterialCostProfile;
    const int       show = std::clamp((int)s.m_Show, 0, (int)Settings::m_MaximumNumberOfMaterialsToShow);
    const int       skip = std::clamp((int)s.m_Skip, 0, (int)Settings::m_MaximumNumberOfMaterialsToSkip);
    const int       n    = show + skip;
    const CDebugMessages::PlaceType place         = CDebugMessages::PLACE_BOTTOM_LEFT;
    char                            skipText[128] = "";
    if (skip)
        std::snprintf(skipText, sizeof(skipText), "; skip %d", skip);
    Linef(place, "Material Render Cost Profile (Show: %d%s)", show, skipText);
    // Sized for both maxima, as on the actor page, so the clamped show + skip cannot run past its
    // end.
    CMaterialCostProfileInformation
          rows[Settings::m_MaximumNumberOfMaterialsToShow + Settings::m_MaximumNumberOfMaterialsToSkip];
    int   candidates = 0;
    float total      = 0.0f;
    for (int i = 0; i < CMaterialProfiler::MAX_MATERIALS; ++i)
    {
        // Slots without a valid material are passed over, so the candidate count is that of the
        // materials in use, not of the slots.
        if (!CMaterialProfiler::ValidMaterial(i))
            continue;
        CMaterialCostProfileInformation row;
        CMaterialProfiler::GetMaterialProfileInformation(i, row.m_Cost, row.m_RenderCount, &row.m_pName);
        row.m_MaterialIndex = i;
        KeepCostlyRow(rows, n, row);
        ++candidates;
        total += row.m_Cost;
    }
    Linef(place, "Materials: %d; Total time: %f", candidates, double(total));
    // One buffer serves every row because Linef formats its text before the next name is made.
    char fallback[1024];
    for (int i = skip; i < n && !rows[i].Empty(); ++i)
    {
        const CMaterialCostProfileInformation& r = rows[i];
        // Shows total cost, number of renders and cost per render: a cost of 6 over 4 renders
        // gives 1.5. A material with no renders shows 0 and avoids the division.
        Linef(place, "%7.3f : #%3d=%7.3f%% %s", double(r.m_Cost), r.m_RenderCount,
              r.m_RenderCount ? double(r.m_Cost / float(r.m_RenderCount)) : 0.0,
              MaterialName(r.m_pName, r.m_MaterialIndex, fallback, sizeof(fallback)));
    }
}

void DebugDisplayMaterialsByGroup()
{
    const CDebugMessages::PlaceType place = CDebugMessages::PLACE_BOTTOM_LEFT;
    // Shared by the group rows, the total and the render call row, so their columns stay aligned;
    // each use must pass the same six arguments.
    const char* const               row   = "%15s:   %3d    %3d  %6d   %7.3f   (%8.4f)";
    // Refreshes the group records that the loop reads, so it must come first.
    CMaterialProfiler::UpdateMaterialGroupInfo();
    Line(place, "     Group Type: #Mats  Active   Used      Cost   (Cost/Mat)");
    int   materials = 0, active = 0, uses = 0;
    float cost = 0.0f;
    for (int t = 0; t < CMaterialProfiler::GROUP_COUNT; ++t)
    {
        const CMaterialProfiler::CMaterialGroupInfo* g =
            CMaterialProfiler::GetMaterialGroupInfo(CMaterialProfiler::MaterialGroupType(t));
        // The last column divides the cost by the number of uses, not by the number of materials;
        // a group without uses shows 0.
        Linef(place, row, g->m_Name, g->m_NumberOfMaterials, g->m_NumberOfActiveMaterials, g->m_NumberOfUses,
              double(g->m_Cost), g->m_NumberOfUses ? double(g->m_Cost / float(g->m_NumberOfUses)) : 0.0);
        materials += g->m_NumberOfMaterials;
        active += g->m_NumberOfActiveMaterials;
        uses += g->m_NumberOfUses;
        cost += g->m_Cost;
    }
    Line(place, "                 -----  -----   -----     -----   (--------)");
    // The average is worked out again from the summed cost and uses. Adding up the group averages
    // would give a different figure.
    Linef(place, row, "Total", materials, active, uses, double(cost), uses ? double(cost / float(uses)) : 0.0);
    Line(place, "");
    const int calls = CMaterialProfiler::GetNumberOfRenderCalls();
    // The call count fills all three integer columns, and the cost columns have no meaning here.
    // It is reset afterwards, so the next page counts from this one on.
    Linef(place, row, "Total Renders", calls, calls, calls, 0.0, 0.0);
    CMaterialProfiler::ResetNumberOfRenderCalls();
}

namespace
{
void MaterialInformation(bool renderedOnly)
{
    const char* title =
        renderedOnly ? "Currently Rendered Material Information" : "Currently Loaded Material Information";
    Line(CDebugMessages::PLACE_BOTTOM_LEFT, title);
    ReportTitle(title);
    // Decides for both passes below which materials belong to the report, so that the totals and
    // the list agree. A loaded material counts in any case, a rendered one only with a render
    // count above 0.
    auto counted = [&](int i)
    {
        if (!CMaterialProfiler::ValidMaterial(i))
            return false;
        float cost  = 0.0f;
        int   count = 0;
        CMaterialProfiler::GetMaterialProfileInformation(i, cost, count, nullptr);
        return !renderedOnly || count > 0;
    };
    // The totals are printed above the list, so a first pass over the slots gathers them before
    // any material line is written.
    int total                                          = 0;
    int groupMaterials[CMaterialProfiler::GROUP_COUNT] = {}, groupUses[CMaterialProfiler::GROUP_COUNT] = {};
    for (int i = 0; i < CMaterialProfiler::MAX_MATERIALS; ++i)
        if (counted(i))
        {
            float cost  = 0.0f;
            int   count = 0;
            CMaterialProfiler::GetMaterialProfileInformation(i, cost, count, nullptr);
            const int g = CMaterialProfiler::GetMaterialGroupType(i);
            ++total;
            // The unique count goes up by one per material, the usage by its renders: two
            // materials rendered 3 and 5 times give (2) (8).
            ++groupMaterials[g];
            groupUses[g] += count;
        }
    ReportPrintf("%60s\n", kRule68);
    ReportPrintf("%60s",
                 renderedOnly ? "Total number of materials rendered with: " : "Total number of loaded materials: ");
    ReportPrintf("%d\n", total);
    ReportPrintf("%60s", "Material groups: (unique) (usage)\n");
    for (int g = 0; g < CMaterialProfiler::GROUP_COUNT; ++g)
        ReportPrintf("%50s: (%d) (%d)\n",
                     CMaterialProfiler::GetMaterialGroupStringByType(CMaterialProfiler::MaterialGroupType(g)),
                     groupMaterials[g], groupUses[g]);
    char fallback[1024];
    for (int i = 0; i < CMaterialProfiler::MAX_MATERIALS; ++i)
    {
        if (!counted(i))
            continue;
        float       cost  = 0.0f;
        int         count = 0;
        const char* name  = nullptr;
        CMaterialProfiler::GetMaterialProfileInformation(i, cost, count, &name);
        // The name may lie in the fallback buffer, which stays untouched until the next material,
        // so the stage lines can use it.
        name               = MaterialName(name, i, fallback, sizeof(fallback));
        const char* group  = CMaterialProfiler::GetMaterialGroupString(i);
        const int   stages = CMaterialProfiler::GetMaterialTextureStageCount(i);
        // A material without texture stages would otherwise be missing from the list, as the loop
        // below writes one line per stage.
        if (stages == 0)
            ReportPrintf("%30s: <no texture stage name> (type: '%s')\n", name, group);
        for (int stage = 0; stage < stages; ++stage)
        {
            const char* texture = nullptr;
            CMaterialProfiler::GetMaterialTextureStageInformation(i, stage, &texture);
            // Both forms are 48 characters wide for names of up to 40 characters and indices of up
            // to four digits (4 + 2 + 40 + 2 and 6 + 40 + 2), so later stages line up under the
            // first without repeating the name.
            char prefix[160];
            if (stage == 0)
                std::snprintf(prefix, sizeof(prefix), "% 4d: %40s, ", i, name);
            else
                std::snprintf(prefix, sizeof(prefix), "      %40s  ", " ");
            ReportPrintf("%sstage %d: %70s (type: '%s')\n", prefix, stage, texture ? texture : "", group);
        }
    }
}
} // namespace

void DebugDisplayLoadedMaterialInformation() { MaterialInformation(false); }
void DebugDisplayRenderedMaterialInformation() { MaterialInformation(true); }

void DebugDisplayOctreeMemoryUsage()
{
    ReportTitle("Octree sizes");
    std::vector<COctreeSizeInfo> entries;
    int                          all = 0, rendered = 0;
    u32                          allSize = 0, renderedSize = 0;
    ForEachStackActor(
        [&](CActor* a)
        {
            const CCollisionGeometry* geometry = a->m_pCollisionGeometry;
            if (!geometry)
                return;
            // An actor's size is the sum over its octree parts. The kind is tested before the cast
            // because the list also holds other kinds of parts, and empty entries are passed over.
            u32 size = 0;
            for (auto it = geometry->m_Parts.rbegin(); it != geometry->m_Parts.rend(); ++it)
                if (*it && (*it)->Kind() == CCollisionPart::KIND_OCTREE)
                    if (const CCollisionOctree* o = static_cast<const COctreeCollisionPart*>(*it)->m_Octree)
                        size += o->MemoryUsage().Total();
            // Actors with no octree data are left out of the counts as well as the list.
            if (size == 0)
                return;
            entries.push_back({a, size});
            ++all;
            allSize += size;
            if (Rendered(a))
            {
                ++rendered;
                renderedSize += size;
            }
        });
    // Stable: equal sizes keep the level order.
    std::stable_sort(entries.begin(), entries.end());
    ReportPrintf("%s\n", kRule61);
    ReportPrintf("Loaded octree collision sizes\n");
    ReportPrintf("%s\n", kRule61);
    ReportPrintf("Totals:       %10s\t%10s\n", "Number", "Size");
    ReportPrintf("Rendered:     %10d\t%10d bytes\n", rendered, (int)renderedSize);
    // The non-rendered figures are the difference of the other two, so the three rows always add
    // up.
    ReportPrintf("Non-rendered: %10d\t%10d bytes\n", all - rendered, (int)(allSize - renderedSize));
    ReportPrintf("All:          %10d\t%10d bytes\n", all, (int)allSize);
    ReportPrintf("%s\n", kRule61);
    for (size_t i = 0; i < entries.size(); ++i)
        ReportPrintf("%3d) %40s:\t%6d bytes %s\n", (int)i, entries[i].m_pActor->IdText(), (int)entries[i].m_Size,
                     Rendered(entries[i].m_pActor) ? "(rendered)" : "");
    ReportPrintf("%s\n", kRule61);
}

void ParticleStatisticsLines(CParticleSystem& system, const DebugSettings::CParticleProfileSettings& settings,
                             void (*sink)(const char* line, void* context), void*                    context)
{
    // The same buffer is used for line after line, so the sink must show or copy the text before
    // it returns.
    char line[128];
    for (int i = 0, n = ParticleListLines(settings.m_AgeList); i < n; ++i)
    {
        std::snprintf(line, sizeof(line), "%3.1fs > %s", system.Depro_GetOldestParticleAge(i),
                      system.DePro_GetOldestParticleName(i));
        sink(line, context);
    }
    for (int i = 0, n = ParticleListLines(settings.m_CountList); i < n; ++i)
    {
        std::snprintf(line, sizeof(line), system.DePro_GetMostFrequentPartDefSimple(i) ? "%4d > * %s" : "%4d >   %s",
                      system.DePro_GetMostFrequentPartDefCount(i), system.DePro_GetMostFrequentPartDefName(i));
        sink(line, context);
    }
    for (int i = 0, n = ParticleListLines(settings.m_EmitterCountList); i < n; ++i)
    {
        // Simple emitters are marked with a star and also show their largest emission in brackets.
        if (system.DePro_GetMostFrequentEmitDefSimple(i))
            std::snprintf(line, sizeof(line), "%4d > * %s [%4d]", system.DePro_GetMostFrequentEmitDefCount(i),
                          system.DePro_GetMostFrequentEmitDefName(i), system.DePro_GetMostFrequentEmitDefMaxEmit(i));
        else
            std::snprintf(line, sizeof(line), "%4d >   %s", system.DePro_GetMostFrequentEmitDefCount(i),
                          system.DePro_GetMostFrequentEmitDefName(i));
        sink(line, context);
    }
    if (settings.m_Totals)
    {
        const int normals = system.m_ParticleCount;
        std::snprintf(line, sizeof(line), "    SIMPLES:  %4d", system.m_SimpleParticleCount);
        sink(line, context);
        // The particle count includes the big normals and the emitters, which have lines of their
        // own, so they are taken off here: 100 particles with 10 big ones and 5 emitters leave 85.
        std::snprintf(line, sizeof(line), "    NORMALS:  %4d",
                      normals - system.m_DebugBigNormalCount - system.m_DebugEmitterCount);
        sink(line, context);
        std::snprintf(line, sizeof(line), "BIG NORMALS:  %4d", system.m_DebugBigNormalCount);
        sink(line, context);
        std::snprintf(line, sizeof(line), "   EMITTERS:  %4d", system.m_DebugEmitterCount);
        sink(line, context);
        sink("              ----", context);
        // Simple particles are counted apart from the others, so the sum adds them to the full
        // particle count: 100 and 20 give 120, which equals the four lines above together.
        std::snprintf(line, sizeof(line), "              %4d", normals + system.m_SimpleParticleCount);
        sink(line, context);
    }
    CParticleSystemMemory* memory = system.m_pMemory;
    if (!memory)
        return;
    if (settings.m_MemoryStats)
    {
        // Each triple reads as in use, current maximum, overall maximum. The emitter figure joins
        // the normal and the simple emitters.
        std::snprintf(line, sizeof(line), "PARTICLES: %4d/%4d/%4d       EMITTERS: %4d/%4d/%4d", memory->m_ParticleCount,
                      memory->GetMaxParticlesCurrent(), memory->GetMaxParticles(),
                      memory->m_EmitterCount + memory->m_SimpleEmitterCount, memory->GetMaxEmittersCurrent(),
                      memory->GetMaxEmitters());
        sink(line, context);
        sink(memory->GetParticleBufferStatusString(), context);
        sink("Particles -->                                 <-- Emitters", context);
    }
    // A negative setting turns the listing off; 0 is a valid choice and is passed on.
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

void ApplyParticleProfileSettings(CParticleSystem& system, DebugSettings::CParticleProfileSettings& settings)
{
    // The decline ranges follow the budget as they are tested.
    if (settings.m_MaxSystemParticles != -1)
    {
        // The system's own limit is saved only when no saved one exists, so changing the override
        // does not lose it. With a limit of 2000, settings of 500 and then 300 leave 2000 saved,
        // and going back to -1 restores it and marks the saved value as unused.
        if (settings.m_SavedMaxParticles == -1)
            settings.m_SavedMaxParticles = system.m_MaxParticles;
        system.m_MaxParticles = settings.m_MaxSystemParticles;
    }
    else if (settings.m_SavedMaxParticles != -1)
    {
        system.m_MaxParticles        = settings.m_SavedMaxParticles;
        settings.m_SavedMaxParticles = -1;
    }
    // Copied on every call, whether or not the particle limit is overridden.
    system.m_WarningPriority = settings.m_WarningLevel;
}

void DebugDisplayParticleStatistics()
{
    // Each step passes a null on, so the one test below covers a missing game, level, container or
    // system.
    CLevel*             level     = g_Game ? g_Game->TopmostLevel(LEVEL_KIND_GAME, false, false) : nullptr;
    CParticleContainer* container = level ? level->m_pParticles : nullptr;
    CParticleSystem*    system    = container ? container->m_pParticleSystem : nullptr;
    if (!system)
        return;
    ParticleStatisticsLines(*system, DebugSettings::ParticleProfileSettings, ParticleStatisticsMessage, nullptr);
    // Applied after the lines are made, so the page shows the system as it ran before any changed
    // setting takes hold.
    ApplyParticleProfileSettings(*system, DebugSettings::ParticleProfileSettings);
}

void DebugPrintAllActorCosts()
{
    ReportTitle("Actor costs");
    // Actors with no measured cost are left out, so the report can consist of its title alone.
    for (CActor* a : SortedActors([](CActor* a) { return a->m_UpdateCost > 0.0f; }, CCompareActorsByUpdateTime()))
        ReportPrintf("%40s:\t%6.3f\tms\n", a->IdText(), double(a->m_UpdateCost));
}

namespace
{
// A triangle list of the actors with a mesh of KIND (0: any), rendered ones only when asked.
void PrintTriangleCounts(int kind, bool renderedOnly, const char* header, const char* line)
{
    ReportTitle(header);
    // The predicate tests for a mesh first, because MeshKind gives 0 for an actor without one and
    // kind 0 asks for any mesh.
    const std::vector<CActor*> list = SortedActors(
        [&](CActor* a) { return MeshOf(a) && (kind == 0 || MeshKind(a) == kind) && (!renderedOnly || Rendered(a)); },
        CCompareActorsByTriangleCounts());
    ReportPrintf("%60s (%d total)\n", header, (int)list.size());
    for (CActor* a : list)
    {
        // LINE must suit KIND: with kind 0 it takes a name, a count and the mesh kind's name,
        // otherwise the name and the count alone. A format with a third conversion would read an
        // argument that was not passed.
        if (kind == 0)
            ReportPrintf(line, a->IdText(), TrianglesOf(a), MeshKindName(MeshKind(a)));
        else
            ReportPrintf(line, a->IdText(), TrianglesOf(a));
    }
}
} // namespace

void DebugPrintAllActorTriangleCounts()
{
    PrintTriangleCounts(0, false, "All actor mesh triangle counts", "%60s:\t%5d\t triangles\t(%s mesh)\n");
}
void DebugPrintAllStaticMeshActorTriangleCounts()
{
    // The mesh kind is written into the format itself, as PrintTriangleCounts passes no kind name
    // when one kind is asked for.
    PrintTriangleCounts(CMesh::TYPE_STATIC, false, "All static meshes triangle counts",
                        "%60s:\t%5d\t triangles\t(static mesh)\n");
}
void DebugPrintAllDynamicMeshActorTriangleCounts()
{
    PrintTriangleCounts(CMesh::TYPE_DYNAMIC, false, "All dynamic meshes triangle counts",
                        "%60s:\t%5d\t triangles\t(dynamic mesh)\n");
}
void DebugPrintRenderedStaticMeshActorTriangleCounts()
{
    PrintTriangleCounts(CMesh::TYPE_STATIC, true, "Rendered static mesh triangle counts",
                        "%60s:\t%5d\t triangles\t(static mesh)\n");
}
void DebugPrintRenderedDynamicMeshActorTriangleCounts()
{
    PrintTriangleCounts(CMesh::TYPE_DYNAMIC, true, "Rendered dynamic mesh triangle counts",
                        "%60s:\t%5d\t triangles\t(dynamic mesh)\n");
}

void DebugPrintAllRenderedActorTriangleCounts()
{
    ReportTitle("Rendered actor triangle counts");
    // No mesh is required here, unlike in PrintTriangleCounts: drawn actors without one are kept
    // and, having 0 triangles, end up last.
    const std::vector<CActor*> list = SortedActors(Rendered, CCompareActorsByTriangleCounts());
    // NO_MESH must stay behind the classes that have a triangle line, as the printing loop runs up
    // to it, and CLASSES last, as it sizes the arrays.
    enum
    {
        STATIC,
        DYNAMIC,
        WATER,
        UNKNOWN,
        OVERLAY,
        NO_MESH,
        CLASSES
    };
    int number[CLASSES] = {}, triangles[CLASSES] = {};
    for (CActor* a : list)
    {
        int c = NO_MESH, t = 0;
        if (MeshOf(a))
        {
            t = TrianglesOf(a);
            switch (MeshKind(a))
            {
            case CMesh::TYPE_STATIC:
                c = STATIC;
                break;
            case CMesh::TYPE_DYNAMIC:
                c = DYNAMIC;
                break;
            case CMesh::TYPE_WATER:
                c = WATER;
                break;
            default:
                // The render order matters only for a mesh of no known type. Static, dynamic and
                // water meshes keep their class however late they are drawn.
                c = Overlay(a) ? OVERLAY : UNKNOWN;
                // An overlay enters the totals as two triangles, whatever its mesh reports.
                if (c == OVERLAY)
                    t = 2;
                break;
            }
        }
        // Each actor falls into exactly one class, so the numbers add up to the length of the
        // list.
        ++number[c];
        triangles[c] += c == NO_MESH ? 0 : t;
    }
    int sum = 0;
    for (int c = 0; c < CLASSES; ++c)
        sum += triangles[c];
    ReportPrintf("%60s\n", kRule68);
    ReportPrintf("%60s (%d total, %d triangles total)\n", "All rendered actor triangle counts", (int)list.size(), sum);
    // Same order as the enumeration up to NO_MESH, since the class value picks the heading.
    const char* names[] = {
        "All rendered static mesh actor triangle counts", "All rendered dynamic mesh actor triangle counts",
        "All rendered water mesh actor triangle counts", "All rendered unknown mesh actor triangle counts",
        "All rendered overlay actor triangle counts"};
    for (int c = 0; c < NO_MESH; ++c)
        ReportPrintf("%60s (%d total, %d triangles)\n", names[c], number[c], triangles[c]);
    ReportPrintf("%60s (%d total)\n", "All rendered no mesh actor triangle counts", number[NO_MESH]);
    for (CActor* a : list)
    {
        // For an actor without a mesh the figure is an estimate, marked "(?)": 2 for an overlay
        // and 0 otherwise. It is not part of the totals above, where this class adds no triangles.
        if (MeshOf(a))
            ReportPrintf("%60s:\t%5d\t triangles\t(%s mesh)\n", a->IdText(), TrianglesOf(a), MeshKindName(MeshKind(a)));
        else
            ReportPrintf("%60s:\t%5d(?)\t triangles\t(No mesh)\n", a->IdText(), Overlay(a) ? 2 : 0);
    }
}
} // namespace GameProfiling
