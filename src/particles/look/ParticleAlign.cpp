#include "particles/look/ParticleAlign.h"

#include "particles/Particle.h"

void particle_sincos(float angle, float& sine, float& cosine) { x_sincos(angle, sine, cosine); }

void particle_SetRotation(matrix4& m, const radian3& r) { m = matrix4(r); }

void particle_GetRenderMatrix(const CParticle& p, matrix4& m) { m = p.m_Matrix; }

void CParticle::Align() {}

void CParticle::AlignDirection() {}

void CParticle::Setup_ParentAlign() {}
