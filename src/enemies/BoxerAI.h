// The fist fighter of the boxing levels. Two boxers paired by a hey fight
// each other: one only does the actions its link events give it (the
// player's), the other decides for itself every frame. Both share the
// animation modes (punch combos, kick, counter punch, block, grab and hold,
// reactions, knock-out, get-ups, taunts) and the rules for damage, combos,
// counters and grabs. The player's boxer builds the boxing HUD for the
// level's boxing camera, places the microphone there and lights the boxers
// with the level's key and rim lights.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AITimer.h"
#include "ai/BaseAI.h"
#include "base/safe_ptr.h"
#include "base/x_string.h"

#include <new>

class CBoxerHUD;
class CMicrophone;

// Control runs on two levels: a state from eState says who decides for the boxer, and a mode from
// eMode says what its body is doing. Each level has its own table, whose rows reach the boxer
// through the static entries below, and those call the virtual Setup, Advance and Exit operations.
// MainState picks the state a boxer belongs in, so the player's boxer and the AI's share one class
// and one set of modes.
class CBoxerAI : public CBaseAI
{
public:
    // The actions as the link events number them.
    enum eBoxerAction : s32
    {
        // The link events carry these numbers, so renumbering an action changes what existing
        // level data asks for.
        ACTION_IDLE          = 0,
        ACTION_MOVE_FORWARD  = 1,
        ACTION_MOVE_BACKWARD = 2,
        ACTION_MOVE_LEFT     = 3,
        ACTION_MOVE_RIGHT    = 4,
        ACTION_BLOCK         = 5,
        ACTION_PUNCH         = 6,
        ACTION_GRAB          = 7,
        ACTION_COUNTER       = 8,
        ACTION_STOP_BLOCK    = 9,
        ACTION_KICK          = 10,
        // Bounds of the range, not further actions: they repeat the values of ACTION_IDLE and
        // ACTION_KICK. A new action at the end has to move ACTION_LAST with it.
        ACTION_FIRST         = 0,
        ACTION_LAST          = 10,
    };
    enum eMode : s32
    {
        MODE_IDLE               = 1,
        MODE_IDLE_ALT           = 2,
        MODE_MOVE_FORWARD       = 3,
        MODE_MOVE_BACKWARD      = 4,
        MODE_MOVE_LEFT          = 5,
        MODE_MOVE_RIGHT         = 6,
        MODE_ATTACK1            = 7,
        MODE_ATTACK2            = 8,
        MODE_ATTACK3            = 9,
        MODE_KICK1              = 10,
        MODE_ATTACK_COUNTER     = 11,
        MODE_COUNTER            = 12,
        MODE_COUNTERED          = 13,
        MODE_REACTION1          = 14,
        MODE_REACTION2          = 15,
        MODE_REACTION3          = 16,
        MODE_REACTION_KICK1     = 17,
        MODE_COUNTERED_REACTION = 18,
        MODE_WAIT_TO_GET_UP     = 19,
        MODE_GET_UP             = 20,
        MODE_GET_UP_STOMACH     = 21,
        MODE_KNOCKED_OUT        = 22,
        MODE_GRAB_ATTEMPT       = 23,
        MODE_GRAB_SUCCESSFUL    = 24,
        MODE_GRAB_HOLD          = 25,
        MODE_GRABBED            = 26,
        MODE_GRAB_ATTACK        = 27,
        MODE_GRAB_ATTACK2       = 28,
        MODE_GRAB_BREAK         = 29,
        MODE_REACTION_GRAB      = 30,
        MODE_REACTION_GRAB2     = 31,
        MODE_BLOCK              = 32,
        MODE_REACTION_BLOCK     = 33,
        MODE_TAUNT              = 34,
        MODE_CELEBRATION        = 35,
        MODE_SPECIAL1           = 36,
        // Only the ends of the special range are named; 37 to 43 lie between them and are taken,
        // so a new mode cannot use those numbers.
        MODE_SPECIAL9           = 44,
        // The flags fill bits 30 down to 23, far above the largest mode number, 44, so a number
        // and a flag can never be confused. Bit 31 stays clear because the enum is signed.
        MODE_FLAG_IDLE          = 0x40000000,
        MODE_FLAG_MOVING        = 0x20000000,
        MODE_FLAG_ATTACKING     = 0x10000000,
        MODE_FLAG_HIT_REACTION  = 0x08000000,
        MODE_FLAG_GRAB          = 0x04000000,
        MODE_FLAG_BLOCKING      = 0x02000000,
        MODE_FLAG_NO_TURNING    = 0x01000000,
        MODE_FLAG_GETTING_UP    = 0x00800000,
    };
    enum eState : s32
    {
        STATE_CONTROLLED = 1,
        STATE_BOXER_AI   = 2,
        STATE_TAUNT      = 3,
        // The one state without Setup, Advance and Exit operations of its own in this class.
        STATE_DO_NOTHING = 4,
    };
    enum : u32
    {
        PUBLIC_CHARACTER = 0x10000, // added at set-up, as by the other characters
    };

