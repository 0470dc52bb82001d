/*
 * Stores an actor's health as an updated behaviour and tells the actor when it runs out. Update
 * counts the immunity timer down and stops it at 0. An actor without this behaviour reads as
 * having 0 health and as dead.
 */
#include "actors/behaviours/ActorHealth.h"

#include "actors/Actor.h"
#include "base/x_stdio.h"

const char  CActorHealth::m_IdPlaceholder = 0;
const void* CActorHealth::m_Id            = &CActorHealth::m_IdPlaceholder;

CActorHealth* CActorHealth::AddHealthInfo(CActor& actor)
{
    if (CActorHealth* h = Find(actor))
        return h;
    return static_cast<CActorHealth*>(actor.AddBehaviour(new CActorHealth(&actor)));
}

CActorHealth* CActorHealth::Find(const CActor& actor)
{
    return static_cast<CActorHealth*>(actor.FindBehaviour(KIND_UPDATED, m_Id));
}

float CActorHealth::Health(const CActor& actor)
{
    const CActorHealth* h = Find(actor);
    return h ? h->m_Health : 0.0f;
}

bool CActor::IsDead() const
{
    const CActorHealth* h = CActorHealth::Find(*this);
    return !h || h->m_Health <= 0.0f;
}

void CActorHealth::SetHealth(float health, int clampToMaximum, int callDeath)
{
    // Sampled before the write so that death is reported once: with callDeath set, going from 10
    // to -5 stores 0 and calls HandleDeath, and a second -5 does not.
    bool wasDead = m_Health <= 0.0f;
    m_Health     = health > 0.0f ? health : 0.0f;
    if (clampToMaximum && m_Health > m_MaxHealth)
        m_Health = m_MaxHealth;
    if (callDeath && m_Health <= 0.0f && !wasDead && m_pActor)
        m_pActor->HandleDeath();
}

void CActorHealth::SetMaxHealth(float maximum)
{
    m_MaxHealth = maximum;
    // An actor at 0, such as one just given the behaviour, is filled up; a positive health is left
    // alone.
    if (m_Health <= 0.0f)
        m_Health = maximum;
}

bool CActorHealth::IsDamagedByKind(int kind) const
{
    // The kind wraps at 32 to keep the shift in range: mask 5 accepts kinds 0 and 2, and also 32,
    // which lands on bit 0.
    return m_DamageKinds == 0 || (m_DamageKinds & (1u << (u32(kind) & 31))) != 0;
}

void CActorHealth::Update(CActor&, float dt)
{
    if (m_ImmunityTimer > 0.0f)
    {
        m_ImmunityTimer -= dt;
        if (m_ImmunityTimer < 0.0f)
            m_ImmunityTimer = 0.0f;
    }
}

char* CActorHealth::Summarize(char* buffer, int size) const
{
    return SummaryAppend(buffer, buffer + size, "Health[ %f/%f timer:%f ]", double(m_Health), double(m_MaxHealth),
                         double(m_DamageDelay));
}
