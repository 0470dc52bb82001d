/*
 * Turns keyboard and SDL controller events into input for two pads. The event functions only
 * update the held flags and the controller slots; HOST_LivePadApply then builds a fresh input for
 * each port from that state and hands it to the pad layer. A controller's slot index is its port,
 * and the keyboard always adds to port 0. The key map is filled with defaults on first use and can
 * be changed by a key map text, which is taken whole or not at all.
 */
#include "host/livepad.h"

#include "host/pad.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>

namespace
{
// A key's part: a button bit, a stick half or a host action.
struct LiveBinding
{
    const char* name;
    unsigned    bit;      // HostPadButton, 0 for the others
    // Indexes HostPadInput's pressures; a held key sets that entry to 255.
    int         pressure; // pressure index, -1 for none
    int         stick;    // 0..3 (lx ly rx ry), -1 for none
    int         sign;     // the stick half: -1 or +1
    const char* key;      // the default key
};

// The row order matters: s_LiveKeys and s_LiveHeld are indexed by row, and the screenshot row must
// stay last because kLiveScreenshot is computed as the last index.
const LiveBinding kLiveBindings[] = {
    {"up", HOST_PAD_UP, 2, -1, 0, "Up"},
    {"down", HOST_PAD_DOWN, 3, -1, 0, "Down"},
    {"left", HOST_PAD_LEFT, 1, -1, 0, "Left"},
    {"right", HOST_PAD_RIGHT, 0, -1, 0, "Right"},
    {"cross", HOST_PAD_CROSS, 6, -1, 0, "Space"},
    {"circle", HOST_PAD_CIRCLE, 5, -1, 0, "C"},
    {"square", HOST_PAD_SQUARE, 7, -1, 0, "F"},
    {"triangle", HOST_PAD_TRIANGLE, 4, -1, 0, "R"},
    {"l1", HOST_PAD_L1, 8, -1, 0, "Q"},
    {"r1", HOST_PAD_R1, 9, -1, 0, "E"},
    {"l2", HOST_PAD_L2, 10, -1, 0, "1"},
    {"r2", HOST_PAD_R2, 11, -1, 0, "3"},
    {"l3", HOST_PAD_L3, -1, -1, 0, "X"},
    {"r3", HOST_PAD_R3, -1, -1, 0, "M"},
    {"start", HOST_PAD_START, -1, -1, 0, "Return"},
    {"select", HOST_PAD_SELECT, -1, -1, 0, "Tab"},
    {"lx-", 0, -1, 0, -1, "A"},
    {"lx+", 0, -1, 0, 1, "D"},
    {"ly-", 0, -1, 1, -1, "W"},
    {"ly+", 0, -1, 1, 1, "S"},
    {"rx-", 0, -1, 2, -1, "J"},
    {"rx+", 0, -1, 2, 1, "L"},
    {"ry-", 0, -1, 3, -1, "I"},
    {"ry+", 0, -1, 3, 1, "K"},
    {"screenshot", 0, -1, -1, 0, "F12"},
};
constexpr int kLiveBindingCount = int(sizeof kLiveBindings / sizeof kLiveBindings[0]);
constexpr int kLiveScreenshot   = kLiveBindingCount - 1;

// A controller on a pad: the buttons it holds and its axes as last reported.
struct LiveController
{
    int      id        = -1; // -1: the pad has none
    unsigned buttons   = 0;
    // Indexed by SDL's axis number, in SDL's raw range.
    int      axes[6]   = {};
    // Bit p stands for pressure index p, so a held cross (index 6) sets the value 64.
    int      pressures = 0; // pressure indices held, as bits
};

SDL_Keycode    s_LiveKeys[kLiveBindingCount];
bool           s_LiveHeld[kLiveBindingCount];
LiveController s_LiveControllers[2];

// Also releases every held key, since a flag set under the old map might never see its key go up.
void LiveDefaults()
{
    for (int i = 0; i < kLiveBindingCount; ++i)
    {
        s_LiveKeys[i] = SDL_GetKeyFromName(kLiveBindings[i].key);
        s_LiveHeld[i] = false;
    }
}

bool s_LiveMapSet = false;

// The defaults are looked up at first use, not at start-up.
void LiveEnsureMap()
{
    // Without the flag, each later call would put the defaults back over a loaded key map and drop
    // the held keys.
    if (!s_LiveMapSet)
        LiveDefaults();
    s_LiveMapSet = true;
}

int LiveBindingNamed(std::string_view name)
{
    for (int i = 0; i < kLiveBindingCount; ++i)
        if (name == kLiveBindings[i].name)
            return i;
    return -1;
}

// SDL's controller buttons: the pad's button and its pressure index.
struct LiveButton
{
    int      sdl;
    unsigned bit;
    int      pressure;
};
const LiveButton kLiveButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, HOST_PAD_CROSS, 6},         {SDL_CONTROLLER_BUTTON_B, HOST_PAD_CIRCLE, 5},
    {SDL_CONTROLLER_BUTTON_X, HOST_PAD_SQUARE, 7},        {SDL_CONTROLLER_BUTTON_Y, HOST_PAD_TRIANGLE, 4},
    {SDL_CONTROLLER_BUTTON_BACK, HOST_PAD_SELECT, -1},    {SDL_CONTROLLER_BUTTON_START, HOST_PAD_START, -1},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, HOST_PAD_L3, -1},   {SDL_CONTROLLER_BUTTON_RIGHTSTICK, HOST_PAD_R3, -1},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, HOST_PAD_L1, 8}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, HOST_PAD_R1, 9},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, HOST_PAD_UP, 2},      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, HOST_PAD_DOWN, 3},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, HOST_PAD_LEFT, 1},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, HOST_PAD_RIGHT, 0},
};

