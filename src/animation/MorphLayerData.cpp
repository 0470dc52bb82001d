/*
 * Turns a layer's running time into a trapezoid-shaped weight.
 */
#include "animation/MorphLayerData.h"

namespace Morph
{
void CLayerData::Update(float dt)
{
    m_time += dt;
    if (m_time <= 0.0f || m_time > m_rampIn + m_hold + m_rampOut)
    {
        m_active = 0;
        m_weight = 0.0f;
        return;
    }
    // With ramp-in 2, hold 3 and ramp-out 4, time 7 gives 1 - 2 / 4 = 0.5, then scaled by the
    // strength.
    float ramp = 1.0f;
    if (m_time < m_rampIn)
        ramp = m_time / m_rampIn;
    else if (m_time > m_rampIn + m_hold)
        ramp = 1.0f - (m_time - m_rampIn - m_hold) / m_rampOut;
    m_weight = ramp * m_strength;
}
} // namespace Morph
