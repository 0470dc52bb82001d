// The first layer of every enemy: its animation modes (idle, turning,
// walking, running, death, sitting, special idles, limbo) and its three
// states (doing nothing, going to an object, following a path); an alert
// level, a group action, a home position and a leash; damage reactions,
// death spawns, the corpse and falling out of the world; a cheap update on
// one frame in five. Every live enemy is on one list, newest first.
#pragma once

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorSounds.h"
#include "ai/AITimer.h"
#include "ai/BaseAI.h"
#include "ai/EnemyModeFlags.h"
#include "base/CInlineGlobalLister.h"
#include "rules/GameCauses.h"

#include <new>
#include <string>

class CAIGroupController;
class CCollision;
class CCollisionResponse;
class CPath;
class CPathFollower;

class CBaseEnemyAI : public CBaseAI, public CInlineGlobalLister<CBaseEnemyAI>
{
public:
    // 0 relaxed up to 3 fully alerted.
    enum eAlertLevel : s32
    {
        ALERT_RELAXED = 0,
        ALERT_FULL    = 3,
        ALERT_ANY     = 4, // in links: any level
    };
    enum
    {
        MESSAGE_ALERT      = 8, // sent to itself on every alert change
        SPAWN_SLOTS        = 5,
        STEP_RING          = 6,
        INFREQUENT_SLOTS   = 5,
        SOUND_QUIET_FRAMES = 30,
    };
    enum eMode : s32
    {
        MODE_IDLE           = 1,
        MODE_IDLE_ALTERNATE = 2,
        MODE_ROTATE_LEFT    = 3,
        MODE_ROTATE_RIGHT   = 4,
        MODE_WALK           = 5,
        MODE_RUN            = 6,
        MODE_DEATH          = 7,
        MODE_SIT            = 8,
        MODE_SPECIAL1       = 9, // to MODE_SPECIAL1 + 11
        MODE_LIMBO          = 21,
    };
    enum eState : s32
    {
        STATE_DO_NOTHING  = 1,
        STATE_GOTO        = 2,
        STATE_FOLLOW_PATH = 3,
    };
    using enum EnemyModeFlags::Flag;
    enum : u32
    {
        // A state that a newly noticed threat does not interrupt.
        STATE_FLAG_UNINTERRUPTED = 0x20000000,
        STATE_FLAG_ATTACK        = 0x40000000,
    };
    // Public settings.
    enum : u32
    {
        SETTING_NEVER_UPDATES = 0x80,
        SETTING_SHADOW        = 0x10000,
        SETTING_KEEP_INITIAL  = 0x800000,
    };
    // The collision of a corpse.
    enum : u32
    {
        CORPSE_COLLIDES_WITH = 0x107,
        CORPSE_KIND          = 0x8020,
        GROUND_KINDS         = 0x106,
        GROUND_EXCLUDED      = 0x28,
    };
    typedef int eGroupAction; // the group controller's action id, 0 = none

    // One actor spawned at death: "SpAn", "SpVn", "SpCn".
    struct SpawnActorData
    {
        x_std::string m_TypeName; // empty: the slot is off
        f32           m_Speed  = 0.0f;
        s16           m_Chance = 0; // percent
    };

    CBaseEnemyAI();
    ~CBaseEnemyAI() override;

    static CActor* Make() { return new (std::nothrow) CBaseEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- The actor's and the AI's operations -------------------------------------
    void Update(float dt) override;
    void HandleRootTranslate(const vector3& t) override;
    void Render() override;
    void HandleEndOfAnimation() override;
    void SetupPath(const CPath* path) override;
    void HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& r) override;
    bool HandleCollisionFromActor(CActor& mover, const CCollision& c) override;
    void HandleHey(CActor& from, CActor* other, const char* text, float value) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void HandleAllResourcesLoaded(CGeometry* geometry) override;
    int  HandleMessage(CActor* from, int message, const void* a, const void* b) override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void HandleDeath() override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    void  GetAnimationTransitionInfo(int fromMode, int toMode, CMesh::eBlendType& blend, float& blendTime,
                                     unsigned int& flags) const override;
    void  HandleForceEvent(int kind, CActor* source, const vector3& f) override;
    char* Summarize(char* buffer, int size, int compact) const override;
    int   StateCount() const override { return 3; }
    void  SetDestinationPosition(const vector3& p) override;
    void  SetAIMarker(const CActor* marker) override;
    void  TurnAI(float angle, float dt) override;

