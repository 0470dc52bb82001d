// The level's debug drawing (markers, ray casts, actor summaries, markers and
// collision shapes), the collection of shadow casters for the shadow manager
// and the reports of the memory its resources hold.
#include "base/x_printf.h"
#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "debug/DebugI.h"
#include "debug/DebugMarkers.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "game/Game.h"
#include "game/PreCacheManager.h"
#include "game/level/Level.h"
#include "ps2render/effects/FogManager.h"
#include "render/ActorDrawInfo.h"
#include "render/DebugPrimitives.h"
#include "render/Geometry.h"
#include "render/LightManager.h"
#include "render/MaterialManager.h"
#include "render/ShadowManager.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <vector>

namespace
{
constexpr int   kSummarySize     = 2048;
constexpr float kRayCastSegments = 12.0f;
constexpr u32   kPlayer          = 0x8;
constexpr u32   kEnemies         = 0x30;
constexpr u32   kRegion          = 0x80;
constexpr u32   kSolid           = 0x1;
constexpr u32   kFaces           = 0x2;
constexpr u32   kOthersMask      = 0xA9;
constexpr u32   kCastsShadow     = 0x10000;
constexpr u32   kNoShadow        = 0x400;
constexpr u32   kLevelNoShadows  = 0x1;

void AddMarker(CDebugMarkers* markers, CDebugMarker::KindType kind, const vector3& size, const vector3& position,
               float time, float duration, color c)
{
    // A level without a marker list ignores the request, so the three public marker methods below
    // need no check of their own.
    if (!markers)
        return;
    CDebugMarker marker(kind, size, position, time, duration);
    marker.m_Color = c;
    markers->Add(marker);
}

// The camera's squared distance to the actor less its squared bounding
// radius (which counts only for an actor with collision geometry).
float DistanceMeasure(const CCamera& camera, const CActor& actor)
{
    const vector3 d = actor.m_Position - camera.m_Position;
    const float   r = actor.m_pCollisionGeometry ? actor.m_BoundingRadius : 0.0f;
    // Callers compare this with a squared limit. The result is negative when the camera is within
    // the radius, so such an actor passes whatever the limit. It is not the squared distance to
    // the sphere's surface: at 50 units with radius 30 it gives 2500 - 900 = 1600, just within a
    // limit of 40, although the surface is 20 away.
    return d.x * d.x + d.y * d.y + d.z * d.z - r * r;
}

// Works in two stages: a type that is switched on by name is accepted at once, and the rest are
// accepted only for what they are not. The stages must keep this order, because a bit that the
// first accepts may also be one the second rejects.
bool SummaryWanted(const CActor& actor)
{
    const DebugSettings::CActorSummarySettings& s     = DebugSettings::ActorSummary;
    const u32                                   flags = (u32)actor.m_TypeFlags;
    const u32 included = (s.m_Players ? kPlayer : 0) | (s.m_Enemies ? kEnemies : 0) | (s.m_Regions ? kRegion : 0) |
                         (s.m_Solids ? kSolid : 0);
    if (flags & included)
        return true;
    // With no type bits there is nothing to test against a mask, so an untyped actor counts both
    // as a non-solid and as one of the others.
    if (flags == 0)
        return s.m_NonSolids || s.m_Others;
    // These bits exclude. With only m_Others on, an actor with flags 0x2 is wanted because 0x2 &
    // 0xA9 is 0, while flags 0x9 is refused because both of its bits are in the mask. With neither
    // setting on the mask is 0, which would exclude nothing, hence the separate test for 0 below.
    const u32 others = (s.m_NonSolids ? kSolid : 0) | (s.m_Others ? kOthersMask : 0);
    return others != 0 && !(flags & others);
}

bool HasMesh(const CActor& actor) { return actor.m_pGeometry && actor.m_pGeometry->m_pMesh; }

bool ShadowCandidate(const CActor& actor)
{
    // A hidden or unrendered actor is left out, and the mesh test is what lets CollectShadows read
    // m_pGeometry->m_pMesh without checking again.
    return HasMesh(actor) && !(actor.m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NOT_RENDERED));
}
} // namespace

// ---- Markers and ray casts ------------------------------------------------------------

void CLevel::AddSphereDebugMarker(const vector3& position, float radius, float time, float duration, color c)
{
    AddMarker(m_pDebugMarkers, CDebugMarker::KIND_SPHERE, vector3(radius, radius, radius), position, time, duration, c);
}

