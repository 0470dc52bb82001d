// What the AI layer and the player ask of the enemy characters built on
// them: the one header of enemies/ that ai/ and player/ include.
#pragma once

class CActor;
class CBaseAI;

namespace EnemyServices
{
// The actor as a guard of a boss's group; null for any other actor.
CBaseAI* AsPinderGuard(CActor* actor);
// A guard's share of another guard's damage.
void ReducePinderGuardHealth(CBaseAI& guard, float amount);

// Whether the actor is a bad guy, the enemies that offer counters.
bool IsBadguy(const CActor* actor);
// Ends a bad guy's counter offer; nothing for any other actor.
void CancelBadguyCounter(CActor* actor);
// A bad guy countered by the opponent enters the named mode; nothing for
// any other actor.
void SetBadguyIntoCounterMode(CActor* actor, CActor* opponent, const char* mode);
// The yaw the bad guy recorded from its counter partner to itself; false
// for any other actor.
bool BadguyCounterYaw(const CActor* actor, float& yaw);
// The bar and red-fill texture names of a boss's meter (a bad guy or one of
// the bosses); false for any other actor. A class that keeps no names yet
// gives empty ones.
bool BossMeterNames(CActor& boss, const char*& bar, const char*& red);
// The mode that throws the player for a thrower that can; 0 for any other.
int ThrownPlayerMode(const CActor* thrower);
} // namespace EnemyServices
