// What the moves, turns and scales of actors share: their limits, the debug
// timer that a motion charges, and the gathering of a carrier's passengers.
#pragma once

#include "base/EventTimer.h"

class CActor;

constexpr int kMotionNestingLimit = 6;  // nested moves, turns or scales
constexpr int kPassengerLimit     = 20; // passengers (and driven parts) carried by one motion

// Charges the first timer during an actor's own update, else the second;
// nothing while the profiling hooks single out another actor.
class CMotionTiming
{
public:
    CMotionTiming(const CActor& actor, CEventTimer& during, CEventTimer& outside);
    ~CMotionTiming()
    {
        if (m_Timed)
            m_Timer.TrueEnd();
    }

private:
    CEventTimer& m_Timer;
    bool         m_Timed;
};

// The carrier's colliding passengers (at most kPassengerLimit), made
// non-colliding, in their chain's order; their count.
int TakePassengers(const CActor& carrier, CActor** taken);
