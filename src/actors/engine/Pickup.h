// The base of objects that other actors pick up: it marks itself as one that
// can be picked up and collides as a ghost of the pickup kind; the game's
// pickup classes do the rest through the pick-up handshake.
#pragma once

#include "actors/Actor.h"

#include <new>

class CPickup : public CActor
{
public:
    enum
    {
        PICKUP_GHOST_MASK = 0x8,
    };

    CPickup() { Initialize(); }

    static CActor* Make() { return new (std::nothrow) CPickup; }

    void Initialize()
    {
        m_TypeFlags |= TYPE_CAN_BE_PICKED_UP;
        m_GhostMask |= PICKUP_GHOST_MASK;
    }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
