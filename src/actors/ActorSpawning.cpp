// Spawning particle effects and actors, and the particles an actor owns.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorRecords.h"
#include "data/text/StringHash.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "particles/Emit.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"

namespace
{
// The rotation of (pitch, yaw, roll): roll about Z, then pitch about X, then
// yaw about Y.
matrix4 RotationMatrix(const radian3& r)
{
    // Each row is one of the rotated axes in world terms. Zero angles give the identity; a yaw of
    // 90 degrees alone turns row 2 from (0, 0, 1) into (1, 0, 0).
    float   sp = x_sin(r.pitch), cp = x_cos(r.pitch);
    float   sy = x_sin(r.yaw), cy = x_cos(r.yaw);
    float   sr = x_sin(r.roll), cr = x_cos(r.roll);
    matrix4 m;
    m.Identity();
    m.SetRow(0, vector3(cy * cr + sy * sp * sr, cp * sr, cy * sp * sr - sy * cr));
    m.SetRow(1, vector3(sy * sp * cr - cy * sr, cp * cr, sy * sr + cy * sp * cr));
    m.SetRow(2, vector3(cp * sy, -sp, cp * cy));
    return m;
}

matrix4 Product(const matrix4& a, const matrix4& b)
{
    matrix4 m;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return m;
}

const void* TrackingId(const CActor& actor) { return CActorTrackingId::TrackingId(actor); }

// Lets an emitter go: it stops following and keeps its place.
void Detach(CEmit& e)
{
    e.m_Follow = nullptr;
    e.m_Flags &= ~u32(CEmit::FLAG_FOLLOWING);
    // The detached bit is rebuilt from the stays-when-freed bit, so a value left by an earlier
    // detachment cannot survive.
    e.m_Flags = (e.m_Flags & ~u32(CEmit::FLAG_STAYS_DETACHED)) |
                ((e.m_Flags & CEmit::FLAG_STAYS_WHEN_FREED) ? u32(CEmit::FLAG_STAYS_DETACHED) : 0u);
}
} // namespace

CEmit* CActor::SpawnParticle(const char* name, ParticleRelationshipType relationship, int follow, int endOnModeChange,
                             int useOffset, int inheritRotation, const vector3& offset, const radian3& rotation,
                             signed char hotPoint, unsigned int flags)
{
    // Null is an ordinary result of this method: suppressed particles, no level, no container and
    // a failed spawn all end that way, and callers must expect it.
    if (DebugSettings::SubsystemControl.m_SuppressParticles)
        return nullptr;
    CParticleContainer* container = m_pLevel ? m_pLevel->m_pParticles : nullptr;
    if (!container)
        return nullptr;

    // An index the type does not have places as none.
    const CHotPoints* hotPoints   = m_pTypeInfo ? m_pTypeInfo->m_pHotPoints : nullptr;
    const bool        hasHotPoint = hotPoint >= 0 && hotPoints && hotPoint < hotPoints->Count();
    matrix4           hot;
    if (hasHotPoint)
        GetHotPoint(hotPoint, hot);
    matrix4 m;
    m.Identity();
    // A follower gets a placement without the actor's position, while a free emitter gets a world
    // placement. For an actor at (10, 0, 5) with offset (0, 2, 0), no hot point and no inherited
    // rotation, the free emitter starts at (10, 2, 5) and the follower receives (0, 2, 0).
    if (useOffset)
    {
        m = RotationMatrix(rotation);
        if (follow)
            m.SetTranslation(!inheritRotation && hasHotPoint ? hot.GetTranslation() : offset);
        else if (inheritRotation)
        {
            m = Product(ObjectToWorld(), m);
            // Replaces whatever translation the product produced, so only its rotation part
            // matters.
            m.SetTranslation(m_Position + WorldDirection(offset));
        }
        else if (hasHotPoint)
            m = hot;
        else
            m.SetTranslation(m_Position + offset);
    }
    else if (!follow)
    {
        if (hasHotPoint)
        {
            if (inheritRotation)
                m = hot;
            else
                m.SetTranslation(hot.GetTranslation());
        }
        else if (inheritRotation)
            m = ObjectToWorld();
        else
            m.SetTranslation(m_Position);
    }

    CSpawnParticleVars vars;
    // The sense is reversed here: inheriting the rotation means not ignoring it.
    vars.m_IgnoreActorRotation = inheritRotation ? 0 : 1;
    vars.m_Follow              = follow;
    vars.m_Spawner             = this;
    vars.m_HotPoint            = hotPoint;
    vars.m_TrackingId          = TrackingId(*this);
    vars.m_Flags               = flags;
    CEmit* emit                = container->SpawnParticle(name, 1, m, &vars);
    if (!emit)
        return nullptr;

    // An emitter born while the actor's particles are suppressed must start out hidden too, unless
    // it is independent or the actor keeps its particles visible.
    if (m_ParticlesSuppressed && relationship != PARTICLE_INDEPENDENT &&
        !(m_PrivateFlags & PRIVATE_KEEP_PARTICLES_VISIBLE))
        emit->SetRenderDisabled(1);
    // AddFollowingParticle enters emitters as owned and not ending on a mode change, so an entry
    // for this emitter now takes the caller's choices. An emitter without an entry is left as it
    // is.
    for (auto it = m_OwnedParticles.begin(); it != m_OwnedParticles.end(); ++it)
        if (it->m_pEmitter == emit)
        {
            it->m_EndOnModeChange = endOnModeChange;
            it->m_Relationship    = relationship;
            if (relationship == PARTICLE_INDEPENDENT)
            {
                Detach(*emit);
                m_OwnedParticles.erase(it);
            }
            // Needed after the erase above, which invalidates the iterator.
            break;
        }
    return emit;
}

