// An attacking enemy, as the level files place it.
// Stand-in until the character AI: an attacking enemy with no behaviour of its own.
#pragma once

#include "ai/TargettingEnemyAI.h"

#include <new>

class CAttackingEnemyAI : public CTargettingEnemyAI
{
public:
    static CActor* Make() { return new (std::nothrow) CAttackingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTargettingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