// A trigger pressed further than this is the shoulder button L2 or R2.
constexpr int kLiveTriggerPress = 8000;

// Free slots hold -1, so the id >= 0 test keeps a lookup of -1 from matching an empty slot.
LiveController* LiveControllerWith(int id)
{
    for (LiveController& c : s_LiveControllers)
        if (c.id == id && id >= 0)
            return &c;
    return nullptr;
}

// -32768..32767 to the pad's 0..255, centre 128.
unsigned char LiveStick(int v) { return (unsigned char)((std::clamp(v, -32768, 32767) + 32768) >> 8); }
} // namespace

// Edits a copy of the current map and stores it only after the last line parses, so a bad line
// changes nothing. Bindings the text does not name keep their current keys, and a name given twice
// takes the later key.
bool HOST_LivePadParseKeyMap(std::string_view text, host::string& error)
{
    LiveEnsureMap();
    SDL_Keycode keys[kLiveBindingCount];
    for (int i = 0; i < kLiveBindingCount; ++i)
        keys[i] = s_LiveKeys[i];
    int line = 0;
    while (!text.empty())
    {
        ++line;
        const size_t     eol = text.find('\n');
        std::string_view l   = text.substr(0, eol);
        // The last line may lack a newline; text then becomes empty, which ends the loop.
        text                 = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (const size_t hash = l.find('#'); hash != std::string_view::npos)
            l = l.substr(0, hash);
        auto trim = [](std::string_view s)
        {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
                s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
                s.remove_suffix(1);
            return s;
        };
        l = trim(l);
        if (l.empty())
            continue;
        const size_t      space = l.find_first_of(" \t");
        std::string_view  name  = l.substr(0, space);
        // The key is the whole rest of the line, so SDL names with spaces inside, such as "Left
        // Shift", work.
        std::string_view  key   = space == std::string_view::npos ? std::string_view() : trim(l.substr(space));
        const int         b     = LiveBindingNamed(name);
        // SDL needs a terminated string, which a view into the text is not, hence the copy.
        const SDL_Keycode code  = key.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(host::string(key).c_str());
        if (b < 0 || code == SDLK_UNKNOWN)
        {
            char head[48];
            std::snprintf(head, sizeof head, "line %d: ", line);
            error = head;
            // When both the name and the key are bad, the name is the one reported.
            error += b < 0 ? "unknown pad button or stick half \"" : "unknown key \"";
            error += b < 0 ? host::string(name) : host::string(key);
            error += "\"";
            return false;
        }
        keys[b] = code;
    }
    for (int i = 0; i < kLiveBindingCount; ++i)
        s_LiveKeys[i] = keys[i];
    return true;
}

