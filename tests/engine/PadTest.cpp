/*
 * Exercises the input path from simulated host pads up to the game: the event queue, dead zones,
 * pad set-up, scripted input and rumble. Tests change the host side by plugging, stalling or
 * scripting a pad, then run frames so that the device layer and the input manager catch up before
 * anything is checked. The device layer's state is read from PS2Pad, the manager's from
 * m_joystick, and what reached the motors from the host's vibration log. Results depend on exact
 * frame counts, because a pad needs several frames to set up and scripted input is seen one frame
 * after it is scanned.
 */
#include "host/pad.h"

#include "base/x_stdio.h"
#include "base/x_time.h"
#include "engine/input/E_Input.h"
#include "engine/input/E_InputQueue.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/timer.h"
#include "support/PadFrames.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace CPlatformJoystick;

namespace
{
// Starts from a zeroed event, so fields a test does not name are 0. The type and code are narrowed
// to 8 and 16 bits.
input_event Event(int type, int code, int sequence)
{
    input_event e = {};
    e.device_type = 4;
    e.event_type  = (u8)type;
    e.code        = (s16)code;
    e.sequence    = sequence;
    return e;
}

class Pads : public PadFrames
{
protected:
    // Plugs a pad and runs frames until the input manager sees it.
    void Connect(int port, HostPadKind kind)
    {
        HOST_PadPlug(port, kind);
        // Set-up takes several frames, so this waits for the result but gives up after 60. The
        // assertion leaves only this helper, and a failure does not stop the calling test by
        // itself.
        for (int i = 0; i < 60 && !CInputManager::m_joystick[port].m_connected; ++i)
            Frame();
        ASSERT_TRUE(CInputManager::m_joystick[port].m_connected);
        Frames(10); // let the mode requests settle
    }
    // Returns a reference to the live state, so a test can hold it and see each later frame's
    // values through it.
    const CInputManager::CDeviceState& Pad(int n) { return CInputManager::m_joystick[n]; }
};
} // namespace

TEST(InputQueue, KeepsSequenceOrderAndNeverDropsConnections)
{
    INPUTQ_InitModule();
    // Arrival order is 348, 349, 350 with sequences 5, 3, 5. Sequence 3 leaves first, then the two
    // fives as they came, which gives 349, 348, 350.
    input_event a = Event(1, 348, 5), b = Event(1, 349, 3), c = Event(1, 350, 5);
    INPUTQ_EnQueue(a);
    INPUTQ_EnQueue(b);
    INPUTQ_EnQueue(c);
    input_event out;
    int         expected[] = {349, 348, 350}; // equal sequences keep arrival order
    for (int code : expected)
    {
        ASSERT_EQ(INPUTQ_DeQueue(out), 1);
        EXPECT_EQ(out.code, code);
    }
    EXPECT_EQ(INPUTQ_DeQueue(out), 0);

    // Fill the ring (wrapping), then offer one more button and a disconnect.
    for (int i = 0; i < INPUTQ_SIZE; ++i)
    {
        input_event e = Event(1, 348, 10 + i);
        INPUTQ_EnQueue(e);
    }
    // With the queue full, the button event is refused and the count stays the same. The
    // disconnect still gets in by displacing a queued button, so the drain below finds INPUTQ_SIZE
    // - 1 buttons and ends on sequence 1001.
    input_event extra = Event(1, 351, 1000), gone = Event(0, 337, 1001);
    INPUTQ_EnQueue(extra);
    EXPECT_EQ(INPUTQ_GetNEvents(), INPUTQ_SIZE);
    INPUTQ_EnQueue(gone);
    EXPECT_EQ(INPUTQ_GetNEvents(), INPUTQ_SIZE);
    int last = -1, buttons = 0;
    while (INPUTQ_DeQueue(out))
    {
        EXPECT_GT(out.sequence, last);
        last = out.sequence;
        buttons += out.event_type == 1;
        EXPECT_NE(out.code, 351);
    }
    EXPECT_EQ(last, 1001);
    EXPECT_EQ(buttons, INPUTQ_SIZE - 1);
}

