// A particle of the particle system, as link events see it: something they
// can kill. The particle system proper fills it in.
#pragma once

class CParticle
{
public:
    virtual ~CParticle() {}
    // Ends the particle by its own rules.
    virtual void Kill() { m_Killed = true; }

    bool m_Killed = false;
};
