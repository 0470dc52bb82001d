/*
 * Shows the GS picture in an SDL window and turns SDL's input events into live pad changes.
 * HOST_WindowOpen builds the window, renderer and texture in that order, and HOST_WindowClose
 * undoes them in reverse, also after an open that failed halfway. In between, HOST_WindowFrame
 * takes the queued events, draws, presents and then waits if the run is paced. The state sits in
 * file-level variables, and a non-null s_Window is what counts as open. The push functions only
 * queue events, so their effect comes when a later HOST_WindowFrame drains the queue.
 */
#include "host/window.h"

#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/livepad.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sounddevice.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
SDL_Window*         s_Window         = nullptr;
SDL_Renderer*       s_Renderer       = nullptr;
SDL_Texture*        s_Texture        = nullptr;
// Open handles, null where a slot is free. Slot order carries no meaning: controllers are matched
// by SDL instance id.
SDL_GameController* s_Controllers[8] = {};
host::string        s_Title;
host::string        s_Level;
SDL_Joystick*       s_TestPad = nullptr;

using PaceClock = std::chrono::steady_clock;
// Frame goals are counted from s_PaceStart, with s_PacedFrames the frames since then; the two are
// reset together.
PaceClock::time_point s_PaceStart;
long long             s_PacedFrames = 0;

// The TV is 4:3 whatever the frame's pixel count: the largest such
// rectangle in the middle of the window.
SDL_Rect PictureRect()
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(s_Renderer, &w, &h);
    SDL_Rect r;
    // Cross-multiplied to compare w/h with 4/3 in integers. A 1920 x 1080 output gives 5760 >
    // 4320, so the height rules: 1440 x 1080 at x = 240. At 960 x 720 both sides are 2880 and the
    // picture fills the window.
    if (w * 3 > h * 4)
    {
        r.h = h;
        r.w = h * 4 / 3;
    }
    else
    {
        r.w = w;
        r.h = w * 3 / 4;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

// Leaves the result unpresented, so HOST_WindowReadPixels can read it back. The row pitch is three
// bytes a pixel, matching the texture's RGB24 format, and the clear paints the bars that
// PictureRect leaves uncovered.
void DrawPicture()
{
    HOST_GsComposePicture();
    SDL_UpdateTexture(s_Texture, nullptr, HOST_GsPicture(), GS_PICTURE_WIDTH * 3);
    SDL_SetRenderDrawColor(s_Renderer, 0, 0, 0, 255);
    SDL_RenderClear(s_Renderer);
    const SDL_Rect dst = PictureRect();
    SDL_RenderCopy(s_Renderer, s_Texture, nullptr, &dst);
}

void SetTitle()
{
    s_Title = "Corvane";
    if (!s_Level.empty())
        s_Title += " - " + s_Level;
    SDL_SetWindowTitle(s_Window, s_Title.c_str());
}

void WriteWindowShot()
{
    char name[32];
    // The leading slash joins the name to outDir; frame 42 gives "/window_00042.png".
    std::snprintf(name, sizeof name, "/window_%05d.png", HOST_FrameNumber());
    const host::string path = HOST_Config().outDir + name;
    if (HOST_WriteShownPicture(path))
        std::printf("screenshot: %s\n", path.c_str());
}

void ControllerAdded(int index)
{
    // INDEX is a device index, good only for opening. Later events name the controller by its
    // instance id, so that is what the live pads are given.
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    if (!pad)
        return;
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    for (SDL_GameController*& slot : s_Controllers)
        if (!slot)
        {
            slot = pad;
            HOST_LivePadControllerAdded(id);
            return;
        }
    // All eight slots are taken: the controller is closed again and the live pads never hear of
    // it.
    SDL_GameControllerClose(pad);
}

void ControllerRemoved(int id)
{
    HOST_LivePadControllerRemoved(id);
    for (SDL_GameController*& slot : s_Controllers)
        if (slot && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(slot)) == id)
        {
            SDL_GameControllerClose(slot);
            slot = nullptr;
        }
}

