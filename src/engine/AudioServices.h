// The audio layer's services that lower layers (engine, data) call upward.
// Lower layers include this header only, never the audio driver's.
#pragma once

namespace AudioServices
{
// Shuts the audio driver down at the engine's end.
void ShutDown();
// Whether the driver already holds a default instance of a sound id.
bool HasDefaultAudioInstance(int id);
// Frees an audio object that a load handed out.
void FreeAudioObject(void* object);
} // namespace AudioServices
