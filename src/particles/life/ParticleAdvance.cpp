// The once-a-frame update of a live particle: culling, ageing and death,
// formula channels, motion, the trail, previous matrices, the birth cause
// and the sounds.
#include "audio/Sounds.h"
#include "data/CauseTypes.h"
#include "debug/DebugEventCounters.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleFormulaHandler.h"
#include "particles/ParticleGameServices.h"
#include "particles/ParticleRenderOrderManager.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticleVars.h"
#include "particles/Swoosh.h"
#include "particles/look/ParticleAlign.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Rotation formulas answer in degrees while the matrix helpers take radians, so 90 becomes about
// 1.5708.
constexpr float kDegreesToRadians = 0.0174533f;

// Advance counts here before it tests for life or culling, so dead and culled particles are in the
// totals too. A priority outside 0 to 4 is not counted.
void CountAdvanceByPriority(int priority)
{
    switch (priority)
    {
    case 0:
        DebugEventCounters::ParticlePriority0.Add();
        break;
    case 1:
        DebugEventCounters::ParticlePriority1.Add();
        break;
    case 2:
        DebugEventCounters::ParticlePriority2.Add();
        break;
    case 3:
        DebugEventCounters::ParticlePriority3.Add();
        break;
    case 4:
        DebugEventCounters::ParticlePriority4.Add();
        break;
    default:
        break;
    }
}

// Whether culling keeps the particle from advancing this frame.
bool CulledFromAdvance(const CParticle& p, const CPartDef& def, const vector3& camera)
{
    const vector3 centre = p.m_Matrix.GetTranslation();
    // Both limits at zero mean that distance never hides the particle.
    if (def.m_VisibleNear != 0.0f || def.m_VisibleFar != 0.0f)
    {
        // The keyword values are compared with the squared distance as they stand.
        const float d2 = (centre - camera).LengthSquared();
        // A far limit of zero or less is no far limit. With m_VisibleFar at 100 the particle stops
        // advancing beyond 10 units, because 10 squared is 100.
        if (d2 < def.m_VisibleNear || (def.m_VisibleFar > 0.0f && d2 > def.m_VisibleFar))
            return true;
    }
    // The level's current camera through the system's slot: no call per particle.
    CCamera* const* levelCamera = p.m_pSystem ? p.m_pSystem->m_ppLevelCamera : nullptr;
    // Without a current camera, or for a 3D particle, the plane test is skipped and the distance
    // limits alone decide.
    if (!levelCamera || !*levelCamera || def.Flag(CPartDef::PDF_IS_3D))
        return false;
    // The radius is the diagonal of a square on the larger side, so it holds however the particle
    // is turned. A scale of (2, 1) with z at 3 gives 1.4142 * 2 * 3, about 8.49.
    const float            r   = 1.4142f * std::max(p.m_Scale.x, p.m_Scale.y) * p.m_Scale.z;
    const CParticleSystem& sys = *p.m_pSystem;
    for (int i = 0; i < sys.m_CullPlaneCount; i++)
    {
        const vector4& plane = sys.m_CullPlanes[i];
        // The centre lies more than r behind this plane, so no part of the circle reaches the
        // front; one such plane is enough to cull.
        if (plane.x * centre.x + plane.y * centre.y + plane.z * centre.z + plane.w < -r)
            return true;
    }
    return false;
}
} // namespace

// Seconds since the spawn on the system's clock, without m_TimeScale. A particle with no system,
// or whose spawn time is still ahead, gets 0 and never a negative time.
float CParticle::GetTimeUnmodified() const
{
    const float t = m_pSystem ? m_pSystem->m_Time - m_SpawnTime : 0.0f;
    return t > 0.0f ? t : 0.0f;
}

float CParticle::EvaluateFormula(ParticleFormulaFunction function, const x_std::string& text)
{
    // The function below takes no arguments, so the particle and its time are handed over through
    // the handler's statics. They are shared by all particles and must be set again before each
    // evaluation. The time is the unscaled one, unlike m_Age.
    CParticleFormulaHandler::m_pParticle = this;
    CParticleFormulaHandler::ActualTime  = GetTimeUnmodified();
    // A function from the definition goes before the text, which is evaluated only when there is
    // none.
    if (function)
        return function();
    return CParticleFormulaHandler::Evaluate(text.c_str(), nullptr);
}

