// An attacking enemy, as the level files place it.
// Stand-in until the character AI: an attacking enemy that only keeps its
// weapons and shoot-at settings and notes the shots, drops and pick-ups
// asked of it.
#pragma once

#include "ai/AIWeapon.h"
#include "ai/TargettingEnemyAI.h"

#include <new>
#include <vector>

class CAttackingEnemyAI : public CTargettingEnemyAI
{
public:
    enum
    {
        STATE_SHOOT_AT = 12,
    };
    struct CDrop
    {
        int     m_Hand;
        vector3 m_Velocity;
    };

    static CActor* Make() { return new (std::nothrow) CAttackingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTargettingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CAIWeapon* PrimaryWeapon() const { return static_cast<CAIWeapon*>(m_pPrimaryWeapon.get()); }
    CAIWeapon* CurrentWeapon() const { return PrimaryWeapon(); }
    // A shot from a hot point (-1 the weapon's own) with a hand.
    void SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand) { m_Bullets.push_back({hotPoint, (int)hand}); }
    void DropWeapon(int hand, const vector3& velocity) { m_Drops.push_back({hand, velocity}); }
    void PickUpWeapon() { ++m_PickUps; }

    safe_ptr<CActor>                 m_pPrimaryWeapon; // a CAIWeapon
    safe_ptr<CActor>                 m_ShootAtTarget;
    u16                              m_ShotCount = 0;
    u8                               m_UseCover  = 0;
    std::vector<std::pair<int, int>> m_Bullets; // hot point, hand
    std::vector<CDrop>               m_Drops;
    int                              m_PickUps = 0;
};
