#include "particles/Emit.h"

#include "actors/Actor.h"
#include "particles/ParticleContainer.h"

CEmit::CEmit(CParticleContainer& container, const char* name, const matrix4& placement)
    : m_DefinitionName(name), m_Placement(placement), m_pContainer(&container)
{
    m_Position = placement.GetTranslation();
}

// A following emitter that dies leaves its actor's owned particles.
CEmit::~CEmit()
{
    if (CActor* actor = m_Follow)
        actor->ParticleFollowingRemove(this);
}

void CEmit::Remove() { m_pContainer->Remove(this); }

void CEmit::Follow(const matrix4& actorToWorld)
{
    m_Position = actorToWorld.TransformPoint(m_Placement.GetTranslation());
}
