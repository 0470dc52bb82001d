// The record of one simple particle: a textured quad that only flies, spins,
// grows, fades and animates. Simple emitters keep six of them in each pack.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

struct CSimpleParticle
{
    enum : u32
    {
        SP_FORWARD = 1u << 29, // ping-pong direction
        SP_ALIVE   = 1u << 30,
    };

    bool IsAlive() const { return (m_Flags & SP_ALIVE) != 0; }

    float   m_FrameAccum = 0.0f; // fraction of a frame, in [0, 1)
    s32     m_Frame      = 0;
    u32     m_Flags      = 0;
    float   m_BirthTime  = 0.0f;
    vector3 m_Position{0.0f, 0.0f, 0.0f};
    float   m_Rotation      = 0.0f;
    float   m_RotationSpeed = 0.0f;
    vector3 m_Velocity{0.0f, 0.0f, 0.0f};
    float   m_Unused[2] = {0.0f, 0.0f};
    float   m_Size      = 0.0f;
    color   m_Colour{0, 0, 0, 0};
    float   m_LastUpdateTime = 0.0f;
};
