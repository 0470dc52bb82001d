// Tick counts of tagged code locations, printed as a table. One instance,
// g_RealTimeProfiler, exists between Install and Remove.
#pragma once

#include "base/x_types.h"

#include <vector>

class CRealTimeProfiler
{
public:
    struct CTickCount
    {
        const char* m_Location;
        s32         m_Line;
        s64         m_Ticks; // the start tick while open, then the span
    };

    static void Install();
    static void Remove();

    // Opens a record for this location; Stop closes the innermost one.
    void Start(const char* location, int line);
    void Stop();
    void Clear();
    void PrintResults() const;

    std::vector<CTickCount> m_Open;
    std::vector<CTickCount> m_Results;
};

extern CRealTimeProfiler* g_RealTimeProfiler;
