#include "particles/Emit.h"

#include "actors/Actor.h"
#include "particles/ParticleContainer.h"
#include "particles/Swoosh.h"

#include <new>

CEmit::CEmit(CParticleContainer& container, const char* name, const matrix4& placement)
    : m_DefinitionName(name), m_Placement(placement), m_pContainer(&container)
{
    m_Position = placement.GetTranslation();
}

// A following emitter that dies leaves its actor's owned particles.
CEmit::~CEmit()
{
    delete m_pSwoosh;
    if (CActor* actor = m_Follow)
        actor->ParticleFollowingRemove(this);
}

void CEmit::Remove() { m_pContainer->Remove(this); }

void CEmit::Follow(const matrix4& actorToWorld)
{
    m_Position = actorToWorld.TransformPoint(m_Placement.GetTranslation());
}

CSwoosh* CEmit::Swoosh()
{
    if (!m_pSwoosh)
        m_pSwoosh = new (std::nothrow) CSwoosh;
    return m_pSwoosh;
}
