// What the ordered renderer and the shimmer effect draw a level's particles
// through: the particle system and the camera they are drawn for.
#pragma once

class CCamera;
class CParticleSystem;

class CParticleRenderProxy
{
public:
    void SetParticleSystem(CParticleSystem* system) { m_pParticleSystem = system; }
    void SetCamera(CCamera* camera) { m_pCamera = camera; }

    CParticleSystem* m_pParticleSystem = nullptr;
    CCamera*         m_pCamera         = nullptr;
};
