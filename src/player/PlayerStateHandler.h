// The player's state handler.
// Stand-in until the player's states: it only keeps the goto target, its
// arrival distance, state and flag, and raises the arrival cause when told.
#pragma once

#include "actors/Actor.h"
#include "actors/safe_ptr.h"

class CPlayerStateHandler
{
public:
    enum
    {
        CAUSE_ARRIVED = 47,
    };

    // ---- Called by the player's update (added alongside the states; merge with them) ----
    void Update(float) {}
    // ---- end ----

    const CActor* GotoTarget() const { return m_pGotoTarget.get(); }
    void          SetGotoTarget(const CActor* target) { m_pGotoTarget = const_cast<CActor*>(target); }
    void          SetArrivalDistance(float distance) { m_ArrivalDistance = distance; }
    void          SetArrivalState(int state) { m_ArrivalState = state; }
    // Arrival: the flag is cleared so that the first matching arrival link holds.
    void AdvanceGotoState(CActor& player)
    {
        m_Arrived = 0;
        player.HandleCause(CAUSE_ARRIVED, &player, nullptr);
    }

    safe_ptr<CActor> m_pGotoTarget;
    int              m_Arrived         = 0;
    float            m_ArrivalDistance = 0.0f;
    int              m_ArrivalState    = 0;
};
