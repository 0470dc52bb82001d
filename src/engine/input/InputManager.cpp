/*
 * Drains the pad module's event queue and refreshes the record of each connected controller on
 * every Update. Connection events fill or clear a record and attach the lookup tables; Update then
 * polls sticks, pressures and buttons through those tables, derives the edge masks from the
 * previous down mask and advances the timers. On a connected pad, values written by the setters
 * last until the next Update overwrites them. The state is static and shared, and Install clears
 * it, so callbacks must be registered after Install.
 */
#include "engine/input/InputManager.h"

#include "base/x_time.h"
#include "engine/input/E_Input.h"

#include <cmath>
#include <cstring>

using namespace CPlatformJoystick;

CInputManager::CDeviceState CInputManager::m_joystick[8];
s32                         CInputManager::m_numberOfJoysticks  = 0;
void (*CInputManager::m_pUpdateCallback)()                      = nullptr;
void (*CInputManager::m_pDeviceConnectionCallback)(Number, int) = nullptr;
// At 0 no stick value is cut. Reset leaves both dead zones as they are.
f32  CInputManager::m_axisDeadZone                              = 0.0f;
f32  CInputManager::m_pressureSensitiveButtonDeadZone           = 0.0f;
s64  CInputManager::m_LastClockTicks                            = 0;
f32  CInputManager::s_TimerStep                                 = 0.0f;
bool CInputManager::s_TimerStepTaken                            = false;

// Row order matters beyond the lookup: m_downTime and m_upTime are indexed by row, so entry 0
// times triangle and entry 12 times up.
const CInputManager::ButtonRow CInputManager::m_buttonLookupTable1[16] = {
    {352, BUTTON_TRIANGLE}, {353, BUTTON_CIRCLE}, {354, BUTTON_CROSS}, {355, BUTTON_SQUARE},
    {348, BUTTON_L2},       {349, BUTTON_R2},     {350, BUTTON_L1},    {351, BUTTON_R1},
    {356, BUTTON_SELECT},   {359, BUTTON_START},  {358, BUTTON_R3},    {357, BUTTON_L3},
    {360, BUTTON_UP},       {361, BUTTON_RIGHT},  {362, BUTTON_DOWN},  {363, BUTTON_LEFT},
};

// Rows follow the Axis order. Odd rows read y, and Update relies on that when it flips their sign.
const CInputManager::AxisRow CInputManager::m_axisLookupTable1[4] = {
    {366, INPUT_GetLocatorX},
    {366, INPUT_GetLocatorY},
    {367, INPUT_GetLocatorX},
    {367, INPUT_GetLocatorY},
};

// The x locator delivers the pressure for these codes. The slot, not the row, gives the place in
// m_analogButton: L1 is row 4 but is stored in slot 6.
const CInputManager::AnalogButtonRow CInputManager::m_analogButtonLookupTable1[8] = {
    {374, INPUT_GetLocatorX, BUTTON_CROSS, 0},  {373, INPUT_GetLocatorX, BUTTON_CIRCLE, 1},
    {375, INPUT_GetLocatorX, BUTTON_SQUARE, 2}, {372, INPUT_GetLocatorX, BUTTON_TRIANGLE, 3},
    {376, INPUT_GetLocatorX, BUTTON_L1, 6},     {377, INPUT_GetLocatorX, BUTTON_R1, 7},
    {378, INPUT_GetLocatorX, BUTTON_L2, 4},     {379, INPUT_GetLocatorX, BUTTON_R2, 5},
};

namespace
{
// The cast turns a negative number into a huge one, so one comparison rejects both ends.
bool ValidNumber(Number n) { return (unsigned)n < 8u; }
bool RumbleNumber(Number n) { return (unsigned)n < 4u; }
} // namespace

void CInputManager::Install() { Reset(); }
void CInputManager::Remove() { Reset(); }

// Zeroed records have m_connected 0, so Update skips them until a connect event arrives. Clearing
// m_LastClockTicks makes the next time step 0 instead of counting the time before the reset.
void CInputManager::Reset()
{
    std::memset((void*)m_joystick, 0, sizeof(m_joystick));
    m_numberOfJoysticks         = 0;
    m_pUpdateCallback           = nullptr;
    m_pDeviceConnectionCallback = nullptr;
    m_LastClockTicks            = 0;
}

