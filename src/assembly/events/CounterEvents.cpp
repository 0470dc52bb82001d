/*
 * Carries out scripted events that start and end counter windows and slow motion, and that drive
 * the counter indicator on the player's HUD. Make creates an empty event, ParseProperty fills the
 * fields listed in its property table, and Apply later acts on those fields without changing them.
 * The counter events call handlers on the player, the target enemy and the boxer, so start and end
 * must address the same three. Slow motion is instead shared state: two fields of g_CorvaneGame
 * that the start event sets and the end event resets.
 */
#include "assembly/events/CounterEvents.h"

#include "assembly/CorvaneGame.h"
#include "assembly/events/GameEventParsing.h"
#include "data/GameServices.h"
#include "enemies/BoxerAI.h"
#include "enemies/common/Badguy.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "rules/ActorAs.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW GAME_EVENT_PROPERTY
// The offsetof warning is off around these tables because the event classes have virtual functions
// and so are not standard-layout types. A null row closes each table.
const CProperty CLinkEventToStartCounter::m_MemberProperties[] = {
    ROW(CLinkEventToStartCounter, "MInt", TYPE_BOOL, m_ModeInterrupt),
    ROW(CLinkEventToStartCounter, "Dura", TYPE_FLOAT, m_Duration),
    ROW(CLinkEventToStartCounter, "PMod", TYPE_STRING, m_PlayerMode),
    ROW(CLinkEventToStartCounter, "EMod", TYPE_STRING, m_EnemyMode),
    ROW(CLinkEventToStartCounter, "NAmo", TYPE_BOOL, m_NoAmmo),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToShowCounterIndicator::m_MemberProperties[] = {
    ROW(CLinkEventToShowCounterIndicator, "stat", TYPE_BOOL, m_State),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToStartSlowMo::m_MemberProperties[] = {
    ROW(CLinkEventToStartSlowMo, "SLMS", TYPE_FLOAT, m_TimeScale),
    ROW(CLinkEventToStartSlowMo, "SLMT", TYPE_FLOAT, m_Time),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

CLinkEvent* CLinkEventToStartCounter::Make() { return new CLinkEventToStartCounter; }
bool CLinkEventToStartCounter::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToStartCounter::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // The target is the enemy being countered. The player comes from the target's level and is
    // told first, whatever kind of actor the target is.
    if (CPlayer* player = CObjectInlineGlobalList<CPlayer>::First(target->m_pLevel))
        player->HandleCounterOpportunity(target, m_Duration, m_PlayerMode.c_str(), m_EnemyMode.c_str(), m_NoAmmo);
    if (CBadguy* badguy = ActorAs<CBadguy>(target))
    {
        // Mode interrupt wins over the duration, and it defaults to 1. An event that gives only a
        // duration of 2.0 therefore still passes 1; it takes "MInt" 0 as well to pass 0.
        if (m_ModeInterrupt)
            badguy->HandleCounterOpportunity(1);
        else if (m_Duration > 0.0f)
            badguy->HandleCounterOpportunity(0);
        else
            GameServices::LogWarning("Counter start event needs duration or mode interrupt");
    }
    if (CBoxerAI* boxer = ActorAs<CBoxerAI>(target))
        boxer->HandleCounterOpportunity();
}

CLinkEvent* CLinkEventToEndCounter::Make() { return new CLinkEventToEndCounter; }

void CLinkEventToEndCounter::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    if (CPlayer* player = CObjectInlineGlobalList<CPlayer>::First(target->m_pLevel))
        player->HandleCounterCancel(target);
    if (CBadguy* badguy = ActorAs<CBadguy>(target))
        badguy->HandleCounterCancel();
    if (CBoxerAI* boxer = ActorAs<CBoxerAI>(target))
        boxer->HandleCounterCancel();
}

CLinkEvent* CLinkEventToShowCounterIndicator::Make() { return new CLinkEventToShowCounterIndicator; }
bool        CLinkEventToShowCounterIndicator::ParseProperty(CTextFileParser& parser)
{
    return ParseGameEventProperty(*this, parser);
}

void CLinkEventToShowCounterIndicator::Apply(CActor*, CActor*, CActor* target) const
{
    // The target serves only to find the level, and the indicator belongs to that level's player
    // 0. A missing target, level, player or HUD ends the event quietly.
    CPlayer* player = target && target->m_pLevel ? ActorAs<CPlayer>(target->m_pLevel->Player(0)) : nullptr;
    if (CPlayerHUD* hud = player ? player->HUD() : nullptr)
        hud->ShowCounterIndicator(m_State);
}

CLinkEvent* CLinkEventToStartSlowMo::Make() { return new CLinkEventToStartSlowMo; }
bool CLinkEventToStartSlowMo::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToStartSlowMo::Apply(CActor*, CActor*, CActor* target) const
{
    if (g_CorvaneGame)
    {
        // A second start overwrites both values, so times do not add up.
        g_CorvaneGame->m_SlowMotionTimeScale = m_TimeScale;
        g_CorvaneGame->m_SlowMotionTimeLeft  = m_Time;
    }
    if (CPlayer* player = ActorAs<CPlayer>(target))
        player->HandleCause(CAUSE_SLOW_MOTION_STARTED, player, nullptr);
}

CLinkEvent* CLinkEventToEndSlowMo::Make() { return new CLinkEventToEndSlowMo; }

void CLinkEventToEndSlowMo::Apply(CActor*, CActor*, CActor* target) const
{
    if (g_CorvaneGame)
    {
        // Scale and remaining time are reset together, which leaves nothing of an earlier start
        // event's settings.
        g_CorvaneGame->m_SlowMotionTimeScale = 1.0f;
        g_CorvaneGame->m_SlowMotionTimeLeft  = 0.0f;
    }
    if (CPlayer* player = ActorAs<CPlayer>(target))
        player->HandleCause(CAUSE_SLOW_MOTION_ENDED, player, nullptr);
}
