#include "host/timer.h"

#include "host/host.h"
#include "host/kernel.h"
#include "host/machine/intc.h"

#include <time.h>

namespace
{
constexpr u64 kFrameBusCycles = HOST_BUS_CLOCK_HZ / 60;

// Host clock: an anchor plus, when free-running, the monotonic time since the
// anchor was set.
bool s_Fixed     = false;
u64  s_Anchor    = 0; // bus cycles
u64  s_MonoStart = 0; // nanoseconds
bool s_SourceSet = false;

// Timer 0.
u32 s_Mode        = 0;
u64 s_Base        = 0; // bus cycles at which the count was 0 (while counting)
u32 s_Frozen      = 0; // the count while stopped
u64 s_SeenWraps   = 0; // wraps since s_Base already accounted for
u64 s_Outstanding = 0; // overflows not yet acknowledged

u64 MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000000000ull + static_cast<u64>(ts.tv_nsec);
}

u64 NsToBus(u64 ns)
{
    return (ns / 1000000000ull) * HOST_BUS_CLOCK_HZ + (ns % 1000000000ull) * HOST_BUS_CLOCK_HZ / 1000000000ull;
}

u64 Now()
{
    bool fixed = HOST_Config().fixedStep;
    if (fixed != s_Fixed)
    {
        // Switching modes continues from the current time.
        u64 now     = s_Fixed ? s_Anchor : s_Anchor + NsToBus(MonotonicNs() - s_MonoStart);
        s_Anchor    = now;
        s_MonoStart = MonotonicNs();
        s_Fixed     = fixed;
    }
    return s_Fixed ? s_Anchor : s_Anchor + NsToBus(MonotonicNs() - s_MonoStart);
}

u32 Divider(u32 mode)
{
    switch (mode & T_MODE_CLKS_MASK)
    {
    case T_MODE_CLKS_BUS:
        return 1;
    case T_MODE_CLKS_BUS16:
        return 16;
    case T_MODE_CLKS_BUS256:
        return 256;
    default:
        return 9372; // horizontal blank, about 15.73 kHz
    }
}

bool Counting() { return (s_Mode & T_MODE_CUE) != 0; }

u64 Elapsed(u64 now) { return (now - s_Base) / Divider(s_Mode); }

// Counts the overflows since the last look. The console takes each overflow
// at once; here they are taken later, so each one is queued for its own
// interrupt while an interrupt can be delivered. Otherwise the flag is one bit,
// as on the console.
void Sample()
{
    if (!Counting())
    {
        return;
    }
    u64 wraps = Elapsed(Now()) >> 16;
    s_Outstanding += wraps - s_SeenWraps;
    s_SeenWraps      = wraps;
    bool deliverable = (s_Mode & T_MODE_OVFE) && HOST_IntcDeliverable(INTC_TIM0);
    if (!deliverable && s_Outstanding > 1)
    {
        s_Outstanding = 1;
    }
}

bool Raised()
{
    Sample();
    return (s_Mode & T_MODE_OVFE) && s_Outstanding > 0;
}

void Ensure()
{
    if (!s_SourceSet)
    {
        HOST_SetIntcSource(INTC_TIM0, Raised);
        s_SourceSet = true;
    }
}

void Rebase(u32 count)
{
    s_Base      = Now() - static_cast<u64>(count & 0xFFFF) * Divider(s_Mode);
    s_SeenWraps = 0;
}
} // namespace

u32 T0_GetCount()
{
    Ensure();
    if (!Counting())
    {
        return s_Frozen;
    }
    return static_cast<u32>(Elapsed(Now()) & 0xFFFF);
}

void T0_SetCount(u32 count)
{
    Ensure();
    Sample();
    if (Counting())
    {
        Rebase(count);
    }
    else
    {
        s_Frozen = count & 0xFFFF;
    }
}

u32 T0_GetMode()
{
    Ensure();
    Sample();
    return (s_Mode & ~static_cast<u32>(T_MODE_OVFF)) | (s_Outstanding ? T_MODE_OVFF : 0);
}

void T0_SetMode(u32 mode)
{
    Ensure();
    Sample();
    u32 count = T0_GetCount();
    if ((mode & T_MODE_OVFF) && s_Outstanding)
    {
        --s_Outstanding;
    }
    u32 old = s_Mode;
    s_Mode  = mode & ~static_cast<u32>(T_MODE_OVFF);
    if (!Counting())
    {
        s_Frozen = count;
    }
    else if (!(old & T_MODE_CUE) || Divider(old) != Divider(s_Mode))
    {
        Rebase(count);
    }
}

void HOST_TimerAdvanceFrame()
{
    Ensure();
    if (HOST_Config().fixedStep)
    {
        Now();
        s_Anchor += kFrameBusCycles;
    }
    HOST_ServiceInterrupts();
}

void HOST_TimerAdvanceTicks(u64 bus16Ticks)
{
    Ensure();
    Now();
    s_Anchor += bus16Ticks * 16;
}

u64 HOST_TimerBusCycles() { return Now(); }

void HOST_TimerReset()
{
    Ensure();
    s_Fixed       = HOST_Config().fixedStep;
    s_Anchor      = 0;
    s_MonoStart   = MonotonicNs();
    s_Mode        = 0;
    s_Base        = 0;
    s_Frozen      = 0;
    s_SeenWraps   = 0;
    s_Outstanding = 0;
}
