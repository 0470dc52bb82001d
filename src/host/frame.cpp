/*
 * One process-wide count from zero, stepped or zeroed, without locking.
 */
#include "host/frame.h"

namespace
{
int s_Frame = 0;
}

int  HOST_FrameNumber() { return s_Frame; }
void HOST_FrameAdvance() { ++s_Frame; }
void HOST_FrameReset() { s_Frame = 0; }
