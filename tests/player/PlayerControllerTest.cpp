// The player's controller on a set-up player: the order of its frame, the
// controller states, the stick shaping and what the sticks make of the
// heading, stance, camera pitch, first-person look and debug flight.
#include "actors/behaviours/ActorJoystick.h"
#include "assembly/CorvaneGame.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/input/InputManager.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "player/CorvaneCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "rules/CorvaneOptions.h"
#include "support/PadFrames.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace CPlatformJoystick;

namespace
{
typedef CPlayerController PC;

// Each test builds one of these to get a spawned player inside an installed game. Members are
// destroyed in reverse order of declaration, so the installed game is taken out before the level
// and the game it refers to go away. The player is allocated here and handed to the level; the
// fixture itself never deletes it.
struct ControllerWorld
{
    CTestGame  game;
    CLevel     level;
    ScopedGame installed{game};
    CPlayer*   player = nullptr;

    ControllerWorld()
    {
        // Pad state and warnings are static and outlive a world, so both are cleared before the
        // player is spawned. A button left down by an earlier world would otherwise keep Pad from
        // reporting a fresh press.
        CInputManager::Reset();
        CRunTimeWarningsDebugMenu::Clear();
        player = new CPlayer;
        level.SpawnActor(player, nullptr); // set up: bound to controller 0, state 0
    }
    ~ControllerWorld() { CInputManager::Reset(); }
    PC&                     Controller() { return player->PlayerController(); }
    CCorvaneCameraBehavior* Behavior() { return player->CorvaneCameraBehavior(); }
    // Stands in for one frame of pad input by writing joystick 0 directly. It holds until the next
    // call, so several updates after one Pad see the same buttons and sticks. The axis values are
    // raw: the dead zone and curve are applied later, in the controller's update.
    void                    Pad(u32 down, float lx = 0.0f, float ly = 0.0f, float rx = 0.0f, float ry = 0.0f)
    {
        CInputManager::CDeviceState& r = CInputManager::m_joystick[0];
        // The new presses are worked out from the previous frame's buttons, so this has to come
        // before m_buttonsDown is overwritten. Passing the same button twice in a row gives a
        // press the first time and only a held button the second.
        r.m_buttonsJustDown            = down & ~r.m_buttonsDown;
        r.m_buttonsDown                = down;
        r.m_buttonsUp                  = ~down & ALL_BUTTONS;
        CInputManager::SetAxisValue(JOYSTICK_0, AXIS_LEFT_X, lx);
        CInputManager::SetAxisValue(JOYSTICK_0, AXIS_LEFT_Y, ly);
        CInputManager::SetAxisValue(JOYSTICK_0, AXIS_RIGHT_X, rx);
        CInputManager::SetAxisValue(JOYSTICK_0, AXIS_RIGHT_Y, ry);
    }
    // The count runs on over the controller's life, so a test either starts from a new world or
    // compares with a count taken earlier.
    int Calls(PC::HandlerId id) { return Controller().m_HandlerTrace[id].m_Calls; }
};

// The game's options with an options history of their own.
struct ControllerOptions
{
    // The game, its options and their history are tied together by raw pointers, so all three live
    // in this one object. It has to stay in scope for as long as the controller code under test
    // reads the sensitivity or the invert setting.
    CCorvaneGame                corvane;
    ScopedGlobal<CCorvaneGame*> installed{g_CorvaneGame, &corvane};
    CCorvaneOptions             options;
    CHistory                    history{12, CCorvaneOptions::kHistory, 1};
    ControllerOptions(int sensitivity, int invertY)
    {
        options.m_pHistory = &history;
        history.Item(CCorvaneOptions::ITEM_SENSITIVITY).SetValue(sensitivity);
        history.Item(CCorvaneOptions::ITEM_INVERT_NORMAL).SetValue(invertY);
        corvane.m_pOptions = &options;
    }
    // Members go in reverse order, so the options are destroyed before the game that points to
    // them. Clearing the pointer first means the game's own destructor never sees options that are
    // already gone.
    ~ControllerOptions() { corvane.m_pOptions = nullptr; }
};

// Compares by the length of the difference, so the tolerance covers all three components together
// and not each one alone.
bool ControllerNear(const vector3& a, const vector3& b, float tolerance = 1e-4f)
{
    return (a - b).Length() <= tolerance;
}
} // namespace

// ---- Sticks -----------------------------------------------------------------------

TEST(PlayerSticks, DeadZoneCutsAndRescales)
{
    // The pairs fit a dead zone of 0.3 with the rest stretched back to the full range: 0.65 gives
    // (0.65 - 0.3) / 0.7 = 0.5, and 1.0 stays 1.0. The sign is kept, and exactly 0.3 still counts
    // as inside.
    const float cases[][2] = {{0.3f, 0.0f},    {-0.3f, 0.0f}, {0.2f, 0.0f},  {0.65f, 0.5f},
                              {-0.65f, -0.5f}, {1.0f, 1.0f},  {-1.0f, -1.0f}};
    for (const auto& c : cases)
    {
        float v = c[0];
        PC::AdjustInputForDeadZone(v);
        EXPECT_NEAR(v, c[1], 1e-5f) << c[0];
    }
}