float CParticle::EvaluateFormulaX() { return EvaluateFormula(m_pPartDef->m_FormulaFuncX, m_pPartDef->m_FormulaX); }
float CParticle::EvaluateFormulaY() { return EvaluateFormula(m_pPartDef->m_FormulaFuncY, m_pPartDef->m_FormulaY); }
float CParticle::EvaluateFormulaZ() { return EvaluateFormula(m_pPartDef->m_FormulaFuncZ, m_pPartDef->m_FormulaZ); }
float CParticle::EvaluateFormulaXRot()
{
    return EvaluateFormula(m_pPartDef->m_FormulaFuncXRot, m_pPartDef->m_FormulaXRot);
}
float CParticle::EvaluateFormulaYRot()
{
    return EvaluateFormula(m_pPartDef->m_FormulaFuncYRot, m_pPartDef->m_FormulaYRot);
}
float CParticle::EvaluateFormulaZRot()
{
    return EvaluateFormula(m_pPartDef->m_FormulaFuncZRot, m_pPartDef->m_FormulaZRot);
}
float CParticle::EvaluateFormulaXScale()
{
    return EvaluateFormula(m_pPartDef->m_FormulaFuncXScale, m_pPartDef->m_FormulaXScale);
}
float CParticle::EvaluateFormulaYScale()
{
    return EvaluateFormula(m_pPartDef->m_FormulaFuncYScale, m_pPartDef->m_FormulaYScale);
}
float CParticle::EvaluateFormulaZScale()
{
    return EvaluateFormula(m_pPartDef->m_FormulaFuncZScale, m_pPartDef->m_FormulaZScale);
}
float CParticle::EvaluateFormulaAlpha() { return EvaluateFormula(m_pPartDef->m_FormulaFuncA, m_pPartDef->m_FormulaA); }

// The formula channels build the local matrix: rotations first, then the
// offset on top.
void CParticle::AdvanceFormulaChannels()
{
    const CPartDef& def    = *m_pPartDef;
    // The texts decide which channels run, even where a function does the evaluating. A channel
    // with an empty text stays at 0.
    const bool      hasRot = !def.m_FormulaXRot.empty() || !def.m_FormulaYRot.empty() || !def.m_FormulaZRot.empty();
    const bool      hasPos = !def.m_FormulaX.empty() || !def.m_FormulaY.empty() || !def.m_FormulaZ.empty();
    if (hasRot)
    {
        radian3 r(0.0f, 0.0f, 0.0f);
        if (!def.m_FormulaXRot.empty())
            r.pitch = EvaluateFormulaXRot() * kDegreesToRadians;
        if (!def.m_FormulaYRot.empty())
            r.yaw = EvaluateFormulaYRot() * kDegreesToRadians;
        if (!def.m_FormulaZRot.empty())
            r.roll = EvaluateFormulaZRot() * kDegreesToRadians;
        // Advance zeroes m_RotationZ before this call, so without a rotation formula it remains 0.
        m_RotationZ = r.roll;
        particle_SetRotation(m_Matrix, r);
    }
    if (hasPos)
    {
        vector3 offset(0.0f, 0.0f, 0.0f);
        if (!def.m_FormulaX.empty())
            offset.x = EvaluateFormulaX();
        if (!def.m_FormulaY.empty())
            offset.y = EvaluateFormulaY();
        if (!def.m_FormulaZ.empty())
            offset.z = EvaluateFormulaZ();
        if (hasRot)
            m_Matrix.Translate(offset);
        else
        {
            // The matrix still holds last frame's world result, so it has to be reset before the
            // offset goes in.
            m_Matrix.Identity();
            m_Matrix.SetTranslation(offset);
        }
    }
    // With no formula at all the local matrix must still be cleared: Advance marks the particle as
    // moved, and the base would otherwise be multiplied onto last frame's matrix.
    if (!hasRot && !hasPos)
        m_Matrix.Identity();
    // Taken before the base or a followed frame is applied, so this is the position within that
    // frame, not in the world.
    m_LocalPosition = m_Matrix.GetTranslation();
}

