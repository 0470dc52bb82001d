/*
 * Changes the third-person camera of the target's level according to a word of action bits. The
 * camera is found through the level, while the target itself serves as the actor to focus on, keep
 * in view or attach the microphone to. One event may carry many actions, and they run in a fixed
 * order from top to bottom. Most opposites are paired as if and else if, so when both bits are set
 * the first one tested wins. The fields hold plain data from ParseProperty and are not altered
 * when the event fires.
 */
#include "links/events/CameraEvent.h"

#include "cameras/ThirdPersonCamera.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/events/TargetAs.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The class name is fixed inside the macro, so it serves this table only. It accepts array
// elements as members, which gives each radius and vector component a key of its own.
#define CAMERA_ROW(key, type, member)                                                                                  \
    {                                                                                                                  \
        key, CProperty::type, int(offsetof(CLinkEventToChangeCamera, member)), nullptr                                 \
    }
const CProperty CLinkEventToChangeCamera::m_MemberProperties[] = {
    CAMERA_ROW("Do", TYPE_INT, m_Actions),
    CAMERA_ROW("Pri", TYPE_INT, m_Priority),
    CAMERA_ROW("Wt", TYPE_FLOAT, m_Weight),
    CAMERA_ROW("FR1", TYPE_FLOAT, m_FollowRadii[0]),
    CAMERA_ROW("FR2", TYPE_FLOAT, m_FollowRadii[1]),
    CAMERA_ROW("FR3", TYPE_FLOAT, m_FollowRadii[2]),
    CAMERA_ROW("FR4", TYPE_FLOAT, m_FollowRadii[3]),
    CAMERA_ROW("FVL", TYPE_FLOAT, m_VerticalLower),
    CAMERA_ROW("FVU", TYPE_FLOAT, m_VerticalUpper),
    CAMERA_ROW("TFV", TYPE_FLOAT, m_FieldOfView),
    CAMERA_ROW("FVCT", TYPE_FLOAT, m_FieldOfViewTime),
    CAMERA_ROW("RDT", TYPE_FLOAT, m_RollDegrees),
    CAMERA_ROW("RDR", TYPE_INT, m_RollDirection),
    CAMERA_ROW("RTM", TYPE_FLOAT, m_RollTime),
    CAMERA_ROW("AYO", TYPE_FLOAT, m_FocusHeight),
    CAMERA_ROW("TGTA", TYPE_BOOL, m_KeepInViewFlag),
    CAMERA_ROW("FV3X", TYPE_FLOAT, m_RelativeVector[0]),
    CAMERA_ROW("FV3Y", TYPE_FLOAT, m_RelativeVector[1]),
    CAMERA_ROW("FV3Z", TYPE_FLOAT, m_RelativeVector[2]),
    CAMERA_ROW("FV3M", TYPE_FLOAT, m_RelativeParameters[0]),
    CAMERA_ROW("FV3T", TYPE_FLOAT, m_RelativeParameters[1]),
    CAMERA_ROW("FV3O", TYPE_FLOAT, m_RelativeParameters[2]),
    {nullptr, 0, 0, nullptr},
};
#undef CAMERA_ROW
#pragma GCC diagnostic pop

