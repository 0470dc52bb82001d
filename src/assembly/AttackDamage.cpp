/*
 * Turns one melee damage record, read tag by tag from text, into hits on actors. ApplyAttack works
 * out where the volume sits, picks the enemy, boxer or player search from the flags, strikes once
 * and, if the record has a duration, registers it with the level's CAttackDamagers, which calls
 * the same searches again on later updates. Each search filters its candidates, lets Strikes test
 * the body parts and fill in the hit, and ends in Deliver, which applies the damage and tells both
 * actors. The searches ask CAttackDamagers about earlier victims before striking and report the
 * new one afterwards, so a swing with an identifier does not hit the same victim on each update.
 */
#include "assembly/AttackDamage.h"

#include "actors/ActorTypeInfo.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseEnemyAI.h"
#include "assembly/AttackDamagers.h"
#include "assembly/GameCause.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "enemies/BoxerAI.h"
#include "enemies/common/Badguy.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"

#include <cstddef>
#include <cstring>

// Strikes passes this axis to the cylinder test, so turning the attacker moves the volume but
// never tilts it.
vector3 CAttackDamage::YAxis(0.0f, 1.0f, 0.0f);
vector3 CAttackDamage::ArbitraryHorizontalUnitVector(1.0f, 0.0f, 0.0f);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row ties a tag to a field by type and byte offset, so the type has to match the field's
// real width: m_Flags is a single byte and therefore TYPE_U8. The row with a null name ends the
// table.
const CProperty        CAttackDamage::m_MemberProperties[] = {
           {"D", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Amount)), nullptr},
           {"R", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Radius)), nullptr},
           {"H", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Height)), nullptr},
           {"p", CProperty::TYPE_INT, int(offsetof(CAttackDamage, m_Kind)), nullptr},
           {"X", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Offset.x)), nullptr},
           {"Y", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Offset.y)), nullptr},
           {"Z", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Offset.z)), nullptr},
           {"T", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Duration)), nullptr},
           {"f", CProperty::TYPE_U8, int(offsetof(CAttackDamage, m_Flags)), nullptr},
           {"nd", CProperty::TYPE_INT, int(offsetof(CAttackDamage, m_ND)), nullptr},
           {"nb", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_NB)), nullptr},
           {"nt", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_NT)), nullptr},
           {"rt", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_RT)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CAttackDamage::ParseProperty(CTextFileParser& parser)
{
    // A tag that is not in the table leaves the record as it was. The corrections below run after
    // every tag that is, whichever field it filled.
    if (!parser.GetProperty(this, m_MemberProperties))
        return false;
    if (m_Radius <= 0.0f)
        m_Radius = 0.5f;
    if (m_Kind > KIND_LAST)
        m_Kind = KIND_LAST;
    // A negative kind would shift the attack mask by a negative count.
    if (m_Kind < 0)
        m_Kind = 0;
    return true;
}

namespace
{
CAttackDamagers* DamagersOf(const CActor& actor)
{
    // Null for an actor without a level or in a level of another class. The searches then still
    // strike but remember no victims, and ApplyAttack drops the lasting part of the volume.
    CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(actor.m_pLevel);
    return level ? level->m_pAttackDamagers : nullptr;
}

float ScaledCentreHeight(const CActor& actor)
{
    // The offset grows with the actor: 0.9 at a vertical scale of 2 raises the volume by 1.8.
    // Without type information it is not raised at all.
    return actor.m_pTypeInfo ? actor.m_pTypeInfo->m_GroundOffset * actor.m_Scale.y : 0.0f;
}

// The masks of two actors let them meet: the attacker's type is not one the
// victim excludes and is one it collides with, and the other way round.
bool MayCollide(const CActor& attacker, const CActor& victim)
{
    const u32 attackerType = u32(attacker.m_TypeFlags);
    const u32 victimType   = u32(victim.m_TypeFlags);
    // Masking with 17 looks at two bits together, and the result must be exactly PUBLIC_COLLIDES.
    // The victim's type is held only against the attacker's ignore mask; the attacker's solid and
    // ghost masks are not consulted.
    return (attacker.m_PublicSettings & 17) == CActor::PUBLIC_COLLIDES && !(attackerType & victim.m_IgnoreMask) &&
           (attackerType & (victim.m_SolidMask | victim.m_GhostMask)) && !(victimType & attacker.m_IgnoreMask);
}

// The level holds the hit being processed while its damage is delivered.
class CCurrentCollision
{
public:
    CCurrentCollision(CLevel* level, const CCollision& c) : m_pLevel(level)
    {
        if (m_pLevel)
        {
            // The previous pointer is kept because handling damage can start another attack, whose
            // own delivery nests inside this one. Restoring it also keeps the level from pointing
            // at a hit record that lived on a finished search's stack.
            m_pSaved                      = m_pLevel->m_pCurrentCollision;
            m_pLevel->m_pCurrentCollision = &c;
        }
    }
    ~CCurrentCollision()
    {
        if (m_pLevel)
            m_pLevel->m_pCurrentCollision = m_pSaved;
    }

private:
    CLevel*           m_pLevel;
    const CCollision* m_pSaved = nullptr;
};
} // namespace

