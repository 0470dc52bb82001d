/*
 * Spawns particle effects for links fired by actors or particles, and bounces particles off what
 * they hit. Both spawn paths first ask ChosenName for the effect and stop if there is none. The
 * actor path then spawns at the contact point or through the spawning actor, while the particle
 * path builds a matrix and spawns through the level's container or SpawnOnActorHit. Mimic and
 * added velocity are applied to the finished effect. The collision cases read the collision
 * currently being handled, so they have an effect only while one is set.
 */
#include "links/events/ParticleEvents.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "base/CSchizoRotation.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Emit.h"
#include "particles/Particle.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"

#include <cstddef>

// Radians in one degree, pi / 180, so 90 in the file becomes about 1.5708.
const float CLinkEventToSpawnParticle::Degree = 0.0174533f;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToSpawnParticle::m_MemberProperties[] = {
           {"foll", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnParticle, m_Follow)), nullptr},
           {"uof", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnParticle, m_UseOffset)), nullptr},
           {"isr", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnParticle, m_InheritRotation)), nullptr},
           {"mim", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnParticle, m_Mimic)), nullptr},
           {"addv", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnParticle, m_AddVelocity)), nullptr},
           {"Name", CProperty::TYPE_STRING, int(offsetof(CLinkEventToSpawnParticle, m_Name)), nullptr},
           {"NN", CProperty::TYPE_STRING, int(offsetof(CLinkEventToSpawnParticle, m_NotificationName)), nullptr},
           {"hotp", CProperty::TYPE_STRING, int(offsetof(CLinkEventToSpawnParticle, m_HotPointName)), nullptr},
           {"kill", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnParticle, m_Kill)), nullptr},
           {"F", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnParticle, m_Flags)), nullptr},
           {"AR", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnParticle, m_Relationship)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The scaling happens only after the key has matched, so a value already converted is not scaled
// again when another key is read.
bool GetDegrees(CTextFileParser& p, const char* key, float& to)
{
    if (!LinkKeywords::GetFloat(p, key, to))
        return false;
    to *= CLinkEventToSpawnParticle::Degree;
    return true;
}

// The rotations that undo an actor's angles, one axis at a time.
matrix4 AboutY(float a)
{
    matrix4 m;
    m.Identity();
    float s = x_sin(a), c = x_cos(a);
    m.SetRow(0, vector3(c, 0.0f, -s));
    m.SetRow(2, vector3(s, 0.0f, c));
    return m;
}

// With a at 90 degrees, s is 1 and c is 0, so row 1 becomes (0, 0, 1) and row 2 (0, -1, 0).
matrix4 AboutX(float a)
{
    matrix4 m;
    m.Identity();
    float s = x_sin(a), c = x_cos(a);
    m.SetRow(1, vector3(0.0f, c, s));
    m.SetRow(2, vector3(0.0f, -s, c));
    return m;
}

// At 90 degrees row 0 becomes (0, 1, 0) and row 1 (-1, 0, 0).
matrix4 AboutZ(float a)
{
    matrix4 m;
    m.Identity();
    float s = x_sin(a), c = x_cos(a);
    m.SetRow(0, vector3(c, s, 0.0f));
    m.SetRow(1, vector3(-s, c, 0.0f));
    return m;
}

// The angles of an actor's rotation: its net rotation when it turns with its
// parent, else its own.
radian3 ActorAngles(const CActor& actor)
{
    if (actor.m_PublicSettings & CActor::PUBLIC_ROTATION_IS_ORIENTATION)
        return CSchizoRotation::BuildAngles(actor.NetRotation());
    radian3 r;
    actor.GetRotations(&r);
    return r;
}

// M's orientation followed by r, its translation kept.
void TurnOrientation(matrix4& m, const matrix4& r)
{
    // The translation is taken out during the product, since r would otherwise swing it around the
    // origin as well.
    const vector3 t = m.GetTranslation();
    m.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    m = m * r;
    m.SetTranslation(t);
}
} // namespace

bool CLinkEventToSpawnParticle::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || LinkKeywords::GetFloat(p, "xoff", m_Offset.x) ||
           LinkKeywords::GetFloat(p, "yoff", m_Offset.y) || LinkKeywords::GetFloat(p, "zoff", m_Offset.z) ||
           GetDegrees(p, "pit", m_Rotation.pitch) || GetDegrees(p, "yaw", m_Rotation.yaw) ||
           GetDegrees(p, "rol", m_Rotation.roll) || CLinkEvent::ParseProperty(p);
}

