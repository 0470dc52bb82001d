// The player character: "Player", "CorvanePlayer" and "ExperimentalPlayer"
// all make one. Its set-up records it as its game level's first or second
// playable character; the level switches the two through SetPlayerActive.
#pragma once

#include "ai/AITimer.h"
#include "ai/BaseAI.h"
#include "audio/Sounds.h"
#include "base/CInlineGlobalLister.h"
#include "player/InventoryManager.h"
#include "player/PlayerAnimDB.h"
#include "player/PlayerController.h"
#include "player/PlayerHUD.h"
#include "player/PlayerModeHandler.h"
#include "player/PlayerStateHandler.h"
#include "player/Weapon.h"
#include "rules/PlayerProperties.h"
#include "rules/TimedMessageBuffer.h"

#include <new>
#include <string>
#include <vector>

class CBlendedCamera;
class CCamera;
class CCameraBehavior;
class CFPSCameraBehavior;
class CFreeFollowCameraBehavior;
class CCollision;
class CCollisionResponse;
class CCorvaneCamera;
class CCorvaneCameraBehavior;
class CRegion;

class CPlayer : public CBaseAI, public CInlineGlobalLister<CPlayer>
{
public:
    enum PlayerState
    {
        STATE_NONE                  = 0,
        STATE_NORMAL                = 1,
        STATE_EVADE                 = 2,
        STATE_WALLHUG               = 3,
        STATE_SHELF_COVER           = 4,
        STATE_HOSTAGE               = 5,
        STATE_CINEMATIC             = 6,
        STATE_GOTO                  = 7,
        STATE_SPECIAL_ATTACK_TARGET = 8,
        STATE_SPECIAL_ATTACK        = 9,
        STATE_TJUNCTION             = 10,
    };
    // The movement class of the desired heading against the aim.
    enum PlayerMovement
    {
        MOVEMENT_NONE     = 0,
        MOVEMENT_FORWARD  = 1,
        MOVEMENT_BACKWARD = 2,
        MOVEMENT_LEFT     = 3,
        MOVEMENT_RIGHT    = 4,
    };
    enum PlayerMovementType
    {
        MOVEMENT_STANDING          = 0,
        MOVEMENT_WALKING           = 1,
        MOVEMENT_RUNNING           = 2,
        MOVEMENT_DUCKING           = 3,
        MOVEMENT_EVADING           = 4,
        MOVEMENT_EVADING_FROM_DUCK = 5,
    };
    // The ids of the mode table's rows.
    enum PlayerMode
    {
#define PLAYER_MODE(mode, id, name, enter, advance, exit, flags) mode = id,
#include "player/PlayerModes.def"
        // Two targets in regions a <= b of twelve: 20000 + 12a - a(a - 1)/2 + (b - a).
        MODE_SPECIAL_ATTACK_TWO_TARGETS_FIRST = 20000,
        MODE_SPECIAL_ATTACK_TWO_TARGETS_LAST  = 20077,
        // Duck-firing the rocket launcher: the table has no such row, so
        // asking for it changes nothing.
        MODE_DUCK_FIRE_RL = 10131,
    };
    enum PlayerCameraType
    {
        CAMERA_NONE         = 0,
        CAMERA_FIRST_PERSON = 1,
        CAMERA_FREE_FOLLOW  = 2,
        CAMERA_GAME         = 4,
    };
    enum
    {
        TYPE_PLAYER = 8, // of a_t
    };

    enum
    {
        PUBLIC_PLAYER       = 256, // added to every player's public settings
        HOT_POINT_ROCKET    = 1,   // the hand that holds the rocket prop
        ACTOR_TYPE_LANDABLE = 0x3, // type bits of what a fall lands on
    };
    static constexpr float kShadowRate        = 3.0f; // shadow level change a second
    static inline int      m_bDebugInvincible = 0;    // switched from the AI debug menu

    CPlayer();
    ~CPlayer() override;

