// Makes an actor a damager: it hurts (or heals) the actors it touches or
// that enter it, pausing after each application.
#pragma once

#include "actors/ActorBehaviour.h"

class CDamageBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CDamageBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    // Sets the presence bit.
    static CDamageBehaviour* AddDamager(CActor& actor);
    // Null unless the presence bit is set.
    static CDamageBehaviour* Find(const CActor& actor);

    bool DoesDamageTo(const CActor& target) const;
    void Apply(CActor& damager, CActor& target, float);
    void ApplyEntryDamage(CActor& damager, CActor& target);
    void Update(CActor& actor, float dt) override;

    u32   m_TypeMask    = 0; // 0 = any actor
    s32   m_DamageKind  = 0;
    float m_Damage      = 0.0f; // per application; negative heals
    float m_EntryDamage = 0.0f;
    float m_DamageDelay = 0.0f;
    float m_WaitTimer   = 0.0f;

private:
    void ApplyAmount(CActor& damager, CActor& target, float amount);
};
