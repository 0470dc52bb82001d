// A clock time as "d1 23:59:30.5" for comparing in tests.
#pragma once

#include "base/CGeneralClock.h"

#include <cstdio>
#include <string>

inline std::string ClockText(const CGeneralClockTime& t)
{
    char text[48];
    std::snprintf(text, sizeof(text), "d%i %02i:%02i:%04.1f", t.m_Days, t.m_Hours, t.m_Minutes, double(t.m_Seconds));
    return text;
}
