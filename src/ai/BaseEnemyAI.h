// An enemy, as the level files place it.
// Stand-in until the character AI: an enemy that only keeps its alert levels,
// its goto settings, its seat and its behaviour flags, raises their causes
// when told and notes the path-following modes asked of it.
#pragma once

#include "ai/BaseAI.h"

#include <new>
#include <string>
#include <vector>

class CBaseEnemyAI : public CBaseAI
{
public:
    enum eAlertLevel : s32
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
    void SetGotoArrivedState(std::string state) { m_GotoArrivedState = std::move(state); }
    void SetPathFollowMode(const char* mode) { m_PathFollowModesAsked.emplace_back(mode ? mode : ""); }
    void SetSittingObject(CActor* seat, s8 hotPoint)
    {
        m_pSeat        = seat;
        m_SeatHotPoint = hotPoint;
        ++m_TimesSeated;
    }
    // Arrival at the goto object.
    void AdvanceGotoState(float) { HandleCause(CAUSE_ARRIVED, this, nullptr); }

    int                      m_PreviousAlertLevel = 0;
    int                      m_AlertLevel         = 0;
    safe_ptr<CActor>         m_pGotoObject;
    std::string              m_GotoArrivedState;
    f32                      m_ArrivalDistance     = 0.0f;
    u8                       m_FaceGoal            = 0;
    u8                       m_GotoProgress[2]     = {0, 0};
    u8                       m_BreakOff            = 0;
    u8                       m_PathFollowDirection = 0; // the path follower's direction flag
    u8                       m_AlwaysRun           = 0;
    u8                       m_AlwaysWalk          = 0;
    u8                       m_Avoid               = 0;
    u8                       m_Invulnerable        = 0;
    u8                       m_HeadTrackingOff     = 0;
    safe_ptr<CActor>         m_pSeat;
    s8                       m_SeatHotPoint = -1;
    int                      m_TimesSeated  = 0;
    std::vector<std::string> m_PathFollowModesAsked;

    // Read with each enemy's own ignore flag by the damage handling.
    static inline int m_GlobalIgnoresPlayer = 0;
};
