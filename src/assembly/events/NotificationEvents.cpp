/*
 * Turns one number from a level script into a call on a particular kind of character.
 * ParseProperty stores the number and Apply switches on it, casting the actor to the class the
 * notification is meant for. NEW_ATTACK works on the target, the weapon, grenade and laser cases
 * work on the source, and ADD_BACKUP needs both. An actor of the wrong class gives a warning in
 * the backup and boss cases but is passed over silently for the laser.
 */
#include "assembly/events/NotificationEvents.h"

#include "assembly/AttackDamagers.h"
#include "assembly/events/GameEventParsing.h"
#include "data/GameServices.h"
#include "enemies/BoxerAI.h"
#include "enemies/bosses/RhosaBoss.h"
#include "enemies/factions/HalvekSniper.h"
#include "enemies/factions/KessaGuard.h"
#include "enemies/factions/LawGuard.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CPlayerOrEnemyNotificationLinkEvent::m_MemberProperties[] = {
           GAME_EVENT_PROPERTY(CPlayerOrEnemyNotificationLinkEvent, "N", TYPE_INT, m_Notification),
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

CLinkEvent* CPlayerOrEnemyNotificationLinkEvent::Make() { return new CPlayerOrEnemyNotificationLinkEvent; }
bool        CPlayerOrEnemyNotificationLinkEvent::ParseProperty(CTextFileParser& parser)
{
    return ParseGameEventProperty(*this, parser);
}

namespace
{
// The two casts are independent, so supporting another class with a laser means adding another
// test here.
void ShowLaser(CActor* actor, int show)
{
    if (CKessaGuard* guard = ActorAs<CKessaGuard>(actor))
        guard->SetShowLaser(show);
    if (CHalvekSniper* sniper = ActorAs<CHalvekSniper>(actor))
        sniper->SetShowLaser(show);
}
} // namespace

void CPlayerOrEnemyNotificationLinkEvent::Apply(CActor*, CActor* source, CActor* target) const
{
    // Cast once for the three boss cases. A null result is normal for the other notifications and
    // only leads to a warning inside those three.
    CRhosaBoss* boss = ActorAs<CRhosaBoss>(source);
    switch (m_Notification)
    {
    case NEW_ATTACK:
    {
        // Without a level there is no bookkeeping to start the attack in.
        if (!target || !target->m_pLevel)
            return;
        CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(target->m_pLevel);
        // A level of another kind only skips this step; the boxing check below still runs.
        if (level && level->m_pAttackDamagers)
            level->m_pAttackDamagers->StartNewAttack(*target);
        CBoxerAI* boxer = ActorAs<CBoxerAI>(target);
        // The target is the one attacking, so it is the opponent who gets the chance to block.
        if (boxer && boxer->HasOpponent())
            boxer->GetOpponent()->HandleBlockOpportunity();
        return;
    }
    case ADD_BACKUP:
        if (CLawGuard* guard = ActorAs<CLawGuard>(source))
        {
            // The source is the guard who receives the backup and the target is the actor being
            // added.
            if (!guard->AddBackupActor(target))
                GameServices::LogWarning("Backup not added");
        }
        else
            GameServices::LogWarning("Backup added to invalid actor");
        return;
    case SWITCH_WEAPON:
        if (boss)
            boss->SwitchWeapon();
        else
            GameServices::LogWarning("'Rhosa Boss change Weapon' Notifiy event called on non-Rhosa actor");
        return;
    case HIDE_WEAPON:
        if (boss)
            boss->HideWeapon();
        else
            GameServices::LogWarning("'Rhosa Boss Drop Weapon' Notifiy event called on non-Rhosa actor");
        return;
    case THROW_GRENADE:
        if (boss)
            boss->SetState((int)CRhosaBoss::STATE_GRENADE);
        else
            GameServices::LogWarning("'Rhosa Boss Grenade' Notifiy event called on non-Rhosa actor");
        return;
    case LASER_SIGHT_ON:
        ShowLaser(source, 1);
        return;
    case LASER_SIGHT_OFF:
        ShowLaser(source, 0);
        return;
    default:
        // The script's number is not limited when parsed, so a value outside 0 to 6, such as 7,
        // ends here.
        GameServices::LogWarning("Unrecognized notification message type %d", m_Notification);
        return;
    }
}
