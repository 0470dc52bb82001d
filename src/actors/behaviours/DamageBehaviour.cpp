/*
 * Hurts or heals actors on behalf of a damager. DoesDamageTo answers whether a target may be
 * affected now; Apply and ApplyEntryDamage differ just in the amount they pass to ApplyAmount. A
 * successful application starts a pause that Update counts down.
 */
#include "actors/behaviours/DamageBehaviour.h"

#include "actors/Actor.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"

const char  CDamageBehaviour::m_IdPlaceholder = 0;
const void* CDamageBehaviour::m_Id            = &CDamageBehaviour::m_IdPlaceholder;

CDamageBehaviour* CDamageBehaviour::AddDamager(CActor& actor)
{
    return actor.FindOrAddBehaviour<CDamageBehaviour>(KIND_UPDATED, CActor::STATE_HAS_DAMAGER);
}

CDamageBehaviour* CDamageBehaviour::Find(const CActor& actor)
{
    return actor.FindPresentBehaviour<CDamageBehaviour>(KIND_UPDATED, CActor::STATE_HAS_DAMAGER);
}

bool CDamageBehaviour::DoesDamageTo(const CActor& target) const
{
    // The timer belongs to the damager, so hitting one target pauses damage to all others too.
    if (m_WaitTimer > 0.0f)
        return false;
    return m_TypeMask == 0 || (m_TypeMask & u32(target.m_TypeFlags)) != 0;
}

void CDamageBehaviour::Apply(CActor& damager, CActor& target, float) { ApplyAmount(damager, target, m_Damage); }

void CDamageBehaviour::ApplyEntryDamage(CActor& damager, CActor& target)
{
    ApplyAmount(damager, target, m_EntryDamage);
}

// Checks neither the type mask nor the pause, so a caller that wants them honoured must ask
// DoesDamageTo first. A zero amount does nothing and starts no pause.
void CDamageBehaviour::ApplyAmount(CActor& damager, CActor& target, float amount)
{
    if (amount < 0.0f)
    {
        if (CActorHealth* h = CActorHealth::Find(target))
        {
            // Subtracting a negative amount heals: 50 with -10 becomes 60. PUBLIC_NOT_DAMAGEABLE
            // does not block this.
            h->SetHealth(h->m_Health - amount, 1, 1);
            m_WaitTimer = m_DamageDelay;
        }
    }
    else if (amount > 0.0f && !(target.m_PublicSettings & CActor::PUBLIC_NOT_DAMAGEABLE))
    {
        CDamageInfo info(amount, m_DamageKind, &damager, nullptr);
        target.HandleDamage(info, 1);
        m_WaitTimer = m_DamageDelay;
    }
}

void CDamageBehaviour::Update(CActor&, float dt)
{
    if (m_WaitTimer > 0.0f)
    {
        m_WaitTimer -= dt;
        if (m_WaitTimer <= 0.0f)
            m_WaitTimer = 0.0f;
    }
}
