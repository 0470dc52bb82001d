// The player's mode handler: the table of every animation mode the player
// can be in, and the handler's own mode functions.
#pragma once

#include "actors/ActorMode.h"
#include "base/x_math.h"

#include <array>

class CActor;

class CPlayerModeHandler
{
public:
    enum
    {
        MODE_COUNT = 533,
    };

    // Every mode, then a row of zeros.
    static const std::array<CActorModeInfo, MODE_COUNT + 1> m_modeTable;

    // Stand-in until the player's mode selection: every function does nothing.
    static void EnterIdleNoControlMode(CActor& actor);
    static void ExitIdleNoControlMode(CActor& actor);
    static void EnterDebugFlyMode(CActor& actor);
    static void AdvanceDebugFlyMode(CActor& actor, float dt);
    static void ExitDebugFlyMode(CActor& actor);
    static void EnterDeathMode(CActor& actor);
    static void EnterDamagedMode(CActor& actor);
    static void ExitDamagedMode(CActor& actor);
    static void EnterSpecialAttackMode(CActor& actor);
    static void AdvanceSpecialAttackMode(CActor& actor, float dt);
    static void ExitSpecialAttackMode(CActor& actor);

    // Stand-in until the player's modes: it holds the corner point of a corner
    // look, the special-attack mode the cameras read and the special attack's
    // aim that scripts set.
    void Update(float) {}
    bool IsInSpecialAttack() const { return m_CurrentModeId >= 20000 && m_CurrentModeId < 20078; }
    void SetSpecialAttackOffsetAngle(float radians) { m_SpecialAttackOffsetAngle = radians; }
    void SetSpecialAttackArmsCrossed(int crossed) { m_SpecialAttackArmsCrossed = crossed; }

    // Stand-in until the player's modes: starting a special attack only counts the starts.
    void SetSpecialAttack() { ++m_SpecialAttackStarts; }
    void InvalidateCorridorInfo() { m_CorridorInfoValid = 0; }

    vector3 m_CornerPoint{0.0f, 0.0f, 0.0f};
    s32     m_SpecialAttackStarts      = 0;
    s32     m_CorridorInfoValid        = 0;
    s32     m_CurrentModeId            = 0;
    f32     m_SpecialAttackOffsetAngle = 0.0f;
    s32     m_SpecialAttackArmsCrossed = 0;
};
