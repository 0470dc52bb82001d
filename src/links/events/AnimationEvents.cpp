/*
 * Reads and fires the link events that play or stop a performance group or a cinema by name, plus
 * one that only narrates. ParseProperty fills an event's fields from the data text, and the const
 * Apply later acts on them without changing them. The level is reached only through the target, so
 * with no target, or a target whose level is null, a play or stop still calls NarrateLink but
 * starts and stops nothing.
 */
#include "links/events/AnimationEvents.h"

#include "actors/Actor.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// GetProperty is given no row count, so the row with the null key has to stay last. The offsets
// hold for this class alone, so the table must be paired with an object of this type.
const CProperty        CPerformanceGroupLinkEvent::m_MemberProperties[] = {
           {"Name", CProperty::TYPE_STRING, int(offsetof(CPerformanceGroupLinkEvent, m_Name)), nullptr},
           {"A", CProperty::TYPE_INT, int(offsetof(CPerformanceGroupLinkEvent, m_Action)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CCinemaLinkEvent::m_MemberProperties[] = {
    {"Name", CProperty::TYPE_STRING, int(offsetof(CCinemaLinkEvent, m_Name)), nullptr},
    {"A", CProperty::TYPE_INT, int(offsetof(CCinemaLinkEvent, m_Action)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CPerformanceGroupLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CPerformanceGroupLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CLevel* level = target ? target->m_pLevel : nullptr;
    // An action other than 0 or 1 fails both tests, so nothing is narrated and the level is left
    // alone.
    if (m_Action == ACTION_PLAY)
    {
        NarrateLink(target, "Perf. group: play %s", m_Name.c_str());
        if (level)
            level->PlayPerformanceGroup(m_Name.c_str());
    }
    else if (m_Action == ACTION_STOP)
    {
        NarrateLink(target, "Perf. group: stop %s", m_Name.c_str());
        if (level)
            level->StopPerformanceGroup(m_Name.c_str());
    }
}

bool CCinemaLinkEvent::ParseProperty(CTextFileParser& p)
{
    // The table is tried first, and || passes a key to the base class only when no row took it.
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CCinemaLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CLevel* level = target ? target->m_pLevel : nullptr;
    // The cinema event shares the performance group's action values, so renumbering that enum
    // changes how "A" is read here too.
    if (m_Action == CPerformanceGroupLinkEvent::ACTION_PLAY)
    {
        // Playing hands the target to the level along with the name, while stopping goes by name
        // alone.
        NarrateLink(target, "Play Cinema: %s", m_Name.c_str());
        if (level)
            level->PlayCinema(m_Name.c_str(), target);
    }
    else if (m_Action == CPerformanceGroupLinkEvent::ACTION_STOP)
    {
        NarrateLink(target, "Stop Cinema: %s", m_Name.c_str());
        if (level)
            level->StopCinema(m_Name.c_str());
    }
}

bool CLinkEventToGotoAnimationFrame::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetFloat(p, "Time", m_Time) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToGotoAnimationFrame::Apply(CActor*, CActor*, CActor* target) const { NarrateLink(target, "Animation"); }
