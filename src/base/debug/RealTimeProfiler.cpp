/*
 * Times nested code sections: Start pushes a record holding the start tick, and Stop pops the
 * innermost one, turns that tick into a span and appends it to m_Results. PrintResults lists the
 * spans in the order they stopped, so an inner section comes before the one around it.
 */
#include "base/debug/RealTimeProfiler.h"

#include "base/x_printf.h"
#include "base/x_time.h"

CRealTimeProfiler* g_RealTimeProfiler = nullptr;

void CRealTimeProfiler::Install() { g_RealTimeProfiler = new CRealTimeProfiler; }

void CRealTimeProfiler::Remove()
{
    delete g_RealTimeProfiler;
    g_RealTimeProfiler = nullptr;
}

void CRealTimeProfiler::Start(const char* location, int line)
{
    m_Open.push_back({location, line, (s64)x_GetTimerTicks()});
}

void CRealTimeProfiler::Stop()
{
    // A Stop with nothing open is ignored.
    if (m_Open.empty())
        return;
    CTickCount t = m_Open.back();
    m_Open.pop_back();
    t.m_Ticks = (s64)x_GetTimerTicks() - t.m_Ticks;
    m_Results.push_back(t);
}

void CRealTimeProfiler::Clear()
{
    m_Results.clear();
    m_Open.clear();
}

void CRealTimeProfiler::PrintResults() const
{
    if (!m_Open.empty())
    {
        x_printf(
            "*** Unbalanced profiling start/stops.  %d still waiting to terminate.  All profiling data are bogus.\n",
            (int)m_Open.size());
        return;
    }
    if (m_Results.empty())
        return;
    x_printf("Seconds   Frame%%      Ticks  Location\n");
    for (const CTickCount& t : m_Results)
    {
        const double seconds = (double)t.m_Ticks * g_sOneOverTimerTicksPerSecond;
        // The share is of a 1/60 second frame: 0.001 seconds prints as 6.000.
        x_printf("%7.5f  %7.3f  %9d   ", seconds, seconds * 60.0 * 100.0, (int)t.m_Ticks);
        x_printf("%s(%d)\n", t.m_Location ? t.m_Location : "(NULL)", t.m_Line);
    }
}
