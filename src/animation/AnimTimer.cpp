#include "animation/AnimTimer.h"

#include <cmath>

void CAnimTimer::UpdateDuration(int)
{
    const float speed = m_FramesPerSecond * m_Rate;
    m_Duration        = speed != 0.0f && m_FrameCount > 0 ? std::fabs(float(m_FrameCount) / speed) : 0.0f;
}

float CAnimTimer::GetFrame(float time) const
{
    if (m_Duration <= 0.0f || !std::isfinite(time))
        return 0.0f;
    float passes = time / m_Duration; // whole passes so far
    float pos;
    if (m_ModeFlags & MODE_PINGPONG)
    {
        const float cycle = passes / 2.0f - std::floor(passes / 2.0f);
        pos               = cycle <= 0.5f ? cycle * 2.0f : 2.0f - cycle * 2.0f;
    }
    else if (m_ModeFlags & MODE_LOOP)
    {
        // After the first pass, a loop frame shortens the passes to its part.
        const float start = m_LoopFrame > 0 && m_LoopFrame < m_FrameCount ? float(m_LoopFrame) / m_FrameCount : 0.0f;
        if (passes >= 1.0f && start > 0.0f)
        {
            const float part = (passes - 1.0f) / (1.0f - start);
            pos              = start + (part - std::floor(part)) * (1.0f - start);
        }
        else
            pos = passes - std::floor(passes);
    }
    else
        pos = passes < 0.0f ? 0.0f : passes > 1.0f ? 1.0f : passes;
    return (m_ModeFlags & MODE_BACKWARDS) ? 1.0f - pos : pos;
}

float CAnimTimer::GetPrevFrame(float time) const
{
    const float speed = m_FramesPerSecond * m_Rate;
    return speed != 0.0f ? GetFrame(time - 1.0f / std::fabs(speed)) : GetFrame(time);
}
