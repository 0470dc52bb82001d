// What the moves, turns and scales of actors share: their limits, the debug
// timer that a motion charges, and the gathering of a carrier's passengers.
#pragma once

#include "base/EventTimer.h"

class CActor;

constexpr int kMotionNestingLimit = 6;  // nested moves, turns or scales
constexpr int kPassengerLimit     = 20; // passengers (and driven parts) carried by one motion

// Charges the first timer during an actor's own update, else the second.
class CMotionTiming
{
public:
    CMotionTiming(CEventTimer& during, CEventTimer& outside);
    ~CMotionTiming() { m_Timer.TrueEnd(); }

private:
    CEventTimer& m_Timer;
};

// The carrier's colliding passengers (at most kPassengerLimit), made
// non-colliding, in their chain's order; their count.
int TakePassengers(const CActor& carrier, CActor** taken);
