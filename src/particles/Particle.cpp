#include "particles/Particle.h"

#include "actors/Actor.h"
#include "audio/Sounds.h"
#include "base/x_random.h"
#include "collision/Collision.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticle.h"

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

namespace
{
// Metres per second squared at a gravity ratio of 1.
constexpr float kGravity = 9.8f;
} // namespace

void CSpawnParticle::Clear(float time)
{
    m_pPartDef         = nullptr;
    m_pEmitDef         = nullptr;
    m_pParent          = nullptr;
    m_pSystem          = nullptr;
    m_Time             = time;
    m_FirstDelay       = 0.0f;
    m_SpawnIndex       = 0;
    m_UseMatrix        = 0;
    m_MultiItem        = 0;
    m_PositionRelative = 0;
    m_AdvanceAtOnce    = 1;
    m_Matrix.Identity();
    m_Vars            = CSpawnParticleVars();
    m_Vars.m_HotPoint = 0;
}

void CParticle::Spawn(const CSpawnParticle& r)
{
    m_pPartDef         = r.m_pPartDef;
    m_pSystem          = r.m_pSystem;
    m_pParent          = r.m_pParent;
    m_Depth            = r.m_pParent ? r.m_pParent->m_Depth + 1 : 0;
    m_pLevel           = r.m_pSystem ? r.m_pSystem->m_pLevel : nullptr;
    m_BirthTime        = r.m_Time;
    m_LastUpdateTime   = r.m_Time;
    m_Age              = 0.0f;
    m_SpawnIndex       = r.m_SpawnIndex;
    m_PositionRelative = r.m_PositionRelative;
    m_GameSpecificData = r.m_Vars.m_Flags;
    m_TrackingId       = r.m_Vars.m_TrackingId;
    m_Flags |= PF_ALIVE | PF_UPDATED;
    m_Killed         = false;
    m_LifeSpan       = m_pPartDef ? m_pPartDef->m_Lifespan : 0.0f;
    const float size = m_pPartDef ? m_pPartDef->m_TextureScale.z : 1.0f;
    m_Scale          = vector3(size, size, size);

    matrix4 local;
    local.Identity();
    if (r.m_UseMatrix)
        local = r.m_Matrix;
    m_WorldMatrix = m_pParent ? local * m_pParent->m_WorldMatrix : local;
    m_Position = m_PhysicalPosition = m_WorldMatrix.GetTranslation();
    m_LocalPosition                 = local.GetTranslation();

    m_Velocity = vector3(0.0f, 0.0f, 0.0f);
    if (m_pPartDef)
    {
        vector3       v  = m_pPartDef->m_Velocity;
        const vector3 r3 = m_pPartDef->m_RandVelocity;
        // Draws only for the axes that vary, so fixed definitions draw nothing.
        if (r3.x != 0.0f)
            v.x += x_frand(-r3.x, r3.x);
        if (r3.y != 0.0f)
            v.y += x_frand(-r3.y, r3.y);
        if (r3.z != 0.0f)
            v.z += x_frand(-r3.z, r3.z);
        m_Velocity = m_PositionRelative ? local.TransformDirection(v) : m_WorldMatrix.TransformDirection(v);
        m_pPartDef->m_LiveCount++;
    }

    m_Linked = true;
    if (m_pParent)
        m_pParent->AddChild(this);
    else if (m_pSystem)
        m_pSystem->AddRoot(this);
    if (m_pSystem)
        m_pSystem->AddToPriorityList(this);
}

void CParticle::Advance()
{
    const float now  = m_pSystem ? m_pSystem->m_ScaledTime : m_LastUpdateTime;
    const float dt   = now > m_LastUpdateTime ? now - m_LastUpdateTime : 0.0f;
    m_LastUpdateTime = now;
    if (!IsAlive())
        return;
    m_Age += dt;
    if (m_pPartDef && m_pPartDef->m_GravityRatio != 0.0f)
        m_Velocity.y -= kGravity * m_pPartDef->m_GravityRatio * dt;
    if (m_PositionRelative && m_pParent)
    {
        m_LocalPosition += m_Velocity * dt;
        m_Position = m_pParent->m_WorldMatrix.TransformPoint(m_LocalPosition);
    }
    else
        m_Position += m_Velocity * dt;
    m_PhysicalPosition = m_Position;
    m_WorldMatrix.SetTranslation(m_Position);

    // Updated only within its visibility distances of the camera (squared).
    bool within = true;
    if (m_pPartDef && m_pSystem)
    {
        const float d2 = (m_Position - m_pSystem->m_CameraPosition).LengthSquared();
        within =
            d2 >= m_pPartDef->m_VisibleNear && (m_pPartDef->m_VisibleFar <= 0.0f || d2 <= m_pPartDef->m_VisibleFar);
    }
    m_Flags = within ? (m_Flags | PF_UPDATED) : (m_Flags & ~u32(PF_UPDATED));

    if (m_LifeSpan > 0.0f && m_Age > m_LifeSpan)
        Kill();
}

void CParticle::GetMatrixWithZFacingFromPointToPoint(matrix4& m, const vector3& from, const vector3& to)
{
    m.Identity();
    vector3     z  = to - from;
    const float l2 = z.LengthSquared();
    if (!(l2 > 1e-12f))
        return;
    z *= 1.0f / x_sqrt(l2);
    const vector3 up = (z.y > 0.99f || z.y < -0.99f) ? vector3(1.0f, 0.0f, 0.0f) : vector3(0.0f, 1.0f, 0.0f);
    vector3       x  = up.Cross(z);
    x.Normalize();
    const vector3 y = z.Cross(x);
    m.SetRow(0, x);
    m.SetRow(1, y);
    m.SetRow(2, z);
}

void CParticle::Remove()
{
    if (IsAlive())
        Kill();
    m_Flags |= PF_REMOVED;
}

void CParticle::Delete()
{
    RemoveParticleReferences();
    if (m_pSystem)
        m_pSystem->Free(this);
    else
        delete this;
}

int CParticle::KillAllOfType(const CStringHash& type)
{
    if (!m_pPartDef || m_pPartDef->m_NameHash != type)
        return 0;
    Kill();
    return 1;
}

void CParticle::RemoveParticleReferences()
{
    if (!m_Linked)
        return;
    m_Linked = false;
    if (m_pParent)
    {
        CEmit* parent = m_pParent;
        parent->m_ChildCount--;
        if (m_Flags & PF_EMITTED)
            parent->m_LivingCount--;
        if (parent->m_pFirstChild == this)
            parent->m_pFirstChild = m_pNext;
    }
    else if (m_pSystem && m_pSystem->m_pFirstRoot == this)
        m_pSystem->m_pFirstRoot = m_pNext;
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
    m_pPrev = m_pNext = nullptr;
    m_pParent         = nullptr;
    if (m_pPartDef && m_pPartDef->m_LiveCount > 0)
        m_pPartDef->m_LiveCount--;
    if (m_pSystem)
        m_pSystem->RemoveListOne(this);
    m_pPartDef = nullptr;
}
