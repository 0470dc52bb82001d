// Controller numbers, axes, rumble kinds and button masks, and CJoystick, the
// small value that names one controller.
#pragma once

#include "base/x_types.h"

namespace CPlatformJoystick
{
// Defines the numbering that the controller code shares: numbers and axes serve as array indexes,
// while buttons are single bits that combine into one mask. CJoystick wraps one number and offers
// a dead-zone helper that needs no instance.
enum Number : s32
{
    JOYSTICK_0 = 0,
    JOYSTICK_1,
    JOYSTICK_2,
    JOYSTICK_3,
    JOYSTICK_4,
    JOYSTICK_5,
    JOYSTICK_6,
    JOYSTICK_7,
    NUM_JOYSTICKS,
};

// The values index m_axis, so their order must match the rows of the input manager's axis table.
enum Axis
{
    AXIS_LEFT_X = 0,
    AXIS_LEFT_Y,
    AXIS_RIGHT_X,
    AXIS_RIGHT_Y,
    NUM_AXES,
};

enum Rumble
{
    RUMBLE_0 = 0,
    RUMBLE_1,
};

// Bits 0 to 15 are the pad's own buttons; bits 16 to 23 are stick directions, which the input
// manager sets once an axis reaches 0.6.
enum Button : unsigned int
{
    BUTTON_UP           = 0x000001,
    BUTTON_RIGHT        = 0x000002,
    BUTTON_DOWN         = 0x000004,
    BUTTON_LEFT         = 0x000008,
    BUTTON_L1           = 0x000010,
    BUTTON_L2           = 0x000020,
    BUTTON_R1           = 0x000040,
    BUTTON_R2           = 0x000080,
    BUTTON_SELECT       = 0x000100,
    BUTTON_START        = 0x000200,
    BUTTON_TRIANGLE     = 0x000400,
    BUTTON_CIRCLE       = 0x000800,
    BUTTON_CROSS        = 0x001000,
    BUTTON_SQUARE       = 0x002000,
    BUTTON_L3           = 0x004000,
    BUTTON_R3           = 0x008000,
    BUTTON_LSTICK_LEFT  = 0x010000,
    BUTTON_LSTICK_RIGHT = 0x020000,
    BUTTON_LSTICK_UP    = 0x040000,
    BUTTON_LSTICK_DOWN  = 0x080000,
    BUTTON_RSTICK_LEFT  = 0x100000,
    BUTTON_RSTICK_RIGHT = 0x200000,
    BUTTON_RSTICK_UP    = 0x400000,
    BUTTON_RSTICK_DOWN  = 0x800000,
    ALL_BUTTONS         = 0xFFFFFF,
};
} // namespace CPlatformJoystick

class CJoystick
{
public:
    // Not explicit, so a Number converts to a CJoystick implicitly.
    CJoystick(CPlatformJoystick::Number number = CPlatformJoystick::JOYSTICK_0) : m_number(number) {}
    CPlatformJoystick::Number Number() const { return m_number; }

    // Circular dead zone of radius 0.3 on a stick vector.
    static void DeadZoneAdjust(float& x, float& y);

private:
    CPlatformJoystick::Number m_number;
};