// Keeps the latest world matrices with the newest at index 0. Advance raises m_FrameCounter
// beforehand and calls this once the matrix is final for the frame.
void CParticle::StorePrevList()
{
    CParticlePrevList* list = m_pPrevPositions;
    if (!list)
        return;
    const int m = m_pPartDef->m_PosPrevCount;
    // A skip below 1 takes every frame rather than dividing by zero.
    const int k = m_pPartDef->m_PosPrevSkip > 0 ? m_pPartDef->m_PosPrevSkip : 1;
    if (list->m_Count > m)
        list->m_Count = m > 0 ? m : 0; // the oldest go
    // With a skip of 3 a matrix is kept when the counter reaches 3, 6, 9 and so on.
    if (m <= 0 || list->m_FrameCounter % k != 0)
        return;
    // For a limit of 10 the capacity goes 0, 4, 8, 10. Doubling happens only up to half the limit,
    // so the product can't overflow.
    if (list->m_Count < m && list->m_Count >= list->m_Capacity)
    {
        // Grown as the entries come, so that a huge count costs only what
        // the particle's life fills; without room the matrix is not kept.
        const int want  = std::min(m, std::max(4, list->m_Capacity <= m / 2 ? list->m_Capacity * 2 : m));
        // The new array is filled before the old one is deleted, so a failed allocation leaves the
        // list as it was.
        matrix4*  grown = new (std::nothrow) matrix4[size_t(want)];
        if (!grown)
            return;
        for (int i = 0; i < list->m_Count; i++)
            grown[i] = list->m_pMatrices[i];
        delete[] list->m_pMatrices;
        list->m_pMatrices = grown;
        list->m_Capacity  = want;
    }
    // A full list gives up its last entry. With a limit of 4 and 4 stored, kept is 3: entries 0 to
    // 2 move to 1 to 3, and the count is 4 again. The loop runs downwards so that no entry is
    // overwritten before it is copied.
    const int kept = list->m_Count < m ? list->m_Count : m - 1;
    for (int i = kept; i > 0; i--)
        list->m_pMatrices[i] = list->m_pMatrices[i - 1];
    list->m_pMatrices[0] = m_Matrix;
    list->m_Count        = kept + 1;
}

