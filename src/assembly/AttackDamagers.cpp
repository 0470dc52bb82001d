/*
 * Keeps three fixed pools for a level: lasting damage volumes, the identifier of each attacker's
 * current swing, and the victims struck. StartNewAttack opens a swing and clears the old victims;
 * from then on WasRecentVictim and AddRecentVictim let the searches in CAttackDamage strike a
 * victim once until its entry ages out. Without an identifier nothing is remembered. The level
 * update first ages all three pools and moves the volumes, then strikes with those that remain.
 */
#include "assembly/AttackDamagers.h"

#include "actors/Actor.h"
#include "assembly/AttackDamage.h"
#include "base/CQuickVector.h"
#include "data/GameServices.h"
#include "enemies/BoxerAI.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <algorithm>

namespace
{
// Packed arrays: the last live entry fills the hole.
template <class T, size_t N> void RemoveAt(std::array<T, N>& entries, int& count, int i)
{
    // Expects i to be a live index. With four entries, removing index 1 moves entry 3 into its
    // place and resets slot 3, which also lets go of the actor pointers there. Order is not kept,
    // and a loop must look at index i again because it now holds another entry.
    --count;
    if (i != count)
        entries[size_t(i)] = entries[size_t(count)];
    entries[size_t(count)] = T{};
}
} // namespace

int CAttackDamagers::StartNewAttack(CActor& attacker)
{
    // Done before the room check, so an attacker never holds two identifiers and its old slot is
    // free again for the new one.
    RemoveAttacker(attacker);
    if (m_AttackIdCount >= MAX_ENTRIES)
    {
        GameServices::LogWarning("Too many attack identifiers at once, limit is %i", int(MAX_ENTRIES));
        // Identifiers start at 1, so 0 can stand for none. This swing then has no victim memory.
        return 0;
    }
    CAttackIdInfo& entry = m_AttackIds[size_t(m_AttackIdCount++)];
    entry.m_Id           = m_NextAttackId;
    entry.m_Attacker     = &attacker;
    entry.m_Age          = 0.0f;
    return m_NextAttackId++;
}

int CAttackDamagers::FindAttackId(const CActor& attacker) const
{
    for (int i = 0; i < m_AttackIdCount; ++i)
        if (m_AttackIds[size_t(i)].m_Attacker.get() == &attacker)
            return m_AttackIds[size_t(i)].m_Id;
    return 0;
}

bool CAttackDamagers::WasRecentVictim(const CActor& victim, const CActor& attacker) const
{
    // Victim entries count only while the swing has an identifier. For a victim struck 4 seconds
    // into a swing, the identifier runs out at 5, and the entry is ignored from then on although
    // it would last until 7.
    if (!FindAttackId(attacker))
        return false;
    for (int i = 0; i < m_VictimCount; ++i)
        if (m_Victims[size_t(i)].m_Attacker.get() == &attacker && m_Victims[size_t(i)].m_Victim.get() == &victim)
            return true;
    return false;
}

void CAttackDamagers::AddRecentVictim(CActor& victim, CActor& attacker)
{
    // The pool is shared by all attackers. When it is full the victim goes unrecorded and the same
    // swing can strike it again.
    if (m_VictimCount >= MAX_ENTRIES)
    {
        GameServices::LogWarning("Too many attacks in progress at once, limit is %i", int(MAX_ENTRIES));
        return;
    }
    if (!FindAttackId(attacker))
        return;
    // Duplicates are not looked for; the searches ask WasRecentVictim first.
    CVictimInfo& entry = m_Victims[size_t(m_VictimCount++)];
    entry.m_Attacker   = &attacker;
    entry.m_Victim     = &victim;
    entry.m_Age        = 0.0f;
}

void CAttackDamagers::RemoveAttacker(CActor& attacker)
{
    for (int i = 0; i < m_AttackIdCount; ++i)
        if (m_AttackIds[size_t(i)].m_Attacker.get() == &attacker)
        {
            RemoveAt(m_AttackIds, m_AttackIdCount, i);
            // One match is enough here, since StartNewAttack keeps a single identifier per
            // attacker. Victims can be many, so the next loop runs through them all. Lasting
            // volumes are left alone.
            break;
        }
    for (int i = 0; i < m_VictimCount;)
        if (m_Victims[size_t(i)].m_Attacker.get() == &attacker)
            RemoveAt(m_Victims, m_VictimCount, i);
        else
            ++i;
}

void CAttackDamagers::Add(CActor* attacker, const CAttackDamage* damage, const vector3& position)
{
    if (m_DamageCount >= MAX_ENTRIES)
    {
        GameServices::LogWarning("Too many attacks in progress at once, limit is %i", int(MAX_ENTRIES));
        return;
    }
    CAttackDamageInfo& entry = m_Damages[size_t(m_DamageCount++)];
    entry.m_Attacker         = attacker;
    entry.m_pDamage          = damage;
    // A null record gets no time and is dropped by the next update.
    entry.m_TimeLeft         = damage ? damage->m_Duration : 0.0f;
    entry.m_Position         = position;
}