    CBoxerAI();
    ~CBoxerAI() override;

    // Gives null when memory runs out, since the nothrow form of new does not throw; the caller
    // has to test the result.
    static CActor* Make() { return new (std::nothrow) CBoxerAI; }

    // Holds the address of the parent's record, which chains the classes for run-time type checks.
    // Being an inline static, it is one object across the whole program, so its address can stand
    // for the class.
    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- The actor's and the AI's operations --------------------------------
    void Update(float dt) override;
    void Render() override;
    void HandleEndOfAnimation() override;
    void HandleHey(CActor& sender, CActor* other, const char* text, float value) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    void  HandleModeChange(const char* previousModeName) override;
    void  GetAnimationTransitionInfo(int fromMode, int toMode, CMesh::eBlendType& blend, float& blendTime,
                                     unsigned int& flags) const override;
    char* Summarize(char* buffer, int size, int compact) const override;
    // Has to agree with eState, which runs from 1 to 4; a fifth state means raising this as well
    // as adding its row.
    int   StateCount() const override { return 4; }
    void  TurnAI(float angle, float dt) override;

    // ---- The boxer's own operations, in slot order ------------------------------
    virtual void SetupIdleMode() {}
    // The order of these virtuals fixes their slots, so one inserted in the middle shifts all that
    // follow. Operations with an empty body are hooks a derived class may fill without touching
    // the tables.
    virtual void AdvanceIdleMode(float dt);
    // This and ExitCounteredMode are the two exits that are not empty here; the other groups leave
    // without any clean-up of their own.
    virtual void ExitIdleMode();
    virtual void SetupMoveMode() {}
    virtual void AdvanceMoveMode(float) {}
    virtual void ExitMoveMode() {}
    virtual void SetupAttackMode();
    virtual void AdvanceAttackMode(float dt);
    // Being empty, it resets nothing: m_HitLanded and the queued punches keep their values when an
    // attack is left through this hook.
    virtual void ExitAttackMode() {}
    virtual void SetupReactionMode();
    virtual void AdvanceReactionMode(float dt);
    virtual void ExitReactionMode() {}
    virtual void SetupBlockMode();
    virtual void AdvanceBlockMode(float dt);
    virtual void ExitBlockMode() {}
    virtual void SetupCounterMode() {}
    virtual void AdvanceCounterMode(float dt);
    virtual void ExitCounterMode() {}
    virtual void SetupCounteredMode() {}
    virtual void AdvanceCounteredMode(float dt);
    virtual void ExitCounteredMode();
    virtual void SetupGrabMode() {}
    virtual void AdvanceGrabMode(float dt);
    virtual void ExitGrabMode() {}
    virtual void SetupGrabbedMode() {}
    virtual void AdvanceGrabbedMode(float dt);
    virtual void ExitGrabbedMode() {}
    virtual void SetupControlledState() {}
    // State operations have the same three-part shape as mode operations, but they run beside the
    // mode, not in place of it: a boxer has a current state and a current mode at once.
    virtual void AdvanceControlledState(float dt);
    virtual void ExitControlledState() {}
    virtual void SetupBoxerAIState();
    virtual void AdvanceBoxerAIState(float dt);
    virtual void ExitBoxerAIState() {}
    virtual void SetupTauntState();
    virtual void AdvanceTauntState(float dt);
    virtual void ExitTauntState() {}

