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

CParticle::CParticle()
{
    m_Flags = PF_POSITION_RELATIVE;
    m_Matrix.Identity();
    m_SpawnMatrix.Identity();
    m_BaseMatrix.Identity();
    SetGameSpecificData(0);
}

CParticle::~CParticle()
{
    delete m_pGhostMatrix;
    delete m_pAlignData;
    delete m_pPrevPositions;
    delete m_pSounds;
}

CActor* CParticle::GetActorFromRoot() const { return m_pParent ? m_pParent->GetActorFromRoot() : nullptr; }

CLevel* CParticle::Level() const { return m_pSystem ? m_pSystem->m_pLevel : nullptr; }

CParticle* CParticle::GetRoot() const
{
    const CParticle* p = this;
    while (p->m_pParent)
        p = p->m_pParent;
    return const_cast<CParticle*>(p);
}

const void* CParticle::GetTrackingId() const
{
    const CParticle* root = GetRoot();
    return root->IsEmitter() ? static_cast<const CEmit*>(root)->m_SpawnVars.m_TrackingId : nullptr;
}

unsigned int* CParticle::LoadSound(const CSoundInfo& info, int index)
{
    if (!m_pSounds)
        m_pSounds = new CSounds;
    return m_pSounds->LoadSound(info, index, 1);
}

void CSpawnParticle::Clear(float time)
{
    m_pPartDef         = nullptr;
    m_pEmitDef         = nullptr;
    m_pParent          = nullptr;
    m_pSystem          = nullptr;
    m_Time             = time;
    m_EmitDelay        = 0.0f;
    m_EmitIndex        = 0;
    m_HasMatrix        = 0;
    m_SeveralItems     = 0;
    m_Reserved         = 0;
    m_PositionRelative = 1;
    m_AdvanceAtSpawn   = 1;
    m_Matrix.Identity();
    // The follow mode, its second word and the hot point stay.
    m_Vars.m_Spawner    = nullptr;
    m_Vars.m_TrackingId = nullptr;
    m_Vars.m_Flags      = 0;
}

void CParticle::Spawn(const CSpawnParticle& r)
{
    m_pPartDef   = r.m_pPartDef;
    m_pSystem    = r.m_pSystem;
    m_pParent    = static_cast<CEmit*>(r.m_pParent);
    m_Generation = m_pParent ? u16(m_pParent->m_Generation + 1) : u16(0);
    m_SpawnTime  = r.m_Time;
    m_PrevAge    = 0.0f;
    m_Age        = 0.0f;
    m_TimeScale  = 1.0f;
    m_EmitIndex  = r.m_EmitIndex;
    SetGameSpecificData(r.m_Vars.m_Flags);
    m_Flags = r.m_PositionRelative ? (m_Flags | PF_POSITION_RELATIVE) : (m_Flags & ~u32(PF_POSITION_RELATIVE));
    m_Flags |= PF_ALIVE | PF_UPDATED;
    m_Flags &= ~u32(PF_IN_RENDER_LIST);
    m_AnimTexture    = -1;
    m_RandomValue1   = 0xFFFF;
    m_RandomValue2   = 0xFFFF;
    m_Life           = m_pPartDef ? m_pPartDef->m_Lifespan : 0.0f;
    const float size = m_pPartDef ? m_pPartDef->m_TextureScale.z : 1.0f;
    m_Scale          = vector3(size, size, size);

    matrix4 local;
    local.Identity();
    if (r.m_HasMatrix)
    {
        local         = r.m_Matrix;
        m_SpawnMatrix = r.m_Matrix;
        m_Flags |= PF_HAS_SPAWN_MATRIX;
    }
    else
        m_Flags &= ~u32(PF_HAS_SPAWN_MATRIX);
    m_Matrix        = m_pParent ? local * m_pParent->m_Matrix : local;
    m_Position      = m_Matrix.GetTranslation();
    m_LocalPosition = local.GetTranslation();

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
        m_Velocity = (m_Flags & PF_POSITION_RELATIVE) ? local.TransformDirection(v) : m_Matrix.TransformDirection(v);
        m_pPartDef->m_LiveCount++;
        // What the advance reads: local time scale, an endless life for a
        // negative one, mass and the gravity term that carries it.
        m_TimeScale = m_pPartDef->m_Speed;
        m_Life      = m_pPartDef->m_Lifespan < 0.0f ? 10000000.0f : m_pPartDef->m_Lifespan;
        m_Mass      = m_pPartDef->m_Mass > 0.0f ? m_pPartDef->m_Mass : 0.0f;
        const float g =
            (m_pPartDef->Flag(CPartDef::PDF_USE_LEVEL_GRAVITY) && m_pSystem) ? m_pSystem->m_Gravity : -9.81f;
        m_Gravity      = g * m_pPartDef->m_GravityRatio * m_Mass;
        m_Acceleration = m_pPartDef->m_Acceleration;
        m_Rotation = radian3(m_pPartDef->m_InitRotation.x, m_pPartDef->m_InitRotation.y, m_pPartDef->m_InitRotation.z);
        m_RotVelocity[0] = m_pPartDef->m_RotationalVel.x;
        m_RotVelocity[1] = m_pPartDef->m_RotationalVel.y;
        m_RotVelocityZ   = m_pPartDef->m_RotationalVel.z;
        if (m_pPartDef->m_PosPrevCount > 0 && !m_pPrevPositions)
            m_pPrevPositions = new CParticlePrevList;
    }

    if (m_pParent)
        m_pParent->AddChild(this);
    else if (m_pSystem)
        m_pSystem->AddRoot(this);
    if (m_pSystem)
        m_pSystem->AddToPriorityList(this);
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
    if (m_pParent)
    {
        CEmit* parent = m_pParent;
        if (m_Flags & PF_COUNTED_CHILD)
            parent->m_LivingCount--;
        parent->m_ChildCount = parent->GetChildCount() - 1;
        if (parent->m_pFirstChild == this)
            parent->m_pFirstChild = m_pNextSibling;
    }
    if (m_pPartDef && m_pPartDef->m_LiveCount > 0)
        m_pPartDef->m_LiveCount--;
    if (m_pSystem)
        m_pSystem->RemoveListOne(this);
    if (m_pPrevSibling)
        m_pPrevSibling->m_pNextSibling = m_pNextSibling;
    if (m_pNextSibling)
        m_pNextSibling->m_pPrevSibling = m_pPrevSibling;
    m_pPrevSibling = m_pNextSibling = nullptr;
    // A second call finds nothing left to undo.
    m_pParent  = nullptr;
    m_pPartDef = nullptr;
}
