/*
 * Attaches small data records to actors as behaviours and reads them back. The add functions reuse
 * a record the actor already has, so repeated calls do not pile up copies. Lookups give null, or a
 * plain 0 for values, when the record is absent. Tracking ids and material types also set a state
 * flag on the actor, so they must be stored through AddTrackingId and AddMaterialTypes for record
 * and flag to agree.
 */
#include "actors/behaviours/ActorRecords.h"

#include "actors/Actor.h"
#include "base/CSchizoRotation.h"
#include "base/x_printf.h"
#include "world/Path.h"

#include <cstdarg>

// The id is the address of a static byte, which no other class shares; the 0 stored there has no
// meaning. An address is a constant initialiser, so the ids are ready before constructors of
// global objects run.
#define DEFINE_BEHAVIOUR_ID(C)                                                                                         \
    const char  C::m_IdPlaceholder = 0;                                                                                \
    const void* C::m_Id            = &C::m_IdPlaceholder;

DEFINE_BEHAVIOUR_ID(CActorInitialValues)
DEFINE_BEHAVIOUR_ID(CActorTrackingId)
DEFINE_BEHAVIOUR_ID(CLastSpawnedActor)
DEFINE_BEHAVIOUR_ID(CLastFingeredActor)
DEFINE_BEHAVIOUR_ID(CDefaultHistory)
DEFINE_BEHAVIOUR_ID(CInterest)
DEFINE_BEHAVIOUR_ID(CActorMaterialTypes)
DEFINE_BEHAVIOUR_ID(CActorPath)

namespace
{

// The cast rests on the id: B::m_Id must be the one B's constructor registers, or the pointer
// would be taken for the wrong class.
template <class B> B* FindRecord(const CActor& actor)
{
    return static_cast<B*>(actor.FindBehaviour(CActorBehaviour::KIND_RECORD, B::m_Id));
}
} // namespace

void CActorRememberedPlacement::SavePlacement(const CActor& actor)
{
    m_SavedPosition = actor.m_Position;
    actor.GetRotations(&m_SavedAngles);
}

CActorInitialValues* CActorInitialValues::Find(const CActor& actor) { return FindRecord<CActorInitialValues>(actor); }

CActorInitialValues* CActorInitialValues::AddInitialValues(CActor& actor)
{
    // An existing record is returned untouched, so the saved placement stays that of the first
    // call even if the actor has since moved.
    if (CActorInitialValues* r = Find(actor))
        return r;
    CActorInitialValues* r = static_cast<CActorInitialValues*>(actor.AddBehaviour(new CActorInitialValues));
    r->SavePlacement(actor);
    return r;
}

CActorTrackingId* CActorTrackingId::AddTrackingIdBehaviour(CActor& actor)
{
    return actor.FindOrAddBehaviour<CActorTrackingId>(KIND_RECORD);
}

CActorTrackingId* CActorTrackingId::AddTrackingId(CActor& actor, const void* id)
{
    CActorTrackingId* r = AddTrackingIdBehaviour(actor);
    r->m_TrackingId     = id;
    // The flag is set here and not in AddTrackingIdBehaviour, so until this runs TrackingId gives
    // null even if the record exists.
    actor.m_StateFlags |= CActor::STATE_HAS_TRACKING_ID;
    return r;
}

const void* CActorTrackingId::TrackingId(const CActor& actor)
{
    // The flag spares actors without an id the search through their behaviours.
    if (!(actor.m_StateFlags & CActor::STATE_HAS_TRACKING_ID))
        return nullptr;
    auto* id = static_cast<const CActorTrackingId*>(actor.FindBehaviour(KIND_RECORD, m_Id));
    return id ? id->m_TrackingId : nullptr;
}

char* CActorTrackingId::Summarize(char* buffer, int size) const
{
    return SummaryAppend(buffer, buffer + size, "Tracking id[ %p ]", m_TrackingId);
}

char* CAssociatedActor::SummarizeAs(char* buffer, int size, const char* label) const
{
    const CActor* a = m_Actor;
    return SummaryAppend(buffer, buffer + size, "%s[ %s ]", label, a ? a->IdText() : "none");
}

CLastSpawnedActor* CLastSpawnedActor::AddLastSpawnedActor(CActor& actor)
{
    return actor.FindOrAddBehaviour<CLastSpawnedActor>(KIND_RECORD);
}

CLastSpawnedActor* CLastSpawnedActor::Find(const CActor& actor) { return FindRecord<CLastSpawnedActor>(actor); }

CLastFingeredActor* CLastFingeredActor::Find(const CActor& actor) { return FindRecord<CLastFingeredActor>(actor); }

CLastFingeredActor* CLastFingeredActor::AddLastFingeredActor(CActor& actor)
{
    return actor.FindOrAddBehaviour<CLastFingeredActor>(KIND_RECORD);
}

CDefaultHistory* CDefaultHistory::AddDefaultHistoryInfo(CActor& actor)
{
    return actor.FindOrAddBehaviour<CDefaultHistory>(KIND_RECORD);
}

u32 CDefaultHistory::FindDefaultHistory(const CActor& actor)
{
    const CDefaultHistory* r = FindRecord<CDefaultHistory>(actor);
    // A result of 0 means either no record or a stored 0.
    return r ? r->m_History : 0;
}

char* CDefaultHistory::Summarize(char* buffer, int size) const
{
    return SummaryAppend(buffer, buffer + size, "History[ 0x%08x ]", m_History);
}

void CInterest::MakeInterest(CActor& actor, float interest)
{
    // A second call overwrites the interest in the same record.
    actor.FindOrAddBehaviour<CInterest>(KIND_RECORD)->m_Interest = interest;
}

float CInterest::FindInterest(const CActor& actor)
{
    const CInterest* r = FindRecord<CInterest>(actor);
    return r ? r->m_Interest : 0.0f;
}

char* CInterest::Summarize(char* buffer, int size) const
{
    return SummaryAppend(buffer, buffer + size, "Interest[ %f ]", double(m_Interest));
}

CActorMaterialTypes* CActorMaterialTypes::AddMaterialTypesBehaviour(CActor& actor)
{
    return actor.FindOrAddBehaviour<CActorMaterialTypes>(KIND_RECORD);
}

CActorMaterialTypes* CActorMaterialTypes::AddMaterialTypes(CActor& actor, unsigned int types)
{
    CActorMaterialTypes* r = AddMaterialTypesBehaviour(actor);
    r->m_MaterialTypes     = types;
    // The flag is set whatever the value, so it tells that types were given even when types is 0.
    actor.m_StateFlags |= CActor::STATE_HAS_MATERIAL_TYPES;
    return r;
}

char* CActorMaterialTypes::Summarize(char* buffer, int size) const
{
    return SummaryAppend(buffer, buffer + size, "Material types[ 0x%08x ]", m_MaterialTypes);
}

CActorPath* CActorPath::Find(const CActor& actor) { return FindRecord<CActorPath>(actor); }

CActorPath* CActorPath::AddPath(CActor& actor) { return actor.FindOrAddBehaviour<CActorPath>(KIND_RECORD); }

char* CActorPath::Summarize(char* buffer, int size) const
{
    // The id is printed with or without a path; without one the name is empty.
    return SummaryAppend(buffer, buffer + size, "Path[ id=%i '%s' ]", m_PathId, m_pPath ? m_pPath->m_Name.c_str() : "");
}
