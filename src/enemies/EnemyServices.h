// What the AI and player layers ask of the enemy characters built on them:
// the one header of enemies/ that ai/ and player/ include.
#pragma once

class CActor;
class CBaseAI;

namespace EnemyServices
{
// The actor as a guard of a boss's group; null for any other actor.
CBaseAI* AsPinderGuard(CActor* actor);
// A guard's share of another guard's damage.
void ReducePinderGuardHealth(CBaseAI& guard, float amount);
// Whether the actor is a bad guy, whose counter offers the player may take.
bool IsBadguy(const CActor* actor);
} // namespace EnemyServices