bool CLinkEventToChangeCamera::ParseProperty(CTextFileParser& p)
{
    // One table covers the parameters of every action, so a key is stored whether or not its
    // action bit is set; the bits matter only in Apply.
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

// Checks that the four radii never decrease, comparing each with the one before it; equal
// neighbours pass. No test returns early, so each bad pair gets its own warning. Radii 2, 5, 4, 8
// fail only at the third, since 4 < 5, and the caller then leaves the camera's radii as they were.
bool CLinkEventToChangeCamera::ValidateFollowRadii(float r1, float r2, float r3, float r4) const
{
    bool valid = true;
    if (r2 < r1)
    {
        GameServices::LogWarning("Radius 2 < Radius 1 in Camera(Set Follow Radius) Event.");
        valid = false;
    }
    if (r3 < r2)
    {
        GameServices::LogWarning("Radius 3 < Radius 2 in Camera(Set Follow Radius) Event.");
        valid = false;
    }
    if (r4 < r3)
    {
        GameServices::LogWarning("Radius 4 < Radius 3 in Camera(Set Follow Radius) Event.");
        valid = false;
    }
    return valid;
}

void CLinkEventToChangeCamera::Apply(CActor*, CActor*, CActor* target) const
{
    // The target is dereferenced below to reach its level, so a null one has to leave here.
    if (!target)
        return;
    NarrateLink(target, "Camera");
    // The cast covers two cases at once: no level, and a level whose camera is of another kind.
    // Both end in the same warning.
    CThirdPersonCamera* found =
        TargetAs<CThirdPersonCamera>(target->m_pLevel ? LinkServices().Camera(*target->m_pLevel, 0) : nullptr);
    if (!found)
    {
        GameServices::LogWarning("Camera event can only apply to CThirdPersonCamera");
        return;
    }
    CThirdPersonCamera& camera = *found;
    const s32           a      = m_Actions;
    // Keeping in view is tested before its removal, so an event with both bits adds the target.
    if (a & KEEP_IN_VIEW)
        camera.AddActorToKeepInView(target, m_KeepInViewFlag, 1, 0);
    else if (a & STOP_KEEPING_IN_VIEW)
        camera.RemoveActorToKeepInView(target);
    // Clearing the focus uses the same call with a null actor, and happens only when the focus bit
    // is absent.
    if (a & FOCUS)
        camera.SetFocusActor(target, 0);
    else if (a & NO_FOCUS)
        camera.SetFocusActor(nullptr, 0);
    // The radii are applied as a set or not at all; a failed check skips this action only, and the
    // later ones still run.
    if ((a & FOLLOW_RADII) &&
        ValidateFollowRadii(m_FollowRadii[0], m_FollowRadii[1], m_FollowRadii[2], m_FollowRadii[3]))
        camera.SetFollowRadii(m_FollowRadii[0], m_FollowRadii[1], m_FollowRadii[2], m_FollowRadii[3]);
    if (a & VERTICAL_RANGE)
        camera.SetFollowVerticalDifferenceRangeOverride(m_VerticalLower, m_VerticalUpper);
    if (a & FIELD_OF_VIEW)
        camera.SetupXFOVChangeDegrees(m_FieldOfView, m_FieldOfViewTime);
    // Levelling writes zero to the roll at once and takes precedence over a timed roll. Otherwise
    // the angle is turned from degrees to radians, so "RDT" 90 becomes about 1.5708.
    if (a & LEVEL_ROLL)
        camera.m_Roll = 0.0f;
    else if (a & ROLL)
        camera.SetupRoll(m_RollDegrees * 0.0174533f, CBlendedCamera::eRollDirectionType(m_RollDirection), m_RollTime);
    if (a & FOCUS_HEIGHT)
        camera.m_FocusHeightOffset = m_FocusHeight;
    // The secondary actor is stored as a bare pointer to the target; nothing here clears it when
    // that actor goes away, only another event with the opposite bit.
    if (a & SECONDARY_ACTOR)
        camera.m_SecondaryActor = target;
    else if (a & NO_SECONDARY_ACTOR)
        camera.m_SecondaryActor = nullptr;
    if (a & MICROPHONE)
        camera.SetMicrophoneActor(target);
    else if (a & NO_MICROPHONE)
        camera.SetMicrophoneActor(nullptr);
    // This pair tests the clearing bit first, so clear beats set when both are present. The masks
    // change the follow flag alone and keep the camera's other flags.
    if (a & CLEAR_FOLLOW)
        camera.m_ThirdPersonFlags &= ~CThirdPersonCamera::FLAG_FOLLOW;
    else if (a & SET_FOLLOW)
        camera.m_ThirdPersonFlags |= CThirdPersonCamera::FLAG_FOLLOW;
    if (a & RELATIVE_VECTOR)
    {
        vector3 offset(m_RelativeVector[0], m_RelativeVector[1], m_RelativeVector[2]);
        // A zero vector gives no direction to keep from the focus actor, so (0, 0, 4) stands in
        // for it. Only a length of exactly zero is replaced: (0, 0, 0.5) is passed on unchanged.
        if (std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z) == 0.0f)
            offset = vector3(0.0f, 0.0f, 4.0f);
        camera.FollowMaintainRelativeVectorToFocusActor(offset, m_RelativeParameters[0], m_RelativeParameters[1],
                                                        m_RelativeParameters[2]);
    }
    else if (a & END_RELATIVE_VECTOR)
        camera.EndFollowMaintainRelativeVectorToFocusActor();
}
