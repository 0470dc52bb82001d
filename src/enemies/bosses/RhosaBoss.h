// The boss who fights from placed standing markers: she runs to a weapons
// cache, picks up a weapon, runs to a firing spot, turns to the player and
// fires for her fire time, drops the weapon and runs back for the next one,
// cycling single, burst and automatic fire. Only hits on the fuel tanks on
// her back hurt her; below her flamethrower health she takes up the
// flamethrower. Links call SwitchWeapon and HideWeapon at the right moments
// of her pick-up and drop animations.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AttackingEnemyAI.h"
#include "base/x_string.h"
#include "data/TextFileParser.h"

#include <vector>

class CAIMarker;
class CDamageInfo;

class CRhosaBoss : public CAttackingEnemyAI
{
public:
    // The index ("MInd") of a standing marker, of marker type 10.
    enum RhosaStandingMarkers
    {
        MARKER_WEAPONS_CACHE = 0,
        MARKER_FIRING_SPOT   = 1,
        MARKER_FLAMETHROWER  = 2,
    };
    enum
    {
        STANDING_MARKER_TYPE   = 10,
        ATTACK_SINGLE          = 1,
        ATTACK_BURST           = 2,
        ATTACK_AUTOMATIC       = 3,
        ATTACK_FLAMETHROWER    = 5,
        MARKER_SNAP_DISTANCE   = 1, // units
        FLAME_SPOT_DISTANCE    = 3, // units, across the ground
        FLAME_OUT_OF_SIGHT_MAX = 5, // seconds
    };
    enum
    {
        MODE_GATHER_WEAPONS = 53,
        MODE_FIRE1          = 54,
        MODE_FIRE2          = 55,
        MODE_FIRE3          = 56,
        MODE_DAMAGE         = 57,
        MODE_FLAME_ATTACK   = 58,
        MODE_FLAME_IDLE     = 59,
        MODE_FIRE1_LOOP     = 60,
        MODE_FIRE2_LOOP     = 61,
        MODE_FIRE3_LOOP     = 62,
        MODE_MAJOR_DAMAGE   = 63,
        MODE_DEATH_RHOSA    = 64,
        MODE_DROP1          = 65,
        MODE_DROP2          = 66,
        MODE_DROP3          = 67,
        MODE_GRENADE        = 68,
        MODE_POINT_WEAPON   = 69,
        MODE_GRENADE_ROLL   = 70,
    };
    enum
    {
        STATE_SINGLE_FIRE  = 13,
        STATE_BURST_FIRE   = 14,
        STATE_AUTO_FIRE    = 15,
        STATE_FLAMETHROWER = 16,
        STATE_GRENADE      = 17,
        STATE_RHOSA_GOTO   = 18,
    };
    static constexpr float kFacedAngle       = 0.0349066f; // 2 degrees
    static constexpr float kTurnedAngle      = 0.0174533f; // 1 degree
    static constexpr float kMarkerTurnAngle  = 3.0f;       // radians
    static constexpr float kSightRadius      = 0.3f;
    static constexpr int   kPlayerSightKinds = 3;
    static const char      kFlameParticle[];

    CRhosaBoss();
    ~CRhosaBoss() override;

    // Null when memory runs out.
    static CActor* Make();

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAttackingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int StateCount() const override { return CAttackingEnemyAI::StateCount() + 6; }

    // Hides the weapon in hand and shows the one of the fire state's slot.
    void SwitchWeapon();
    // Hides the weapon in hand and drops a copy of it from "GunPoint"; the
    // weapon dropped before ends.
    void HideWeapon();
    // The (boss random draw mod count)-th marker of the kind, in list order;
    // null without one.
    CAIMarker* GetMarker(RhosaStandingMarkers kind) const;
    // A sphere swept from one point to the other: true when the first thing
    // hit is the target, or, without a target, when nothing is hit.
    bool LineOfSight(const vector3& from, const vector3& to, safe_ptr<CActor> target, int kinds) const;

    void GotoGatherWeapons();
    void GotoFire();
    void FlamethrowerOff() const;
    int  RhosaModeId() const;

    void PrimaryAdvance(float dt);
    void FlamethrowerSetup();
    void FlamethrowerAdvance(float dt);
    void GrenadeSetup();
    void GotoAdvance(float dt);
    void IdleAdvance(float dt);

    static void S_PrimaryAdvance(CActor& a, float dt);
    static void S_FlamethrowerSetup(CActor& a);
    static void S_FlamethrowerAdvance(CActor& a, float dt);
    static void S_GrenadeSetup(CActor& a);
    static void S_GotoSetup(CActor& a);
    static void S_GotoAdvance(CActor& a, float dt);
    static void S_GotoExit(CActor& a);
    static void S_IdleAdvance(CActor& a, float dt);

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    std::vector<safe_ptr<CActor>> m_MarkerList; // type-10 markers, in level order
    safe_ptr<CActor>              m_CurrentMarker;
    float                         m_FireTimeLeft = 0.0f;
    vector3                       m_FlamePosition{0.0f, 0.0f, 0.0f}; // nothing sets it
    float                         m_FlamethrowerHealth = 0.0f;       // "FSH"
    float                         m_FacingFactor       = 0.0f;       // "FPT"
    vector3                       m_DropVelocity{0.0f, 0.0f, 0.0f};  // in her own frame
    float                         m_FlameRunFactor = 0.0f;           // "FRS"
    float                         m_FireTime       = 0.0f;           // "WFT", seconds
    safe_ptr<CActor>              m_Target;
    safe_ptr<CActor>              m_DroppedWeapon;
    x_std::string                 m_BossMeterTexture;    // "BMTx"
    x_std::string                 m_BossMeterRedTexture; // "BMRT"
    float                         m_FlameTimer = 0.0f;   // net seconds out of sight while flaming
    // What a "shoot object" link names; she picks her own moment.
    safe_ptr<CActor> m_pShootAtObject;
    // Each missing marker kind is reported once.
    u8 m_MissingMarkerWarned[3] = {0, 0, 0};

private:
    CAIMarker* CurrentMarker() const;
    int        CurrentMarkerIndex() const;
    void       SetWeaponAlpha(float alpha) const;
    void       SetAutoFire(int on) const;
    void       FaceTarget(float dt);
    void       FaceMarker(float dt);
    void       StartFiring();
};