// Without options the sensitivity is 0: k = 0.5; points 0 and 10 stay put,
// and deflections past 1.0 read the last point.
TEST(PlayerSticks, TheCurveFollowsItsElevenPointsScaledBySensitivity)
{
    const float k       = 0.5f;
    const float cases[] = {
        0.0f, 0.00005f, 0.35f, 0.9f, -0.9f, 1.0f, -1.0f, 1.05f, 1.5f, -3.0f,
    };
    // The points lie 0.1 apart, so 0.9 reads point 9 directly while 0.35 falls halfway between
    // points 3 and 4. Because only the inner points are scaled, the last step is steep here: 0.9
    // gives 0.3 but 1.0 gives 1.0.
    const float expected[] = {
        0.0f, 0.00005f, 0.115f * k, 0.6f * k, -0.6f * k, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f,
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        float v = cases[i];
        // The value is changed in place. The second argument switches smoothing on and the third
        // is the previous frame's result, which has no effect while smoothing is off.
        PC::ScaleAxis(v, 0, 0.0f);
        EXPECT_NEAR(v, expected[i], 1e-5f) << cases[i];
    }
}

// k = 0.5 + sensitivity / 10 scales points 1 to 9; full deflection stays 1.0.
TEST(PlayerSticks, SensitivityScalesTheInnerPoints)
{
    // Sensitivity 5 gives k = 1.0, so the curve's own values come out: 0.9 reads 0.6. Sensitivity
    // 10 gives k = 1.5 and 0.6 * 1.5 = 0.9; sensitivity 3 gives k = 0.8, and -0.5 reads -(0.2 *
    // 0.8) = -0.16.
    const struct
    {
        int   sensitivity;
        float in, out;
    } cases[] = {
        {5, 0.35f, 0.115f}, {5, 0.9f, 0.6f}, {10, 0.9f, 0.9f}, {10, 1.0f, 1.0f}, {0, 0.9f, 0.3f}, {3, -0.5f, -0.16f},
    };
    for (const auto& c : cases)
    {
        // Built anew for each case, because ScaleAxis takes no sensitivity argument and finds it
        // through the installed game's options.
        ControllerOptions options(c.sensitivity, 1);
        float             v = c.in;
        PC::ScaleAxis(v, 0, 0.0f);
        EXPECT_NEAR(v, c.out, 1e-5f) << c.sensitivity << " " << c.in;
    }
}

// Smoothing only from deflection 0.7: 3% of the gap a frame, starting from at
// least point 7.
TEST(PlayerSticks, SmoothingClosesThreePercentAFrameFromPointSeven)
{
    const float k        = 0.5f;
    // No options are installed, so k is 0.5 and point 7 is 0.175. The first frame starts from
    // there although the previous value is 0: 0.175 + 0.03 * 0.825 = 0.19975. The second frame
    // then gives about 0.22376.
    const float seven    = 0.35f * k;
    float       previous = 0.0f, expected = seven;
    for (int frame = 0; frame < 3; ++frame)
    {
        float v = 1.0f;
        PC::ScaleAxis(v, 1, previous);
        expected = expected + 0.03f * (1.0f - expected);
        EXPECT_NEAR(v, expected, 1e-5f) << frame;
        // The result is fed back as the next frame's previous value. ScaleAxis takes its history
        // from the caller, so without this line every frame would repeat the first step.
        previous = v;
    }
    float below = 0.6f; // under 0.7: the plain curve
    // The previous value of 0.9 is deliberately far from the answer: if smoothing were applied at
    // this deflection, the result would not be the plain 0.27 * 0.5 = 0.135.
    PC::ScaleAxis(below, 1, 0.9f);
    EXPECT_NEAR(below, 0.27f * k, 1e-5f);
    // Smoothing works on the size of the deflection and puts the sign back afterwards, so full
    // left from rest gives -0.19975, the mirror of the first frame above.
    float left = -1.0f;
    PC::ScaleAxis(left, 1, 0.0f);
    EXPECT_NEAR(left, -(seven + 0.03f * (1.0f - seven)), 1e-5f);
}

