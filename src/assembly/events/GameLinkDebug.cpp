/*
 * Formats a link event's debug line in a 512-byte stack buffer, and only once the debug switch has
 * been checked.
 */
#include "assembly/events/GameLinkDebug.h"

#include "base/x_printf.h"
#include "debug/DebugI.h"
#include "debug/DebugSettings.h"

#include <cstdarg>

void PrintGameLinkDebug(const char* format, ...)
{
    if (!DebugSettings::DebugGameLinks)
        return;
    char    text[512];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, int(sizeof(text)), format, args);
    va_end(args);
    // Goes through "%s" so that a percent sign in the finished text is not read as a format again.
    CDebugI::Print(0, "%s", text);
}
