// The base record of every particle. A simple emitter keeps six of them in
// each pack as textured quads that only fly, spin, grow, fade and animate;
// a full particle builds on it. No virtual operations, so a pack of records
// stays plain data.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

struct CSimpleParticle
{
    // The flag word, shared with the full particle.
    enum : u32
    {
        PF_EMITTER            = 0x1,
        PF_SIMPLE_EMITTER     = 0x2,
        PF_COUNTED_CHILD      = 0x4, // in the parent's count of living emitted particles
        PF_POSITION_RELATIVE  = 0x8, // moves with its parent
        PF_ADVANCED           = 0x10,
        PF_HAS_SPAWN_MATRIX   = 0x20,
        PF_BASE_SET           = 0x40,
        PF_GHOST              = 0x80,
        PF_PHYSICS_INIT       = 0x100,
        PF_REMOVED            = 0x200,
        PF_FOLLOWING          = 0x400,
        PF_FOLLOW_ACTOR       = 0x800,
        PF_FOLLOW_PARENT      = 0x1000,
        PF_IGNORE_HIT_ACTOR   = 0x2000,
        PF_BOUNCED            = 0x4000,
        PF_UPDATED            = 0x8000, // advanced this frame, not culled
        PF_RENDER_DISABLED    = 0x10000,
        PF_COLOR_DONE         = 0x40000,
        PF_ALPHA_DONE         = 0x80000,
        PF_ANIM_DONE          = 0x100000,
        PF_ANIM_REVERSE       = 0x200000,
        PF_BUSY               = 0x400000, // inside its own processing: priority culling passes it over
        PF_FADED              = 0x800000,
        PF_CENTER_TEST_RESULT = 0x2000000,
        PF_IN_RENDER_LIST     = 0x4000000,
        PF_CENTER_VISIBLE     = 0x8000000,
        SP_FORWARD            = 0x20000000, // a simple particle's ping-pong direction
        PF_ALIVE              = 0x40000000,
    };

    bool IsAlive() const { return (m_Flags & PF_ALIVE) != 0; }

    float   m_AnimStartFrame = 0.0f; // fractional start frame; a simple particle's fraction in [0, 1)
    int     m_AnimFrame      = 0;
    u32     m_Flags          = 0;
    float   m_SpawnTime      = 0.0f; // system time
    vector3 m_Position{0.0f, 0.0f, 0.0f};
    float   m_RotationZ    = 0.0f; // in the screen plane, radians
    float   m_RotVelocityZ = 0.0f;
    vector3 m_Velocity{0.0f, 0.0f, 0.0f};
    vector3 m_Scale{1.0f, 1.0f, 1.0f}; // a simple particle's size is z
    color   m_Color{0, 0, 0, 0};
    float   m_PrevAge = 0.0f; // a simple particle keeps the system time of its last update here
};
