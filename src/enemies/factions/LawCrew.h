// The law crew: a rifleman of the law faction whose shots, in the open and
// from cover, are sometimes careful aimed shots with their own accuracy and
// a burst of three. It chooses its tasks by the faction's shared rule.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CLawCrew : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_AIMED_SHOOT        = 112,
        MODE_AIMED_DUCK_SHOOT   = 113,
        MODE_AIMED_RIGHT_SHOOT  = 114,
        MODE_AIMED_LEFT_SHOOT   = 115,
        MODE_COVER_LEFT_RELOAD  = 116,
        MODE_COVER_RIGHT_RELOAD = 117,
        MODE_COVER_DUCK_RELOAD  = 118,
        MODE_COUNTER            = 119,
    };
    static constexpr float kRepeatAngle = 1.0471976f; // 60 degrees either side
    static constexpr int   kAimedBurst  = 3;

    CLawCrew();
    ~CLawCrew() override;

    static CActor* Make() { return new (std::nothrow) CLawCrew; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void Setup() override;
    void Begin() override;
    void Reset() override;
    void DoInfrequentUpdate(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    void Shoot() override;
    int  GetReloadMode() const override;

    // True when the seeded draw makes the next shot an aimed one.
    bool DrawAimedShot();

    // ---- Members, in declaration order -----------------------------------------------------
    f32 m_AttackInaccuracyYaw   = 0.0f; // "ALRI", radians
    f32 m_AttackInaccuracyPitch = 0.0f; // "AUDI"
    f32 m_AimedInaccuracyYaw    = 0.0f; // "MLRI"
    f32 m_AimedInaccuracyPitch  = 0.0f; // "MUDI"
    u8  m_AimedShotChance       = 0;    // "AAtC", percent

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    bool TargetWithinRepeatAngle() const;
    // At the end of a pop-out: the ordinary or the aimed cover shot.
    void ChooseCoverShot(int ordinary, int aimed);
    void RepeatAimedCoverShot(int postShoot);
};
