// The Kessa assassin: throws grenades between gun bursts (never two throws in
// a row, a pause after each), wears random head gear and plays no hit
// reactions beyond a flinch.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CKessaAssassin : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_THROW_GRENADE = 112,
    };
    static constexpr float kGrenadePause = 4.0f; // seconds without shooting after a throw

    CKessaAssassin();
    ~CKessaAssassin() override;

    static CActor* Make() { return new (std::nothrow) CKessaAssassin; }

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
    void Shoot() override;
    bool ShouldShoot() override;
    void DoDamageReaction(CDamageInfo& info, float yaw) override;

    CAITimer m_GrenadePauseTimer;
    u8       m_GrenadeChance  = 50; // "FGCh", percent
    s32      m_LastWasGrenade = 0;
    s32      m_GrenadeFirst   = 0; // "GAFA"
    s32      m_GunFirst       = 0; // "GNFA"
    s32      m_HasAttacked    = 0;
    s32      m_NoAccessories  = 0; // "NoAc"

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();
};
