// Pads 1 and 2 of a windowed run, played from the keyboard and game
// controllers: pad 1 (port 0) is the keyboard and the first controller, pad 2
// (port 1) the second controller. Their input goes to the pad model beside
// the input script's (HOST_PadSetLiveInput).
#pragma once

#include "host/allocator.h"

#include <string_view>

// The keyboard map. Its text has one line per key, "NAME KEY", '#' to the
// end of a line a comment: NAME a button as input scripts name it (cross,
// circle, square, triangle, l1, r1, l2, r2, l3, r3, start, select, up, down,
// left, right), a stick half (lx- lx+ ly- ly+ rx- rx+ ry- ry+: x to the
// right, y downwards) or "screenshot"; KEY a key's name ("Space", "Return",
// "Left Shift", "A", "F12"). Lines name the keys that change; the rest keep
// their defaults. False with ERROR naming the line when a name or key is
// unknown; the map is then unchanged.
bool HOST_LivePadParseKeyMap(std::string_view text, host::string& error);
// The map from a file; a file that is not there leaves the defaults.
bool HOST_LivePadLoadKeyMap(std::string_view path, host::string& error);
// The key (its name) NAME is on now; empty when none.
host::string HOST_LivePadKeyFor(std::string_view name);

// The default map, no key held, no controller: both pads' live input idle.
void HOST_LivePadReset();

// What a key press asks of the host besides the pad.
enum HostLiveAction
{
    HOST_LIVE_NONE,
    HOST_LIVE_SCREENSHOT,
};
// Keyboard and controller changes (key codes, controller buttons and axes
// as the window system numbers them). A new controller takes the first free
// pad; plugging it into an empty port is that pad's insertion, and pulling it
// out its removal. PLUGKEYBOARD: a key press puts pad 1 back in when it is
// out with no controller on it (not while a script plugs the pads).
HostLiveAction HOST_LivePadKey(int keycode, bool down, bool plugKeyboard);
void           HOST_LivePadControllerAdded(int id);
void           HOST_LivePadControllerRemoved(int id);
void           HOST_LivePadControllerButton(int id, int button, bool down);
void           HOST_LivePadControllerAxis(int id, int axis, int value);
// The pad a controller plays (0 or 1), -1 for none.
int HOST_LivePadPortOf(int id);
// Hands both pads' live input to the pad model (once a frame).
void HOST_LivePadApply();
