// The game's actor classes by class name: the 70 classes a level file can
// place, in one table sorted by name ignoring case. The game object's
// CreateActor answers from here.
#pragma once

#include "game/ActorCreation.h"

class CActor;
class CGame;

namespace CorvaneActorFactory
{
extern const ActorCreation::CActorCreationInfo Table[];
extern const int                               TableCount;

// The game's table, then the framework's (the game's CGame::CreateActor);
// "ArenaCamera" makes a blended camera that the top level of the game's
// stack owns; any other name gives a plain actor, with a warning unless the
// name is empty. Null only when memory runs out.
CActor* CreateActor(CGame& game, const char* name);
} // namespace CorvaneActorFactory
