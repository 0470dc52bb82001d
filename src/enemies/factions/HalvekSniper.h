// The Halvek sniper: a cover shooter with a visible laser sight, a beam actor
// that reaches from its "LaserPoint" hot point to the first thing in the way
// and a glow on the hot point. It stays out of cover aiming for a set time
// before each shot, and may lie prone.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CEmit;

class CHalvekSniper : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_DUCK_WALK          = 112,
        MODE_CRAWL              = 113,
        MODE_COVER_DUCK_AIM_ROW = 114, // found by the name "CoverDuckAim"
        MODE_PRONE_AIM          = 115,
        MODE_PRONE_SHOOT        = 116,
        MODE_PRONE_AIM_DEATH    = 117,
        MODE_PRONE_AIM_REACTION = 118,
        MODE_COVER_DUCK_AIM     = 119,
        MODE_COVER_LEFT_AIM     = 120,
        MODE_COVER_RIGHT_AIM    = 121,
        MODE_COVER_WALL_RELOAD  = 122,
        MODE_COVER_DUCK_RELOAD  = 123,
    };
    static constexpr const char* kLaserType     = "$/\\Data\\Actors\\AIObjects\\Laser\\Laser.atr";
    static constexpr const char* kLaserGlow     = "$\\Data\\Particle\\Glows\\GUN_LASER_GLOW01.par";
    static constexpr const char* kLaserHotPoint = "LaserPoint";
    static constexpr float       kLaserReach    = 50.0f;
    static constexpr float       kLaserPiece    = 10.0f;
    static constexpr float       kLaserBackOff  = 0.005f; // in front of the contact
    static constexpr u32         kLaserKinds    = 0x40008003;
    static constexpr int         kLaserExcluded = 0x02000000;
    static constexpr float       kTurnAngle     = 0.2617994f;

    CHalvekSniper();
    ~CHalvekSniper() override;

    static CActor* Make() { return new (std::nothrow) CHalvekSniper; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    float NeedToRotateAngle() const override;
    int   SelectTask() override;
    void  AcquiredNewTarget() override;
    int   GetReloadMode() const override;
    // A glow that dies is forgotten, so showing the laser never reaches it.
    void ParticleFollowingRemove(CEmit* emit) override;

    // ---- Its own operations, in slot order ---------------------------------------------
    virtual void UpdateLaserDot();
    virtual void SetupCoverAimMode();
    virtual void AdvanceCoverAimMode(float dt);
    virtual void ExitCoverAimMode() {}

    // 1 shows the beam and the glow, 0 hides them; either may be missing.
    void SetShowLaser(int show);
    void Init();

    // ---- Members, in declaration order -----------------------------------------------------
    safe_ptr<CActor> m_LaserBeam;
    CEmit*           m_LaserGlow     = nullptr; // owned by the sniper's particle list
    f32              m_AimTime       = 1.5f;    // "AiTi", seconds
    s8               m_LaserHotPoint = -1;
    s32              m_Prone         = 0; // "Pron"
    s32              m_StayOut       = 0; // "StOu"
    s32              m_PitchTracking = 1; // "PitT"
    s32              m_ShowLaser     = 1;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    // The shot that follows an aim mode, 0 for any other mode.
    static int ShotOfAim(int aimMode);
};
