/*
 * Carries out link events that act on an actor's life: removing or introducing it, setting its
 * timer, resetting it, changing its mode or mesh, or triggering a named cause on it. Settings
 * arrive through ParseProperty, mostly by tables that map a key to a member's offset, and unknown
 * keys go on to the base class. The Apply methods that take actors do nothing without a target and
 * narrate what they do. They are const, so the same event can be applied again; only the warning
 * budgets for mode changes are used up.
 */
#include "links/events/ActorLifeEvents.h"

#include "actors/Actor.h"
#include "actors/ActorLinks.h"
#include "actors/ActorMode.h"
#include "actors/ActorTimers.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/events/TargetAs.h"
#include "particles/Particle.h"
#include "world/Portal.h"

#include <cstddef>

// Member offsets of events, which have virtual functions: the layout is fixed
// and the table reader adds them to the event's address.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CTimerLinkEvent::m_MemberProperties[] = {
           {"A", CProperty::TYPE_INT, int(offsetof(CTimerLinkEvent, m_Action)), nullptr},
           {nullptr, 0, 0, nullptr},
};
// The entry with a null name closes the table, so new keys must go before it.
const CProperty CLinkEventToReset::m_MemberProperties[] = {
    {"f", CProperty::TYPE_INT, int(offsetof(CLinkEventToReset, m_Flags)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToChangeMode::m_MemberProperties[] = {
    {"SpTa", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeMode, m_SpecialTarget)), nullptr},
    {"Old", CProperty::TYPE_STRING, int(offsetof(CLinkEventToChangeMode, m_OldMode)), nullptr},
    {"New", CProperty::TYPE_STRING, int(offsetof(CLinkEventToChangeMode, m_NewMode)), nullptr},
    {"UseP", CProperty::TYPE_BOOL, int(offsetof(CLinkEventToChangeMode, m_UseParentMode)), nullptr},
    {"DefM", CProperty::TYPE_STRING, int(offsetof(CLinkEventToChangeMode, m_DefaultMode)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToTriggerName::m_MemberProperties[] = {
    {"Name", CProperty::TYPE_STRING, int(offsetof(CLinkEventToTriggerName, m_Name)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

void CLinkEventToDestroy::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Remove");
    // Portals are refused with a warning, and this must be checked before End is called on the
    // target.
    if (TargetAs<CPortal>(target))
    {
        GameServices::LogWarning("You must not remove a portal from a level: %s", target->IdText());
        return;
    }
    target->End();
}

// The particle form narrates only when particle narration is switched on. A null particle may
// still be narrated but is otherwise ignored.
void CLinkEventToDestroy::Apply(CParticle* particle) const
{
    if (DebugSettings::Narrative.m_Particles)
        NarrateLink(nullptr, "Remove (particle)");
    if (particle)
        particle->Kill();
}

void CLinkEventToIntroduce::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!target)
        return;
    // A missing source is narrated as an empty name, yet the message is still sent with the null
    // source.
    NarrateLink(target, "Introduce from %s", source ? source->IdText() : "");
    CActor::SendMessageFrom(source, target, 2, nullptr, nullptr);
}

bool CTimerLinkEvent::ParseProperty(CTextFileParser& p)
{
    // "T" has its own reader ahead of the table, so it is not listed among the member properties.
    return LinkKeywords::GetFloat(p, "T", m_Time) || p.GetProperty(this, m_MemberProperties) ||
           CLinkEvent::ParseProperty(p);
}

void CTimerLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    CActorTimers* timers  = CActorTimers::AddTimers(*target);
    const float   current = timers->m_Timer;
    float         value   = current;
    // A set to 0 or an over-large subtraction fires at the next update
    // rather than stopping the timer.
    switch (m_Action)
    {
    case ACTION_SET:
        value = m_Time > 0.0001f ? m_Time : 0.0001f;
        NarrateLink(target, "Timer set-> %6.2f", double(value));
        break;
    case ACTION_RESET:
        // Writes a true 0, without the small floor that the set and subtract actions use to keep
        // the timer running.
        value = 0.0f;
        NarrateLink(target, "Timer reset-> %6.2f", double(value));
        break;
    case ACTION_ADD:
        value = current + m_Time;
        NarrateLink(target, "Timer add-> %6.2f", double(value));
        break;
    case ACTION_SUBTRACT:
        // With 2 seconds left, subtracting 5 would give -3, so the floor of 0.0001 is stored
        // instead.
        value = current - m_Time > 0.0001f ? current - m_Time : 0.0001f;
        NarrateLink(target, "Timer sub.-> %6.2f", double(value));
        break;
    case ACTION_AT_LEAST:
        // Takes the larger of the two: a timer at 3 with "T" 5 is raised to 5, while one at 8 is
        // left at 8.
        value = current > m_Time ? current : m_Time;
        NarrateLink(target, "Timer at least-> %6.2f", double(value));
        break;
    case ACTION_AT_MOST:
        // Takes the smaller of the two: a timer at 3 with "T" 1 is cut to 1, and with "T" 5 it
        // stays at 3.
        value = current < m_Time ? current : m_Time;
        NarrateLink(target, "Timer at most-> %6.2f", double(value));
        break;
    default:
        break;
    }
    // An unknown action also gets here and writes the current value back.
    timers->SetTimer(value);
}

bool CLinkEventToReset::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToReset::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Reset");
    // Without flags the whole actor is reset. Any flag limits the event to the actor's links, and
    // an actor without links is then left alone.
    if (m_Flags == 0)
    {
        target->Reset();
        return;
    }
    CActorLinks* links = target->m_pLinks;
    if (!links)
        return;
    // The two bits are independent, so flags of 3 clear the recharging list and also end the
    // current pending events.
    if (m_Flags & 1)
        links->m_Recharging.clear();
    if (m_Flags & 2)
        links->m_PendingEvents.EndCurrentEvents();
}

// Warning budgets shared by all events of this class and counted down in FollowDriver: no driver
// found, mode not accepted, and no usable mode. Two warnings of each kind keep a repeating event
// from flooding the log.
int CLinkEventToChangeMode::NumberOfTimesToGiveWarning[3] = {2, 2, 2};

bool CLinkEventToChangeMode::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeMode::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    CActor* actor = target;
    // Special target 2 redirects the event to the first player of the target's level. If the
    // target has no level or the level has no such player, nothing happens.
    if (m_SpecialTarget == 2)
        actor = target->m_pLevel ? LinkServices().Player(*target->m_pLevel, 0) : nullptr;
    if (!actor)
        return;
    // Following the driver replaces the normal change altogether, so "Old" and "New" are not
    // looked at.
    if (m_UseParentMode)
    {
        FollowDriver(*actor);
        return;
    }
    const char* newMode = m_NewMode.c_str();
    // An empty old mode matches any current mode; otherwise the change happens only from that
    // mode, compared without regard to case.
    if (m_OldMode.empty() || x_stricmp(actor->ModeName(), m_OldMode.c_str()) == 0)
    {
        // Only the narration is skipped when the actor is already in the new mode; SetMode is
        // still called below.
        if (x_stricmp(actor->ModeName(), newMode) != 0)
            NarrateLink(actor, "Change mode: %s", newMode);
        // With no new mode the actor stays in its mode and just plays one of that mode's
        // animations, which needs a current row.
        if (m_NewMode.empty())
        {
            if (actor->m_pMode && actor->m_pMode->m_pCurrentRow)
                actor->PlayAnyModeAnimation();
        }
        else
            actor->SetMode(newMode);
    }
    // These checks run even when the old mode did not match, so a misspelt name is reported
    // although no change was tried.
    if (!m_NewMode.empty() && !actor->ModeInfo(newMode))
        GameServices::LogWarning("Change mode: Actor '%s' does not have mode '%s'", actor->IdText(), newMode);
    if (!m_OldMode.empty() && !actor->ModeInfo(m_OldMode.c_str()))
        GameServices::LogWarning("Change mode: Actor '%s' does not have mode '%s'", actor->IdText(), m_OldMode.c_str());
}

// Gives the actor the mode of the machine part that drives it, falling back on "DefM". A failure
// leaves the mode as it was and is reported only while its budget lasts.
void CLinkEventToChangeMode::FollowDriver(CActor& actor) const
{
    NarrateLink(&actor, "Change mode");
    CActor* driver = actor.DrivingMachinePart();
    if (!driver)
    {
        if (NumberOfTimesToGiveWarning[0] > 0)
        {
            NumberOfTimesToGiveWarning[0]--;
            GameServices::LogWarning("This child does NOT appear to have a parent (for actor '%s').", actor.IdText());
        }
        return;
    }
    const char* driverMode = driver->ModeName();
    // If the driver is in "open" and the actor has no such mode, a "DefM" of "idle" is used. If
    // "DefM" is empty as well, the third warning applies.
    const char* mode       = actor.ModeInfo(driverMode) ? driverMode : m_DefaultMode.c_str();
    if (mode[0])
    {
        // SetMode must stay on the left of the test: that way the mode is still set once the
        // warnings are used up.
        if (!actor.SetMode(mode) && NumberOfTimesToGiveWarning[1] > 0)
        {
            NumberOfTimesToGiveWarning[1]--;
            GameServices::LogWarning("Could not set the child's mode to '%s' (for actor '%s').", mode, actor.IdText());
        }
    }
    else if (NumberOfTimesToGiveWarning[2] > 0)
    {
        NumberOfTimesToGiveWarning[2]--;
        GameServices::LogWarning("Could not find a valid parent or child mode to change to (for actor '%s').",
                                 actor.IdText());
    }
}

bool CLinkEventToTriggerName::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToTriggerName::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Name: '%s'", m_Name.c_str());
    // Passes a pointer into this event's own string, so a handler that wants the name later must
    // copy it.
    target->HandleCause(CAUSE_NAME, source, m_Name.c_str());
}

bool CLinkEventToChangeMesh::ParseProperty(CTextFileParser& p)
{
    return p.Get("Fi", &m_FileName) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeMesh::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // The lock belongs to the actor's mode, so an actor without a mode can always have its mesh
    // changed.
    if (target->m_pMode && target->m_pMode->m_Lock)
    {
        NarrateLink(target, "Mesh change to %s ignored, target mode locked.", m_FileName.c_str());
        return;
    }
    NarrateLink(target, "Change mesh to %s", m_FileName.c_str());
    target->LoadGeometry(m_FileName.c_str(), 1);
}
