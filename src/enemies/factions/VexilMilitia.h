// The Vexil militia: a melee fighter that surrounds its target. It takes one
// of the free melee positions around the target and strikes from there or,
// when three others already crowd the target, circles at a distance; it
// charges when badly hurt and taunts after it has hurt the player. It wears
// random head accessories.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"
#include "enemies/factions/MeleeSurround.h"

#include <new>

class CVexilMilitia : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_ATTACK_SWING  = 112,
        MODE_ATTACK_CHARGE = 113,
        MODE_ATTACK_KICK   = 114,
        MODE_TAUNT         = 115,
        MODE_COUNTER       = 116,
    };
    enum eState : s32
    {
        STATE_SURROUND = 16,
    };
    // Surround phases (the distances are the shared surround's).
    enum eSurroundPhase : s32
    {
        PHASE_APPROACH = MeleeSurround::PHASE_APPROACH,
        PHASE_AT_SLOT  = MeleeSurround::PHASE_AT_SLOT,
        PHASE_HOLD_OFF = MeleeSurround::PHASE_HOLD_OFF,
        PHASE_BACK_OFF = MeleeSurround::PHASE_BACK_OFF,
    };
    static constexpr float kFarMove2 = 64.0f; // beyond 8 units: plain movement
    static constexpr int   kCrowded  = 3;     // melee positions held around a target

    CVexilMilitia();
    ~CVexilMilitia() override;

    static CActor* Make() { return new (std::nothrow) CVexilMilitia; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides ------------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return CBadguy::StateCount() + 1; }
    void HandleNotificationOfDamage(const CBaseAI& victim, const CDamageInfo& info) override;
    void HandleBeingShotAt(const CActor& shooter) override;
    void DoInfrequentUpdate(float dt) override;
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    void AcquiredNewThreat() override;
    void Shoot() override;
    void AttackMoveToDestination(float dt) override;
    bool ShouldShoot() override;
    void DoDamageReaction(CDamageInfo& info, float yaw) override;

    // ---- Its own operations, in slot order -------------------------------------------------
    virtual void SetupTauntMode();
    virtual void AdvanceTauntMode(float dt);
    virtual void ExitTauntMode();
    virtual void SetupSurroundState();
    virtual void AdvanceSurroundState(float dt);
    virtual void ExitSurroundState() {}

    // ---- Members, in declaration order ------------------------------------------------------
    CAITimer m_TauntTimer;
    s32      m_ChargeHealth   = 30;
    u8       m_ChargeChance   = 30; // "Chrg", percent
    s8       m_MeleePosition  = -1; // 0-7; -1 none
    s32      m_ReadyToStrike  = 0;
    s32      m_TauntWanted    = 0;
    s32      m_NoAccessories  = 0; // "NoAc"
    s32      m_IgnoreCrowding = 0; // "IgSt"
    s32      m_DetectPlayer   = 1; // "DtTh"
    s32      m_SurroundPhase  = PHASE_APPROACH;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();
};
