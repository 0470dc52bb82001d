#include "world/ActorRegions.h"

const char  CActorRegions::m_IdPlaceholder = 0;
const void* CActorRegions::m_Id            = &CActorRegions::m_IdPlaceholder;

CActorRegions* CActorRegions::AddRegions(CActor& actor)
{
    return actor.FindOrAddBehaviour<CActorRegions>(KIND_UPDATED);
}
