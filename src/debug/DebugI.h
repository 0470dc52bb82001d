// Debug printing entry points that print nothing in this configuration.
#pragma once

class CDebugI
{
public:
    // Text at a screen position: an empty function, so what the debug menus
    // hand it (button legends and the like) is never shown.
    static void PrintToScreen(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A note on a channel (the resource and text layers pass channel 0): an
    // empty function.
    static void Print(int channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
};
