// A boxer, as the level files place it.
// Stand-in until the enemy characters: a boxer that only keeps its opponent
// and notes the actions, counter windows and block openings given to it.
#pragma once

#include "actors/safe_ptr.h"
#include "rules/CorvaneActor.h"

#include <new>
#include <vector>

class CBoxerAI : public CCorvaneActor
{
public:
    // The actions as the link events number them, 0 to 10.
    enum eBoxerAction : s32
    {
        ACTION_FIRST = 0,
        ACTION_LAST  = 10,
    };

    static CActor* Make() { return new (std::nothrow) CBoxerAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void      DoBoxerAction(eBoxerAction action) { m_Actions.push_back((int)action); }
    void      HandleCounterOpportunity() { ++m_CounterOpportunities; }
    void      HandleCounterCancel() { ++m_CounterCancels; }
    void      HandleBlockOpportunity() { ++m_BlockOpportunities; }
    bool      HasOpponent() const { return m_pOpponent.get() != nullptr; }
    CBoxerAI* GetOpponent() const { return static_cast<CBoxerAI*>(m_pOpponent.get()); }

    safe_ptr<CActor> m_pOpponent; // a CBoxerAI
    std::vector<int> m_Actions;
    int              m_CounterOpportunities = 0;
    int              m_CounterCancels       = 0;
    int              m_BlockOpportunities   = 0;
};