void CLevel::AddCylinderDebugMarker(const vector3& position, float radius, float height, float time, float duration,
                                    color c)
{
    // The box size takes the full diameter, whereas the sphere above passes its radius: radius 3
    // and height 5 become (6, 5, 6).
    AddMarker(m_pDebugMarkers, CDebugMarker::KIND_CYLINDER, vector3(2.0f * radius, height, 2.0f * radius), position,
              time, duration, c);
}

void CLevel::AddLineDebugMarker(const vector3& start, const vector3& end, float time, float duration, color c)
{
    // A line is stored as a start and an offset, so the size here may have negative components.
    AddMarker(m_pDebugMarkers, CDebugMarker::KIND_LINE, end - start, start, time, duration, c);
}

// Follows a sphere through up to the given number of casts, each starting where the last one hit
// and going on with the bounced movement. Vertices are added in pairs, one pair per cast: two hits
// and then a miss give three segments, with a wire sphere at each of the two hits when the radius
// is above zero.
void CLevel::ShowDebugRayCasts(const vector3& from, const vector3& by, const CActor* ignore, float radius, int casts,
                               color c, int collisionFlags) const
{
    // Passing 0 selects the default collision flags of 3 and does not mean that nothing is hit.
    const int                               flags = collisionFlags ? collisionFlags : 3;
    Rendering::CBufferedLineSegmentVertexes lines;
    vector3                                 start    = from;
    vector3                                 movement = by;
    for (int i = 0; i < casts; ++i)
    {
        CCollision collision;
        const bool hit = FindClosestBlockingCollisionFromSphere(collision, ignore, flags, start, movement, radius, 0, 0,
                                                                0, nullptr, 10.0f);
        if (!hit)
        {
            // A miss draws the whole remaining movement and ends the chain, since there is no
            // bounce to go on from.
            lines.Add(start, c);
            lines.Add(start + movement, c);
            break;
        }
        lines.Add(start, c);
        // Start and movement must both be replaced before the next pass, and the old start has to
        // be added to the lines first or the segment would have no beginning.
        start    = collision.SourcePosition();
        movement = collision.BouncedMovement();
        lines.Add(start, c);
        if (radius > 0.0f)
            Rendering::RenderSphereWireFrame(start, radius, c, kRayCastSegments);
    }
}

// ---- Summaries, markers and collision shapes ------------------------------------------

bool CollisionShouldBeRendered(const CActor& actor, color& c)
{
    const DebugSettings::CCollisionRenderSettings& s     = DebugSettings::CollisionRendering;
    const u32                                      flags = (u32)actor.m_TypeFlags;
    // The colour is written on each path, even when the answer is false, so the caller may pass an
    // uninitialised one.
    c                                                    = color(0, 0, 0, 255);
    // The first matching bit decides both colour and setting, so the order of these tests matters:
    // flags 0x88 is treated as a player and the region setting is not looked at. The last case
    // gets only actors with none of the bits 0xBA.
    if (flags & kPlayer)
    {
        c = color(0, 255, 0, 255);
        return s.m_All || s.m_Players;
    }
    if (flags & kRegion)
    {
        c = color(0, 200, 255, 255);
        return s.m_All || s.m_Regions;
    }
    if (flags & kFaces)
    {
        c = color(200, 200, 200, 255);
        return s.m_All || s.m_Faces || s.m_Octrees;
    }
    if (flags & kEnemies)
    {
        c = color(200, 200, 0, 255);
        return s.m_All || s.m_EnemiesAndFriends;
    }
    c = color(100, 200, 0, 255);
    return s.m_All || s.m_Others;
}

