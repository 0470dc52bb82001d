// Plain per-actor records kept in the actor's record list: each holds one
// piece of state that other code looks up by class, and does nothing per
// frame.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/safe_ptr.h"
#include "base/x_math.h"

class CActor;
class CPath;

// Where an actor stood and how it was turned at some moment.
class CActorRememberedPlacement : public CActorBehaviour
{
public:
    explicit CActorRememberedPlacement(const void* id) : CActorBehaviour(KIND_RECORD, id, 0) {}
    // Angles from the quaternion when the actor uses one.
    void SavePlacement(const CActor& actor);

    vector3 m_SavedPosition{0.0f, 0.0f, 0.0f};
    radian3 m_SavedAngles{0.0f, 0.0f, 0.0f};
};

// The placement a reset returns to.
class CActorInitialValues : public CActorRememberedPlacement
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    CActorInitialValues() : CActorRememberedPlacement(m_Id) {}
    static CActorInitialValues* Find(const CActor& actor);
    // A new record saves the actor's placement at once.
    static CActorInitialValues* AddInitialValues(CActor& actor);
};

// The tag given to an actor by whoever spawned it.
class CActorTrackingId : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    CActorTrackingId() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}
    static CActorTrackingId* AddTrackingIdBehaviour(CActor& actor);
    static CActorTrackingId* AddTrackingId(CActor& actor, const void* id);
    // The actor's tracking id, null when it has none.
    static const void* TrackingId(const CActor& actor);
    char*              Summarize(char* buffer, int size) const override;

    const void* m_TrackingId = nullptr;
};

// A weak reference to another actor.
class CAssociatedActor : public CActorBehaviour
{
public:
    explicit CAssociatedActor(const void* id) : CActorBehaviour(KIND_RECORD, id, 0) {}

    safe_ptr<CActor> m_Actor;

protected:
    char* SummarizeAs(char* buffer, int size, const char* label) const;
};

class CLastSpawnedActor : public CAssociatedActor
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    CLastSpawnedActor() : CAssociatedActor(m_Id) {}
    static CLastSpawnedActor* Find(const CActor& actor);
    static CLastSpawnedActor* AddLastSpawnedActor(CActor& actor);
    char* Summarize(char* buffer, int size) const override { return SummarizeAs(buffer, size, "Spawned"); }
};

class CLastFingeredActor : public CAssociatedActor
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    CLastFingeredActor() : CAssociatedActor(m_Id) {}
    static CLastFingeredActor* Find(const CActor& actor);
    static CLastFingeredActor* AddLastFingeredActor(CActor& actor);
    char* Summarize(char* buffer, int size) const override { return SummarizeAs(buffer, size, "Fingered"); }
};

// The history item that history links and channels use when they name none.
class CDefaultHistory : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    CDefaultHistory() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}
    static CDefaultHistory* AddDefaultHistoryInfo(CActor& actor);
    // 0 without a record.
    static u32 FindDefaultHistory(const CActor& actor);
    char*      Summarize(char* buffer, int size) const override;

    u32 m_History = 0; // history item id: history in the high half, item in the low
};

class CInterest : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    CInterest() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}
    static void  MakeInterest(CActor& actor, float interest);
    static float FindInterest(const CActor& actor); // 0 without a record
    char*        Summarize(char* buffer, int size) const override;

    float m_Interest = 0.0f;
};

class CActorMaterialTypes : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    CActorMaterialTypes() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}
    static CActorMaterialTypes* AddMaterialTypesBehaviour(CActor& actor);
    static CActorMaterialTypes* AddMaterialTypes(CActor& actor, unsigned int types);
    char*                       Summarize(char* buffer, int size) const override;

    u32 m_MaterialTypes = 0; // one bit per material type
};

// The path an actor follows, by pointer once bound and by id until then.
class CActorPath : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    CActorPath() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}
    static CActorPath* Find(const CActor& actor);
    static CActorPath* AddPath(CActor& actor);
    char*              Summarize(char* buffer, int size) const override;

    const CPath* m_pPath  = nullptr;
    s32          m_PathId = 0;
};
