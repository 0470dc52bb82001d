/*
 * Fires links on the level clock or on an actor's own time. The time-of-day causes reach the clock
 * through the owner's level channel state and fail without it. The range cause is also handed the
 * time before the change: IsInside places each moment in or out of the window, and IsSatisfied
 * turns the two answers and the direction of time into a table index. The time link instead asks
 * whether the step between two readings of an actor's clock contains its time.
 */
#include "links/causes/TimeLinkCauses.h"

#include "actors/Actor.h"
#include "actors/channels/ActorChannels.h"
#include "base/CGeneralClock.h"
#include "data/TextFileParser.h"
#include "links/LinkKeywords.h"

namespace
{
const CGeneralClock* OwnerClock(const CActor* owner)
{
    // The clock returned lives inside the channel state, so it must not be kept beyond that state.
    ActorChannels::CLevelChannelState* state = owner ? ActorChannels::LevelState(*owner) : nullptr;
    return state ? &state->m_Clock : nullptr;
}
} // namespace

bool CTimeOfDayLinkCause::ParseProperty(CTextFileParser& p)
{
    return p.Get("D", &m_Day) || p.Get("H", &m_Hour) || p.Get("M", &m_Minute) || CLinkCause::ParseProperty(p);
}

bool CTimeOfDayLinkCause::ConditionIsTrue(const CActor*, const CActor* owner, const void*) const
{
    const CGeneralClock* clock = OwnerClock(owner);
    if (!clock)
        return false;
    const CGeneralClockTime& t = clock->m_Time;
    // Day -1, hour 6, minute 0 holds at 6:00 on every day, and for as long as the clock shows that
    // minute.
    return (m_Day < 0 || t.m_Days == m_Day) && (m_Hour < 0 || t.m_Hours == m_Hour) &&
           (m_Minute < 0 || t.m_Minutes == m_Minute);
}

// Index: no previous time * 8 + went back * 4 + previous inside * 2 + now
// inside. Bits: 1 entered, 2 left, 4/8 entered/left going forward, 16/32
// entered/left going back, 64/128 inside/outside at the first test.
const u32 ConditionsSatisfiedLookup[16] = {
    0x0, 0x5, 0xa, 0x0, 0x0, 0x11, 0x22, 0x0, 0x82, 0x41, 0x82, 0x41, 0x82, 0x41, 0x82, 0x41,
};

bool CTimeOfDayRangeLinkCause::ParseProperty(CTextFileParser& p)
{
    if (p.Get("C", &m_Conditions))
    {
        // 20 is 0x4 | 0x10, entering the window with time going forward or back.
        if (m_Conditions == 0)
            m_Conditions = 20;
        return true;
    }
    return p.Get("D", &m_Day) || p.Get("H", &m_Hour) || p.Get("M", &m_Minute) || p.Get("DC", &m_Days) ||
           p.Get("HC", &m_Hours) || p.Get("MC", &m_Minutes) || CLinkCause::ParseProperty(p);
}

bool CTimeOfDayRangeLinkCause::IsInside(const CGeneralClock& c, const CGeneralClockTime& t) const
{
    // Minutes are counted in 64 bits so that large keys cannot overflow; a
    // clock without minutes or hours has no windows.
    const long long mph = c.m_MinutesPerHour, hpd = c.m_HoursPerDay;
    if (mph <= 0 || hpd <= 0)
        return false;
    long long start, end, v;
    // A negative day repeats the window daily, and a negative hour as well repeats it hourly. A
    // set day needs a set hour, or nothing is inside.
    if (m_Day < 0 && m_Hour >= 0)
    {
        // On a clock of 24 hours of 60 minutes, hour 22 with a length of 4 hours gives start 1320
        // and end 1560 % 1440 = 120. So 23:00 and 1:00 are inside and 2:00 is not.
        start = m_Hour * mph + m_Minute;
        end   = (start + m_Minutes + m_Hours * mph) % (mph * hpd);
        v     = t.m_Hours * mph + t.m_Minutes;
    }
    else if (m_Day < 0)
    {
        // Only the minute length counts here: minute 50 with a length of 20 ends at minute 10 of
        // the next hour.
        start = m_Minute;
        end   = (m_Minute + m_Minutes) % mph;
        v     = t.m_Minutes;
    }
    else if (m_Hour >= 0)
    {
        // A fixed day is measured in total minutes without wrapping, so the window may run over
        // several days.
        start = (m_Day * hpd + m_Hour) * mph + m_Minute;
        end   = start + m_Minutes + (m_Days * hpd + m_Hours) * mph;
        v     = (t.m_Days * hpd + t.m_Hours) * mph + t.m_Minutes;
        return v >= start && v < end;
    }
    else
        return false;
    // An end before the start means the window crosses the wrap, so either side of it is inside.
    // The end itself is outside.
    return end < start ? (v < end || v >= start) : (v >= start && v < end);
}

bool CTimeOfDayRangeLinkCause::IsSatisfied(const CGeneralClock& c, const CGeneralClockTime* previous) const
{
    const long long mph = c.m_MinutesPerHour, hpd = c.m_HoursPerDay;
    auto minutes         = [&](const CGeneralClockTime& t) { return (t.m_Days * hpd + t.m_Hours) * mph + t.m_Minutes; };
    const long long now  = minutes(c.m_Time);
    const long long prev = previous ? minutes(*previous) : -1;
    // Going forward from outside to inside gives index 1, whose 0x5 meets the default condition 4.
    // A first test already inside gives index 9, whose 0x41 does not. Staying inside gives index
    // 3, which is 0.
    const int       index = (previous ? 0 : 8) + (now < prev ? 4 : 0) + (previous && IsInside(c, *previous) ? 2 : 0) +
                      (IsInside(c, c.m_Time) ? 1 : 0);
    return (u32(m_Conditions) & ConditionsSatisfiedLookup[index]) != 0;
}

bool CTimeOfDayRangeLinkCause::ConditionIsTrue(const CActor*, const CActor* owner, const void* details) const
{
    const CGeneralClock* clock = OwnerClock(owner);
    return clock && IsSatisfied(*clock, static_cast<const CGeneralClockTime*>(details));
}

bool CTimeLinkCause::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetFloat(p, "Time", m_Time) || CLinkCause::ParseProperty(p);
}

bool CTimeLinkCause::Passes(float p, float q, float t)
{
    // The margin lets a link at the end of a cycle fire despite rounding.
    const float margin = 0.0003f;
    // The start is excluded, so a step from 0.5 to 1.0 passes 1.0 but not 0.5. That would shut out
    // a time of 0 altogether, hence the separate case for a step starting at 0.
    if (p <= q)
        return (p < t && t < q + margin) || (p == 0.0f && t == 0.0f);
    // A smaller current time is taken as a wrap: going from 0.9 to 0.1 passes 0.95 and 0.05 but
    // not 0.5.
    return t > p || t <= q + margin;
}

bool CTimeLinkCause::ConditionIsTrue(const CActor* other, const CActor*, const void*) const
{
    // With no actor there is no clock to compare, and the cause passes.
    if (!other)
        return true;
    // The actor says which of its two clocks is being processed; both readings must come from that
    // same clock.
    if (other->ProcessingAnimationTimeLinks())
        return Passes(other->PreviousAnimationTime(), other->CurrentAnimationTime(), m_Time);
    return Passes(other->PreviousActorTime(), other->CurrentActorTime(), m_Time);
}
