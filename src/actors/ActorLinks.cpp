#include "actors/ActorLinks.h"

#include "actors/Actor.h"

const char  CActorLinks::m_IdPlaceholder = 0;
const void* CActorLinks::m_Id            = &CActorLinks::m_IdPlaceholder;

CActorLinks* CActorLinks::AddActorLinks(CActor& actor)
{
    if (!actor.m_pLinks)
        actor.m_pLinks = static_cast<CActorLinks*>(actor.AddBehaviour(new CActorLinks));
    return actor.m_pLinks;
}