// A disabled controller button zeroes its stick half only; without the
// history, or past its end, every button counts as enabled, with one warning.
TEST(PlayerSticks, ButtonHistoryMasksStickHalves)
{
    const struct
    {
        PC::ControllerButton button;
        float                lx, ly, rx, ry; // the half it zeroes
    } cases[] = {
        {PC::BUTTON_LSTICK_LEFT, -0.5f, 0, 0, 0}, {PC::BUTTON_LSTICK_RIGHT, 0.5f, 0, 0, 0},
        {PC::BUTTON_LSTICK_UP, 0, -0.5f, 0, 0},   {PC::BUTTON_LSTICK_DOWN, 0, 0.5f, 0, 0},
        {PC::BUTTON_RSTICK_LEFT, 0, 0, -0.5f, 0}, {PC::BUTTON_RSTICK_RIGHT, 0, 0, 0.5f, 0},
        {PC::BUTTON_RSTICK_DOWN, 0, 0, 0, 0.5f},  {PC::BUTTON_RSTICK_UP, 0, 0, 0, -0.5f},
    };
    for (const auto& c : cases)
    {
        CHistory history(22, PC::kHistoryName, 1);
        for (int i = 1; i <= 22; ++i)
            history.Item(i).SetValue(1);
        // A button's item number is its enum value less one. Every other item is 1, so a change in
        // any stick value can only come from the button under test.
        history.Item((int)c.button - 1).SetValue(0);
        PC controller;
        controller.m_pButtonHistory = &history;
        // The zeroed half, then the other half of the same axis, which stays.
        for (float sign : {1.0f, -1.0f})
        {
            // The fields are written directly, so neither the pad nor the dead zone takes part. On
            // the first pass the stick is pushed into the disabled half, on the second by the same
            // amount into the opposite half.
            controller.m_LeftStickX  = sign * c.lx;
            controller.m_LeftStickY  = sign * c.ly;
            controller.m_RightStickX = sign * c.rx;
            controller.m_RightStickY = sign * c.ry;
            controller.AdjustInputForButtonSettings();
            // On the second pass sign is -1, so -1 times the case's value is exactly what was put
            // in. For the left button, -0.5 must become 0 and then 0.5 must stay 0.5.
            const float kept = sign > 0.0f ? 0.0f : -1.0f;
            EXPECT_FLOAT_EQ(controller.m_LeftStickX, kept * c.lx) << c.button;
            EXPECT_FLOAT_EQ(controller.m_LeftStickY, kept * c.ly) << c.button;
            EXPECT_FLOAT_EQ(controller.m_RightStickX, kept * c.rx) << c.button;
            EXPECT_FLOAT_EQ(controller.m_RightStickY, kept * c.ry) << c.button;
        }
    }

    CTestGame  game;
    ScopedGame installed(game);
    CRunTimeWarningsDebugMenu::Clear();
    PC missing;
    missing.m_pButtonHistory = nullptr;
    EXPECT_TRUE(missing.IsButtonEnabled(PC::BUTTON_EVADE));
    EXPECT_TRUE(missing.IsButtonEnabled(PC::BUTTON_RSTICK_UP));
    // Two queries were made without a history, yet the count stands at one: the warning is not
    // repeated for each query.
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 1);
    CHistory short_(4, PC::kHistoryName, 1);
    PC       shorter;
    shorter.m_pButtonHistory = &short_;
    // Having a history that is too short does not enable everything. Items within its range are
    // still obeyed, and only buttons whose item lies beyond the fourth fall back to enabled.
    EXPECT_FALSE(shorter.IsButtonEnabled(PC::BUTTON_WEAPON_SELECTION)); // item 1 is 0
    EXPECT_TRUE(shorter.IsButtonEnabled(PC::BUTTON_LSTICK_UP));         // past its end
}

// ---- Heading and movement type -----------------------------------------------------

TEST(PlayerHeading, StickOneTurnedByTheAimGivesHeadingRunningAndStance)
{
    // The heading is either zero or of unit length, however far the stick is pushed: 0.7 down
    // still gives (0, 0, 1). The running flag follows the deflection alone, while the movement
    // type also depends on the player, so a hostage holder at full stick is flagged as running but
    // gets type 1. In the last case 0.009 sideways would leave an x of about 0.011 after
    // normalising, well outside the comparison's tolerance if it were not dropped.
    const struct
    {
        const char* what;
        float       yaw, lx, ly;
        int         before, state, duckRegion, shelfFire;
        vector3     heading;
        int         running, type;
    } cases[] = {
        {"up is the aim's forward", 0.0f, 0.0f, -1.0f, 0, CPlayer::STATE_NORMAL, 0, 0, {0, 0, -1}, 1, 2},
        {"turned a quarter left", X_HALF_PI, 0.0f, -1.0f, 0, CPlayer::STATE_NORMAL, 0, 0, {-1, 0, 0}, 1, 2},
        {"right", 0.0f, 1.0f, 0.0f, 0, CPlayer::STATE_NORMAL, 0, 0, {1, 0, 0}, 1, 2},
        {"exactly 0.75 runs", 0.0f, 0.0f, -0.75f, 0, CPlayer::STATE_NORMAL, 0, 0, {0, 0, -1}, 1, 2},
        {"under 0.75 walks", 0.0f, 0.0f, 0.7f, 0, CPlayer::STATE_NORMAL, 0, 0, {0, 0, 1}, 0, 1},
        {"duck region", 0.0f, 0.0f, -1.0f, 0, CPlayer::STATE_NORMAL, 1, 0, {0, 0, -1}, 1, 3},
        {"holding a hostage walks", 0.0f, 0.0f, -1.0f, 0, CPlayer::STATE_HOSTAGE, 0, 0, {0, 0, -1}, 1, 1},
        {"shelf fire walks", 0.0f, 0.0f, -1.0f, 0, CPlayer::STATE_NORMAL, 0, 1, {0, 0, -1}, 1, 1},
        {"evading keeps its type", 0.0f, 0.0f, -1.0f, 4, CPlayer::STATE_NORMAL, 0, 0, {0, 0, -1}, 1, 4},
        {"wall hug ducked stays ducked", 0.0f, 0.5f, 0.0f, 3, CPlayer::STATE_WALLHUG, 0, 0, {1, 0, 0}, 0, 3},
        {"still stands", 0.0f, 0.0f, 0.0f, 1, CPlayer::STATE_NORMAL, 0, 0, {0, 0, 0}, 0, 0},
        {"still and ducked stays ducked", 0.0f, 0.0f, 0.0f, 3, CPlayer::STATE_NORMAL, 0, 0, {0, 0, 0}, 0, 3},
        {"still evading stays", 0.0f, 0.0f, 0.0f, 5, CPlayer::STATE_NORMAL, 0, 0, {0, 0, 0}, 0, 5},
        {"tiny sideways part dropped", 0.0f, 0.009f, -0.8f, 0, CPlayer::STATE_NORMAL, 0, 0, {0, 0, -1}, 1, 2},
    };
    for (const auto& c : cases)
    {
        ControllerWorld w;
        PC&             pc = w.Controller();
        pc.SetTargetingYaw(c.yaw);
        w.player->m_StateId       = c.state;
        w.player->m_bInDuckRegion = c.duckRegion;
        w.player->m_bShelfFire    = c.shelfFire;
        // The type held before the call is an input too: the ducked and evading cases expect it to
        // survive, so it must be set before GetHeading runs.
        w.player->SetMovementType(c.before);
        pc.m_LeftStickX = c.lx;
        pc.m_LeftStickY = c.ly;
        vector3 h;
        // This is more than a getter. Besides filling in the vector it updates the running flag
        // and sets the player's movement type, which the checks below rely on.
        pc.GetHeading(h);
        EXPECT_TRUE(ControllerNear(h, c.heading)) << c.what << " " << h.x << " " << h.z;
        EXPECT_EQ(pc.IsRunning(), c.running) << c.what;
        EXPECT_EQ(w.player->MovementType(), c.type) << c.what;
    }
}