// The chooser may replace the name written in the file; without a chooser that name is used as it
// is. Both a null and an empty name come back as null, which callers take as spawning nothing.
const char* CLinkEventToSpawnParticle::ChosenName(CActor* chooser) const
{
    const char* name = chooser ? chooser->ChooseParticleName(m_Name.c_str()) : m_Name.c_str();
    if (!name || !*name)
        return nullptr;
    if (DebugSettings::Narrative.m_Particles)
        NarrateLink(nullptr, "Particle spawn: %s", name);
    return name;
}

void CLinkEventToSpawnParticle::Apply(CActor*, CActor* source, CActor* target) const
{
    CActor* spawner = target ? target : source;
    if (!spawner || spawner->HasEnded())
        return;
    // The name is chosen by the target alone, so when the source stands in as spawner the written
    // name is used unchanged.
    const char* name = ChosenName(target);
    if (!name)
        return;
    // This case is complete in itself: offset, hot point, mimic, velocity and notification are not
    // applied, and with no current collision nothing is spawned.
    if (m_Flags & AT_COLLISION)
    {
        CLevel*           level     = (source ? source : spawner)->m_pLevel;
        const CCollision* collision = level ? level->m_pCurrentCollision : nullptr;
        if (collision && level->m_pParticles)
            level->m_pParticles->SpawnParticle(CActorTrackingId::TrackingId(*spawner), name,
                                               collision->m_Contact.m_Point);
        return;
    }
    if (m_HotPointIndex == -1 && !m_HotPointName.empty())
    {
        // Resolved once, against the first actor the event meets; a name
        // that is not found is looked up again next time.
        const CActorTypeInfo* type = spawner->ActorTypeInfo();
        const_cast<CLinkEventToSpawnParticle*>(this)->m_HotPointIndex =
            s8(type ? type->FindHotPointIndex(m_HotPointName.c_str()) : -1);
    }
    CEmit* spawned = spawner->SpawnParticle(name, CActor::ParticleRelationshipType(m_Relationship), m_Follow,
                                            (m_Flags & END_ON_MODE_CHANGE) ? 1 : 0, m_UseOffset, m_InheritRotation,
                                            m_Offset, m_Rotation, m_HotPointIndex, 0);
    if (!spawned)
        return;
    // Place overrides the position the effect was spawned at, and the source's z scale serves as
    // its single size.
    if (m_Mimic && source)
    {
        radian3 angles;
        source->GetRotations(&angles);
        spawned->Place(source->m_Position, angles, source->m_Scale.z);
    }
    if (m_AddVelocity && source)
        spawned->AddVelocity(source->m_pPhysics ? source->m_pPhysics->m_Velocity : CActor::m_ZeroVector);
    // The spawner is told last, when the effect already has its final place and velocity.
    if (!m_NotificationName.empty())
        spawner->HandleSpawnedParticle(*spawned, m_NotificationName.c_str());
}

