// The player's controller: it turns one controller into the player's
// actions through a table of sixteen button and stick rows, shapes the two
// sticks, steers the aim and gives the player its heading, movement type
// and camera pitch. It is also the player's targeting system.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "player/JoystickHandler.h"
#include "rules/Timer.h"

class CActor;
class CCamera;
class CHistory;
class CInventoryManager;
class CPlayer;

// What the weapons read of whoever aims for them.
class CTargetingSystem
{
public:
    static constexpr float SHORT_RANGE = 25.0f;

    virtual ~CTargetingSystem() {}
    virtual const vector3& TargetVector() const                     = 0;
    virtual void           SetDefaultTargetVector(const vector3& v) = 0;

    void  SetTargetingRange(float range) { m_TargetingRange = range; }
    float TargetingRange() const { return m_TargetingRange; }

    f32 m_TargetingRange = 5.0f;
};

class CPlayerController : public CTargetingSystem, public CTimerObserver
{
public:
    enum PlayerAction
    {
        ACTION_LEFT_STICK_X       = 0,
        ACTION_LEFT_STICK_Y       = 1,
        ACTION_RIGHT_STICK_X      = 2,
        ACTION_RIGHT_STICK_Y      = 3,
        ACTION_CAMERA_SNAP        = 4,
        ACTION_FIRE               = 5,
        ACTION_PAUSE              = 7,
        ACTION_SPECIAL_ATTACK     = 8,
        ACTION_ACTION             = 9,
        ACTION_EVADE              = 10,
        ACTION_WEAPON_SELECT_UP   = 14,
        ACTION_WEAPON_SELECT_DOWN = 15,
        ACTION_RELOAD             = 16,
        ACTION_TAKE_HOSTAGE       = 17,
        ACTION_DEBUG_FLY          = 18,
        ACTION_MELEE_ATTACK       = 19,
    };
    enum ControllerState
    {
        CONTROLLER_NO_CONTROL = -1,
        CONTROLLER_NORMAL     = 0,
        CONTROLLER_FREE       = 1,
    };
    // Items of the controller-button history, item number = button - 1.
    enum ControllerButton
    {
        BUTTON_WEAPON_SELECTION = 2,
        BUTTON_EVADE            = 5,
        BUTTON_ACTION           = 8,
        BUTTON_LSTICK_LEFT      = 14,
        BUTTON_LSTICK_RIGHT     = 15,
        BUTTON_LSTICK_UP        = 16,
        BUTTON_LSTICK_DOWN      = 17,
        BUTTON_RSTICK_LEFT      = 19,
        BUTTON_RSTICK_RIGHT     = 20,
        BUTTON_RSTICK_DOWN      = 21,
        BUTTON_RSTICK_UP        = 22,
    };
    typedef int TargetingSystemType;

    typedef CJoystickHandler<CPlayerController, PlayerAction, int> JoystickHandler;
    enum
    {
        ACTION_COUNT = 16,
    };
    static JoystickHandler::CAction m_playerJoystickActions[ACTION_COUNT];

    static constexpr const char* kHistoryName = "$\\Data\\History\\PlayerController.hst";

    CPlayerController();
    ~CPlayerController() override {}

    // ---- Targeting system ---------------------------------------------------------
    const vector3&         TargetVector() const override { return m_TargetVector; }
    void                   SetDefaultTargetVector(const vector3&) override {}
    virtual void           Update(float dt);
    void                   HandleTimeExpired(const CTimer& timer) override;
    virtual const vector3& TargetPosition() const { return m_TargetPosition; }

    void               SetPlayer(CPlayer* player);
    CPlayer*           Player() const { return m_pPlayer; }
    CInventoryManager* InventoryManager() const;