// ---- The frame's order ------------------------------------------------------------

TEST(PlayerControllerFrame, SticksReachTheFieldsThroughTheTableAndAreShaped)
{
    ControllerWorld w;
    PC&             pc = w.Controller();
    // Set-up bound the handler and timed the arms by "FPHT".
    EXPECT_EQ(pc.Joystick().m_Joystick, JOYSTICK_0);
    EXPECT_FLOAT_EQ(pc.m_ArmsDownTimer.m_Duration, w.player->CurrentProperties().Get(CPlayerProperties::FPHT));
    EXPECT_NE(pc.m_ArmsDownTimer.m_Duration, 0.5f);
    // With the dead zone applied, 0.65 becomes 0.5 and 0.2 becomes 0. The zero on the right stick
    // also keeps the aim from turning during the update, so the expected heading can be written in
    // world axes, about (0.447, 0, -0.894).
    w.Pad(0, 0.65f, -1.0f, 0.2f, 0.0f);
    pc.Update(1.0f / 60.0f);
    EXPECT_NEAR(pc.m_LeftStickX, 0.5f, 1e-5f);  // dead zone, never curved
    EXPECT_NEAR(pc.m_LeftStickY, -1.0f, 1e-5f); // up
    EXPECT_EQ(pc.m_RightStickX, 0.0f);          // inside the dead zone
    vector3 expected(0.5f, 0.0f, -1.0f);
    expected.Normalize();
    EXPECT_TRUE(ControllerNear(w.player->DesiredHeading(), expected));
    EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_RUNNING);
}

TEST(PlayerControllerFrame, NoControlStopsTheHandlerAndZeroesTheSticksOnce)
{
    ControllerWorld         w;
    PC&                     pc       = w.Controller();
    CCorvaneCameraBehavior* behavior = w.Behavior();
    ASSERT_TRUE(behavior);
    w.Pad(BUTTON_CROSS, 1.0f, 0.0f, 1.0f, 0.0f);
    pc.Update(0.1f);
    EXPECT_EQ(w.Calls(PC::H_MELEE_PRESS), 1);
    // The speeds and the offset are given non-zero values first, so that the zeros checked after
    // the state change prove that the change itself cleared them.
    behavior->SetSpeedOfRotation(2.0f, 3.0f);
    behavior->SetAdditionalYOffset(0.4f);
    pc.SetControllerState(PC::CONTROLLER_NO_CONTROL);
    EXPECT_EQ(pc.m_LeftStickX, 0.0f);
    EXPECT_EQ(pc.m_RightStickX, 0.0f);
    EXPECT_EQ(behavior->m_OtherRotationSpeed, 0.0f);
    EXPECT_EQ(behavior->m_WallHugRotationSpeed, 0.0f);
    EXPECT_EQ(behavior->m_AdditionalYOffset, 0.0f);
    // The same state again does nothing.
    pc.m_LeftStickX = 0.25f;
    // The 0.25 written just before serves as a marker: it would be wiped if setting the current
    // state again went through the zeroing once more.
    pc.SetControllerState(PC::CONTROLLER_NO_CONTROL);
    EXPECT_EQ(pc.m_LeftStickX, 0.25f);

    // No handler runs at all, not even the rests; no heading is given.
    const int     rests   = w.Calls(PC::H_MELEE_REST);
    const int     holds   = w.Calls(PC::H_MELEE_HOLD);
    const vector3 heading = w.player->DesiredHeading();
    // Removes the marker by hand, since no further zeroing can be expected. The pad still holds
    // Cross and both sticks from the start of the test, so the unchanged counts and heading below
    // are not due to a lack of input.
    pc.m_LeftStickX       = 0.0f;
    for (int i = 0; i < 3; ++i)
        pc.Update(0.1f);
    EXPECT_EQ(w.Calls(PC::H_MELEE_REST), rests);
    EXPECT_EQ(w.Calls(PC::H_MELEE_HOLD), holds);
    EXPECT_EQ(pc.AreControlsActive(), 0);
    EXPECT_TRUE(ControllerNear(w.player->DesiredHeading(), heading));
}