void CAttackDamage::ApplyAttack(CActor& attacker) const
{
    // Leaves before the duration is looked at, so such an attacker registers no lasting volume
    // either.
    if (attacker.m_PublicSettings & ATTACKER_NO_DAMAGE)
        return;
    vector3           position;
    const CCollision* current = attacker.m_pLevel ? attacker.m_pLevel->m_pCurrentCollision : nullptr;
    // The contact point exists only while a hit is being delivered. At other times the flag has no
    // effect and the offset, turned into the attacker's direction, is used.
    if ((m_Flags & FLAG_AT_COLLISION) && current)
        position = current->m_Contact.m_Point;
    else
        position =
            attacker.m_Position + attacker.WorldDirection(m_Offset) + vector3(0.0f, ScaledCentreHeight(attacker), 0.0f);

    // The enemy flag is tested first and wins when both flags are set; CAttackDamagers::Update
    // keeps the same order.
    if (m_Flags & FLAG_ENEMY_ATTACK)
        ApplyEnemyAttack(attacker, position, m_Radius, m_Height);
    else if (m_Flags & FLAG_BOXER_ATTACK)
    {
        if (CBoxerAI* boxer = ActorAs<CBoxerAI>(&attacker))
            ApplyBoxerAttack(*boxer, position, m_Radius, m_Height, nullptr);
        else
            GameServices::LogWarning("Attack damage with boxer damage type but no boxer to use.");
    }
    else
    {
        CPlayer* player = ActorAs<CPlayer>(&attacker);
        if (!player && attacker.m_pLevel)
            player = ActorAs<CPlayer>(attacker.m_pLevel->Player(0));
        if (player)
            ApplyPlayerAttack(*player, position, m_Radius, m_Height, nullptr);
        else
            GameServices::LogWarning("Attack damage with player damage type but no player to use.");
    }

    // Added after the first strike, so victims just recorded are already known when the volume is
    // next updated. The bookkeeping keeps the bare pointer to this record, which must therefore
    // outlive the entry.
    if (m_Duration > 0.0f)
        if (CAttackDamagers* damagers = DamagersOf(attacker))
            damagers->Add(&attacker, this, position);
}

bool CAttackDamage::Strikes(const CActor& victim, const vector3& centre, float radius, float height, bool cylinder,
                            CCollision& c) const
{
    vector3   point;
    const int part = cylinder
                         ? victim.ClosestPartWhichIntersectsCylinder(point, centre, radius, height, YAxis, PART_MASK)
                         : victim.ClosestPartWhichIntersectsSphere(point, centre, radius, PART_MASK);
    if (part < 0)
        return false;
    // The caller's record is uninitialised, so it is cleared before the three known fields are
    // set; on a miss it stays untouched. The contact is the centre of the volume, not the point
    // the part search returned.
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    c.m_Target          = &victim;
    c.m_TargetPartIndex = s8(part);
    c.m_Contact.m_Point = centre;
    return true;
}

void CAttackDamage::ApplyPlayerAttack(CPlayer& player, const vector3& position, float radius, float height,
                                      CQuickActorVector* candidates) const
{
    // Declared outside the block because candidates may point to it for the rest of the function.
    CQuickVectorN<CActor*, CANDIDATES> own;
    if (!candidates)
    {
        if (!player.m_pLevel)
            return;
        // A cube around the sphere: radius 0.5 at (2, 1, 0) gives (1.5, 0.5, -0.5) to (2.5, 1.5,
        // 0.5).
        Intersection::CBox box;
        box.m_Min = position - vector3(radius, radius, radius);
        box.m_Max = position + vector3(radius, radius, radius);
        player.m_pLevel->ListCollidingActors(own, box, 1);
        candidates = &own;
    }
    CAttackDamagers* damagers = DamagersOf(player);
    for (CActor* victim : *candidates)
    {
        if (!victim || victim == &player)
            continue;
        if ((victim->m_PublicSettings & 17) != CActor::PUBLIC_COLLIDES || (victim->m_TypeFlags & VICTIM_NOT_STRUCK))
            continue;
        // A cheap test ahead of the part search, on squared lengths to spare a root. Radius 0.5
        // and bounding radius 1 reach 1.5, so a squared distance of 2.25 or more is out. It
        // matters for a list passed in, which was gathered for all lasting volumes and not just
        // this one.
        const float reach = radius + victim->m_BoundingRadius;
        if ((victim->m_Position - position).LengthSquared() >= reach * reach)
            continue;
        if (!MayCollide(player, *victim))
            continue;
        if (damagers && damagers->WasRecentVictim(*victim, player))
            continue;
        CCollision c;
        // Only a tall victim is tested against the cylinder; others get the sphere even when the
        // record has a height.
        if (!Strikes(*victim, position, radius, height, height != 0.0f && (victim->m_TypeFlags & VICTIM_TALL), c))
            continue;
        HandleSuccessfulAttackByPlayer(player, *victim, c);
        if (damagers)
            damagers->AddRecentVictim(*victim, player);
    }
}

