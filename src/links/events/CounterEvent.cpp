/*
 * Lets a link change the numbered counters of its target actor. Parsing turns the text's action
 * into a stored one, and applying the event tests target, action and counter number before it
 * touches the actor. Set, add and toggle run over a range of counters, hold and release act on
 * one, and the remaining actions move one value between a counter and the level calculator's
 * memories.
 */
#include "links/events/CounterEvent.h"

#include "actors/Actor.h"
#include "actors/behaviours/Counters.h"
#include "actors/channels/ActorChannels.h"
#include "base/math/CCalculator.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "links/LinkServices.h"
#include "links/events/RoundedValue.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToChangeCounter::m_MemberProperties[] = {
           {"N", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeCounter, m_Number)), nullptr},
           {"V", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeCounter, m_Value)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLinkEventToChangeCounter::ParseProperty(CTextFileParser& p)
{
    int action = 0;
    // The limits are tested before one is added, so the largest int is never incremented. "A" 5 is
    // stored as 6, the first copy into memory; -3 is stored as 0 and 20 as 16, and Apply ignores
    // both.
    if (p.Get("A", &action))
    {
        // Stored plus one; every value from the last action on does nothing.
        m_Action = action < 0 ? ACTION_NONE : action >= ACTION_PAST_LAST ? ACTION_PAST_LAST : action + 1;
        return true;
    }
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeCounter::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target || m_Action == ACTION_NONE || m_Action >= ACTION_PAST_LAST)
        return;
    if (m_Number < 0)
    {
        GameServices::LogWarning("Counter event on %s names counter %i", target->IdText(), m_Number);
        return;
    }
    CCounters* counters = CCounters::AddCounters(*target);
    // Number 3 gives the range 3 to 3. Number 0 gives 1 to the size of the list, which is an empty
    // range when the actor has no counters, so the loops then do nothing.
    const int  first    = m_Number ? m_Number : 1;
    const int  last     = m_Number ? m_Number : int(counters->m_Counters.size());
    // Counted wide: the highest counter number must not overflow the loop.
    // Hold, release and the copies act on one named counter.
    if (m_Action >= ACTION_HOLD && m_Number == 0)
    {
        GameServices::LogWarning("Counter event on %s names no counter to hold, release or copy", target->IdText());
        return;
    }
    switch (m_Action)
    {
    case ACTION_SET:
        NarrateLink(target, "Counter %i: set to %i", m_Number, m_Value);
        for (long long n = first; n <= last; n++)
            CCounters::SetActorCounter(*target, int(n), m_Value);
        return;
    case ACTION_ADD:
        NarrateLink(target, "Counter %i: add %i", m_Number, m_Value);
        for (long long n = first; n <= last; n++)
            CCounters::AddToActorCounter(*target, int(n), m_Value);
        return;
    case ACTION_TOGGLE:
        NarrateLink(target, "Counter %i: toggle", m_Number);
        for (long long n = first; n <= last; n++)
            CCounters::ToggleActorCounter(*target, int(n));
        return;
    case ACTION_HOLD:
        NarrateLink(target, "Counter %i: hold", m_Number);
        CCounters::HoldActorCounter(*target, m_Number);
        return;
    case ACTION_RELEASE:
        NarrateLink(target, "Counter %i: release %i", m_Number, counters->Value(m_Number));
        CCounters::ReleaseActorCounter(*target, m_Number);
        return;
    default:
        break;
    }
    // Only the copies get this far: actions 1 to 5 returned in the switch, and 0 and 16 upwards at
    // the top.
    CCalculator& calculator = ActorChannels::LevelCalculator(*target);
    if (m_Action < ACTION_FROM_MEMORY)
    {
        NarrateLink(target, "Counter %i: copy into m1..m5", m_Number);
        // Action 8 gives 8 - 6 + 1, memory 3; on the way back action 13 gives 13 - 11 + 1, also
        // memory 3. The index stays within 1 to 5.
        calculator.m_Memory[m_Action - ACTION_TO_MEMORY + 1] = float(counters->Value(m_Number));
    }
    else
    {
        NarrateLink(target, "Counter %i: copy from m1..m5", m_Number);
        CCounters::SetActorCounter(*target, m_Number,
                                   RoundedToInteger(calculator.m_Memory[m_Action - ACTION_FROM_MEMORY + 1]));
    }
}
