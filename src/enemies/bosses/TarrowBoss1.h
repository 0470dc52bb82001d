// Tarrow's first stage: a fight over a set of crates. He shoots from a first
// crate, throws a Molotov and jumps down when hurt enough, climbs onto a
// second crate and moves between two perches there when he loses sight of
// the player, then strafes along a line of four positions, reloading
// between runs. Health thresholds (percentages of the maximum) move him on;
// he cannot be hurt while he changes position. The route is made of level
// actors found by name; at the end he hands over to the second stage.
#pragma once

#include "actors/ActorMode.h"
#include "base/safe_ptr.h"
#include "enemies/common/Badguy.h"

#include <new>

class CTarrowBoss1 : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_MOLOTOV            = 112,
        MODE_JUMP_DOWN_1        = 113,
        MODE_CLIMB_UP_2         = 114,
        MODE_JUMP_DOWN_2        = 115,
        MODE_CLIMB_UP_3         = 116, // not used by the class
        MODE_JUMP_DOWN_3        = 117, // not used by the class
        MODE_TURN_TO_JUMP_1     = 118,
        MODE_TURN_TO_CLIMB_2    = 119,
        MODE_TURN_TO_JUMP_DOWN2 = 120,
    };
    enum eState : s32
    {
        STATE_CRATE   = 16,
        STATE_GOTO_1  = 17,
        STATE_CRATE_2 = 18,
        STATE_GOTO_3  = 19,
        STATE_CRATE_3 = 20,
    };
    enum
    {
        GOTO_MARKERS  = 7,
        CLIMB_MARKERS = 4,
    };
    static constexpr float       kReachRadius  = 0.5f;       // horizontal, to a goto or climb marker
    static constexpr float       kStrafeReach  = 0.2f;       // horizontal, along the strafe line
    static constexpr float       kTurnDone     = 0.0174533f; // 1 degree
    static constexpr float       kJumpTurnDone = 0.1f;
    static constexpr float       kSightRadius  = 0.01f;
    static constexpr float       kStrafeSpeed  = 3.0f;
    static constexpr int         kSightLists   = 3;
    static const vector3         kJumpDown1Offset; // (0, -2.34, -1.86)
    static const vector3         kJumpDown2Offset; // (0, -1.78, -2.21)
    static constexpr const char* kNextStageType = "$/Data/Actors/Enemy/TarrowBoss/TarrowBoss2.atr";

    CTarrowBoss1();
    ~CTarrowBoss1() override;

    static CActor* Make() { return new (std::nothrow) CTarrowBoss1; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;
    void End() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int StateCount() const override { return CBadguy::StateCount() + 5; }

    // ---- Its own operations -------------------------------------------------------------
    // A sphere swept from the point (the boss's position when null) to
    // player 0; true when player 0 is the first thing hit.
    bool CanSeePlayer(const vector3* from) const;
    void SetupBossMarkers();
    void StartStrafing();

    // The per-state handlers; true when the event is handled here (a hit
    // dropped, an animation end needing no common handling).
    void AdvanceCrate1(float dt);
    void AdvanceGoto1(float dt);
    void AdvanceCrate2(float dt);
    void AdvanceGoto3(float dt);
    void AdvanceCrate3(float dt);
    bool DamageCrate1();
    bool DamageCrate2();
    bool DamageCrate3();
    bool EndOfAnimationCrate1();
    bool EndOfAnimationGoto1();
    bool EndOfAnimationCrate2();
    bool EndOfAnimationGoto3();
    bool EndOfAnimationCrate3();
    void StateSwitch(int id, const char*) { SetState(id); }
    void ModeSwitch(int id, const char*) { SetMode(id); }

    static void StaticCrate1Advance(CActor& actor, float dt);
    static void StaticGoto1Advance(CActor& actor, float dt);
    static void StaticCrate2Advance(CActor& actor, float dt);
    static void StaticGoto3Advance(CActor& actor, float dt);
    static void StaticCrate3Advance(CActor& actor, float dt);

    // ---- Members, in declaration order ---------------------------------------------------
    x_std::string    m_GotoNames[GOTO_MARKERS];
    x_std::string    m_ClimbNames[CLIMB_MARKERS];
    f32              m_StrafeSpeed = kStrafeSpeed; // units per second
    safe_ptr<CActor> m_GotoMarkers[GOTO_MARKERS];
    safe_ptr<CActor> m_ClimbMarkers[CLIMB_MARKERS];
    safe_ptr<CActor> m_CurrentMarker;
    s32              m_Vulnerable      = 1;
    f32              m_SavedTurnBlend  = 0.0f; // "DTrB" as it was at Begin
    f32              m_FirstThreshold  = 0.0f; // "msA", percent of the maximum health
    f32              m_SecondThreshold = 0.0f; // "msB"
    f32              m_ThirdThreshold  = 0.0f; // "msC"
    s32              m_RouteWarned     = 0;    // a missing route actor is told once

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    int     ModeId() const { return BadguyModeId(); }
    CActor* Player0() const;
    // Health below (or, with orEqual, at or below) the percentage of the maximum.
    bool HealthUnder(float percent, bool orEqual) const;
    // False, with one warning in the boss's life, when an actor of the route is missing.
    bool RouteHas(const CActor* marker, const char* name);
    void FireAtPlayer();
    void SetAutoFire(int on) const;
    // Moves by the offset turned by the boss's angles (about x, then y, then z).
    void MoveByTurnedOffset(const vector3& offset);
    void TakeAngles(const CActor& marker);
    void SetCurrentMarker(CActor* marker);
    // Run towards the current marker (desired position, moving fast).
    void  HeadForCurrentMarker();
    float HorizontalDistanceToMarker() const;
};
