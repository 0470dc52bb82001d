// The audio system's flat interface: the rest of the game reaches the driver
// only through these calls. Every call but the start-up settings and the
// shut-down answers 0 and touches nothing while no driver exists; calls on a
// handle answer -1 for a null handle.
#pragma once

#include "audio/AudioDriver.h"

// Start and stop.
int         RIVUDU_Initialize(const char* path, int rate, unsigned int flags, float tickRate);
int         RIVUDU_IsInitialized();
int         RIVUDU_ShutDown(); // -2 when no driver exists
int         RIVUDU_Initialize_MegaMDF();
int         RIVUDU_InitializeTreefile(const char* name);
int         RIVUDU_InitializeHelperAppPath(const char* path);
const char* Get_SoundLib_Path(); // the helper path up to its last separator
int         RIVUDU_AudioDriverTick();
int         RIVUDU_SetMovieActiveFlag(int on);
int         RIVUDU_RestoreAudioPlayback();
int         RIVUDU_PauseAll();
int         RIVUDU_ResumeAll();
int         RIVUDU_StopAllSounds();

// Settings made before the start: the driver and back end copy them.
int RIVUDU_SetNumberPS2StereoStreams(int count);
int RIVUDU_SetReverbType(int type);
int RIVUDU_SetGlobalRolloff(float rolloff);

// Global values.
int RIVUDU_SetSpeakerConfiguration(SPEAKERCONFIG config, bool headphones);
int RIVUDU_CategorySetModulatorValue(int category, AAA_PARM_NAME name, float value);
int RIVUDU_CategoryGetModulatorValue(int category, AAA_PARM_NAME name, float* value);
// The fields of LISTENER that MASK names go to the driver. The last record
// given is also kept here.
int                         RIVUDU_Set3dListenerValue(unsigned int mask, const AAA_THREE_D_LISTENER* listener);
int                         RIVUDU_Get3dListenerValue(AAA_THREE_D_LISTENER* listener);
const AAA_THREE_D_LISTENER* RIVUDU_Last3dListener(); // null until one was set

// Objects and handles.
// The default instance of a loaded audio object, or null when the object is
// not loaded.
void*                RIVUDU_GetDefaultAudioInstance(int id);
AudioInstance_Shell* RIVUDU_LoadAudioObject(int id, int, int loadValue);
int                  RIVUDU_PlayAudioObject(AudioInstance_Shell* handle, int arg);
int                  RIVUDU_PauseAudioObject(AudioInstance_Shell* handle);
int                  RIVUDU_ResumeAudioObject(AudioInstance_Shell* handle);
int                  RIVUDU_StopAudioObject(AudioInstance_Shell* handle, float fade);
// Releases the handle and its reference on the instance, whether or not it
// is playing; -300 for a null handle.
int RIVUDU_FreeAudioObject(AudioInstance_Shell* handle);
int RIVUDU_GetAudioObjectStatus(AudioInstance_Shell* handle, AAA_OBJECTSTATUS* status);
// The list variable of an instance (a handle's m_pInstance or a default
// instance).
int RIVUDU_SetInstanceVariance(void* instance, int index, int value);
int RIVUDU_SetParameterModulatorValue(AudioInstance_Shell* handle, AAA_PARM_NAME name, float value);
int RIVUDU_GetParameterModulatorValue(AudioInstance_Shell* handle, AAA_PARM_NAME name, float* value);
int RIVUDU_Set3DParameterModulatorValue(AudioInstance_Shell* handle, AAA_3DPARM_NAME name, const void* data);
int RIVUDU_Get3DParameterModulatorValue(AudioInstance_Shell* handle, AAA_3DPARM_NAME name, void* data);
