// The single audio driver behind the RIVUDU_ interface, reached through
// DriverPointer (null while audio is not initialised). It keeps the speaker
// configuration.
// Stand-in until the driver's database of loaded objects and instances:
// answers that none is loaded.
#pragma once

#include "base/x_types.h"

enum SPEAKERCONFIG : s32
{
    SPEAKERCONFIG_MONO     = 0,
    SPEAKERCONFIG_STEREO   = 1,
    SPEAKERCONFIG_SURROUND = 2,
};

class AudioDriver
{
public:
    AudioDriver() {}
    virtual ~AudioDriver() {}
    AudioDriver(const AudioDriver&)            = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

    // The default instance of a loaded audio object; null when the object
    // is not loaded.
    virtual void* DefaultAudioInstance(int id);
    // The random variance of one parameter of an instance; negative on
    // failure.
    virtual int SetInstanceVariance(void* instance, int index, int value);
    // Stores the configuration and the headphones flag; 0.
    int SpeakerConfig(SPEAKERCONFIG config, bool headphones);

    s32 m_SpeakerConfig = SPEAKERCONFIG_STEREO;
    u8  m_HeadPhones    = 0;

    static AudioDriver* DriverPointer;
};
