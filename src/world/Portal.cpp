#include "world/Portal.h"

#include <algorithm>

void CPortal::AddActorToMonitor(CActor* actor, float radius)
{
    if (!actor || std::any_of(m_Monitored.begin(), m_Monitored.end(),
                              [actor](const CMonitored& m) { return m.m_Actor.get() == actor; }))
        return;
    m_Monitored.push_back({safe_ptr<CActor>(actor), radius});
}

void CPortal::RemoveActorToMonitor(CActor* actor)
{
    // Entries of actors that are gone go too.
    std::erase_if(m_Monitored, [actor](const CMonitored& m) { return !m.m_Actor.get() || m.m_Actor.get() == actor; });
}