    static CActor* Make() { return new (std::nothrow) CPlayer; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Setup() override;
    // The tuning table, the sounds, the two percentages, then the AI's
    // properties; after every line the as-loaded record takes the live one.
    bool                  ParseProperty(CTextFileParser& parser) override;
    const CActorModeInfo* ModeTable() const override { return CPlayerModeHandler::m_modeTable.data(); }

    // ---- Movement classes and world queries (PlayerQueries.cpp) --------------
    // The class of the desired heading against the aim, with hysteresis
    // against the class last chosen; recomputed only once an update has run.
    PlayerMovement CurrentPlayerMovement();
    // Turns toward a direction by a share of the yaw error; false when there
    // is nothing to turn.
    bool BlendToHeading(const vector3& direction, float dt);
    bool IsTouchingGround() const;
    bool GetCollisionUnderPlayer(float distance, CCollision* out) const;
    // Sets the shadow target from the surface under the player.
    void    IsInShadow();
    CActor* FindClosestActorForType(int typeMask, float maxDistanceSquared, int mustBeVisible);
    // done is 0 while the sight test runs and 1 after it; without a camera
    // nothing is seen and it stays 0.
    bool CanSeeActor(const CActor& target, int hotPoint, int* done) const;
    // A flat vertical wall within reach; shelf tells whether it is only shelf-high.
    bool           IsNearHuggableWall(CCollision& out, int& shelf) const;
    bool           CanGoToShelfFire() const;
    vector3        CentreHeight() const;
    int            CurrentModeId() const;
    void           SetDesiredHeading(const vector3& heading) { m_desiredHeading = heading; }
    const vector3& DesiredHeading() const { return m_desiredHeading; }
    void           SetTurnSpeed(float speed) { m_turnSpeed = speed; }
    // First person: the head's pitch the controller asks for, within ±MAX_HEAD_PITCH.
    static constexpr float MAX_HEAD_PITCH = 0.7853982f;
    void                   SetDesiredHeadPitch(float pitch) { m_desiredHeadPitch = pitch; }
    float                  DesiredHeadPitch() const { return m_desiredHeadPitch; }
    // The head's pitch now: it turns toward the one asked for at the head
    // pitch speed ("FPPS", radians a second).
    float CurrentHeadPitch() const { return m_currentHeadPitch; }
    void  SetHeadPitchSpeed(float speed) { m_headPitchSpeed = speed; }
    // The mode handler's corridor record is valid.
    int IsInCorridor() const;

    CCamera* Camera() const { return m_pCamera; }
    void     SetCamera(CBlendedCamera* camera);
    // Moves the camera focus, the HUD and the game camera behaviour to this
    // player (1), or leaves it standing idle (0).
    void SetPlayerActive(int active);
    // Null until the player is set up.
    CPlayerHUD*          HUD() const { return static_cast<CPlayerHUD*>(m_pHUD.get()); }
    CTimedMessageBuffer& TimedMessageBuffer() { return m_TimedMessages; }
    // An inactive player only thinks and keeps its handlers going.
    void                 Update(float dt) override;
    void                 Render() override;
    CPlayerStateHandler& StateHandler() { return m_StateHandler; }

    // ---- The per-frame order's parts --------------------------------------------
    // Stores the type and moves the first collision part and the camera's
    // Y offset to match the stance.
    void           SetMovementType(int type);
    int            MovementType() const { return m_MovementType; }
    const vector3& RealVelocity() const { return m_realVelocity; }
    // The key light by the camera while on; off again after the draw.
    void UpdateLights(int on);
    // The level's one microphone hears from the camera.
    void SetMicrophoneOrientation(CActor& microphone);
    // The aiming bones bend toward the controller's target position.
    void UpdateArmPositions(float dt);
    void UpdateArmPositions(float dt, const vector3& target, CWeapon::WeaponGrip grip);
    void SetupBoneOverrides();
    void ZeroBoneOverrides();
    // Lowers the damage gathered toward a knock-back by "DRed" a second.
    void UpdateReactionDamage(float dt);
    // A weapon the inventory no longer holds is given up: the pair of SW99s
    // falls back to one, others are thrown away for the next choice.
    void CheckCurrentWeapon();

    using CBaseAI::SetMode;
    int  SetMode(int id, int checkPriority) override;
    int  SetMode(const char* name, int checkPriority) override;
    void HandleModeChange(const char* previousModeName) override;
    int  PlayAnyModeAnimation() override;
    void HandleRootTranslate(const vector3& t) override;
    // The mode handler chains modes first, unless the player is held or its
    // mode has no animation.
    void HandleEndOfAnimation() override;
    void HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response) override;
    void HandleHey(CActor& sender, CActor* other, const char* message, float value) override;
    void HandleEntryIntoRegion(CRegion& region) override;
    void HandleExitFromRegion(CRegion& region) override;

