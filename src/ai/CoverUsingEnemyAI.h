// The enemy that fights from cover. While it attacks it looks for the
// nearest free cover marker that protects it from its target, runs to the
// marker's cover position, settles in a cover idle and, after a random
// wait, leans out (or stands up), fires a few shots and ducks back. A cover
// that stops protecting it is dropped and none is taken for a while; with
// no cover it hunts. After a threat it patrols from cover to cover.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AttackingEnemyAI.h"
#include "base/CInlineGlobalLister.h"

#include <new>

class CAIMarker;

class CCoverUsingEnemyAI : public CAttackingEnemyAI, public CInlineGlobalLister<CCoverUsingEnemyAI>
{
public:
    enum : s32
    {
        MODE_COVER_DUCK_IDLE        = 52,
        MODE_COVER_DUCK_UP          = 53,
        MODE_COVER_DUCK_SHOOT       = 54,
        MODE_COVER_DUCK_POST_SHOOT  = 55,
        MODE_COVER_DUCK_DOWN        = 56,
        MODE_COVER_LEFT_IDLE        = 57,
        MODE_COVER_LEFT_OUT         = 58,
        MODE_COVER_LEFT_SHOOT       = 59,
        MODE_COVER_LEFT_POST_SHOOT  = 60,
        MODE_COVER_LEFT_RETURN      = 61,
        MODE_COVER_RIGHT_IDLE       = 62,
        MODE_COVER_RIGHT_OUT        = 63,
        MODE_COVER_RIGHT_SHOOT      = 64,
        MODE_COVER_RIGHT_POST_SHOOT = 65,
        MODE_COVER_RIGHT_RETURN     = 66,
        MODE_DIVE_TO_COVER          = 67,
    };
    enum : s32
    {
        STATE_TAKE_COVER        = 13,
        STATE_PATROL_FROM_COVER = 14,
    };
    enum : u8
    {
        PHASE_GOING    = 0,
        PHASE_IN_COVER = 1,
        PHASE_SETTLING = 2,
        PHASE_STARTED  = 3,
    };
    enum : u8
    {
        SEARCH_DROPPED = 1,
        SEARCH_FOUND   = 2,
        SEARCH_NONE    = 3,
    };

    CCoverUsingEnemyAI();
    ~CCoverUsingEnemyAI() override;

    static CActor* Make() { return new (std::nothrow) CCoverUsingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAttackingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    using CInlineGlobalLister<CCoverUsingEnemyAI>::Front;
    using CInlineGlobalLister<CCoverUsingEnemyAI>::NextListed;

    // ---- Overrides ------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int     StateCount() const override { return CAttackingEnemyAI::StateCount() + 2; }
    vector3 VisionCheckPosition() const override;
    int     SelectTask() override;
    void    SetThreatenedPosition(const vector3& p) override;
    void    AcquiredNewTarget() override;
    void    SetupThreatenedState() override;
    void    AdvanceThreatenedState(float dt) override;
    void    SetupShootAtState() override;
    void    AdvanceShootAtState(float dt) override;
    void    ExitShootAtState() override;
    int     FireWeapon() override;

    // ---- Its own operations, in slot order ----------------------------------------------
    virtual int  GetCoverIdle() const;
    virtual int  SelectWallCoverOutMode(const CActor* actor) const;
    virtual void SetupCoverDuckIdle() { SetupCoverIdle(); }
    virtual void AdvanceCoverDuckIdle(float dt) { AdvanceCoverIdle(dt); }
    virtual void ExitCoverDuckIdle() {}
    virtual void SetupCoverDuck() {}
    virtual void AdvanceCoverDuck(float) {}
    virtual void ExitCoverDuck() {}
    virtual void SetupCoverIdle();
    virtual void AdvanceCoverIdle(float dt);
    virtual void ExitCoverIdle() {}
    virtual void SetupCover() {}
    virtual void AdvanceCover(float) {}
    virtual void ExitCover() {}
    virtual void SetupCoverAttack();
    virtual void AdvanceCoverAttack(float dt);
    virtual void ExitCoverAttack();
    virtual void AdvanceCoverPostShoot(float dt);
    virtual void SetupTakeCoverState();
    virtual void AdvanceTakeCoverState(float dt);
    virtual void ExitTakeCoverState();
    virtual void SetupPatrolFromCoverState();
    virtual void AdvancePatrolFromCoverState(float dt);
    virtual void ExitPatrolFromCoverState();
    virtual int  FindCover();
    virtual int  FindClosestCover();

    // ---- Cover --------------------------------------------------------------------------
    void       Init();
    CAIMarker* CoverObject() const;
    void       SetCoverObject(CAIMarker* marker);
    void       ResetTimeToPopout();
    void       BlendToCoverPosition();

    static int TaskFindCover(CActor& actor);
    static int TaskFindClosestCover(CActor& actor);

    // ---- Members, in declaration order ---------------------------------------------------
    safe_ptr<CActor> m_CoverMarker; // a CAIMarker
    CAITimer         m_CoverDelayTimer;
    f32              m_CoverSearchRadius     = 0.0f;  // "CVRR"; every type gives it
    f32              m_TimeToPopout          = 0.0f;  // seconds
    f32              m_MinPopoutTime         = 0.25f; // "CMnT"
    f32              m_MaxPopoutTime         = 3.0f;  // "CMxT"
    f32              m_CoverRange            = 25.0f; // "CVRd"
    f32              m_CoverDelay            = 12.0f; // "CvDl", seconds
    f32              m_PostShotDelay         = 0.5f;  // "CPSD", seconds
    s32              m_CoverIndex            = 0;     // "CvId"
    s32              m_CoverPhase            = PHASE_STARTED;
    u8               m_WantsCover            = 0;
    u8               m_SearchAgain           = 0;
    u8               m_UseDuckCover          = 1; // "CUUC"
    u8               m_UseOtherCover         = 1; // "CUOC"
    u8               m_UseFreeCover          = 1; // "CUCC"
    u8               m_CoverNearTarget       = 0; // "Clos"
    u8               m_ChangeCover           = 0; // set by the enemy characters: leave the cover
    u8               m_UseCoverIndex         = 0; // "UsId"
    u8               m_DiveAllowed           = 0; // set by the enemy characters
    u8               m_HasThreatenedPosition = 0;
    u8               m_SearchResult          = SEARCH_NONE;
    s8               m_MinCoverShots         = 1; // "MnCS"
    s8               m_MaxCoverShots         = 1; // "MxCS"
    s8               m_PopoutShots           = 1;
    s8               m_PopoutCount           = 0;
    u8               m_ShootingFromCover     = 0; // set as the enemy pops out to shoot
    u8               m_PoppedOut             = 0; // cleared at each pop-out
    // The status the last search judged, kept per enemy so that one enemy's
    // search never decides another's delay.
    s32 m_OldStatus = 1;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    // The shoot-at target in ShootAt, else the sight target.
    CActor* CoverTarget() const;
    int     CurrentModeId() const;
    bool    InModeWithFlags(u32 flags) const;
    // Whether a marker passes the tests every search shares.
    bool MarkerUsable(const CAIMarker& marker, float& d2) const;
    // The cover idle as moving, turning or standing asks for it.
    void SetCoverIdleMode();
    // Runs, dives or turns toward the cover position.
    void GoToCover(const vector3& q, float dist, float yaw, float dt);
    bool PauseOnCoverArrival();
};
