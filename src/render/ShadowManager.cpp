/*
 * Runs the shadow passes: it gives the scene camera the light's view for a while, draws the
 * casters into a texture and puts the camera back. Both collect methods start in BeginPass, place
 * the shadow view, switch the render target, draw through RenderCasters and finish in EndPass. The
 * saved camera and saved render target sit in single members between those steps, so passes cannot
 * nest. No pass creates the texture; InitShadowRenderTarget does, so it has to come first.
 */
#include "render/ShadowManager.h"

#include "base/x_bitmap.h"
#include "base/x_printf.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "render/LightManager.h"
#include "render/MaterialManager.h"
#include "render/Mesh.h"
#include "render/RenderGameServices.h"
#include "render/RenderManager.h"

CShadowManager::CShadowManager() : m_Casters(new castinginfo[MAX_CASTERS]()) { m_ShadowW2V.Identity(); }

CShadowManager::~CShadowManager()
{
    CShadowManager::ReleaseShadowRenderTarget();
    delete[] m_Casters;
}

void CShadowManager::SetShadowBrightness(float brightness)
{
    // The negated test also catches NaN, which fails the comparison and so becomes 1.0 instead of
    // being stored.
    if (!(brightness <= 1.0f))
        brightness = 1.0f;
    else if (brightness < 0.0f)
        brightness = 0.0f;
    m_ShadowBrightness = brightness;
}

void CShadowManager::InitRenderToTexture() { m_Collecting = 1; }

void CShadowManager::ResetRenderToTexture()
{
    m_Collecting = 0;
    float nearZ, farZ;
    m_ShadowView.GetZLimits(nearZ, farZ);
    // Near and far of 1 and 1000 become 1 and 610, while 1 and 300 would give a far of -90, so it
    // becomes 2. The cut is taken from the stored limit, so a second call without a new set-up
    // cuts again.
    farZ -= 390.0f;
    if (farZ < nearZ)
        farZ = nearZ + 1.0f;
    m_ShadowView.SetZLimits(nearZ, farZ);
}

void CShadowManager::InitShadowRenderTarget()
{
    // An existing target is kept as it is, so a change to m_TargetWidth or m_TargetHeight takes
    // effect only after a release.
    if (m_pRenderTarget)
        return;
    m_pRenderTarget = new x_bitmap;
    m_pRenderTarget->Reset();
    m_pRenderTarget->SetupRenderTargetBitmap(VRAM_GetRenderTargetBitmapFormat(), m_TargetWidth, m_TargetHeight);
    VRAM_RegisterRenderTarget(*m_pRenderTarget, 0);
}

void CShadowManager::ReleaseShadowRenderTarget()
{
    if (!m_pRenderTarget)
        return;
    // The bitmap has to leave the VRAM registration while it is still alive. Clearing the pointer
    // lets the destructor run this again after an explicit release.
    VRAM_UnRegisterRenderTarget(*m_pRenderTarget);
    delete m_pRenderTarget;
    m_pRenderTarget = nullptr;
}

void CShadowManager::SetShadowRenderTarget()
{
    // A second call before ResetShadowRenderTarget would save the shadow target itself as the one
    // to go back to.
    m_pSavedRenderTarget = ENG_GetNonConstRenderTarget();
    ENG_SetRenderTarget(m_pRenderTarget);
}

void CShadowManager::ResetShadowRenderTarget() { ENG_SetRenderTarget(m_pSavedRenderTarget); }

void CShadowManager::BeginRenderMode() { ENG_BeginRenderMode(); }

int CShadowManager::PrimaryLightNearPoint(CLightManager* lights, vector3& point, float radius, vector3& position)
{
    if (!lights)
        return 0;
    vector3 colour, specular;
    return lights->GetPrimaryLightNearPoint(0, point, radius, position, colour, specular);
}

void CShadowManager::IncrementCasters()
{
    // Stopping at 49 keeps m_Casters[m_CasterCount] a valid record to fill; once there, the last
    // record can be rewritten but is not drawn.
    if (m_CasterCount < MAX_CASTERS - 1)
        ++m_CasterCount;
    else
        x_printf("Exceeded Max # of shadow casters: %d\n", (int)MAX_CASTERS);
}

