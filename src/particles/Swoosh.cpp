#include "particles/Swoosh.h"

#include "game/GameServices.h"

void CSwoosh::DropInNewPoint(float time, const vector3& position, float width, const vector3& colour)
{
    if (m_Finished)
        return;
    if (m_Points.size() >= MAX_POINTS)
    {
        GameServices::LogWarning("CSwoosh::DropInNewPoint - Out of points, killing swoosh'");
        Finish();
        return;
    }
    m_Points.push_back(CPoint{time, position, width, colour});
}
