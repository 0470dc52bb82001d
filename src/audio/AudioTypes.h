// Types shared by the audio function interface, the driver and its callers.
#pragma once

#include "base/x_types.h"

enum SPEAKERCONFIG : s32
{
    SPEAKERCONFIG_MONO     = 0,
    SPEAKERCONFIG_STEREO   = 1,
    SPEAKERCONFIG_SURROUND = 2,
};

// The 3D listener: position 0-2 (mask 0x01), velocity 3-5 (0x02), front 6-8
// (0x04), up 9-11 (0x08), three listener values 12, 13, 14 (0x10, 0x20,
// 0x40) and the effect block 15-26 (0x80), whose first word is the effect
// level.
struct AAA_THREE_D_LISTENER
{
    float m_Values[27];
};

enum
{
    LISTENER_POSITION = 0x01,
    LISTENER_VELOCITY = 0x02,
    LISTENER_FRONT    = 0x04,
    LISTENER_UP       = 0x08,
    LISTENER_VALUE0   = 0x10,
    LISTENER_VALUE1   = 0x20,
    LISTENER_VALUE2   = 0x40,
    LISTENER_EFFECTS  = 0x80,
    LISTENER_ALL      = 0xFF,
};
