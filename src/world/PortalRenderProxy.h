// What the platform's portal hooks draw: each registered portal's own mesh
// (mode 0) or the view through each portal (any other mode).
#pragma once

#include "render/OrderedRender.h"

#include <vector>

class CCamera;
class CPortal;

class CPortalRenderProxy : public CRenderProxy
{
public:
    explicit CPortalRenderProxy(int mode) : m_RenderMode(mode) {}
    ~CPortalRenderProxy() override {}

    // No duplicate test: the manager registers each portal once.
    void AddPortal(CPortal* portal) { m_Portals.push_back(portal); }
    void RemovePortal(const CPortal* portal);
    void SetCamera(CCamera* camera) { m_pCamera = camera; }
    void Render() override;

    int                   m_RenderMode;
    std::vector<CPortal*> m_Portals;
    CCamera*              m_pCamera = nullptr;
};
