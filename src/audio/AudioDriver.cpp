#include "audio/AudioDriver.h"

AudioDriver* AudioDriver::DriverPointer = nullptr;

void* AudioDriver::DefaultAudioInstance(int) { return nullptr; }

// No instance is handed out yet, so no handle names one.
int AudioDriver::SetInstanceVariance(void*, int, int) { return -1; }

int AudioDriver::SpeakerConfig(SPEAKERCONFIG config, bool headphones)
{
    m_SpeakerConfig = config;
    m_HeadPhones    = headphones ? 1 : 0;
    return 0;
}
