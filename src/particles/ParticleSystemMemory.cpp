#include "particles/ParticleSystemMemory.h"

// No particle memory exists yet.
void CParticleSystemMemory::UseStaticBuffer(int) {}
