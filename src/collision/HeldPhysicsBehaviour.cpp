/*
 * Holds an actor still by clearing its velocity and pending movement in Update for as long as it
 * is held or driven as a machine part.
 */
#include "collision/HeldPhysicsBehaviour.h"

#include "actors/Actor.h"
#include "collision/BasicPhysics.h"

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

void CActorHeldPhysicsBehaviour::Update(CActor& actor, float)
{
    // Carrying the behaviour is not enough: without the flag or a driver the actor keeps its
    // motion.
    if (!(actor.m_PublicSettings & CActor::PUBLIC_HELD) && !actor.DrivingMachinePart())
        return;
    if (actor.m_pPhysics)
        actor.m_pPhysics->m_Velocity.Zero();
    actor.m_Movement.Zero();
}
