/*
 * Applies weapon and turret orders from links to the link's target. Each event casts the target
 * with ActorAs and does nothing to an actor of the wrong kind, so one link can be aimed at mixed
 * targets. Events with parameters have them filled through their property tables by
 * ParseGameEventProperty before Apply reads them. Apply is const and keeps no state in the event:
 * the effects land on the enemy, player or turret, so an event can be applied repeatedly.
 */
#include "assembly/events/WeaponEvents.h"

#include "assembly/Turret.h"
#include "assembly/events/GameEventParsing.h"
#include "data/GameServices.h"
#include "enemies/bosses/RhosaBoss.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW GAME_EVENT_PROPERTY
// The two TYPE_BOOL rows fill s32 members, which Apply narrows to u8 when it hands them to the
// enemy.
const CProperty CLinkEventToShootObject::m_MemberProperties[] = {
    ROW(CLinkEventToShootObject, "ONam", TYPE_STRING, m_ObjectName),
    ROW(CLinkEventToShootObject, "Shot", TYPE_INT, m_Shots),
    ROW(CLinkEventToShootObject, "ATyp", TYPE_INT, m_AttackType),
    ROW(CLinkEventToShootObject, "BrkO", TYPE_BOOL, m_BreakOff),
    ROW(CLinkEventToShootObject, "Covr", TYPE_BOOL, m_Cover),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToFireEnemyWeapon::m_MemberProperties[] = {
    ROW(CLinkEventToFireEnemyWeapon, "Hand", TYPE_INT, m_Hand),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToDropEnemyWeapon::m_MemberProperties[] = {
    ROW(CLinkEventToDropEnemyWeapon, "Hand", TYPE_INT, m_Hand),
    ROW(CLinkEventToDropEnemyWeapon, "VelX", TYPE_FLOAT, m_Velocity.x),
    ROW(CLinkEventToDropEnemyWeapon, "VelY", TYPE_FLOAT, m_Velocity.y),
    ROW(CLinkEventToDropEnemyWeapon, "VelZ", TYPE_FLOAT, m_Velocity.z),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToChangeEnemyTurretType::m_MemberProperties[] = {
    ROW(CLinkEventToChangeEnemyTurretType, "Type", TYPE_INT, m_Type),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventTurret::m_MemberProperties[] = {
    ROW(CLinkEventTurret, "ET", TYPE_INT, m_EnemyTurretType),
    ROW(CLinkEventTurret, "TT", TYPE_INT, m_TurretType),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

// ---- Shoot object -------------------------------------------------------------------

CLinkEvent* CLinkEventToShootObject::Make() { return new CLinkEventToShootObject; }
bool CLinkEventToShootObject::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToShootObject::Apply(CActor*, CActor*, CActor* target) const
{
    CAttackingEnemyAI* enemy = ActorAs<CAttackingEnemyAI>(target);
    // The lookup needs an attacking enemy, its level and a non-empty name. A found object
    // therefore proves that enemy is not null, and the code after the check relies on that.
    CActor*            object =
        enemy && enemy->m_pLevel && !m_ObjectName.empty() ? enemy->m_pLevel->FindActor(m_ObjectName.c_str()) : nullptr;
    if (!object)
    {
        // Also logged when the target is not an attacking enemy, so the message does not prove
        // that the object is absent from the level.
        GameServices::LogWarning("Shoot at Object \"%s\" not found", m_ObjectName.c_str());
        return;
    }
    // The boss picks its own moment.
    if (CRhosaBoss* boss = ActorAs<CRhosaBoss>(enemy))
    {
        // For this boss only the object is stored; the shot count, break-off and cover settings
        // are not passed on, and its state is left alone.
        boss->m_pShootAtObject = object;
        return;
    }
    enemy->m_ShootAtTarget = object;
    // The count is narrowed to 16 bits, so it should stay within 32767; 40000 would arrive as
    // -25536.
    enemy->m_ShotLimit     = (s16)m_Shots;
    // The order matters: the object and the shot limit are in place when the state change runs,
    // while the two flags below are written after it and so override whatever value it leaves in
    // them.
    enemy->SetState((int)CAttackingEnemyAI::STATE_SHOOT_AT);
    enemy->m_BreakOff     = (u8)m_BreakOff;
    enemy->m_ShootAtCover = (u8)m_Cover;
}

// ---- Fire, drop, pick up --------------------------------------------------------------

CLinkEvent* CLinkEventToFireEnemyWeapon::Make() { return new CLinkEventToFireEnemyWeapon; }
bool        CLinkEventToFireEnemyWeapon::ParseProperty(CTextFileParser& parser)
{
    return ParseGameEventProperty(*this, parser);
}

void CLinkEventToFireEnemyWeapon::Apply(CActor*, CActor*, CActor* target) const
{
    // An enemy fires from the event's hot point with the chosen hand. The hand is cast to the enum
    // without a range check.
    if (CAttackingEnemyAI* enemy = ActorAs<CAttackingEnemyAI>(target))
        enemy->SpawnBullet(m_HotPointIndex, (CAIWeapon::eWeaponHand)m_Hand);
    // A player fires whatever weapon is current, as if fire had been pressed; hand and hot point
    // are ignored. With no current weapon of type CWeapon nothing happens.
    if (CPlayer* player = ActorAs<CPlayer>(target))
        if (CWeapon* weapon = ActorAs<CWeapon>(player->CurrentWeapon()))
            weapon->HandleFirePress();
}

CLinkEvent* CLinkEventToDropEnemyWeapon::Make() { return new CLinkEventToDropEnemyWeapon; }
bool        CLinkEventToDropEnemyWeapon::ParseProperty(CTextFileParser& parser)
{
    return ParseGameEventProperty(*this, parser);
}

void CLinkEventToDropEnemyWeapon::Apply(CActor*, CActor*, CActor* target) const
{
    // Both kinds of target get the same velocity, but the enemy takes the hand as an enum and the
    // player as a plain number.
    if (CAttackingEnemyAI* enemy = ActorAs<CAttackingEnemyAI>(target))
        enemy->DropWeapon((CAIWeapon::eWeaponHand)m_Hand, m_Velocity);
    if (CPlayer* player = ActorAs<CPlayer>(target))
        player->DropWeapon(m_Hand, m_Velocity);
}

CLinkEvent* CLinkEventToPickUpEnemyWeapon::Make() { return new CLinkEventToPickUpEnemyWeapon; }

void CLinkEventToPickUpEnemyWeapon::Apply(CActor*, CActor*, CActor* target) const
{
    // There is nothing to configure: the enemy's own method is told neither a weapon nor a hand.
    if (CAttackingEnemyAI* enemy = ActorAs<CAttackingEnemyAI>(target))
        enemy->PickUpWeapon();
}

// ---- Turrets ----------------------------------------------------------------------------

CLinkEvent* CLinkEventToChangeEnemyTurretType::Make() { return new CLinkEventToChangeEnemyTurretType; }
bool        CLinkEventToChangeEnemyTurretType::ParseProperty(CTextFileParser& parser)
{
    return ParseGameEventProperty(*this, parser);
}

void CLinkEventToChangeEnemyTurretType::Apply(CActor*, CActor*, CActor* target) const
{
    // The number goes through unchanged, so the default 0 is applied as type 0. This differs from
    // CLinkEventTurret, where 0 means no change.
    if (CTurret* turret = ActorAs<CTurret>(target))
        turret->SetEnemyTurretType(m_Type);
}

CLinkEvent* CLinkEventTurret::Make() { return new CLinkEventTurret; }
bool        CLinkEventTurret::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventTurret::Apply(CActor*, CActor*, CActor* target) const
{
    CTurret* turret = ActorAs<CTurret>(target);
    if (!turret)
        return;
    // The stored number is one above the real type, which leaves 0 free to mean "keep". With "TT"
    // 1 and "ET" 0 the turret type becomes 0 and the enemy turret type stays as it was; "TT" 3
    // gives type 2.
    if (m_TurretType != 0)
        turret->SetTurretType(m_TurretType - 1);
    if (m_EnemyTurretType != 0)
        turret->SetEnemyTurretType(m_EnemyTurretType - 1);
}
