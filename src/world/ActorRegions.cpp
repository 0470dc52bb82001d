#include "world/ActorRegions.h"

const char  CActorRegions::m_IdPlaceholder = 0;
const void* CActorRegions::m_Id            = &CActorRegions::m_IdPlaceholder;

CActorRegions* CActorRegions::AddRegions(CActor& actor)
{
    if (CActorBehaviour* b = actor.FindBehaviour(KIND_UPDATED, m_Id))
        return static_cast<CActorRegions*>(b);
    return static_cast<CActorRegions*>(actor.AddBehaviour(new CActorRegions));
}
