/*
 * Gives the line and path monitors the position they measure and sends their strength on, doing
 * nothing without a receiver.
 */
#include "actors/engine/MonitoredPlayers.h"

#include "actors/Actor.h"
#include "game/level/Level.h"

namespace MonitoredPlayers
{
vector3 AveragePosition(const CActor& monitor)
{
    if (!monitor.m_pLevel)
        return monitor.m_Position;
    // Every player counts, alive or not.
    return monitor.m_pLevel->AveragePlayerPosition(true);
}

void Report(CActor& monitor, CActor* receiver, float strength)
{
    // The pointer is to this call's own parameter, valid only until Report returns.
    if (receiver)
        receiver->HandleMessage(&monitor, 1, &strength, nullptr);
}
} // namespace MonitoredPlayers