    // The rows' entries: each forwards to the operation of its group.
    static void IdleSetup(CActor& a);
    static void IdleAdvance(CActor& a, float dt);
    static void IdleExit(CActor& a);
    static void MoveSetup(CActor& a);
    static void MoveAdvance(CActor& a, float dt);
    static void MoveExit(CActor& a);
    static void AttackSetup(CActor& a);
    static void AttackAdvance(CActor& a, float dt);
    static void AttackExit(CActor& a);
    static void ReactionSetup(CActor& a);
    static void ReactionAdvance(CActor& a, float dt);
    static void ReactionExit(CActor& a);
    static void BlockSetup(CActor& a);
    static void BlockAdvance(CActor& a, float dt);
    static void BlockExit(CActor& a);
    static void CounterSetup(CActor& a);
    static void CounterAdvance(CActor& a, float dt);
    static void CounterExit(CActor& a);
    static void CounteredSetup(CActor& a);
    static void CounteredAdvance(CActor& a, float dt);
    static void CounteredExit(CActor& a);
    static void GrabSetup(CActor& a);
    static void GrabAdvance(CActor& a, float dt);
    static void GrabExit(CActor& a);
    static void GrabbedSetup(CActor& a);
    static void GrabbedAdvance(CActor& a, float dt);
    static void GrabbedExit(CActor& a);
    static void ControlledStateSetup(CActor& a);
    static void ControlledStateAdvance(CActor& a, float dt);
    static void ControlledStateExit(CActor& a);
    static void BoxerAIStateSetup(CActor& a);
    static void BoxerAIStateAdvance(CActor& a, float dt);
    static void BoxerAIStateExit(CActor& a);
    static void TauntStateSetup(CActor& a);
    static void TauntStateAdvance(CActor& a, float dt);
    static void TauntStateExit(CActor& a);

    // ---- Actions, opponent and HUD ------------------------------------------------
    // 11 and above do nothing.
    void DoBoxerAction(eBoxerAction action);
    // Accepts null, which leaves the boxer without an opponent. The link is one way: the other
    // boxer has to be given its own.
    void SetOpponent(CBoxerAI* opponent) { m_Opponent = opponent; }
    // Goes through the type check, so a linked actor that is not a boxer counts as no opponent.
    // Ask this before relying on DistanceFromOpponent, whose 0 for a missing opponent would
    // otherwise read as standing very close.
    bool HasOpponent() const { return GetOpponent() != nullptr; }
    // The opponent when it is a boxer, else null.
    CBoxerAI* Opponent() const;
    CBoxerAI* GetOpponent() const { return Opponent(); }
    // Squared and on the ground plane; 0 without an opponent.
    float DistanceFromOpponent() const;
    // The linked HUD when it is a boxing HUD, else null.
    CBoxerHUD* HUD() const;
    // The HUD copies both values when the boxer is linked to it, so they must be final by then; a
    // later change shows only after linking again.
    void       GetTextureRanges(float& minimum, float& maximum) const
    {
        minimum = m_HealthRangeMin;
        maximum = m_HealthRangeMax;
    }

    // ---- Counters, blocks, grabs ----------------------------------------------------
    void HandleCounterOpportunity();
    void HandleCounterCancel();
    void HandleBlockOpportunity();
    // A latch, not a counter: a second hit leaves it at 1 until something clears it.
    void HandleSuccessfulAttack() { m_HitLanded = 1; }
    void SetIntoCounteredMode();
    void SetIntoGrabbedMode();
    void AttemptAttack(eBoxerAction action);
    void AttemptGrab();
    void HoldPosition();
    void UpdateLights(int on);
    void SetMicrophoneOrientation(CMicrophone* microphone);

    // These queries test flags, not mode numbers, so a whole group of modes can answer to one of
    // them, and a new mode joins by carrying the flag. One mode may also answer yes to several.
    bool IsBlocking() const { return HasAnyModeFlags(MODE_FLAG_BLOCKING); }
    bool IsAttacking() const { return HasAnyModeFlags(MODE_FLAG_ATTACKING); }
    bool IsGrabbing() const { return HasAnyModeFlags(MODE_FLAG_GRAB); }
    bool IsGettingUp() const { return HasAnyModeFlags(MODE_FLAG_GETTING_UP); }
    bool IsIdling() const { return HasAnyModeFlags(MODE_FLAG_IDLE); }
    bool IsMoving() const { return HasAnyModeFlags(MODE_FLAG_MOVING); }
    int  CurrentMode() const;
    // Seconds in the current mode.
    float TimeInMode() const;
    // State 1 for the player's boxer, 2 for the AI's.
    int MainState() const { return m_PlayerControlled ? STATE_CONTROLLED : STATE_BOXER_AI; }