void CParticle::Advance()
{
    const CPartDef* def = m_pPartDef;
    if (def)
        CountAdvanceByPriority(def->m_Priority);
    // Cleared first, so that each early return up to the culling test leaves the particle marked
    // as not updated.
    m_Flags &= ~u32(PF_UPDATED);
    const bool first = (m_Flags & PF_ADVANCED) == 0;
    if (!(m_Flags & PF_ALIVE) || !def || !m_pSystem)
        return;
    CParticleSystem& sys    = *m_pSystem;
    const vector3    camera = sys.m_CameraPosition;

    // The first advance is never culled, since the matrix that culling reads has not been built
    // yet. A culled particle skips the death checks as well, and because m_PrevAge stays put, its
    // next physics step covers the whole gap.
    if (!first && !def->Flag(CPartDef::PDF_ALWAYS_UPDATE) && sys.m_CullParticles &&
        CulledFromAdvance(*this, *def, camera))
        return;

    m_Flags |= PF_UPDATED;
    // The sort depth is a squared distance, measured from the matrix of the previous advance
    // because motion comes later.
    if (m_pSortNode)
        m_pSortNode->m_Depth = (m_Matrix.GetTranslation() - camera).LengthSquared();
    sys.m_AdvancedCount++;
    if (def->m_PosPrevCount > 0 && m_pPrevPositions)
        m_pPrevPositions->m_FrameCounter++;

    // Spawned at 2 with the clock at 5 and a time scale of 2, the particle has an age of 6.
    m_Age = GetTimeUnmodified() * m_TimeScale;
    // Death is not tested on the first advance, so even a particle with a life of 0 gets through
    // one.
    if (!first)
    {
        if (m_pParent && def->Flag(CPartDef::PDF_DIE_WITH_PARENT) && !m_pParent->IsAlive())
        {
            Kill();
            return;
        }
        // With this flag an emitter that has emitted nothing yet may outlive its life, until its
        // first particle is out.
        const bool waitsForChild = (m_Flags & PF_EMITTER) && static_cast<const CEmit*>(this)->m_pEmitDef &&
                                   def->Flag(CPartDef::PDF_KILL_WAIT_FOR_CHILD) &&
                                   static_cast<const CEmit*>(this)->GetEmittedCount() == 0;
        // A negative life means that age never ends the particle.
        if (!waitsForChild && m_Life >= 0.0f && m_Age > m_Life)
        {
            Kill();
            return;
        }
    }

    m_Flags &= ~u32(PF_ALPHA_DONE);
    if (!def->Flag(CPartDef::PDF_INVISIBLE))
        m_Flags &= ~u32(PF_COLOR_DONE);
    m_RotationZ = 0.0f;
    // Tells the base steps whether m_Matrix already holds this frame's local motion. If so they
    // multiply onto it, otherwise they replace it.
    int moved   = 0;

    const bool collideAligned = def->m_Alignment == CPartDef::COLLIDE;
    const bool physics        = def->Flag(CPartDef::PDF_PHYSICS);
    // An emitter whose followed actor is gone, or that its actor let go of.
    if (IsEmitter() && IsFollowingActor() && (!(m_Flags & PF_FOLLOW_ACTOR) || !GetActor()))
        LetGoOfActor();
    // A physics particle does not move here on its first advance: the base below builds its world
    // matrix first, and PhysicsStartUp reads that on the next one. A ghost without physics has no
    // local motion and takes the base alone.
    if (!collideAligned)
    {
        if (!physics && !(m_Flags & PF_GHOST))
        {
            AdvanceFormulaChannels();
            moved = 1;
        }
        else if (physics && !first)
        {
            const matrix4* frame = nullptr;
            matrix4        followFrame;
            if ((m_Flags & PF_FOLLOW_PARENT) && m_pParent)
                frame = &m_pParent->m_Matrix;
            else if ((m_Flags & PF_FOLLOW_ACTOR) && FollowActorFrame(followFrame))
                frame = &followFrame; // a followed position is a frame of that translation alone
            AdvancePhysics(m_Age, frame, nullptr);
            // The step may have hit something whose links killed the particle.
            if (!(m_Flags & PF_ALIVE))
                return;
            moved = 1;
        }
    }

    // After its first advance a physics particle is left out, because AdvancePhysics has already
    // put it into the followed frame.
    if (!collideAligned && (!physics || first))
    {
        if ((m_Flags & PF_FOLLOW_PARENT) && m_pParent)
            AdvanceBaseFollow(moved, m_pParent->m_Matrix);
        else if (m_Flags & PF_FOLLOW_ACTOR)
            AdvanceBaseFollowActor(moved);
        else
            AdvanceBaseNotFollow(moved);
    }

    // The drop is worked out from the whole age, so no velocity is kept: gravity -10 at age 2
    // gives -20. It is added after the base, hence along the world's y axis.
    if (!physics && !collideAligned && m_Gravity != 0.0f)
    {
        const float drop = 0.5f * m_Gravity * m_Age * m_Age;
        if (moved)
            m_Matrix.m[3][1] += drop;
        else
        {
            m_Matrix.Identity();
            m_Matrix.SetTranslation(vector3(0.0f, drop, 0.0f));
            moved = 1;
        }
    }

    if (def->Flag(CPartDef::PDF_SCALE_CHANGES))
        UpdateScale();

    if (!first)
    {
        // The sweep starts at m_Position, which must still be last frame's, so this comes before
        // the assignment further down. Physics particles that follow nothing have already swept in
        // SetNewPhyPos.
        if ((!physics || ((m_Flags & PF_FOLLOWING) && (m_Flags & PF_PHYSICS_INIT))) && CollideNonBounce())
            return;
        if (def->m_Alignment == CPartDef::DIR && m_pAlignData)
        {
            // m_Position is still the previous one here, which gives the alignment a point to take
            // its direction from.
            m_pAlignData->m_Reference    = m_Position;
            m_pAlignData->m_HasReference = 1;
        }
        if (def->m_GhostCount <= 0 && def->m_PosPrevCount > 0)
            StorePrevList();
        if (!def->Flag(CPartDef::PDF_IS_3D) && !def->Flag(CPartDef::PDF_INVISIBLE) && !(m_Flags & PF_SIMPLE_EMITTER))
            UpdateAnimation();
    }
    else
    {
        if (!def->Flag(CPartDef::PDF_INVISIBLE))
            UpdateColor();
        // From now on SetUpBase returns at once, so the base stays as the first advance built it.
        m_Flags |= PF_ADVANCED;
    }

    if ((m_Flags & PF_GHOST) && m_pGhostMatrix)
        *m_pGhostMatrix = m_Matrix;
    // AdvancePhysics takes its next time step as the difference from this age.
    m_PrevAge  = m_Age;
    m_Position = m_Matrix.GetTranslation();

    // The trail reads the position, screen rotation and scale from here on.
    // It runs on the clock its system advances by, the unscaled one.
    if (!m_pSwoosh && !def->m_SwooshName.empty())
        m_pSwoosh = SwooshNew(sys.m_pSwooshSystem, def->m_SwooshName.c_str(), &m_Position, &m_RotationZ, &m_Scale,
                              sys.m_RealTime, GetActorFromRoot());

    Align();

    CLevel* level = Level();
    // The begin links fire once, after the particle has its place, and may kill it; the sounds
    // must not be updated then.
    if (first && level && ParticleGameServices::TriggerLinks(*def->m_pLinks, CAUSE_BEGIN, *level, this, nullptr))
    {
        if (!(m_Flags & PF_ALIVE))
            return;
    }
    if (m_pSounds && level)
        m_pSounds->Update(ParticleGameServices::FirstMicrophone(*level), this);
}

// Only emitters carry spawn settings. The null for other particles also keeps FollowActorFrame
// from casting them to CEmit.
const CSpawnParticleVars* CParticle::FollowSettings() const
{
    return (m_Flags & PF_EMITTER) ? &static_cast<const CEmit*>(this)->m_SpawnVars : nullptr;
}
