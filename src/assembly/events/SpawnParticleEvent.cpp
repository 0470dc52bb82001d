/*
 * Turns one link event into a particle spawn, with one entry for actor links and one for particle
 * links. LinkKeywords::GetMember fills the fields from the text through the property table, and
 * both Apply overloads then read them. The actor overload picks an actor, lets a target veto the
 * name, and either spawns at the current collision or hands over to SpawnOnActor. That method
 * tries a sweep from player 0's camera first and falls back to a plain spawn, then adjusts owner,
 * placement and velocity before notifying the actor. The particle overload builds a matrix from
 * the particle and spawns through the level's particle container.
 */
#include "assembly/events/SpawnParticleEvent.h"

#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "base/CSchizoRotation.h"
#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "data/ActorServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Emit.h"
#include "particles/Particle.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row stores a byte offset into the event, so its type must fit the member's declaration; the
// TYPE_BOOL rows all point at s32 members. The class has virtual methods, which is why the
// offsetof warning is silenced around the table.
#define ROW(key, type, member)                                                                                         \
    {                                                                                                                  \
        key, CProperty::type, int(offsetof(CLinkEventToCorvaneSpawnParticle, member)), nullptr                         \
    }
// The yaw's row shares "OffY" with the Y offset; the first row wins, so the
// yaw is never set.
const CProperty CLinkEventToCorvaneSpawnParticle::m_MemberProperties[] = {
    ROW("Name", TYPE_STRING, m_Name),
    ROW("FAct", TYPE_BOOL, m_FollowActor),
    ROW("F", TYPE_INT, m_Flags),
    ROW("AR", TYPE_INT, m_Relationship),
    ROW("HPNm", TYPE_STRING, m_HotPointName),
    ROW("OffX", TYPE_FLOAT, m_Offset.x),
    ROW("OffY", TYPE_FLOAT, m_Offset.y),
    ROW("OffZ", TYPE_FLOAT, m_Offset.z),
    ROW("OffP", TYPE_FLOAT, m_Rotation.pitch),
    ROW("OffY", TYPE_FLOAT, m_Rotation.yaw),
    ROW("OffR", TYPE_FLOAT, m_Rotation.roll),
    ROW("ORel", TYPE_BOOL, m_Relative),
    ROW("UOff", TYPE_BOOL, m_UseOffset),
    ROW("Mimc", TYPE_BOOL, m_Mimic),
    ROW("ASVl", TYPE_BOOL, m_AddVelocity),
    ROW("PIsP", TYPE_BOOL, m_PlayerIsOwner),
    ROW("NN", TYPE_STRING, m_NotifyName),
    ROW("KlAf", TYPE_BOOL, m_KillAfter),
    ROW("SPlr", TYPE_BOOL, m_Unused[0]),
    ROW("SOtr", TYPE_BOOL, m_Unused[1]),
    ROW("SFHW", TYPE_BOOL, m_Unused[2]),
    ROW("UseA", TYPE_BOOL, m_Unused[3]),
    ROW("ISFr", TYPE_BOOL, m_Unused[4]),
    ROW("MNam", TYPE_STRING, m_UnusedName),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// The actor's placement as Euler angles.
radian3 Angles(const CActor& actor)
{
    // A rotation is held either as a quaternion or as angles, and the flag tells which one is
    // valid; Place takes angles.
    if (actor.m_Rotation.m_UsesQuaternion)
        return CSchizoRotation::BuildAngles(actor.m_Rotation.m_Quaternion);
    return actor.m_Rotation.m_Angles;
}

// Lets the actor refuse an effect: a null or empty answer means no spawn. The answer serves only
// as a yes or no, since the callers go on to spawn m_Name itself. Without a chooser the name only
// has to be non-empty.
bool ChosenNameGoesOn(CActor* chooser, const x_std::string& name)
{
    const char* chosen = chooser ? chooser->ChooseParticleName(name.c_str()) : name.c_str();
    return chosen && *chosen;
}
} // namespace

CLinkEvent* CLinkEventToCorvaneSpawnParticle::Make() { return new CLinkEventToCorvaneSpawnParticle; }

bool CLinkEventToCorvaneSpawnParticle::ParseProperty(CTextFileParser& p)
{
    // The event's own tags are tried first; whatever they don't match goes to the base class.
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}

void CLinkEventToCorvaneSpawnParticle::Apply(CActor*, CActor* source, CActor* target) const
{
    // The target wins over the source, which stands in only when there is no target.
    CActor* actor = target ? target : source;
    if (!actor)
        return;
    // Only a target is asked about the name. When the source stands in, a non-empty name is
    // enough.
    if (!(target ? ChosenNameGoesOn(target, m_Name) : !m_Name.empty()))
        return;
    if (DebugSettings::Narrative.m_Particles)
        NarrateLink(nullptr, "Particle spawn: %s", m_Name.c_str());
    // This works only while the source's level has a current collision. Otherwise nothing is
    // spawned, and the return below still applies: there is no fallback to the actor. Owner,
    // mimic, velocity and notification are skipped on this path too.
    if (m_Flags & AT_COLLISION)
    {
        CLevel*           level     = source ? source->m_pLevel : nullptr;
        const CCollision* collision = level ? level->m_pCurrentCollision : nullptr;
        if (collision && level->m_pParticles)
            level->m_pParticles->SpawnParticle(CActorTrackingId::TrackingId(*actor), m_Name.c_str(),
                                               collision->m_Contact.m_Point);
        return;
    }
    SpawnOnActor(*actor, source);
}

