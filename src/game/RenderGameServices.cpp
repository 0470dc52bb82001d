/*
 * Wraps the global game object, actors, cameras, levels and collision in free functions that keep
 * nothing between calls. Those that go through g_Game test it first and, when it is null, use a
 * default, a static call or do nothing. The others work directly on the object passed in.
 */
#include "render/RenderGameServices.h"

#include "actors/Actor.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/engine/WaterActor.h"
#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/PostEffects.h"

// Output buffers such as the one DataFileName fills come without a length, so a buffer sized by
// either constant has to fit both.
static_assert(int(CMaterialManager::DATA_PATH_SIZE) == int(CGame::DATA_FILE_NAME_SIZE), "one name size");

namespace RenderGameServices
{
// Without a game a frame lasts 0 seconds, so amounts scaled by it come to nothing.
float FrameTime() { return g_Game ? g_Game->m_FrameTime : 0.0f; }

// On false, width and height keep what the caller had in them.
bool ScreenSize(int& width, int& height)
{
    if (!g_Game)
        return false;
    width  = g_Game->ScreenWidth();
    height = g_Game->ScreenHeight();
    return true;
}

bool DataFileName(const char* name, const char* dataPath, char* out)
{
    // Only null counts as no path: an empty string still takes this branch and skips the running
    // game.
    if (dataPath)
        return CGame::GetDataFileName(name, dataPath, out);
    if (!g_Game)
        return CGame::GetDataFileName(name, "", out);
    g_Game->GetDataFileName(name, out);
    return true;
}

CMaterial* CreateMaterial(const char* name) { return g_Game ? g_Game->CreateMaterial(name) : new CMaterial(name); }

// Takes a rate, so it belongs in a once-per-frame call: 30 per second over a 0.02 s frame deals
// 0.6. One bit shared with typeMask is enough.
void ApplyMaterialDamage(CActor& target, int typeMask, float damagePerSecond, int damageKind)
{
    if (!(target.m_TypeFlags & typeMask))
        return;
    const float d = damagePerSecond * FrameTime();
    if (d > 0.0f && !(target.m_PublicSettings & CActor::PUBLIC_NOT_DAMAGEABLE))
    {
        CDamageInfo info(d, damageKind);
        target.HandleDamage(info, 1);
    }
    else if (d < 0.0f)
    {
        // Healing reaches even actors that take no damage.
        if (CActorHealth* health = CActorHealth::Find(target))
            health->SetHealth(health->m_Health - d, 1, 1);
    }
}

void RemovePostEffectFromOtherLevels(CPostEffectOrderedRenderClient* effect, const CPostEffects* kept)
{
    if (!g_Game)
        return;
    // The braces hold pointers, so neither list is copied. With kept null, the effect leaves the
    // post effects of both lists' levels.
    for (const std::vector<CLevel*>* levels : {&g_Game->m_LevelStack, &g_Game->m_StandbyLevels})
        for (CLevel* level : *levels)
            if (level->m_pPostEffects && level->m_pPostEffects != kept)
                level->m_pPostEffects->RemoveEffect(effect);
}

const char* ActorIdText(const CActor& owner) { return owner.IdText(); }
void        MeshLoaded(CActor& owner, CGeometry* geometry) { owner.HandleMeshLoaded(geometry); }
void        AnimationsLoaded(CActor& owner, CGeometry* geometry) { owner.HandleAnimationsLoaded(geometry); }
void        AllResourcesLoaded(CActor& owner, CGeometry* geometry) { owner.HandleAllResourcesLoaded(geometry); }
void        DeleteCollisionOctree(CCollisionOctree* octree) { delete octree; }

vector3 CameraPosition(const CCamera& camera) { return camera.m_Position; }
view&   CameraView(CCamera& camera) { return camera.m_View; }

view& CameraWorldView(CCamera& camera)
{
    // Called for its effect on the camera, its result being dropped, so it must come before the
    // view is handed out.
    camera.ObjectToWorld();
    return camera.m_View;
}

void SetCameraPosition(CCamera& camera, const vector3& position) { camera.SetPosition(position); }
void SetCameraLookAt(CCamera& camera, const vector3& target) { camera.SetLookAtPoint(target); }

WaterSettings WaterActorSettings(const CActor& actor)
{
    const CWaterActor* water = dynamic_cast<const CWaterActor*>(&actor);
    WaterSettings      s;
    s.m_Speed        = water ? water->m_V : 1.0f;
    s.m_Depth        = water ? water->m_D : 0.0f;
    s.m_Perturbation = water ? water->m_Perturbation : 1.0f;
    s.m_IR           = water ? water->m_IR : 0;
    // This is the address of the actor's own matrix, not a copy, so the settings must not outlive
    // the actor.
    s.m_pWorld       = &actor.ObjectToWorld();
    s.m_pLevel       = actor.m_pLevel;
    return s;
}

const CCollisionOctree* LevelWorldOctree(const CLevel& level) { return level.m_pWorldCollisionOctree; }

bool SurfaceBelow(const CCollisionOctree& octree, const vector3& from, const vector3& ray, s32& surfaceFlags)
{
    CCollision hit;
    hit.Reset(nullptr, nullptr);
    // Cleared so that the null test after the query shows whether the hit brought a material; a
    // hit without one gives flags 0.
    hit.m_Material = nullptr;
    if (!octree.FindCollisionFromRay(hit, from, ray))
        return false;
    surfaceFlags = hit.m_Material ? hit.m_Material->m_SP : 0;
    return true;
}
} // namespace RenderGameServices
