/*
 * Links engine code to the debug layer: its functions read and write the shared DebugSettings
 * objects, run the sound load timer and send formatted text to CDebugI.
 */
#include "engine/DebugServices.h"

#include "base/x_printf.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugI.h"
#include "debug/DebugSettings.h"

#include <cstdarg>

namespace DebugServices
{
void Print(int channel, const char* format, ...)
{
    char    text[512];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, int(sizeof(text)), format, args);
    va_end(args);
    // Passed as an argument to "%s", so a percent sign in the finished text, as in "50% done", is
    // not read as a format again.
    CDebugI::Print(channel, "%s", text);
}

void SetEngineOverride(s32 value) { DebugSettings::Rendering.m_EngineOverride = value; }

bool SuppressLowMemoryWarnings() { return DebugSettings::Show.m_SuppressLowMemoryWarnings; }

bool ShowFileLoads() { return DebugSettings::Show.m_FileLoads; }
int  SoundProfilingLevel() { return DebugSettings::SoundProfileSettings.m_Level; }
bool ShowSoundLoads() { return DebugSettings::Show.m_SoundLoads; }
void StartSoundLoadTimer() { DebugEventTimers::SoundLoadTimer.Start(); }
void EndSoundLoadTimer() { DebugEventTimers::SoundLoadTimer.TrueEnd(); }
} // namespace DebugServices
