// The behaviour that owns an actor's mode record and advances the mode every
// update.
#pragma once

#include "actors/ActorBehaviour.h"

class CActorModeBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorModeBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}
    ~CActorModeBehaviour() override;

    // The actor's mode behaviour; a new one brings a new mode record.
    static CActorModeBehaviour* AddActorMode(CActor& actor);

    void Update(CActor& actor, float dt) override;

private:
    CActor* m_pOwner = nullptr;
};
