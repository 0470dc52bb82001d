/*
 * Carries a particle from birth to release: Spawn turns a spawn record and its definition into a
 * live object, Kill ends it while it stays linked, and Delete unlinks it and gives the storage
 * back. Spawn runs in a fixed sequence, because the parent, the definition and the flags set early
 * are read by the sibling count, gravity, alignment and follow steps after it. Kill must come
 * before the references are dropped, since the death links and the render order still need the
 * definition. Parent, siblings and system are shared pointers that are only unlinked, while the
 * ghost matrix, alignment data, previous matrices and sounds are owned and deleted here.
 */
#include "particles/Particle.h"

#include "audio/Sounds.h"
#include "base/x_random.h"
#include "data/CauseTypes.h"
#include "engine/DebugServices.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleActorServices.h"
#include "particles/ParticleGameServices.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticle.h"
#include "particles/Swoosh.h"
#include "particles/emit/EmitDef.h"

const CParticleCollisionRecord* CParticle::m_pCurrentCollision = nullptr;

// The virtual call in the body reaches this class's own SetGameSpecificData, as a derived override
// is not active during construction.
CParticle::CParticle()
{
    m_Flags = PF_POSITION_RELATIVE;
    m_Matrix.Identity();
    m_SpawnMatrix.Identity();
    m_BaseMatrix.Identity();
    SetGameSpecificData(0);
}

// Only the trail is told and the owned blocks freed; leaving the parent, sibling and system lists
// is the job of RemoveParticleReferences, which Delete runs first. The trail goes first because it
// is matched by the address of m_Position.
CParticle::~CParticle()
{
    TellSwooshWeDied();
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

// The id lives once per tree, on the root emitter, so every particle below it gives the same
// answer. The PF_EMITTER flag is what makes the downcast valid; a root that is a plain particle
// has no id.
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

// Resets the record for its next use. A record spawned with no definition set gives a particle
// with a life of 0 and a time scale of 1, and with no matrix flagged the identity stored here is
// not copied.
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
    ParticleActorServices::Follow(m_Vars.m_Spawner, nullptr);
    m_Vars.m_TrackingId = nullptr;
    m_Vars.m_Flags      = 0;
}

namespace
{
// A uniform draw in [-r, +r]; nothing is drawn for 0.
float ParticleSpread(float r) { return r != 0.0f ? x_frand(-r, r) : 0.0f; }

// Per axis, z first as the console draws them.
vector3 ParticleSpread(const vector3& r)
{
    vector3 out;
    out.z = ParticleSpread(r.z);
    out.y = ParticleSpread(r.y);
    out.x = ParticleSpread(r.x);
    return out;
}

// A fresh alignment state: no reference yet, first orientation to come.
CParticleAlignData* FreshAlignData(CParticleAlignData* old)
{
    // A slot may be spawned into again, so the earlier state is deleted rather than leaked; null
    // is fine on the first spawn.
    delete old;
    CParticleAlignData* a = new CParticleAlignData;
    a->m_AlignMatrix.Identity();
    return a;
}

// The level's gravity when the system has none to offer.
constexpr float kDefaultGravity = -9.81f;
} // namespace

