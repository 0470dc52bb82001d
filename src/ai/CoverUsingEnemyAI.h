// A cover-using enemy, as the level files place it.
// Stand-in until the character AI: a cover-using enemy that only keeps its cover index.
#pragma once

#include "ai/AttackingEnemyAI.h"

#include <new>

class CCoverUsingEnemyAI : public CAttackingEnemyAI
{
public:
    static CActor* Make() { return new (std::nothrow) CCoverUsingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAttackingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    u8  m_UseCoverIndex = 0;
    s32 m_CoverIndex    = 0;
};