void TakeEvents()
{
    const bool keyboardPlugs = HOST_Config().inputScript.empty();
    SDL_Event  e;
    while (SDL_PollEvent(&e))
        switch (e.type)
        {
        case SDL_QUIT:
            HOST_RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                HOST_RequestQuit();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Held-key repeats are dropped before the live pads see them, so one press takes at
            // most one screenshot.
            if (!e.key.repeat &&
                HOST_LivePadKey(e.key.keysym.sym, e.type == SDL_KEYDOWN, keyboardPlugs) == HOST_LIVE_SCREENSHOT)
                WriteWindowShot();
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // SDL gives a device index in the added event but an instance id in the removed one,
            // hence the different parameters of the two handlers.
            ControllerAdded(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            ControllerRemoved(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            HOST_LivePadControllerButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            HOST_LivePadControllerAxis(e.caxis.which, e.caxis.axis, e.caxis.value);
            break;
        default:
            break;
        }
    // Runs once the queue is empty, and also on frames that had no events.
    HOST_LivePadApply();
}

// A fixed-step run has no frame lock of its own in real time: it is held to
// 60 frames a second, starting afresh when it falls behind.
void Pace()
{
    if (!HOST_Config().fixedStep)
        return;
    const PaceClock::time_point now  = PaceClock::now();
    // Each goal is worked out from the start rather than from the previous goal, so the rounding
    // of 1/60 second does not add up: frame 1 is due at 16666 us, frame 3 at exactly 50000 us.
    const PaceClock::time_point goal = s_PaceStart + std::chrono::microseconds(++s_PacedFrames * 1000000 / 60);
    // More than 100 ms off either way restarts the count from now without sleeping, so a long
    // stall is not followed by a burst of unpaced frames.
    if (now + std::chrono::milliseconds(100) < goal || goal + std::chrono::milliseconds(100) < now)
    {
        s_PaceStart   = now;
        s_PacedFrames = 0;
    }
    else if (now < goal)
        std::this_thread::sleep_until(goal);
}
} // namespace

bool HOST_WindowOpen(host::string& error, int width, int height)
{
    if (s_Window)
        return true;
    // The run keeps its own SIGINT and SIGTERM handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Read when a texture is created, so it has to be set before s_Texture is made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Without a window system the window system's library would fall back on
    // drivers that show nothing; they serve only when named (tests).
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    {
        error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    // Only the window systems named in the environment are tried.
    if (!asked)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        // The error text is copied before SDL_Quit tears the library down.
        error = host::string("no display to open a window on (") + SDL_GetError() + ")";
        SDL_Quit();
        return false;
    }
    s_Window = SDL_CreateWindow("Corvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE);
    if (s_Window)
    {
        s_Renderer = SDL_CreateRenderer(s_Window, -1, SDL_RENDERER_ACCELERATED);
        if (!s_Renderer)
            s_Renderer = SDL_CreateRenderer(s_Window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (s_Renderer)
        s_Texture = SDL_CreateTexture(s_Renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, GS_PICTURE_WIDTH,
                                      GS_PICTURE_HEIGHT);
    // One test covers all three steps, since a failed window or renderer leaves the texture null
    // too.
    if (!s_Texture)
    {
        // Built before the close, whose own SDL calls could replace the error text.
        error = host::string("cannot open a window (") + SDL_GetError() + ")";
        HOST_WindowClose();
        return false;
    }
    SetTitle();
    // Pad 1 is the keyboard from the start, unless a script plugs the pads.
    if (HOST_Config().inputScript.empty())
        HOST_PadPlug(0, HOST_PAD_DUALSHOCK2);
    // Controllers already plugged in arrive as added events.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (!HOST_Config().mute)
        HOST_SoundDeviceOpen();
    // Pacing starts after the slow set-up above, so that time does not count against the first
    // frame.
    s_PaceStart   = PaceClock::now();
    s_PacedFrames = 0;
    DrawPicture();
    SDL_RenderPresent(s_Renderer);
    return true;
}

void HOST_WindowClose()
{
    HOST_SoundDeviceClose();
    for (SDL_GameController*& slot : s_Controllers)
        if (slot)
        {
            SDL_GameControllerClose(slot);
            slot = nullptr;
        }
    // The test pad holds a joystick handle of its own besides any controller slot, and must be
    // detached while SDL is still running.
    if (s_TestPad)
        HOST_WindowPullTestController(SDL_JoystickInstanceID(s_TestPad));
    if (s_Texture)
        SDL_DestroyTexture(s_Texture);
    if (s_Renderer)
        SDL_DestroyRenderer(s_Renderer);
    if (s_Window)
        SDL_DestroyWindow(s_Window);
    // Taken before the pointers are cleared. The SDL_WasInit half covers an open where video
    // started but no window was made.
    const bool wasOpen = s_Window != nullptr || SDL_WasInit(SDL_INIT_VIDEO);
    s_Texture          = nullptr;
    s_Renderer         = nullptr;
    s_Window           = nullptr;
    // Lets a reopened window start with the plain title and accept the same level name again.
    s_Level.clear();
    HOST_LivePadReset();
    HOST_LivePadApply();
    if (wasOpen)
        SDL_Quit();
}

bool HOST_WindowIsOpen() { return s_Window != nullptr; }

void HOST_WindowFrame()
{
    if (!s_Window)
        return;
    TakeEvents();
    DrawPicture();
    SDL_RenderPresent(s_Renderer);
    Pace();
}

void HOST_WindowSetLevel(const char* name)
{
    // Null counts as the empty name, and an unchanged name returns before the title is touched.
    if (!s_Window || s_Level == (name ? name : ""))
        return;
    s_Level = name ? name : "";
    SetTitle();
}

const host::string& HOST_WindowTitle() { return s_Title; }

bool HOST_WindowReadPixels(host::vector<unsigned char>& rgb, int& width, int& height)
{
    if (!s_Window)
        return false;
    SDL_GetRendererOutputSize(s_Renderer, &width, &height);
    rgb.resize(size_t(width) * size_t(height) * 3);
    // Drawn again because a renderer's back buffer is not dependable after a present.
    DrawPicture();
    return SDL_RenderReadPixels(s_Renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
}

bool HOST_WindowPushKey(const char* name, bool down)
{
    const SDL_Keycode key = SDL_GetKeyFromName(name);
    if (key == SDLK_UNKNOWN)
        return false;
    // Zeroed, so the repeat field is 0 and TakeEvents does not drop the key.
    SDL_Event e           = {};
    e.type                = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state           = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym      = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return SDL_PushEvent(&e) == 1;
}

bool HOST_WindowPushControllerButton(int id, const char* button, bool down)
{
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(button);
    if (b == SDL_CONTROLLER_BUTTON_INVALID)
        return false;
    SDL_Event e      = {};
    e.type           = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which  = id;
    e.cbutton.button = Uint8(b);
    e.cbutton.state  = down ? SDL_PRESSED : SDL_RELEASED;
    return SDL_PushEvent(&e) == 1;
}

bool HOST_WindowPushControllerAxis(int id, const char* axis, int value)
{
    const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(axis);
    if (a == SDL_CONTROLLER_AXIS_INVALID)
        return false;
    SDL_Event e   = {};
    e.type        = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = id;
    e.caxis.axis  = Uint8(a);
    // VALUE should lie within -32768 to 32767, the range of an SDL axis.
    e.caxis.value = Sint16(value);
    return SDL_PushEvent(&e) == 1;
}

void HOST_WindowPushClose()
{
    SDL_Event e       = {};
    e.type            = SDL_WINDOWEVENT;
    e.window.event    = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = s_Window ? SDL_GetWindowID(s_Window) : 0;
    SDL_PushEvent(&e);
}

int HOST_WindowPlugTestController()
{
    // Works only after HOST_WindowOpen has started the controller subsystem, and for one test pad
    // at a time. Attaching it queues an added event, so it takes a controller slot at the next
    // HOST_WindowFrame.
    if (s_TestPad || !SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return -1;
    SDL_VirtualJoystickDesc desc = {};
    desc.version                 = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type                    = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes                   = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons                = SDL_CONTROLLER_BUTTON_MAX;
    desc.name                    = "Test pad";
    const int index              = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return -1;
    s_TestPad = SDL_JoystickOpen(index);
    return s_TestPad ? SDL_JoystickInstanceID(s_TestPad) : -1;
}

void HOST_WindowPullTestController(int id)
{
    if (!s_TestPad || SDL_JoystickInstanceID(s_TestPad) != id)
        return;
    // Detaching wants the current device index, which can shift as other devices come and go, so
    // it is looked up afresh from the lasting instance id.
    const int index = [&]
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                return i;
        return -1;
    }();
    SDL_JoystickClose(s_TestPad);
    s_TestPad = nullptr;
    if (index >= 0)
        SDL_JoystickDetachVirtual(index);
}
