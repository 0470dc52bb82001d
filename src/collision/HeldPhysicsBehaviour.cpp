#include "collision/HeldPhysicsBehaviour.h"

#include "actors/Actor.h"

const char  CActorHeldPhysicsBehaviour::m_IdPlaceholder = 0;
const void* CActorHeldPhysicsBehaviour::m_Id            = &CActorHeldPhysicsBehaviour::m_IdPlaceholder;

CActorHeldPhysicsBehaviour* CActorHeldPhysicsBehaviour::AddActorHeldPhysics(CActor& actor)
{
    return static_cast<CActorHeldPhysicsBehaviour*>(actor.AddBehaviour(new CActorHeldPhysicsBehaviour));
}

void CActorHeldPhysicsBehaviour::RemoveActorHeldPhysics(CActor& actor)
{
    delete actor.RemoveFirstBehaviour(KIND_UPDATED, m_Id);
}
