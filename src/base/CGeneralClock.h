// A clock of days, hours, minutes and seconds with configurable units and a
// time scale: each level's time of day.
#pragma once

#include "base/x_types.h"

struct CGeneralClockTime
{
    float m_Seconds = 0.0f;
    int   m_Minutes = 0;
    int   m_Hours   = 0;
    int   m_Days    = 0;
};

class CGeneralClock
{
public:
    // What the Add operations return: the largest unit that changed.
    enum
    {
        CHANGED_NOTHING = 0,
        CHANGED_SECONDS = 1,
        CHANGED_MINUTES = 2,
        CHANGED_HOURS   = 3,
        CHANGED_DAYS    = 4,
    };

    CGeneralClock() = default;
    CGeneralClock(int secondsPerMinute, int minutesPerHour, int hoursPerDay, float scale);

    void Reset();             // day 0, 0:00:00
    int  Update(float dt);    // AddSeconds(dt * scale)
    void SetSeconds(float s); // values above the unit carry
    void SetMinutes(int m);
    void SetHours(int h);
    void SetDays(int d);
    int  AddSeconds(float s);
    int  AddMinutes(int m);
    int  AddHours(int h);
    int  AddDays(int d); // days never go below 0

    static void TestAll();

    int               m_HoursPerDay      = 0;
    int               m_MinutesPerHour   = 0;
    int               m_SecondsPerMinute = 0;
    float             m_Scale            = 0.0f;
    CGeneralClockTime m_Time;
};
