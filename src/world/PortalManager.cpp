#include "world/PortalManager.h"

#include "actors/Actor.h"

#include <algorithm>

void CPortalManager::AddCrossPortalActor(CActor* actor)
{
    if (actor && !IsCrossPortalActor(actor))
        m_CrossPortalActors.Add(actor);
}

void CPortalManager::RemoveCrossPortalActor(CActor* actor)
{
    // Entries of actors that are gone go too.
    std::erase_if(m_CrossPortalActors, [actor](const safe_ptr<CActor>& a) { return !a.get() || a.get() == actor; });
}

bool CPortalManager::IsCrossPortalActor(const CActor* actor) const
{
    return std::any_of(m_CrossPortalActors.begin(), m_CrossPortalActors.end(),
                       [actor](const safe_ptr<CActor>& a) { return a.get() == actor; });
}