// The handler needs a single-joystick binding and a mode other than
// "Idle.No.Control"; the timers run whatever happens.
TEST(PlayerControllerFrame, HandlerRunsOnlyWithASingleJoystickOutsideNoControlMode)
{
    // Running the handler and having active controls are separate results. Listening to all
    // joysticks stops the handler but leaves the controls active, while a special attack does the
    // reverse.
    const struct
    {
        const char* what;
        int         usage, mode, state;
        bool        runs, controls;
    } cases[] = {
        {"one joystick", CActorJoystick::USAGE_ONE, 0, CPlayer::STATE_NORMAL, true, true},
        {"all joysticks", CActorJoystick::USAGE_ALL, 0, CPlayer::STATE_NORMAL, false, true},
        {"idle without control", CActorJoystick::USAGE_ONE, CPlayer::MODE_IDLE_NO_CONTROL, CPlayer::STATE_NORMAL, false,
         false},
        {"special attack", CActorJoystick::USAGE_ONE, 0, CPlayer::STATE_SPECIAL_ATTACK, true, false},
    };
    for (const auto& c : cases)
    {
        ControllerWorld w;
        PC&             pc = w.Controller();
        CActorJoystick::FindJoystick(*w.player)->SetUsage((CActorJoystick::UsageType)c.usage);
        // Mode 0 in the table means that the player keeps the mode it was spawned with.
        if (c.mode)
        {
            w.player->SetMode(c.mode, 0);
            ASSERT_EQ(w.player->CurrentModeId(), c.mode);
        }
        w.player->m_StateId = c.state;
        // Both timers are given a known start so that one 0.1 step shows: 0.5 becomes 0.6, and the
        // arms timer goes from its start to 0.1, also in the cases where the handler does not run.
        pc.m_TimeSinceEvade = 0.5f;
        pc.m_ArmsDownTimer.Start();
        w.Pad(BUTTON_CIRCLE);
        pc.Update(0.1f);
        EXPECT_EQ(w.Calls(PC::H_ACTION_PRESS), c.runs ? 1 : 0) << c.what;
        EXPECT_FLOAT_EQ(pc.TimeSinceEvade(), 0.6f) << c.what;
        EXPECT_FLOAT_EQ(pc.m_ArmsDownTimer.m_Elapsed, 0.1f) << c.what;
        EXPECT_EQ(pc.AreControlsActive(), c.controls ? 1 : 0) << c.what;
    }
}

// In "DebugFly" the sticks fly the player and nothing else runs after the aim.
TEST(PlayerControllerFrame, DebugFlyModeFliesAndGivesNoHeading)
{
    ControllerWorld w;
    PC&             pc = w.Controller();
    w.player->SetMode((int)CPlayer::MODE_DEBUGFLY, 0);
    ASSERT_EQ(w.player->CurrentModeId(), CPlayer::MODE_DEBUGFLY);
    w.player->SetPosition(vector3(0, 0, 0));
    const vector3 heading = w.player->DesiredHeading();
    // Heading and forward axis are taken before the update, so the flight is measured against the
    // way the player faced at the start. Half a second at 10 units a second with the stick fully
    // forward gives 5 units.
    const vector3 forward = w.player->ForwardInWorld();
    w.Pad(0, 0.0f, -1.0f);
    pc.Update(0.5f);
    EXPECT_TRUE(ControllerNear(w.player->m_Position, forward * 5.0f, 1e-3f));
    EXPECT_TRUE(ControllerNear(w.player->DesiredHeading(), heading));
}

