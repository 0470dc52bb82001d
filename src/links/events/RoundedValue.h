// A calculator memory's value as an integer: for counters and history
// items to the nearest integer, halves away from zero; for settings
// truncated towards zero. Both are held within the integer range (not a
// number gives 0).
#pragma once

#include <climits>

inline int RoundedToInteger(float v)
{
    if (!(v > float(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (!(v < float(INT_MAX)))
        return INT_MAX;
    return int(v < 0.0f ? v - 0.5f : v + 0.5f);
}

inline int TruncatedToInteger(float v)
{
    if (!(v > float(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (!(v < float(INT_MAX)))
        return INT_MAX;
    return int(v);
}
