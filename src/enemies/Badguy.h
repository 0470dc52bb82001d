// A bad guy, as the level files place it.
// Stand-in until the enemy characters: a bad guy that only notes the counter
// windows opened and cancelled on it.
#pragma once

#include "rules/CorvaneActor.h"

#include <new>
#include <vector>

class CBadguy : public CCorvaneActor
{
public:
    static CActor* Make() { return new (std::nothrow) CBadguy; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // 1: the window opens by mode interrupt; 0: it lasts a duration.
    void HandleCounterOpportunity(int modeInterrupt) { m_CounterOpportunities.push_back(modeInterrupt); }
    void HandleCounterCancel() { ++m_CounterCancels; }

    std::vector<int> m_CounterOpportunities;
    int              m_CounterCancels = 0;
};
