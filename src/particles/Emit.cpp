/*
 * An emitter is a particle that owns a list of children and creates more over time. Advance
 * updates itself, then the children, deleting those that are finished, and then lets CheckEmit
 * work out how many emissions are due. EmitSome gives them evenly spaced times, and EmitOne spawns
 * the definition's effect with this emitter as parent. m_LastEmitTime is the clock they share: it
 * moves on with emissions, and is pulled forward when emission is blocked so that no backlog
 * builds up. Most other calls are passed down the child list.
 */
#include "particles/Emit.h"

#include "base/x_random.h"
#include "particles/Effect.h"
#include "particles/PartDef.h"
#include "particles/ParticleActorServices.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticle.h"
#include "particles/emit/EmitDef.h"
#include "particles/emit/ShapeCursor.h"

#include <new>

namespace
{
// The largest 32-bit int, standing for "no limit" so that the smaller of two limits can be taken
// directly.
constexpr int kUnlimited = 2147483647;

// The interval with its random variation.
float RollInterval(const CEmitDef& def) { return def.TIME_EACH + x_frand(-def.TIME_EACH_RANDOM, def.TIME_EACH_RANDOM); }
} // namespace

CEmit::CEmit()
{
    m_Flags |= PF_EMITTER;
    m_Placement.Identity();
}

// Makes an emitter held by a container. It has no system at this point, and that is how Remove
// recognises it.
CEmit::CEmit(CParticleContainer& container, const char* name, const matrix4& placement)
    : m_DefinitionName(name), m_Placement(placement), m_pContainer(&container)
{
    m_Flags |= PF_EMITTER;
    m_Position = placement.GetTranslation();
}

// A following emitter that dies leaves its actor's owned particles.
CEmit::~CEmit()
{
    delete m_pShapeData;
    delete m_pFollowedFrame;
    if (CActor* actor = m_Follow)
        ParticleActorServices::ParticleFollowingRemove(*actor, *this);
}

void CEmit::Spawn(const CSpawnParticle& r)
{
    m_Flags |= PF_EMITTER;
    m_pEmitDef     = r.m_pEmitDef;
    m_LastEmitTime = r.m_Time;
    // Until something has been emitted the interval holds the initial delay; CheckEmit then
    // replaces it with a rolled one.
    m_EmitInterval = r.m_EmitDelay;
    m_SpawnVars    = r.m_Vars;
    m_ChildCount = m_EmittedCount = m_LivingCount = 0;
    m_EmitState                                   = 0;
    m_AlphaFadeOut                                = -1.0f;
    // Point emitters need no cursor, and one left from an earlier spawn is kept. A failed
    // allocation leaves the pointer null.
    if (m_pEmitDef && m_pEmitDef->SHAPE != CEmitDef::POINT && !m_pShapeData)
        m_pShapeData = new (std::nothrow) ShapeCursor;
    CParticle::Spawn(r);
}

CActor* CEmit::GetActorFromRoot() const { return m_pParent ? m_pParent->GetActorFromRoot() : GetActor(); }

// Links the child at the front, so walks meet the newest first. The child's parent pointer is not
// set here.
void CEmit::AddChild(CParticle* child)
{
    m_ChildCount          = GetChildCount() + 1;
    child->m_pPrevSibling = nullptr;
    child->m_pNextSibling = m_pFirstChild;
    if (m_pFirstChild)
        m_pFirstChild->m_pPrevSibling = child;
    m_pFirstChild = child;
}

// True when the sphere lies wholly behind at least one plane. For plane (1, 0, 0, 0) and radius 2,
// a centre at x = -3 is outside, but one at x = -1 still reaches across.
bool CEmit::OutsidePlanes(const vector3& c, float radius) const
{
    if (!m_pSystem)
        return false;
    for (int i = 0; i < m_pSystem->m_CullPlaneCount; ++i)
    {
        const vector4& p = m_pSystem->m_CullPlanes[i];
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius)
            return true;
    }
    return false;
}

