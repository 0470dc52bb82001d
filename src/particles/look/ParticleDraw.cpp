#include "particles/Particle.h"

int CParticle::Render2D(vector2&, vector2&, vector2&, matrix4&) { return 0; }

int CParticle::Render3D(matrix4&) { return 0; }
