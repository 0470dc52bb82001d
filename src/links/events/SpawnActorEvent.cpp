/*
 * Spawns an actor for a link, either at a target actor or at a particle. Both Apply overloads work
 * out a position, ask the level for the actor, name it, then turn and launch it through
 * DoAdditionalSpawnedActorSetup. The position, rotation and velocity kinds read from the file each
 * select one case in a matching Apply helper, and a case whose actor is null adds nothing.
 * Rotation has to be settled before velocity, because some velocity kinds are expressed in the new
 * actor's own axes.
 */
#include "links/events/SpawnActorEvent.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorRecords.h"
#include "base/CSchizoRotation.h"
#include "base/x_strfuncs.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Particle.h"
#include "render/Geometry.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToSpawnActor::m_MemberProperties[] = {
           {"pk", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnActor, m_PositionKind)), nullptr},
           {"rk", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnActor, m_RotationKind)), nullptr},
           {"vk", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnActor, m_VelocityKind)), nullptr},
           {"Name", CProperty::TYPE_STRING, int(offsetof(CLinkEventToSpawnActor, m_Name)), nullptr},
           {"act", CProperty::TYPE_STRING, int(offsetof(CLinkEventToSpawnActor, m_ActorType)), nullptr},
           {"F", CProperty::TYPE_INT, int(offsetof(CLinkEventToSpawnActor, m_Flags)), nullptr},
           {"hp", CProperty::TYPE_STRING, int(offsetof(CLinkEventToSpawnActor, m_PlacingHotPoint)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
const float DEGREES_TO_RADIANS = 0.017453292f;

bool GetSpawnDegrees(CTextFileParser& p, const char* key, float& to)
{
    if (!LinkKeywords::GetFloat(p, key, to))
        return false;
    // Conversion happens only when this key was the one read, so 90 becomes about 1.5708 once.
    // Converting on a miss would shrink an angle stored earlier each time another key is parsed.
    to *= DEGREES_TO_RADIANS;
    return true;
}

// The hot point of that name on the actor's type, or -1.
int SpawnHotPointIndex(const CActor& actor, const char* name)
{
    const CActorTypeInfo* type = actor.ActorTypeInfo();
    return type && type->m_pHotPoints ? type->m_pHotPoints->FindIndex(name) : -1;
}

int HotPointCount(const CActor& actor)
{
    // Returns 0 when the type or its hot point table is null, so a count above 0 also tells the
    // caller that both pointers can be followed.
    const CActorTypeInfo* type = actor.ActorTypeInfo();
    return type && type->m_pHotPoints ? type->m_pHotPoints->Count() : 0;
}

// The rotation an actor has, its fixed orientation added.
radian3 RotationOf(const CActor& actor)
{
    radian3 r;
    actor.GetRotations(&r);
    return r + actor.m_Orientation;
}

// The Euler angles of a hot point's world matrix with the actor's scale
// taken out; a row whose scale is 0 is left as it is.
radian3 HotPointAngles(const CActor& actor, int index)
{
    matrix4 m;
    actor.GetHotPoint(s8(index), m);
    // The angle formulas below expect rows of unit length, so the scale has to come out first: a
    // row scaled by 2 is multiplied by 0.5.
    const float scale[3] = {actor.m_Scale.x, actor.m_Scale.y, actor.m_Scale.z};
    for (int row = 0; row < 3; row++)
        if (scale[row] != 0.0f)
            m.SetRow(row, m.GetRow(row) * (1.0f / scale[row]));
    // Rounding after the division can give a value like 1.0000001, for which asin returns NaN,
    // hence the clamp to -1..1.
    float sinPitch = -m(2, 1);
    if (sinPitch > 1.0f)
        sinPitch = 1.0f;
    if (sinPitch < -1.0f)
        sinPitch = -1.0f;
    radian3 r;
    r.pitch       = std::asin(sinPitch);
    const float c = std::cos(r.pitch);
    // Near a pitch of plus or minus 90 degrees the cosine is about 0 and yaw and roll turn about
    // the same axis. The terms used for yaw then vanish, so yaw is fixed at 0 and roll carries the
    // whole turn.
    if (c > 0.0001f || c < -0.0001f)
    {
        r.yaw  = std::atan2(m(2, 0), m(2, 2));
        r.roll = std::atan2(m(0, 1), m(1, 1));
    }
    else
    {
        r.yaw  = 0.0f;
        r.roll = std::atan2(m(0, 2), m(0, 0));
    }
    return r;
}

void UseAngles(CActor& actor, const radian3& angles)
{
    actor.ForceRefresh();
    actor.SetRotations(angles);
}

vector3 PhysicsVelocity(const CActor& actor)
{
    return actor.m_pPhysics ? actor.m_pPhysics->m_Velocity : vector3(0.0f, 0.0f, 0.0f);
}

vector3 Scaled(const vector3& a, const vector3& b) { return vector3(a.x * b.x, a.y * b.y, a.z * b.z); }

const CCollision* CurrentCollision(const CLevel* level) { return level ? level->m_pCurrentCollision : nullptr; }
} // namespace

bool CLinkEventToSpawnActor::ParseProperty(CTextFileParser& p)
{
    // The chain stops at the first reader that accepts the current key. Offsets, angles and
    // velocities are read one component at a time here; the table handles the rest before the base
    // class is asked.
    return LinkKeywords::GetFloat(p, "xoff", m_Offset.x) || LinkKeywords::GetFloat(p, "yoff", m_Offset.y) ||
           LinkKeywords::GetFloat(p, "zoff", m_Offset.z) || GetSpawnDegrees(p, "RotP", m_Angles.pitch) ||
           GetSpawnDegrees(p, "RotY", m_Angles.yaw) || GetSpawnDegrees(p, "RotR", m_Angles.roll) ||
           LinkKeywords::GetFloat(p, "VX", m_Velocity.x) || LinkKeywords::GetFloat(p, "VY", m_Velocity.y) ||
           LinkKeywords::GetFloat(p, "VZ", m_Velocity.z) || p.GetProperty(this, m_MemberProperties) ||
           CLinkEvent::ParseProperty(p);
}

void CLinkEventToSpawnActor::ApplyPosition(vector3& position, const CActor* source) const
{
    switch (m_PositionKind)
    {
    case POSITION_ADD_OFFSET:
        position += m_Offset;
        break;
    // The offset is turned by the source's rotation but not stretched by its scale. Without a
    // source, as for particles, the position stays unchanged.
    case POSITION_ADD_TURNED_OFFSET:
        if (source)
            position += source->UnscaledWorldDirection(m_Offset);
        break;
    case POSITION_AT_OFFSET:
        position = m_Offset;
        break;
    default:
        break;
    }
}

void CLinkEventToSpawnActor::ApplyRotation(radian3& angles, const CActor* source, const CActor* target) const
{
    // Angles are added to what the caller passes in, except for ROTATION_GIVEN and a hot point
    // that is found, which replace it. ROTATION_NONE falls to the default and changes nothing.
    switch (m_RotationKind)
    {
    case ROTATION_SOURCE:
        if (source)
            angles += RotationOf(*source) + m_Angles;
        break;
    case ROTATION_GIVEN:
        angles = m_Angles;
        break;
    case ROTATION_TARGET:
        if (target)
            angles += RotationOf(*target) + m_Angles;
        break;
    case ROTATION_HOT_POINT:
    {
        if (!target || m_PlacingHotPoint.empty())
            break;
        // This sum is the fallback for a hot point that is not found; when the lookup succeeds,
        // the hot point's angles overwrite it, m_Angles included.
        angles += RotationOf(*target) + m_Angles;
        const int index = SpawnHotPointIndex(*target, m_PlacingHotPoint.c_str());
        if (index < 0)
            GameServices::LogWarning("Spawn actor event could not find hot-point '%s' on actor '%s'",
                                     m_PlacingHotPoint.c_str(), target->IdText());
        else
            angles = HotPointAngles(*target, index);
        break;
    }
    default:
        break;
    }
}

void CLinkEventToSpawnActor::ApplyVelocity(vector3& velocity, const CActor* source, const CActor* target,
                                           const CActor* spawned) const
{
    switch (m_VelocityKind)
    {
    case VELOCITY_WORLD:
        velocity += m_Velocity;
        break;
    case VELOCITY_BY_SOURCE:
        if (source)
            velocity += source->UnscaledWorldDirection(m_Velocity);
        break;
    case VELOCITY_BY_NEW_ACTOR:
        if (spawned)
            velocity += spawned->UnscaledWorldDirection(m_Velocity);
        break;
    // Multiplies component by component in world axes: a target velocity of (4, 0, 2) with
    // m_Velocity (0.5, 1, 2) adds (2, 0, 4). The given velocity is a factor here, so its default
    // of 0 adds nothing.
    case VELOCITY_SCALED_TARGET:
        if (target && spawned)
            velocity += Scaled(PhysicsVelocity(*target), m_Velocity);
        break;
    // The target's velocity is brought into the target's own axes, scaled there, then turned out
    // through the new actor's axes. A target moving at 10 along its own z, with a z factor of 0.5,
    // launches the actor at 5 along the actor's z.
    case VELOCITY_TARGET_FRAME:
        if (target && spawned)
            velocity += spawned->UnscaledWorldDirection(
                Scaled(target->UnscaledLocalDirection(PhysicsVelocity(*target)), m_Velocity));
        break;
    default:
        break;
    }
}

void CLinkEventToSpawnActor::DoAdditionalSpawnedActorSetup(CActor* spawned, const CActor* source,
                                                           const CActor* target) const
{
    radian3 angles(0.0f, 0.0f, 0.0f);
    ApplyRotation(angles, source, target);
    // The turn must come before ApplyVelocity, which reads the new actor's rotation for two of its
    // kinds.
    UseAngles(*spawned, angles);
    vector3 velocity(0.0f, 0.0f, 0.0f);
    ApplyVelocity(velocity, source, target, spawned);
    // A velocity needs physics to hold it, so physics is added when absent and checked again
    // before use. The launch is added to any velocity the actor already has.
    if (!spawned->m_pPhysics)
        spawned->AddPhysics();
    if (spawned->m_pPhysics)
        spawned->m_pPhysics->m_Velocity += velocity;
}

// "<spawned>" and the type name from its last separator on.
void CLinkEventToSpawnActor::Name(CActor& spawned, const char* typeName) const
{
    // The separator itself is kept: "props/crate.txt" gives "<spawned>/crate.txt", while a name
    // without one is used whole.
    const char* file = typeName;
    for (const char* s = typeName; *s; s++)
        if (*s == '/' || *s == '\\')
            file = s;
    x_std::string name = "<spawned>";
    name += file;
    spawned.SetDebugName(name.c_str());
    if (!m_Name.empty())
        spawned.SetRunTimeName(m_Name.c_str());
}

void CLinkEventToSpawnActor::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!target)
        return;
    const char* typeName = target->ChooseActorTypeName(m_ActorType.c_str());
    if (!typeName || !*typeName)
        return;
    vector3 position = target->m_Position;
    CLevel* level    = target->m_pLevel;
    // A hot point index on the source takes precedence over the "hp" name on the target. Once this
    // branch is entered, an index past the end leaves the target's position as the start and "hp"
    // is not tried.
    if (m_HotPointIndex >= 0 && source && HotPointCount(*source) > 0)
    {
        if (m_HotPointIndex < HotPointCount(*source))
        {
            const CHotPoint& hp = (*source->ActorTypeInfo()->m_pHotPoints)[m_HotPointIndex];
            if (hp.m_Bone < 0)
                position += source->WorldDirection(hp.m_Position);
            else if (source->m_pGeometry)
            {
                // A bone's hot point without geometry has no place to give.
                matrix4 m;
                m.Identity();
                source->m_pGeometry->GetHotPoint(m_HotPointIndex, m);
                position = source->WorldPosition(m.GetTranslation());
            }
        }
    }
    else if (!m_PlacingHotPoint.empty())
    {
        const int index = SpawnHotPointIndex(*target, m_PlacingHotPoint.c_str());
        if (index >= 0)
        {
            matrix4 m;
            target->GetHotPoint(s8(index), m);
            position = m.GetTranslation();
        }
    }
    ApplyPosition(position, source);
    // The contact point is applied last here, so it replaces the offset too. The particle overload
    // takes it first and then applies the offset.
    const CCollision* c = CurrentCollision(level);
    if ((m_Flags & AT_COLLISION) && c)
        position = c->m_Contact.m_Point;
    const CActorTrackingId* tracking = static_cast<const CActorTrackingId*>(
        target->FindBehaviour(CActorBehaviour::KIND_RECORD, CActorTrackingId::m_Id));
    CActor* spawned =
        level ? level->SpawnActor(tracking ? tracking->m_TrackingId : nullptr, m_ActorType.c_str(), position, nullptr)
              : nullptr;
    if (!spawned)
    {
        // Clears the target's last-spawned record, so that it does not go on naming an actor from
        // an earlier spawn.
        CLastSpawnedActor::AddLastSpawnedActor(*target)->m_Actor = nullptr;
        GameServices::LogWarning("Could not spawn actor %s", m_ActorType.c_str());
        return;
    }
    Name(*spawned, typeName);
    DoAdditionalSpawnedActorSetup(spawned, source, target);
    // The target is told only after naming, turning and launching, so its handler sees the
    // finished actor.
    target->HandleSpawnedActor(spawned);
    NarrateLink(target, "Actor spawn: %s", typeName);
}

