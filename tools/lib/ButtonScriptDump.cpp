/*
 * Plays a button script through the game's own reader and prints what the input manager reports
 * after each step. The reader drives the shared state of controller 0, so that state is saved, set
 * up as a connected pad, stepped frame by frame and put back before the function returns. The
 * script's verdict comes last, from the position of the first character the reader skipped.
 */
#include "lib/ButtonScriptDump.h"

#include "devtools/FakeJoystickInput.h"
#include "engine/input/InputManager.h"

#include <cstdio>

bool ButtonScriptDump(const std::string& script, int maxFrames, std::string& out, std::string& error)
{
    // Controller 0 as a plugged-in pad leaves it; put back afterwards.
    const CInputManager::CDeviceState saved = CInputManager::m_joystick[0];
    CInputManager::CDeviceState&      pad   = CInputManager::m_joystick[0];
    pad.m_connected                         = 1;
    pad.m_pButtonTable                      = CInputManager::m_buttonLookupTable1;
    pad.m_pAxisTable                        = CInputManager::m_axisLookupTable1;
    pad.m_pAnalogButtonTable                = CInputManager::m_analogButtonLookupTable1;

    CFakeJoystickInput reader(script.c_str());
    char               line[160];
    int                frame = 0;
    // The frame limit bounds a script that has not ended by then.
    for (; !reader.Ended() && frame < maxFrames; ++frame)
    {
        reader.Update(1.0f / 60.0f);
        using namespace CPlatformJoystick;
        // The state is read after the update, and the time is that of the frame's start: frame 90
        // shows 1.500s.
        std::snprintf(line, sizeof(line),
                      "frame %5d %7.3fs  a=%.0f b=%.0f x=%.0f y=%.0f  down=%06x up=%06x just-down=%06x just-up=%06x\n",
                      frame, frame / 60.0, CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_CROSS),
                      CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_CIRCLE),
                      CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_SQUARE),
                      CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_TRIANGLE), pad.m_buttonsDown,
                      pad.m_buttonsUp, pad.m_buttonsJustDown, pad.m_buttonsJustUp);
        out += line;
    }
    // Ended() is asked before the limit is considered, so a script finishing on the last allowed
    // frame still counts as ended.
    if (reader.Ended())
        std::snprintf(line, sizeof(line), "ended after %d frames\n", frame);
    else
        std::snprintf(line, sizeof(line), "still running after %d frames\n", frame);
    out += line;
    // Restored ahead of the skip check, so both returns leave the pad as it was found.
    CInputManager::m_joystick[0] = saved;

    if (reader.m_FirstSkipped < 0)
        return true;
    // The position counts from 0 and is printed from 1. The unsigned type keeps bytes of 0x80 and
    // up positive, so they print as two hex digits.
    const unsigned char c = (unsigned char)script[(size_t)reader.m_FirstSkipped];
    if (c >= 0x20 && c < 0x7F)
        std::snprintf(line, sizeof(line), "skipped '%c' at character %d", c, reader.m_FirstSkipped + 1);
    else
        std::snprintf(line, sizeof(line), "skipped byte 0x%02x at character %d", c, reader.m_FirstSkipped + 1);
    error = line;
    return false;
}
