#include "actors/engine/MonitoredPlayers.h"

#include "actors/Actor.h"
#include "links/LinkServices.h"

namespace MonitoredPlayers
{
vector3 AveragePosition(const CActor& monitor)
{
    if (!monitor.m_pLevel)
        return monitor.m_Position;
    CLinkServices& s = LinkServices();
    const int      n = s.PlayerCount(*monitor.m_pLevel);
    vector3        sum(0.0f, 0.0f, 0.0f);
    int            counted = 0;
    for (int i = 0; i < n; ++i)
        if (const CActor* p = s.Player(*monitor.m_pLevel, i))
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
