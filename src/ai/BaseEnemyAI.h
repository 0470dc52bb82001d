// An enemy, as the level files place it.
// Stand-in until the character AI: an enemy that only keeps its alert levels
// and its goto object, and raises their causes when told.
#pragma once

#include "ai/BaseAI.h"

#include <new>

class CBaseEnemyAI : public CBaseAI
{
public:
    enum eAlertLevel
    {
        ALERT_ANY = 4, // in links: any level
    };
    enum
    {
        CAUSE_ALERT_CHANGE = 46,
        CAUSE_ARRIVED      = 47,
    };

    static CActor* Make() { return new (std::nothrow) CBaseEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    virtual void SetAlertLevel(eAlertLevel level)
    {
        m_PreviousAlertLevel = m_AlertLevel;
        m_AlertLevel         = level;
        HandleCause(CAUSE_ALERT_CHANGE, this, nullptr);
    }
    void SetGotoTarget(const CActor* target) { m_pGotoObject = const_cast<CActor*>(target); }
    // Arrival at the goto object.
    void AdvanceGotoState(float) { HandleCause(CAUSE_ARRIVED, this, nullptr); }

    int              m_PreviousAlertLevel = 0;
    int              m_AlertLevel         = 0;
    safe_ptr<CActor> m_pGotoObject;
};
