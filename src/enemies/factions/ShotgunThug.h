// The shotgun thug: a common enemy with a single, a triple and a melee
// blast, a chance of the triple blast out of cover, a crouched walk under low
// passages, taunts after it has hurt the player, its own counter victim mode
// and three set pieces (a door kick, a window jump, an overturned table) that
// links enter by name.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CShotgunThug : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_ATTACK_SHOTGUN           = 112,
        MODE_ATTACK_TRIPLE            = 113,
        MODE_ATTACK_MELEE             = 114,
        MODE_TAUNT                    = 115,
        MODE_COVER_LEFT_TAUNT         = 116,
        MODE_COVER_RIGHT_TAUNT        = 117,
        MODE_COVER_DUCK_TAUNT         = 118,
        MODE_COVER_LEFT_RELOAD        = 119,
        MODE_COVER_RIGHT_RELOAD       = 120,
        MODE_COVER_DUCK_RELOAD        = 121,
        MODE_COVER_LEFT_TRIPLE_SHOOT  = 122,
        MODE_COVER_RIGHT_TRIPLE_SHOOT = 123,
        MODE_COVER_DUCK_TRIPLE_SHOOT  = 124,
        MODE_DUCKING_IDLE             = 127,
        MODE_DUCKING_WALK             = 128,
        MODE_DUCKING_ATTACK           = 129,
        MODE_DUCKING_WEAK_REACTION    = 132,
        MODE_DUCKING_STRONG_REACTION  = 133,
        MODE_DUCKING_RECOVER          = 134,
        MODE_DUCKING_TAUNT            = 135,
        MODE_DUCKING_WEAK_DEATH       = 136,
        MODE_DUCKING_STRONG_DEATH     = 137,
        MODE_SHOTGUN_COUNTER          = 138,
        MODE_DOOR_KICK                = 139,
        MODE_WINDOW_JUMP              = 140,
        MODE_OVERTURN_TABLE           = 141,
        MODE_FIRST_DUCKING            = MODE_DUCKING_IDLE,
        MODE_LAST_DUCKING             = MODE_DUCKING_STRONG_DEATH,
    };
    // The ducking hits and deaths split here, whatever the type's thresholds.
    static constexpr float kDuckingStrongDamage = 30.0f;

    CShotgunThug();
    ~CShotgunThug() override;

    static CActor* Make() { return new (std::nothrow) CShotgunThug; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    void HandleNotificationOfDamage(const CBaseAI& victim, const CDamageInfo& info) override;
    void DoInfrequentUpdate(float dt) override;
    void Idle() override;
    void SetIntoMovementMode() override;
    void SelectDeathMode() override;
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    void Shoot() override;
    void InitWeapons() override;
    void AdvanceAttackState(float dt) override;
    int  SelectWeapon() override;
    bool ShouldShoot() override;
    void AdvanceCoverDuckIdle(float dt) override;
    void AdvanceCoverIdle(float dt) override;
    void AdvanceTakeCoverState(float dt) override;
    void DoDamageReaction(CDamageInfo& info, float yaw) override;
    void SetupReloadMode() override;
    void ExitReloadMode() override;
    int  GetReloadMode() const override;

    // ---- Its own operations, in slot order ---------------------------------------------
    virtual void SetupTauntMode();
    virtual void AdvanceTauntMode(float dt);
    virtual void ExitTauntMode();

    bool IsDucking() const;
    // A taunt that fits the current mode; none in any other mode (the request stays).
    void SetIntoTauntMode();

    // ---- Members, in declaration order -----------------------------------------------------
    s32 m_TripleAttackChance = 20; // "TrAt", percent
    s32 m_CoverTripleChance  = 60; // "CTrt", percent
    s32 m_ReachedCover       = 0;  // settled into the cover idle during TakeCover
    s32 m_TauntRequested     = 0;  // taunt at the next infrequent update

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();

private:
    bool ClipFull() const;
    bool ClipEmpty() const;
    // The shared cover idle: hold, watch the target and pop out to shoot.
    void AdvanceThugCoverIdle(float dt, bool duck);
};
