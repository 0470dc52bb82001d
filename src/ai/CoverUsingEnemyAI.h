// A cover-using enemy, as the level files place it.
// Stand-in until the character AI: a cover-using enemy with no behaviour of its own.
#pragma once

#include "ai/AttackingEnemyAI.h"

#include <new>

class CCoverUsingEnemyAI : public CAttackingEnemyAI
{
public:
    static CActor* Make() { return new (std::nothrow) CCoverUsingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAttackingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
