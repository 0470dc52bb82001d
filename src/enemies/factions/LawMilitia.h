// The law militia: the law faction's melee fighter. It yells "Freeze" on
// first sight, then surrounds its target at one of the melee positions the
// attack mediator hands out, or hangs back at a distance while four are held
// by others; at its position it strikes with a swing, a combo or a blow at a
// knocked-down player. Shot at, it may freak out for a few seconds.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AITimer.h"
#include "enemies/common/Badguy.h"
#include "enemies/factions/MeleeSurround.h"

#include <new>

class CLawMilitia : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_FREEZE             = 112,
        MODE_FREAK_OUT          = 113,
        MODE_ATTACK_SWING       = 114,
        MODE_ATTACK_COMBO       = 115,
        MODE_ATTACK_GROUND      = 116,
        MODE_COUNTER_DEATH      = 117,
        MODE_REACTION_WEAKPOINT = 118,
    };
    enum eState : s32
    {
        STATE_SURROUND  = 16,
        STATE_FREAK_OUT = 17,
    };
    enum
    {
        SURROUND_LIMIT = 4, // melee positions held before the rest hang back
    };
    // Surround phases (the distances are the shared surround's).
    enum : s32
    {
        PHASE_APPROACH    = MeleeSurround::PHASE_APPROACH,
        PHASE_IN_POSITION = MeleeSurround::PHASE_AT_SLOT,
        PHASE_HOLDING     = MeleeSurround::PHASE_HOLD_OFF,
        PHASE_BACKING_OFF = MeleeSurround::PHASE_BACK_OFF,
    };
    static constexpr float kPlainMoveRange2 = 64.0f; // beyond 8 units no strafing

    CLawMilitia();
    ~CLawMilitia() override;

    static CActor* Make() { return new (std::nothrow) CLawMilitia; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void Setup() override;
    void Begin() override;
    void Reset() override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return CBadguy::StateCount() + 2; }
    void HandleBeingShotAt(const CActor& shooter) override;
    void DoInfrequentUpdate(float dt) override;
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    void AcquiredNewThreat() override;
    void Shoot() override;
    void AttackMoveToDestination(float dt) override;
    bool ShouldShoot() override;
    void HandleWeakpointHit() override;

    // ---- Its own operations, in slot order ---------------------------------------------
    virtual void SetupSurroundState();
    virtual void AdvanceSurroundState(float dt);
    virtual void ExitSurroundState();
    virtual void SetupFreakOutState();
    virtual void AdvanceFreakOutState(float dt);
    virtual void ExitFreakOutState();

    // ---- Members, in declaration order -----------------------------------------------------
    CAITimer m_FreakOutTimer;
    s32      m_StateBeforeFreakOut = 0;
    f32      m_FreakOutDuration    = 3.0f; // "FrDr", seconds
    f32      m_FreakOutRecharge    = 5.0f; // "FrRC", seconds
    u8       m_ComboChance         = 30;   // "Comb", percent
    s8       m_MeleeSlot           = -1;
    s32      m_ReadyToStrike       = 0;
    s32      m_YellOnSight         = 1; // "Yell"
    s32      m_YellPending         = 0;
    s32      m_FreakOutOnLoss      = 1; // "FrLO"
    s32      m_FreakOutWhenShot    = 1; // "FrSh"
    s32      m_FreakOutOnce        = 0; // "FrOn"
    s32      m_HasFreakedOut       = 0;
    s32      m_IgnoreSurroundLimit = 0; // "IgSt"
    s32      m_DetectThreatSource  = 1; // "DtTh"
    s32      m_SurroundPhase       = PHASE_APPROACH;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();
};
