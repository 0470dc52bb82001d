// The audio driver's outer interface, as far as the engine uses it.
#pragma once

// Shuts the audio driver down and clears its singleton; -2 when no driver
// exists.
int RIVUDU_ShutDown();

// The default instance of a loaded audio object, or null when the object is
// not loaded (none is, until the audio driver exists).
void* RIVUDU_GetDefaultAudioInstance(int id);
// Frees an audio object that the sound manager loaded.
void RIVUDU_FreeAudioObject(void* object);