    // The game camera and its three behaviours for the level's first player;
    // a later player takes the level's camera 0 and the first one's
    // behaviours, starts inactive and is answered that player.
    CPlayer*                   SetupCamera();
    void                       SetCameraType(PlayerCameraType type);
    PlayerCameraType           CameraType() const { return m_CameraType; }
    CCorvaneCameraBehavior*    CorvaneCameraBehavior() const;
    CFPSCameraBehavior*        FPSCameraBehavior() const;
    CFreeFollowCameraBehavior* FreeFollowCameraBehavior() const;
    CCameraBehavior*           ActiveCameraBehavior() const;
    // Fades the game behaviour out while a cinema holds the camera, and in
    // again after it.
    void UpdateCameraBehaviorSettings();
    // The fade-in time of the level's first point-attract behaviour that is
    // on or turning on; 0 without one.
    float GetInfluencersFadeInTime() const;

    CPlayerProperties&        CurrentProperties() { return m_Properties; }
    const CPlayerProperties&  CurrentProperties() const { return m_Properties; }
    const CPlayerProperties&  DefaultProperties() const { return m_DefaultProperties; }
    CPlayerController&        PlayerController() { return m_PlayerController; }
    const CPlayerController&  PlayerController() const { return m_PlayerController; }
    CPlayerModeHandler&       ModeHandler() { return m_ModeHandler; }
    const CPlayerAnimDB&      PlayerAnimDB() const { return m_PlayerAnimDB; }
    const CPlayerModeHandler& ModeHandler() const { return m_ModeHandler; }
    vector3                   WallHugNormal() const { return m_WallHugNormal; }
    CActor*                   CurrentWeapon() const { return m_pCurrentWeapon.get(); }
    CInventoryManager*        InventoryManager() { return &m_Inventory; }
    using CBaseAI::SetState;
    using CBaseAI::State;

    // ---- What the state handler needs of the player ---------------------------
    const CActorModeInfo* StateTable() const override { return CPlayerStateHandler::m_stateTable.data(); }
    int                   State() const { return StateId(); }
    int                   WeaponGrip() const;
    void                  SetArmsInFiringPosition(int inPosition) { m_armsInFiringPosition = inPosition; }
    // Asked for, at a corridor or over a shelf, and not stepping out or back.
    int              ArmsInFiringPosition() const;
    void             SetCurrentHostage(CActor* hostage) { m_currentHostage = hostage; }
    CActor*          CurrentHostage() const { return m_currentHostage.get(); }
    s32              m_armsInFiringPosition = 0;
    s32              m_bShelfFire           = 0; // fires over a shelf
    safe_ptr<CActor> m_currentHostage;
    // ---- End of what the state handler needs ----------------------------------
    // The player's own list, not the AI base's.
    using CInlineGlobalLister<CPlayer>::Front;
    using CInlineGlobalLister<CPlayer>::NextListed;

    void SetActionTarget(CActor* target) { m_pActionTarget = target; }

    // ---- Damage, counters and pickups (PlayerDamage.cpp) ---------------------------
    // One counter-attack offer of an enemy.
    struct CPlayerCounterInfo
    {
        // Counts the window down; true when the HUD must hide its indicator.
        bool Update(float dt);
        void Clear();

        safe_ptr<CActor> m_opponent;
        float            m_window   = 0.0f; // 0 or less: never runs out
        float            m_timeLeft = 0.0f;
        std::string      m_playerModeName;
        std::string      m_enemyModeName;
        int              m_bWeaponlessCounter = 0;
    };
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void AccumulateDamage(CDamageInfo& info);
    // A knock-back away from the hit once the gathered damage reaches "DThr".
    void DoDamageReaction(float amount, float hitYaw);
    void HandleDeath() override;
    void HandleCounterOpportunity(CActor* enemy, float window, const char* playerMode, const char* enemyMode,
                                  int weaponless);
    void HandleCounterCancel(CActor* enemy);
    void TriggerCounter();
    // Only the enemies that can throw; 0 for any other thrower.
    int Throw(CActor* thrower);
    // hand 0 right, 1 left, 2 both.
    void DropWeapon(int hand, const vector3& velocity);
    bool WantsWeaponPickup(int pickupType, int amount) const;
    void PickupWeaponPickup(int pickupType, int amount);
    bool WantsHealthPickup(int type, int amount) const;
    void PickupHealthPickup(int type, int amount);
    void SetWeaponAccuracy(int mode);
    bool IsReloading() const;
    bool IsInEvadeMode() const;

