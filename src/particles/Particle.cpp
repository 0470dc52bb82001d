#include "particles/Particle.h"

#include "audio/Sounds.h"
#include "collision/Collision.h"

const CParticleCollisionRecord* CParticle::m_pCurrentCollision = nullptr;

CParticle::~CParticle() { delete m_pSounds; }

unsigned int* CParticle::LoadSound(const CSoundInfo& info, int index)
{
    if (!m_pSounds)
        m_pSounds = new CSounds;
    return m_pSounds->LoadSound(info, index, 1);
}

void CParticle::Place(const vector3& position, const radian3& orientation, float scale)
{
    m_Position = m_PhysicalPosition = position;
    m_Orientation                   = orientation;
    m_Scale *= scale;
    m_Velocity *= scale;
    m_WorldMatrix = matrix4(orientation);
    m_WorldMatrix.SetTranslation(position);
}

void CParticle::BounceEvent(const CCollision* collision, float normalFactor, float tangentFactor)
{
    if (!collision || m_Bounced)
        return;
    m_Bounced              = true;
    const vector3& n       = collision->m_Contact.m_Normal;
    const float    lengthN = n.Length();
    if (lengthN <= 0.0f)
        return;
    const vector3 unit   = n * (1.0f / lengthN);
    const vector3 along  = unit * Dot(m_Velocity, unit);
    const vector3 across = m_Velocity - along;
    m_Velocity           = across * tangentFactor - along * normalFactor;
}
