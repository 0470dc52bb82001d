// A level's register of its portals: hands its two portal render proxies to
// the platform's portal hooks at six points of the level's render pass, and
// keeps the cross-portal actors, which stand across a portal and are drawn
// from the view through it rather than by the ordinary actor pass.
#pragma once

#include "actors/ActorList.h"
#include "base/x_types.h"

#include <vector>

class CActor;
class CCamera;
class CLevel;
class CPortal;
class CPortalRenderProxy;
class CRenderProxy;

class CPortalManager
{
public:
    explicit CPortalManager(CLevel* level);
    ~CPortalManager();
    CPortalManager(const CPortalManager&)            = delete;
    CPortalManager& operator=(const CPortalManager&) = delete;

    // A portal without the portal type flag, or one registered already, is
    // not added; the result is always 1.
    int Add(CPortal* portal);
    // A portal that goes unregisters itself, so nothing draws it afterwards.
    void Remove(const CPortal* portal);
    bool IsRegistered(const CPortal* portal) const;
    void SetCamera(CCamera* camera);
    // 1 (and one level deeper) when a portal stage may run.
    int  StartRender();
    void StopRender();
    void RenderStage1();
    void RenderStage2();
    void RenderStage3();
    void RenderStage4();
    void RenderStage5();
    void RenderStage6();

    // Adds the actor once.
    void AddCrossPortalActor(CActor* actor);
    void RemoveCrossPortalActor(CActor* actor);
    void ClearCrossPortalActors() { m_CrossPortalActors.clear(); }
    bool IsCrossPortalActor(const CActor* actor) const;
    void RenderCrossPortalActors();

    CLevel*               m_pLevel;
    std::vector<CPortal*> m_Portals;
    CActorList<CActor>    m_CrossPortalActors;
    CCamera*              m_pCamera = nullptr;
    CPortalRenderProxy*   m_pBaseRenderProxy;
    CPortalRenderProxy*   m_pPortalRenderProxy;

    // Portal stages in progress, over the managers of every level.
    static u8 s_renderingDepth;

private:
    void RunStage(int (*hook)(CRenderProxy*, CRenderProxy*));
};
