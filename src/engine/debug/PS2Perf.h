// Frame timers and the performance overlay. The timers are complete; the
// overlay arrives later, through these entry points.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

// Measures a recurring interval and averages its last eight measurements.
class accum_timer
{
public:
    accum_timer() { Clear(); }
    void Clear();
    void StartTiming();
    void EndTiming();
    // Seconds; 1e-6 until seven measurements are held.
    float GetAvgTime() const;

    u32 m_Index;
    u32 m_Count;
    u64 m_Samples[8];
    u64 m_Start;
};

void PERF_Begin(const char* name, color c);
void PERF_End();
void PERF_Toggle();
void PS2PERF_SetPointerPosition(float position);
void PS2PERF_DrawStats();
void PS2PERF_Pageflip();
