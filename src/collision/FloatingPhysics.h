// The values used while an actor is in a fluid (regions carry the same
// record to describe their fluid).
#pragma once

class CFloatingPhysics
{
public:
    enum
    {
        REGION_EFFECT_FACTOR,
        ENTRY_DAMPING,
        SURFACE_DAMPING,
        SURFACE_SPEED_LIMIT,
        DEPTH,
        BUOYANCY,
    };
    float SurfaceDamping() const { return m_Values[SURFACE_DAMPING]; }
    float SurfaceSpeedLimit() const { return m_Values[SURFACE_SPEED_LIMIT]; }
    float Depth() const { return m_Values[DEPTH]; }
    float Buoyancy() const { return m_Values[BUOYANCY]; }

    float m_Values[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
