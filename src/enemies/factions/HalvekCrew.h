// The Halvek crew: a cover fighter that, stepping out of cover, may instead
// lean out, aim at the player and fire one aimed shot from its own attack
// state, then lean back in. After a set number of returns to a cover spot it
// asks for another one.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CHalvekCrew : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_DOOR_KICK         = 112,
        MODE_PUSH_OVER         = 113,
        MODE_COVER_WALL_RELOAD = 114,
        MODE_COVER_DUCK_RELOAD = 115,
        MODE_AIM_OUT_LEFT      = 116,
        MODE_AIM_OUT_RIGHT     = 117,
        MODE_AIM_OUT_UP        = 118,
        MODE_PRE_AIM           = 119,
        MODE_AIM               = 120,
        MODE_AIMED_ATTACK      = 121,
        MODE_AIMED_COUNTER     = 122,
        MODE_AIM_IN_LEFT       = 123,
        MODE_AIM_IN_RIGHT      = 124,
        MODE_AIM_IN_DOWN       = 125,
        MODE_COUNTER           = 126,
    };
    enum eState : s32
    {
        STATE_AIMED_ATTACK = 16,
    };
    static constexpr float kAimYaw      = 0.261799f; // 15 degrees
    static constexpr float kAimSettling = 3.0f;      // seconds in the state before the shot

    CHalvekCrew();
    ~CHalvekCrew() override;

    static CActor* Make() { return new (std::nothrow) CHalvekCrew; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return CBadguy::StateCount() + 1; }
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    int  GetReloadMode() const override;

    // ---- Its own operations, in slot order ---------------------------------------------
    virtual void SetupCoverOutMode();
    virtual void AdvanceCoverOutMode(float) {}
    virtual void ExitCoverOutMode() {}
    virtual void SetupAimedAttackState() {}
    virtual void AdvanceAimedAttackState(float dt);
    virtual void ExitAimedAttackState() {}

    void Init();
    // One more return to a cover idle; enough of them give the spot up.
    void CountCoverUse();

    // ---- Members, in declaration order -----------------------------------------------------
    u8  m_MaxCoverUses      = 2;  // "MxCU"
    u8  m_CoverUses         = 0;  // since the last cover change
    u8  m_AimedAttackChance = 60; // "AACh", percent
    s32 m_AimInMode         = MODE_AIM_IN_DOWN;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;
};