void CParticle::Spawn(const CSpawnParticle& r)
{
    m_Flags |= PF_ALIVE;
    m_pPartDef = r.m_pPartDef;
    m_pSystem  = r.m_pSystem;
    if (m_pPartDef)
        m_pPartDef->m_LiveCount++;
    SetGameSpecificData(r.m_Vars.m_Flags);

    // The definition and parent must be in place before SetEmitIndex below, because CountSiblings
    // reads both to work out the emit fraction.
    m_pParent    = static_cast<CEmit*>(r.m_pParent);
    m_Generation = m_pParent ? u16(m_pParent->m_Generation + 1) : u16(0);
    if (m_pParent)
        m_pParent->AddChild(this);

    m_SpawnTime = r.m_Time;
    m_Age       = 0.0f;
    SetEmitIndex(r.m_EmitIndex);

    const CPartDef* d = m_pPartDef;
    m_TimeScale       = d ? d->m_Speed + ParticleSpread(d->m_RandSpeed) : 1.0f;
    // A negative life span means practically endless: 10,000,000 local seconds, with no random
    // part added.
    if (!d)
        m_Life = 0.0f;
    else if (d->m_Lifespan < 0.0f)
        m_Life = 10000000.0f;
    else
        m_Life = d->m_Lifespan + ParticleSpread(d->m_RandLifespan);

    m_Flags = r.m_HasMatrix ? (m_Flags | PF_HAS_SPAWN_MATRIX) : (m_Flags & ~u32(PF_HAS_SPAWN_MATRIX));
    if (r.m_HasMatrix)
        m_SpawnMatrix = r.m_Matrix;
    m_Flags = r.m_PositionRelative ? (m_Flags | PF_POSITION_RELATIVE) : (m_Flags & ~u32(PF_POSITION_RELATIVE));

    // Must run before the alignment step, which takes the roll for a collision-aligned particle
    // from m_Rotation. Without the physics flag these fields keep the values they had.
    if (d && d->Flag(CPartDef::PDF_PHYSICS))
    {
        m_LocalPosition   = vector3(0.0f, 0.0f, 0.0f);
        const vector3 rot = d->m_InitRotation + ParticleSpread(d->m_RandInitRotation);
        m_Rotation        = radian3(rot.x, rot.y, rot.z);
        m_RotVelocity[0]  = d->m_RotationalVel.x + ParticleSpread(d->m_RandRotationalVel.x);
        m_RotVelocity[1]  = d->m_RotationalVel.y + ParticleSpread(d->m_RandRotationalVel.y);
        m_RotVelocityZ    = d->m_RotationalVel.z + ParticleSpread(d->m_RandRotationalVel.z);
        m_Velocity        = d->m_Velocity + ParticleSpread(d->m_RandVelocity);
        m_Acceleration    = d->m_Acceleration;
    }

    if (d)
    {
        // Mass is settled and clamped to 0 or more first because gravity is multiplied by it
        // below. With g -9.81, a ratio of 0.5, no random ratio and a mass of 2, m_Gravity becomes
        // -9.81 * 0.5 * 2 = -9.81.
        m_Mass = d->m_Mass + ParticleSpread(d->m_RandMass);
        if (m_Mass < 0.0f)
            m_Mass = 0.0f;
        const float g = d->Flag(CPartDef::PDF_USE_LEVEL_GRAVITY) && m_pSystem ? m_pSystem->m_Gravity : kDefaultGravity;
        float       k = g * d->m_GravityRatio;
        // The random ratio is made positive so the draw's bounds stay in order, low to high; its
        // sign has no other effect.
        if (d->m_RandGravityRatio != 0.0f)
            k += g * ParticleSpread(d->m_RandGravityRatio < 0.0f ? -d->m_RandGravityRatio : d->m_RandGravityRatio);
        m_Gravity = k * m_Mass;

        const vector3 spread = ParticleSpread(d->m_TextureRandScale);
        m_Scale              = d->m_TextureScale;
        if (d->m_TextureRandScale.x != 0.0f || d->m_TextureRandScale.y != 0.0f || d->m_TextureRandScale.z != 0.0f)
        {
            m_ScaleRandom = spread;
            m_Scale += spread;
        }

        if (d->m_GhostCount > 0)
        {
            m_Flags |= PF_GHOST;
            delete m_pGhostMatrix;
            m_pGhostMatrix = new matrix4;
            m_pGhostMatrix->Identity();
        }
        if (d->m_Alignment == CPartDef::DIR)
            m_pAlignData = FreshAlignData(m_pAlignData);
        else if (d->m_Alignment == CPartDef::COLLIDE)
        {
            if (m_Flags & PF_HAS_SPAWN_MATRIX)
            {
                const vector3 n     = m_pSystem ? m_pSystem->m_LastCollisionNormal : vector3(0.0f, 1.0f, 0.0f);
                // The contact normal is turned into angles: yaw is its heading around y and pitch
                // its negated elevation. A floor normal (0, 1, 0) gives a pitch of -90 degrees and
                // a yaw of 0; a wall normal (1, 0, 0) gives 0 and 90 degrees. The roll stays free,
                // and the position comes from the spawn matrix.
                const float   pitch = -x_atan2(n.y, x_sqrt(n.x * n.x + n.z * n.z));
                const float   yaw   = x_atan2(n.x, n.z);
                m_Matrix            = matrix4(radian3(pitch, yaw, m_Rotation.roll));
                m_Matrix.SetTranslation(m_SpawnMatrix.GetTranslation());
            }
            else
                DebugServices::Print(0, "[%d] particle is collision aligned but is not spawned from a collision",
                                     int(d->m_NameHash.Value()));
        }
        else if (d->m_Alignment == CPartDef::PARENTSALIGN)
            m_pAlignData = FreshAlignData(m_pAlignData);
        if (d->m_PosPrevCount > 0)
        {
            delete m_pPrevPositions;
            m_pPrevPositions = new CParticlePrevList;
        }
    }

    // Both answers are taken before the follow bits are cleared, then written back; PF_FOLLOWING
    // is set when either one holds. PF_IN_RENDER_LIST is cleared too, since Kill uses it to decide
    // whether there is a render list entry to remove.
    const bool followParent = m_pParent && (m_Flags & PF_POSITION_RELATIVE);
    const bool followActor  = GetActor() && IsFollowingActor();
    m_Flags &= ~u32(PF_FOLLOWING | PF_FOLLOW_ACTOR | PF_FOLLOW_PARENT | PF_IN_RENDER_LIST);
    m_Flags |= (followParent ? u32(PF_FOLLOW_PARENT) : 0u) | (followActor ? u32(PF_FOLLOW_ACTOR) : 0u) |
               (followParent || followActor ? u32(PF_FOLLOWING) : 0u);
    if (followActor)
    {
        // Where the actor stands at the birth: let go before its first
        // advance, the emitter stays there.
        matrix4 frame;
        FollowActorFrame(frame);
    }
    m_PrevAge     = 0.0f;
    m_AnimTexture = -1;
    m_AnimFrame   = -1;
    if (d && d->Flag(CPartDef::PDF_CENTER_POINT_VISIBLE))
        m_VisibilityChangeTime = 0.0f;
    // 0xFFFF marks both values as not drawn yet; DrawnOnce fills each in on first use.
    m_RandomValue1 = m_RandomValue2 = 0xFFFF;
}

