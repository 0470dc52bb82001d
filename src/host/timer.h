// The Emotion Engine's timer 0 as the base library uses it: a 16-bit counter
// at the bus clock (147.456 MHz) divided as the mode selects, with an overflow
// flag and an overflow interrupt (cause INTC_TIM0). Timer 1, as the
// performance overlay uses it: the same counter with a compare value, cleared
// on reaching it and raising a compare interrupt (cause INTC_TIM1).
//
// The host clock runs at the bus rate from a monotonic clock, or, in
// fixed-step mode (HOST_Config().fixedStep), only when the host advances it:
// by exactly one frame (1/60 s) per HOST_TimerAdvanceFrame.
#pragma once

#include "host/types.h"

// Mode register bits.
enum
{
    T_MODE_CLKS_BUS    = 0x000, // bus clock
    T_MODE_CLKS_BUS16  = 0x001, // bus clock / 16
    T_MODE_CLKS_BUS256 = 0x002, // bus clock / 256
    T_MODE_CLKS_MASK   = 0x003,
    T_MODE_ZRET        = 0x040, // count cleared on reaching the compare value
    T_MODE_CUE         = 0x080, // counting enabled
    T_MODE_CMPE        = 0x100, // compare interrupt enabled
    T_MODE_OVFE        = 0x200, // overflow interrupt enabled
    T_MODE_EQUF        = 0x400, // compare flag; writing 1 clears it
    T_MODE_OVFF        = 0x800, // overflow flag; writing 1 clears it
};

u32  T0_GetCount();
void T0_SetCount(u32 count);
u32  T0_GetMode();
void T0_SetMode(u32 mode);

// Timer 1: compare matches that arrive while the interrupt can be taken are
// queued, one interrupt each, and each write of the mode with T_MODE_EQUF
// acknowledges one; otherwise the flag is one bit.
u32  T1_GetCount();
void T1_SetCount(u32 count);
u32  T1_GetComp();
void T1_SetComp(u32 comp);
u32  T1_GetMode();
void T1_SetMode(u32 mode);

constexpr u32 HOST_BUS_CLOCK_HZ      = 147456000;
constexpr u32 HOST_TIMER_BUS16_HZ    = HOST_BUS_CLOCK_HZ / 16;   // 9,216,000
constexpr u32 HOST_TIMER_FRAME_BUS16 = HOST_TIMER_BUS16_HZ / 60; // 153,600

// Once a frame (the frame flip): in fixed-step mode the clock moves on by one
// frame; in both modes raised interrupts are then taken.
void HOST_TimerAdvanceFrame();

// Moves the host clock on by this many bus-clock/16 ticks without taking the
// interrupts that this raises (tests, in either mode).
void HOST_TimerAdvanceTicks(u64 bus16Ticks);

// The host clock in bus cycles since the last reset.
u64 HOST_TimerBusCycles();

// Clock back to 0, both counters stopped and cleared, modes 0 (tests).
void HOST_TimerReset();
