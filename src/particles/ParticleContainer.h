// A level's particles: its effect system and its particle loader.
#pragma once

class CEffectSys;
class CLoadParticle;

class CParticleContainer
{
public:
    CEffectSys*    m_pEffectSys    = nullptr;
    CLoadParticle* m_pLoadParticle = nullptr;
};
