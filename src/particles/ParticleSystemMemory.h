// The particle system's memory: a static buffer the game releases at shut-down.
#pragma once

class CParticleSystemMemory
{
public:
    static void UseStaticBuffer(int use);
};