TEST(InputDeadZones, ClampTables)
{
    struct Case
    {
        float in, stick, press;
    } cases[] = {
        {-1.0f, -1.0f, -1.0f},
        {0.2f, 0.0f, 0.1111111f},
        {-0.2f, 0.0f, -0.1111111f},
        {0.1f, 0.0f, 0.0f},
        {127.0f / 128.0f, 0.990234375f, 0.9913194f},
        {1.0f, 1.0f, 1.0f},
        {25.0f / 255.0f, 0.0f, 0.0f},
    };
    // The expected values fit a dead zone that is cut off and the rest stretched back to 0..1,
    // keeping the sign: 0.2 for sticks, 0.1 for presses. For 127/128 that is (0.9921875 - 0.2) /
    // 0.8 = 0.990234375 and (0.9921875 - 0.1) / 0.9 = 0.9913194.
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(ClampStickRange(c.in), c.stick) << c.in;
        EXPECT_NEAR(ClampPressRange(c.in), c.press, 1e-6) << c.in;
    }
    // 26 is the first byte value past the press dead zone: 26/255 = 0.10196, and (0.10196 - 0.1) /
    // 0.9 = 0.00218. The table's 25/255 still gives 0.
    EXPECT_NEAR(ClampPressRange(26.0f / 255.0f), 0.00218f, 1e-5);

    float x = 0.2f, y = 0.2f; // inside the 0.3 circle
    // The two axes are judged together by their distance from the centre: the root of 0.04 + 0.04
    // is 0.283, below 0.3, so both become 0.
    CJoystick::DeadZoneAdjust(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    x = 0.3f, y = 0.0f; // on the circle: kept
    CJoystick::DeadZoneAdjust(x, y);
    EXPECT_EQ(x, 0.3f);
}

TEST_F(Pads, SetupGivesEachPadItsKind)
{
    struct Case
    {
        HostPadKind kind;
        int         connectValue;
        u16         flags;
    } cases[] = {
        {HOST_PAD_DUALSHOCK2, 344, PADFLAG_MOTORS | PADFLAG_ANALOG | PADFLAG_PRESSURE},
        {HOST_PAD_ANALOG, 342, PADFLAG_MOTORS | PADFLAG_ANALOG},
        {HOST_PAD_DIGITAL, 343, 0},
    };
    for (const Case& c : cases)
    {
        HOST_PadPlug(0, c.kind);
        input_event e{};
        bool        seen = false;
        for (int i = 0; i < 40 && !seen; ++i)
        {
            INPUT_CheckDevices();
            // Drains the whole queue on each poll, even after the connect event, so nothing is
            // left over for the next pad kind.
            while (INPUT_GetNextEvent(e))
                if (e.code == INPUT_CODE_CONNECT)
                {
                    seen = true;
                    EXPECT_EQ(e.value, c.connectValue);
                }
        }
        ASSERT_TRUE(seen) << c.connectValue;
        INPUT_CheckDevices(); // the first read; a disconnect is only sent after it
        // Masks out other flags, so the comparison covers just the three abilities that tell the
        // kinds apart.
        EXPECT_EQ(PS2Pad[0].flags & (PADFLAG_MOTORS | PADFLAG_ANALOG | PADFLAG_PRESSURE), c.flags);
        HOST_PadUnplug(0);
        INPUT_CheckDevices();
        while (INPUT_GetNextEvent(e))
        {
        }
        EXPECT_EQ(PS2Pad[0].id, -1);
        EXPECT_EQ(INPUT_GetButton(0, 354), 0);
    }
}

TEST_F(Pads, LateStalledAndVanishingPads)
{
    // A slow pad connects later; a stalled one never finishes its set-up.
    HOST_PadSetLatency(8);
    // At latency 8 the set-up is unfinished after 20 frames and done within 80.
    HOST_PadPlug(1, HOST_PAD_DUALSHOCK2);
    Frames(20);
    EXPECT_FALSE(Pad(1).m_connected);
    Frames(60);
    EXPECT_TRUE(Pad(1).m_connected);

    HOST_PadSetLatency(1);
    HOST_PadPlug(0, HOST_PAD_DUALSHOCK2);
    HOST_PadSetStalled(0, true);
    Frames(30);
    EXPECT_FALSE(Pad(0).m_connected);
    // The stalled pad stays in this set-up phase, and the manager is not told of a pad until
    // set-up is complete.
    EXPECT_EQ(PS2Pad[0].phase, 4);

    // Pulled out half-way: no connect, and a fresh set-up when it returns.
    HOST_PadUnplug(0);
    Frame();
    EXPECT_EQ(PS2Pad[0].phase, 1);
    EXPECT_EQ(PS2Pad[0].found, 0);
    // Nothing clears the stall explicitly, so this also shows that it does not outlast unplugging
    // and plugging in again. Pad 1 is still connected, hence the count of 2.
    Connect(0, HOST_PAD_DUALSHOCK2);
    EXPECT_EQ(CInputManager::m_numberOfJoysticks, 2);

    HOST_PadUnplug(1);
    Frames(2);
    EXPECT_FALSE(Pad(1).m_connected);
    EXPECT_EQ(CInputManager::m_numberOfJoysticks, 1);
}

