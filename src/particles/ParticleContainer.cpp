#include "particles/ParticleContainer.h"

#include "actors/Actor.h"
#include "base/x_strfuncs.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticleVars.h"

#include <algorithm>
#include <new>

CParticleContainer::~CParticleContainer()
{
    while (!m_Emitters.empty())
        Remove(m_Emitters.back());
    delete m_pParticleSystem;
    delete m_pPostEffectParticleSystem;
}

CEmit* CParticleContainer::SpawnParticle(const char* name, int, const matrix4& placement,
                                         const CSpawnParticleVars* vars)
{
    if (!name || !m_pEffectSys)
        return nullptr;
    const auto& definitions = m_pEffectSys->Definitions();
    auto        found       = std::find_if(definitions.begin(), definitions.end(),
                                           [name](const CEffectSys::Definition& d) { return x_stricmp(d.name.c_str(), name) == 0; });
    if (found == definitions.end())
        return nullptr;
    CEmit* emit = new (std::nothrow) CEmit(*this, name, placement);
    if (!emit)
        return nullptr;
    if (found->kind == CEffectSys::EFFECT)
        emit->m_EffectName = name;
    m_Emitters.push_back(emit);
    CActor* spawner = vars ? static_cast<CActor*>(vars->m_Spawner) : nullptr;
    if (spawner && vars->m_Follow)
    {
        emit->m_Follow = spawner;
        emit->m_Flags |= CEmit::FLAG_FOLLOWING;
        spawner->AddFollowingParticle(emit);
        emit->Follow(spawner->ObjectToWorld());
    }
    return emit;
}

CEmit* CParticleContainer::SpawnParticle(const void* key, const char* name, const vector3& point)
{
    matrix4 placement;
    placement.Identity();
    placement.SetTranslation(point);
    CSpawnParticleVars vars;
    vars.m_TrackingId = key;
    return SpawnParticle(name, 1, placement, &vars);
}

void CParticleContainer::Update(float dt)
{
    m_CurrentTime += dt;
    // Removing changes the list: walk a copy.
    std::vector<CEmit*> emitters = m_Emitters;
    for (CEmit* e : emitters)
    {
        if (e->m_Dying)
            Remove(e);
        else if (CActor* actor = e->m_Follow)
            e->Follow(actor->ObjectToWorld());
    }
}

void CParticleContainer::Remove(CEmit* emit)
{
    auto at = std::find(m_Emitters.begin(), m_Emitters.end(), emit);
    if (at == m_Emitters.end())
        return;
    m_Emitters.erase(at);
    delete emit;
}
