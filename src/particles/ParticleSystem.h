// A particle system as the game's debug step sees it: it gathers its debug
// figures when asked and runs at the scale the particle profile sets.
// Stand-in until the particle code: simulates and draws nothing.
#pragma once

class CParticleSystem
{
public:
    virtual ~CParticleSystem() {}
    virtual void DePro_UpdateDebugAndProfileInformation() {}

    float m_Scale = 1.0f;
};
