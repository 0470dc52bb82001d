#include "particles/Particle.h"

void CParticle::UpdateColor() {}

int CParticle::AdvanceColorSingle(float, int, int, int) { return -1; }

void CParticle::UpdateAlpha() {}

float CParticle::GetCenterPointVisibilityAlpha() { return 1.0f; }

void CParticle::UpdateScale() {}

void CParticle::SetupAnimation() {}

void CParticle::UpdateAnimation() { m_Flags |= PF_ANIM_DONE; }
