// The static functions the player's mode rows point to, by family: the
// normal modes, the hostage modes and the wall-hug modes.
#pragma once

class CActor;

// Stand-in until the normal modes: every function does nothing.
class NormalModeFunctions
{
public:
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
};

// Stand-in until the hostage modes: every function does nothing.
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

// Stand-in until the wall-hug modes: every function does nothing.
class WallHugModeFunctions
{
public:
    // The lowest and highest shelf above the player's centre height.
    static constexpr float MIN_SHELF_HEIGHT = 1.0f;
    static constexpr float MAX_SHELF_HEIGHT = 1.2f;
    // The wall hug may drop to shelf fire from a duck.
    static inline int m_bHackDuckToShelfFireEnabled = 0;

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
