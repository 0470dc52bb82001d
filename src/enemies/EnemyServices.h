// What the AI layer asks of the enemy characters built on it: the one header
// of enemies/ that ai/ includes.
#pragma once

class CActor;
class CBaseAI;

namespace EnemyServices
{
// The actor as a guard of a boss's group; null for any other actor.
CBaseAI* AsPinderGuard(CActor* actor);
// A guard's share of another guard's damage.
void ReducePinderGuardHealth(CBaseAI& guard, float amount);
// The actor is one of the enemy characters (a bad guy).
bool IsBadguy(const CActor* actor);
} // namespace EnemyServices
