// The debug layer's services that lower layers (engine, data) call upward.
// Lower layers include this header only, never the debug settings' or the
// debug printing's headers.
#pragma once

#include "base/x_types.h"

namespace DebugServices
{
// A note on a debug channel (CDebugI::Print).
void Print(int channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The engine's settings override, kept in the rendering settings.
void SetEngineOverride(s32 value);
// The show settings that the loaders consult.
bool SuppressLowMemoryWarnings();
bool ShowFileLoads();
// The sound profiling level that the sound sets' messages consult.
int SoundProfilingLevel();
// Whether audio object loads are announced.
bool ShowSoundLoads();
// The timer of audio object loads (nested spans count once).
void StartSoundLoadTimer();
void EndSoundLoadTimer();
} // namespace DebugServices