TEST_F(Pads, ScriptDrivesButtonsSticksAndPressures)
{
    host::string error;
    // Each line holds a frame, a port, the buttons, then optionally four stick values and twelve
    // pressures. A line's input stays in force until the next line for that port. The seventh
    // pressure belongs to cross, which the manager keeps in slot 0.
    ASSERT_TRUE(HOST_PadParseScript("# a test\n"
                                    "0 0 plug\n"
                                    "30 0 cross+up 0 -1 0.599 0.6\n"
                                    "31 0 cross 0 -1 0.599 0.6 0 0 0 0 0 0 0.5 0 0 0 0 0\n"
                                    "33 0 -\n",
                                    error))
        << error;
    Frames(31); // frame 30's input is scanned at the end of frame 30
    Frame();    // ... and seen at the start of frame 31
    const CInputManager::CDeviceState& p = Pad(0);
    ASSERT_TRUE(p.m_connected);
    // The deflected stick also sets a direction bit in m_buttonsDown, so the mask keeps the
    // comparison to the real buttons.
    EXPECT_EQ(p.m_buttonsDown & 0xFFFF, (u32)(BUTTON_CROSS | BUTTON_UP));
    EXPECT_EQ(p.m_buttonsJustDown & BUTTON_CROSS, (u32)BUTTON_CROSS);
    // A press starts its timer at 0.01 rather than 0, and a release does the same for the up
    // timer. Slot 2 is cross and slot 12 is up.
    EXPECT_FLOAT_EQ(p.m_downTime[2], 0.01f);
    EXPECT_FLOAT_EQ(p.m_axis[AXIS_LEFT_Y], -1.0f);
    EXPECT_TRUE(p.m_buttonsDown & BUTTON_LSTICK_UP);
    EXPECT_EQ(p.m_buttonsUp & ~0xFFFFFFu, 0u);
    EXPECT_FLOAT_EQ(p.m_analogButton[0], 1.0f); // cross pressure, full when not given
    EXPECT_EQ(CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_CROSS), 1.0f);

    Frame(); // frame 31's pressures: cross half-way, up released
    // The pressure travels as a byte: 0.5 * 255 = 127.5 rounds to 128, 128/255 = 0.50196, and the
    // press dead zone turns that into 0.4466.
    EXPECT_NEAR(p.m_analogButton[0], (std::lround(0.5f * 255) / 255.0f - 0.1f) / 0.9f, 1e-6);
    EXPECT_TRUE(p.m_buttonsJustUp & BUTTON_UP);
    EXPECT_FLOAT_EQ(p.m_upTime[12], 0.01f);
    EXPECT_EQ(p.m_downTime[12], 0.0f);
    EXPECT_GT(p.m_downTime[2], 0.01f); // still held: grows by the frame time
    EXPECT_NEAR(p.m_downTime[2], 0.01f + 1.0f / 60.0f, 1e-4);

    // These are frames 33 to 35. The release scripted for 33 is seen at the start of 34.
    Frames(3);
    EXPECT_EQ(p.m_buttonsDown, 0u);
    EXPECT_EQ(p.m_buttonsUp, 0xFFFFFFu);

    // A stick at 0.599 raw is not past 0.6 after the dead zone either way.
    EXPECT_FALSE(p.m_buttonsDown & BUTTON_RSTICK_RIGHT);
}