bool CShadowManager::BeginPass(CCamera* camera, int frustum)
{
    if (!DebugSettings::Rendering.m_Shadows)
        return false;
    if (m_Hold)
    {
        m_Skipped = 1;
        return false;
    }
    DebugEventTimers::ShadowCollectionTimer.Start();
    if (frustum)
        m_Frustum = 1;
    else
    {
        m_DepthMin = 1.0e9f;
        m_DepthMax = -1.0e9f;
        m_Frustum  = 0;
    }
    if (!camera)
    {
        // The callers return at once on false and do not reach EndPass, so the timer started above
        // has to be stopped here.
        DebugEventTimers::ShadowCollectionTimer.TrueEnd();
        return false;
    }
    m_SavedCameraPosition = RenderGameServices::CameraPosition(*camera);
    m_SavedCameraView     = RenderGameServices::CameraWorldView(*camera);
    if (frustum)
    {
        m_DepthMin = 1.0e9f;
        m_DepthMax = -1.0e9f;
    }
    return true;
}

bool CShadowManager::RenderCasters(int first, int count)
{
    // The display list's position before drawing; if the cursor or the last tag differs
    // afterwards, some caster added to the list.
    const u8* const         cursor  = DList.m_Cursor;
    const _sceDmaTag* const lastTag = DList.m_LastTag;
    for (int i = first; i < first + count; ++i)
    {
        const castinginfo& caster = m_Casters[i];
        if (!caster.m_pMesh)
            continue;
        if (caster.m_pMaterialVisibility)
            for (const CMaterialChange& c : *caster.m_pMaterialVisibility)
                caster.m_pMesh->SetMaterialVisibility(c.m_MaterialIndex, c.m_Visibility);
        caster.m_pMesh->Render(&caster.m_RenderMatrix);
        // Visibility goes back to 1.0, not to a remembered value, so that a caster's hidden
        // materials do not stay hidden for later drawing.
        if (caster.m_pMaterialVisibility)
            for (const CMaterialChange& c : *caster.m_pMaterialVisibility)
                caster.m_pMesh->SetMaterialVisibility(c.m_MaterialIndex, 1.0f);
    }
    return DList.m_Cursor != cursor || DList.m_LastTag != lastTag;
}

void CShadowManager::EndPass(CCamera* camera)
{
    if (g_pRenderManager)
    {
        // Deferred drawing has to go out while the shadow target and view are still in place. It
        // may be the first drawing of the pass, so its result is joined to that of RenderCasters.
        g_pRenderManager->DeferredRender(1, 1);
        m_CastersDrew = m_CastersDrew || g_pRenderManager->m_PassDrew;
    }
    ResetRenderToTexture();
    ResetShadowRenderTarget();
    RenderGameServices::SetCameraPosition(*camera, m_SavedCameraPosition);
    view& v = RenderGameServices::CameraView(*camera);
    v       = m_SavedCameraView;
    ENG_SetActiveView(v);
    BeginRenderMode();
    DebugEventTimers::ShadowCollectionTimer.TrueEnd();
}

void CShadowManager::CollectFrustumShadows(CCamera* camera, CLightManager& lights)
{
    if (!BeginPass(camera, 1))
        return;
    SetupFPSShadowCamera(&lights, camera);
    SetShadowRenderTarget();
    for (int i = 0; i < m_CasterCount; ++i)
        GarnerZBounds(m_Casters[i].m_Position, m_Casters[i].m_pBounds);
    RenderGameServices::CameraView(*camera) = m_ShadowView;
    RenderGameServices::CameraWorldView(*camera);
    ENG_SetActiveView(m_ShadowView);
    InitRenderToTexture();
    if (g_pRenderManager)
        g_pRenderManager->DeferredPreRender();
    m_CastersDrew = RenderCasters(0, m_CasterCount);
    EndPass(camera);
}

void CShadowManager::CollectPlayerShadow(CCamera* camera, CLightManager& lights, int fromCamera)
{
    if (!BeginPass(camera, 0))
        return;
    // Record 0 exists even when the count is 0, because the constructor allocates the whole array
    // with its pointers null.
    SetupShadowCamera(&lights, m_Casters[0].m_Position, m_Casters[0].m_pBounds, camera, fromCamera);
    SetShadowRenderTarget();
    RenderGameServices::CameraView(*camera) = m_ShadowView;
    ENG_SetActiveView(RenderGameServices::CameraWorldView(*camera));
    InitRenderToTexture();
    if (g_pRenderManager)
        g_pRenderManager->DeferredPreRender();
    m_CastersDrew = false;
    if (m_CasterCount != 0)
    {
        GarnerZBounds(m_Casters[0].m_Position, m_Casters[0].m_pBounds);
        m_CastersDrew = RenderCasters(0, 1);
    }
    EndPass(camera);
}

bool CShadowManager::Collecting()
{
    return g_pMaterialManager && g_pMaterialManager->m_pShadowManager &&
           g_pMaterialManager->m_pShadowManager->IsCollectingShadows();
}
