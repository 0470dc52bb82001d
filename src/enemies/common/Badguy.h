// The common enemy: the actor type "Badguy" and the base of the faction
// enemies, the thugs and the bosses built on them. Over the cover-using AI it
// adds hit reactions, stuns and strong deaths driven by an accumulated
// reaction damage; weak points and armoured parts; kill statistics and the
// player's power meter; the victim's side of the player's counters; evading,
// reloading, strafing while attacking and shooting at destructibles near the
// target; head tracking; and the level's "player is targeted" flag.
//
// Tables: a variant class keeps its own mode and state tables (modes from
// MODE_FIRST_VARIANT, states from STATE_FIRST_VARIANT) with a hierarchy node
// whose parent is CBadguy::m_ModeHierarchy / m_StateHierarchy, and returns
// them from ModeTable/ModeHierarchy/StateTable/StateHierarchy. A lookup by id
// or name walks the most derived table first and then each parent in turn;
// the first row that matches wins, so a variant may list an inherited id to
// replace its row. Every table ends with an id-0 row.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AITimer.h"
#include "ai/CoverUsingEnemyAI.h"
#include "base/safe_ptr.h"

#include <new>

class CCorvaneStats;
class CDamageInfo;
class CPlayer;

class CBadguy : public CCoverUsingEnemyAI
{
public:
    enum eMode : s32
    {
        MODE_STRAFE_LEFT      = 68,
        MODE_STRAFE_RIGHT     = 69,
        MODE_BACK_PEDAL       = 70,
        MODE_REACTION_WEAK    = 71,
        MODE_REACTION_STRONG  = 72,
        MODE_REACTION_RECOVER = 73,
        MODE_STUN_ENTRY       = 74,
        MODE_STUNNED          = 75,
        MODE_STUN_RECOVERY    = 76,
        MODE_STRONG_DEATH     = 77,
        MODE_PRONE            = 78,
        MODE_REACTION_PRONE   = 79,
        MODE_PRONE_DEATH      = 80,
        MODE_RELOAD           = 81,
        MODE_MARRICK_COUNTER  = 82,
        MODE_TARROW_COUNTER   = 83,
        MODE_FIRST_VOICE      = 84, // 84-111: voice cues, entered by name only
        MODE_LAST_VOICE       = 111,
        MODE_FIRST_VARIANT    = 112, // a variant's own modes
    };
    enum eState : s32
    {
        STATE_RELOAD        = 15,
        STATE_FIRST_VARIANT = 16, // a variant's own states
    };
    enum eEvadeDirection : s32
    {
        EVADE_NONE     = 0,
        EVADE_LEFT     = 1,
        EVADE_RIGHT    = 2,
        EVADE_FORWARD  = 4,
        EVADE_BACKWARD = 8,
    };
    enum : s32
    {
        TYPE_FLAG_PLAYER = 0x8, // of an actor's type flags
    };
    enum
    {
        BONE_HEAD   = 1, // head tracking
        BONE_FLINCH = 2,
    };
    static constexpr float kReactionDecay     = 15.0f;      // per second
    static constexpr float kHeadTrackLimit    = 0.7853982f; // 45 degrees
    static constexpr float kCounterPull       = 0.2f;       // per frame
    static constexpr float kFlinchAmplitude   = 0.2617994f; // 15 degrees
    static constexpr float kStrongDeathProneT = 0.25f;      // seconds in ReactionStrong
    static constexpr float kCoverLookAhead    = 20.0f;      // along the marker without a target

    CBadguy();
    ~CBadguy() override;

