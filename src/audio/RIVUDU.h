// The audio driver's outer interface, as far as the engine uses it. Each
// call but the shut-down answers 0 (or does nothing) while no driver exists.
#pragma once

#include "audio/AudioDriver.h"

// Shuts the audio driver down; -2 when no driver exists.
int RIVUDU_ShutDown();

// The default instance of a loaded audio object, or null when the object is
// not loaded.
void* RIVUDU_GetDefaultAudioInstance(int id);
// The random variance of parameter index of an instance; negative on
// failure, -1 for a null instance.
int RIVUDU_SetInstanceVariance(void* instance, int index, int value);
// The speaker configuration and the headphones flag.
int RIVUDU_SetSpeakerConfiguration(SPEAKERCONFIG config, bool headphones);
// Frees an audio object that the sound manager loaded.
void RIVUDU_FreeAudioObject(void* object);

// The fields of LISTENER that MASK names go to the driver. The last record
// given is also kept here.
int                         RIVUDU_Set3dListenerValue(unsigned int mask, const AAA_THREE_D_LISTENER* listener);
const AAA_THREE_D_LISTENER* RIVUDU_Last3dListener(); // null until one was set
