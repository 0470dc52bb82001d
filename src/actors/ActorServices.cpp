/*
 * Thin forwarding functions give the data layer access to actors, their types and the global type
 * list without the class headers. A null level selects the unowned form of a type reference, and
 * queries on absent physics, hot points or microphones yield zero, false or null.
 */
#include "data/ActorServices.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/HotPoints.h"
#include "actors/engine/Microphone.h"
#include "collision/BasicPhysics.h"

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
    // This follows the removal of the level's references, since types held only by that level
    // become unused through it.
    g_ActorTypeList.DeleteUnusedTypes();
}
vector3 ActorPosition(const CActor& actor) { return actor.m_Position; }

bool ActorHotPointPosition(const CActor& actor, signed char hotPoint, vector3& out)
{
    const CHotPoints* points = actor.m_pTypeInfo ? actor.m_pTypeInfo->m_pHotPoints : nullptr;
    // On failure out is left untouched, so callers must test the result before using it.
    if (hotPoint < 0 || !points || hotPoint >= points->Count())
        return false;
    matrix4 m;
    actor.GetHotPoint(hotPoint, m);
    out = m.GetTranslation();
    return true;
}

vector3 ActorVelocity(const CActor& actor)
{
    return actor.m_pPhysics ? actor.m_pPhysics->m_Velocity : vector3(0.0f, 0.0f, 0.0f);
}

CLevel* ActorLevel(const CActor& actor) { return actor.m_pLevel; }

CLevel* MicrophoneLevel(const CMicrophone* microphone) { return microphone ? microphone->m_pLevel : nullptr; }
} // namespace ActorServices
