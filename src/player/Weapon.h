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
    void SetSpecialAttack(int on) { m_SpecialAttack = on; }
    int  Grip() const { return m_Grip; }

    int m_FirePresses        = 0;
    int m_SingleShotsForward = 0;
    int m_OwnerWantsHidden   = 0;
    u8  m_AutoFire           = 0;
    int m_SpecialAttack      = 0;
    int m_Grip               = 0; // 0 one pistol, 1 two pistols, 2 rifle, 3 rocket launcher
};