void CInputManager::Update()
{
    // Events go first, so a pad that connects now is polled in this same pass and one that left is
    // skipped.
    ProcessInputEvents();
    s_TimerStepTaken = false;
    for (int i = 0; i < 8; ++i)
    {
        CDeviceState& r = m_joystick[i];
        if (!r.m_connected)
            continue;

        static const u32 kLow[4]  = {BUTTON_LSTICK_LEFT, BUTTON_LSTICK_UP, BUTTON_RSTICK_LEFT, BUTTON_RSTICK_UP};
        static const u32 kHigh[4] = {BUTTON_LSTICK_RIGHT, BUTTON_LSTICK_DOWN, BUTTON_RSTICK_RIGHT, BUTTON_RSTICK_DOWN};
        u32              mask     = 0;
        for (int a = 0; a < 4; ++a)
        {
            const AxisRow& row = r.m_pAxisTable[a];
            float          v   = row.reader(r.m_number, (short)row.code);
            if (std::fabs(v) < m_axisDeadZone)
                v = 0.0f;
            // The reader gives y with up positive while the records hold down positive, so full up
            // is stored as -1 and picks the UP bit from kLow.
            if (a & 1)
                v = -v;
            r.m_axis[a] = v;
            // A stick direction counts as a button from 0.6 of travel: x = -0.7 sets LEFT, x = 0.5
            // sets nothing.
            if (v <= -0.6f)
                mask |= kLow[a];
            if (v >= 0.6f)
                mask |= kHigh[a];
        }
        for (int k = 0; k < 8; ++k)
        {
            const AnalogButtonRow& row = r.m_pAnalogButtonTable[k];
            float                  v   = row.reader(r.m_number, (short)row.code);
            r.m_analogButton[row.slot] = v < m_pressureSensitiveButtonDeadZone ? 0.0f : v;
        }
        // Saved before the mask is replaced, because both edge masks compare against it. With prev
        // 0x1000 and mask 0x0010, just down is 0x0010 and just up is 0x1000.
        const u32 prev = r.m_buttonsDown;
        for (int k = 0; k < 16; ++k)
            if (INPUT_GetButton((short)i, (short)r.m_pButtonTable[k].code) == 1)
                mask |= r.m_pButtonTable[k].mask;
        r.m_buttonsDown     = mask;
        // The XOR flips just the 24 button bits and leaves the top byte 0.
        r.m_buttonsUp       = mask ^ ALL_BUTTONS;
        r.m_buttonsJustDown = mask & ~prev;
        r.m_buttonsJustUp   = r.m_buttonsUp & prev;
        UpdateButtonTimers(r);
    }
    INPUT_ClearDebounce();
    // Runs last, so the callback sees finished records and what it sets stays until the next
    // Update.
    if (m_pUpdateCallback)
        m_pUpdateCallback();
}

void CInputManager::ProcessInputEvents()
{
    input_event e;
    while (INPUT_GetNextEvent(e))
    {
        // Button, pressure and stick events are taken off the queue and dropped here; Update polls
        // that state instead.
        if (e.device_type != 4 || e.event_type != 0 || e.device < 0 || e.device > 7)
            continue;
        const Number  n = (Number)e.device;
        CDeviceState& r = m_joystick[n];
        if (e.code == 338)
        {
            // With the old mask gone, a button already held at connect counts as just pressed on
            // the first poll.
            std::memset((void*)&r, 0, sizeof(r));
            r.m_connected          = 1;
            r.m_pButtonTable       = m_buttonLookupTable1;
            r.m_pAxisTable         = m_axisLookupTable1;
            r.m_pAnalogButtonTable = m_analogButtonLookupTable1;
            r.m_deviceType         = e.device_type;
            r.m_number             = (s16)n;
            // Requested at every connect event, so a pad that is plugged back in is set up again.
            PS2_SetPressMode(n, 1);
            PS2_SetAnalogMode(n, 1);
            PS2_LockAnalogToggle(n, 1);
            ++m_numberOfJoysticks;
            HandleDeviceConnection(n, 1);
        }
        else if (e.code == 337)
        {
            // Cleared before the callback runs, which therefore finds the pad already unconnected.
            std::memset((void*)&r, 0, sizeof(r));
            --m_numberOfJoysticks;
            HandleDeviceConnection(n, 0);
        }
    }
}

