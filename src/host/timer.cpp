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

// One counter and its interrupt events: overflows for timer 0, compare matches
// for timer 1. The console takes each event at once; here they are taken
// later, so each one is queued for its own interrupt while an interrupt can be
// delivered. Otherwise the flag is one bit, as on the console.
struct Counter
{
    int cause;
    u32 enableBit; // interrupt enable in the mode
    u32 flagBit;   // event flag in the mode; writing 1 clears one event
    u32 mode        = 0;
    u32 comp        = 0;
    u64 base        = 0; // bus cycles at which the count was 0 (while counting)
    u32 frozen      = 0; // the count while stopped
    u64 seen        = 0; // events since base already accounted for
    u64 outstanding = 0; // events not yet acknowledged

    bool Counting() const { return (mode & T_MODE_CUE) != 0; }
    bool Compares() const { return cause == INTC_TIM1; }
    bool ClearsOnMatch() const { return Compares() && (mode & T_MODE_ZRET) && comp != 0; }
    u64  Elapsed() const { return (Now() - base) / Divider(mode); }

    u64 Events(u64 elapsed) const
    {
        if (!Compares())
            return elapsed >> 16;
        if (ClearsOnMatch())
            return elapsed / comp;
        return elapsed >= comp ? (elapsed - comp) / 0x10000 + 1 : 0;
    }
    u32 CountAt(u64 elapsed) const { return static_cast<u32>(ClearsOnMatch() ? elapsed % comp : elapsed & 0xFFFF); }

    void Sample()
    {
        if (!Counting())
            return;
        u64 events = Events(Elapsed());
        outstanding += events - seen;
        seen             = events;
        bool deliverable = (mode & enableBit) && HOST_IntcDeliverable(cause);
        if (!deliverable && outstanding > 1)
            outstanding = 1;
    }
    bool Raised()
    {
        Sample();
        return (mode & enableBit) && outstanding > 0;
    }
    void Rebase(u32 count)
    {
        count &= 0xFFFF;
        base = Now() - static_cast<u64>(count) * Divider(mode);
        seen = Events(count);
    }

    u32  GetCount() const { return Counting() ? CountAt(Elapsed()) : frozen; }
    void SetCount(u32 count)
    {
        Sample();
        if (Counting())
            Rebase(count);
        else
            frozen = count & 0xFFFF;
    }
    void SetComp(u32 value)
    {
        Sample();
        u32 count = GetCount();
        comp      = value & 0xFFFF;
        if (Counting())
            Rebase(count);
    }
    u32 GetMode()
    {
        Sample();
        return (mode & ~flagBit) | (outstanding ? flagBit : 0);
    }
    void SetMode(u32 value)
    {
        Sample();
        u32 count = GetCount();
        if ((value & flagBit) && outstanding)
            --outstanding;
        u32 old = mode;
        mode    = value & ~flagBit;
        if (!Counting())
            frozen = count;
        else if (!(old & T_MODE_CUE) || Divider(old) != Divider(mode))
            Rebase(count);
    }
    void Reset()
    {
        mode = comp = frozen = 0;
        base = seen = outstanding = 0;
    }
};

Counter s_T0{INTC_TIM0, T_MODE_OVFE, T_MODE_OVFF};
Counter s_T1{INTC_TIM1, T_MODE_CMPE, T_MODE_EQUF};

bool T0Raised() { return s_T0.Raised(); }
bool T1Raised() { return s_T1.Raised(); }

void Ensure()
{
    if (!s_SourceSet)
    {
        HOST_SetIntcSource(INTC_TIM0, T0Raised);
        HOST_SetIntcSource(INTC_TIM1, T1Raised);
        s_SourceSet = true;
    }
}
} // namespace

u32 T0_GetCount()
{
    Ensure();
    return s_T0.GetCount();
}

void T0_SetCount(u32 count)
{
    Ensure();
    s_T0.SetCount(count);
}

u32 T0_GetMode()
{
    Ensure();
    return s_T0.GetMode();
}

void T0_SetMode(u32 mode)
{
    Ensure();
    s_T0.SetMode(mode);
}

u32 T1_GetCount()
{
    Ensure();
    return s_T1.GetCount();
}

void T1_SetCount(u32 count)
{
    Ensure();
    s_T1.SetCount(count);
}

u32 T1_GetComp() { return s_T1.comp; }

void T1_SetComp(u32 comp)
{
    Ensure();
    s_T1.SetComp(comp);
}

u32 T1_GetMode()
{
    Ensure();
    return s_T1.GetMode();
}

void T1_SetMode(u32 mode)
{
    Ensure();
    s_T1.SetMode(mode);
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
    s_Fixed     = HOST_Config().fixedStep;
    s_Anchor    = 0;
    s_MonoStart = MonotonicNs();
    s_T0.Reset();
    s_T1.Reset();
}
