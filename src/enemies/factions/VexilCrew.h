// The Vexil crew: a gunman that sweeps its automatic fire across the target
// instead of aiming at one point, sometimes takes a careful aimed shot, goes
// to cover when its health runs low and taunts after it has hurt the player.
// It wears random head accessories.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CVexilCrew : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_TAUNT        = 112,
        MODE_COUNTER      = 113,
        MODE_PRE_AIM      = 114,
        MODE_AIMED_ATTACK = 115,
        MODE_POST_AIM     = 116,
    };
    static constexpr float kSweepSpeed       = 3.0f; // units per second
    static constexpr float kMovingSpeed2     = 0.1f;
    static constexpr float kMovingAlongSweep = 0.2f; // |cos| of the run to the sweep

    CVexilCrew();
    ~CVexilCrew() override;

    static CActor* Make() { return new (std::nothrow) CVexilCrew; }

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
    void    HandleNotificationOfDamage(const CBaseAI& victim, const CDamageInfo& info) override;
    void    HandleBeingShotAt(const CActor& shooter) override;
    void    DoInfrequentUpdate(float dt) override;
    int     SelectTask() override;
    void    AcquiredNewTarget() override;
    void    Shoot() override;
    void    SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand) override;
    vector3 UpdateAutofireAimPosition(float dt) override;
    void    AdvanceAttackMode(float dt) override;
    bool    ShouldShoot() override;
    void    DoDamageReaction(CDamageInfo& info, float yaw) override;

    // ---- Its own operations, in slot order -------------------------------------------------
    virtual void SetupTauntMode();
    virtual void AdvanceTauntMode(float dt);
    virtual void ExitTauntMode();

    // Chooses the sweep's start point and direction for a new burst.
    void SetSweepingFireParameters();

    // ---- Members, in declaration order ------------------------------------------------------
    CAITimer m_TauntTimer;
    vector3  m_SweepPoint{0.0f, 0.0f, 0.0f};
    vector3  m_SweepDirection{0.0f, 0.0f, 0.0f};
    f32      m_SweepSpeed        = kSweepSpeed;
    u8       m_AimedAttackChance = 25; // "AtCh", percent
    u8       m_CoverHealth       = 40; // "CvHl"
    s32      m_TauntWanted       = 0;
    s32      m_CoverOnNewTarget  = 0; // "ACov"
    s32      m_NoAccessories     = 0; // "NoAc"

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();
};
