/*
 * Keeps a level's portals in step with two render proxies and runs the six portal stages over
 * them. Each stage goes through RunStage, which enters the static depth counter, hands both
 * proxies to a PortalEffect hook, draws the cross-portal actors if the hook returns nonzero, and
 * leaves the counter again. The counter is shared by all managers, so a stage reached from inside
 * another stage, even in another level, does nothing.
 */
#include "world/PortalManager.h"

#include "actors/Actor.h"
#include "ps2render/effects/PortalEffect.h"
#include "render/RenderManager.h"
#include "world/Portal.h"
#include "world/PortalRenderProxy.h"

#include <algorithm>

u8 CPortalManager::s_renderingDepth = 0;

CPortalManager::CPortalManager(CLevel* level)
    : m_pLevel(level), m_pBaseRenderProxy(new CPortalRenderProxy(0)), m_pPortalRenderProxy(new CPortalRenderProxy(1))
{
}

CPortalManager::~CPortalManager()
{
    ClearCrossPortalActors();
    // Both proxies are made in the constructor and owned here; the deleted copy operations keep
    // them from being freed twice.
    delete m_pBaseRenderProxy;
    delete m_pPortalRenderProxy;
}

int CPortalManager::Add(CPortal* portal)
{
    if (!portal || !(portal->m_TypeFlags & CPortal::TYPE_PORTAL) || IsRegistered(portal))
        return 1;
    m_Portals.push_back(portal);
    m_pBaseRenderProxy->AddPortal(portal);
    m_pPortalRenderProxy->AddPortal(portal);
    return 1;
}

void CPortalManager::Remove(const CPortal* portal)
{
    std::erase(m_Portals, portal);
    m_pBaseRenderProxy->RemovePortal(portal);
    m_pPortalRenderProxy->RemovePortal(portal);
}

bool CPortalManager::IsRegistered(const CPortal* portal) const
{
    return std::find(m_Portals.begin(), m_Portals.end(), portal) != m_Portals.end();
}

void CPortalManager::SetCamera(CCamera* camera)
{
    m_pCamera = camera;
    m_pBaseRenderProxy->SetCamera(camera);
    m_pPortalRenderProxy->SetCamera(camera);
}

int CPortalManager::StartRender()
{
    // Each result of 1 must be matched by one StopRender; a missed one would leave the static
    // counter above 0 and block the portal stages of every level.
    if (s_renderingDepth > 0 || m_Portals.empty())
        return 0;
    ++s_renderingDepth;
    return 1;
}

void CPortalManager::StopRender()
{
    // Without this test a stray call at 0 would wrap the u8 to 255, and StartRender would refuse
    // from then on.
    if (s_renderingDepth > 0)
        --s_renderingDepth;
}

void CPortalManager::RunStage(int (*hook)(CRenderProxy*, CRenderProxy*))
{
    if (!StartRender())
        return;
    if (hook(m_pBaseRenderProxy, m_pPortalRenderProxy))
        RenderCrossPortalActors();
    StopRender();
}

void CPortalManager::RenderStage1()
{
    // The ordinary actor pass must not draw the cross-portal actors.
    std::erase_if(m_CrossPortalActors, [](const safe_ptr<CActor>& a) { return !a.get(); });
    // The purge above leaves only live actors, so the pointers need no test here.
    for (const safe_ptr<CActor>& a : m_CrossPortalActors)
        a.get()->SetRendered(0);
    RunStage(PortalEffect::RenderStage1);
}

void CPortalManager::RenderStage2() { RunStage(PortalEffect::RenderStage2); }
void CPortalManager::RenderStage3() { RunStage(PortalEffect::RenderStage3); }
void CPortalManager::RenderStage4() { RunStage(PortalEffect::RenderStage4); }
void CPortalManager::RenderStage5() { RunStage(PortalEffect::RenderStage5); }
void CPortalManager::RenderStage6() { RunStage(PortalEffect::RenderStage6); }

void CPortalManager::AddCrossPortalActor(CActor* actor)
{
    if (actor && !IsCrossPortalActor(actor))
        m_CrossPortalActors.Add(actor);
}

void CPortalManager::RemoveCrossPortalActor(CActor* actor) { m_CrossPortalActors.Erase(actor); }

bool CPortalManager::IsCrossPortalActor(const CActor* actor) const { return m_CrossPortalActors.Has(actor); }

void CPortalManager::RenderCrossPortalActors()
{
    if (g_pRenderManager)
        g_pRenderManager->DeferredPreRender();
    // A copy: an actor's drawing may change the list.
    const CActorList<CActor> actors = m_CrossPortalActors;
    // A copied pointer still reads null if its actor goes while an earlier one draws, hence the
    // test on each.
    for (const safe_ptr<CActor>& a : actors)
        if (CActor* actor = a.get())
        {
            actor->SetRendered(1);
            actor->Render();
        }
    if (g_pRenderManager)
        g_pRenderManager->DeferredRender(1, 1);
}
