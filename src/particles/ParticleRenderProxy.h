// What the ordered renderer and the shimmer effect draw a level's particles
// through: the particle system and the camera they are drawn for.
#pragma once

#include "render/OrderedRender.h"

class CCamera;
class CParticleSystem;

class CParticleRenderProxy : public CRenderProxy
{
public:
    // Stand-in until the post-effect particles: draws nothing.
    void Render() override {}
    void SetParticleSystem(CParticleSystem* system) { m_pParticleSystem = system; }
    void SetCamera(CCamera* camera) { m_pCamera = camera; }

    CParticleSystem* m_pParticleSystem = nullptr;
    CCamera*         m_pCamera         = nullptr;
};
