// The debug view of a level with a "DebugView" actor: the level's first
// camera, or one the game adds where that actor stands when the level has
// none, narrows its field of view, and wire shapes are drawn at the level's
// actors from it, with the level's paths and navigation graph.
#include "actors/Actor.h"
#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/Game.h"
#include "game/GameDebug.h"
#include "game/level/Level.h"
#include "render/DebugPrimitives.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <cstring>

namespace
{
const char kViewName[]   = "DebugView";
const char kCameraName[] = "[DebugView]";
// Bounds the shapes of a crowded level.
constexpr int kMostShapes          = 32;
bool          s_GridsFollowTheView = false;

// The view shows while its actor does: links hide it and show it again.
bool ViewShows(const CLevel& level)
{
    const CActor* spot = level.FindActor(kViewName);
    return spot && !spot->IsHidden();
}

// The camera once named stays the view: a camera turned on later in front
// of it (an inset) keeps its own field of view and gets no shapes.
CCamera* ViewCamera(const CLevel& level)
{
    for (int i = 0; i < level.CameraCount(); ++i)
        if (CCamera* c = level.Camera(i); c && std::strcmp(c->m_DebugName.c_str(), kCameraName) == 0)
            return c;
    return nullptr;
}
} // namespace

void DebugFollowTheViewWithGridsAndCollision(bool on)
{
    s_GridsFollowTheView                     = on;
    DebugSettings::CollisionRendering.m_Draw = false;
}

bool DebugTextOverlaysShow()
{
    if (DebugSettings::Show.m_DebugText)
        return true;
    if (!g_Game)
        return false;
    for (const CLevel* level : g_Game->m_LevelStack)
        if (level && ViewShows(*level))
            return true;
    return false;
}

void DebugPrepareLevelDrawing(const CLevel& level)
{
    if (!s_GridsFollowTheView)
        return;
    const bool shows                          = ViewShows(level);
    DebugSettings::Grids.m_CollisionGridLevel = shows ? 1 : 0;
    DebugSettings::CollisionRendering.m_Draw  = shows;
}

void DebugGiveLevelAView(CLevel& level)
{
    // A game level keeps the view; menu levels and the standby kinds do not.
    if ((u32(level.m_Properties.m_LevelKind) & ~u32(LEVEL_KIND_GAME)) || !level.IsLoadedOrEmpty())
        return;
    const CActor* spot = level.FindActor(kViewName);
    if (!spot)
        return;

    if (level.CameraCount())
    {
        // A level with a camera of its own shows the shapes through it.
        if (!ViewCamera(level))
        {
            level.Camera(0)->SetDebugName(kCameraName);
            level.Camera(0)->SetupXFOVChangeDegrees(40.0f, 2.0f);
        }
        return;
    }
    CCamera* camera = new CCamera;
    camera->SetDebugName(kCameraName);
    camera->SetPosition(spot->m_Position);
    level.SpawnActor(camera, nullptr);
    camera->SetLookAtPoint(spot->m_Position, vector3(0.0f, 0.0f, 0.0f));
    level.AddCamera(camera);
    camera->SetupXFOVChangeDegrees(40.0f, 2.0f);
}

void DebugRenderLevelView(CLevel& level)
{
    CCamera* camera = ViewCamera(level);
    if (!camera || camera->IsHidden() || !ENG_GetRenderMode() || !ViewShows(level))
        return;
    ENG_SetActiveView(camera->m_View);
    DRAW_SetL2W(nullptr, nullptr);
    const color yellow(255, 220, 0, 255), cyan(0, 200, 255, 255), black(0, 0, 0, 255);
    int         shapes = 0;
    for (CActor* a = level.m_TopActors.first(); a && shapes < kMostShapes; a = CLevel::CTopActors::next(a))
    {
        if (a == camera || a == level.m_pWorldActor || a->IsHidden())
            continue;
        const matrix4& m = a->ObjectToWorld();
        const float    r = a->m_BoundingRadius > 0.1f ? a->m_BoundingRadius : 0.5f;
        Rendering::RenderSphereWireFrame(a->m_Position, r, yellow, 12.0f);
        Rendering::RenderMatrix(m, 2.0f * r, black);
        Rendering::RenderCylinderWireFrame(a->m_Position, vector3(r, 4.0f * r, r), cyan, 8.0f);
        ++shapes;
    }
    // The view is the level's debug drawing: its paths and graph show too.
    if (level.m_pPaths)
        for (const CPath* path : level.m_pPaths->m_Paths)
            path->DebugDrawPath(8);
    if (level.m_pNavData)
        level.m_pNavData->DebugDrawNavData();
}
