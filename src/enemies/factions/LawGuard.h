// The law guard: on a new target it walks to a spot and yells "Freeze",
// steps out of cover to yell again, shoots careful shots, staggers on a
// weak-point hit, and calls its hidden backup actors into play. It chooses
// its tasks by the faction's shared rule.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AITimer.h"
#include "base/safe_ptr.h"
#include "enemies/common/Badguy.h"

#include <new>

class CLawGuard : public CBadguy
{
public:
    enum
    {
        BACKUP_SLOTS = 3,
    };
    enum eMode : s32
    {
        MODE_FREEZE              = 112,
        MODE_CALL_BACKUP         = 113,
        MODE_COUNTER_DUCK_SHOOT  = 114,
        MODE_COUNTER_RIGHT_SHOOT = 115,
        MODE_COUNTER_LEFT_SHOOT  = 116,
        MODE_COUNTER_SHOOT       = 117,
        MODE_COUNTER_DEATH       = 118,
        MODE_REACTION_WEAKPOINT  = 119,
    };
    enum eState : s32
    {
        STATE_YELL_FREEZE     = 16,
        STATE_CALL_FOR_BACKUP = 17,
    };
    static constexpr float kDegrees            = 0.0174533f;
    static constexpr float kYellReach2         = 0.25f;       // squared, to the yell spot
    static constexpr float kYellAngle          = 0.13962634f; // 8 degrees
    static constexpr float kShotAtTime         = 5.0f;
    static constexpr float kStepOutLength      = 3.0f;
    static constexpr float kRepeatAngle        = 1.0471976f;
    static constexpr int   kDefaultBackupState = 5;

    CLawGuard();
    ~CLawGuard() override;

    static CActor* Make() { return new (std::nothrow) CLawGuard; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void Setup() override;
    void Begin() override;
    void Reset() override;
    void DoInfrequentUpdate(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return CBadguy::StateCount() + 2; }
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    void Shoot() override;
    bool ShouldShoot() override;
    void HandleBeingShotAt(const CActor& shooter) override;
    void HandleStuck() override;
    void AdvanceTakeCoverState(float dt) override;
    void HandleWeakpointHit() override;

    // ---- Its own operations, in slot order ---------------------------------------------
    virtual void SetYellFreezePosition(const vector3& p);
    virtual void SetupYellFreezeState();
    virtual void AdvanceYellFreezeState(float dt);
    virtual void ExitYellFreezeState();
    virtual void SetupCallForBackupState();
    virtual void AdvanceCallForBackupState(float dt);
    virtual void ExitCallForBackupState();

    // 1 when a slot took the actor, 0 when all three are taken.
    int  AddBackupActor(CActor* actor);
    void CallForBackup();
    // Where the guard stands on the ground.
    vector3 GroundPoint() const;

    // ---- Members, in declaration order -----------------------------------------------------
    safe_ptr<CActor> m_BackupActors[BACKUP_SLOTS];
    CAITimer         m_FreezeTimer;
    CAITimer         m_ShotAtTimer;
    vector3          m_YellFreezePosition{0.0f, 0.0f, 0.0f};
    s32              m_StateAfterBackup       = kDefaultBackupState;
    f32              m_YellFreezeMinTime      = 8.0f;            // "YFMn"
    f32              m_YellFreezeMaxTime      = 10.0f;           // "YFMx"
    f32              m_LeaveCoverMinTime      = 10.0f;           // "LCMn"
    f32              m_LeaveCoverMaxTime      = 12.0f;           // "LCMx"
    f32              m_YellFreezeDistance     = 4.0f;            // "YFDs"
    f32              m_AttackInaccuracyYaw    = 4.0f * kDegrees; // "ALRI"
    f32              m_AttackInaccuracyPitch  = 3.0f * kDegrees; // "AUDI"
    f32              m_CarefulInaccuracyYaw   = 1.0f * kDegrees; // "CLRI"
    f32              m_CarefulInaccuracyPitch = 1.0f * kDegrees; // "CUDI"
    u8               m_CarefulShotChance      = 50;              // "CAtC", percent
    s32              m_FreezeFromCover        = 1;               // "CvFr"
    s32              m_YellOnSight            = 1;               // "Yell"
    s32              m_CallsBackup            = 0;               // "Call"
    s32              m_HasYelled              = 0;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();

private:
    bool DrawCarefulShot();
    void ChooseCoverShot(int ordinary, int careful);
};
