// The Pinder militia: a fighter that, when its target first comes near, may
// charge it, take a melee position close to it and strike from there, and
// that throws the player with its second attack.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CPinderMilitia : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_COUNTER_ATTACK = 112,
        MODE_COUNTER        = 113,
        MODE_THROW          = 114,
        MODE_CHARGE         = 115,
        MODE_THIRD_ATTACK   = 49,
    };
    enum eState : s32
    {
        STATE_CHARGE_AT = 16,
    };
    static constexpr float kChargeCheckPause = 10.0f; // seconds between charge checks
    static constexpr float kChargeTime       = 8.0f;  // longest charge
    static constexpr float kMeleeDistance    = 0.75f;
    static constexpr float kMeleeReach2      = 0.707f;

    CPinderMilitia();
    ~CPinderMilitia() override;

    static CActor* Make() { return new (std::nothrow) CPinderMilitia; }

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
    void SelectDeathMode() override;
    void DoInfrequentUpdate(float dt) override;
    void SetIntoMovementMode() override;
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    void Shoot() override;
    void AdvanceAttackState(float dt) override;
    bool ShouldShoot() override;

    // ---- Its own operations, in slot order -------------------------------------------------
    virtual void SetupThrowMode();
    virtual void AdvanceThrowMode(float dt);
    virtual void ExitThrowMode() {}
    virtual void SetupChargeAtState();
    virtual void AdvanceChargeAtState(float dt);
    virtual void ExitChargeAtState();

    // ---- Members, in declaration order ------------------------------------------------------
    f32 m_ChargeRadius       = 7.0f; // "ChRd"
    f32 m_ChargeCheckTime    = 0.0f;
    u8  m_ChargeChance       = 50; // "ChCh", percent
    s8  m_MeleePosition      = -1;
    s32 m_ChargeCheckPending = 0;
    s32 m_ReadyToStrike      = 0;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();

private:
    void EndBlow();
};
