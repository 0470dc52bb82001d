/*
 * Carries out scripted events that strike with an attack record, move an actor in one step or give
 * the boxer an order. The attack and teleport events hand their properties to an embedded record,
 * m_Attack or m_Move, which also does the main work in Apply; the boxer and ammo events read
 * theirs through property tables. An attack can be fired by an actor or by a particle, and the two
 * Apply overloads differ in how they find the attacker.
 */
#include "assembly/events/DamageEvents.h"

#include "ai/AttackingEnemyAI.h"
#include "assembly/events/GameEventParsing.h"
#include "data/GameServices.h"
#include "enemies/BoxerAI.h"
#include "game/level/Level.h"
#include "links/LinkServices.h"
#include "particles/Particle.h"
#include "rules/ActorAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToDoBoxerAction::m_MemberProperties[] = {
           GAME_EVENT_PROPERTY(CLinkEventToDoBoxerAction, "BA", TYPE_INT, m_Action),
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToDecrementAmmo::m_MemberProperties[] = {
    GAME_EVENT_PROPERTY(CLinkEventToDecrementAmmo, "Amnt", TYPE_INT, m_Amount),
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

// ---- Attack damage --------------------------------------------------------------------

CLinkEvent* CLinkEventToApplyAttackDamage::Make() { return new CLinkEventToApplyAttackDamage; }

bool CLinkEventToApplyAttackDamage::ParseProperty(CTextFileParser& parser)
{
    // The attack record gets the first look at a property, and the base class sees only what the
    // record did not take.
    return m_Attack.ParseProperty(parser) || CGameEvent::ParseProperty(parser);
}

void CLinkEventToApplyAttackDamage::Apply(CActor*, CActor* source, CActor*) const
{
    // This only warns; the attack below still goes ahead.
    if (m_HotPointIndex >= 0)
        GameServices::LogWarning("Attack damage event is not allowed on hot-point");
    if (!source)
        return;
    // The source is the attacker here, and the target argument is ignored. An attacking enemy also
    // fires a bullet, after the attack has been applied.
    m_Attack.ApplyAttack(*source);
    if (CAttackingEnemyAI* enemy = ActorAs<CAttackingEnemyAI>(source))
        enemy->SpawnBullet(-1, CAIWeapon::HAND_BOTH);
}

void CLinkEventToApplyAttackDamage::Apply(CParticle* particle) const
{
    if (!particle)
        return;
    CActor* attacker = particle->GetActorFromRoot();
    // Without a root actor, player 0 of the particle's level is credited with the attack, unless
    // FLAG_NO_PLAYER forbids it. If that finds nobody either, no attack happens.
    if (!attacker && !(m_Attack.m_Flags & CAttackDamage::FLAG_NO_PLAYER) && particle->Level())
        attacker = particle->Level()->Player(0);
    if (attacker)
        m_Attack.ApplyAttack(*attacker);
}

// ---- Teleport -----------------------------------------------------------------------------

CLinkEvent* CLinkEventToTeleport::Make() { return new CLinkEventToTeleport; }

bool CLinkEventToTeleport::ParseProperty(CTextFileParser& parser)
{
    return m_Move.ParseProperty(parser) || CGameEvent::ParseProperty(parser);
}

void CLinkEventToTeleport::Apply(CActor* other, CActor* source, CActor* target) const
{
    NarrateLink(target, "Move");
    CActor* mover     = nullptr;
    CActor* reference = nullptr;
    // GetActors picks the two roles from the three actors. Both start as null, so nothing moves
    // unless it names a mover.
    m_Move.GetActors(mover, reference, other, source, target);
    if (mover)
        mover->SetPosition(m_Move.Destination(*mover, reference, -1));
}

// ---- Boxer action -------------------------------------------------------------------------

CLinkEvent* CLinkEventToDoBoxerAction::Make() { return new CLinkEventToDoBoxerAction; }
bool CLinkEventToDoBoxerAction::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToDoBoxerAction::Apply(CActor*, CActor*, CActor* target) const
{
    CBoxerAI* boxer = ActorAs<CBoxerAI>(target);
    if (!boxer)
    {
        GameServices::LogWarning("Boxer action on non-boxer actor");
        return;
    }
    if (m_Action < 0 || m_Action > 10)
    {
        GameServices::LogWarning("Invalid boxer action");
        return;
    }
    // The scripts number the last two the other way round.
    const int action = m_Action == 9 ? 10 : m_Action == 10 ? 9 : m_Action;
    // The range check has to come before the cast to the enum. Script value 9 is passed on as 10
    // and 10 as 9, while the default 5 goes through unchanged.
    boxer->DoBoxerAction((CBoxerAI::eBoxerAction)action);
}

// ---- Decrement ammo -----------------------------------------------------------------------

CLinkEvent* CLinkEventToDecrementAmmo::Make() { return new CLinkEventToDecrementAmmo; }
bool CLinkEventToDecrementAmmo::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }
