// Health, maximum health and the rules that filter incoming damage.
#pragma once

#include "actors/ActorBehaviour.h"

class CActorHealth : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    explicit CActorHealth(CActor* owner = nullptr) : CActorBehaviour(KIND_UPDATED, m_Id, 0), m_pActor(owner) {}

    static CActorHealth* AddHealthInfo(CActor& actor);
    static CActorHealth* Find(const CActor& actor);
    // 0 without a health behaviour.
    static float Health(const CActor& actor);

    // Never below 0; optionally not above the maximum; calls the owner's
    // HandleDeath when asked and health falls to 0 from above.
    void  SetHealth(float health, int clampToMaximum, int callDeath);
    void  SetMaxHealth(float maximum);
    bool  IsDamagedByKind(int kind) const;
    void  Update(CActor& actor, float dt) override;
    char* Summarize(char* buffer, int size) const override;

    CActor* m_pActor;
    float   m_Health        = 0.0f;
    float   m_MaxHealth     = 0.0f;
    float   m_MinimumDamage = 0.0f;
    u32     m_DamageKinds   = 0; // one bit per kind; 0 = every kind
    float   m_DamageDelay   = 0.0f;
    float   m_ImmunityTimer = 0.0f;
};
