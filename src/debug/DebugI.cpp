/*
 * Gives the debug print calls empty bodies, so callers compile and link unchanged while no text
 * comes out.
 */
#include "debug/DebugI.h"

// Arguments are still evaluated at the call, so side effects in them still happen.
void CDebugI::PrintToScreen(float, float, const char*, ...) {}

void CDebugI::Print(int, const char*, ...) {}
