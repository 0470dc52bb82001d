#include "particles/ParticleRenderProxy.h"

#include "cameras/Camera.h"
#include "engine/gfx/RenderState.h"
#include "particles/ParticleSystem.h"

void CParticleRenderProxy::Render()
{
    if (!m_pParticleSystem || !m_pCamera || m_pParticleSystem->m_ParticleCount <= 0)
        return;
    matrix4 cameraToWorld;
    m_pCamera->GetViewToWorldMatrix(cameraToWorld);
    // The pass sets blend and depth states of its own: whoever draws next
    // finds them as they were.
    RenderState::Push();
    m_pParticleSystem->Render(cameraToWorld, DISTORTION_PASS);
    RenderState::Pop();
}
