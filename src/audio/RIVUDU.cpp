#include "audio/RIVUDU.h"

namespace
{
AAA_THREE_D_LISTENER s_Listener;
bool                 s_HasListener = false;
} // namespace

int RIVUDU_ShutDown()
{
    if (!AudioDriver::DriverPointer)
        return -2;
    AudioDriver::DriverPointer->ShutDown();
    AudioDriver::DriverPointer = nullptr;
    return 0;
}

void* RIVUDU_GetDefaultAudioInstance(int id)
{
    return AudioDriver::DriverPointer ? AudioDriver::DriverPointer->DefaultAudioInstance(id) : nullptr;
}

int RIVUDU_SetInstanceVariance(void* instance, int index, int value)
{
    if (!AudioDriver::DriverPointer)
        return 0;
    if (!instance)
        return -1;
    return AudioDriver::DriverPointer->SetInstanceVariance(instance, index, value);
}

int RIVUDU_SetSpeakerConfiguration(SPEAKERCONFIG config, bool headphones)
{
    return AudioDriver::DriverPointer ? AudioDriver::DriverPointer->SpeakerConfig(config, headphones) : 0;
}

void RIVUDU_FreeAudioObject(void*) {}

int RIVUDU_Set3dListenerValue(unsigned int mask, const AAA_THREE_D_LISTENER* listener)
{
    if (!listener)
        return -1;
    s_Listener    = *listener;
    s_HasListener = true;
    return AudioDriver::DriverPointer ? AudioDriver::DriverPointer->Set3dListenerValue(mask, listener) : 0;
}

const AAA_THREE_D_LISTENER* RIVUDU_Last3dListener() { return s_HasListener ? &s_Listener : nullptr; }