// An actor with followers is never drawn the simple way.
void CActor::AddFollowingParticle(CEmit* emit)
{
    m_OwnedParticles.push_back({emit, 0, PARTICLE_OWNED});
    // Testing the flag first means simplicity is evaluated only for the first follower.
    // RemoveFollowingParticle does not clear it, so losing the last follower does not by itself
    // make the actor simple again.
    if (!(m_PrivateFlags & PRIVATE_FORCE_COMPLEX))
    {
        m_PrivateFlags |= PRIVATE_FORCE_COMPLEX;
        EvaluateRenderSimplicity();
    }
}

void CActor::RemoveFollowingParticle(CEmit* emit)
{
    for (auto it = m_OwnedParticles.begin(); it != m_OwnedParticles.end(); ++it)
        if (it->m_pEmitter == emit)
        {
            m_OwnedParticles.erase(it);
            return;
        }
}

void CActor::EndFollowingParticles(const CStringHash* name)
{
    for (auto it = m_OwnedParticles.begin(); it != m_OwnedParticles.end();)
    {
        // The reference is to the emitter, not to the list entry, so it outlives the erase below.
        CEmit& e = *it->m_pEmitter;
        // A null name ends every entry. Otherwise an emitter matches when either its definition
        // name or its effect name equals the given one.
        if (name && e.m_DefinitionName != *name && e.m_EffectName != *name)
        {
            ++it;
            continue;
        }
        // The entry goes first: removing the emitter must not find it.
        ParticleRelationshipType relationship = it->m_Relationship;
        it                                    = m_OwnedParticles.erase(it);
        // Owned emitters are removed outright. Those killed on end are detached, killed and
        // stopped where they are, and released ones are only detached and stopped, so they may go
        // on emitting.
        switch (relationship)
        {
        case PARTICLE_OWNED:
            e.m_Follow = nullptr;
            e.Remove();
            break;
        case PARTICLE_KILLED_ON_END:
            Detach(e);
            e.Kill();
            e.m_Velocity.Zero();
            break;
        case PARTICLE_RELEASED_ON_END:
            Detach(e);
            e.m_Velocity.Zero();
            break;
        case PARTICLE_INDEPENDENT:
            break;
        }
    }
}

// The entries leave the list as their particles report their deaths.
void CActor::RemoveParticlesOnModeChange()
{
    // The loop depends on Kill not erasing entries while it runs, since that would invalidate the
    // loop's iterator.
    for (const CParticleOwnedByActor& owned : m_OwnedParticles)
        if (owned.m_EndOnModeChange)
            owned.m_pEmitter->Kill();
}

CActor* CActor::SpawnActor(const char* typeName, const vector3* localOffset, const vector3* worldOffset)
{
    vector3 p = m_Position;
    // The two offsets add up: the local one is turned by the actor's orientation first, the world
    // one is applied as given, and with neither the new actor starts at this actor's position.
    if (localOffset)
        p += WorldDirection(*localOffset);
    if (worldOffset)
        p += *worldOffset;
    CActor* spawned = m_pLevel ? m_pLevel->SpawnActor(TrackingId(*this), typeName, p, nullptr) : nullptr;
    // Called for a failed spawn too, so the record of the last spawned actor becomes null instead
    // of keeping an older one.
    HandleSpawnedActor(spawned);
    return spawned;
}

void CActor::HandleSpawnedActor(CActor* spawned)
{
    // Recorded before the cause is raised, so that reactions to it already find the new actor. The
    // spawned actor hears of its spawner last.
    CLastSpawnedActor::AddLastSpawnedActor(*this)->m_Actor = spawned;
    HandleCause(CAUSE_SPAWNED, this, nullptr);
    if (spawned)
        spawned->HandleBeingSpawned(*this);
}
