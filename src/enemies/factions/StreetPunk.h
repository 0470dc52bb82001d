// The street punk: an unarmed common enemy that surrounds its target at the
// melee position opposite the other attackers, waits there for an attack
// token and strikes in combos of two or three blows. Far from the target it
// takes cover, but never shoots from it.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CStreetPunk : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_ATTACK_SWING      = 112,
        MODE_ATTACK_BACKHAND   = 113,
        MODE_ATTACK_KICK       = 114,
        MODE_ATTACK_OVERHEAD   = 115,
        MODE_NECK_SNAP_COUNTER = 116,
    };
    enum eState : s32
    {
        STATE_SURROUND = 16,
    };
    static constexpr float kMeleeDistance        = 1.0f;
    static constexpr float kMeleeReach2          = 0.707f;     // squared, to the melee position
    static constexpr float kStrikeReach2         = 2.89f;      // 1.7 units
    static constexpr float kStrikeYaw            = 0.2617994f; // 15 degrees
    static constexpr float kBackToSurround2      = 64.0f;      // 8 units
    static constexpr float kCoverReach           = 1.5f;
    static constexpr float kDefaultSurroundRange = 100.0f; // squared: 10 units

    CStreetPunk();
    ~CStreetPunk() override;

    static CActor* Make() { return new (std::nothrow) CStreetPunk; }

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
    int  StateCount() const override { return CBadguy::StateCount() + 1; }
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    void Shoot() override;
    bool ShouldShoot() override;
    void AdvanceCoverDuckIdle(float dt) override;
    void AdvanceCoverIdle(float dt) override;
    void AdvanceTakeCoverState(float dt) override;
    void DoDamageReaction(CDamageInfo& info, float yaw) override;

    // ---- Its own operations, in slot order ---------------------------------------------
    virtual void SetupSurroundState();
    virtual void AdvanceSurroundState(float dt);
    virtual void ExitSurroundState();

    // Combo 1-3 drawn at random, from its first blow.
    void SelectCombo();
    // The blow of the current combo and step; 112 for anything else.
    int  ComboAttackMode() const;
    void PassComboOn();
    void SetComboAndAttack(int combo, int step);
    bool IsInPositionToAttack() const;
    // The blow a combo plays at a step; 112 for anything else.
    static int ComboAttackMode(int combo, int step);

    // ---- Members, in declaration order -----------------------------------------------------
    s32 m_Combo                = 0; // 1-3; 0 none
    s32 m_ComboStep            = 0; // from 1
    f32 m_SurroundRangeSquared = kDefaultSurroundRange;
    s32 m_ReadyToStrike        = 0; // at the melee position with a token

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();

private:
    void EndCombo();
    // Holds its place and watches the target: a punk never pops out.
    void WatchFromCover(float dt);
};