void CLevel::RenderActorSummariesAndMarkers() const
{
    // Only the game's top level draws, so other levels return before touching fog or the screen.
    if (!g_Game || g_Game->TopLevel() != this)
        return;
    // The level's paths and navigation graph, when the debug settings ask.
    if (DebugSettings::Show.m_General && DebugSettings::Show.m_PathSegments > 0 && m_pPaths)
        for (const CPath* path : m_pPaths->m_Paths)
            path->DebugDrawPath(DebugSettings::Show.m_PathSegments);
    if (DebugSettings::Show.m_NavLinks && m_pNavData)
        m_pNavData->DebugDrawNavData();
    const bool summaries = DebugSettings::ActorSummary.m_Show;
    const bool markers   = DebugSettings::Show.m_Markers && DebugSettings::Show.m_ActorMarkerDistance > 0.0f;
    const bool collision = DebugSettings::CollisionRendering.m_Draw;
    const bool players   = DebugSettings::Players.m_ShowSummaries != 0;
    char       text[kSummarySize];

    if (summaries || markers || collision)
    {
        // Fog is switched off for the whole debug pass and comes back below only if the rendering
        // settings want it.
        if (g_pFogManager)
            g_pFogManager->Deactivate();
        // The camera may still be null here. Then markers and collision shapes are skipped, and
        // summaries appear only when their distance is unlimited.
        const CCamera* camera          = m_pRenderCamera ? m_pRenderCamera : m_pCurrentCamera;
        const float    summaryDistance = DebugSettings::ActorSummary.m_Distance;
        const float    markerDistance  = DebugSettings::Show.m_ActorMarkerDistance;
        const float    shapeDistance   = DebugSettings::CollisionRendering.m_Distance;
        ForEachActor(
            [&](CActor* a)
            {
                const float d = camera ? DistanceMeasure(*camera, *a) : 0.0f;
                // Players are left out here when their own summaries are on, as the loop at the
                // end prints those at a fixed place on the screen. A summary distance of zero or
                // less means no limit.
                if (summaries && !a->IsHidden() && !(players && (a->m_TypeFlags & kPlayer)) && SummaryWanted(*a) &&
                    (summaryDistance <= 0.0f || (camera && d <= summaryDistance * summaryDistance)))
                {
                    // The one text buffer is shared by all the actors and the player loop, so each
                    // text must be drawn before the next Summarize call.
                    if (a->Summarize(text, sizeof(text), 1) && text[0])
                        a->RenderDebugTextOverActor(text, 1);
                }
                if (a->IsHidden() || !camera)
                    return;
                // The marker limit is known to be positive here, because markers is false
                // otherwise.
                if (markers && d <= markerDistance * markerDistance)
                    a->RenderDebugActorMarker();
                color c;
                if (collision && d <= shapeDistance * shapeDistance && CollisionShouldBeRendered(*a, c))
                {
                    a->ObjectToWorld(); // stale matrices are rebuilt first
                    a->RenderCollisionGeometry(c);
                }
            });
        if (g_pFogManager && DebugSettings::Rendering.m_Fog)
            g_pFogManager->Activate();
    }
    if (players)
    {
        // Counts printed lines, not players, so skipped players leave no gap: if player 1 is
        // hidden, player 2 is printed at height 40 and the next one at 90.
        int printed = 0;
        for (int i = 1; i <= PlayerCount(); ++i)
        {
            const CActor* player = FindPlayerN(i);
            if (!player || player->IsHidden() || !player->Summarize(text, sizeof(text), 1))
                continue;
            // The text goes through "%s" because a percent sign in a summary would otherwise be
            // read as a format.
            CDebugI::PrintToScreen(50.0f, 40.0f + 50.0f * (float)printed++, "%s", text);
        }
    }
}

// ---- Shadows ------------------------------------------------------------------------------

void CLevel::CollectShadows(int allActors, int playerShadow)
{
    CShadowManager* shadows = g_pMaterialManager ? g_pMaterialManager->m_pShadowManager : nullptr;
    if (!shadows || !DebugSettings::Rendering.m_Shadows || m_Cameras.empty() || (m_PublicSettings & kLevelNoShadows))
        return;
    // The camera being drawn: the game's level collects before the level's
    // own render names it the render camera, while the render loop has
    // already made it the current one. Only outside a render does the first
    // camera stand in; with several cameras it is not the one being drawn.
    CCamera* camera = m_pRenderCamera ? m_pRenderCamera : m_pCurrentCamera;
    // The loop stops at the first camera that is present and not hidden, and does not run at all
    // if one was chosen above.
    for (int i = 0; !camera && i < CameraCount(); ++i)
        if (Camera(i) && !Camera(i)->IsHidden())
            camera = Camera(i);
    if (!camera)
        return;
    // The pass ends by activating its camera's view; the scene that follows
    // is drawn with whatever view was active before it.
    const view active    = *ENG_GetActiveView();
    // Read before the shadow pass, like the view, so that the restore at the end depends on the
    // state at entry.
    const bool rendering = ENG_GetRenderMode() != 0;

    // The count is also the index of the next free entry, so it must be zero before the first
    // collect call.
    shadows->m_CasterCount = 0;
    auto collect           = [shadows](CActor* a)
    {
        castinginfo& entry = shadows->m_Casters[shadows->m_CasterCount];
        entry.m_pBounds    = a->Bounds();
        entry.m_Position   = a->m_Position;
        // Read without a null check: each caller has to pass ShadowCandidate first.
        entry.m_pMesh      = a->m_pGeometry->m_pMesh;
        a->ReallyGetMeTheRenderMatrixPlease(entry.m_RenderMatrix);
        const CActorDrawInfo* info = a->m_pDrawInfo;
        // An empty list of material changes is handed over as null, so the shadow manager sees one
        // form for "no changes".
        entry.m_pMaterialVisibility =
            info && info->m_pMaterialChanges && !info->m_pMaterialChanges->empty() ? info->m_pMaterialChanges : nullptr;
        // Comes last, since the entry being filled is found through the count.
        shadows->IncrementCasters();
    };
    // A level without a light manager uses this shared one, built once on first use, so the
    // collecting calls can take a reference in either case.
    static CLightManager s_NoLights(nullptr);
    CLightManager&       lights = m_pLightManager ? *m_pLightManager : s_NoLights;
    if (allActors)
    {
        ForEachActor(
            [&](CActor* a)
            {
                // The no-shadow bit wins over the casting bit when an actor has both.
                if ((a->m_PublicSettings & kCastsShadow) && !(a->m_PublicSettings & kNoShadow) && ShadowCandidate(*a))
                    collect(a);
            });
        shadows->CollectFrustumShadows(camera, lights);
    }
    else
    {
        CActor* player = FindPlayerN(1);
        // Player 1 is collected without looking at the two shadow bits tested above. If there is
        // no suitable player, the shadow manager is still called, with a count of zero.
        if (player && ShadowCandidate(*player))
            collect(player);
        shadows->CollectPlayerShadow(camera, lights, playerShadow);
    }
    if (rendering)
        ENG_SetActiveView(active);
}

