/*
 * Sets a short stick vector to zero; longer ones pass unscaled.
 */
#include "engine/input/Joystick.h"

void CJoystick::DeadZoneAdjust(float& x, float& y)
{
    if (x * x + y * y < 0.09f)
    {
        x = 0.0f;
        y = 0.0f;
    }
}