bool HOST_LivePadLoadKeyMap(std::string_view path, host::string& error)
{
    FILE* f = std::fopen(host::string(path).c_str(), "rb");
    // A file that cannot be opened is not an error: the current keys stay.
    if (!f)
        return true;
    host::string text;
    char         buffer[4096];
    size_t       n;
    // Stops once 65536 bytes are held, which is sixteen full buffers; the rest of a longer file is
    // ignored.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536)
        text.append(buffer, n);
    std::fclose(f);
    if (!HOST_LivePadParseKeyMap(text, error))
    {
        error = host::string(path) + ": " + error;
        return false;
    }
    return true;
}

host::string HOST_LivePadKeyFor(std::string_view name)
{
    LiveEnsureMap();
    const int b = LiveBindingNamed(name);
    return b < 0 ? host::string() : host::string(SDL_GetKeyName(s_LiveKeys[b]));
}

// Clears the map, the held keys and the controller slots, but leaves the pads plugged as they are.
void HOST_LivePadReset()
{
    LiveDefaults();
    s_LiveMapSet = true;
    for (LiveController& c : s_LiveControllers)
        c = LiveController();
}

HostLiveAction HOST_LivePadKey(int keycode, bool down, bool plugKeyboard)
{
    LiveEnsureMap();
    HostLiveAction action = HOST_LIVE_NONE;
    // The loop runs on after a match because several bindings may share one key, and each must
    // follow it.
    for (int i = 0; i < kLiveBindingCount; ++i)
        if (s_LiveKeys[i] == keycode)
        {
            // Tested before the held flag is updated, so a key that repeats while down asks for
            // one screenshot, not one per repeat.
            if (i == kLiveScreenshot && down && !s_LiveHeld[i])
                action = HOST_LIVE_SCREENSHOT;
            s_LiveHeld[i] = down;
        }
    // The first key press can plug in pad 0 for a player without a controller; a pad already
    // plugged, or a port a controller holds, is left alone.
    if (down && plugKeyboard && !HOST_PadPlugged(0) && s_LiveControllers[0].id < 0)
        HOST_PadPlug(0, HOST_PAD_DUALSHOCK2);
    return action;
}

void HOST_LivePadControllerAdded(int id)
{
    // An id already in a slot is ignored, so a repeated event cannot take both ports. With both
    // slots full, a new controller is ignored too.
    if (id < 0 || LiveControllerWith(id))
        return;
    for (int port = 0; port < 2; ++port)
        if (s_LiveControllers[port].id < 0)
        {
            s_LiveControllers[port]    = LiveController();
            s_LiveControllers[port].id = id;
            // A pad the keyboard plugged in earlier stays plugged and is now shared with the
            // controller.
            if (!HOST_PadPlugged(port))
                HOST_PadPlug(port, HOST_PAD_DUALSHOCK2);
            return;
        }
}

void HOST_LivePadControllerRemoved(int id)
{
    LiveController* c = LiveControllerWith(id);
    if (!c)
        return;
    *c = LiveController();
    // The slot was reset in place, so c still points into the array and its offset gives the port.
    HOST_PadUnplug(int(c - s_LiveControllers));
}