// A delayed shot that comes due fires before the handler, and lets go at
// once when "R1" is up.
TEST(PlayerControllerFrame, DelayedFireRunsBeforeTheHandler)
{
    for (bool held : {false, true})
    {
        ControllerWorld w;
        PC&             pc = w.Controller();
        // This first frame gets the ordinary press of R1 out of the way when it is held. The
        // baseline is read after it, so a later rise in the fire count can only come from the
        // delayed shot.
        w.Pad(held ? BUTTON_R1 | BUTTON_CIRCLE : BUTTON_CIRCLE);
        pc.Update(0.1f);
        const int presses = w.Calls(PC::H_FIRE_PRESS);
        w.Pad(held ? static_cast<u32>(BUTTON_R1) : 0u);
        // The delay of 0.15 outlasts the first 0.1 step and runs out during the second, which is
        // why the count is checked after each.
        pc.SetDelayedFire(0.15f);
        pc.Update(0.1f);
        EXPECT_EQ(w.Calls(PC::H_FIRE_PRESS), presses) << held; // not yet
        // Circle was let go in the frame between, so it counts as newly pressed again. That gives
        // the handler a press in the same frame as the delayed shot, and the two can be compared
        // by order.
        w.Pad(held ? BUTTON_R1 | BUTTON_CIRCLE : BUTTON_CIRCLE);
        pc.Update(0.1f);
        EXPECT_EQ(w.Calls(PC::H_FIRE_PRESS), presses + 1) << held;
        EXPECT_EQ(w.Calls(PC::H_FIRE_RELEASE), held ? 0 : 1) << held;
        EXPECT_EQ(pc.m_DelayedFire, 0.0f);
        // Before the handler's press of this frame.
        EXPECT_LT(pc.m_HandlerTrace[PC::H_FIRE_PRESS].m_Order, pc.m_HandlerTrace[PC::H_ACTION_PRESS].m_Order) << held;
        EXPECT_NEAR(pc.m_HandlerTrace[PC::H_FIRE_PRESS].m_Time, 0.1f, 1e-6f);
    }
}

// After a scripted camera frame the controller hands the camera back: a reset
// and "TransToNormal" only when the aim is more than 30 degrees off the player.
TEST(PlayerControllerFrame, CameraHandBackAfterAScriptedFrame)
{
    // The limit of 30 degrees is about 0.524 radians, so 0.5 lies just inside it and 0.6 just
    // outside. The negative case shows that the side does not matter.
    const struct
    {
        float aimYaw;
        bool  reset;
    } cases[] = {{0.5f, false}, {0.6f, true}, {-0.6f, true}};
    for (const auto& c : cases)
    {
        ControllerWorld w;
        PC&             pc     = w.Controller();
        CCorvaneCamera* camera = CameraCast<CCorvaneCamera>(w.player->Camera());
        ASSERT_TRUE(camera);
        w.Behavior()->SetMode(CCorvaneCameraBehavior::MODE_NORMAL);
        // A high-priority look-at marks the camera as scripted for this frame. The update that
        // follows has a time step of zero and serves to let the controller record that mark.
        camera->AddLookAtPosition(vector3(0, 0, 0), 1.0f, CBlendedCamera::PRIORITY_HIGH, 1, "cinema");
        EXPECT_EQ(camera->m_FlaggedLookAtNow, 1);
        pc.Update(0.0f);
        EXPECT_EQ(pc.m_CameraWasScripted, 1);
        pc.SetTargetingYaw(c.aimYaw);
        const int resets           = pc.m_TargetingResets;
        // The camera itself is not updated in this test, so the flags for this frame and the last
        // are cleared by hand. The next update then sees the scripted stretch as over.
        camera->m_FlaggedLookAtNow = camera->m_FlaggedLookAtLastFrame = 0;
        pc.Update(0.0f);
        EXPECT_EQ(pc.m_CameraWasScripted, 0);
        EXPECT_EQ(pc.m_TargetingResets, resets + (c.reset ? 1 : 0)) << c.aimYaw;
        EXPECT_EQ(w.Behavior()->m_pMode->m_CurrentId,
                  c.reset ? CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL : CCorvaneCameraBehavior::MODE_NORMAL)
            << c.aimYaw;
        if (c.reset)
        {
            // The reset also turns the aim back to the player's own yaw, which is 0 here.
            EXPECT_NEAR(x_ModAngle2(pc.TargetingYaw()), 0.0f, 1e-4f);
        }
    }
}

// An inactive or held player gets no heading; an inactive one no aim either.
TEST(PlayerControllerFrame, InactiveOrHeldPlayersStopBeforeTheHeading)
{
    for (int which = 0; which < 2; ++which)
    {
        ControllerWorld w;
        PC&             pc = w.Controller();
        if (which == 0)
            w.player->m_PlayerActive = 0;
        else
            w.player->m_PublicSettings |= CActor::PUBLIC_HELD;
        const vector3 heading = w.player->DesiredHeading();
        // A known turn rate makes sure the right stick would move the aim if targeting ran.
        // Without it, an unmoved aim would say little about the inactive player.
        w.player->CurrentProperties().Set(CPlayerProperties::CYRS, 90.0f);
        w.Pad(0, 1.0f, 0.0f, 1.0f, 0.0f);
        pc.Update(0.1f);
        EXPECT_TRUE(ControllerNear(w.player->DesiredHeading(), heading)) << which;
        // Pushing the right stick to the right makes the yaw negative. The held player's aim must
        // have turned that way, while the inactive player's must not.
        EXPECT_EQ(x_ModAngle2(pc.TargetingYaw()) < -0.001f, which == 1) << which;
    }
}

// ---- Camera pitch ------------------------------------------------------------------

