// A turret, as the level files place it.
// Stand-in until the game rules' level objects: a turret that only keeps its
// two types.
#pragma once

#include "actors/Actor.h"

#include <new>

class CTurret : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CTurret; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void SetTurretType(int type) { m_TurretType = type; }
    void SetEnemyTurretType(int type) { m_EnemyTurretType = type; }

    int m_TurretType      = 0;
    int m_EnemyTurretType = 0;
};
