// The main processor's two performance counters. The host has nothing to
// count with, so the counters read 0; the control value last started is kept
// so that tests can see which events were asked for.
#pragma once

void scePcStart(int control, int counter0, int counter1);
void scePcStop();
int  scePcGetCounter0();
int  scePcGetCounter1();

// The control value of the last scePcStart, and whether the counters run.
int  HOST_PcControl();
bool HOST_PcRunning();
