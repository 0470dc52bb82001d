// The invisible actor that places the 3-D sound listener: every frame it
// hands its position, velocity and orientation to the audio system, unless
// its level is not the front one.
#pragma once

#include "actors/Actor.h"

struct AAA_THREE_D_LISTENER;

class CMicrophone : public CActor
{
public:
    enum
    {
        TYPE_MICROPHONE = 0x800,
    };

    CMicrophone();
    void Initialize();
    void Update(float dt) override;

    // The listener record of the microphone as it stands.
    void Listener(AAA_THREE_D_LISTENER& out) const;

    int m_Inactive = 0; // while non-zero the listener stays where it is
};
