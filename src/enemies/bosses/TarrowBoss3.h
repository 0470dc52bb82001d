// Tarrow's last stage: he runs between random markers, stops to fire three
// firing patterns at the player, then stands reloading for a few seconds.
// Shots hardly count: he dodges when shot at. A melee combo during his
// reload staggers him and its last blow stuns him; a melee attack at any
// other time is countered and the player is thrown. He dies through the
// common enemy's damage handling.
#pragma once

#include "actors/ActorMode.h"
#include "base/safe_ptr.h"
#include "enemies/common/Badguy.h"

#include <new>

class CAIMarker;

class CTarrowBoss3 : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_DODGE_LEFT      = 112,
        MODE_DODGE_RIGHT     = 113,
        MODE_MELEE_ATTACK    = 114,
        MODE_FIRING_PATTERN  = 115,
        MODE_BEING_COUNTERED = 116,
        MODE_COUNTER_MARRICK = 117,
    };
    enum eState : s32
    {
        STATE_GOTO_MARKER    = 16,
        STATE_FIRING_PATTERN = 17,
        STATE_RELOAD_TARROW  = 18,
        STATE_STUNNED        = 19,
    };
    static constexpr int   kPatterns       = 3;
    static constexpr int   kMarkerIndex    = 2;
    static constexpr int   kMarkerDraws    = 30;
    static constexpr float kMarkerReach    = 1.0f; // horizontal
    static constexpr float kMeleeReach     = 2.0f; // horizontal, from the attack state
    static constexpr float kReloadTime     = 5.0f;
    static constexpr float kStunTime       = 5.0f;
    static constexpr u32   kPlayerShotFlag = 0x1; // of a particle's shooter-kind word

    CTarrowBoss3();
    ~CTarrowBoss3() override;

    static CActor* Make() { return new (std::nothrow) CTarrowBoss3; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void HandleBeingShotAt(const CActor& shooter) override;
    void SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int StateCount() const override { return CBadguy::StateCount() + 4; }

    // ---- Its own operations -------------------------------------------------------------
    // A random marker of index 2 (the level's first marker on a first draw
    // that is a multiple of 30); null, with one warning, when the level has
    // no marker of index 2.
    CAIMarker* GetMarker();

    void SetupAttackTarrow();
    void AdvanceAttackTarrow(float dt);
    void SetupGoto();
    void SetupReload();
    void AdvanceReload(float dt);
    void SetupStun();
    void AdvanceStun(float dt);

    static void StaticAttackSetup(CActor& actor);
    static void StaticAttackAdvance(CActor& actor, float dt);
    static void StaticAttackExit(CActor& actor);
    static void StaticGotoSetup(CActor& actor);
    static void StaticReloadSetup(CActor& actor);
    static void StaticReloadAdvance(CActor& actor, float dt);
    static void StaticStunSetup(CActor& actor);
    static void StaticStunAdvance(CActor& actor, float dt);

    // ---- Members, in declaration order ---------------------------------------------------
    x_std::string    m_AttackMarkerName;
    safe_ptr<CActor> m_CurrentMarker;
    s32              m_Vulnerable        = 0;
    f32              m_ReloadTimer       = kReloadTime;
    f32              m_StunTimer3        = kStunTime;
    s32              m_PatternCount      = 0;
    f32              m_ReloadTime        = kReloadTime;
    f32              m_StunTime          = kStunTime;
    f32              m_ReloadShotDamage  = 0.0f; // a shot's amount during Reload
    f32              m_StunnedShotDamage = 0.0f; // a shot's amount during Stunned
    s32              m_MarkerWarned      = 0;    // a level without markers of index 2 is told once

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    CActor* Player0() const;
    void    TurnToPlayer(float dt);
};
