#include "collision/parts/CylinderCollisionPart.h"

#include "data/GameServices.h"
#include "render/DebugPrimitives.h"

bool CCylinderCollisionPart::m_WarnedAboutEllipticalCylinders = false;

void CCylinderCollisionPart::SetRadius()
{
    const float w = (m_Size.x > m_Size.z ? m_Size.x : m_Size.z) * 0.5f;
    const float h = m_Size.y * 0.5f;
    m_Radius      = x_sqrt(w * w + h * h);
}

float CCylinderCollisionPart::SignedDistanceToBoundary(const vector3& p) const
{
    if (m_Size.x != m_Size.z)
    {
        if (!m_WarnedAboutEllipticalCylinders)
        {
            m_WarnedAboutEllipticalCylinders = true;
            GameServices::LogWarning("SignedDistanceToBoundary does not work on elliptical cylinders.");
        }
        return 0.0f;
    }
    const float radial = x_sqrt(p.x * p.x + p.z * p.z) - m_Size.x * 0.5f;
    const float top    = p.y - m_Size.y * 0.5f;
    const float bottom = -p.y - m_Size.y * 0.5f;
    if (radial <= 0.0f)
    {
        if (top < 0.0f && bottom < 0.0f)
        {
            float m = radial > top ? radial : top;
            return m > bottom ? m : bottom;
        }
        return top >= 0.0f ? top : bottom;
    }
    if (top >= 0.0f)
        return x_sqrt(top * top + radial * radial);
    if (bottom >= 0.0f)
        return x_sqrt(bottom * bottom + radial * radial);
    return radial;
}

bool CCylinderCollisionPart::ContainsPoint(const vector3& p) const
{
    const float x = p.x / (m_Size.x * 0.5f), z = p.z / (m_Size.z * 0.5f);
    return x * x + z * z <= 1.0f && p.y >= -m_Size.y * 0.5f && p.y <= m_Size.y * 0.5f;
}

void CCylinderCollisionPart::Render(color col) const
{
    Rendering::RenderCylinderWireFrame(vector3(0.0f, 0.0f, 0.0f), m_Size, col, 12.0f);
}
