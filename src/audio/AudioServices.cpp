/*
 * Passes the engine's audio service calls on to the RIVUDU functions, casting the opaque object
 * pointer to AudioInstance_Shell.
 */
#include "engine/AudioServices.h"

#include "audio/RIVUDU.h"

namespace AudioServices
{
void ShutDown() { RIVUDU_ShutDown(); }

bool HasDefaultAudioInstance(int id) { return RIVUDU_GetDefaultAudioInstance(id) != nullptr; }

void FreeAudioObject(void* object) { RIVUDU_FreeAudioObject(static_cast<AudioInstance_Shell*>(object)); }
} // namespace AudioServices