    void GetCurrentTargets(CActor*& primary, CActor*& secondary) const
    {
        primary   = m_primaryTarget.get();
        secondary = m_secondaryTarget.get();
    }
    void SetCurrentTargets(CActor* primary, CActor* secondary)
    {
        m_primaryTarget   = primary;
        m_secondaryTarget = secondary;
    }
    void SetWallHugNormal(const vector3& normal) { m_WallHugNormal = normal; }
    // CAUSE_PLAYER_ACTION on the action target, the player as the other actor.
    void TriggerPlayerActionLinks();

    int                 m_PlayerActive = 1;
    CCamera*            m_pCamera      = nullptr;
    safe_ptr<CActor>    m_pHUD; // a CPlayerHUD of the level
    CTimedMessageBuffer m_TimedMessages;
    CPlayerStateHandler m_StateHandler;
    CPlayerProperties   m_Properties;
    CPlayerProperties   m_DefaultProperties;
    CPlayerController   m_PlayerController;
    CPlayerModeHandler  m_ModeHandler;
    CPlayerAnimDB       m_PlayerAnimDB;
    CSoundInfo          m_footstepSound;
    CSoundInfo          m_painSoundWeak;
    CSoundInfo          m_painSoundMedium;
    CSoundInfo          m_painSoundStrong;
    vector3             m_desiredHeading{0.0f, 0.0f, -1.0f};
    f32                 m_turnSpeed        = 0.0f;
    f32                 m_desiredHeadPitch = 0.0f;
    f32                 m_currentHeadPitch = 0.0f;
    f32                 m_shadowTarget     = 1.0f;
    f32                 m_shadowLevel      = 1.0f;
    u32                 m_updateFlags      = 0; // bit 0: an active update has run
    PlayerMovement      m_movement         = MOVEMENT_NONE;
    PlayerCameraType    m_CameraType       = CAMERA_NONE;
    safe_ptr<CActor>    m_CameraBehavior; // the game behaviour, an actor of the level
    safe_ptr<CActor>    m_pFPSCameraBehavior;
    safe_ptr<CActor>    m_pFreeFollowCameraBehavior;
    safe_ptr<CActor>    m_pActiveCameraBehavior; // attached to this player as a child
    vector3             m_WallHugNormal{0.0f, 0.0f, 1.0f};
    safe_ptr<CActor>    m_pCurrentWeapon;
    f32                 m_headPitchSpeed = 1.0f;
    vector3             m_lastPosition{0.0f, 0.0f, 0.0f};
    vector3             m_realVelocity{0.0f, 0.0f, 0.0f};
    u32                 m_leftModeFlags = 0; // of the mode most recently left
    safe_ptr<CActor>    m_rocket;            // the prop shown in the hand
    matrix4             m_savedWorldMatrix;  // as the last mode animation began
    s32                 m_bInDuckRegion = 0;
    CAITimer            m_accuracyTimer;

    CInventoryManager  m_Inventory;
    s32                m_MovementType = MOVEMENT_WALKING;
    safe_ptr<CActor>   m_pActionTarget;
    CPlayerCounterInfo m_counterInfo;
    safe_ptr<CActor>   m_counterVictim; // the enemy whose counter move runs
    f32                m_reactionDamage        = 0.0f;
    s32                m_bAccuracyDelayActive  = 0;
    s32                m_bAccuracyDelayElapsed = 0;
    safe_ptr<CActor>   m_primaryTarget;
    safe_ptr<CActor>   m_secondaryTarget;
    f32                m_GunFuMeter = 0.0f; // gun-fu kills raise it by 0.5
};
