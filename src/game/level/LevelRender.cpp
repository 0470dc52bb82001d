// The level's render passes: every camera's scene, from the last camera to the
// first, then every camera's overlays, the particles drawn after them, and
// last the actors drawn after the overlays. Within a scene the actors of
// negative render layers come first, then the normal actors and the props,
// then the positive layers.
#include "cameras/Camera.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "particles/ParticleContainer.h"
#include "ps2render/effects/BlurEffect.h"
#include "ps2render/effects/FogManager.h"
#include "render/AlphaManager.h"
#include "render/LightManager.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"
#include "render/Visibility.h"
#include "world/PortalManager.h"

#include <algorithm>

namespace
{
bool IsOverlay(const CActor& a) { return a.m_RenderOrder >= 112 && a.m_RenderOrder <= 118; }
bool Listable(const CActor& a) { return !(a.m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NOT_RENDERED)); }
bool ByLayer(const CActor* a, const CActor* b) { return a->m_RenderOrder < b->m_RenderOrder; }

enum
{
    PRIVATE_WANTS_RENDER_STATUS = 0x8,
};

// A deferred batch: opened, closed (its render groups drawn), and closed and
// opened again when something was drawn since the last phase.
void BeginDeferredRender()
{
    if (g_pRenderManager)
        g_pRenderManager->DeferredPreRender();
}

void EndDeferredRender()
{
    if (g_pRenderManager)
        g_pRenderManager->DeferredRender(1, 1);
}

void StartNewDeferredRenderPhase(bool& drew)
{
    if (drew)
    {
        EndDeferredRender();
        BeginDeferredRender();
    }
    drew = false;
}

// The fog over a camera's finished scene, drawn from its depth; not through a
// portal, nor in a menu.
void RenderFogPostEffect(const CLevel& level, const CCamera* camera)
{
    if (camera && camera->m_portalRenderMode == 0 && g_pFogManager && !level.IsMenuLevel())
        g_pFogManager->Post();
}

// The scene's particles over the fogged frame, in a deferred batch of their
// own: the mesh particles' chains reach the screen when it closes. Not for
// a portal's view or a mirror image.
void RenderParticlesIfAppropriate(CLevel& level, const CCamera* camera)
{
    if (camera && camera->m_portalRenderMode != 0 && camera->m_portalRenderMode != 3)
        return;
    BeginDeferredRender();
    if (level.m_pParticles && camera)
    {
        matrix4 cameraToWorld;
        camera->GetViewToWorldMatrix(cameraToWorld);
        level.m_pParticles->Render(cameraToWorld, 1);
    }
    EndDeferredRender();
}
} // namespace

void CLevel::Render()
{
    m_pCurrentCamera = nullptr;
    if (g_pRenderManager)
        g_pRenderManager->m_pLightManager = m_pLightManager;
    if (m_pLightManager)
        m_pLightManager->RefreshChangeWord();
    if (g_pMaterialManager)
        g_pMaterialManager->m_pVisibility = m_pVisibility;
    m_RenderPhase = 1;
    if (!IsLoadedOrEmpty())
    {
        m_RenderPhase = 0;
        return;
    }
    if (m_Cameras.empty())
    {
        BeginRender(nullptr);
        Render(nullptr);
        RenderOverlays(nullptr);
        EndRender(nullptr);
    }
    else
    {
        // Each phase walks the cameras from the last to the first.
        auto eachCamera = [this](auto draw)
        {
            for (auto it = m_Cameras.rbegin(); it != m_Cameras.rend(); ++it)
            {
                CCamera* camera = *it;
                if (camera->IsHidden())
                    continue;
                m_pCurrentCamera = camera;
                BeginRender(camera);
                draw(camera);
                EndRender(camera);
                m_pCurrentCamera = nullptr;
            }
        };
        m_RenderPhase = 2;
        eachCamera([this](CCamera* c) { Render(c); });
        // The post effects, once for all cameras, before any overlay.
        m_RenderPhase = 3;
        if (!IsMenuLevel())
        {
            BeginRender(m_Cameras.front());
            FinishPostRenderSpecialEffects();
            EndRender(m_Cameras.front());
        }
        m_RenderPhase = 4;
        eachCamera([this](CCamera* c) { RenderOverlays(c); });
        m_RenderPhase = 3;
        eachCamera([this](CCamera* c) { RenderParticlesAfterOverlays(c); });
        m_RenderPhase = 5;
        eachCamera([this](CCamera* c) { RenderActorsDrawnAfterOverlays(c); });
    }
    m_RenderPhase    = 0;
    m_pCurrentCamera = nullptr;
}

