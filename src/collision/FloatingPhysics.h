// Buoyancy values used by region and water code; the fifth is a depth
// estimate that region code writes.
#pragma once

class CFloatingPhysics
{
public:
    float m_Values[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