void CInputManager::UpdateButtonTimers(CDeviceState& r)
{
    // One time step per update, shared by every record of that update.
    if (!s_TimerStepTaken)
    {
        const s64 now = (s64)x_GetTimerTicks();
        // The first timed update after a reset has no earlier reading, so its step is 0. The tick
        // difference is scaled in double before it is narrowed.
        s_TimerStep =
            m_LastClockTicks == 0 ? 0.0f : (f32)((double)(now - m_LastClockTicks) * g_sOneOverTimerTicksPerSecond);
        m_LastClockTicks = now;
        s_TimerStepTaken = true;
    }
    // A timer starts at 0.01 on the edge, so it is above 0 from the first update, then grows by
    // the step: with steps of 0.02 a held button reads 0.01, 0.03, 0.05. Stick directions have no
    // row and are not timed.
    for (int k = 0; k < 16; ++k)
    {
        const u32 m = r.m_pButtonTable[k].mask;
        if (!(r.m_buttonsDown & m))
            r.m_downTime[k] = 0.0f;
        else
            r.m_downTime[k] = (r.m_buttonsJustDown & m) ? 0.01f : r.m_downTime[k] + s_TimerStep;
        if (!(r.m_buttonsUp & m))
            r.m_upTime[k] = 0.0f;
        else
            r.m_upTime[k] = (r.m_buttonsJustUp & m) ? 0.01f : r.m_upTime[k] + s_TimerStep;
    }
}

void CInputManager::HandleDeviceConnection(Number n, int connected)
{
    if (m_pDeviceConnectionCallback)
        m_pDeviceConnectionCallback(n, connected);
}

// A button with a pressure row returns its pressure, so a press below the dead zone gives 0 even
// while its down bit is set. Others, such as START or a stick direction, give 1 or 0.
float CInputManager::JoystickButtonValue(Number n, Button button)
{
    if (!ValidNumber(n) || !m_joystick[n].m_connected)
        return 0.0f;
    const CDeviceState& r = m_joystick[n];
    for (const AnalogButtonRow& row : m_analogButtonLookupTable1)
        if (row.mask == (u32)button)
            return r.m_analogButton[row.slot];
    return (r.m_buttonsDown & button) ? 1.0f : 0.0f;
}

void CInputManager::RumblePlay(Number n, Rumble rumble, float intensity, float seconds)
{
    if (!RumbleNumber(n) || (rumble != RUMBLE_0 && rumble != RUMBLE_1) || !m_joystick[n].m_connected)
        return;
    // A weaker request does not replace a stronger rumble; an equal one goes through.
    if (intensity < INPUT_GetRumbleIntensity(m_joystick[n].m_number))
        return;
    INPUT_RumblePlay(m_joystick[n].m_number, intensity, seconds);
}

void CInputManager::RumbleStop(Number n)
{
    if (RumbleNumber(n) && m_joystick[n].m_connected)
        INPUT_RumbleStop(m_joystick[n].m_number);
}

void CInputManager::RumblePause(Number n)
{
    if (RumbleNumber(n) && m_joystick[n].m_connected)
        INPUT_RumblePause(m_joystick[n].m_number);
}

void CInputManager::RumbleResume(Number n)
{
    if (RumbleNumber(n) && m_joystick[n].m_connected)
        INPUT_RumbleResume(m_joystick[n].m_number);
}

void CInputManager::SetDeviceConnectionCallback(void (*callback)(Number, int))
{
    m_pDeviceConnectionCallback = callback;
}

void CInputManager::SetUpdateCallback(void (*callback)()) { m_pUpdateCallback = callback; }

// The setters refuse numbers outside 0 to 7 rather than write past the records.
void CInputManager::SetButtonsDown(Number n, unsigned int mask)
{
    // The next Update takes this mask as the previous one, so it also shapes the next edge masks.
    if (ValidNumber(n))
        m_joystick[n].m_buttonsDown = mask;
}

void CInputManager::SetButtonsUp(Number n, unsigned int mask)
{
    if (ValidNumber(n))
        m_joystick[n].m_buttonsUp = mask;
}

void CInputManager::SetButtonsJustDown(Number n, unsigned int mask)
{
    if (ValidNumber(n))
        m_joystick[n].m_buttonsJustDown = mask;
}

void CInputManager::SetButtonsJustUp(Number n, unsigned int mask)
{
    if (ValidNumber(n))
        m_joystick[n].m_buttonsJustUp = mask;
}

void CInputManager::SetAnalogButtonValue(Number n, Button button, float value)
{
    // The table pointer is null until a connect event fills the record.
    if (!ValidNumber(n) || !m_joystick[n].m_pAnalogButtonTable)
        return;
    for (int k = 0; k < 8; ++k)
    {
        const AnalogButtonRow& row = m_joystick[n].m_pAnalogButtonTable[k];
        if (row.mask == (u32)button)
        {
            m_joystick[n].m_analogButton[row.slot] = value;
            return;
        }
    }
}

void CInputManager::SetAxisValue(Number n, Axis axis, float value)
{
    // Stored as given: no dead zone, sign flip or direction bits are applied.
    if (ValidNumber(n) && (unsigned)axis < 4u)
        m_joystick[n].m_axis[axis] = value;
}
