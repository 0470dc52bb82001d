/*
 * Discards its arguments unread, though each caller still evaluates them first.
 */
#include "actors/DebugI.h"

void CDebugI::Print(int, const char*, ...) {}