void CEmit::Advance()
{
    // Drops the cached fade even when the update is culled, so the next request works it out
    // afresh.
    m_AlphaFadeOut = -1.0f;
    // A culled emitter skips its whole subtree: children neither move nor get deleted, and nothing
    // is emitted.
    if (m_UpdateRadius > 0.0f && m_pSystem && m_pSystem->m_UpdateCulling && OutsidePlanes(m_Position, m_UpdateRadius))
        return;
    CParticle::Advance();
    m_Flags |= PF_BUSY;
    for (CParticle* child = m_pFirstChild; child;)
    {
        // Taken first because Delete unlinks the child from this list.
        CParticle* next = child->m_pNextSibling;
        bool       gone = (child->m_Flags & PF_REMOVED) != 0;
        if (!gone && !child->IsAlive())
        {
            const CEmit* e = child->IsEmitter() ? static_cast<const CEmit*>(child) : nullptr;
            // A dead plain particle goes at once, but a dead emitter stays until its own children
            // are gone, since deleting it would delete them too.
            gone           = !e || (e->GetChildCount() == 0 && e->m_LivingCount == 0);
        }
        if (gone)
            child->Delete();
        else
            child->Advance();
        child = next;
    }
    m_Flags &= ~u32(PF_BUSY);
    // Runs after the child walk so that the limits are tested against the counts left by this
    // update's deletions. CheckEmit and its helpers use both pointers without testing them.
    if (m_pEmitDef && IsAlive() && m_pSystem)
        CheckEmit(m_pSystem->m_Time);
}

bool CEmit::CameraDistanceAcceptable() const
{
    if (!m_pEmitDef || !m_pSystem)
        return true;
    // The limits are compared with the squared distance, so they must be squared as well: a
    // minimum of 100 refuses a camera nearer than 10 units. A maximum of -1 means none.
    const float d2 = (m_pSystem->m_CameraPosition - m_Position).LengthSquared();
    if (d2 < m_pEmitDef->MIN_DIST_TO_CAM)
        return false;
    return m_pEmitDef->MAX_DIST_TO_CAM == -1.0f || d2 <= m_pEmitDef->MAX_DIST_TO_CAM;
}

void CEmit::CheckEmit(float now)
{
    const CEmitDef& def = *m_pEmitDef;
    if (m_EmitState & EMIT_FINISHED)
        return;
    if (def.MAX_PARTICLES > 0 && GetEmittedCount() >= def.MAX_PARTICLES)
    {
        // Stays set until the next Spawn, so deaths among the children do not restart an emitter
        // that has used up its total.
        m_EmitState |= EMIT_FINISHED;
        return;
    }
    if ((def.MAX_LIVING > 0 && m_LivingCount >= def.MAX_LIVING) || !CameraDistanceAcceptable() ||
        !(m_Flags & PF_UPDATED))
    {
        // Moving the clock on while blocked means the waiting time is not made up in a burst
        // later.
        m_LastEmitTime = now;
        return;
    }
    float elapsed = now - m_LastEmitTime;
    int   count   = 0;
    if (GetEmittedCount() == 0)
    {
        if (elapsed < m_EmitInterval)
            return;
        // The first emission is due once the delay has passed, and the clock is set one interval
        // back so that EmitSome dates it now. Spawned at 10.0 with delay 0.5 and interval 0.04, an
        // update at 10.52 leaves 0.02, too little for a second emission, and the first is dated
        // 10.52.
        elapsed -= m_EmitInterval;
        count          = 1;
        m_EmitInterval = RollInterval(def);
        m_LastEmitTime = now - m_EmitInterval;
    }
    // Kept for the whole pass, because m_EmitInterval may be rolled again after emitting.
    const float interval = m_EmitInterval;
    const int   byTotal  = def.MAX_PARTICLES > 0 ? def.MAX_PARTICLES - GetEmittedCount() : kUnlimited;
    const int   byLiving = def.MAX_LIVING > 0 ? def.MAX_LIVING - m_LivingCount : kUnlimited;
    if (interval < 0.00001f)
    {
        // An interval near zero releases all that the limits still allow: with 20 left in total
        // and 8 living places, 8 go out together.
        count = byTotal < byLiving ? byTotal : byLiving;
        if (count == kUnlimited)
            count = 0; // a burst needs a limit
        if (def.Flag(CEmitDef::FLAG_TIME_RANDOM_EACH) && def.TIME_EACH_RANDOM != 0.0f)
            count = 1;
    }
    else
    {
        // Far beyond any frame: keeps the conversion defined.
        const float steps = elapsed / interval;
        // The negated test also turns NaN into 0, and subtracting count keeps the sum from
        // overflowing. An elapsed 0.1 at interval 0.04 gives 2 whole steps.
        count += !(steps > 0.0f) ? 0 : steps >= (float)kUnlimited ? kUnlimited - count : (int)steps;
        if (def.MAX_PARTICLES > 0 && count > byTotal)
            count = byTotal;
        if (def.MAX_LIVING > 0 && count > byLiving)
            count = byLiving;
    }
    const int room = m_pSystem->FreeCapacity();
    if (count > room)
        count = room;
    if (count > 0)
    {
        if (!def.Flag(CEmitDef::FLAG_EMIT_OUTSIDE_VIEW) && m_pSystem->m_CullEmitters)
        {
            vector3 centre = m_Position;
            if (def.Flag(CEmitDef::FLAG_EMIT_OFFSET_USE))
                centre += def.m_OffsetMatrix.GetTranslation();
            const float radius = m_Scale.z * (m_pPartDef ? m_pPartDef->m_CollisionRadius : 0.0f);
            if (OutsidePlanes(centre, radius))
            {
                // Emissions due while out of view are dropped, not saved up.
                m_LastEmitTime = now;
                return;
            }
        }
        EmitSome(count, interval, now);
        if (def.Flag(CEmitDef::FLAG_TIME_RANDOM_EACH))
            m_EmitInterval = RollInterval(def);
    }
    // Leaves at most one interval of backlog. At interval 0.1 with the clock at 5.0, now at 6.0
    // and room for 3, EmitSome stops at 5.3 and the clock then jumps to 5.9.
    if (now - m_LastEmitTime > interval)
        m_LastEmitTime = now - interval;
}

