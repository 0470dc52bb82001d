// The behaviour of an actor that takes part in regions: the regions it is in.
// Stand-in until the region code works out membership: the list stays empty.
#pragma once

#include "actors/Actor.h"
#include "actors/ActorBehaviour.h"

#include <vector>

class CActorRegions : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorRegions() : CActorBehaviour(KIND_UPDATED, m_Id, 64) {}

    // The actor's regions behaviour, made when it has none.
    static CActorRegions* AddRegions(CActor& actor);

    std::vector<safe_ptr<CActor>> m_Regions;
};