void CLinkEventToCorvaneSpawnParticle::SpawnOnActor(CActor& actor, CActor* source) const
{
    CLevel*        level  = source ? source->m_pLevel : actor.m_pLevel;
    CPlayer*       player = level ? ActorAs<CPlayer>(level->Player(0)) : nullptr;
    const CCamera* camera = player ? player->Camera() : nullptr;
    // The framework reads no owner from the spawn's last word.
    const u32 owner = 0;
    // An index of -1 means no hot point is resolved. A name the type lacks leaves it at -1, so the
    // search runs again on the next application and the spawn is made without a hot point.
    if (m_HotPointIndex == -1 && !m_HotPointName.empty())
    {
        // Looked up once and kept for later applications.
        const CActorTypeInfo* type = actor.m_pTypeInfo;
        const_cast<CLinkEventToCorvaneSpawnParticle*>(this)->m_HotPointIndex =
            s8(type ? type->FindHotPointIndex(m_HotPointName.c_str()) : -1);
    }
    const int fSwitch = (m_Flags & F_SWITCH) ? 1 : 0;
    CEmit*    spawned = nullptr;
    // Without player 0 or its camera there is nothing to sweep from: the
    // effect goes to the hot point.
    if (m_HotPointIndex != -1 && camera && actor.m_pLevel)
    {
        // A hot point the actor's type does not have aims at the actor.
        vector3 aim = actor.m_Position;
        ActorServices::ActorHotPointPosition(actor, m_HotPointIndex, aim);
        const vector3 eye       = camera->m_Position;
        vector3       direction = aim - eye;
        // Rescues a very short vector before it is normalised: a length of 0.0001 has a square of
        // 1e-8, under the limit, and is scaled up to 100. A zero vector stays zero and skips the
        // division below.
        if (direction.LengthSquared() < 1e-7f)
            direction = direction * 1e6f;
        if (direction.LengthSquared() >= 1e-7f)
            direction = direction * (1.0f / direction.Length());
        CCollision wall;
        // The direction has unit length, so the sweep reaches SWEEP_LENGTH units from the eye
        // however far away the hot point is. Only the hit itself matters; the contents of wall are
        // not read.
        if (actor.m_pLevel->FindClosestBlockingCollisionFromSphere(wall, player, SWEEP_LISTS, eye,
                                                                   direction * SWEEP_LENGTH, 0.0f))
            spawned =
                actor.SpawnParticle(m_Name.c_str(), CActor::ParticleRelationshipType(m_Relationship), m_FollowActor,
                                    fSwitch, 1, m_Relative, vector3(0.0f, 0.0f, 0.0f), m_Rotation, -1, owner);
    }
    // Reached when no sweep was made, when it hit nothing, or when its spawn returned null. Unlike
    // the spawn above, this one passes the offset and the hot point; m_UseOffset plays no part in
    // either.
    if (!spawned)
        spawned = actor.SpawnParticle(m_Name.c_str(), CActor::ParticleRelationshipType(m_Relationship), m_FollowActor,
                                      fSwitch, 0, 0, m_Offset, m_Rotation, m_HotPointIndex, owner);
    if (!spawned)
        return;
    // The player owns it from now on: the actor lets go of it.
    if (m_PlayerIsOwner && player)
    {
        spawned->m_SpawnVars.m_Spawner = player;
        actor.ParticleFollowingRemove(spawned);
    }
    // Replaces the placement the spawn gave the effect; the source's z scale stands for the whole
    // scale.
    if (m_Mimic && source)
        spawned->Place(source->m_Position, Angles(*source), source->m_Scale.z);
    if (m_AddVelocity && source)
        spawned->AddVelocity(ActorServices::ActorVelocity(*source));
    // Comes last so that the actor is handed an effect whose owner, placement and velocity are
    // already settled.
    if (!m_NotifyName.empty())
        actor.HandleSpawnedParticle(*spawned, m_NotifyName.c_str());
}

void CLinkEventToCorvaneSpawnParticle::Apply(CParticle* particle) const
{
    if (!particle)
        return;
    // A particle may have no actor at its root. With one, that actor can veto the name; without
    // one, the name must be non-empty.
    CActor* root = particle->GetActorFromRoot();
    if (root && !ChosenNameGoesOn(root, m_Name))
        return;
    if (!root && m_Name.empty())
        return;
    matrix4 m;
    // Relative keeps the particle's whole matrix, rotation included; otherwise only its position
    // is taken and the axes stay unrotated.
    if (m_Relative)
        m = particle->m_Matrix;
    else
    {
        m.Identity();
        m.SetTranslation(particle->m_Position);
    }
    if (m_UseOffset)
    {
        // The offset is added straight to the translation, so the particle's own rotation does not
        // turn it, even when the spawn is relative.
        m.SetTranslation(m.GetTranslation() + m_Offset);
        m = m * matrix4(m_Rotation);
    }
    CSpawnParticleVars vars;
    vars.m_Spawner    = root;
    vars.m_TrackingId = particle->GetTrackingId();
    CLevel*    level  = particle->Level();
    CParticle* spawned =
        level && level->m_pParticles ? level->m_pParticles->SpawnParticle(m_Name.c_str(), 1, m, &vars) : nullptr;
    if (spawned)
    {
        // Placing the effect here overrides the matrix it was spawned with, including any offset.
        if (m_Mimic)
            spawned->Place(particle->m_Position, particle->m_Rotation, particle->m_Scale.z);
        if (m_AddVelocity)
            spawned->AddVelocity(particle->m_Velocity);
    }
    // Must stay last, because the code above still reads the particle. It also runs when the spawn
    // failed.
    if (m_KillAfter)
        particle->Kill();
}
