// The shadow manager as link events see it: the height band outside which
// shadow casters are skipped. Drawing shadows comes with the renderer.
#pragma once

class CShadowManager
{
public:
    float m_UpperLimit = 4.0f;
    float m_LowerLimit = -8.0f;
};