void CLevel::Render(CCamera* camera)
{
    CCamera* kept = m_pCurrentCamera;
    if (camera)
        m_pCurrentCamera = camera;
    m_pRenderCamera = camera;
    if (camera && IsLoadedOrEmpty())
    {
        // The ordered render's stages; a camera without a view gets none.
        // The portal manager's stage of each number runs just before the
        // ordered render's.
        const int v = camera->m_ViewIndex;
        m_SceneRenderProxy.SetCamera(camera);
        if (m_pPortalManager)
            m_pPortalManager->SetCamera(camera);
        if (m_pPortalManager)
            m_pPortalManager->RenderStage1();
        COrderedRender::RenderStage1(&m_SceneRenderProxy, v);
        m_Lighting.Apply(*this);
        m_Properties.m_Fog.Apply();
        if (g_pFogManager && DebugSettings::Rendering.m_Fog)
            g_pFogManager->Activate();
        if (m_pPortalManager)
            m_pPortalManager->RenderStage2();
        COrderedRender::RenderStage2(&m_SceneRenderProxy, v);
        // Stage 3 in deferred batches: the render groups draw what a batch
        // gathered, material by material, when it closes.
        BeginDeferredRender();
        RenderActorsAndProps(camera);
        EndDeferredRender();
        if (m_pBlurEffect && camera->m_portalRenderMode == 0)
            m_pBlurEffect->Render();
        RenderPortals(camera); // stage 4
        // The translucent triangles take the fog; what follows them does not
        // until the fog pass lays it over the finished scene.
        m_Properties.m_Fog.Apply();
        if (g_pFogManager)
            g_pFogManager->Activate();
        RenderAlphaTriangles();
        if (g_pFogManager)
            g_pFogManager->Deactivate();
        RenderDebugGrids(camera);
        if (m_pPortalManager)
            m_pPortalManager->RenderStage5();
        COrderedRender::RenderStage5(&m_SceneRenderProxy, v);
        RenderFogPostEffect(*this, camera);
        RenderParticlesIfAppropriate(*this, camera);
        if (m_pPortalManager)
            m_pPortalManager->RenderStage6();
        COrderedRender::RenderStage6(&m_SceneRenderProxy, v);
    }
    m_pRenderCamera  = nullptr;
    m_pCurrentCamera = kept;
}

void CLevel::RenderPortals(CCamera* camera)
{
    if (!camera)
        return;
    // What the portal pass queues is sorted and drawn within it.
    if (g_pAlphaManager)
        g_pAlphaManager->Push();
    if (m_pPortalManager)
        m_pPortalManager->RenderStage4();
    COrderedRender::RenderStage4(&m_SceneRenderProxy, camera->m_ViewIndex);
    if (g_pAlphaManager)
        g_pAlphaManager->Pop();
}

void CLevel::RenderAlphaTriangles()
{
    if (!g_pAlphaManager)
        return;
    CAlphaManager&                        alpha = *g_pAlphaManager;
    const DebugSettings::CRenderSettings& r     = DebugSettings::Rendering;
    if (r.m_Render && r.m_RenderAlpha && m_pCurrentCamera)
    {
        matrix4 worldToView;
        m_pCurrentCamera->m_View.GetW2VMatrix(worldToView);
        alpha.SetBlinkingStatus(r.m_AlphaBlinkRed ? 1 : 0);
        alpha.Render(worldToView);
        return;
    }
    alpha.m_TriangleCount = 0;
    alpha.m_MatrixCount   = 0;
    alpha.m_GroupCount    = 0;
}

void CLevel::FinishPostRenderSpecialEffects() { COrderedRender::PostRender(&m_SceneRenderProxy); }

void CSceneRenderProxy::Render()
{
    if (m_pLevel && m_pCamera)
        m_pLevel->Render(m_pCamera);
}

void CLevel::BeginRender(CCamera* camera)
{
    if (!camera)
        return;
    camera->HandleLevelPreRender();
    camera->ObjectToWorld(); // stale matrices are rebuilt
    if (!ENG_GetRenderMode())
        return; // nothing is drawn outside the engine's render mode
    const DebugSettings::CRenderSettings& r = DebugSettings::Rendering;
    if (!r.m_TweakFov && !r.m_TweakZPlanes)
    {
        ENG_SetActiveView(camera->m_View);
        return;
    }
    view tweaked = camera->m_View;
    if (r.m_TweakFov)
        tweaked.SetXFOV(r.m_Fov * 0.0174533f);
    if (r.m_TweakZPlanes)
        tweaked.SetZLimits(r.m_NearZPlane, r.m_FarZPlane);
    ENG_SetActiveView(tweaked);
}