    void Init();

    // ---- Members, in order ---------------------------------------------------------
    safe_ptr<CActor> m_Opponent;
    safe_ptr<CActor> m_BoxingCamera;
    safe_ptr<CActor> m_HUD;
    CAITimer         m_BlockTimer;
    CAITimer         m_MoveDelayTimer;
    CAITimer         m_AttackTimer;
    CAITimer         m_BreakFreeTimer;
    CAITimer         m_GrabTimer;
    x_std::string    m_SummaryText;
    // The HUD reads both texture names once, when it loads its sprites, so they have to be set
    // before that.
    x_std::string    m_HealthTexture;             // "HlTx"
    x_std::string    m_HealthRedTexture;          // "HlRT"
    f32              m_HealthRangeMin     = 0.0f; // "HlMn": red-fill scale at full health
    f32              m_HealthRangeMax     = 1.0f; // "HlMx": at none
    f32              m_BlendTime          = 0.133f;
    // A percentage kept in a byte, so the type itself would let values above 100 through.
    u8               m_BlockChance        = 50; // "IBCh", percent
    u8               m_AttackBlockChance  = 70; // "ABCh"
    // The Min and Max fields from here on come in pairs. Nothing in their declarations keeps them
    // in order, so when changing one, check that Min stays at or below Max.
    f32              m_BlockTimeMin       = 0.6f;
    f32              m_BlockTimeMax       = 1.2f;
    s32              m_ApproachState      = 0; // 0 in range, 1 closing in
    f32              m_InitialAttackMin   = 0.5f;
    f32              m_InitialAttackMax   = 1.1f;
    f32              m_FollowUpMin        = 0.2f;
    f32              m_FollowUpMax        = 1.5f;
    u8               m_ComboChance        = 33;
    u8               m_CounterChance      = 33;
    s32              m_PunishBlock        = 0;
    f32              m_KnockBackVelocity  = 5.0f;
    f32              m_MoveDelay          = 1.25f;
    f32              m_CounteredYaw       = 0.0f;
    // Compare it with a squared distance: 2.25 stands for a reach of 1.5 units.
    f32              m_GrabRange          = 2.25f; // squared
    f32              m_GrabbedYaw         = 0.0f;
    u8               m_GrabHits           = 0;
    f32              m_BreakFreeMin       = 6.0f;
    f32              m_BreakFreeMax       = 8.0f;
    // Counted in frames, while m_GrabRecoveryTime below is a float time; the byte limits it to
    // 255.
    u8               m_GrabRecoveryFrames = 81;
    f32              m_GrabRecoveryTime   = 0.0f;
    u8               m_GrabChance         = 50;
    f32              m_GrabDelayMin       = 0.75f;
    f32              m_GrabDelayMax       = 1.2f;
    s32              m_GrabTimerArmed     = 0;
    // Zero makes an AI boxer, anything else the player's; MainState turns it into the state.
    s32              m_PlayerControlled   = 0; // "Play"
    s32              m_SecondPunchQueued  = 0;
    s32              m_ThirdPunchQueued   = 0;
    s32              m_HitLanded          = 0;
    s32              m_TauntBackedOff     = 0;
    s32              m_CounterOffered     = 0;
    s32              m_CounterAvailable   = 0;
    s32              m_GrabConnected      = 0;
    s32              m_Celebrated         = 0;
    f32              m_SavedShadowValue   = 0.0f;

    // The array sizes are left open here, so sizeof on these tables works only after their
    // definitions.
    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    // Uses the same row type as the mode table, which is why the state entries have the same
    // signatures as the mode entries.
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    // Distances here are squares, which saves a root: 4.0 is 2 units, 2.9929 is 1.73 and 1.69 is
    // 1.3. To move a limit, square the new distance first.
    static constexpr float TOO_FAR_BLOCK_DISTANCE = 4.0f;
    static constexpr float TOO_FAR_DISTANCE       = 2.9929f;
    static constexpr float OK_DISTANCE            = 1.69f;
    // In radians, pi divided by 6.
    static constexpr float ATTACK_CONE            = 0.5235988f; // 30 degrees
    static constexpr float BOXER_SHADOW_VALUE     = 9.0f;
    // m_BlendTime starts from its own literal of the same value, so changing this constant alone
    // does not change that start value.
    static constexpr float DEFAULT_BLEND_TIME     = 0.133f;
};
