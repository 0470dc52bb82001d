// What the collision handlers of one move tell the mover.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CCollisionResponse
{
public:
    CCollisionResponse(bool push = false) : m_KeepMoving(1), m_Push(push ? 1 : 0), m_UseNewMovement(0), m_SlidesLeft(4)
    {
        m_NewMovement.Zero();
    }

    u8      m_KeepMoving;     // the mover may spend the rest of its move
    u8      m_Push;           // the move pushes what it meets
    u8      m_UseNewMovement; // the rest of the move becomes m_NewMovement
    s32     m_SlidesLeft;     // collisions the sliding loop still slides along
    vector3 m_NewMovement;
};
