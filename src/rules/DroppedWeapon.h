// A dropped weapon, as the level files place it.
// Stand-in until the game rules' level objects: a dropped weapon that only falls with physics when dropped; it neither
// lands, plays its sound nor can be picked up.
#pragma once

#include "actors/Actor.h"
#include "collision/BasicPhysics.h"

#include <new>

class CDroppedWeapon : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CDroppedWeapon; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Falls from where it is with the launch velocity.
    void Drop(const vector3& velocity)
    {
        SetCollides(true);
        AddPublicSetting(PUBLIC_GRAVITY);
        SetGravityEffect(1.0f);
        SetFriction(1.0f);
        AddPhysics();
        if (m_pPhysics)
        {
            m_pPhysics->m_Velocity = velocity;
            m_pPhysics->SetMass(5.0f);
        }
        m_SolidMask        = 7;
        m_DropSoundPending = 1;
        m_Landed           = 0;
        m_Dropping         = 1;
    }

    s32 m_DropSoundPending = 0;
    s32 m_Landed           = 0;
    s32 m_Dropping         = 0; // in place of its "Dropping" mode
};
