#include "rules/Timer.h"

#include <cstddef>

void CTimer::Update(float dt)
{
    if (m_Running)
    {
        m_Elapsed += dt;
        m_Frames++;
    }
    if (m_Duration == ALARM_NOT_SET || m_Elapsed < m_Duration || !m_Running)
        return;
    Stop();
    // Observers may register more observers while they are told.
    for (std::size_t i = 0; i < m_Observers.size(); ++i)
        m_Observers[i]->HandleTimeExpired(*this);
}
