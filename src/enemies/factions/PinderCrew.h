// The Pinder crew: a cover fighter that, from a cover marker paired with
// another, breaks out sideways and strafes to the paired marker while
// shooting, and just runs once its magazine is empty.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CAIMarker;

class CPinderCrew : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_COUNTER_DEATH      = 112,
        MODE_STRAFE_SHOOT_LEFT  = 113,
        MODE_STRAFE_SHOOT_RIGHT = 114,
        MODE_STRAFE_OUT_LEFT    = 115,
        MODE_STRAFE_OUT_RIGHT   = 116,
        MODE_COVER_WALL_RELOAD  = 117,
        MODE_COVER_DUCK_RELOAD  = 118,
    };
    enum eState : s32
    {
        STATE_STRAFE_TO_COVER = 16,
    };
    static constexpr float kArrive2 = 2.25f; // 1.5 units from the paired marker

    CPinderCrew();
    ~CPinderCrew() override;

    static CActor* Make() { return new (std::nothrow) CPinderCrew; }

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
    void DoInfrequentUpdate(float dt) override;
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    int  SelectWallCoverOutMode(const CActor* actor) const override;
    int  GetReloadMode() const override;

    // ---- Its own operations, in slot order -------------------------------------------------
    virtual void StrafeShootMoveToDestination(float dt);
    virtual void SetupStrafeShootMode() {}
    virtual void AdvanceStrafeShootMode(float) {}
    virtual void ExitStrafeShootMode();
    virtual void SetupStrafeToCoverState();
    virtual void AdvanceStrafeToCoverState(float dt);
    virtual void ExitStrafeToCoverState() {}

    // ---- Members, in declaration order ------------------------------------------------------
    CAIMarker* m_StrafeTarget   = nullptr; // the marker paired with the one broken out from
    s32        m_StrafeFireDone = 0;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();

private:
    void LeaveStrafeShoot();
    void StartStrafe(int strafeMode);
};