TEST(PlayerCameraPitch, StickTwoPitchesAtTheRateWithinTheLimit)
{
    // Half deflection for half a second at 90 degrees a second gives 22.5 degrees, inside the
    // limit of 30. The clamped case would reach about 1.29 radians from its start of 0.5 and is
    // held at 0.524. Look-spring levels the pitch within a single call and not gradually.
    const struct
    {
        const char* what;
        float       ry, start;
        int         lookSpring;
        float       expected; // with invert-Y on (no options)
    } cases[] = {
        {"down pitches up", 0.5f, 0.0f, 0, 0.5f * 90.0f * X_DEG_TO_RAD * 0.5f},
        {"up pitches down", -0.5f, 0.0f, 0, -0.5f * 90.0f * X_DEG_TO_RAD * 0.5f},
        {"clamped", 1.0f, 0.5f, 0, 30.0f * X_DEG_TO_RAD},
        {"look-spring with no input levels", 0.0f, 0.4f, 1, 0.0f},
        {"no input keeps it", 0.0f, 0.4f, 0, 0.4f},
    };
    for (const auto& c : cases)
    {
        ControllerWorld w;
        PC&             pc = w.Controller();
        w.player->CurrentProperties().Set(CPlayerProperties::CPRS, 90.0f);
        w.player->CurrentProperties().Set(CPlayerProperties::CMP, 30.0f);
        w.Behavior()->SetPitch(c.start);
        // The offset is set so that its fate shows: it survives while the stick gives vertical
        // input and is cleared when there is none, with or without look-spring.
        w.Behavior()->SetAdditionalYOffset(0.3f);
        pc.SetLookSpringEnabled(c.lookSpring);
        // Only the pitch step is called, not the whole update, so the active flag and the stick
        // value are supplied by hand.
        pc.m_ControlsActive = 1;
        pc.m_RightStickY    = c.ry;
        pc.UpdateCameraPitch(0.5f);
        EXPECT_NEAR(w.Behavior()->Pitch(), c.expected, 1e-5f) << c.what;
        EXPECT_EQ(w.Behavior()->m_AdditionalYOffset, c.ry == 0.0f ? 0.0f : 0.3f) << c.what;
    }
}

// With invert-Y off the stick's pitch is negated.
TEST(PlayerCameraPitch, InvertYOffTurnsTheOtherWay)
{
    ControllerWorld   w;
    ControllerOptions options(5, 0);
    PC&               pc = w.Controller();
    w.player->CurrentProperties().Set(CPlayerProperties::CPRS, 90.0f);
    w.Behavior()->SetPitch(0.0f);
    pc.m_ControlsActive = 1;
    pc.m_RightStickY    = 0.5f;
    pc.UpdateCameraPitch(0.5f);
    // The same push with invert-Y on gives plus 22.5 degrees, about 0.393 radians; here the size
    // is the same and only the sign differs.
    EXPECT_NEAR(w.Behavior()->Pitch(), -0.5f * 90.0f * X_DEG_TO_RAD * 0.5f, 1e-5f);
    EXPECT_EQ(pc.IsInvertYEnabled(), 0);
}

// ---- First person and debug flight ---------------------------------------------------

TEST(PlayerFirstPerson, StateOneOutsideDebugFlyRunsTheFirstPersonFrameOnly)
{
    ControllerWorld w;
    PC&             pc = w.Controller();
    pc.SetControllerState(PC::CONTROLLER_FREE);
    pc.SetLookSpringEnabled(1);
    // The right stick would normally turn the aim. Here it is pushed fully over, and the yaw must
    // still match this saved value exactly.
    const float yaw = pc.TargetingYaw();
    w.Pad(0, 0.0f, 0.0f, 1.0f, 0.0f);
    pc.Update(0.1f);
    EXPECT_TRUE(ControllerNear(w.player->DesiredHeading(), w.player->RightwardInWorld()));
    EXPECT_EQ(w.player->DesiredHeadPitch(), 0.0f); // look-spring, no vertical input
    EXPECT_EQ(pc.TargetingYaw(), yaw);             // no targeting this frame
    w.Pad(0, 0.0f, 0.0f, -1.0f, 0.0f);
    pc.Update(0.1f);
    EXPECT_TRUE(ControllerNear(w.player->DesiredHeading(), -w.player->RightwardInWorld()));
    // The heading is taken afresh from the stick each frame: once it is centred, the player is
    // sent straight ahead again and does not keep the last sideways heading.
    w.Pad(0, 0.0f, 0.0f, 0.0f, 0.0f);
    pc.Update(0.1f);
    EXPECT_TRUE(ControllerNear(w.player->DesiredHeading(), w.player->ForwardInWorld()));
}

