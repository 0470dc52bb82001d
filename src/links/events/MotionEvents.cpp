/*
 * Moves, turns and launches actors when a link fires. Move and turn let their info object pick the
 * two actors, then either change the actor at once or add a behaviour that does it over time. The
 * velocity event instead works out a point, a speed and a duration, and sets the actor's physics
 * velocity once, for a straight path or an arc. Nothing steers the actor after that, so the launch
 * has to be right from the start.
 */
#include "links/events/MotionEvents.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/MoveBehaviour.h"
#include "actors/behaviours/TurnBehaviour.h"
#include "base/Trajectory.h"
#include "collision/BasicPhysics.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

#include <climits>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToMove::m_MemberProperties[] = {
           {"HP", CProperty::TYPE_STRING, int(offsetof(CLinkEventToMove, m_HotPoint)), nullptr},
           {nullptr, 0, 0, nullptr},
};
// "Ac" first: it is the row read plus one.
const CProperty CVelocityLinkEvent::m_MemberProperties[] = {
    {"Ac", CProperty::TYPE_INT, int(offsetof(CVelocityLinkEvent, m_Actor)), nullptr},
    {"To", CProperty::TYPE_INT, int(offsetof(CVelocityLinkEvent, m_AimAt)), nullptr},
    {"P", CProperty::TYPE_INT, int(offsetof(CVelocityLinkEvent, m_Path)), nullptr},
    {"T", CProperty::TYPE_FLOAT, int(offsetof(CVelocityLinkEvent, m_Time)), nullptr},
    {"S", CProperty::TYPE_FLOAT, int(offsetof(CVelocityLinkEvent, m_Speed)), nullptr},
    {"ok", CProperty::TYPE_INT, int(offsetof(CVelocityLinkEvent, m_Frame)), nullptr},
    {"X", CProperty::TYPE_FLOAT, int(offsetof(CVelocityLinkEvent, m_Point.x)), nullptr},
    {"Y", CProperty::TYPE_FLOAT, int(offsetof(CVelocityLinkEvent, m_Point.y)), nullptr},
    {"Z", CProperty::TYPE_FLOAT, int(offsetof(CVelocityLinkEvent, m_Point.z)), nullptr},
    {"F", CProperty::TYPE_INT, int(offsetof(CVelocityLinkEvent, m_Flags)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Speeds and durations below this count as zero, and a point no farther away than this gives no
// direction to move in.
const float TOO_SMALL = 0.001f;
} // namespace

// ---- Move -------------------------------------------------------------------

bool CLinkEventToMove::ParseProperty(CTextFileParser& p)
{
    return m_Info.ParseProperty(p) || p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToMove::Apply(CActor* other, CActor* source, CActor* target) const
{
    NarrateLink(target, "Move");
    CActor* mover       = nullptr;
    CActor* destination = nullptr;
    m_Info.GetActors(mover, destination, other, source, target);

    // -1 stands for no hot point, and it is also what a failed lookup falls back to, so the move
    // still takes place.
    signed char hotPoint = -1;
    if (!m_HotPoint.empty() && destination && destination->m_pTypeInfo)
    {
        hotPoint = (signed char)destination->m_pTypeInfo->FindHotPointIndex(m_HotPoint.c_str());
        if (hotPoint < 0)
        {
            GameServices::LogWarning("Move event could not find target hot point '%s'", m_HotPoint.c_str());
            hotPoint = -1;
        }
    }
    if (!mover)
        return;
    // Only a speed of exactly zero, with no positive time, jumps at once. Time 2 with speed 0, or
    // time 0 with speed 5, adds a behaviour instead.
    if (m_Info.m_Time <= 0.0f && m_Info.m_Speed == 0.0f)
        mover->SetPosition(m_Info.Destination(*mover, destination, hotPoint));
    else
        mover->AddBehaviour(new CMoveBehaviour(m_Info, mover, destination, hotPoint));
}

// ---- Turn -------------------------------------------------------------------

bool CLinkEventToTurn::ParseProperty(CTextFileParser& p)
{
    return m_Info.ParseProperty(p) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToTurn::Apply(CActor* other, CActor* source, CActor* target) const
{
    NarrateLink(target, "Turn");
    CActor* turner  = nullptr;
    CActor* towards = nullptr;
    m_Info.GetActors(turner, towards, other, source, target);
    if (!turner)
        return;
    // Unlike the move, any speed that is not positive turns at once.
    if (m_Info.m_Time <= 0.0f && m_Info.m_Speed <= 0.0f)
        m_Info.Turn(*turner, towards);
    else
        turner->AddBehaviour(new CTurnBehaviour(m_Info, turner, towards));
}

// ---- Velocity ---------------------------------------------------------------

bool CVelocityLinkEvent::ParseProperty(CTextFileParser& p)
{
    // GetMember overwrites m_Actor with the number as written, so the old value is kept for the
    // out of range case.
    const s32 before = m_Actor;
    if (!LinkKeywords::GetMember(p, this, m_MemberProperties))
        return CLinkEvent::ParseProperty(p);
    // The written number is one below the ActorChoice value: 0 becomes CHOICE_SOURCE, 5 becomes
    // CHOICE_PLAYER and -1 becomes CHOICE_NONE. INT_MAX is refused because adding one would
    // overflow. The test is on the row's address, so "Ac" has to stay the first row.
    if (p.FindProperty(m_MemberProperties) == &m_MemberProperties[0])
    {
        if (m_Actor == INT_MAX)
        {
            GameServices::LogWarning("Velocity event: actor %d is out of range", m_Actor);
            m_Actor = before;
        }
        else
            m_Actor++;
    }
    return true;
}

// Shared by "Ac" and "To", which differ by one in the file: the source is 0 for "Ac" but 1 for
// "To". Null comes back for an unknown choice or when the actor it depends on is missing.
CActor* CVelocityLinkEvent::Choose(int choice, CActor* other, CActor* source, CActor* target) const
{
    switch (choice)
    {
    case CHOICE_SOURCE:
        return source;
    case CHOICE_TARGET:
        return target;
    case CHOICE_OTHER:
        return other;
    case CHOICE_SOURCE_FINGERS:
        return source ? LinkServices().LastFingered(*source) : nullptr;
    case CHOICE_TARGET_FINGERS:
        return target ? LinkServices().LastFingered(*target) : nullptr;
    case CHOICE_PLAYER:
        return target && target->m_pLevel ? LinkServices().Player(*target->m_pLevel, 0) : nullptr;
    default:
        return nullptr;
    }
}

void CVelocityLinkEvent::Apply(CActor* other, CActor* source, CActor* target) const
{
    NarrateLink(target, "Velocity");
    CActor* actor = Choose(m_Actor, other, source, target);
    if (!actor)
        return;
    const CActor* aim = Choose(m_AimAt, other, source, target);

    vector3 point(0.0f, 0.0f, 0.0f);
    if (m_Frame == 0)
        point = m_Point;
    else if ((m_Frame == 1 || m_Frame == 2) && aim)
        point = aim->UnscaledWorldPosition(m_Point);

    float speed    = m_Speed;
    float duration = 0.0f;
    // A speed other than zero wins and the time is ignored. With speed 0 the time counts, and with
    // both 0 the actor keeps its present speed and only changes direction.
    if (m_Speed == 0.0f)
    {
        duration = m_Time;
        if (m_Time == 0.0f)
            speed = actor->m_pPhysics ? actor->m_pPhysics->m_Velocity.Length() : 0.0f;
    }
    if (speed < TOO_SMALL)
        speed = 0.0f;
    if (duration < TOO_SMALL)
        duration = 0.0f;

    const vector3 d = point - actor->m_Position;
    const float   L = d.Length();
    // Leaving here also keeps the division below away from a zero length.
    if (L <= TOO_SMALL)
        return;
    const vector3 u = d * (1.0f / L);

    // Only the yaw changes; pitch and roll stay. A point straight along +z gives atan2(0, 1) = 0
    // and so a yaw of pi. The actor turns even if no usable speed or duration is found below.
    if (m_Flags & FLAG_FACE)
    {
        radian3 angles;
        actor->GetRotations(&angles);
        angles.yaw = X_PI + x_atan2(u.x, u.z);
        actor->SetRotations(angles);
    }
    if (speed == 0.0f && duration == 0.0f)
    {
        GameServices::LogWarning("Velocity event: speed and duration are both to small.");
        return;
    }

    if (m_Path == PATH_STRAIGHT)
    {
        // A point 10 units away with a time of 2 gives a speed of 5.
        if (speed == 0.0f)
            speed = L / duration;
        // The actor may have no physics yet, so it is added before the velocity is written.
        actor->AddPhysics();
        actor->m_pPhysics->m_Velocity = u * speed;
        return;
    }
    if (m_Path != PATH_ARC && m_Path != PATH_ARC_BY_DISTANCE)
        return;

    const CLevel* level   = target ? target->m_pLevel : nullptr;
    const float   gravity = level ? level->m_Properties.m_Gravity.y : -9.8f;
    // Level gravity is negative when it pulls down, so -9.8 with an effect of 1 gives g = 9.8. An
    // actor without physics gets 0 and is turned away below; unlike the straight path, an arc does
    // not add physics.
    const float   g       = actor->m_pPhysics ? -gravity * actor->m_pPhysics->m_GravityEffect : 0.0f;
    if (g <= 0.0f)
    {
        GameServices::LogWarning("Velocity event: actor has no gravity effect, can't move in parabolic arc.");
        return;
    }
    // An arc is solved from its flight time, so it needs "T" set and "S" left at zero.
    if (duration <= 0.0f)
        return;
    float flight = duration;
    // Here the time is a scale, and the flight grows with the square root of the horizontal
    // distance: with a time of 1, 25 units take 0.2 * 5 = 1 second and 100 units take 2.
    if (m_Path == PATH_ARC_BY_DISTANCE)
        flight = 0.2f * duration * x_sqrt(x_sqrt(d.x * d.x + d.z * d.z));
    Trajectory::FindLaunchForTime(actor->m_pPhysics->m_Velocity, d, flight, g);
}