void CLinkEventToSpawnActor::Apply(CParticle* particle) const
{
    if (!particle || m_ActorType.empty())
        return;
    vector3           position = particle->m_Position;
    CLevel*           level    = particle->Level();
    const CCollision* c        = CurrentCollision(level);
    if ((m_Flags & AT_COLLISION) && c)
        position = c->m_Contact.m_Point;
    ApplyPosition(position, nullptr);
    CActor* spawned =
        level ? level->SpawnActor(particle->GetTrackingId(), m_ActorType.c_str(), position, nullptr) : nullptr;
    if (!spawned)
    {
        GameServices::LogWarning("Could not spawn actor %s", m_ActorType.c_str());
        return;
    }
    Name(*spawned, m_ActorType.c_str());
    // With no source or target, only ROTATION_GIVEN turns the actor, and only VELOCITY_WORLD and
    // VELOCITY_BY_NEW_ACTOR can add speed.
    DoAdditionalSpawnedActorSetup(spawned, nullptr, nullptr);
    vector3 d;
    // Flight along +z gives pitch 0 and yaw pi, so in the convention of HotPointAngles the actor's
    // z axis points back along the path. This replaces the earlier rotation but leaves the
    // velocity already set; when Direction returns false, the earlier rotation stays.
    if ((m_Flags & ALONG_PARTICLE_RUN) && particle->Direction(d))
        UseAngles(*spawned,
                  radian3(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z) + 3.1415927f, 0.0f));
    NarrateLink(nullptr, "Actor spawn(particle): %s", m_ActorType.c_str());
}
