/*
 * Moves the level's clock by an amount or sets parts of it, then has the level trigger clock
 * events. The level comes from the source actor, so without a source or its level nothing happens.
 * The time from before the change is passed along with the trigger call.
 */
#include "links/events/TimeOfDayEvent.h"

#include "actors/Actor.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToChangeTimeOfDay::m_MemberProperties[] = {
           {"A", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeTimeOfDay, m_Action)), nullptr},
           {"D", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeTimeOfDay, m_Days)), nullptr},
           {"H", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeTimeOfDay, m_Hours)), nullptr},
           {"M", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeTimeOfDay, m_Minutes)), nullptr},
           {"S", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToChangeTimeOfDay, m_Seconds)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLinkEventToChangeTimeOfDay::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeTimeOfDay::Apply(CActor*, CActor* source, CActor*) const
{
    CLevel* level = source ? source->m_pLevel : nullptr;
    if (!level || (m_Action != ACTION_ADD && m_Action != ACTION_SET))
        return;
    CGeneralClock&          clock    = level->Clock();
    // This must be a copy taken before any change, since the clock is modified in place below.
    const CGeneralClockTime previous = clock.m_Time;
    if (m_Action == ACTION_ADD)
    {
        NarrateLink(nullptr, "Time of day: add");
        // Each unit carries into the larger ones; negative values subtract.
        if (m_Days)
            clock.AddDays(m_Days);
        if (m_Hours)
            clock.AddHours(m_Hours);
        if (m_Minutes)
            clock.AddMinutes(m_Minutes);
        if (m_Seconds != 0.0f)
            clock.AddSeconds(m_Seconds);
    }
    else
    {
        NarrateLink(nullptr, "Time of day: set");
        // A unit of 0 is left as it is.
        if (m_Days > 0)
            clock.SetDays(m_Days);
        if (m_Hours > 0)
            clock.SetHours(m_Hours);
        if (m_Minutes > 0)
            clock.SetMinutes(m_Minutes);
        if (m_Seconds > 0.0f)
            clock.SetSeconds(m_Seconds);
    }
    // Called for both actions, even when every unit was 0 and the time did not move.
    level->TriggerClockEvents(&previous);
}
