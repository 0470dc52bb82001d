#include "world/PortalRenderProxy.h"

#include "world/Portal.h"

#include <algorithm>

void CPortalRenderProxy::RemovePortal(const CPortal* portal) { std::erase(m_Portals, portal); }

void CPortalRenderProxy::Render()
{
    if (!m_pCamera)
        return;
    // A copy: a nested render may reach this proxy's manager.
    const std::vector<CPortal*> portals = m_Portals;
    for (CPortal* portal : portals)
    {
        if (m_RenderMode)
            portal->Render(m_pCamera);
        else
            portal->BaseClassRender();
    }
}
