// What the ordered renderer and the shimmer effect draw a level's particles
// through: the particle system and the camera they are drawn for.
#pragma once

#include "render/OrderedRender.h"

class CCamera;
class CParticleSystem;

class CParticleRenderProxy : public CRenderProxy
{
public:
    enum
    {
        DISTORTION_PASS = 3,
    };
    // The system's distortion particles seen from the camera; nothing
    // without both, or without live particles.
    void Render() override;
    void SetParticleSystem(CParticleSystem* system) { m_pParticleSystem = system; }
    void SetCamera(CCamera* camera) { m_pCamera = camera; }

    CParticleSystem* m_pParticleSystem = nullptr;
    CCamera*         m_pCamera         = nullptr;
};