// Dates the emissions one interval apart from the last: from 10.0 at 0.1, three get 10.1, 10.2 and
// 10.3. The clock ends on the final date, so a leftover fraction carries over to the next update,
// and it advances even when an emission fails.
void CEmit::EmitSome(int count, float interval, float now)
{
    const CEmitDef& def    = *m_pEmitDef;
    float           t      = interval == 0.0f ? now : m_LastEmitTime;
    const bool      angled = def.RANDOM_ANGLE >= 0.0001f || def.RANDOM_ANGLE <= -0.0001f;
    for (int i = 0; i < count; ++i)
    {
        t += interval;
        matrix4 m;
        m.Identity();
        // A point without a random angle needs no matrix, so the identity is passed with the flag
        // off.
        if (def.SHAPE == CEmitDef::POINT && !angled)
        {
            EmitOne(t, 0, m);
            continue;
        }
        if (angled)
            SetEmitAngle(m);
        if (def.SHAPE != CEmitDef::POINT)
            GetPosFromShape(m);
        EmitOne(t, 1, m);
    }
    m_LastEmitTime = t;
}

// Returns true for a spawn and also for one skipped by chance; false means there was no effect or
// the spawn was refused.
bool CEmit::EmitOne(float time, int useMatrix, matrix4& m)
{
    const CEmitDef& def = *m_pEmitDef;
    // A chance of 0 or less turns the test off, so everything is emitted. Skipped emissions are
    // not counted towards MAX_PARTICLES.
    if (def.CHANCE_TO_EMIT > 0.0f && x_frand(0.0f, 1.0f) > def.CHANCE_TO_EMIT)
        return true;
    matrix4 placement;
    bool    placed = true;
    if (def.Flag(CEmitDef::FLAG_EMIT_OFFSET_USE))
        placement = useMatrix ? m * def.m_OffsetMatrix : def.m_OffsetMatrix;
    else if (useMatrix)
        placement = m;
    else
    {
        placement.Identity();
        placed = false;
    }
    // Shared by all emitters and reset on each call. CEffect::Spawn copies it before advancing the
    // new particle, which may bring another emitter here.
    static CSpawnParticleVars shared;
    shared            = CSpawnParticleVars();
    shared.m_HotPoint = 0;
    shared.m_Flags    = m_GameSpecificData;
    if (!def.m_pEmitEffect)
        return false;
    CParticle* p =
        def.m_pEmitEffect->Spawn(m_pSystem, time, placed ? 1 : 0, placement, this, (u32)GetEmittedCount(), &shared);
    if (!p)
        return false;
    // The flag and the living count go together, and only the effect's first particle gets them,
    // however many items it has.
    p->m_Flags |= PF_COUNTED_CHILD;
    if (m_Flags & PF_RENDER_DISABLED)
        p->SetRenderDisabled(1);
    m_LivingCount++;
    m_EmittedCount = GetEmittedCount() + 1;
    return true;
}