    // ---- Its own operations, in slot order -------------------------------------------
    using CActor::CanCrossNavigationLink;
    virtual void DoInfrequentUpdate(float dt);
    virtual void Idle();
    virtual void MoveSlow();
    virtual void MoveFast();
    virtual void SetIntoRotateMode(float angle);
    virtual void SetIntoMovementMode();
    virtual void HandleStuck();
    virtual void HandleObstructed();
    virtual void MoveAlongPath(float dt);
    virtual void SelectDeathMode();
    virtual bool CanCrossNavigationLink(const CNavLink& link, int direction) const;
    virtual void SetAlertLevel(eAlertLevel level);
    virtual void FollowPath(float dt);
    virtual void MoveToDestination(float dt);
    // The yaw error to the point before this frame's turn.
    virtual float RotateToPosition(const vector3& p, float dt);
    virtual void  SetAccessoryAlpha(float alpha) const;
    virtual float NeedToRotateAngle() const;
    virtual void  SetupIdleMode();
    virtual void  AdvanceIdleMode(float dt);
    virtual void  ExitIdleMode() {}
    virtual void  SetupMoveMode();
    virtual void  AdvanceMoveMode(float dt);
    virtual void  ExitMoveMode() {}
    virtual void  SetupDeathMode();
    virtual void  AdvanceDeathMode(float dt);
    virtual void  ExitDeathMode() {}
    virtual void  SetupRotateMode();
    virtual void  AdvanceRotateMode(float dt);
    virtual void  ExitRotateMode() {}
    virtual void  SetupLimboMode();
    virtual void  AdvanceLimboMode(float dt);
    virtual void  ExitLimboMode() {}
    virtual void  SetupSitMode();
    virtual void  AdvanceSitMode(float dt);
    virtual void  ExitSitMode() {}
    virtual void  SetupDoNothingState();
    virtual void  AdvanceDoNothingState(float dt);
    virtual void  ExitDoNothingState() {}
    virtual void  SetupGotoState();
    virtual void  AdvanceGotoState(float dt);
    virtual void  ExitGotoState() {}
    virtual void  SetupFollowPathState();
    virtual void  AdvanceFollowPathState(float dt);
    virtual void  ExitFollowPathState() {}
    virtual int   SelectTask();
    virtual void  SelectCriticalDamageLogic();
    virtual void  EvaluateDamageMotivators();

    // ---- For the layers above and the link events -------------------------------------
    // A null name, or one no row has, changes nothing.
    void                SetPathFollowMode(const char* modeName);
    void                SetSittingObject(CActor* seat, s8 hotPoint);
    void                SetGroupController(CAIGroupController* controller);
    CAIGroupController* GroupController() const;
    bool                RequestGroupAction(eGroupAction action);
    void                SetSummarizeString(x_std::string text) { m_DebugSummary = static_cast<x_std::string&&>(text); }
    bool                IsInMovementMode() const;
    bool                IsInRotationMode() const;
    bool                IsInDeathMode() const;
    void                UpdateLights(int on);
    bool                ShouldDoInfrequentUpdate() const;
    // The path follower's direction flag; 0 without a follower.
    int PathFollowDirection() const;

    // ---- Movement, leash and goto -------------------------------------------------------
    static int TaskSelectTask(CActor& actor);
    void       HoldPosition();
    void       ResetStuckMovementCheck();
    void       UpdateStuckMovementCheck();
    bool       IsLeashedToRegion() const { return m_LeashedToRegion != 0 && m_LeashRegion.get(); }
    bool       HasLeash() const { return m_Leashed != 0 || IsLeashedToRegion(); }
    // How far the reference point is from home.
    float LeashDistance() const;
    bool  IsOutsideLeashRange(const vector3& p) const;
    bool  IsOutsideLeashRange(const CActor& actor) const { return IsOutsideLeashRange(actor.m_Position); }
    void  SetMovementOverride(int modeId);
    // A name that no row has changes nothing.
    void          SetMovementOverride(const char* modeName);
    void          SetGotoTarget(const CActor* target);
    const CActor* GotoTarget() const { return m_pGotoObject.get(); }
    void          SetGotoArrivedState(x_std::string state) { m_GotoArrivedState = static_cast<x_std::string&&>(state); }
    const x_std::string& GotoArrivedState() const { return m_GotoArrivedState; }

    // ---- Damage and death -------------------------------------------------------------------
    void UpdateDamageLogic(float dt);
    void IncreaseDamageAccumulator(float amount);
    void SpawnActorsOnDeath();
    bool IsDeathFading() const;

    // The reference point: the position raised by the ground offset.
    vector3 ReferencePoint() const;

