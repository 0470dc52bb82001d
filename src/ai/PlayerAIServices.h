// What the enemy AI asks of the player: the one header of player/ that ai/
// includes. Every call takes any actor and answers as for "not a player"
// when it is not one.
#pragma once

#include "base/x_math.h"

class CActor;
class CBaseAI;
class CLevel;

namespace PlayerAIServices
{
enum
{
    PLAYER_STATE_WALLHUG = 3, // hugging a wall
    PLAYER_KIND_FLAG     = 8, // of an actor's type flags
};

// The actor as a player; null for any other actor.
CBaseAI*       AsPlayer(CActor* actor);
const CBaseAI* AsPlayer(const CActor* actor);
// The players of a level (any level when null), newest first.
CBaseAI* FirstPlayer(const CLevel* level);
CBaseAI* NextPlayer(const CBaseAI* player, const CLevel* level);
// The player state (1-10); 0 for any other actor.
int PlayerState(const CActor* actor);
// The measured velocity of the last frame; zero for any other actor.
vector3 RealVelocity(const CActor* actor);
// In one of the evade modes for less than 2 s.
bool IsInEvadeMode(const CActor* actor);
// In a counter move (the mode's flag word).
bool    IsInCounterMode(const CActor* actor);
void    SetCurrentHostage(CActor* player, CActor* hostage);
CActor* CurrentHostage(const CActor* player);
// The hostage broke free: the player's break-free mode, without a hostage.
void HostageBrokeFree(CActor* player);
} // namespace PlayerAIServices
