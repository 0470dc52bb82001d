// The player's state handler: the player's table of states, the functions
// its rows point to, and what the states keep across frames (the goto
// target, its arrival distance and state, the state to return to after a
// cinematic, the weapons to give back after a hostage or a special attack
// and the power drain of special-attack targeting).
#pragma once

#include "actors/ActorMode.h"
#include "base/safe_ptr.h"
#include "player/SpecialAttackMachine.h"
#include "rules/GameCauses.h"

#include <array>
#include <vector>

class CActor;
class CPlayer;

class CPlayerStateHandler
{
public:
    enum
    {
        STATE_COUNT = 10,
    };

    CPlayerStateHandler() = default;
    virtual ~CPlayerStateHandler() {}
    CPlayerStateHandler(const CPlayerStateHandler&)            = delete;
    CPlayerStateHandler& operator=(const CPlayerStateHandler&) = delete;

    // The AI base's state machine runs the table; nothing to do here.
    virtual void Update(float) {}

    void     SetPlayer(CPlayer* player);
    CPlayer* Player() const;

    // Set by the goto link event before it enters the Goto state.
    void          SetGotoTarget(const CActor* target) { m_gotoTarget = const_cast<CActor*>(target); }
    const CActor* GotoTarget() const { return m_gotoTarget.get(); }
    void          SetArrivalDistance(float distance) { m_arrivalDistance = distance; }
    float         ArrivalDistance() const { return m_arrivalDistance; }
    void          SetArrivalState(int state) { m_arrivalState = state; }
    int           ArrivalState() const { return m_arrivalState; }

    // The arrival cause holds once per arrival: it sets this, the next
    // arrival clears it.
    int  IsArrivalReported() const { return m_bArrivalReported; }
    void SetArrivalReported() { m_bArrivalReported = 1; }

    // Every state, then a row of zeros.
    static const std::array<CActorModeInfo, STATE_COUNT + 1> m_stateTable;

    static void EnterNormalState(CActor& actor);
    static void AdvanceNormalState(CActor& actor, float dt);
    static void EnterWallHugState(CActor& actor);
    static void ExitWallHugState(CActor& actor);
    static void EnterHostageState(CActor& actor);
    static void AdvanceHostageState(CActor& actor, float dt);
    static void ExitHostageState(CActor& actor);
    static void EnterCinematicState(CActor& actor);
    static void ExitCinematicState(CActor& actor);
    static void EnterGotoState(CActor& actor);
    static void AdvanceGotoState(CActor& actor, float dt);
    static void ExitGotoState(CActor& actor);
    static void EnterSpecialAttackTargetState(CActor& actor);
    static void AdvanceSpecialAttackTargetState(CActor& actor, float dt);
    static void ExitSpecialAttackTargetState(CActor& actor);
    static void EnterSpecialAttackState(CActor& actor);
    static void AdvanceSpecialAttackState(CActor& actor, float dt);
    static void ExitSpecialAttackState(CActor& actor);
    static void EnterTJunctionState(CActor& actor);

    // The idle mode a cinematic holds the player in: by the state left, the
    // movement type and the weapon grip; 0 when the grip has none.
    static int CinematicIdleMode(int previousState, int movementType, int grip);

    safe_ptr<CActor> m_player; // the CPlayer
    safe_ptr<CActor> m_gotoTarget;
    float            m_arrivalDistance           = 0.0f;
    int              m_arrivalState              = 1;
    int              m_stateBeforeCinematic      = 0;
    int              m_bArrivalReported          = 0;
    float            m_powerDrainTime            = 0.0f;
    int              m_weaponBeforeSpecialAttack = 0;
    int              m_weaponBeforeHostage       = 0;

    CSpecialAttackMachine& SpecialAttackMachine() { return m_specialAttackMachine; }
    CSpecialAttackMachine  m_specialAttackMachine;
};
