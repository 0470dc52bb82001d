// The motion base: the frame a particle's local motion happens in, built
// from the definition's initial position, the spawn matrix and the parent,
// and the following of a parent, an actor or one of its hot points.
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleActorServices.h"
#include "particles/SpawnParticleVars.h"

namespace
{
// Composes a frame onto the base: A . B applies A first.
void ComposeBase(matrix4& base, u32& flags, const matrix4& next)
{
    base = (flags & CParticle::PF_BASE_SET) ? base * next : next;
    flags |= CParticle::PF_BASE_SET;
}
} // namespace

void CParticle::SetUpBase(bool withParent)
{
    if (m_Flags & PF_ADVANCED)
        return;
    if (m_pPartDef->Flag(CPartDef::PDF_USE_INITIAL_POS))
    {
        m_BaseMatrix = m_pPartDef->m_InitPosMatrix;
        m_Flags |= PF_BASE_SET;
    }
    if (m_Flags & PF_HAS_SPAWN_MATRIX)
        ComposeBase(m_BaseMatrix, m_Flags, m_SpawnMatrix);
    if (withParent && m_pParent)
        ComposeBase(m_BaseMatrix, m_Flags, m_pParent->m_Matrix);
}

void CParticle::ApplyBase(int& moved)
{
    if (!(m_Flags & PF_BASE_SET))
        return;
    if (moved)
        m_Matrix = m_Matrix * m_BaseMatrix;
    else
    {
        m_Matrix = m_BaseMatrix;
        moved    = 1;
    }
}

void CParticle::AdvanceBaseNotFollow(int& moved)
{
    SetUpBase(true);
    if (IsEmitter())
    {
        // An emitter its actor let go of keeps the actor's last frame under it.
        CEmit& e = *static_cast<CEmit*>(this);
        if (e.m_pFollowedFrame)
        {
            ComposeBase(m_BaseMatrix, m_Flags, *e.m_pFollowedFrame);
            delete e.m_pFollowedFrame;
            e.m_pFollowedFrame = nullptr;
        }
    }
    ApplyBase(moved);
    if (!moved)
        m_Matrix.Identity();
}

void CParticle::AdvanceBaseFollow(int& moved, const matrix4& follow)
{
    SetUpBase(false);
    ApplyBase(moved);
    if (moved)
        m_Matrix = m_Matrix * follow;
    else
        m_Matrix = follow;
    // The followed frame now places the particle, so it has moved.
    moved = 1;
}

void CParticle::AdvanceBaseFollowActor(int& moved)
{
    SetUpBase(false);
    ApplyBase(moved);
    matrix4 frame;
    if (!FollowActorFrame(frame))
        return;
    // A followed position is a frame of that translation alone.
    if (moved)
        m_Matrix = m_Matrix * frame;
    else
        m_Matrix = frame;
    moved = 1;
}

bool CParticle::FollowActorFrame(matrix4& frame)
{
    const CSpawnParticleVars* vars = FollowSettings();
    if (!vars || !vars->m_Spawner)
        return false;
    vector3 position;
    if (!ParticleFollow(vars, position, frame))
    {
        frame.Identity();
        frame.SetTranslation(position);
    }
    CEmit& e = *static_cast<CEmit*>(this);
    if (!e.m_pFollowedFrame)
        e.m_pFollowedFrame = new matrix4;
    *e.m_pFollowedFrame = frame;
    return true;
}

void CParticle::LetGoOfActor()
{
    m_Flags &= ~u32(PF_FOLLOW_ACTOR | PF_FOLLOWING);
    if (m_Flags & PF_FOLLOW_PARENT)
        m_Flags |= PF_FOLLOWING;
    if (!IsEmitter())
        return;
    CEmit& e               = *static_cast<CEmit*>(this);
    e.m_SpawnVars.m_Follow = 0;
    if (!e.m_pFollowedFrame || !m_pPartDef || !m_pPartDef->Flag(CPartDef::PDF_PHYSICS) || !(m_Flags & PF_ADVANCED))
        return; // the base takes the frame at the next advance
    // A started physics particle moves in the world from here; one not yet
    // started starts from the world matrix its first advance gave it.
    if (m_Flags & PF_PHYSICS_INIT)
        PhysicsLeaveFrame(*e.m_pFollowedFrame);
    delete e.m_pFollowedFrame;
    e.m_pFollowedFrame = nullptr;
}

int ParticleFollow(const CSpawnParticleVars* vars, vector3& position, matrix4& matrix)
{
    const CActor* actor = vars ? static_cast<const CActor*>(vars->m_Spawner) : nullptr;
    if (!actor)
        return 0;
    matrix4 where;
    ParticleActorServices::FollowFrame(*actor, vars->m_HotPoint, where);
    if (vars->m_IgnoreActorRotation)
    {
        position = where.GetTranslation();
        return 0;
    }
    matrix = where;
    return 1;
}
