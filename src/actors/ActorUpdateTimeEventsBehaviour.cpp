/*
 * Attaches time events to an actor: the factory gives it a record built on the animation links,
 * then adds a behaviour whose update passes the time step back to the actor.
 */
#include "actors/ActorUpdateTimeEventsBehaviour.h"

#include "actors/Actor.h"
#include "links/TimeEvents.h"

const char  CActorUpdateTimeEventsBehaviour::m_IdPlaceholder = 0;
// The id is the placeholder's address, not its value.
const void* CActorUpdateTimeEventsBehaviour::m_Id            = &CActorUpdateTimeEventsBehaviour::m_IdPlaceholder;

CActorUpdateTimeEventsBehaviour* CActorUpdateTimeEventsBehaviour::AddActorUpdateTimeEvents(CActor&              actor,
                                                                                           CAnimationLinksList* list)
{
    if (!list || list->empty())
        return nullptr;
    actor.SetTimeEvents(new CTimeEvents(list));
    CActorUpdateTimeEventsBehaviour* made = new CActorUpdateTimeEventsBehaviour;
    actor.AddBehaviour(made);
    return made;
}

void CActorUpdateTimeEventsBehaviour::Update(CActor& actor, float dt) { actor.UpdateTimeEvents(dt); }