void CParticle::Remove()
{
    if (IsAlive())
        Kill();
    m_Flags |= PF_REMOVED;
}

// Unlinking comes first, while the neighbours and the parent can still be reached through this
// object. Nothing may touch the particle after the call returns.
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
        // The living count falls only if this child was counted in it. The first-child pointer has
        // to move on to the next sibling here, before the sibling links are cleared below; a lone
        // child leaves it null.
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

// A second call does nothing, so the death cause is raised once per life. The alive flag is
// dropped before the links are triggered, so a death link that kills this same particle returns at
// once instead of recursing.
void CParticle::Kill()
{
    if (!IsAlive())
        return;
    if (m_pSwoosh)
        TellSwooshWeDied();
    m_Flags &= ~u32(PF_ALIVE);
    if (m_pPartDef)
        if (CLevel* level = Level())
            ParticleGameServices::TriggerLinks(*m_pPartDef->m_pLinks, CAUSE_DEATH, *level, this, nullptr);
    TellActorWeDied();
    // The draw order is looked up from the definition, so this has to happen before
    // RemoveParticleReferences clears m_pPartDef.
    if (!(m_Flags & PF_SIMPLE_EMITTER) && (m_Flags & PF_IN_RENDER_LIST) && m_pSystem)
        m_pSystem->m_RenderOrder.RemoveParticle(this, CParticleSystem::DrawOrderOf(m_pPartDef));
}

void CParticle::TellSwooshWeDied()
{
    if (!m_pSwoosh)
        return;
    // A trail that ended while this particle lived may have left its address
    // to a newer one: only a swoosh that still reads this particle is told.
    CSwooshSystem* swooshes = m_pSystem ? m_pSystem->m_pSwooshSystem : nullptr;
    // Holds is asked first because m_pSwoosh may be out of date; the trail is read only once the
    // swoosh system confirms it still has it.
    if (swooshes && swooshes->Holds(m_pSwoosh) && m_pSwoosh->m_pPosition == &m_Position)
        SwooshWeDied(swooshes, m_pSwoosh);
    m_pSwoosh = nullptr;
}

void CParticle::SetSounds(CSounds* sounds)
{
    delete m_pSounds;
    m_pSounds = sounds;
}