void CEmit::DelayEmission(float time)
{
    m_LastEmitTime = time;
    for (CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        if (c->IsEmitter())
            static_cast<CEmit*>(c)->DelayEmission(time);
}

// Worked out once and kept until Advance resets it, so many children can ask cheaply. With life 5,
// age 4.5 and fade time 2 the factor is 0.25; under a parent at 0.5, fading with it gives 0.125.
float CEmit::UpdateAlphaFadeOut()
{
    if (m_AlphaFadeOut >= 0.0f)
        return m_AlphaFadeOut;
    float factor = 1.0f;
    if (m_pPartDef && m_pPartDef->m_FadeOutTime > 0.0f && m_pPartDef->m_Lifespan > 0.0f)
    {
        const float remaining = m_Life - m_Age;
        if (remaining < m_pPartDef->m_FadeOutTime)
        {
            factor = remaining / m_pPartDef->m_FadeOutTime;
            factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
        }
    }
    if (m_pPartDef && m_pPartDef->Flag(CPartDef::PDF_FADE_WITH_PARENT) && m_pParent)
        factor *= m_pParent->UpdateAlphaFadeOut();
    m_AlphaFadeOut = factor;
    return factor;
}

void CEmit::Remove()
{
    // An emitter with a container but no system is handed back to that container, and its children
    // are not visited.
    if (m_pContainer && !m_pSystem)
    {
        m_pContainer->Remove(this);
        return;
    }
    // The walk reads the sibling link after the call, so Remove must leave the child in the list.
    // Advance deletes children flagged as removed.
    for (CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->Remove();
    CParticle::Remove();
}

void CEmit::Delete()
{
    // Ends only because deleting a child takes it off the front of the list.
    while (m_pFirstChild)
        m_pFirstChild->Delete();
    CParticle::Delete();
}

int CEmit::KillAllOfType(const CStringHash& type)
{
    int count = 0;
    for (CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        count += c->KillAllOfType(type);
    return count + CParticle::KillAllOfType(type);
}

void CEmit::DePro_UpdateDebugAndProfileInfo()
{
    CParticle::DePro_UpdateDebugAndProfileInfo();
    if (m_pEmitDef)
        m_pEmitDef->m_DebugEmitterCount++;
    // An emitter without an emitter definition exists just to hold an effect's items, so it is
    // counted separately.
    if (m_pSystem)
        (m_pEmitDef ? m_pSystem->m_DebugEmitterCount : m_pSystem->m_DebugBigNormalCount)++;
    for (CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->DePro_UpdateDebugAndProfileInfo();
}

bool CEmit::Validate() const
{
    bool valid = CParticle::Validate();
    // The child is checked before the earlier result is considered, so one failure does not stop
    // the rest from being checked.
    for (const CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        valid = c->Validate() && valid;
    return valid;
}

void CEmit::SetGameSpecificData(unsigned int data)
{
    CParticle::SetGameSpecificData(data);
    for (CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->SetGameSpecificData(data);
}

void CEmit::SetRenderDisabled(int disabled)
{
    m_RenderDisabled = disabled;
    CParticle::SetRenderDisabled(disabled);
    for (CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->SetRenderDisabled(disabled);
}

void CEmit::Place(const vector3& position, const radian3& orientation, float scale)
{
    CParticle::Place(position, orientation, scale);
    // The qualified call bypasses overrides, so a child emitter is placed itself but does not pass
    // the placement on to its own children.
    for (CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->CParticle::Place(position, orientation, scale);
}

void CEmit::AddVelocity(const vector3& v)
{
    CParticle::AddVelocity(v);
    // Stops at the direct children, as Place does.
    for (CParticle* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->CParticle::AddVelocity(v);
}
