/*
 * Deals damage when a link fires, with either an actor or a particle as its origin. The two direct
 * choices hand a damage record to a single actor and stop there. The others first go through
 * DamageTheHit, which serves the actor of the current collision and settles who is left out, and
 * then make one call on the level that spreads the damage, within a radius or without one.
 */
#include "links/events/DamageEvent.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/DamageInfo.h"
#include "actors/HotPoints.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Particle.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The class has virtual functions, which is why the offsetof warning is silenced around this
// table. The table is passed on without a count, so the row with the null key has to stay last.
const CProperty        CLinkEventToDamage::m_MemberProperties[] = {
           {"t", CProperty::TYPE_INT, int(offsetof(CLinkEventToDamage, m_TypeMask)), nullptr},
           {"Who", CProperty::TYPE_INT, int(offsetof(CLinkEventToDamage, m_Who)), nullptr},
           {"Kind", CProperty::TYPE_INT, int(offsetof(CLinkEventToDamage, m_Kind)), nullptr},
           {"HPN", CProperty::TYPE_STRING, int(offsetof(CLinkEventToDamage, m_HotPointName)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
const u32 WHITE = 0xFFFFFFFF;
// Public setting of an actor that deals no damage.
const u32 PUBLIC_DEALS_NO_DAMAGE = 0x1000;

// A null actor counts as one that can't be damaged, so callers may pass a missing hit, target or
// owner without a test of their own.
bool CanBeDamaged(const CActor* a) { return a && !(a->m_PublicSettings & CActor::PUBLIC_NOT_DAMAGEABLE); }

// The link display switches that show the damage spheres.
bool ShowSpheres() { return DebugSettings::Show.m_Markers && DebugSettings::Show.m_General; }

void Sphere(CLevel* level, const vector3& at, float radius)
{
    if (level && ShowSpheres())
        level->AddSphereDebugMarker(at, radius, WHITE, 2.0f);
}
} // namespace

bool CLinkEventToDamage::ParseProperty(CTextFileParser& p)
{
    // The chain stops at the first reader that takes the key, so the base class sees only keys
    // this event doesn't know.
    return LinkKeywords::GetFloat(p, "d", m_Damage) || LinkKeywords::GetFloat(p, "r", m_Radius) ||
           LinkKeywords::GetFloat(p, "ed", m_EdgeDamage) || p.GetProperty(this, m_MemberProperties) ||
           CLinkEvent::ParseProperty(p);
}

// The hot point of the damaging actor on which the radius is centred. The
// name is looked up in the target's type but used on the damaging actor, so
// an index that actor lacks centres on the actor itself.
s8 CLinkEventToDamage::CentreHotPoint(const CActor& damager, const CActor* target) const
{
    // The index comes from the name first and from m_HotPointIndex second, and is then checked
    // against the damaging actor; -1 means no hot point.
    int index = -1;
    if (!m_HotPointName.empty())
    {
        const CActorTypeInfo* type = target ? target->ActorTypeInfo() : nullptr;
        index                      = type ? type->FindHotPointIndex(m_HotPointName.c_str()) : -1;
        if (index < 0)
            GameServices::LogWarning("Damage event hotpoint '%s' on %s not found!", m_HotPointName.c_str(),
                                     target ? target->IdText() : "");
    }
    // This also catches a name that was not found, so a misspelt name falls back to the numbered
    // hot point.
    if (index < 0)
        index = m_HotPointIndex;
    if (index >= 0)
    {
        const CActorTypeInfo* type  = damager.ActorTypeInfo();
        // A missing type or hot point table counts as zero hot points, which refuses every index.
        // With 4 hot points, index 3 passes and 4 becomes -1.
        const int             count = type && type->m_pHotPoints ? type->m_pHotPoints->Count() : 0;
        if (index >= count)
        {
            GameServices::LogWarning("Damage event hotpoint %d is not on %s", index, damager.IdText());
            index = -1;
        }
    }
    return s8(index);
}

// The steps both forms share before the spread damage: the actor hit by the
// current collision first (for the "hit" choices), then who the spread
// leaves out. True when nothing more is damaged.
bool CLinkEventToDamage::DamageTheHit(CLevel* level, const CCollision* c, CActor* hit, CActor* attacker,
                                      CParticle* particle, CActor* damager, CActor*& excluded) const
{
    if (m_Who == WHO_HIT || m_Who == WHO_HIT_THEN_ALL || m_Who == WHO_HIT_THEN_ALL_TOO)
    {
        // Both callers take the hit actor from the collision, so a hit that passes this test means
        // c is not null and its contact point may be read.
        if (CanBeDamaged(hit))
        {
            CDamageInfo info(m_Damage, m_Kind, attacker, particle);
            info.m_pCollision = c;
            hit->HandleDamage(info, 1);
            Sphere(level, c->m_Contact.m_Point, 0.25f);
        }
        // This choice ends here even when nobody was hit or the hit actor can't be damaged; it
        // never falls through to the spread.
        if (m_Who == WHO_HIT)
            return true;
        // The hit actor has had its share, so the spread must pass it by or it would be damaged
        // twice. With no hit this is null and nobody is left out.
        excluded = hit;
    }
    if (m_Who == WHO_OTHERS)
        excluded = damager;
    // After a false result the callers use the level without testing it, so this check has to
    // remain the last word.
    return !level;
}

void CLinkEventToDamage::Apply(CActor*, CActor* source, CActor* target) const
{
    NarrateLink(target, "Damage");
    // Without a source the target stands in as the damaging actor, and its settings then decide
    // whether damage is dealt.
    CActor* damager = source ? source : target;
    if (!damager || (damager->m_PublicSettings & PUBLIC_DEALS_NO_DAMAGE))
        return;
    // The two direct choices come before the level is fetched, since they need neither a level nor
    // a collision.
    if (m_Who == WHO_TARGET_DIRECTLY)
    {
        if (CanBeDamaged(target))
        {
            CDamageInfo info(m_Damage, m_Kind, damager, nullptr);
            target->HandleDamage(info, 1);
        }
        return;
    }
    if (m_Who == WHO_DAMAGER_DIRECTLY)
    {
        if (CanBeDamaged(damager))
        {
            CDamageInfo info(m_Damage, m_Kind, damager, nullptr);
            damager->HandleDamage(info, 1);
        }
        return;
    }
    CLevel*           level = damager->m_pLevel;
    const CCollision* c     = level ? level->m_pCurrentCollision : nullptr;
    CActor*           hit   = c ? const_cast<CActor*>(c->m_Target) : nullptr;
    // The collision may have been recorded from either side. If the link's target is the
    // collision's target, the actor it met is the collision's source, so that one is taken
    // instead.
    if (c && hit == target)
        hit = const_cast<CActor*>(c->m_Source);
    CActor* excluded = nullptr;
    if (DamageTheHit(level, c, hit, source, nullptr, damager, excluded))
        return;
    // Choice 0 gives others without the damager, choice 1 the damager alone, and the remaining
    // choices that get here (2, 4 and 5) give both.
    const bool others = m_Who != WHO_DAMAGER;
    const bool itself = m_Who != WHO_OTHERS;
    // A radius of zero or less selects the spread without distance, where the edge damage and the
    // hot point play no part.
    if (m_Radius > 0.0f)
    {
        level->DamageActorsWithinRadiusOfActor(damager, m_Radius, m_Damage, m_EdgeDamage, u32(m_TypeMask), others,
                                               itself, CentreHotPoint(*damager, target), m_Kind, excluded);
        Sphere(level, damager->m_Position, m_Radius);
    }
    else
    {
        level->DamageActors(damager, m_Damage, u32(m_TypeMask), others, itself, m_Kind, excluded);
        Sphere(level, damager->m_Position, 10.0f);
    }
}

void CLinkEventToDamage::Apply(CParticle* particle) const
{
    NarrateLink(nullptr, "Damage (particle)");
    if (!particle)
        return;
    // The damage is credited to the root owner of the actor the particle came from. Either may be
    // missing, so the damager can be null from here on.
    CActor*           root    = particle->GetActorFromRoot();
    CActor*           damager = root ? root->RootOwner() : nullptr;
    CLevel*           level   = particle->Level();
    const CCollision* c       = level ? level->m_pCurrentCollision : nullptr;
    CActor*           hit     = c ? const_cast<CActor*>(c->m_Target) : nullptr;
    if (m_Who == WHO_TARGET_DIRECTLY || m_Who == WHO_DAMAGER_DIRECTLY)
    {
        // A particle brings no link target, so the actor hit in the current collision takes that
        // place.
        CActor* victim = m_Who == WHO_TARGET_DIRECTLY ? hit : damager;
        if (CanBeDamaged(victim))
        {
            CDamageInfo info(m_Damage, m_Kind, damager, nullptr);
            victim->HandleDamage(info, 1);
        }
        return;
    }
    CActor* excluded = nullptr;
    if (DamageTheHit(level, c, hit, damager, particle, damager, excluded))
        return;
    const bool others = m_Who != WHO_DAMAGER;
    const bool itself = m_Who != WHO_OTHERS;
    if (m_Radius > 0.0f)
    {
        // The radius is centred on the particle itself, so the hot point settings are not
        // consulted in this form.
        level->DamageActorsWithinRadiusOfParticle(particle, m_Radius, m_Damage, m_EdgeDamage, u32(m_TypeMask), others,
                                                  itself, m_Kind, excluded);
        Sphere(level, particle->m_Position, m_Radius);
    }
    else
    {
        level->DamageActors(damager, m_Damage, u32(m_TypeMask), others, itself, m_Kind, excluded);
        Sphere(level, particle->m_Position, 10.0f);
    }
}
