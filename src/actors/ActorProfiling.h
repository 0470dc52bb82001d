// The actor singled out by the profiling hooks: while one is set only its
// behaviour, move and path work is timed.
#pragma once

class CActor;

namespace ActorProfiling
{
// Compared, never followed: it may outlive its actor.
extern CActor* TargetActor;

// Whether the actor's work is timed: every actor while none is singled out.
inline bool IsTimed(const CActor* actor) { return !TargetActor || TargetActor == actor; }
} // namespace ActorProfiling