// 45 per unit of deflection from the camera's pitch, limited to pi/4; with
// the stick level a camera beyond the limit gives its own side.
TEST(PlayerFirstPerson, HeadPitchIsLimitedAndTakesTheCamerasSideWhenLevel)
{
    // At 45 per unit the limit of about 0.785 is reached very early: 0.01 gives 0.45, while 0.1
    // would give 4.5 and is cut. With the stick level, a camera pitch of 0.3 lies within the limit
    // and is passed through as it is.
    const float limit = CPlayer::MAX_HEAD_PITCH;
    const struct
    {
        float camera, ry, expected;
    } cases[] = {
        {0.0f, 0.01f, 0.45f}, {0.0f, 0.1f, limit},   {0.0f, -0.1f, -limit},
        {1.0f, 0.0f, limit},  {-1.0f, 0.0f, -limit}, {0.3f, 0.0f, 0.3f},
    };
    for (const auto& c : cases)
    {
        ControllerWorld w;
        CCamera*        camera = w.player->Camera();
        ASSERT_TRUE(camera);
        camera->SetRotations(c.camera, 0.0f, 0.0f);
        PC& pc           = w.Controller();
        pc.m_RightStickY = c.ry;
        // A value no case expects, so a call that left the output unwritten would fail the check.
        float pitch      = 99.0f;
        pc.GetHeadPitch(pitch);
        EXPECT_NEAR(pitch, c.expected, 1e-4f) << c.camera << " " << c.ry;
    }
}

TEST(PlayerDebugFly, FliesTenUnitsAndTurnsAQuarterPiASecondWithin85Degrees)
{
    ControllerWorld w;
    PC&             pc = w.Controller();
    w.player->SetPosition(vector3(0, 0, 0));
    w.player->SetRotations(0.0f, 0.0f, 0.0f);
    pc.m_LeftStickY = -1.0f; // forward
    pc.UpdateDebugFly(0.5f);
    EXPECT_TRUE(ControllerNear(w.player->m_Position, vector3(0, 0, -5.0f), 1e-3f));
    pc.m_LeftStickY  = 0.0f;
    pc.m_LeftStickX  = 1.0f;
    pc.m_RightStickX = 1.0f;
    // Strafing and turning happen in the same one-second call. Only the distance of 10 units is
    // checked, not its direction, so the test does not depend on whether the move or the turn is
    // applied first.
    pc.UpdateDebugFly(1.0f);
    radian3 r;
    w.player->GetRotations(&r);
    EXPECT_NEAR(x_ModAngle2(r.yaw), -0.7853982f, 1e-4f);
    EXPECT_NEAR((w.player->m_Position - vector3(0, 0, -5.0f)).Length(), 10.0f, 1e-3f);

    // Pitch never passes 85 degrees either way.
    pc.m_LeftStickX = pc.m_RightStickX = 0.0f;
    for (float sign : {1.0f, -1.0f})
    {
        w.player->SetRotations(0.0f, 0.0f, 0.0f);
        pc.m_RightStickY = sign;
        // Ten full seconds at the rate seen for yaw would come to about 7.85 radians, far past 85
        // degrees (1.4835), so the pitch must end on the limit. Its absolute value is compared,
        // which leaves open which way the stick tilts the player.
        for (int i = 0; i < 10; ++i)
            pc.UpdateDebugFly(1.0f);
        w.player->GetRotations(&r);
        EXPECT_NEAR(std::fabs(x_ModAngle2(r.pitch)), 1.4835299f, 1e-3f) << sign;
    }
}

// ---- The pad to the heading ------------------------------------------------------------

// A script's -1 on stick 1's vertical (y runs down) reads -1.0 on axis 1 and
// heads the player along the aim's forward axis.
class PlayerPadScript : public PadFrames
{
};

TEST_F(PlayerPadScript, StickOneUpFromAScriptHeadsAlongTheAim)
{
    host::string error;
    ASSERT_TRUE(HOST_PadParseScript("0 0 plug\n20 0 - 0 -1 0 0\n", error)) << error;
    // Enough frames for the script line keyed 20 to take effect, so the stick is already deflected
    // when the player is built.
    for (int i = 0; i < 22; ++i)
        Frame();
    ASSERT_TRUE(CInputManager::m_joystick[0].m_connected);
    EXPECT_FLOAT_EQ(CInputManager::m_joystick[0].m_axis[AXIS_LEFT_Y], -1.0f);
    // A deflected stick also shows up as a button bit, besides its axis value.
    EXPECT_TRUE(CInputManager::m_joystick[0].m_buttonsDown & BUTTON_LSTICK_UP);

    // The world is put together by hand and only now, because ControllerWorld calls
    // CInputManager::Reset in its constructor, which would come between the script's readings and
    // the update.
    CTestGame  game;
    ScopedGame installed(game);
    CLevel     level;
    CPlayer*   player = new CPlayer;
    level.SpawnActor(player, nullptr);
    player->PlayerController().SetTargetingYaw(0.7f);
    player->PlayerController().Update(1.0f / 60.0f);
    // The aim looks along the negative of its matrix's third row. At a yaw of 0.7 that is (-sin
    // 0.7, 0, -cos 0.7), about (-0.644, 0, -0.765), so the checks below tie the heading to fixed
    // numbers and not just to the matrix.
    const vector3 forward = -player->PlayerController().TargetingMatrix().GetRow(2);
    EXPECT_TRUE(ControllerNear(player->DesiredHeading(), forward, 1e-3f));
    EXPECT_NEAR(forward.x, -std::sin(0.7f), 1e-4f);
    EXPECT_NEAR(forward.z, -std::cos(0.7f), 1e-4f);
}