void CAttackDamage::ApplyBoxerAttack(CBoxerAI& boxer, const vector3& position, float radius, float height,
                                     CQuickActorVector*) const
{
    // The opponent is the sole candidate, so the list passed in is not read.
    CActor* victim = boxer.GetOpponent();
    if (!victim || victim == &boxer)
        return;
    if ((victim->m_PublicSettings & 17) != CActor::PUBLIC_COLLIDES || (victim->m_TypeFlags & VICTIM_NOT_STRUCK))
        return;
    const float reach = radius + victim->m_BoundingRadius;
    if ((victim->m_Position - position).LengthSquared() >= reach * reach || !MayCollide(boxer, *victim))
        return;
    CAttackDamagers* damagers = DamagersOf(boxer);
    if (damagers && damagers->WasRecentVictim(*victim, boxer))
        return;
    CCollision c;
    if (!Strikes(*victim, position, radius, height, height != 0.0f && (victim->m_TypeFlags & VICTIM_TALL), c))
        return;
    HandleSuccessfulAttackByBoxer(boxer, *victim, c);
    if (damagers)
        damagers->AddRecentVictim(*victim, boxer);
}

void CAttackDamage::ApplyEnemyAttack(CActor& attacker, const vector3& position, float radius, float height) const
{
    CLevel* level = attacker.m_pLevel;
    if (!level)
        return;
    CAttackDamagers* damagers = DamagersOf(attacker);
    for (int i = 0; i < level->PlayerCount(); ++i)
    {
        // Players are taken from the level directly, with no distance or mask test before the part
        // search. Any height other than 0 means a cylinder here, whatever the victim's type.
        CActor* player = level->Player(i);
        if (!player || (damagers && damagers->WasRecentVictim(*player, attacker)))
            continue;
        CCollision c;
        if (!Strikes(*player, position, radius, height, height != 0.0f, c))
            continue;
        HandleSuccessfulAttackByEnemy(attacker, *player, c);
        if (damagers)
            damagers->AddRecentVictim(*player, attacker);
    }
}

void CAttackDamage::Deliver(CActor& attacker, CActor& victim, const CCollision& c, float amount, bool byPlayer) const
{
    // Stays in force until the function returns, so the level shows this hit during the damage and
    // during both causes.
    CCurrentCollision current(attacker.m_pLevel, c);
    const float       before = CActorHealth::Health(victim);
    CDamageInfo       info(amount, m_Kind, &attacker, nullptr);
    info.m_pCollision = &c;
    victim.HandleDamage(info, 1);
    const float after = CActorHealth::Health(victim);
    bool        hurt  = after < before;
    // A hit by a player on something without enemy AI counts as hurting it even if no health was
    // lost, provided it is still alive. Otherwise health must drop, as from 100 to 70.
    if (byPlayer && !ActorAs<CBaseEnemyAI>(&victim) && after > 0.0f)
        hurt = true;
    // The kind becomes a single bit, kind 3 giving 8, so that it can be tested against a mask of
    // kinds.
    const CAttackDamageCause::CDetails details(u16(1u << m_Kind), &attacker, &victim, hurt);
    attacker.HandleCause(CAUSE_ATTACK_DAMAGE, &victim, &details);
    victim.HandleCause(CAUSE_ATTACK_DAMAGE, &attacker, &details);
}

void CAttackDamage::HandleSuccessfulAttackByPlayer(CPlayer& player, CActor& victim, const CCollision& c) const
{
    float amount = m_Amount;
    // A base amount of 10 against a multiplier of 1.5 delivers 15; a victim that is no CBadguy
    // takes the amount unchanged.
    if (const CBadguy* badguy = ActorAs<CBadguy>(&victim))
        amount *= badguy->m_MeleeDamageMultiplier;
    Deliver(player, victim, c, amount, true);
}

void CAttackDamage::HandleSuccessfulAttackByEnemy(CActor& attacker, CActor& victim, const CCollision& c) const
{
    Deliver(attacker, victim, c, m_Amount, false);
}

void CAttackDamage::HandleSuccessfulAttackByBoxer(CActor& attacker, CActor& victim, const CCollision& c) const
{
    Deliver(attacker, victim, c, m_Amount, false);
}
