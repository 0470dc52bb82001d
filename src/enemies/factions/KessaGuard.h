// The Kessa guard: a cover fighter with cover reloads of its own and a laser
// sight hot point. Nothing creates the laser's glow, so the guard shows no
// dot; the notification event's switch is kept all the same.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CParticle;

class CKessaGuard : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_COVER_WALL_RELOAD = 112,
        MODE_COVER_DUCK_RELOAD = 113,
    };

    CKessaGuard();
    ~CKessaGuard() override;

    static CActor* Make() { return new (std::nothrow) CKessaGuard; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    void    HandleBeingShotAt(const CActor& shooter) override;
    void    DoInfrequentUpdate(float dt) override;
    int     SelectTask() override;
    void    AcquiredNewTarget() override;
    void    Shoot() override;
    void    SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand) override;
    vector3 UpdateAutofireAimPosition(float dt) override;
    bool    ShouldShoot() override;
    int     GetReloadMode() const override;

    // ---- Its own operations, in slot order -----------------------------------------------
    // Without a glow or a "LaserPoint" hot point there is no dot to place.
    virtual void UpdateLaserDot() {}

    // 0 hides the dot (when there is one); the flag is kept either way.
    void SetShowLaser(int show) { m_ShowLaser = show; }

    CParticle* m_LaserGlow     = nullptr;
    s8         m_LaserHotPoint = -1; // "LaserPoint" of the type, set in Begin
    s32        m_NoAccessories = 0;  // "NoAc"
    s32        m_ShowLaser     = 1;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();
};
