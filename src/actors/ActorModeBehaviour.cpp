/*
 * Ties an actor's mode record to one updated behaviour: adding the behaviour makes the record,
 * destroying it deletes the record, and updates advance the mode unless it is switched off or the
 * actor is hidden.
 */
#include "actors/ActorModeBehaviour.h"

#include "actors/Actor.h"
#include "actors/ActorMode.h"

const char  CActorModeBehaviour::m_IdPlaceholder = 0;
const void* CActorModeBehaviour::m_Id            = &CActorModeBehaviour::m_IdPlaceholder;

CActorModeBehaviour* CActorModeBehaviour::AddActorMode(CActor& actor)
{
    if (CActorBehaviour* b = actor.FindBehaviour(KIND_UPDATED, m_Id))
        return static_cast<CActorModeBehaviour*>(b);
    CActorModeBehaviour* made = new CActorModeBehaviour;
    made->m_pOwner            = &actor;
    // A record present without its behaviour is replaced, so the mode it held is forgotten.
    delete actor.m_pMode;
    actor.m_pMode = new CActorMode;
    actor.AddBehaviour(made);
    return made;
}

// The record goes with the behaviour that owns it.
CActorModeBehaviour::~CActorModeBehaviour()
{
    if (m_pOwner && m_pOwner->m_pMode)
    {
        delete m_pOwner->m_pMode;
        m_pOwner->m_pMode = nullptr;
    }
}

void CActorModeBehaviour::Update(CActor& actor, float dt)
{
    if (actor.m_pMode && actor.m_pMode->m_Updated && !actor.IsHidden())
        actor.UpdateMode(dt);
}
