#include "base/x_time.h"

#include "host/kernel.h"
#include "host/timer.h"

s64 g_sTimerTicksPerSecond        = 0;
f64 g_sOneOverTimerTicksPerSecond = 0.0;

namespace
{
// Bus clock / 16, counting, overflow interrupt.
constexpr u32 kTimerMode = T_MODE_CLKS_BUS16 | T_MODE_CUE | T_MODE_OVFE;
constexpr u32 kOverflow  = 0x10000;

u64 sTimerTickCount              = 0;
u32 sTimerLastInterruptTickCount = 0;
int sTimerInterruptHandle        = 0;
} // namespace

void x_InitTime()
{
    sTimerInterruptHandle = AddIntcHandler(INTC_TIM0, x_TimeInterruptHandler, 0);
    sTimerTickCount       = 0;
    // Each run starts as before its first overflow.
    sTimerLastInterruptTickCount = 0;
    T0_SetCount(0);
    // Clears an overflow left from before a restart, which would otherwise be
    // counted at once.
    T0_SetMode(kTimerMode | T_MODE_OVFF);
    g_sTimerTicksPerSecond        = 9216000;
    g_sOneOverTimerTicksPerSecond = 1.0 / 9216000.0;
    EnableIntc(INTC_TIM0);
}

void x_KillTime()
{
    RemoveIntcHandler(INTC_TIM0, sTimerInterruptHandle);
    DisableIntc(INTC_TIM0);
}

int x_TimeInterruptHandler(int)
{
    sTimerLastInterruptTickCount = kOverflow;
    sTimerTickCount += sTimerLastInterruptTickCount;
    T0_SetMode(T0_GetMode() | T_MODE_OVFF);
    EI();
    return 1;
}

u64 x_GetTimerTicks()
{
    DI();
    u32 count = T0_GetCount();
    u64 ticks = sTimerTickCount;
    u32 mode  = T0_GetMode();
    EI();
    u32 last = sTimerLastInterruptTickCount;

    u64 result = ticks + count;
    // An overflow whose interrupt has not run yet: the counter has wrapped but
    // the total does not know. Before the first interrupt the overflow span is
    // not yet recorded, so the counter's own span stands in.
    u32 span = last ? last : kOverflow;
    if (count <= span / 2 && (mode & T_MODE_OVFF))
    {
        result += span;
    }
    return result;
}

f64 x_GetTime() { return static_cast<f64>(x_GetTimerTicks()) * g_sOneOverTimerTicksPerSecond; }
