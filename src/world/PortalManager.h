// A level's portals as a whole.
// Stand-in until the world code handles portals: keeps only the cross-portal
// actors, which are drawn through every portal wherever they stand.
#pragma once

#include "actors/ActorList.h"

class CActor;
class CLevel;

class CPortalManager
{
public:
    explicit CPortalManager(CLevel* level) : m_pLevel(level) {}

    // Adds the actor once.
    void AddCrossPortalActor(CActor* actor);
    void RemoveCrossPortalActor(CActor* actor);
    void ClearCrossPortalActors() { m_CrossPortalActors.clear(); }
    bool IsCrossPortalActor(const CActor* actor) const;

    CLevel*            m_pLevel;
    CActorList<CActor> m_CrossPortalActors;
};