    // Null when memory runs out.
    static CActor* Make() { return new (std::nothrow) CBadguy; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCoverUsingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides, in slot order ---------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    void    HandleModeChange(const char* previousModeName) override;
    int     StateCount() const override { return CCoverUsingEnemyAI::StateCount() + 1; }
    void    SelectDeathMode() override;
    bool    CanBeTakenHostage(const CActor& taker) const override;
    void    TakeHostage(CActor* taker) override;
    void    ExitHostageState() override;
    void    AcquiredNewTarget() override;
    void    AcquiredNewThreat() override;
    void    AttackMoveToDestination(float dt) override;
    bool    RequestAttackToken(int flag) override;
    vector3 TargetAimAtPosition() override;
    void    AdvanceAttackPauseState(float dt) override;

    // ---- Its own operations, in slot order ------------------------------------------------
    virtual bool            IsProne() const;
    virtual bool            IsStunned() const;
    virtual bool            IsEvading() const { return false; }
    virtual void            HandleArmorDestroyed() {}
    virtual void            SetDestructibleTarget(CActor* target);
    virtual void            DoDamageReaction(CDamageInfo& info, float yaw);
    virtual void            HandleWeakpointHit() {}
    virtual void            HandleArmorHit() {}
    virtual void            ReloadWeapon();
    virtual int             GetReloadMode() const { return MODE_RELOAD; }
    virtual eEvadeDirection GetBestEvadeDirection() const;
    virtual bool            CanEvade() const;
    virtual void            SetupReactionMode();
    virtual void            AdvanceReactionMode(float dt);
    virtual void            ExitReactionMode();
    virtual void            SetupCounterMode();
    virtual void            AdvanceCounterMode(float dt);
    virtual void            ExitCounterMode();
    virtual void            SetupStunMode();
    virtual void            AdvanceStunMode(float dt);
    virtual void            ExitStunMode();
    virtual void            SetupReloadMode();
    virtual void            AdvanceReloadMode(float dt);
    virtual void            ExitReloadMode();
    virtual void            SetupEvadeMode();
    virtual void            AdvanceEvadeMode(float dt);
    virtual void            ExitEvadeMode();
    virtual void            AdvanceStrongDeathMode(float dt);
    virtual void            SetupReloadState();
    virtual void            AdvanceReloadState(float dt);
    virtual void            ExitReloadState();
    virtual int             DetectDestructibleTargets();

    // ---- Non-virtual operations ---------------------------------------------------------------
    void UpdateReactionDamage(float dt);
    // The counter window against this enemy is open; 1: the next mode change
    // of this enemy closes it. Kept inline: the counter events call it.
    void HandleCounterOpportunity(int endsOnModeChange)
    {
        m_CounterOpportunity      = 1;
        m_CounterEndsOnModeChange = endsOnModeChange ? 1 : 0;
    }
    void HandleCounterCancel()
    {
        m_CounterOpportunity      = 0;
        m_CounterEndsOnModeChange = 0;
    }
    // Called by the countering player after it set m_CounterPartner.
    void SetIntoCounterMode(const char* modeName);
    int  CanEvadeDirection(eEvadeDirection direction) const { return m_EvadeDirections & direction; }
    // The defaults of every member below (and the two timers registered).
    void Init();

    // ---- Table functions: each calls the actor's virtual of that name ----------------------
    static void ReactionSetup(CActor& actor);
    static void ReactionAdvance(CActor& actor, float dt);
    static void ReactionExit(CActor& actor);
    static void CounterSetup(CActor& actor);
    static void CounterAdvance(CActor& actor, float dt);
    static void CounterExit(CActor& actor);
    static void StunSetup(CActor& actor);
    static void StunAdvance(CActor& actor, float dt);
    static void StunExit(CActor& actor);
    static void ReloadSetup(CActor& actor);
    static void ReloadAdvance(CActor& actor, float dt);
    static void ReloadExit(CActor& actor);
    static void EvadeSetup(CActor& actor);
    static void EvadeAdvance(CActor& actor, float dt);
    static void EvadeExit(CActor& actor);
    static void StrongDeathAdvance(CActor& actor, float dt);
    static void ReloadStateSetup(CActor& actor);
    static void ReloadStateAdvance(CActor& actor, float dt);
    static void ReloadStateExit(CActor& actor);
    static int  TaskDetectDestructibleTargets(CActor& actor);

    // ---- Members, in declaration order -------------------------------------------------------
    safe_ptr<CActor> m_CounterPartner;      // the player countering this enemy
    safe_ptr<CActor> m_DestructibleTarget;  // chosen near the target
    x_std::string    m_BossMeterTexture;    // "BMTx"
    x_std::string    m_BossMeterRedTexture; // "BMRT"
    CAITimer         m_StunTimer;
    CAITimer         m_EvadeTimer;
    vector3          m_CounterOffset{0.0f, 0.0f, 0.0f}; // a variant's own counter modes
    s32              m_StateBeforeReload       = 0;
    s32              m_StateBeforeAttackPause  = 0;
    s32              m_ReloadMode              = MODE_RELOAD;
    f32              m_DamageYaw               = 0.0f; // radians
    f32              m_CounterYaw              = 0.0f; // from the partner to this enemy
    f32              m_ReactionDamage          = 0.0f;
    f32              m_StrongReactionThreshold = 40.0f; // "RDTh"
    f32              m_WeakpointMultiplier     = 1.0f;  // "Weak"
    f32              m_StunThreshold           = 20.0f; // "SDTh"
    f32              m_StunDuration            = 2.0f;  // "StDr", seconds
    f32              m_Armor                   = 0.0f;
    f32              m_InitialArmor            = 0.0f;  // "Armr"
    f32              m_EvadeInterval           = 0.5f;  // "EMTm", seconds
    f32              m_MeleeDamageMultiplier   = 1.0f;  // "MDMu"
    f32              m_ArmorDamageMultiplier   = 0.25f; // "ArMu"
    s32              m_EvadeDirections         = 0;     // "Evad", eEvadeDirection bits
    s8               m_PowerForKill            = 4;     // "SpMe"
    s8               m_PowerForCounterKill     = 4;     // "SMCt"
    s8               m_PowerForMeleeKill       = 4;     // "SMMe"
    s8               m_PowerForSpecialKill     = 4;     // "SMEn"
    u8               m_WeakReactionChance      = 100;   // "WRCh", percent
    s32              m_LastDamageKind          = 0;
    s32              m_CounterOpportunity      = 0;
    s32              m_CounterEndsOnModeChange = 0;
    s32              m_ReloadFullClip          = 1; // "Clip"
    s32              m_AimAtDestructibleHead   = 0;
    s32              m_HostageCounted          = 0;
    s32              m_HeadTracking            = 0;

    // Where the two common counter modes place the enemy from its partner.
    static vector3 m_MarrickCounterOffset;
    static vector3 m_TarrowCounterOffset;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    // ---- Shared by the enemy's source files ---------------------------------------------------
    // The game's statistics; null outside a game.
    static CCorvaneStats* Stats();
    // The level's first player; null without one.
    CPlayer* LevelPlayer() const;
    // The current mode's id, 0 without one; the variants call it by the
    // cover-using AI's name.
    int  BadguyModeId() const;
    int  CurrentModeId() const { return BadguyModeId(); }
    bool CurrentModeHasFlags(u32 flags) const;
    // The flinch on the flinch bone shared by a hit without reaction.
    void Flinch();
    // yaw moves the fraction of the way to the goal, the shorter way round.
    void TurnYawToward(float goal, float fraction);

    // ---- Shared by the faction enemies ---------------------------------------------------------
    // Which states let a newly seen target break off an uninterrupted state
    // (with the break-off switch set).
    enum eBreakOff : s32
    {
        BREAK_OFF_NEVER            = 0,
        BREAK_OFF_GOTO             = 1,
        BREAK_OFF_GOTO_OR_SHOOT_AT = 2,
    };
    // False when an uninterrupted state keeps a new target (or threat) out.
    bool MayTakeNewTarget(eBreakOff breakOff) const;
    // A variant's answer to a new target: the common enemy's, then its own
    // state and cover request. False, and nothing done, when the state keeps
    // the target out.
    bool TakeNewTarget(eBreakOff breakOff, int state, int coverRequest);
    // The reload mode for the cover idle the enemy plays (52, 57, 62), else
    // the common enemy's.
    int CoverReloadMode(int duckReload, int leftReload, int rightReload) const;
    // The attack movement once a target is off to the side: walk on while
    // it lies ahead, else strafe (the two modes given) or back-pedal, facing
    // it.
    void StrafeMoveToDestination(float dt, const CActor& target, int strafeLeft, int strafeRight);
    // In a cover idle: turn to the live sight target and rate the cover
    // against it; without one, look out along the marker (COVER_STEP_OUT).
    int FaceFromCover(float dt);
    // The reload's refill: the whole clip ("Clip") or one round.
    void RefillClip();
    // Ends of animations: refill and idle; idle.
    void FinishReloadToIdle();
    void FinishToIdle();
};
