// The Halvek guard: a cover fighter that dives into cover and holds it only
// while its target is far; a target that comes close is hunted.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CHalvekGuard : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_COVER_WALL_RELOAD = 112,
        MODE_COVER_DUCK_RELOAD = 113,
        MODE_COUNTER_OUT_LEFT  = 114,
        MODE_COUNTER_OUT_RIGHT = 115,
        MODE_COUNTER_SHOOT     = 116,
    };
    static constexpr int kCounterOutChance = 34; // a draw below it leans out to counter

    CHalvekGuard();
    ~CHalvekGuard() override;

    static CActor* Make() { return new (std::nothrow) CHalvekGuard; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    int  GetReloadMode() const override;
    void AttackMoveToDestination(float dt) override;
    void AdvanceTakeCoverState(float dt) override;

    // ---- Its own operations, in slot order ---------------------------------------------
    // No row of the guard's table leads here, so its counter lean-outs stay unplayed.
    virtual void SetupCoverOutMode();
    virtual void AdvanceCoverOutMode(float) {}
    virtual void ExitCoverOutMode() {}

    void Init();

    // ---- Members, in declaration order -----------------------------------------------------
    f32 m_UseCoverDistance = 8.0f; // "DUCv"

    // Squared; taken from the first guard that selects a task and kept for
    // every guard for the rest of the run. Negative until then.
    static inline f32 m_UseCoverThreshold = -1.0f;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;
};
