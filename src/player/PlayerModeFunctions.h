// The static functions the player's mode rows point to, by family: the
// normal modes, the hostage modes and the wall-hug modes.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"

class CActor;
class CCollision;
class CPlayer;

// The everyday modes: idle, walk, run and duck moves, evades, the melee
// combo, counters, throws, falling and landing. Their running values are
// kept per player (CValues, held by the player's mode handler), so a second,
// inactive player runs its modes without disturbing the first.
class NormalModeFunctions
{
public:
    struct CValues
    {
        f32     m_IdleTurnTimer           = 0.0f; // seconds left of an idle turn
        f32     m_MoveScale               = 1.0f; // of the move speed and its animation
        s32     m_LookForWallAtEndOfEvade = 0;
        vector3 m_EvadeDirection{0.0f, 0.0f, 0.0f};
        s32     m_WeaponBeforeMelee = 1;
    };
    // Squared: a melee target must be within 2 units.
    static constexpr float MIN_MELEE_DISTANCE_SQUARED = 4.0f;
    static constexpr float MELEE_CHAIN_TIME           = 0.2f;
    static constexpr float IDLE_TURN_ANGLE            = 0.5235988f; // 30 degrees
    static constexpr float IDLE_TURN_TIME             = 0.65f;
    static constexpr float DUCK_SPEED                 = 1.267f; // forward or backward
    static constexpr float DUCK_SIDE_SPEED            = 1.067f;
    static constexpr float WALK_SPEED                 = 2.0f;
    static constexpr float RUN_SPEED                  = 4.0f;
    static constexpr float MOVE_SCALE_RATE            = 10.0f; // a second

    static void EnterIdleMode(CActor& actor);
    static void AdvanceIdleMode(CActor& actor, float dt);
    static void ExitIdleMode(CActor& actor);
    static void EnterForwardMode(CActor& actor);
    static void AdvanceForwardMode(CActor& actor, float dt);
    static void EnterBackwardMode(CActor& actor);
    static void AdvanceBackwardMode(CActor& actor, float dt);
    static void EnterLeftMode(CActor& actor);
    static void AdvanceLeftMode(CActor& actor, float dt);
    static void EnterRightMode(CActor& actor);
    static void AdvanceRightMode(CActor& actor, float dt);
    static void EnterEvadeForwardMode(CActor& actor);
    static void AdvanceEvadeForwardMode(CActor& actor, float dt);
    static void EnterEvadeBackwardMode(CActor& actor);
    static void EnterEvadeMode(CActor& actor);
    static void AdvanceLeftOrRightEvadeMode(CActor& actor, float dt);
    static void ExitEvadeMode(CActor& actor);
    static void EnterFarCounterMode(CActor& actor);
    static void AdvanceFarCounterMode(CActor& actor, float dt);
    static void ExitFarCounterMode(CActor& actor);
    static void EnterThrownMode(CActor& actor);
    static void AdvanceThrownMode(CActor& actor, float dt);
    static void ExitThrownMode(CActor& actor);
    static void EnterMeleeMode(CActor& actor);
    static void AdvanceMeleeMode(CActor& actor, float dt);
    static void ExitMeleeMode(CActor& actor);
    static void EnterFallMode(CActor& actor);
    static void EnterLandMode(CActor& actor);

    static void EnterMoveMode(CPlayer& player, int previous, int mode, int sync);
    // Adds the frame's displacement to the player's pending movement.
    static void AdvanceMoveMode(CPlayer& player, float dt);
};

// The hostage rows: taking, throwing, executing and slamming the player's
// current hostage, keeping it in step through its hostage actions.
class HostageModeFunctions
{
public:
    static void EnterHostageTakeHostageMode(CActor& actor);
    static void AdvanceHostageTakeHostageMode(CActor& actor, float dt);
    static void ExitHostageTakeHostageMode(CActor& actor);
    static void EnterHostageThrowMode(CActor& actor);
    static void EnterHostageExecuteMode(CActor& actor);
    static void AdvanceHostageExecuteMode(CActor& actor, float dt);
    static void EnterHostageSlamMode(CActor& actor);
    static void EnterHostageSlamChargeMode(CActor& actor);
    static void EnterHostageSlamHoldMode(CActor& actor);
    static void EnterHostageSlamReleaseMode(CActor& actor);
    static void EnterHostageSquirmMode(CActor& actor);
    static void AdvanceHostageSquirmMode(CActor& actor, float dt);
};

// The wall hug: getting onto the wall, sliding along it, the corner look at
// its end, blind fire, stepping out into the corridor and back, leaving the
// wall and shelf fire over low cover.
class WallHugModeFunctions
{
public:
    // The sideways reach of the corner probes and the corridor's first mouth point.
    static constexpr float DISTANCE_FROM_PLAYER_FOR_CORNER = 0.3f;
    // The lowest and highest shelf above the player's centre height.
    static constexpr float MIN_SHELF_HEIGHT = 1.0f;
    static constexpr float MAX_SHELF_HEIGHT = 1.2f;
    // The wall hug may drop to shelf fire from a duck.
    static inline int m_bHackDuckToShelfFireEnabled = 0;
    // The idle at a shelf-fire position may drop back to the duck.
    static inline int m_bHackShelfFireToDuckEnabled = 0;

    // 1 when the player stands at the end of its wall on the given side;
    // check 0 (still turning) only seeds the record with the wall's normal.
    // The record is left holding the last probe's result.
    static int IsInCornerLookPosition(CPlayer& player, CCollision& collision, int right, int check);
    // The slide along the wall, right 1 or left 0.
    static void AdvanceWallMoveMode(CPlayer& player, int right, float dt);
    // The aiming limits over a shelf: rising (entering) or ducked.
    static void SetupShelfFire(CPlayer& player, int entering);
    static void EnterShelfFireMode(CActor& actor);
    static void EnterWallHugMode(CActor& actor);
    static void AdvanceWallHugMode(CActor& actor, float dt);
    static void AdvanceWallHugIdleMode(CActor& actor, float dt);
    static void AdvanceWallHugMoveLeftMode(CActor& actor, float dt);
    static void AdvanceWallHugMoveRightMode(CActor& actor, float dt);
    static void AdvanceWallHugDiveMode(CActor& actor, float dt);
    static void EnterCornerLookMode(CActor& actor);
    static void AdvanceCornerLookMode(CActor& actor, float dt);
    static void ExitCornerLookMode(CActor& actor);
    static void EnterWallHugStepOutMode(CActor& actor);
    static void AdvanceWallHugStepOutMode(CActor& actor, float dt);
    static void ExitWallHugStepOutMode(CActor& actor);
    static void EnterWallHugStepBackMode(CActor& actor);
    static void AdvanceWallHugStepBackMode(CActor& actor, float dt);
    static void ExitWallHugStepBackMode(CActor& actor);
    static void EnterWallHugLeaveWallMode(CActor& actor);
    static void AdvanceWallHugLeaveWallMode(CActor& actor, float dt);
    static void EnterBlindFireMode(CActor& actor);
    static void EnterShelfBlindFireMode(CActor& actor);
    static void EnterWallhugToShelfFireDuckMode(CActor& actor);
    static void ExitWallhugToShelfFireDuckMode(CActor& actor);
    static void EnterShelfFireToWallhugDuckMode(CActor& actor);
    static void AdvanceShelfFireToWallhugDuckMode(CActor& actor, float dt);
    static void ExitShelfFireToWallhugDuckMode(CActor& actor);
};
