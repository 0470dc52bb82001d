// A guard of a boss's group: the group controller sends one guard at a time
// to charge (state 16) and back to cover (state 17), and shares the damage
// of one guard among the others.
#pragma once

#include "ai/BaseEnemyAI.h"

#include <new>

class CPinderGuard : public CBaseEnemyAI
{
public:
    enum eGuardState : s32
    {
        STATE_CHARGE_AT       = 16,
        STATE_RETURN_TO_COVER = 17,
    };

    static CActor* Make() { return new (std::nothrow) CPinderGuard; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    int                        StateCount() const override { return CBaseEnemyAI::StateCount() + 2; }
    const CActorModeInfo*      StateTable() const override { return m_GuardStateTable; }
    const CActorModeHierarchy* StateHierarchy() const override { return &m_GuardStateHierarchy; }

    // Another guard's share of damage.
    void ReduceHealth(float amount);

    static const CActorModeInfo      m_GuardStateTable[];
    static const CActorModeHierarchy m_GuardStateHierarchy;
};
