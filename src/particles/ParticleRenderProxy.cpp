#include "particles/ParticleRenderProxy.h"

#include "engine/gfx/RenderState.h"
#include "particles/ParticleSystem.h"
#include "render/RenderGameServices.h"

void CParticleRenderProxy::Render()
{
    if (!m_pParticleSystem || !m_pCamera || m_pParticleSystem->m_ParticleCount <= 0)
        return;
    matrix4 cameraToWorld;
    RenderGameServices::CameraView(*m_pCamera).GetV2WMatrix(cameraToWorld);
    // The pass sets blend and depth states of its own: whoever draws next
    // finds them as they were.
    RenderState::Push();
    m_pParticleSystem->Render(cameraToWorld, DISTORTION_PASS);
    RenderState::Pop();
}
