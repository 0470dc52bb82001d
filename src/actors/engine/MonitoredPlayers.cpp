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
    const CLevel& level = *monitor.m_pLevel;
    vector3       sum(0.0f, 0.0f, 0.0f);
    int           counted = 0;
    for (int i = 0; i < level.PlayerCount(); ++i)
        if (const CActor* p = level.Player(i))
        {
            sum += p->m_Position;
            ++counted;
        }
    return counted ? sum * (1.0f / (float)counted) : sum;
}

void Report(CActor& monitor, CActor* receiver, float strength)
{
    if (receiver)
        receiver->HandleMessage(&monitor, 1, &strength, nullptr);
}
} // namespace MonitoredPlayers