    // The aim frame: rotation by the targeting yaw, translation the aim origin;
    // its Z row points back from the aim towards the camera.
    const matrix4& TargetingMatrix() const { return m_TargetingMatrix; }
    float          TargetingYaw() const { return m_TargetingYaw; }
    // Turns the aim frame to the yaw, keeping its origin.
    void SetTargetingYaw(float yaw);
    void SetTargetingSystemType(TargetingSystemType type) { m_TargetingSystemType = type; }
    int  TargetingSystem() const { return m_TargetingSystemType; }
    // Radians: yaw from minimum to maximum, then pitch.
    void SetShootingGalleryExtents(float minYaw, float maxYaw, float minPitch, float maxPitch)
    {
        m_ShootingGalleryExtents[0] = minYaw;
        m_ShootingGalleryExtents[1] = maxYaw;
        m_ShootingGalleryExtents[2] = minPitch;
        m_ShootingGalleryExtents[3] = maxPitch;
    }
    void SetShootingGalleryMaxCrosshairSpeed(float speed) { m_ShootingGalleryMaxSpeed = speed; }
    // Kept squared.
    void SetShootingGalleryMinDistance(float d) { m_ShootingGalleryMinDistance = d * d; }
    void SetShootingGalleryLimits(float maxCrosshairSpeed, float minDistance)
    {
        SetShootingGalleryMaxCrosshairSpeed(maxCrosshairSpeed);
        SetShootingGalleryMinDistance(minDistance);
    }
    void ResetTargetingValues();
    void SetupBlindFireTargeting(const vector3& point);
    // The targeting run of this frame for the stored type, through the player's camera.
    void UpdateTargeting(float dt);
    void UpdateTargetingSystem(const CCamera* camera, float dt);
    void UpdateTargetingSystemLockedToPlayer(const CCamera* camera, float dt);
    void UpdateTargetingSystemShootingGallery(const CCamera* camera, float dt);
    void UpdateTargetingSystemSpecialAttack(const CCamera* camera, float dt);
    // Picks the enemy in the auto-aim cone and confirms it with a second probe.
    bool CheckEnemiesForAutoTarget(const CCamera& camera, const vector3& direction);
    void SpawnTargetingParticle();
    // The special attack's target; the gun-fu camera shots read it.
    CActor* SpecialAttackTarget() const { return m_SpecialAttackTarget.get(); }
    // Probes made by the targeting since construction.
    s32 m_TargetingProbes = 0;

    // ---- Controls -------------------------------------------------------------------
    void UpdateFirstPerson(float dt);
    // Desired heading from stick 1; sets the running flag and the player's movement type.
    void GetHeading(vector3& out);
    void GetHeadPitch(float& out) const;
    void UpdateCameraPitch(float dt);
    void UpdateDebugFly(float dt);
    int  IsLookSpringEnabled() const { return m_LookSpring; }
    void SetLookSpringEnabled(int on) { m_LookSpring = on; }
    void SetLookSpring(int on) { m_LookSpring = on; }
    int  IsInvertYEnabled() const;
    void SetControllerState(int state);
    int  ControllerState() const { return m_ControllerState; }
    void SetActionButtonEnabled(int enabled) { m_ActionButtonEnabled = enabled; }
    int  IsActionButtonEnabled() const { return m_ActionButtonEnabled; }
    // Without the history, or past its last item, a button counts as enabled.
    bool  IsButtonEnabled(ControllerButton button) const;
    int   IsRunning() const { return m_Running; }
    int   AreControlsActive() const { return m_ControlsActive; }
    float TimeSinceEvade() const { return m_TimeSinceEvade; }
    u8    MeleePresses() const { return m_MeleePresses; }
    void  SelectWeapon(int direction);
    int   NextWeaponType(int direction);
    // Seconds until a raised weapon fires.
    void SetDelayedFire(float seconds) { m_DelayedFire = seconds; }

    // ---- Sticks ---------------------------------------------------------------------
    static void AdjustInputForDeadZone(float& v);
    void        AdjustInputForButtonSettings();
    // previous: the last frame's scaled value, used only with smooth.
    static void ScaleAxis(float& v, int smooth, float previous);
    void        ImproveWeakAxis() {}
    // The response at deflections 0.0, 0.1, ..., 1.0.
    static const float curvePoints[11];

    // ---- Joystick handler plumbing ------------------------------------------------------
    JoystickHandler&       Joystick() { return m_JoystickHandler; }
    const JoystickHandler& Joystick() const { return m_JoystickHandler; }

    // ---- Action handlers ------------------------------------------------------------------
    void HandleCameraSnapToPlayerPress(float time, float value);
    void HandleFirePress(float time, float value);
    void HandleFireHold(float time, float value);
    void HandleFireRelease(float time);
    void HandlePausePress(float time, float value);
    void HandleSpecialAttackPress(float time, float value);
    void HandleSpecialAttackHold(float time, float value);
    void HandleSpecialAttackRelease(float time);
    void HandleActionPress(float time, float value);
    void HandleActionRelease(float time);
    void HandleEvadePress(float time, float value);
    void HandleTakeHostagePress(float time, float value);
    void HandleWeaponSelectUpPress(float time, float value);
    void HandleWeaponSelectDownPress(float time, float value);
    void HandleReloadPress(float time, float value);
    void HandleDebugFlyPress(float time, float value);
    void HandleDebugFlyHold(float time, float value);
    void HandleMeleeAttackPress(float time, float value);
    void HandleMeleeAttackHold(float time, float value);
    void HandleMeleeAttackRest(float time);
    // The shot of a press (hold 0) or a hold (hold 1).
    void HandleFire(float time, float value, int hold);