void CAttackDamagers::UpdateAttackIds(float dt)
{
    for (int i = 0; i < m_AttackIdCount;)
    {
        CAttackIdInfo& entry = m_AttackIds[size_t(i)];
        entry.m_Age += dt;
        // The index stays put after a removal, because the entry moved in from the end has not
        // been aged yet.
        if (entry.m_Age >= kAttackIdLife || !entry.m_Attacker.get())
            RemoveAt(m_AttackIds, m_AttackIdCount, i);
        else
            ++i;
    }
}

void CAttackDamagers::UpdateRecentVictims(float dt)
{
    for (int i = 0; i < m_VictimCount;)
    {
        CVictimInfo& entry = m_Victims[size_t(i)];
        entry.m_Age += dt;
        // The entry goes when either actor is gone, not just when it is too old. After kVictimLife
        // the same swing may strike the victim again.
        if (entry.m_Age >= kVictimLife || !entry.m_Attacker.get() || !entry.m_Victim.get())
            RemoveAt(m_Victims, m_VictimCount, i);
        else
            ++i;
    }
}

void CAttackDamagers::Update(float dt, Intersection::CBox& bounds)
{
    UpdateAttackIds(dt);
    UpdateRecentVictims(dt);
    // Starts inside out, so the first volume replaces both corners. With no volumes left the
    // minimum stays above the maximum.
    bounds.m_Min = vector3(1e30f, 1e30f, 1e30f);
    bounds.m_Max = vector3(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < m_DamageCount;)
    {
        CAttackDamageInfo& entry    = m_Damages[size_t(i)];
        CActor*            attacker = entry.m_Attacker.get();
        bool               expired  = !attacker || !entry.m_pDamage;
        // With 0.5 left and steps of 0.25, the first update leaves 0.25 and the second reaches 0
        // and removes the volume, before it can strike in that frame.
        if (!expired && entry.m_TimeLeft > 0.0f)
        {
            entry.m_TimeLeft -= dt;
            expired = entry.m_TimeLeft <= 0.0f;
        }
        if (expired)
        {
            RemoveAt(m_Damages, m_DamageCount, i);
            continue;
        }
        entry.m_Position = attacker->m_Position + attacker->WorldDirection(entry.m_pDamage->m_Offset);
        const float   r  = entry.m_pDamage->m_Radius;
        const vector3 lo = entry.m_Position - vector3(r, r, r);
        const vector3 hi = entry.m_Position + vector3(r, r, r);
        bounds.m_Min =
            vector3(std::min(bounds.m_Min.x, lo.x), std::min(bounds.m_Min.y, lo.y), std::min(bounds.m_Min.z, lo.z));
        bounds.m_Max =
            vector3(std::max(bounds.m_Max.x, hi.x), std::max(bounds.m_Max.y, hi.y), std::max(bounds.m_Max.z, hi.z));
        ++i;
    }
}

void CAttackDamagers::Update(float dt, CLevel& level)
{
    Intersection::CBox bounds;
    // Has to come first: it drops finished volumes, moves the others to their attackers and yields
    // the bounds for the query below.
    Update(dt, bounds);
    // One level query a frame for every player and boxer volume.
    CQuickVectorN<CActor*, CAttackDamage::CANDIDATES> candidates;
    bool                                              listed = false;
    for (int i = 0; i < m_DamageCount; ++i)
    {
        // The reference stays good while damage is delivered: an attack started meanwhile only
        // appends to the fixed array, and volumes are removed only in the overload above. The loop
        // reads the count anew, so it reaches such an addition too.
        CAttackDamageInfo& entry    = m_Damages[size_t(i)];
        CActor*            attacker = entry.m_Attacker.get();
        // An attacker gone while earlier volumes struck is left for the next update.
        if (!attacker || !entry.m_pDamage)
            continue;
        const CAttackDamage& damage = *entry.m_pDamage;
        if (damage.m_Flags & CAttackDamage::FLAG_ENEMY_ATTACK)
        {
            damage.ApplyEnemyAttack(*attacker, entry.m_Position, damage.m_Radius, damage.m_Height);
            continue;
        }
        CBoxerAI* boxer  = nullptr;
        CPlayer*  player = nullptr;
        if (damage.m_Flags & CAttackDamage::FLAG_BOXER_ATTACK)
            boxer = ActorAs<CBoxerAI>(attacker);
        else
            player = ActorAs<CPlayer>(attacker);
        // There is no fall back to player 0 as in ApplyAttack; a volume without a matching
        // attacker just waits to expire.
        if (!boxer && !player)
            continue;
        // Queried on first need, so a frame with only enemy volumes costs no level search.
        if (!listed)
        {
            level.ListCollidingActors(candidates, bounds, 1);
            listed = true;
        }
        if (boxer)
            damage.ApplyBoxerAttack(*boxer, entry.m_Position, damage.m_Radius, damage.m_Height, &candidates);
        else
            damage.ApplyPlayerAttack(*player, entry.m_Position, damage.m_Radius, damage.m_Height, &candidates);
    }
}
