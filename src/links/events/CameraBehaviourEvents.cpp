/*
 * Applies link events to camera-behaviour actors, which are the targets themselves rather than
 * cameras looked up from a level. Each Apply casts the target to the behaviour it needs and, if
 * that fails, logs a warning and changes nothing. The two property events carry a flags word that
 * picks which fields are written, so one event can alter part of a behaviour and leave the rest.
 * Lock and unlock take no flags and act as soon as the cast succeeds.
 */
#include "links/events/CameraBehaviourEvents.h"

#include "cameras/DualPathCameraBehavior.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/events/TargetAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Builds one table row from a class, a key, a type and a member. The type must agree with the
// member's declaration, since the row keeps only a byte offset and the compiler cannot check the
// match.
#define ROW(C, key, type, member)                                                                                      \
    {                                                                                                                  \
        key, CProperty::type, int(offsetof(C, member)), nullptr                                                        \
    }
const CProperty CLinkEventCameraBehaviorProperties::m_MemberProperties[] = {
    ROW(CLinkEventCameraBehaviorProperties, "cflg", TYPE_INT, m_Flags),
    ROW(CLinkEventCameraBehaviorProperties, "fint", TYPE_FLOAT, m_TurnOnTime),
    ROW(CLinkEventCameraBehaviorProperties, "fout", TYPE_FLOAT, m_TurnOffTime),
    {nullptr, 0, 0, nullptr},
};
// Several keys differ by little: "tolr" is the forward tolerance, "btol" the backward one and
// "dtol" the inner side deviation.
const CProperty CLinkEventDualPathCameraProperties::m_MemberProperties[] = {
    ROW(CLinkEventDualPathCameraProperties, "cflg", TYPE_INT, m_Flags),
    ROW(CLinkEventDualPathCameraProperties, "bmov", TYPE_BOOL, m_BackwardMovement),
    ROW(CLinkEventDualPathCameraProperties, "fmov", TYPE_BOOL, m_ForwardMovement),
    ROW(CLinkEventDualPathCameraProperties, "tolr", TYPE_FLOAT, m_ForwardTolerance),
    ROW(CLinkEventDualPathCameraProperties, "btol", TYPE_FLOAT, m_BackwardTolerance),
    ROW(CLinkEventDualPathCameraProperties, "laos", TYPE_FLOAT, m_LookatOffset),
    ROW(CLinkEventDualPathCameraProperties, "nmin", TYPE_INT, m_MinNode),
    ROW(CLinkEventDualPathCameraProperties, "nmax", TYPE_INT, m_MaxNode),
    ROW(CLinkEventDualPathCameraProperties, "dmax", TYPE_FLOAT, m_SideDeviationAmount),
    ROW(CLinkEventDualPathCameraProperties, "dtol", TYPE_FLOAT, m_InnerSideDeviation),
    ROW(CLinkEventDualPathCameraProperties, "dmxp", TYPE_FLOAT, m_OuterSideDeviation),
    ROW(CLinkEventDualPathCameraProperties, "losa", TYPE_FLOAT, m_LineOfSightAdditional),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventDualPathCameraLock::m_MemberProperties[] = {
    ROW(CLinkEventDualPathCameraLock, "mova", TYPE_FLOAT, m_Movement),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// The target as a dual-path behaviour, or null after the warning.
CDualPathCameraBehavior* DualPath(CActor* target, const char* narration, const char* warning)
{
    // Narration comes before the cast, so it is requested even when the target turns out to be the
    // wrong kind. The text goes in as an argument to "%s", so a percent sign in it would not be
    // read as a format.
    NarrateLink(target, "%s", narration);
    CDualPathCameraBehavior* behaviour = TargetAs<CDualPathCameraBehavior>(target);
    if (!behaviour)
        GameServices::LogWarning("%s", warning);
    return behaviour;
}
} // namespace

bool CLinkEventCameraBehaviorProperties::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventCameraBehaviorProperties::Apply(CActor*, CActor*, CActor* target) const
{
    NarrateLink(target, "Camera behavior properties");
    // CCameraBehavior is asked for here, not the dual-path class, because the fade times belong to
    // the general behaviour.
    CCameraBehavior* behaviour = TargetAs<CCameraBehavior>(target);
    if (!behaviour)
    {
        GameServices::LogWarning("Camera behavior properties event target is not a CameraBehavior actor");
        return;
    }
    // Bit 0 guards both times, so without it even valid values in the event are ignored.
    if (!(m_Flags & 0x1))
        return;
    // Zero counts as a real time and is written; only negatives are skipped. With "fint" 0.5 and
    // "fout" left at its default of -1, the turn-on time becomes 0.5 and the turn-off time keeps
    // its old value.
    if (m_TurnOnTime >= 0.0f)
        behaviour->m_TurnOnTime = m_TurnOnTime;
    if (m_TurnOffTime >= 0.0f)
        behaviour->m_TurnOffTime = m_TurnOffTime;
}

bool CLinkEventDualPathCameraProperties::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventDualPathCameraProperties::Apply(CActor*, CActor*, CActor* target) const
{
    CDualPathCameraBehavior* b = DualPath(target, "Dual path camera node properties",
                                          "Dual path node properties event target is not a DualPathCamera actor");
    if (!b)
        return;
    // The bits are tested one by one, so they combine freely: flags 0x11 set the backward
    // permission and the node range and touch nothing else. A bit whose key was absent from the
    // data still applies the field's default of 0, so flags 0x4 without "tolr" set a forward
    // tolerance of 0.
    if (m_Flags & BACKWARD_MOVEMENT)
        b->m_BackwardMovementAllowed = m_BackwardMovement;
    if (m_Flags & FORWARD_MOVEMENT)
        b->m_ForwardMovementAllowed = m_ForwardMovement;
    // Tolerances and node constraints go through the behaviour's setters while the other values
    // are assigned directly; keep using the setters so that any work they do is not bypassed.
    if (m_Flags & FORWARD_TOLERANCE)
        b->SetForwardTolerance(m_ForwardTolerance);
    if (m_Flags & LOOKAT_OFFSET)
        b->m_DesiredLookatOffset = m_LookatOffset;
    // One bit covers both ends of the range, so an event meant to move only one end must supply
    // the other as well.
    if (m_Flags & NODE_CONSTRAINTS)
        b->SetNodeConstraints(m_MinNode, m_MaxNode);
    if (m_Flags & BACKWARD_TOLERANCE)
        b->SetBackwardTolerance(m_BackwardTolerance);
    // The three side-deviation values are replaced together under a single bit, so the data should
    // give all of them or the omitted ones become 0.
    if (m_Flags & SIDE_DEVIATION)
    {
        b->m_SideDeviationAmount        = m_SideDeviationAmount;
        b->m_InnerSideDeviationDistance = m_InnerSideDeviation;
        b->m_OuterSideDeviationDistance = m_OuterSideDeviation;
    }
    if (m_Flags & LINE_OF_SIGHT)
        b->m_DesiredLineOfSightAdditionalDistance = m_LineOfSightAdditional;
}

bool CLinkEventDualPathCameraLock::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventDualPathCameraLock::Apply(CActor*, CActor*, CActor* target) const
{
    // The single distance is passed for both arguments, so "mova" 3 calls Lock(3, 3) and the
    // allowance is the same both ways.
    if (CDualPathCameraBehavior* b =
            DualPath(target, "Dual Path Camera Lock", "Dual path lock event target is not a DualPathCamera actor"))
        b->Lock(m_Movement, m_Movement);
}

// The unlock narrates and warns as the node-properties event does.
void CLinkEventDualPathCameraUnlock::Apply(CActor*, CActor*, CActor* target) const
{
    // Only the lock field is cleared; permissions, tolerances and the node range set by other
    // events are not touched here.
    if (CDualPathCameraBehavior* b = DualPath(target, "Dual Path Camera Node Properties",
                                              "Dual path node properties event target is not a DualPathCamera actor"))
        b->m_Locked = 0;
}
