// Where the player monitors look: the average position of the players of
// the monitor's level, or the monitor's own position outside a level.
#pragma once

#include "base/x_math.h"

class CActor;

namespace MonitoredPlayers
{
vector3 AveragePosition(const CActor& monitor);
// Message 1 to the receiver with a pointer to the strength.
void Report(CActor& monitor, CActor* receiver, float strength);
} // namespace MonitoredPlayers
