// The Pinder guard: one of a group led by a guard group controller. One
// guard at a time charges the player and fires an aimed shot at close
// range, then returns to cover, while the others give covering fire from
// their cover spots; the guards share their damage, and the share never
// takes one below 5 health.
#pragma once

#include "actors/ActorMode.h"
#include "base/CInlineGlobalLister.h"
#include "enemies/common/Badguy.h"

#include <new>

class CBikiniGroupController;

class CPinderGuard : public CBadguy, public CInlineGlobalLister<CPinderGuard>
{
public:
    enum eMode : s32
    {
        MODE_COUNTER_DEATH     = 112,
        MODE_COVER_WALL_RELOAD = 113,
        MODE_COVER_DUCK_RELOAD = 114,
        MODE_JUMP              = 115,
        MODE_PRE_AIM           = 116,
        MODE_AIMED_ATTACK      = 117,
        MODE_POST_AIM          = 118,
    };
    enum eGuardState : s32
    {
        STATE_CHARGE_AT       = 16,
        STATE_RETURN_TO_COVER = 17,
    };
    static constexpr float kBeatenHealth = 5.0f;
    static constexpr float kChargeStop2  = 25.0f; // 5 units
    static constexpr float kBackInCover2 = 4.0f;  // 2 units from the marker

    CPinderGuard();
    ~CPinderGuard() override;

    static CActor* Make() { return new (std::nothrow) CPinderGuard; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Two layers keep instance lists; this class's own.
    using CInlineGlobalLister<CPinderGuard>::Front;
    using CInlineGlobalLister<CPinderGuard>::NextListed;

    // ---- Overrides ------------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    void HandleHey(CActor& from, CActor* other, const char* text, float value) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void HandleDeath() override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return CBadguy::StateCount() + 2; }
    void DoInfrequentUpdate(float dt) override;
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    void AdvanceAttackMode(float dt) override;
    void AdvanceCoverDuckIdle(float dt) override;
    void AdvanceCoverIdle(float dt) override;
    int  GetReloadMode() const override;

    // ---- Its own operations, in slot order -------------------------------------------------
    virtual void SetupChargeAtState();
    virtual void AdvanceChargeAtState(float dt);
    virtual void ExitChargeAtState() {}
    virtual void SetupReturnToCoverState();
    virtual void AdvanceReturnToCoverState(float dt);
    virtual void ExitReturnToCoverState() {}

    void                    SetGroupController(CBikiniGroupController* controller);
    CBikiniGroupController* GroupController() const;
    // Another guard's share of damage: never below 5 health, nothing to a dead guard.
    void ReduceHealth(float amount);

    // ---- Members, in declaration order ------------------------------------------------------
    safe_ptr<CActor> m_GroupController;
    f32              m_ChargeStopDistance = kChargeStop2; // squared, across the ground
    s32              m_ChargeInRange      = 0;
    s32              m_Beaten             = 0;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();

private:
    // Covering fire from the cover idles; duck: from the duck idle.
    void CoverFire(float dt, bool duck);
};
