// The blended camera that follows one focus actor: it knows where that
// actor is even beyond a portal, carries itself through the portal after
// it and settles on the far side. The follow settings, keep-in-view list,
// microphone and relative-vector follow are the game camera's to fill in;
// in this class they do nothing.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "cameras/BlendedCamera.h"

#include <new>

class CPortal;

class CThirdPersonCamera : public CBlendedCamera
{
public:
    enum
    {
        FLAG_RESET_FOLLOW = 0x1,
        FLAG_FOLLOW       = 0x2, // the free-follow behaviour moves the camera only while set
    };
    enum
    {
        PORTAL_APPROACH = 0,
        PORTAL_PASS     = 1,
    };
    static constexpr float MinSpeedUsedToCenterCamera            = 3.0f;
    static constexpr float MinSpeedUsedToMoveCameraThroughPortal = 3.0f;

    static CActor* Make() { return new (std::nothrow) CThirdPersonCamera; }

    CThirdPersonCamera() { Initialize(); }
    ~CThirdPersonCamera() override;
    void Initialize();

    virtual void SetFocusActor(CActor* actor, int reset);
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

    void Update(float dt) override;
    void HandlePortalCrossed(CPortal* portal, CActor* target) override;
    void ActorCrossedPortal(CActor* actor, CPortal* portal, CActor* other) override;
    void UserTakingControlOfCamera() override;

    void    ResetFollowCoordinates(int now);
    vector3 FocusActorPosition() const;
    vector3 FocusActorTrackingPosition();
    matrix4 FocusActorPortalUntransformMatrix() const;
    vector3 FocusActorChangeInPosition() const;
    // The portal the focus actor crossed and the camera has not yet; null
    // when none, or when that portal is gone.
    CPortal* PortalInProgress() const;
    void     SetPositionWhenFocusActorThroughPortal(float dt);
    void     AdvancePortalSettlingState(float dt);

    safe_ptr<CActor> m_FocusActor;
    safe_ptr<CActor> m_SecondaryActor;
    f32              m_FocusHeightOffset = 0.0f; // added to the focus actor's tracking position
    vector3          m_LastFocusPosition{0.0f, 0.0f, 0.0f};
    s32              m_ThirdPersonFlags = FLAG_FOLLOW;
    // Held weakly: a portal destroyed during a crossing ends the crossing.
    safe_ptr<CActor> m_PortalInProgress;
    s32              m_PortalCrossingActive = 0;
    s32              m_ThroughPortalState   = PORTAL_APPROACH;
    f32              m_ThroughPortalTimer   = 0.0f;
    f32              m_SettlingDuration     = 0.9f;
    f32              m_SettlingTimeLeft     = -1.0f;
    vector3          m_SettlingTarget{0.0f, 0.0f, 0.0f};
    vector3          m_SettlingStart{0.0f, 0.0f, 0.0f};

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBlendedCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
