/*
 * Keeps a time of day whose units can have any size. Time enters through Update or one of the Add
 * functions, and whole multiples of a unit are handed to the next larger one, from seconds up to
 * days. Each Add returns the result of the carry it caused, so the caller learns the largest unit
 * reached. The Set functions discard that result.
 */
#include "base/CGeneralClock.h"

#include <climits>

namespace
{
int Clamp(s64 v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// Limits the value first, because converting a float outside the range of int is undefined.
int ToInt(float v) { return v >= 2147483647.0f ? INT_MAX : v <= -2147483648.0f ? INT_MIN : static_cast<int>(v); }

// Adds to one integer unit and carries whole multiples of its size into the
// next; a unit of size 0 or less does not carry.
template <class Next> int AddUnit(int& value, int unitSize, int amount, int changed, Next next)
{
    if (amount == 0)
    {
        return CGeneralClock::CHANGED_NOTHING;
    }
    int result = changed;
    s64 t      = static_cast<s64>(value) + amount;
    if (unitSize > 0)
    {
        if (amount > 0)
        {
            // With 50 minutes, 130 added and a unit of 60, t is 180: n is 3, 0 minutes remain and
            // 3 hours are carried.
            s64 n = t / unitSize;
            if (n > 0)
            {
                t -= n * unitSize;
                result = next(Clamp(n));
            }
        }
        else if (t < 0)
        {
            // Borrows by rounding up, so that t ends at 0 or above: 10 minus 75 gives -65, n is
            // 124 / 60 = 2, t becomes 55 and -2 is carried.
            s64 n = (-t + unitSize - 1) / unitSize;
            t += n * unitSize;
            result = next(Clamp(-n));
        }
    }
    value = Clamp(t);
    return result;
}
} // namespace

CGeneralClock::CGeneralClock(int secondsPerMinute, int minutesPerHour, int hoursPerDay, float scale)
    : m_HoursPerDay(hoursPerDay), m_MinutesPerHour(minutesPerHour), m_SecondsPerMinute(secondsPerMinute), m_Scale(scale)
{
    Reset();
}

void CGeneralClock::Reset() { m_Time = CGeneralClockTime(); }

int CGeneralClock::Update(float dt) { return AddSeconds(dt * m_Scale); }

void CGeneralClock::SetSeconds(float s)
{
    // A value equal to the unit is stored as it is: 60 in a 60-second minute stays 60 until a
    // later positive Add carries it.
    if (s <= static_cast<float>(m_SecondsPerMinute))
    {
        m_Time.m_Seconds = s;
        return;
    }
    m_Time.m_Seconds = 0.0f;
    AddSeconds(s);
}

void CGeneralClock::SetMinutes(int m)
{
    if (m <= m_MinutesPerHour)
    {
        m_Time.m_Minutes = m;
        return;
    }
    m_Time.m_Minutes = 0;
    AddMinutes(m);
}

void CGeneralClock::SetHours(int h)
{
    if (h <= m_HoursPerDay)
    {
        m_Time.m_Hours = h;
        return;
    }
    m_Time.m_Hours = 0;
    AddHours(h);
}

void CGeneralClock::SetDays(int d) { m_Time.m_Days = d; }

int CGeneralClock::AddSeconds(float s)
{
    if (s == 0.0f)
    {
        return CHANGED_NOTHING;
    }
    int   result = CHANGED_SECONDS;
    float t      = m_Time.m_Seconds + s;
    int   unit   = m_SecondsPerMinute;
    if (unit > 0)
    {
        if (s > 0.0f)
        {
            int n = ToInt(t) / unit;
            if (n > 0)
            {
                t -= static_cast<float>(n) * static_cast<float>(unit);
                result = AddMinutes(n);
            }
        }
        else if (t < 0.0f)
        {
            // Whole seconds decide how many units to borrow. For t = -0.5 this gives 0, so it is
            // raised to 1 to borrow one minute and end at 59.5.
            int k = ToInt(-t);
            if (k < 1)
            {
                k = 1;
            }
            int n = k / unit + (k % unit != 0);
            t += static_cast<float>(n) * static_cast<float>(unit);
            // The dropped fraction can leave t just below zero: -60.5 borrows one minute and
            // reaches -0.5, so a second one is needed.
            if (t < 0.0f)
            {
                ++n;
                t += static_cast<float>(unit);
            }
            result = AddMinutes(-n);
        }
    }
    m_Time.m_Seconds = t;
    return result;
}

int CGeneralClock::AddMinutes(int m)
{
    return AddUnit(m_Time.m_Minutes, m_MinutesPerHour, m, CHANGED_MINUTES, [this](int n) { return AddHours(n); });
}

int CGeneralClock::AddHours(int h)
{
    return AddUnit(m_Time.m_Hours, m_HoursPerDay, h, CHANGED_HOURS, [this](int n) { return AddDays(n); });
}

int CGeneralClock::AddDays(int d)
{
    if (d == 0)
    {
        return CHANGED_NOTHING;
    }
    s64 days      = static_cast<s64>(m_Time.m_Days) + d;
    // Stopping at day 0 does not undo the borrow in the smaller units: with 24-hour days, 0:00:10
    // on day 0 minus 20 seconds becomes 23:59:50, still on day 0.
    m_Time.m_Days = Clamp(days < 0 ? 0 : days);
    return CHANGED_DAYS;
}

void CGeneralClock::TestAll() {}
