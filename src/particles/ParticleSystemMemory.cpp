#include "particles/ParticleSystemMemory.h"

// Stand-in until the particle memory: the static buffer is not used.
void CParticleSystemMemory::UseStaticBuffer(int) {}
