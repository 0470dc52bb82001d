/*
 * Reads move and turn settings from a text file and resolves them against the actors of an event.
 * ParseProperty fills the fields through a property table, and GetActors turns the stored choices
 * into a mover and a target. BasePoint then works out a point from the target, kind and offset;
 * CMoveInfo uses it as a destination and CTurnInfo as something to face.
 */
#include "actors/behaviours/MotionInfo.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"

#include <climits>
#include <cstddef>

// Both classes share these rows, which differ just in the scale for S. Offsets are counted from
// CMotionInfo, so the object given to the parser must be addressed as that base. The row with a
// null name closes the table.
#define MOTION_PROPERTIES(speedScale)                                                                                  \
    {"M", CProperty::TYPE_INT, int(offsetof(CMotionInfo, m_MoverChoice)), nullptr},                                    \
        {"D", CProperty::TYPE_INT, int(offsetof(CMotionInfo, m_TargetChoice)), nullptr},                               \
        {"K", CProperty::TYPE_INT, int(offsetof(CMotionInfo, m_Kind)), nullptr},                                       \
        {"T", CProperty::TYPE_FLOAT, int(offsetof(CMotionInfo, m_Time)), nullptr},                                     \
        {"S", CProperty::TYPE_FLOAT, int(offsetof(CMotionInfo, m_Speed)), speedScale},                                 \
        {"X", CProperty::TYPE_FLOAT, int(offsetof(CMotionInfo, m_Offset.x)), nullptr},                                 \
        {"Y", CProperty::TYPE_FLOAT, int(offsetof(CMotionInfo, m_Offset.y)), nullptr},                                 \
        {"Z", CProperty::TYPE_FLOAT, int(offsetof(CMotionInfo, m_Offset.z)), nullptr},                                 \
        {"ok", CProperty::TYPE_INT, int(offsetof(CMotionInfo, m_OffsetFrame)), nullptr},                               \
        {"F", CProperty::TYPE_INT, int(offsetof(CMotionInfo, m_Flags)), nullptr},                                      \
    {                                                                                                                  \
        nullptr, 0, 0, nullptr                                                                                         \
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CMoveInfo::m_MemberProperties[] = {MOTION_PROPERTIES(nullptr)};
// Turn speeds are written in degrees and stored in radians: 180 becomes about 3.14.
const CProperty        CTurnInfo::m_MemberProperties[] = {MOTION_PROPERTIES(&g_PropertyDegreesToRadians)};
#pragma GCC diagnostic pop

int CMotionInfo::ParseProperty(CTextFileParser& parser)
{
    const CProperty* row = parser.FindProperty(Properties());
    // Returning 0 tells the caller that the property was not taken.
    if (!row)
        return 0;
    const int before = m_MoverChoice;
    if (!parser.GetProperty(this, *row))
    {
        // A float property that could not be read as such is tried again as a whole number. The
        // table's scale must then be applied by hand: a turn speed of 90 is stored as about 1.57.
        int whole = 0;
        if (row->type != CProperty::TYPE_FLOAT || !parser.Get(&whole))
            return 0;
        float* f = reinterpret_cast<float*>(reinterpret_cast<char*>(this) + row->offset);
        *f       = float(whole) * (row->extra ? *static_cast<const float*>(row->extra) : 1.0f);
    }
    // The mover is shifted by one and the target is not. M 0 is stored as 1 and means the source,
    // as D 1 does; M -1 is stored as 0 and selects nobody.
    if (parser == "M")
    {
        // The stored value is one more than the file's: the top value has no room.
        if (m_MoverChoice == INT_MAX)
        {
            GameServices::LogWarning("Motion settings: actor %d is out of range", m_MoverChoice);
            m_MoverChoice = before;
        }
        else
            m_MoverChoice++;
    }
    return 1;
}

namespace
{
CActor* LastFingered(const CActor* a)
{
    // Gives null for a null actor, for one without the record and for a reference that is empty.
    const CLastFingeredActor* f = a ? CLastFingeredActor::Find(*a) : nullptr;
    return f ? static_cast<CActor*>(f->m_Actor) : nullptr;
}

// Choices 1 to 5 name the event's actors and the actors they fingered, 6 to
// 10 the players of the source's level (7 to 10 as the level numbers them
// from 1).
CActor* Choose(int choice, CActor* other, CActor* source, CActor* eventTarget)
{
    // Players are looked up through the source alone, so choices 6 to 10 give null when it is
    // missing or has no level.
    const CLevel* level = source ? source->m_pLevel : nullptr;
    switch (choice)
    {
    case 1:
        return source;
    case 2:
        return eventTarget;
    case 3:
        return other;
    case 4:
        return LastFingered(source);
    case 5:
        return LastFingered(eventTarget);
    case 6:
        return level ? level->Player(0) : nullptr;
    case 7:
    case 8:
    case 9:
    case 10:
        // Choice 7 asks for player 1 and choice 10 for player 4.
        return level ? level->FindPlayerN(choice - 6) : nullptr;
    default:
        return nullptr;
    }
}
} // namespace

// Either result can be null, for instance for choice 0 or an event without that actor, so callers
// must check both.
void CMotionInfo::GetActors(CActor*& mover, CActor*& target, CActor* other, CActor* source, CActor* eventTarget) const
{
    mover  = Choose(m_MoverChoice, other, source, eventTarget);
    target = Choose(m_TargetChoice, other, source, eventTarget);
}

vector3 CMotionInfo::BasePoint(const CActor* target, bool launchIsAKind, const char* warning) const
{
    vector3 offset = m_Offset;
    // In frame 1 the offset follows the target's orientation, so an offset ahead of the target
    // stays ahead as it turns. UnscaledWorldDirection leaves its size out.
    if (m_OffsetFrame == 1 && target)
        offset = target->UnscaledWorldDirection(offset);
    // With no target the offset itself is the point, in world coordinates.
    if (!target)
        return offset;
    switch (m_Kind)
    {
    case KIND_START_POSITION:
    case KIND_TRACK:
        return target->m_Position + offset;
    case KIND_LAUNCH:
        // Moves pass true and get a point relative to the target; turns pass false and get the
        // bare offset.
        return launchIsAKind ? target->m_Position + offset : offset;
    case KIND_INITIAL_POSITION:
        if (const CActorInitialValues* initial = CActorInitialValues::Find(*target))
            return initial->m_SavedPosition + offset;
        // The warning text must hold exactly one %s, for the target's id. The bare offset returned
        // next is not relative to the target.
        GameServices::LogWarning(warning, target->IdText());
        return offset;
    default:
        return offset;
    }
}

vector3 CMoveInfo::Destination(const CActor&, const CActor* target, signed char hotPoint) const
{
    vector3               point = BasePoint(target, true,
                                            "Move to target actor's initial position, actor needs public setting 'Remember "
                                                          "initial values': %s");
    const CActorTypeInfo* type  = target ? target->ActorTypeInfo() : nullptr;
    // A negative hot point means none. The count is tested before the lookup so that a number
    // beyond the type's table leaves the base point unchanged.
    if (hotPoint >= 0 && type && type->m_pHotPoints && hotPoint < type->m_pHotPoints->Count())
    {
        matrix4 world;
        target->GetHotPoint(hotPoint, world);
        // Adds just the hot point's displacement from the target, which keeps the base point's
        // offset. With the target at x 100, an offset of 5 and the hot point at x 130, the result
        // is 105 + 30 = 135.
        point += world.GetTranslation() - target->m_Position;
    }
    return point;
}

vector3 CTurnInfo::PositionToTurnTowards(const CActor&, const CActor* target) const
{
    return BasePoint(target, false,
                     "Turn to target actor's initial position, actor needs public setting 'Remember initial "
                     "values': %s");
}

void CTurnInfo::Turn(CActor& actor, const CActor* target) const
{
    vector3 point = PositionToTurnTowards(actor, target);
    radian3 angles;
    // The present angles are read first because SetRotations writes all three: roll, and any angle
    // whose flag is clear, must keep its value.
    actor.GetRotations(&angles);
    if (m_Flags & FLAG_YAW)
        angles.yaw = actor.WorldYawTo(point);
    if (m_Flags & FLAG_PITCH)
        angles.pitch = actor.WorldPitchTo(point);
    actor.SetRotations(angles);
}
