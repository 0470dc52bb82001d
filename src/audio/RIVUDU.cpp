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

int RIVUDU_Set3dListenerValue(int which, const AAA_THREE_D_LISTENER* listener)
{
    if (which != 15 || !listener)
        return -1;
    s_Listener    = *listener;
    s_HasListener = true;
    return 0;
}

const AAA_THREE_D_LISTENER* RIVUDU_Last3dListener() { return s_HasListener ? &s_Listener : nullptr; }
