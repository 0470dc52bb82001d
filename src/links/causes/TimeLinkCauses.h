// Causes on clocks: the level's time of day (a moment and a window) and the
// time links of an actor's own clock and animation.
#pragma once

#include "links/LinkCause.h"

class CGeneralClock;
struct CGeneralClockTime;

class CTimeOfDayLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor* owner, const void*) const override;
    static CLinkCause* Make() { return new CTimeOfDayLinkCause; }

    s32 m_Day = 0, m_Hour = 0, m_Minute = 0; // negative: any
};

extern const u32 ConditionsSatisfiedLookup[16];

class CTimeOfDayRangeLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor* owner, const void* details) const override;
    static CLinkCause* Make() { return new CTimeOfDayRangeLinkCause; }
    // The test against a clock, the time before the change (or null).
    bool IsSatisfied(const CGeneralClock& clock, const CGeneralClockTime* previous) const;
    bool IsInside(const CGeneralClock& clock, const CGeneralClockTime& t) const;

    s32 m_Conditions = 4; // "C"; a 0 read is kept as 20
    s32 m_Day = 0, m_Hour = 0, m_Minute = 0;
    s32 m_Days = 0, m_Hours = 0, m_Minutes = 0; // "DC", "HC", "MC"
};

class CTimeLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor* other, const CActor*, const void*) const override;
    static CLinkCause* Make() { return new CTimeLinkCause; }
    // Whether a clock going from previous to current passes time.
    static bool Passes(float previous, float current, float time);

    f32 m_Time = 0.0f; // "Time"
};
