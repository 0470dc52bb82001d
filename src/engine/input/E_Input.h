// Controller pads: per-port set-up, per-frame reads turned into input events,
// the event-side pad state read by controller number, rumble and mode requests.
#pragma once

#include "base/x_types.h"
#include "engine/input/E_InputQueue.h"

// Input codes.
enum
{
    INPUT_CODE_DISCONNECT = 337,
    INPUT_CODE_CONNECT    = 338,
    INPUT_CODE_BUTTON0    = 348, // + bit index of the pad's button word
    INPUT_CODE_LSTICK     = 366,
    INPUT_CODE_RSTICK     = 367,
    INPUT_CODE_PRESSURE0  = 368, // + pressure index
};

struct pad_state
{
    u16 buttons;
    f32 sticks[4]; // left x, left y, right x, right y; y down positive
    f32 pressure[12];
};

struct alignas(64) ps2pad_slot
{
    u8        buffer[256];
    s32       port;
    s32       slot;
    s32       kind;
    s32       terminal_id;
    s32       read_result;
    s32       phase;
    u16       flags;
    pad_state current;
    pad_state previous;
    u8        act_direct[6];
    u8        act_align[6];
    u8        rumble_strength;
    s64       rumble_ticks;
    s64       rumble_end;
    s32       rumble_paused;
    s64       pause_start;
    s32       motor_on;
    u16       buttons;
    u16       debounce;
    f32       left_stick[2];
    f32       right_stick[2];
    f32       pressure[12];
    s32       id;
    s32       connected;
    s32       connect_sent;
    s32       found;
};

// Flag bits of ps2pad_slot::flags.
enum
{
    PADFLAG_MOTORS        = 0x0001,
    PADFLAG_ANALOG        = 0x0002,
    PADFLAG_PRESSURE      = 0x0004,
    PADFLAG_PRESS_ON      = 0x0008,
    PADFLAG_PRESS_REQ     = 0x0010,
    PADFLAG_PRESS_REQ_ON  = 0x0020,
    PADFLAG_ANALOG_REQ    = 0x0040,
    PADFLAG_ANALOG_REQ_ON = 0x0080,
    PADFLAG_READING       = 0x0100,
    PADFLAG_DISCONNECTED  = 0x0200,
};

extern ps2pad_slot PS2Pad[2];
extern const s32   PressureIDMap[12];

int   INPUT_InitModule();
void  INPUT_KillModule();
void  INPUT_CheckDevices();
int   INPUT_GetNextEvent(input_event& event);
float INPUT_GetLocatorX(short controller, short code);
float INPUT_GetLocatorY(short controller, short code);
int   INPUT_GetButton(short controller, short code);
void  INPUT_ClearDebounce();
void  PS2_SetAnalogMode(int controller, int on);
int   PS2_GetAnalogMode(int controller);
void  PS2_LockAnalogToggle(int controller, int lock);
void  PS2_SetPressMode(int controller, int on);
void  INPUT_RumblePlay(int controller, float intensity, float seconds);
void  INPUT_RumbleStop(int controller);
void  INPUT_RumblePause(int controller);
void  INPUT_RumbleResume(int controller);
float INPUT_GetRumbleIntensity(int controller);

float ClampStickRange(float v);
float ClampPressRange(float v);
