// A particle system as the game's debug step sees it so far: it gathers
// its debug figures when asked and runs at the scale the particle profile
// sets. Simulation and drawing come with the particle code.
#pragma once

class CParticleSystem
{
public:
    virtual ~CParticleSystem() {}
    virtual void DePro_UpdateDebugAndProfileInformation() {}

    float m_Scale = 1.0f;
};
