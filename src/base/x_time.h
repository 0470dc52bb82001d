// Timer: the system's one clock, a 64-bit count of ticks at 9,216,000 per
// second kept by hardware timer 0 and its overflow interrupt. Started by
// x_Init and stopped by x_Kill.
#pragma once

#include "base/x_types.h"

// 9,216,000 and its inverse, set by x_InitTime (0 before); callers scale tick
// differences with them.
extern s64 g_sTimerTicksPerSecond;
extern f64 g_sOneOverTimerTicksPerSecond;

void x_InitTime();
void x_KillTime();
int  x_TimeInterruptHandler(int cause);

// Ticks since x_InitTime; never runs backwards across a counter overflow,
// whether or not its interrupt has been taken yet.
u64 x_GetTimerTicks();
// Seconds since x_InitTime.
f64 x_GetTime();
