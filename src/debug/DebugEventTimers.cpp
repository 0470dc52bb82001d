/*
 * Defines the timer objects that the header declares, by expanding the header's list once more
 * with a different macro.
 */
#include "debug/DebugEventTimers.h"

namespace DebugEventTimers
{
#define DEBUG_EVENT_TIMER_DEFINE(name, text, parent) CEventTimer name(text, parent);
DEBUG_EVENT_TIMERS(DEBUG_EVENT_TIMER_DEFINE)
#undef DEBUG_EVENT_TIMER_DEFINE
} // namespace DebugEventTimers
