// The shadow manager: renders the frame's shadow casters from a light into
// the shadow texture, for the console renderer to project onto the scene.
// The level fills the caster records and runs one pass a frame: every
// caster around the camera, or the player alone. The light's camera for a
// pass is placed by the set-ups in ShadowCameras.cpp.
#pragma once

#include "base/x_math.h"
#include "engine/gfx/view.h"
#include "render/ActorDrawInfo.h"

class CCamera;
class CLightManager;
class CMesh;
class x_bitmap;

// One shadow caster as the level hands it over.
struct castinginfo
{
    const vector3*          m_pBounds; // two vectors, the second the size along x, y and z; may be null
    vector3                 m_Position;
    CMesh*                  m_pMesh;
    matrix4                 m_RenderMatrix;
    const CMaterialChanges* m_pMaterialVisibility; // null without changes
};

class CShadowManager
{
public:
    enum
    {
        MAX_CASTERS = 50, // the last record is never counted
    };

    CShadowManager();
    virtual ~CShadowManager();
    CShadowManager(const CShadowManager&)            = delete;
    CShadowManager& operator=(const CShadowManager&) = delete;

    // Kept within 0 .. 1.
    virtual void SetShadowBrightness(float brightness);
    virtual void InitRenderToTexture();
    // Also pulls the shadow view's far limit in by 390 (not below near + 1).
    virtual void ResetRenderToTexture();
    // Fits the light's view to one caster (the player's shadow).
    virtual void SetupShadowCamera(CLightManager* lights, vector3 target, const vector3* bounds, CCamera* camera,
                                   int fromCamera);
    // Cover the ground ahead of the scene camera.
    virtual void SetupFPSShadowCamera(CLightManager* lights, CCamera* camera);
    virtual void SetupFrustumShadowCamera(CLightManager* lights, CCamera* camera);
    virtual bool WasVisible(CMesh*, vector3, const vector3*) { return true; }
    virtual void InitShadowRenderTarget();
    virtual void ReleaseShadowRenderTarget();
    virtual void SetShadowRenderTarget();
    virtual void ResetShadowRenderTarget();
    virtual void GarnerZBounds(vector3, const vector3*) {}
    virtual void BeginRenderMode();
    // The light-manager position of the light that dominates POINT, through
    // its shadow query; 0 when there is none.
    virtual int PrimaryLightNearPoint(CLightManager* lights, vector3& point, float radius, vector3& position);

    int IsCollectingShadows() const { return m_Collecting; }
    // Whether the material manager's shadow manager is collecting shadows.
    static bool Collecting();
    // Counts the record at the current count, up to 49.
    void IncrementCasters();
    void CollectFrustumShadows(CCamera* camera, CLightManager& lights);
    void CollectPlayerShadow(CCamera* camera, CLightManager& lights, int fromCamera);

    s32          m_Skipped = 0;
    s32          m_Hold    = 0;
    s32          m_Frustum = 0;
    view         m_ShadowView;
    x_bitmap*    m_pRenderTarget = nullptr;
    matrix4      m_ShadowW2V;
    vector3      m_LightPosition{0.0f, 0.0f, 0.0f};
    vector3      m_LookAt{0.0f, 0.0f, 0.0f};
    vector3      m_ReferencePoint{0.0f, 0.0f, 0.0f};
    f32          m_DepthMin = 1.0e9f;
    f32          m_DepthMax = -1.0e9f;
    vector3      m_SavedCameraPosition{0.0f, 0.0f, 0.0f};
    view         m_SavedCameraView;
    f32          m_ShadowBrightness = 0.5f;
    castinginfo* m_Casters;
    s32          m_CasterCount         = 0;
    s32          m_Collecting          = 0;
    x_bitmap*    m_pSavedRenderTarget  = nullptr;
    s32          m_TargetWidth         = 512;
    s32          m_TargetHeight        = 512;
    f32          m_LightElevationLimit = 75.0f; // degrees
    f32          m_ShadowAreaSize      = 8.0f;
    // The height band of casters, relative to the saved camera position.
    f32     m_UpperLimit = 4.0f;
    f32     m_LowerLimit = -8.0f;
    vector3 m_LightOverride{0.0f, 0.0f, 0.0f};
    s32     m_LightOverrideSet = 0;
    // Whether the pass's casters sent any drawing (set before the target is
    // reset, so the console's manager knows the target holds only its clear).
    bool m_CastersDrew = true;

private:
    // What both passes do first; false when the pass stops there.
    bool BeginPass(CCamera* camera, int frustum);
    // Renders the casters; whether any of them linked packets of its own.
    bool RenderCasters(int first, int count);
    void EndPass(CCamera* camera);
    // The light position for the FPS and frustum set-ups around focus F,
    // ground point G.
    void PlaceGroundLight(CLightManager* lights, const vector3& F, const vector3& G);
    void GroundCamera(CLightManager* lights, CCamera* camera, bool frustum);
};