namespace
{
// 1 / 65534: a stored draw as a fraction.
constexpr float kRandomScale = 1.5259255e-5f;

// The stored draw lies in 0..65533, so it can never equal the 0xFFFF marker and is not drawn
// again. The unsigned cast keeps the remainder from going negative. A stored 32767 comes back as
// 0.5.
float DrawnOnce(u16& value)
{
    if (value == 0xFFFF)
        value = u16(u32(x_rand()) % 65534u);
    return float(value) * kRandomScale;
}
} // namespace

float CParticle::GetRandomValue1() { return DrawnOnce(m_RandomValue1); }

float CParticle::GetRandomValue2() { return DrawnOnce(m_RandomValue2); }

// The first source that has a number wins: ghosts, the emitter's planned maximum, the particles
// emitted so far, then the children present. A root without ghosts gives 0.
int CParticle::CountSiblings() const
{
    if (m_pPartDef && m_pPartDef->m_GhostCount > 0)
        return m_pPartDef->m_GhostCount;
    if (!m_pParent)
        return 0;
    if (m_pParent->m_pEmitDef && m_pParent->m_pEmitDef->MAX_PARTICLES > 0)
        return m_pParent->m_pEmitDef->MAX_PARTICLES;
    if (const int emitted = m_pParent->GetEmittedCount())
        return emitted;
    return m_pParent->GetChildCount();
}

// Spreads the indices evenly over 0..1: with 5 siblings, index 2 gives 2 / 4 = 0.5 and index 4
// gives 1. Fewer than two siblings give 0, which also avoids dividing by zero.
void CParticle::SetEmitIndex(int index)
{
    m_EmitIndex    = index;
    const int n    = CountSiblings();
    m_EmitFraction = n >= 2 ? float(index) / float(n - 1) : 0.0f;
}

// A "DIR" particle whose first orientation is not built yet falls through to the velocity test. On
// false, d may already have been overwritten, so callers must go by the result.
bool CParticle::Direction(vector3& d) const
{
    if (m_pPartDef && m_pPartDef->m_Alignment == CPartDef::DIR && m_pAlignData && m_pAlignData->m_First == 0)
        d = m_pAlignData->m_LastDirection;
    else if (m_pPartDef && m_pPartDef->Flag(CPartDef::PDF_PHYSICS) && !(m_Flags & PF_FOLLOWING))
        d = m_Velocity;
    else
        return false;
    constexpr float kTiny = 1e-7f;
    if (d.LengthSquared() < kTiny)
    {
        // Very short vectors are enlarged before being given up. A length of 0.00001 squares to
        // 1e-10, below the limit, but scaled up it is 10 and normalises well; a zero vector stays
        // zero and returns false.
        d *= 1000000.0f;
        if (d.LengthSquared() < kTiny)
            return false;
    }
    d *= 1.0f / d.Length();
    return true;
}

// The fallback is static so that the returned reference stays valid for a particle without a
// system; distances are then measured from the origin.
const vector3& CParticle::RenderGetCameraPos() const
{
    static const vector3 s_NoCamera(0.0f, 0.0f, 0.0f);
    return m_pSystem ? m_pSystem->m_CameraPosition : s_NoCamera;
}

float CParticle::GetDistanceToCamera() const { return (m_Position - RenderGetCameraPos()).Length(); }

void CParticle::SetTrackingId(const void* id)
{
    CParticle* root = GetRoot();
    if (root->IsEmitter())
        static_cast<CEmit*>(root)->m_SpawnVars.m_TrackingId = id;
}

void CParticle::DePro_UpdateDebugAndProfileInfo()
{
    if (!m_pPartDef)
        return;
    // The age passed is plain system time since spawn, without the particle's time scale; without
    // a system the two times are equal and it is 0.
    m_pPartDef->ConsiderPossibleOldestParticle(this, (m_pSystem ? m_pSystem->m_Time : m_SpawnTime) - m_SpawnTime);
    m_pPartDef->m_ProfileCount++;
}

void CParticle::DePro_CountParticles(int&, int& particles, int&, int&) { particles++; }

bool CParticle::Validate() const
{
    // A NaN fails too.
    if (m_Velocity.x >= -9999.9f && m_Velocity.x <= 9999.9f)
        return true;
    CParticleSystem::LogWarning("Particle failed validation: its x velocity is out of range.", m_pPartDef);
    return false;
}
