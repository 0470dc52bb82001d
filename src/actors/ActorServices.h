// The actor framework's services that the precache lists (data) call
// upward. The data layer includes this header only, never the actor's or
// the actor types' class headers.
#pragma once

class CActor;
class CActorTypeInfo;
class CLevel;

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
} // namespace ActorServices