    // ---- Members, in declaration order ------------------------------------------------
    s32              m_SavedKindBits          = -1; // -1: nothing saved
    s32              m_SavedCollidesWith      = -1;
    s32              m_SavedThirdMask         = -1;
    f32              m_SavedGravity           = -1.0f;
    u8               m_SavedGroundTilt        = 0;
    u8               m_SavedShadow            = 0;
    f32              m_DamageAccumulator      = 0.0f;
    f32              m_DamageAccumulatorLimit = -1.0f; // "DLCA"; below 0 off
    f32              m_FThr                   = 0.0f;  // "FThr", read by nothing
    f32              m_CriticalHealth         = 0.0f;  // "CThr"
    u8               m_CriticalLogicChosen    = 0;
    s8               m_CriticalLogicCount     = 1; // "CNoC"
    u8               m_Run                    = 0;
    u8               m_InfrequentSlot         = 0;
    safe_ptr<CActor> m_GroupController;
    safe_ptr<CActor> m_pSeat;
    safe_ptr<CActor> m_LeashRegion;
    safe_ptr<CActor> m_ObstructingActor;
    // Kept safe: a goto target may end before the enemy does.
    safe_ptr<CActor> m_pGotoObject;
    safe_ptr<CActor> m_LastGotoReached;
    CPathFollower*   m_pPathFollower = nullptr; // owned by the behaviour list
    CSoundInfo       m_LightDamageSound;        // "LDSd"
    CSoundInfo       m_MediumDamageSound;       // "MDSd"
    CSoundInfo       m_HeavyDamageSound;        // "HDSd"
    CAITimer         m_DeathTimer;
    x_std::string    m_InitialState;     // "ISta"
    x_std::string    m_InitialMode;      // "IMod"
    x_std::string    m_GotoArrivedState; //
    x_std::string    m_GibParticle;      // "GibP"
    x_std::string    m_DebugSummary;
    s32              m_InitialAlertLevel    = 0; // "IAlr"
    s32              m_AlertLevel           = 0;
    s32              m_PreviousAlertLevel   = 0;
    eGroupAction     m_GroupAction          = 0;
    s32              m_MovementOverrideMode = 1;
    s32              m_PathFollowMode       = 0; // 0: none
    vector3          m_HomePosition{0.0f, 0.0f, 0.0f};
    vector3          m_StuckCheckPosition{0.0f, 0.0f, 0.0f}; // where the last stuck check ran
    f32              m_ArrivalDistance         = 1.0f;
    f32              m_DefaultBlendTime        = 0.266667f; // "DTrB"
    f32              m_RDel                    = -1.0f;     // "RDel", read by nothing
    f32              m_LeashRadius             = 0.0f;      // "LSHR"
    f32              m_StuckCheckTimer         = 0.0f;
    f32              m_StepLengths[STEP_RING]  = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    s8               m_DamageSoundCooldown     = 0; // frames
    s8               m_StepRingIndex           = 0;
    u8               m_DeathFadeDelay          = 5; // "DDFd", seconds
    s8               m_SeatHotPoint            = -1;
    s8               m_OwnSeatHotPoint         = -1; // -1: not looked up yet
    u8               m_MovementOverride        = 0;
    u8               m_AlwaysRun               = 0; // "ARun"
    u8               m_AlwaysWalk              = 0; // "AWlk"
    u8               m_GotoArrived             = 0;
    u8               m_FaceGoal                = 0; // turn to the goto target's heading first
    u8               m_BreakOff                = 0; // a new target may interrupt the goto
    u8               m_GotoInRange             = 0;
    u8               m_Invulnerable            = 0;
    u8               m_ResetWhenDead           = 0; // "RWDi"
    u8               m_Leashed                 = 0; // "LESH"
    u8               m_LeashedToRegion         = 0; // "LToR"
    u8               m_DestinationOutsideLeash = 0;
    u8               m_UHdT                    = 0; // "UHdT", read by nothing
    u8               m_GroundTilt              = 0; // "UGrT"
    u8               m_PathPointReached        = 0;
    u8               m_GibOnDeath              = 0; // "GibD"
    u8               m_StuckCheckOn            = 1;
    u8               m_Avoid                   = 1; // "Avod"
    u8               m_BlockedThisFrame        = 0;
    u8               m_BumpedAIThisFrame       = 0;
    u8               m_IgnoresForceEvents      = 0; // "CntP"
    u8               m_HeadTrackingOff         = 0;
    u8               m_HeldAsHostage           = 0;
    SpawnActorData   m_SpawnActors[SPAWN_SLOTS];
    s16              m_LastDamageSound = -1; // the id of the last damage sound played

    static inline u8                 m_InfrequentUpdateCount = 0; // the next enemy's slot
    static inline int                m_GlobalIgnoresPlayer   = 0;
    static inline int                m_DrawDetectionCircles  = 0;
    static inline int                m_DrawAlertIndicators   = 0;
    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    // The defaults of every field above that has one.
    void Init();

private:
    // Leaves every region the enemy is in.
    void LeaveAllRegions();
    void RestoreSavedCollision();
    // Leans pitch and roll a share of the way toward the ground's slope.
    void ApplyGroundTilt();
    // ISta, else state 1 when the table has one.
    void EnterInitialState();
    void PlayDamageSound(const CSoundInfo& sound);
};
