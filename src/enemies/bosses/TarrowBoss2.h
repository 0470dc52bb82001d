// Tarrow's second stage: he runs to a gun-fu position, dodges the player's
// shots there in slow-motion dodges and throws volleys of Molotovs from it
// between pauses; sent to his run state, he runs to a second position where
// he hands over to the last stage.
#pragma once

#include "actors/ActorMode.h"
#include "base/safe_ptr.h"
#include "enemies/common/Badguy.h"

#include <new>

class CTarrowBoss2 : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_DODGE_LEFT  = 112,
        MODE_DODGE_RIGHT = 113,
        MODE_MOLOTOV     = 114,
    };
    enum eState : s32
    {
        STATE_GUN_FU = 16,
        STATE_RUN    = 17,
    };
    static constexpr float       kFarDistance   = 9.0f;  // beyond it he runs
    static constexpr float       kNearDistance  = 3.0f;  // within it he is there
    static constexpr float       kDamageFloor   = 0.25f; // of the maximum health: below it hits are dropped
    static constexpr const char* kGunFuMarker   = "GunFuMarker2";
    static constexpr const char* kRunMarker     = "CombatGoto2";
    static constexpr const char* kNextStageType = "$/Data/Actors/Enemy/TarrowBoss/TarrowBoss3.atr";

    CTarrowBoss2();
    ~CTarrowBoss2() override;

    static CActor* Make() { return new (std::nothrow) CTarrowBoss2; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;
    void End() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void HandleBeingShotAt(const CActor& shooter) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int StateCount() const override { return CBadguy::StateCount() + 2; }

    // ---- Its own operations, in slot order ---------------------------------------------
    virtual void RunSetup();
    virtual void GunFuSetup();
    virtual void GunFuAdvance(float dt);

    static void StaticRunSetup(CActor& actor);
    static void StaticGunFuSetup(CActor& actor);
    static void StaticGunFuAdvance(CActor& actor, float dt);
    static void EmptyExit(CActor&) {}

    // ---- Members, in declaration order ---------------------------------------------------
    safe_ptr<CActor> m_CurrentMarker;
    s32              m_Vulnerable        = 0;
    s32              m_MolotovCount      = 0;
    f32              m_IdleTimer         = 0.0f; // seconds to the next volley
    s32              m_MolotovsPerVolley = 0;    // "MxT"
    f32              m_VolleyPause       = 0.0f; // "MxD", seconds
    s32              m_RouteWarned       = 0;    // a missing route actor is told once

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    CActor* Player0() const;
    // The named level actor; null, with one warning in the boss's life, when missing.
    CActor* FindRouteActor(const char* name);
};
