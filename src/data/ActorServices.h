// The actor framework's services that lower layers (the sound sets in audio)
// call upward. They include this header only, never the actor's or the actor
// types' class headers. The precache lists (game/) and the game's events use
// them too.
#pragma once

#include "base/x_math.h"

class CActor;
class CActorTypeInfo;
class CLevel;
class CMicrophone;

namespace ActorServices
{
// Sets an actor up (CActor::Setup); the precache lists set up a level's
// world actor once its textures are in.
void SetupActor(CActor& actor);
// Whether the actor type list holds a type of that file name.
bool HasActorType(const char* fileName);
// Reads a type into the actor type list; null when it cannot be read.
CActorTypeInfo* AddActorTypeFromFile(const char* fileName);
// A reference to a type held for a level, or for nobody when level is null.
void AddActorTypeReference(CActorTypeInfo& type, const CLevel* level);
void RemoveActorTypeReference(CActorTypeInfo& type);
// Drops a level's references to every type, then deletes the types that
// nobody references.
void ReleaseActorTypes(const CLevel* level);
// Where a sound on the actor is: its position, the world position of its hot
// point (false when the type has no such hot point), its velocity (zero
// without physics) and its level.
vector3 ActorPosition(const CActor& actor);
bool    ActorHotPointPosition(const CActor& actor, signed char hotPoint, vector3& out);
vector3 ActorVelocity(const CActor& actor);
CLevel* ActorLevel(const CActor& actor);
// The level a microphone listens in (null for none).
CLevel* MicrophoneLevel(const CMicrophone* microphone);
} // namespace ActorServices