// Spawns onto the actor the particle has just hit: on the world as a plain
// spawn turned along the contact normal, on any other actor in its own frame
// so that the effect moves with it. Stops the application when the actor hit
// has ended.
void CLinkEventToSpawnParticle::SpawnOnActorHit(CParticle& p, const char* name, matrix4& m, CSpawnParticleVars& vars,
                                                CParticle*& spawned, bool& stop) const
{
    // The caller has already checked that there is a current collision and that it has a hit
    // actor.
    CActor* hit = CParticle::m_pCurrentCollision->m_pHitActor;
    if (hit->HasEnded())
    {
        stop = true;
        return;
    }
    vector3        d = p.m_Position - hit->m_Position;
    const vector3& n = CParticle::m_pCurrentCollision->m_Normal;
    // Pitch and yaw that turn the z axis onto the contact normal. A normal of (0, 0, 1) gives no
    // turn, (1, 0, 0) a yaw of 90 degrees and (0, 1, 0) a pitch of -90 degrees.
    const radian3  a(-x_atan2(n.y, x_sqrt(n.z * n.z + n.x * n.x)), x_atan2(n.x, n.z), 0.0f);
    CLevel*        level = p.Level();
    // The world actor is not followed, so the plain offset from its position is enough.
    if (hit->m_pLevel && hit->m_pLevel->m_pWorldActor == hit)
        spawned =
            hit->SpawnParticle(name, CActor::ParticleRelationshipType(m_Relationship), 0,
                               (m_Flags & END_ON_MODE_CHANGE) ? 1 : 0, 1, m_InheritRotation, d, a, m_HotPointIndex, 0);
    else
    {
        // The effect follows the hit actor, so its matrix has to be in that actor's frame, and the
        // hit actor replaces the spawner set by the caller.
        vars.m_Spawner             = hit;
        vars.m_Follow              = 1;
        vars.m_IgnoreActorRotation = 0;
        vars.m_HotPoint            = -1;
        // An actor squashed flat along x keeps the offset as it is.
        if (hit->m_Scale.x != 0.0f)
            d *= 1.0f / hit->m_Scale.x;
        // This replaces the matrix the caller built, so the event's own offset and rotation have
        // no part here.
        m = matrix4(a);
        m.SetTranslation(d);
        // The angles are undone yaw first, then pitch, then roll. The translation is left in this
        // time, because the offset has to turn into the actor's frame together with the
        // orientation.
        const radian3 e = ActorAngles(*hit);
        if (e.yaw != 0.0f)
            m = m * AboutY(-e.yaw);
        if (e.pitch != 0.0f)
            m = m * AboutX(-e.pitch);
        if (e.roll != 0.0f)
            m = m * AboutZ(-e.roll);
        spawned = (level && level->m_pParticles) ? level->m_pParticles->SpawnParticle(name, 1, m, &vars) : nullptr;
    }
    if (spawned && spawned->ClipToCollisionSurface())
        spawned->Kill();
}

void CLinkEventToSpawnParticle::Apply(CParticle* p) const
{
    if (!p)
        return;
    CActor*     root = p->GetActorFromRoot();
    const char* name = ChosenName(root);
    if (!name)
        return;
    matrix4 m;
    // The particle's matrix brings its orientation along; otherwise the effect starts unturned at
    // the particle's position.
    if (m_InheritRotation)
        m = p->m_Matrix;
    else
    {
        m.Identity();
        m.SetTranslation(p->m_Position);
    }
    if (m_UseOffset)
    {
        // The rotation turns the effect, never the point it starts from.
        TurnOrientation(m, matrix4(m_Rotation));
        // The offset is added after the turn and is not rotated, even when the particle's
        // orientation was inherited.
        m.SetTranslation(m.GetTranslation() + m_Offset);
    }
    CSpawnParticleVars vars;
    // An independent effect gets no spawner, but it still carries the particle's tracking id and
    // game data.
    vars.m_Spawner    = m_Relationship == CActor::PARTICLE_INDEPENDENT ? nullptr : root;
    vars.m_TrackingId = p->GetTrackingId();
    vars.m_Flags      = p->m_GameSpecificData;

    CParticle* spawned = nullptr;
    CLevel*    level   = p->Level();
    // Without a hit actor the flag has no effect and the spawn below is used.
    if ((m_Flags & ON_ACTOR_HIT) && CParticle::m_pCurrentCollision && CParticle::m_pCurrentCollision->m_pHitActor)
    {
        bool stop = false;
        SpawnOnActorHit(*p, name, m, vars, spawned, stop);
        // Leaving here also skips the kill at the end, so the particle lives on when the actor it
        // hit has ended.
        if (stop)
            return;
    }
    else if (level && level->m_pParticles)
        spawned = level->m_pParticles->SpawnParticle(name, 1, m, &vars);
    if (spawned)
    {
        if (m_Mimic)
            spawned->Place(p->m_Position, p->m_Rotation, p->m_Scale.x);
        if (m_AddVelocity)
            spawned->AddVelocity(p->m_Velocity);
    }
    // The kill comes last because the particle's place and velocity are read until then. It does
    // not depend on whether an effect was spawned.
    if (m_Kill)
        p->Kill();
}

bool CLinkEventToBounceParticle::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetFloat(p, "nm", m_NormalFactor) || LinkKeywords::GetFloat(p, "tm", m_TangentialFactor) ||
           CLinkEvent::ParseProperty(p);
}

void CLinkEventToBounceParticle::Apply(CParticle* p) const
{
    CLevel*           level     = p ? p->Level() : nullptr;
    // The bounce uses the level's current collision, not the static one on CParticle that the
    // spawn event reads. Outside a collision nothing happens.
    const CCollision* collision = level ? level->m_pCurrentCollision : nullptr;
    if (collision)
        p->BounceEvent(collision, m_NormalFactor, m_TangentialFactor);
}
