#include "engine/debug/PS2Perf.h"

#include "base/x_time.h"

void accum_timer::Clear()
{
    m_Index = 0;
    m_Count = 0;
    for (u64& s : m_Samples)
        s = 0;
    m_Start = 0;
}

void accum_timer::StartTiming() { m_Start = x_GetTimerTicks(); }

void accum_timer::EndTiming()
{
    m_Samples[m_Index] = x_GetTimerTicks() - m_Start;
    m_Index            = (m_Index + 1) & 7;
    if (m_Count < 8)
        ++m_Count;
}

float accum_timer::GetAvgTime() const
{
    if (m_Count < 7)
        return 1e-6f;
    u64 sum = 0;
    for (u32 i = 0; i < m_Count; ++i)
        sum += m_Samples[(m_Index + 8 - 1 - i) & 7];
    return (float)sum / (float)(g_sTimerTicksPerSecond * (s64)m_Count);
}

void PERF_Begin(const char*, color) {}
void PERF_End() {}
void PERF_Toggle() {}
void PS2PERF_SetPointerPosition(float) {}
void PS2PERF_DrawStats() {}
void PS2PERF_Pageflip() {}
