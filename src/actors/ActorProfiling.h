// The actor singled out by the profiling hooks: while one is set only its
// behaviour, move and path work is timed.
#pragma once

#include "base/EventTimer.h"

class CActor;

namespace ActorProfiling
{
// Compared, never followed: it may outlive its actor.
extern CActor* TargetActor;

// Whether the actor's work is timed: every actor while none is singled out.
inline bool IsTimed(const CActor* actor) { return !TargetActor || TargetActor == actor; }

// Charges the timer with the actor's work from here to the end of the scope.
class CTiming
{
public:
    CTiming(const CActor& actor, CEventTimer& timer) : m_Timer(timer), m_Timed(IsTimed(&actor))
    {
        if (m_Timed)
            m_Timer.Start();
    }
    ~CTiming()
    {
        if (m_Timed)
            m_Timer.TrueEnd();
    }
    CTiming(const CTiming&)            = delete;
    CTiming& operator=(const CTiming&) = delete;

private:
    CEventTimer& m_Timer;
    bool         m_Timed;
};
} // namespace ActorProfiling
