// The player's controller.
// Stand-in until the player's controls and targeting: it turns the aim with
// controller 0's right stick and answers the targeting matrix from the
// player's world matrix, raised by the camera Y offset.
#pragma once

#include "actors/safe_ptr.h"
#include "base/x_math.h"

class CActor;
class CPlayer;

class CPlayerController
{
public:
    // Radians a second at full stick.
    static constexpr float AimTurnRate = 2.0f;

    // The range the player sets up with.
    static constexpr float SHORT_RANGE = 25.0f;

    virtual ~CPlayerController() {}
    virtual void Update(float dt);

    void SetPlayer(CPlayer* player) { m_pPlayer = player; }
    // Stand-in until the player's targeting: the aim's forward axis, and the
    // point at the targeting range along it.
    vector3 TargetVector() const;
    vector3 TargetPosition() const;
    void    SetTargetingRange(float range) { m_TargetingRange = range; }
    float   TargetingRange() const { return m_TargetingRange; }
    // Stand-in until the player's controls: the settings the player sets up
    // with are only kept.
    void SetLookSpring(int on) { m_LookSpring = on; }
    void SetShootingGalleryLimits(float maxCrosshairSpeed, float minDistance)
    {
        m_ShootingGalleryMaxSpeed    = maxCrosshairSpeed;
        m_ShootingGalleryMinDistance = minDistance;
    }

    // The player's frame turned by the aim, its translation the aim origin;
    // the Z row points back from the aim towards the camera.
    matrix4 TargetingMatrix() const;
    void    SetupBlindFireTargeting(const vector3& p)
    {
        m_BlindFireTarget = p;
        m_BlindFireCount++;
    }
    CActor* CurrentTarget() const { return m_CurrentTarget.get(); }
    // Stand-in until the player's controls: the action button, targeting
    // system and shooting-gallery extents that scripts set are only kept.
    void SetActionButtonEnabled(int enabled) { m_ActionButtonEnabled = enabled; }
    void SetTargetingSystemType(int type) { m_TargetingSystemType = type; }
    // Radians: yaw from minimum to maximum, then pitch.
    void SetShootingGalleryExtents(float minYaw, float maxYaw, float minPitch, float maxPitch)
    {
        m_ShootingGalleryExtents[0] = minYaw;
        m_ShootingGalleryExtents[1] = maxYaw;
        m_ShootingGalleryExtents[2] = minPitch;
        m_ShootingGalleryExtents[3] = maxPitch;
    }

    // ---- What the player's states need of the controller -----------------------
    enum ControllerState
    {
        CONTROLLER_NO_CONTROL = -1,
        CONTROLLER_NORMAL     = 0,
        CONTROLLER_FREE       = 1,
    };
    void SetControllerState(int state) { m_ControllerState = state; }
    int  ControllerState() const { return m_ControllerState; }
    // Stand-in until the player's targeting: resetting the targeting values only counts the resets.
    void ResetTargetingValues() { ++m_TargetingResets; }
    s32  m_TargetingResets = 0;
    // ---- End of what the states need ---------------------------------------------

    CPlayer*         m_pPlayer = nullptr;
    f32              m_AimYaw  = 0.0f; // about world y, added to the player's own
    vector3          m_BlindFireTarget{0.0f, 0.0f, 0.0f};
    s32              m_BlindFireCount = 0;
    safe_ptr<CActor> m_CurrentTarget;
    s32              m_ActionButtonEnabled        = 1;
    s32              m_TargetingSystemType        = 1;
    f32              m_ShootingGalleryExtents[4]  = {0.0f, 0.0f, 0.0f, 0.0f};
    f32              m_TargetingRange             = 5.0f;
    s32              m_ControllerState            = CONTROLLER_NO_CONTROL; // normal once the player is set up
    s32              m_LookSpring                 = 1;
    f32              m_ShootingGalleryMaxSpeed    = 0.0f; // radians a second
    f32              m_ShootingGalleryMinDistance = 0.0f;
};
