#include "actors/ActorServices.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"

namespace ActorServices
{
void SetupActor(CActor& actor) { actor.Setup(); }

bool HasActorType(const char* fileName) { return g_ActorTypeList.FindType(fileName) != nullptr; }

CActorTypeInfo* AddActorTypeFromFile(const char* fileName) { return g_ActorTypeList.AddTypeInfoFromFile(fileName); }

void AddActorTypeReference(CActorTypeInfo& type, const CLevel* level)
{
    if (level)
        type.AddReference(level);
    else
        type.AddReference();
}

void RemoveActorTypeReference(CActorTypeInfo& type) { type.RemoveReference(); }

void ReleaseActorTypes(const CLevel* level)
{
    if (level)
        g_ActorTypeList.RemoveReferences(level);
    g_ActorTypeList.DeleteUnusedTypes();
}
} // namespace ActorServices