    // Which handler ran, how often, last with what time, and in which order.
    enum HandlerId
    {
        H_CAMERA_SNAP_PRESS,
        H_FIRE_PRESS,
        H_FIRE_HOLD,
        H_FIRE_RELEASE,
        H_PAUSE_PRESS,
        H_SPECIAL_ATTACK_PRESS,
        H_SPECIAL_ATTACK_HOLD,
        H_SPECIAL_ATTACK_RELEASE,
        H_ACTION_PRESS,
        H_ACTION_RELEASE,
        H_EVADE_PRESS,
        H_TAKE_HOSTAGE_PRESS,
        H_WEAPON_SELECT_UP_PRESS,
        H_WEAPON_SELECT_DOWN_PRESS,
        H_RELOAD_PRESS,
        H_DEBUG_FLY_PRESS,
        H_DEBUG_FLY_HOLD,
        H_MELEE_PRESS,
        H_MELEE_HOLD,
        H_MELEE_REST,
        H_COUNT,
    };
    struct CHandlerTrace
    {
        s32 m_Calls = 0;
        f32 m_Time  = 0.0f;
        s32 m_Order = 0;
    };
    CHandlerTrace m_HandlerTrace[H_COUNT];
    s32           m_HandlerSequence = 0;

    // ---- Fields ---------------------------------------------------------------------------
    JoystickHandler  m_JoystickHandler;
    f32              m_LeftStickX          = 0.0f;
    f32              m_LeftStickY          = 0.0f;
    f32              m_RightStickX         = 0.0f;
    f32              m_RightStickY         = 0.0f;
    s32              m_LookSpring          = 0;
    CPlayer*         m_pPlayer             = nullptr; // the player that embeds it
    s32              m_TargetingSystemType = 1;
    vector3          m_TargetVector{0.0f, 0.0f, 0.0f};
    vector3          m_TargetPosition{0.0f, 0.0f, 0.0f};
    vector3          m_PreviousTargetPosition{0.0f, 0.0f, 0.0f};
    s32              m_PreviousTargetPositionValid = 0;
    f32              m_ShootingGalleryExtents[4];
    f32              m_ShootingGalleryCrosshairYaw   = 0.0f;
    f32              m_ShootingGalleryCrosshairPitch = 0.0f;
    s32              m_ControllerState               = CONTROLLER_NORMAL;
    s32              m_ActionButtonEnabled           = 0;
    CTimer           m_ArmsDownTimer;
    f32              m_TimeSinceEvade = 1.0e9f;
    const CHistory*  m_pButtonHistory = nullptr;
    f32              m_DelayedFire    = 0.0f;
    matrix4          m_TargetingMatrix;
    f32              m_TargetingYaw      = 0.0f;
    s32              m_CameraWasScripted = 0;
    s32              m_ControlsActive    = 0;
    u8               m_MeleePresses      = 0;
    f32              m_MeleeRestTime     = 0.0f;
    f32              m_MeleeHoldTime     = 0.0f;
    safe_ptr<CActor> m_SpecialAttackTarget;
    s32              m_SpecialAttackPickRequest   = 1;
    f32              m_SmoothedAimHeight          = 0.6f;
    s32              m_ShootingGalleryReset       = 0;
    s32              m_ShootingGalleryResync      = 0;
    f32              m_ShootingGalleryMaxSpeed    = 0.35f;
    f32              m_ShootingGalleryMinDistance = 1.0f; // squared
    s32              m_Running                    = 0;
    f32              m_PreviousScaledRightX       = 0.0f;
    f32              m_PreviousScaledRightY       = 0.0f;

    // A fire attempt met a reload; kept per controller so that one player's
    // reload never delays another's shot.
    s32     m_bWasReloading = 0;
    vector3 m_BlindFireTarget{0.0f, 0.0f, 0.0f};
    s32     m_BlindFireCount  = 0;
    s32     m_TargetingResets = 0;
    // The history's warning is given once.
    mutable s32 m_ButtonHistoryWarned = 0;

private:
    void Trace(HandlerId id, float time);
    bool HasSingleJoystick() const;
    void UpdateCameraHandBack();
    // Dead zone, masks and curve of this frame's stick fields.
    void ProcessSticks();
    // The current weapon's "ShootPoint", or the player's position.
    vector3 ShootPoint(int specialAttackTarget) const;

public:
    // The crosshair angles of a point, relative to the camera, rounded to 0.001.
    static void GalleryAngles(const CCamera& camera, const vector3& p, float& yaw, float& pitch);
};
