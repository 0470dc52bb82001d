// Halvek: a story character on the common enemy for a two-phase encounter.
// In the first phase he holds a home spot, crouches, stands up now and then
// to call in reinforcements and fires grenades at the points the level
// names; in the second he holds another home and shoots at the player with
// the ordinary attack tasks. Shot at, he evades. The level's links move him
// between the phases and send him his grenade targets.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AITimer.h"
#include "base/safe_ptr.h"
#include "enemies/common/Badguy.h"

#include <new>

class CHalvek : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_CALL_IN_1      = 112,
        MODE_CALL_IN_2      = 113,
        MODE_SHOOT_GRENADE  = 114,
        MODE_EVADE_LEFT     = 115,
        MODE_EVADE_RIGHT    = 116,
        MODE_EVADE_FORWARD  = 117,
        MODE_EVADE_BACKWARD = 118,
        MODE_CROUCH         = 119,
        MODE_CROUCH_DOWN    = 120,
        MODE_CROUCH_UP      = 121,
    };
    enum eState : s32
    {
        STATE_PHASE_1 = 16,
        STATE_PHASE_2 = 17,
    };
    enum : s32
    {
        SUB_PHASE_AT_HOME      = 0,
        SUB_PHASE_PAUSING      = 1,
        SUB_PHASE_WALKING_HOME = 2,
        SUB_PHASE_GRENADE      = 3,
    };
    static constexpr float kCallInMin      = 8.0f;
    static constexpr float kCallInMax      = 12.0f;
    static constexpr float kPauseTime      = 2.0f;
    static constexpr float kAwayFromHome2  = 6.25f;       // 2.5 units
    static constexpr float kHomeReach2     = 0.25f;       // 0.5 units
    static constexpr float kGrenadeAngle   = 0.17453292f; // 10 degrees
    static constexpr float kRotateGrenade  = 0.13962634f; // 8 degrees
    static constexpr float kRotatePhase1   = 0.5235988f;  // 30 degrees
    static constexpr float kRotateElsewise = 0.2617994f;  // 15 degrees

    CHalvek();
    ~CHalvek() override;

    static CActor* Make() { return new (std::nothrow) CHalvek; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void Begin() override;
    void Setup() override;
    void HandleEndOfAnimation() override;
    void HandleHey(CActor& from, CActor* other, const char* text, float value) override;
    bool ParseProperty(CTextFileParser& parser) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int   StateCount() const override { return CBadguy::StateCount() + 2; }
    void  HandleBeingShotAt(const CActor& shooter) override;
    float NeedToRotateAngle() const override;
    void  SetupGotoState() override;
    int   SelectTask() override;
    void  SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand) override;
    bool  IsEvading() const override;
    bool  CanEvade() const override;

    // ---- Its own operations, in slot order ---------------------------------------------
    virtual void SetupPhase1State();
    virtual void AdvancePhase1State(float dt);
    virtual void ExitPhase1State();
    virtual void SetupPhase2State();
    virtual void AdvancePhase2State(float dt);
    virtual void ExitPhase2State();

    void PerformEvade();

    // ---- Members, in declaration order -----------------------------------------------------
    safe_ptr<CActor> m_GrenadeTarget; // an AI point
    CAITimer         m_CallInTimer;
    CAITimer         m_PhaseTimer;
    vector3          m_Phase1Home{0.0f, 0.0f, 0.0f};
    s32              m_Phase1HomeSet = 0;
    vector3          m_Phase2Home{0.0f, 0.0f, 0.0f};
    s32              m_Phase2HomeSet = 0;
    s32              m_SubPhase      = SUB_PHASE_AT_HOME;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();

private:
    vector3 GroundPoint() const;
    void    TurnToSightTarget(float dt);
    // Sub-phases 1 to 3, shared by both phases; true when one of them ran.
    bool AdvanceAwayFromHome(const vector3& home, float dt);
    void CheckAwayFromHome(const vector3& home);
};
