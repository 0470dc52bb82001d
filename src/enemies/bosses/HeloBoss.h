// The helicopter boss: it flies between the level's helicopter markers in
// three phases (hovering side-on while its two seated gunners fire, popping
// up at rocket markers for one rocket from each gunner, strafing runs past
// the player) and moves by its own ramped motion instead of path-finding.
// Only the player's shots hurt it.
#pragma once

#include "actors/ActorMode.h"
#include "ai/BaseEnemyAI.h"
#include "base/CInlineGlobalLister.h"
#include "base/x_string.h"

#include <new>
#include <vector>

class CAIMarker;

class CHeloBoss : public CBaseEnemyAI, public CInlineGlobalLister<CHeloBoss>
{
public:
    enum eHeloState : s32
    {
        STATE_GUNFIRE = 4,
        STATE_ROCKET  = 5,
        STATE_STRAFE  = 6,
    };
    enum eHeloMode : s32
    {
        MODE_START_MOVING     = 22,
        MODE_MOVING           = 23,
        MODE_STOP_MOVING      = 24,
        MODE_HOVER            = 25,
        MODE_RUN_AWAY         = 27,
        MODE_IDLE_DOWN        = 28,
        MODE_MOVE_UP          = 29,
        MODE_IDLE_UP          = 30,
        MODE_MOVE_DOWN        = 31,
        MODE_TO_PLAYER        = 32,
        MODE_ANGLED           = 33,
        MODE_AWAY_FROM_PLAYER = 34,
        MODE_TURN_AROUND      = 35,
        MODE_STILL_IDLE       = 41,
    };
    enum eHeloRocketMode : s32
    {
        ROCKET_LEFT  = 0,
        ROCKET_RIGHT = 1,
        ROCKET_DONE  = 2,
    };
    // The marker's "MInd" for the helicopter's type-8 markers.
    enum : s32
    {
        MARKER_TYPE    = 8,
        MARKER_GUNFIRE = 0,
        MARKER_ROCKET  = 1,
        MARKER_FLIGHT  = 2,
        MARKER_STRAFE  = 3,
        SCATTER_TRIES  = 50,
        // The lists 1 and 2 and the kind that lines of sight stop at, which
        // the player is of.
        SIGHT_KINDS  = 0x40000003,
        FLIGHT_KINDS = 1024,
    };
    // Which time the turn of the moment hands to TurnAI.
    enum eTurnTime : s32
    {
        TURN_BY_FRAME_OVER_SPEED  = 0, // the phase 1 move, stop and flight
        TURN_BY_SPEED             = 1, // hovering
        TURN_BY_FRAME_TIMES_SPEED = 2, // rockets and strafing
        TURN_AT_ONCE              = 3,
    };
    static constexpr float kSightRadius    = 0.3f;
    static constexpr float kRampStart      = 0.5f;
    static constexpr float kRampFloor      = 0.1f;
    static constexpr float kStrafeHeight   = 10.0f;
    static constexpr float kRocketTime     = 2.0f;
    static constexpr float kRocketAim      = 0.0872665f; // 5 degrees
    static constexpr float kSinkDepth      = 30.0f;
    static constexpr float kHiddenMin      = 0.03f;
    static constexpr float kHiddenMax      = 8.0f;
    static constexpr float kArrived        = 1.0f;
    static constexpr float kStopFraction   = 0.75f;
    static constexpr float kAwayArrived    = 5.0f;
    static constexpr float kFacingDone     = 0.0174533f; // 1 degree
    static constexpr float kPassTurn       = 0.5235988f; // 30 degrees
    static constexpr float kAngledYaw      = 0.7853982f; // 45 degrees
    static constexpr float kAtOnceTurnTime = 100.0f;

    CHeloBoss() = default;
    ~CHeloBoss() override;