TEST_F(Pads, ScriptErrorsNameTheLine)
{
    host::string error;
    EXPECT_FALSE(HOST_PadParseScript("0 0 plug\n5 2 cross\n", error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_FALSE(HOST_PadParseScript("1 0 jump\n", error));
    EXPECT_FALSE(HOST_PadParseScript("1 0 cross 2 0 0 0\n", error));
    EXPECT_FALSE(HOST_PadParseScript("1 0 plug gamepad\n", error));
    // Bytes outside a field's syntax, a NUL among them, spoil the whole field.
    using namespace std::string_view_literals;
    // The sv suffix keeps the literal's full length, so an embedded NUL does not end the text. An
    // octal escape takes at most three digits, so in "3\0009" the 9 is a separate character.
    for (std::string_view bad :
         {"3\0009 0 cross\n"sv, "3 0\000 cross\n"sv, "3 +0 cross\n"sv, "0x3 0 cross\n"sv, "3 0 cross 0.5\000 0 0 0\n"sv,
          "3 0 cross nan 0 0 0\n"sv, "3 0 cross 0x0 0 0 0\n"sv, "3 0 cross . 0 0 0\n"sv, "3 0 cross 1e 0 0 0\n"sv})
        EXPECT_FALSE(HOST_PadParseScript(bad, error)) << bad.size() << ": " << bad.substr(0, 6);
    // Stick values accept a sign, a bare leading or trailing point and an exponent, while the port
    // above refuses "+0".
    EXPECT_TRUE(HOST_PadParseScript("3 0 cross -.5 +1 1e-1 0.\n", error)) << error;
}

TEST_F(Pads, RumbleBytesDurationAndPause)
{
    Connect(0, HOST_PAD_DUALSHOCK2);
    struct Case
    {
        float intensity;
        u8    small, large;
    } cases[] = {{0.3f, 0, 255}, {0.6f, 1, 255}, {0.1f, 0, 100}};
    for (const Case& c : cases)
    {
        size_t before = HOST_PadVibrationLog().size();
        // Stops the previous case first: 0.1 would otherwise be ignored while 0.6 still runs.
        INPUT_RumbleStop(0);
        Frame();
        CInputManager::RumblePlay(JOYSTICK_0, RUMBLE_0, c.intensity, 1.0f);
        Frame();
        const HostPadVibration& v = HOST_PadVibrationLog().back();
        EXPECT_GT(HOST_PadVibrationLog().size(), before);
        EXPECT_EQ(v.small, c.small) << c.intensity;
        EXPECT_EQ(v.large, c.large) << c.intensity;
    }

    // A weaker request is ignored while a stronger rumble runs.
    CInputManager::RumblePlay(JOYSTICK_0, RUMBLE_0, 0.05f, 1.0f);
    EXPECT_NEAR(INPUT_GetRumbleIntensity(0), 0.1f, 0.01f);

    // One second at 60 frames: the motors stop after it.
    Frames(59);
    // One frame ran after the last case's request, so this is the 60th frame and the motor is
    // still on. The next three pass the end.
    EXPECT_NE(HOST_PadVibrationLog().back().large, 0);
    Frames(3);
    EXPECT_EQ(HOST_PadVibrationLog().back().large, 0);
    EXPECT_EQ(INPUT_GetRumbleIntensity(0), 0.0f);

    // A paused rumble whose end passes ends without resuming.
    CInputManager::RumblePlay(JOYSTICK_0, RUMBLE_0, 1.0f, 0.5f);
    Frame();
    CInputManager::RumblePause(JOYSTICK_0);
    Frame();
    EXPECT_EQ(HOST_PadVibrationLog().back().large, 0);
    // Half a second is 30 frames, so the end passes while the rumble is paused.
    Frames(40);
    EXPECT_EQ(INPUT_GetRumbleIntensity(0), 0.0f);
}

TEST_F(Pads, GameControllersFadeRumbleWithIdleTime)
{
    Connect(0, HOST_PAD_DUALSHOCK2);
    CLevel     menu;
    CTestGame  game;
    ScopedGame installed(game);

    CGameControllers gc;
    gc.SetUsed(JOYSTICK_0, 1);
    gc.SetUsed((Number)40, 1); // refused
    EXPECT_EQ(gc.m_usedMask, 1u);
    gc.Update(0.0f);
    EXPECT_EQ(gc.NumberOfConnectedControllers(), 1);
    struct Step
    {
        float dt, fade;
    } steps[] = {{1.9f, 1.0f}, {0.1f, 1.0f}, {1.5f, 0.5f}, {1.5f, 0.0f}, {10.0f, 0.0f}};
    // Idle time adds up to 1.9, 2, 3.5, 5 and 15 seconds. The fade stays at 1 up to 2 seconds and
    // then falls to 0 over three more: at 3.5 it is 1 - 1.5/3 = 0.5.
    for (const Step& s : steps)
    {
        gc.Update(s.dt);
        EXPECT_NEAR(gc.m_rumbleFade, s.fade, 1e-5) << gc.m_idleTime;
    }

    // Input on an unused controller counts only on a menu level.
    gc.SetAllNotUsed();
    CInputManager::SetButtonsDown(JOYSTICK_0, BUTTON_CROSS);
    gc.Update(0.0f);
    EXPECT_EQ(gc.m_rumbleFade, 0.0f);
    menu.m_Properties.m_LevelKind = LEVEL_KIND_MENU;
    game.m_LevelStack.push_back(&menu);
    gc.Update(0.0f);
    EXPECT_EQ(gc.m_rumbleFade, 1.0f);

    EXPECT_EQ(CGameControllers::FindController(0), NUM_JOYSTICKS);
    // 0x6 has bits 1 and 2 set, and the lowest one wins. An empty mask gives NUM_JOYSTICKS.
    EXPECT_EQ(CGameControllers::FindController(0x6), JOYSTICK_1);
    gc.SetRumbleIntensity(1.5f);
    EXPECT_EQ(gc.m_rumbleIntensity, 1.0f);
    gc.SetRumbleIntensity(-2.0f);
    EXPECT_EQ(gc.m_rumbleIntensity, 0.0f);
    // The stack holds a pointer to the local level, so it is emptied before the game object is
    // destroyed.
    game.m_LevelStack.clear();
}
