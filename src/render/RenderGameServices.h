// What render's materials, geometry, shadows, water, sprites and post
// effects ask of the game, its levels, cameras and actors above them. Render
// includes this header only, never their class headers; the actor framework
// answers it (game/RenderGameServices.cpp). None of these is called per
// vertex or per particle.
#pragma once

#include "base/x_math.h"

class CActor;
class CCamera;
class CCollisionOctree;
class CGeometry;
class CLevel;
class CMaterial;
class CPostEffectOrderedRenderClient;
class CPostEffects;
class view;

namespace RenderGameServices
{
// The game's frame time; 0 without a game.
float FrameTime();
// The game's screen size; false without a game.
bool ScreenSize(int& width, int& height);
// A data file's name under a data path into DATA_FILE_NAME_SIZE bytes
// (CGame::GetDataFileName); false when it does not fit. A null path is the
// game's own (none without a game).
bool DataFileName(const char* name, const char* dataPath, char* out);
// A material of that name as the game makes it; a plain CMaterial without a
// game.
CMaterial* CreateMaterial(const char* name);
// A material's damage (healing when negative) this frame to an actor whose
// type flags meet the mask.
void ApplyMaterialDamage(CActor& target, int typeMask, float damagePerSecond, int damageKind);
// Takes the effect off every other level's post-effect list: one effect is
// in at most one level's list.
void RemovePostEffectFromOtherLevels(CPostEffectOrderedRenderClient* effect, const CPostEffects* kept);

// A geometry's owner: its name for the mesh, and what it hears as its
// geometry loads.
const char* ActorIdText(const CActor& owner);
void        MeshLoaded(CActor& owner, CGeometry* geometry);
void        AnimationsLoaded(CActor& owner, CGeometry* geometry);
void        AllResourcesLoaded(CActor& owner, CGeometry* geometry);
void        DeleteCollisionOctree(CCollisionOctree* octree);

// A camera's position and view (WorldView rebuilds its matrices first), for
// the shadow passes that place it at the light and put it back.
vector3 CameraPosition(const CCamera& camera);
view&   CameraView(CCamera& camera);
view&   CameraWorldView(CCamera& camera);
void    SetCameraPosition(CCamera& camera, const vector3& position);
void    SetCameraLookAt(CCamera& camera, const vector3& target);

// A water actor's settings for its mesh (1, 0, 1, 0 for another kind of
// actor), its world matrix and its level.
struct WaterSettings
{
    float          m_Speed;
    float          m_Depth;
    float          m_Perturbation;
    int            m_IR;
    const matrix4* m_pWorld;
    const CLevel*  m_pLevel;
};
WaterSettings WaterActorSettings(const CActor& actor);
// The level's world octree, or null.
const CCollisionOctree* LevelWorldOctree(const CLevel& level);
// Casts a ray down the octree: false when it hits nothing, else the
// surface flags of the material it hits (0 for none).
bool SurfaceBelow(const CCollisionOctree& octree, const vector3& from, const vector3& ray, s32& surfaceFlags);
} // namespace RenderGameServices
