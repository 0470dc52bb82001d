// A weapon, as the level files place it.
// Stand-in until the player code: a weapon that only keeps its hidden and
// auto-fire flags and counts the shots asked of it.
#pragma once

#include "actors/Actor.h"

#include <new>

class CWeapon : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CWeapon; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void HandleFirePress() { ++m_FirePresses; }
    void FireSingleShotForward() { ++m_SingleShotsForward; }
    void SetOwnerWantsHidden(int hidden) { m_OwnerWantsHidden = hidden; }

    int m_FirePresses        = 0;
    int m_SingleShotsForward = 0;
    int m_OwnerWantsHidden   = 0;
    u8  m_AutoFire           = 0;
};
