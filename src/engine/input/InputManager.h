// Turns the pad module's events and state into the controller records that
// the game reads: masks of buttons and stick directions, axes, pressures and
// hold/release timers, one record per controller number 0 to 7.
#pragma once

#include "base/x_types.h"
#include "engine/input/Joystick.h"

// Keeps the controller records and the static code that refreshes them, so no instance is needed.
// Update is the entry point for each frame: it handles connection events, polls each connected
// record through its three tables, then times the buttons. Install or Reset comes before it and
// clears records and callbacks. Readers can take values from m_joystick directly or through
// JoystickButtonValue.
class CInputManager
{
public:
    // Matches INPUT_GetLocatorX and INPUT_GetLocatorY, so each table row can name its own reader.
    typedef float (*LocatorReader)(short controller, short code);

    struct ButtonRow
    {
        s32 code;
        u32 mask;
    };
    struct AxisRow
    {
        s32           code;
        LocatorReader reader;
    };
    struct AnalogButtonRow
    {
        s32           code;
        LocatorReader reader;
        u32           mask;
        // Index into m_analogButton, 0 to 7; two rows with the same slot would overwrite each
        // other.
        s32           slot;
    };

    struct CDeviceState
    {
        // While this is 0 the table pointers below may be null, so test it before following them.
        s32                    m_connected;
        s16                    m_deviceType;
        s16                    m_number;
        // In Axis order, y down positive; Update stores values inside the dead zone as 0.
        f32                    m_axis[4];
        u32                    m_buttonsDown;
        // Complement of m_buttonsDown within ALL_BUTTONS after an Update, but 0 like the rest in a
        // freshly cleared record.
        u32                    m_buttonsUp;
        u32                    m_buttonsJustDown;
        u32                    m_buttonsJustUp;
        f32                    m_analogButton[8];
        // Seconds held, indexed by button-table row and not by bit number; 0 while the button is
        // up.
        f32                    m_downTime[24];
        f32                    m_upTime[24];
        // These point at the shared constant tables, so a record owns nothing and can be cleared
        // with memset.
        const ButtonRow*       m_pButtonTable;
        const AxisRow*         m_pAxisTable;
        const AnalogButtonRow* m_pAnalogButtonTable;
    };

    static void  Install();
    static void  Remove();
    static void  Reset();
    static void  Update();
    static void  ProcessInputEvents();
    static void  UpdateButtonTimers(CDeviceState& record);
    static void  HandleDeviceConnection(CPlatformJoystick::Number n, int connected);
    static float JoystickButtonValue(CPlatformJoystick::Number n, CPlatformJoystick::Button button);
    static void  RumblePlay(CPlatformJoystick::Number n, CPlatformJoystick::Rumble rumble, float intensity,
                            float seconds);
    static void  RumbleStop(CPlatformJoystick::Number n);
    static void  RumblePause(CPlatformJoystick::Number n);
    static void  RumbleResume(CPlatformJoystick::Number n);
    static void  SetDeviceConnectionCallback(void (*callback)(CPlatformJoystick::Number, int));
    static void  SetUpdateCallback(void (*callback)());
    static void  SetButtonsDown(CPlatformJoystick::Number n, unsigned int mask);
    static void  SetButtonsUp(CPlatformJoystick::Number n, unsigned int mask);
    static void  SetButtonsJustDown(CPlatformJoystick::Number n, unsigned int mask);
    static void  SetButtonsJustUp(CPlatformJoystick::Number n, unsigned int mask);
    static void  SetAnalogButtonValue(CPlatformJoystick::Number n, CPlatformJoystick::Button button, float value);
    static void  SetAxisValue(CPlatformJoystick::Number n, CPlatformJoystick::Axis axis, float value);

    static CDeviceState m_joystick[8];
    static s32          m_numberOfJoysticks;
    static void (*m_pUpdateCallback)();
    static void (*m_pDeviceConnectionCallback)(CPlatformJoystick::Number, int);
    static f32 m_axisDeadZone;
    static f32 m_pressureSensitiveButtonDeadZone;
    static s64 m_LastClockTicks;

    static const ButtonRow       m_buttonLookupTable1[16];
    static const AxisRow         m_axisLookupTable1[4];
    static const AnalogButtonRow m_analogButtonLookupTable1[8];

private:
    // Seconds since the last timed update. The flag stops a second pad in the same update from
    // reading the clock again, which would give it a step near 0.
    static f32  s_TimerStep;
    static bool s_TimerStepTaken;
};