void CLevel::EndRender(CCamera* camera)
{
    if (camera)
        camera->HandleLevelPostRender();
}

void CLevel::RenderActorsAndProps(CCamera* camera)
{
    ListRenderedActors(camera);
    // Copies: an actor's drawing may list actors of another level.
    const std::vector<CActor*> normal  = SharedStaticActorList;
    const std::vector<CActor*> special = SharedStaticSpecialActorList;
    m_RenderedThisFrame.clear();
    m_RenderedThisFrame.push_back(nullptr);
    size_t at   = 0;
    bool   drew = RenderFirstActors(at, special);
    // What the first actors drew (the sky) is drawn before the rest.
    StartNewDeferredRenderPhase(drew);
    if (m_pPortalManager)
        m_pPortalManager->RenderStage3();
    COrderedRender::RenderStage3(&m_SceneRenderProxy, camera ? camera->m_ViewIndex : -1);
    drew = false;
    drew |= RenderActors(normal);
    drew |= RenderProps(camera);
    StartNewDeferredRenderPhase(drew);
    RenderLastActors(at, special);
    for (CActor* a : m_RenderedLastFrame)
        if (a)
            DoNotRenderActor(*a);
    m_RenderedLastFrame.swap(m_RenderedThisFrame);
}

bool CLevel::RenderProps(CCamera* camera)
{
    DebugEventTimers::PropRenderTimer.Start();
    const bool drew = !m_Props.empty() && camera && DebugSettings::Rendering.m_RenderProps;
    if (drew)
        m_RenderOptimizer.RenderProps(*camera);
    DebugEventTimers::PropRenderTimer.TrueEnd();
    return drew;
}

bool CLevel::RenderFirstActors(size_t& at, const std::vector<CActor*>& list)
{
    bool drew = false;
    for (; at < list.size() && list[at]->m_RenderOrder < 0; ++at, drew = true)
        DrawActor(*list[at]);
    return drew;
}

bool CLevel::RenderActors(const std::vector<CActor*>& list)
{
    for (CActor* a : list)
        DrawActor(*a);
    return !list.empty();
}

bool CLevel::RenderLastActors(size_t& at, const std::vector<CActor*>& list)
{
    bool drew = false;
    for (; at < list.size(); ++at, drew = true)
        DrawActor(*list[at]);
    return drew;
}

void CLevel::DrawActor(CActor& a)
{
    if (a.m_pLevel != this)
        return;
    const bool wants = (a.m_PrivateFlags & PRIVATE_WANTS_RENDER_STATUS) != 0;
    const bool newly = wants && a.m_RenderListIndex == 0;
    if (a.m_RenderListIndex)
    {
        if (a.m_RenderListIndex < m_RenderedLastFrame.size())
            m_RenderedLastFrame[a.m_RenderListIndex] = nullptr;
        a.m_RenderListIndex = 0;
    }
    a.Render();
    a.m_PrivateFlags |= CActor::PRIVATE_DRAWN;
    if (newly)
        a.HandleChangeInRenderStatus(1);
    if (wants)
    {
        a.m_RenderListIndex = (u16)m_RenderedThisFrame.size();
        m_RenderedThisFrame.push_back(&a);
    }
}

void CLevel::DoNotRenderActor(CActor& a)
{
    a.m_RenderListIndex = 0;
    a.HandleChangeInRenderStatus(0);
}

void CLevel::ListRenderedActors(CCamera* camera) const
{
    SharedStaticActorList.clear();
    SharedStaticSpecialActorList.clear();
    vector3 point;
    if (m_RenderGrids.HasGrids() && FindRenderReferencePoint(point, camera))
    {
        // The grids write straight into the shared buffers.
        SharedStaticActorList.resize(SHARED_LIST_SIZE);
        SharedStaticSpecialActorList.resize(SHARED_SPECIAL_LIST_SIZE);
        CQuickVectorOver<CActor*> normal(SharedStaticActorList.data(), SHARED_LIST_SIZE);
        CQuickVectorOver<CActor*> special(SharedStaticSpecialActorList.data(), SHARED_SPECIAL_LIST_SIZE);
        m_RenderGrids.ListRenderedActors(normal, special, point);
        SharedStaticActorList.resize(size_t(normal.size()));
        SharedStaticSpecialActorList.resize(size_t(special.size()));
    }
    else if (!m_Properties.m_LevelKind)
        ListAllRenderingActors(SharedStaticActorList, SharedStaticSpecialActorList);
    else if (!m_RenderGrids.HasGrids())
        FindRenderReferencePoint(point, camera); // for its warning
}