// ---- Resource reports ---------------------------------------------------------------------

CLevel::CResourceUsage CLevel::ActorResourceUsage() const
{
    // Each geometry file counts once however many actors share it.
    CResourceUsage             usage;
    std::vector<x_std::string> seen;
    ForEachActor(
        [&](CActor* a)
        {
            const CGeometry* g = a->m_pGeometry;
            if (!g)
                return;
            // Files are compared by name, so separate geometry objects loaded from the same file
            // also count once, with the sizes of the first one met.
            for (const x_std::string& name : seen)
                if (name == g->m_FileName)
                    return;
            seen.push_back(g->m_FileName);
            usage.m_Mesh += g->GetMeshSize();
            usage.m_Texture += g->GetTextureSize();
            usage.m_Animation += g->GetAnimationSize();
        });
    return usage;
}

CLevel::CResourceUsage CLevel::LevelResourceUsage() const
{
    CResourceUsage usage;
    // Only the world actor's geometry is measured here; without that actor or its geometry the
    // usage stays as constructed.
    if (const CGeometry* g = m_pWorldActor ? m_pWorldActor->m_pGeometry : nullptr)
    {
        usage.m_Mesh      = g->GetMeshSize();
        usage.m_Texture   = g->GetTextureSize();
        usage.m_Animation = g->GetAnimationSize();
    }
    return usage;
}

CLevel::CResourceUsage CLevel::PreCacheResourceUsage() const
{
    CResourceUsage usage;
    if (m_pPreCacheManager)
        m_pPreCacheManager->GetResourceUse(&usage.m_Mesh, &usage.m_Texture, &usage.m_Animation);
    return usage;
}

void CLevel::RenderDebugGrids(CCamera* camera) const
{
    const DebugSettings::CGridSettings& grids = DebugSettings::Grids;
    vector3                             at    = camera ? camera->m_Position : vector3(0.0f, 0.0f, 0.0f);
    // The grids follow the camera across the ground but stay at the height from the settings.
    // Without a camera they are centred on x and z of 0.
    at.y                                      = grids.m_GridY;
    const color white(255, 255, 255, 255);
    // Each level setting is both a switch and a choice: 0 or less draws nothing, and 2 draws level
    // 2 of that grid.
    if (grids.m_CollisionGridLevel > 0)
        m_CollisionGrids.Render(at, 1, white, grids.m_CollisionGridLevel, grids.m_GridExtents);
    if (grids.m_RenderGridLevel > 0)
        m_RenderGrids.Render(at, 1, white, grids.m_RenderGridLevel, grids.m_GridExtents);
    if (grids.m_UpdateGridLevel > 0)
        m_UpdateGrids.Render(at, 1, white, grids.m_UpdateGridLevel, grids.m_GridExtents);
    if (grids.m_PropGridLevel > 0)
        m_RenderOptimizer.Render(at, 1, white, grids.m_PropGridLevel, grids.m_GridExtents);
}
