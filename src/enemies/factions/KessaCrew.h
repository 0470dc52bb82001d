// The Kessa crew member: a cover fighter that may start with its gun
// holstered, rolls out of wall cover shooting and reloads with cover
// animations of its own.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CKessaCrew : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_UNHOLSTER         = 112,
        MODE_HOLSTER           = 113,
        MODE_EVADE_SHOOT_RIGHT = 114,
        MODE_EVADE_SHOOT_LEFT  = 115,
        MODE_COVER_WALL_RELOAD = 116,
        MODE_COVER_DUCK_RELOAD = 117,
    };

    CKessaCrew();
    ~CKessaCrew() override;

    static CActor* Make() { return new (std::nothrow) CKessaCrew; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    void HandleBeingShotAt(const CActor& shooter) override;
    void DoInfrequentUpdate(float dt) override;
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    bool ShouldShoot() override;
    int  GetReloadMode() const override;

    // ---- Its own operations, in slot order -----------------------------------------------
    virtual void SetupCoverOutMode();
    virtual void AdvanceCoverOutMode(float) {}
    virtual void ExitCoverOutMode() {}

    u8  m_EvadeOutChance = 50; // "EOCh", percent
    s32 m_Holstered      = 1;  // "Hols"
    s32 m_NoAccessories  = 0;  // "NoAc"

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();
};
