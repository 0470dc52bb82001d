// How a particle is turned when it is drawn: the render matrix of its
// definition's alignment, the state the "DIR" and "PARENTSALIGN" alignments
// keep between frames, and the particle module's own sine, cosine and
// rotation helpers.
#pragma once

#include "base/x_math.h"
#include "particles/Particle.h"

class CParticle;

// Sine and cosine through the module's own series, reduced into [0, 2pi) first.
void particle_sincos(float angle, float& sine, float& cosine);
// The rotation of the angles (pitch about x, yaw about y, roll about z), no translation.
void particle_SetRotation(matrix4& m, const radian3& r);
// The matrix a particle is drawn with, by its definition's "ALIGNMENT".
void particle_GetRenderMatrix(const CParticle& p, matrix4& m);
