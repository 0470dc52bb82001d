// The tub boss, fought in three phases the level's links pick by state name:
// Voyeur (ducks under while the player aims at it), Turret (rises, turns and
// fires, submerges) and Rhino (charges with its gun firing, throws the
// player on reaching him, then catches its breath). All phase behaviour runs
// in Update; the state rows only start each phase.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AttackingEnemyAI.h"
#include "base/x_string.h"
#include "data/TextFileParser.h"

class CDamageInfo;

class CPinderBoss : public CAttackingEnemyAI
{
public:
    enum
    {
        MODE_TUB_IDLE_UP   = 52,
        MODE_TUB_IDLE_DOWN = 53,
        MODE_SUBMERGE      = 54,
        MODE_EMERGE        = 55,
        MODE_TUB_FIRING    = 56,
        MODE_BREATHLESS    = 57,
        MODE_MELEE         = 58,
        MODE_EXIT_TUB      = 59,
    };
    enum
    {
        STATE_VOYEUR = 13,
        STATE_TURRET = 14,
        STATE_RHINO  = 15,
    };
    // Head tracking while running follows the sight target.
    static constexpr int BONE_HEAD = 1;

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
    int StateCount() const override { return CAttackingEnemyAI::StateCount() + 3; }

    // Whether player 0's view passes within 0.05 of the boss at its distance;
    // false without a player or a camera.
    bool PlayerAimingAtMe() const;
    int  PinderModeId() const;

    void TurretStateSetup();
    void RhinoStateSetup();
    void RunFiringAdvance() {}
    void StandFiringAdvance() {}
    void SetupThrowMode();
    void AdvanceThrowMode();

    static void EmptySetup(CActor&) {}
    static void EmptyAdvance(CActor&, float) {}
    static void EmptyExit(CActor&) {}
    static void StaticTurretStateSetup(CActor& a);
    static void StaticRhinoStateSetup(CActor& a);
    static void StaticRunFiringAdvance(CActor& a, float dt);
    static void StaticStandFiringAdvance(CActor& a, float dt);
    static void S_SetupThrowMode(CActor& a);
    static void S_AdvanceThrowMode(CActor& a, float dt);

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    // The type gives these seven; the class sets no start values.
    float         m_HideTime        = 0.0f; // "HT", seconds
    float         m_TurnSpeed       = 0.0f; // "TS", radians per second
    float         m_BreathTime      = 0.0f; // "BT", seconds
    float         m_MeleeBreathTime = 0.0f; // "MBT", seconds
    float         m_RunTime         = 0.0f; // "RCT", seconds
    float         m_MeleeDistance   = 0.0f; // "MD"
    float         m_RunSpeed        = 0.0f; // "RS", factor on the frame time
    float         m_EmergeDistance  = 10.0f;
    int           m_MeleeDone       = 0;
    x_std::string m_BossMeterTexture;    // "BMTx"
    x_std::string m_BossMeterRedTexture; // "BMRT"

private:
    // The base enemy's move set-up and exit, for the "Run" row.
    static void BaseMoveSetup(CActor& a);
    static void BaseMoveExit(CActor& a);
    void        SetAutoFire(int on) const;
    float       TimeInMode() const;
};
