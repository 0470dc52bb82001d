/*
 * Defines the counter objects that the header declares, by expanding the header's list once more
 * with a different macro.
 */
#include "debug/DebugEventCounters.h"

namespace DebugEventCounters
{
#define DEBUG_EVENT_COUNTER_DEFINE(name, text, parent) CEventCounter name(text, parent);
DEBUG_EVENT_COUNTERS(DEBUG_EVENT_COUNTER_DEFINE)
#undef DEBUG_EVENT_COUNTER_DEFINE
} // namespace DebugEventCounters