    static CActor* Make() { return new (std::nothrow) CHeloBoss; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // The helicopters' own list, not the enemies'.
    using CInlineGlobalLister<CHeloBoss>::Front;
    using CInlineGlobalLister<CHeloBoss>::NextListed;

    // ---- Overrides ----------------------------------------------------------------------
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES

    // ---- Its own operations, in slot order ------------------------------------------------
    virtual void SetupState1();
    virtual void AdvanceState1(float dt);
    virtual void SetupState2();
    virtual void AdvanceState2(float dt);
    virtual void SetupState3();
    virtual void AdvanceState3(float dt);

    // A gunner has fired a rocket.
    void SetRocketFacing(eHeloRocketMode mode);
    void SetRocketFacing(int mode) { SetRocketFacing(eHeloRocketMode(mode)); }

    // ---- Markers, sight and motion ----------------------------------------------------------
    // The level's type-8 markers, each put in at a step of x_rand()'s low 5 bits.
    void UpdateMarkerList();
    // True when a marker of the index is far enough and not hidden.
    bool MarkerQualifies(const CAIMarker& marker, int index) const;
    // A 0.3 sphere from `from` to `to`: with a target, whether that target
    // is what it meets first; without one, whether it meets nothing.
    bool LineOfSight(const vector3& from, const vector3& to, const CActor* target, int kinds) const;
    // Where a line of sight to the target ends: its head, which its
    // collision holds, where its origin may lie between its spheres.
    static vector3 SightPoint(const CActor& target);
    // The share of the move from start to goal travelled; 1 when they are one point.
    static float TravelledFraction(const vector3& start, const vector3& goal, const vector3& position);
    // Speeds the ramp up over the first half of the move and down over the
    // rest, within the top speed and the floor; answers the new ramp speed.
    float RampMovement(const vector3& start, const vector3& goal, const vector3& position, float topSpeed);
    // The time TurnAI is given for a turn of the kind; 0 turns nothing.
    float TurnTime(eTurnTime kind, float dt) const;
    void  Turn(float angle, eTurnTime kind, float dt);
    // The turns that keep the cabin's open side to the player.
    float SideOnStopTurn() const;
    float SideOnHoverTurn() const;
    // The strafe start's whole-degree angle from one draw.
    static int StrafeDegrees(int draw);
    // Turns about the vertical axis: x' = x cos t + z sin t, z' = z cos t - x sin t.
    static vector3 TurnAboutY(const vector3& v, float t);
    // Every gunner of the level, or the first one of the name.
    void TellGunners(int fireMode, const char* onlyName = nullptr, int othersMode = -1);
    bool TellGunner(const char* name, int fireMode);

    // ---- The table functions' work ------------------------------------------------------------
    bool FindGunfireGoal();
    void Phase1Move(float dt);
    void Phase1Stop(float dt);
    void Phase1Hover(float dt);
    void ChooseFlightMarker();
    void Phase1Flight(float dt);
    void RiseAtRocketMarker();
    void HealthWatch(float dt);
    void RocketPass(float dt);
    void StopGunners();
    void SinkBelowMarker();
    void WaitBelow(float dt);
    void Approach(float dt);
    void AngledPass(float dt);
    void FlyAway(float dt);
    void TurnAround(float dt);

    // ---- Members, in declaration order ----------------------------------------------------
    s32                     m_LayerAnimation = 0;
    std::vector<CAIMarker*> m_MarkerList;
    vector3                 m_Goal{0.0f, 0.0f, 0.0f};
    vector3                 m_Start{0.0f, 0.0f, 0.0f};
    vector3                 m_Direction{0.0f, 0.0f, 0.0f}; // zero: no goal found yet
    safe_ptr<CActor>        m_Player;
    f32                     m_IdleTimer         = 0.0f;
    f32                     m_LostSightTimer    = 0.0f;
    f32                     m_IdleDelay         = 0.0f; // "IDly"
    f32                     m_LostSightDelay    = 0.0f; // "LDly"
    f32                     m_MinMarkerDistance = 0.0f; // "MDM"
    f32                     m_StrafeSpeed       = 0.0f; // "StfS"
    f32                     m_StrafeDistance    = 0.0f; // "StfD"
    f32                     m_RHT               = 0.0f; // "RHT", read by nothing
    f32                     m_MMP               = 0.0f; // "MMP", read by nothing
    f32                     m_HiddenTimer       = 0.0f;
    f32                     m_Acceleration      = 0.0f; // "HA"
    f32                     m_RampSpeed         = 0.5f;
    f32                     m_StrafeHeight      = kStrafeHeight;
    f32                     m_RocketTimer       = kRocketTime;
    f32                     m_RocketDelay       = 0.0f; // "DRD"
    s32                     m_RocketSide        = ROCKET_LEFT;
    s32                     m_AnimLayer         = -1;  // -1: none added
    safe_ptr<CActor>        m_RocketMarker;            // a CAIMarker
    f32                     m_StandOffDistance = 0.0f; // "StnD"
    u8                      m_StrafeSide       = 0;    // 0 undecided, 1 or 2
    vector3                 m_PassDirection{0.0f, 0.0f, 0.0f};
    vector3                 m_PassStart{0.0f, 0.0f, 0.0f};
    x_std::string           m_BossMeterTexture;    // "BMTx"
    x_std::string           m_BossMeterRedTexture; // "BMRT"
    // A level without a marker of a kind says so once.
    u8 m_WarnedNoMarker[4] = {0, 0, 0, 0};

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    void WarnNoMarker(int index);
    // Player 0, looked up again when Begin ran before the player came.
    CActor* PlayerActor();
    bool    BelowHealthThirds(int thirds) const;
};
