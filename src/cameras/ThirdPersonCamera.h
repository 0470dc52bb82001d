// The blended camera that follows one focus actor. The follow settings,
// keep-in-view list, microphone and relative-vector follow are the game
// camera's to fill in; in this class they do nothing.
#pragma once

#include "actors/safe_ptr.h"
#include "base/x_math.h"
#include "cameras/BlendedCamera.h"

class CThirdPersonCamera : public CBlendedCamera
{
public:
    enum
    {
        FLAG_RESET_FOLLOW = 0x1,
        FLAG_FOLLOW       = 0x2, // the free-follow behaviour moves the camera only while set
    };

    virtual void SetFocusActor(CActor* actor, int) { m_FocusActor = actor; }
    virtual void AddActorToKeepInView(CActor*, int, int, int) {}
    virtual void RemoveActorToKeepInView(CActor*) {}
    virtual void RemoveAllActorsToKeepInView() {}
    virtual void SetFollowRadii(float, float, float, float) {}
    virtual void SetFollowVerticalDifferenceRange(float, float) {}
    virtual void SetFollowVerticalDifferenceRangeOverride(float, float) {}
    virtual void DoResetFollowCoordinates() {}
    virtual void FocusActorJustCameBackThroughPortal() {}
    virtual void SetMicrophoneActor(CActor*) {}
    virtual void FollowMaintainRelativeVectorToFocusActor(vector3, float, float, float) {}
    virtual void EndFollowMaintainRelativeVectorToFocusActor() {}

    safe_ptr<CActor> m_FocusActor;
    safe_ptr<CActor> m_SecondaryActor;
    f32              m_FocusHeightOffset = 0.0f; // added to the focus actor's tracking position
    s32              m_ThirdPersonFlags  = FLAG_FOLLOW;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBlendedCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