void HOST_LivePadControllerButton(int id, int button, bool down)
{
    LiveController* c = LiveControllerWith(id);
    if (!c)
        return;
    for (const LiveButton& b : kLiveButtons)
        if (b.sdl == button)
        {
            c->buttons = down ? c->buttons | b.bit : c->buttons & ~b.bit;
            // Only buttons with a pressure index touch these bits; start, select and the stick
            // buttons have -1, which must not be used as a shift.
            if (b.pressure >= 0)
                c->pressures = down ? c->pressures | 1 << b.pressure : c->pressures & ~(1 << b.pressure);
        }
}

void HOST_LivePadControllerAxis(int id, int axis, int value)
{
    LiveController* c = LiveControllerWith(id);
    // Checks both SDL's axis count and the array's own size of 6 before storing.
    if (c && axis >= 0 && axis < SDL_CONTROLLER_AXIS_MAX && axis < 6)
        c->axes[axis] = value;
}

int HOST_LivePadPortOf(int id)
{
    const LiveController* c = LiveControllerWith(id);
    return c ? int(c - s_LiveControllers) : -1;
}

// Each input starts from HostPadInput's defaults, so a released button disappears without being
// cleared. The controller is applied first and the keyboard second, which lets held keys override
// the sticks on port 0.
void HOST_LivePadApply()
{
    LiveEnsureMap();
    for (int port = 0; port < 2; ++port)
    {
        HostPadInput          in;
        const LiveController& c = s_LiveControllers[port];
        if (c.id >= 0)
        {
            in.buttons = c.buttons;
            for (int p = 0; p < 12; ++p)
                if (c.pressures & 1 << p)
                    in.pressures[p] = 255;
            // LiveStick shifts the range up and keeps the high byte: -32768 gives 0, 0 gives 128
            // and 32767 gives 255.
            in.sticks[0] = LiveStick(c.axes[SDL_CONTROLLER_AXIS_LEFTX]);
            in.sticks[1] = LiveStick(c.axes[SDL_CONTROLLER_AXIS_LEFTY]);
            in.sticks[2] = LiveStick(c.axes[SDL_CONTROLLER_AXIS_RIGHTX]);
            in.sticks[3] = LiveStick(c.axes[SDL_CONTROLLER_AXIS_RIGHTY]);
            // Triggers run 0..32767: past a first stretch they press L2 and R2.
            const int triggers[2][3] = {{SDL_CONTROLLER_AXIS_TRIGGERLEFT, HOST_PAD_L2, 10},
                                        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, HOST_PAD_R2, 11}};
            for (const auto& t : triggers)
            {
                const int v = std::clamp(c.axes[t[0]], 0, 32767);
                if (v > kLiveTriggerPress)
                {
                    in.buttons |= unsigned(t[1]);
                    // Scales 0..32767 to 0..255. The lightest press that counts, 8001, gives 62,
                    // and a full pull gives 255.
                    in.pressures[t[2]] = (unsigned char)(v >> 7);
                }
            }
        }
        if (port == 0)
        {
            // The keyboard's sticks go to the ends; a half held on its own wins
            // over the controller's stick.
            int push[4] = {};
            for (int i = 0; i < kLiveBindingCount; ++i)
            {
                if (!s_LiveHeld[i])
                    continue;
                const LiveBinding& b = kLiveBindings[i];
                // Stick and screenshot rows have a bit of 0 and add no button.
                in.buttons |= b.bit;
                if (b.pressure >= 0)
                    in.pressures[b.pressure] = 255;
                // Opposite halves cancel: with lx- and lx+ both held the sum is 0, and the
                // controller's stick value stays.
                if (b.stick >= 0)
                    push[b.stick] += b.sign;
            }
            for (int s = 0; s < 4; ++s)
                if (push[s] != 0)
                    in.sticks[s] = push[s] < 0 ? 0 : 255;
        }
        // Runs for both ports on every call, with or without a controller.
        HOST_PadSetLiveInput(port, in);
    }
}