void CLevel::ListAllRenderingActors(std::vector<CActor*>& normal, std::vector<CActor*>& special) const
{
    if (normal.capacity() < SHARED_LIST_SIZE)
        normal.reserve(SHARED_LIST_SIZE);
    if (special.capacity() < SHARED_SPECIAL_LIST_SIZE)
        special.reserve(SHARED_SPECIAL_LIST_SIZE);
    for (CActor* a = m_TopActors.first(); a; a = CTopActors::next(a))
    {
        if (!Listable(*a) || IsOverlay(*a))
            continue;
        const bool isNormal = a->m_RenderOrder == 0;
        auto&      list     = isNormal ? normal : special;
        if (list.size() >= (isNormal ? (size_t)SHARED_LIST_SIZE : (size_t)SHARED_SPECIAL_LIST_SIZE))
        {
            if (g_Game)
                g_Game->LogWarning(isNormal ? "Too many normal rendering actors - limit is %i"
                                            : "Too many special rendering actors - limit is %i",
                                   isNormal ? (int)SHARED_LIST_SIZE : (int)SHARED_SPECIAL_LIST_SIZE);
            continue;
        }
        list.push_back(a);
    }
    // Special actors are drawn in layer order, as the render grids give them.
    std::stable_sort(special.begin(), special.end(), ByLayer);
}

bool CLevel::FindRenderReferencePoint(vector3& point, CCamera* camera) const
{
    if (camera)
    {
        point = camera->m_Position;
        return true;
    }
    for (CCamera* c : m_Cameras)
        if (!c->IsHidden())
        {
            point = c->m_Position;
            return true;
        }
    if (const CActor* player = Player(0))
    {
        point = player->m_Position;
        return true;
    }
    if (m_Properties.m_LevelKind && g_Game)
        g_Game->LogWarning("Could not find camera o~r player for using render distances.");
    return false;
}

void CLevel::RenderOverlays(CCamera*)
{
    if (g_pFogManager)
        g_pFogManager->Deactivate();
    std::vector<CActor*> overlays;
    if (m_RenderGrids.HasGrids())
    {
        overlays.resize(SHARED_SPECIAL_LIST_SIZE);
        CQuickVectorOver<CActor*> out(overlays.data(), SHARED_SPECIAL_LIST_SIZE);
        m_RenderGrids.ListOverlayActors(out);
        overlays.resize(size_t(out.size()));
    }
    else
    {
        for (CActor* a = m_TopActors.first(); a; a = CTopActors::next(a))
            if (Listable(*a) && IsOverlay(*a))
                overlays.push_back(a);
        std::stable_sort(overlays.begin(), overlays.end(), ByLayer);
    }
    // Overlays draw in deferred batches: a mesh's chains reach the screen
    // only when the batch holding them closes. A new layer, or an actor
    // further along z than the batch's, starts a new batch.
    if (!overlays.empty())
    {
        BeginDeferredRender();
        s32   layer = overlays.front()->m_RenderOrder;
        float z     = overlays.front()->m_Position.z;
        for (CActor* a : overlays)
        {
            if (a->m_RenderOrder != layer || a->m_Position.z > z)
            {
                EndDeferredRender();
                BeginDeferredRender();
                layer = a->m_RenderOrder;
                z     = a->m_Position.z;
            }
            a->Render();
        }
        EndDeferredRender();
    }
    if (m_pVisibility)
        m_pVisibility->DrawPVSStats();
}

void CLevel::RenderParticlesAfterOverlays(CCamera* camera)
{
    if (!m_pParticles || !camera)
        return;
    matrix4 cameraToWorld;
    camera->GetViewToWorldMatrix(cameraToWorld);
    m_pParticles->Render(cameraToWorld, 2);
}

void CLevel::RenderActorsDrawnAfterOverlays(CCamera*)
{
    if (m_DrawnAfterOverlays.empty())
        return;
    BeginDeferredRender();
    for (CActor* a : m_DrawnAfterOverlays)
        a->Render();
    EndDeferredRender();
}
