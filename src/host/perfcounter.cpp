/*
 * Stores a control value and a running flag; stopping clears only the flag, so the value stays
 * readable.
 */
#include "host/perfcounter.h"

namespace
{
int  s_Control = 0;
bool s_Running = false;
} // namespace

void scePcStart(int control, int, int)
{
    s_Control = control;
    s_Running = true;
}

void scePcStop() { s_Running = false; }

int scePcGetCounter0() { return 0; }

int scePcGetCounter1() { return 0; }

int HOST_PcControl() { return s_Control; }

bool HOST_PcRunning() { return s_Running; }
