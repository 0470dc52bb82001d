// A targetting enemy, as the level files place it.
// Stand-in until the character AI: a targetting enemy that only keeps its
// current target and raises the acquired-target cause when told.
#pragma once

#include "ai/BaseEnemyAI.h"

#include <new>

class CTargettingEnemyAI : public CBaseEnemyAI
{
public:
    enum
    {
        CAUSE_TARGET_ACQUIRED = 50,
    };

    static CActor* Make() { return new (std::nothrow) CTargettingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void AcquiredNewTarget() { HandleCause(CAUSE_TARGET_ACQUIRED, this, nullptr); }

    safe_ptr<CActor> m_CurrentTarget;
};
