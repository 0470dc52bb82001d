// The minigun gunner: seated in the helicopter boss, it fires its minigun or
// a delayed rocket at the player when the helicopter says so, takes no
// damage of its own and, when it dies, is thrown out and falls.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AttackingEnemyAI.h"
#include "base/CInlineGlobalLister.h"
#include "enemies/bosses/HeloBoss.h"

#include <new>

class CMinigunThug : public CAttackingEnemyAI, public CInlineGlobalLister<CMinigunThug>
{
public:
    enum eMinigunThugRocketModes : s32
    {
        FIRE_OFF            = 0,
        FIRE_MINIGUN        = 1,
        FIRE_ROCKET_REQUEST = 2,
        FIRE_ROCKET_WINDUP  = 3,
        FIRE_STORED         = 4, // only stores itself
        FIRE_BURSTS         = 5,
    };
    enum : s32
    {
        MODE_MINIGUN_ATTACK = 52,
        MODE_MINIGUN_IDLE   = 53,
        MODE_MINIGUN_DEATH  = 55,
    };
    static constexpr float kFallTime     = 5.0f;
    static constexpr float kFallSideways = 4.0f;
    static constexpr float kFallDown     = -9.8f;
    static constexpr float kFireYaw      = 0.7853982f; // 45 degrees either side
    static constexpr float kYawSlack     = 2e-6f;

    CMinigunThug() = default;
    ~CMinigunThug() override;

    // Null when memory runs out.
    static CActor* Make() { return new (std::nothrow) CMinigunThug; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAttackingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // The gunners' own list, not the AI base's.
    using CInlineGlobalLister<CMinigunThug>::Front;
    using CInlineGlobalLister<CMinigunThug>::NextListed;

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    void Idle() override;
    void SelectDeathMode() override;
    void Shoot() override;
    void SetupAttackMode() override;
    void AdvanceAttackMode(float dt) override;
    void ExitAttackMode() override;
    void SetupAttackState() override;
    void AdvanceAttackState(float dt) override;
    void ExitAttackState() override {}

    // ---- Its own operations -------------------------------------------------------------
    virtual void SetupFallingDeathMode();
    virtual void AdvanceFallingDeathMode(float dt);
    virtual void ExitFallingDeathMode() {}

    void       SetFireMode(eMinigunThugRocketModes mode);
    CHeloBoss* GetHelo();
    // The fall's velocity: sideways and down, turned by the helicopter's
    // pitch, yaw and roll in that order; unturned without one.
    static vector3 FallVelocity(bool left, const radian3* heloAngles);

    // ---- Members, in declaration order -----------------------------------------------------
    s32              m_IsDead = 0;
    safe_ptr<CActor> m_Helo;              // a CHeloBoss
    s32              m_FallLeft      = 0; // falls toward the helicopter's +x
    f32              m_FallTime      = 0.0f;
    s32              m_FireMode      = FIRE_OFF;
    f32              m_FireModeTimer = 5.0f;
    f32              m_RocketDelay   = 5.0f; // "DRT", seconds
    f32              m_BurstInterval = 0.5f;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    // True when the level's player 0 is within 45 degrees either side.
    bool PlayerInArc() const;
    // Inside the arc: Attack and a shot; outside: idle and DoNothing.
    void FireIfInArc();
};
