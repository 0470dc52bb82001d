// An enemy, as the level files place it.
// Stand-in until the character AI: an enemy with no behaviour of its own.
#pragma once

#include "ai/BaseAI.h"

#include <new>

class CBaseEnemyAI : public CBaseAI
{
public:
    static CActor* Make() { return new (std::nothrow) CBaseEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
