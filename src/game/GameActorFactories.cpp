// The game's actor factories: the framework defaults that a game's own
// factories fall back to.
#include "actors/Actor.h"
#include "actors/ActorModeDetails.h"
#include "actors/engine/Deity.h"
#include "debug/DebugEventTimers.h"
#include "game/ActorCreation.h"
#include "game/Game.h"
#include "render/Material.h"

#include <new>

CActor* CGame::CreateActor(const char* name)
{
    // A null or empty name returns before the timer starts, so that each Start below has its
    // TrueEnd.
    if (!name || !*name)
        return nullptr;
    DebugEventTimers::ActorConstructionTimer.Start();
    CActor*                                  actor = nullptr;
    const ActorCreation::CActorCreationInfo* info  = ActorCreation::FindCreationInfo(
         name, ActorCreation::ActorCreationTable, ActorCreation::ActorCreationTableCount);
    // A name missing from the table leaves the actor null. An entry without a maker function gives
    // a plain CActor, built with nothrow so that a failed allocation also comes back as null
    // instead of an exception.
    if (info)
        actor = info->m_Make ? info->m_Make() : new (std::nothrow) CActor;
    DebugEventTimers::ActorConstructionTimer.TrueEnd();
    return actor;
}

CActor* CGame::CreateDeity() { return new (std::nothrow) CDeity; }

CMaterial* CGame::CreateMaterial(const char* name) { return new CMaterial(name); }

CActorModeDetails* CGame::CreateActorModeDetails() const { return new CActorModeDetails; }
