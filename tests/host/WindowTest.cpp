// The windowed run on the window system's offscreen and dummy drivers, so it
// runs the same with a display or without: the picture the window shows,
// keys and controllers reaching the pads, the close button, and the refusal
// without a display.
#include "host/window.h"

#include "host/gs.h"
#include "host/host.h"
#include "host/livepad.h"
#include "host/pad.h"
#include "host/sound.h"
#include "host/sounddevice.h"
#include "lib/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
// The drivers that need no display, whatever the machine has: the dummy
// video driver draws in memory with the software renderer, with no graphics
// libraries in the process (the offscreen one loads them).
void UseOffscreenDrivers()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
}

// Frame buffer 0 shown 1:1 by circuit 2, painted in 16-pixel squares of
// distinct colours.
unsigned WinPattern(unsigned x, unsigned y)
{
    return 0x80000000u | (x / 16 * 37 & 255) | (y / 16 * 23 & 255) << 8 | 0x400000;
}

void ShowPattern()
{
    HOST_GsReset();
    for (unsigned y = 0; y < 448; ++y)
        for (unsigned x = 0; x < 640; ++x)
            HOST_GsWritePixel(0, 10, GS_PSMCT32, x, y, WinPattern(x, y));
    HOST_GsWritePriv(GS_PRIV_PMODE, 2 | 4 | 1 << 5 | 0x80 << 8);
    HOST_GsWritePriv(GS_PRIV_DISPFB2, 10ull << 9);
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, 636 | 50ull << 12 | 3ull << 23 | 2559ull << 32 | 447ull << 44);
}

// The pad on PORT set up as the game does: analog, with pressures.
void ReadyAnalogPad(int port)
{
    static unsigned char buffer[2][256];
    scePadPortOpen(port, 0, buffer[port]);
    scePadGetState(port, 0);
    scePadSetMainMode(port, 0, 1, 0);
    scePadGetState(port, 0);
    scePadEnterPressMode(port, 0);
    scePadGetState(port, 0);
}

struct PadRead
{
    bool          ok      = false;
    unsigned      buttons = 0;
    unsigned char lx = 0, ly = 0, rx = 0, ry = 0;
    unsigned char pressures[12] = {};
};

PadRead ReadPad(int port)
{
    unsigned char data[32];
    PadRead       r;
    r.ok      = scePadRead(port, 0, data) == 1;
    r.buttons = ~(unsigned(data[2]) << 8 | data[3]) & 0xFFFF;
    r.rx      = data[4];
    r.ry      = data[5];
    r.lx      = data[6];
    r.ly      = data[7];
    std::memcpy(r.pressures, data + 8, 12);
    return r;
}

class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseOffscreenDrivers();
        HOST_ResetConfig();
        HOST_PadReset();
        HOST_PadSetLatency(0);
        HOST_ClearQuitRequest();
        HOST_LivePadReset();
    }
    void Open(int width = 800, int height = 480)
    {
        host::string error;
        ASSERT_TRUE(HOST_WindowOpen(error, width, height)) << error.c_str();
    }
    void TearDown() override
    {
        HOST_WindowClose();
        HOST_PadReset();
        HOST_ResetConfig();
        HOST_ClearQuitRequest();
    }
};
} // namespace

// The frame fills the window's height at 4:3, bars either side; each pixel
// is the frame's pixel under it or a blend of its neighbours.
TEST_F(Window, ShowsTheFrameScaledTo4By3)
{
    ShowPattern();
    Open(800, 480);
    HOST_WindowFrame();
    host::vector<unsigned char> rgb;
    int                         w = 0, h = 0;
    ASSERT_TRUE(HOST_WindowReadPixels(rgb, w, h));
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 480);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned char* p = &rgb[size_t(y * w + x) * 3];
            if (x < 80 || x >= 720)
            {
                wrong += p[0] + p[1] + p[2] != 0;
                continue;
            }
            const int sx = x - 80, sy = (2 * y + 1) * 448 / 960;
            for (int c = 0; c < 3; ++c)
            {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const unsigned v = HOST_GsPicturePixel(unsigned(std::clamp(sx + dx, 0, 639)),
                                                               unsigned(std::clamp(sy + dy, 0, 447)));
                        const int      k = int(v >> (16 - 8 * c) & 255);
                        lo               = std::min(lo, k);
                        hi               = std::max(hi, k);
                    }
                wrong += p[c] + 1 < lo || p[c] > hi + 1;
            }
        }
    EXPECT_EQ(wrong, 0);
}

// The default keys, pushed into the window system's queue, reach pad 1 at
// the next frame as the mapped button (with full pressure) or stick end.
TEST_F(Window, KeysReachPadOne)
{
    Open();
    ASSERT_TRUE(HOST_PadPlugged(0)) << "the keyboard is pad 1 from the start";
    ReadyAnalogPad(0);
    struct Case
    {
        const char* key;
        unsigned    button;
        int         pressure; // -1: none
        int         stick;    // 0 lx, 1 ly, 2 rx, 3 ry; -1 none
        int         value;
    };
    const Case cases[] = {
        {"Space", HOST_PAD_CROSS, 6, -1, 0},
        {"C", HOST_PAD_CIRCLE, 5, -1, 0},
        {"Up", HOST_PAD_UP, 2, -1, 0},
        {"Q", HOST_PAD_L1, 8, -1, 0},
        {"3", HOST_PAD_R2, 11, -1, 0},
        {"Return", HOST_PAD_START, -1, -1, 0},
        {"Tab", HOST_PAD_SELECT, -1, -1, 0},
        {"A", 0, -1, 0, 0},
        {"D", 0, -1, 0, 255},
        {"W", 0, -1, 1, 0},
        {"K", 0, -1, 3, 255},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(HOST_WindowPushKey(c.key, true));
        HOST_WindowFrame();
        PadRead r = ReadPad(0);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.buttons, c.button) << c.key;
        if (c.pressure >= 0)
        {
            EXPECT_EQ(r.pressures[c.pressure], 255) << c.key;
        }
        const unsigned char sticks[4] = {r.lx, r.ly, r.rx, r.ry};
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(sticks[s], s == c.stick ? c.value : 128) << c.key << " stick " << s;
        ASSERT_TRUE(HOST_WindowPushKey(c.key, false));
        HOST_WindowFrame();
        r = ReadPad(0);
        EXPECT_EQ(r.buttons, 0u) << c.key << " released";
        EXPECT_EQ(r.lx + r.ly + r.rx + r.ry, 4 * 128) << c.key << " released";
    }
}

// Keys and a script's input at once: the buttons of both.
TEST_F(Window, KeysJoinTheScriptsInput)
{
    Open();
    ReadyAnalogPad(0);
    HostPadInput scripted;
    scripted.buttons   = HOST_PAD_SQUARE;
    scripted.sticks[0] = 10;
    HOST_PadSetInput(0, scripted);
    HOST_WindowPushKey("Space", true);
    HOST_WindowPushKey("S", true);
    HOST_WindowFrame();
    const PadRead r = ReadPad(0);
    EXPECT_EQ(r.buttons, unsigned(HOST_PAD_SQUARE | HOST_PAD_CROSS));
    EXPECT_EQ(r.lx, 10);
    EXPECT_EQ(r.ly, 255);
}

// A controller plugged in is pad 1's insertion, its buttons, d-pad, sticks
// and triggers reach the pad, and pulling it out is the pad's removal.
TEST_F(Window, ControllerPlugsPlaysAndPullsPadOne)
{
    HOST_Config().inputScript = "script"; // the keyboard leaves plugging to it
    Open();
    ASSERT_FALSE(HOST_PadPlugged(0));
    const int id = HOST_WindowPlugTestController();
    ASSERT_GE(id, 0);
    HOST_WindowFrame();
    ASSERT_EQ(HOST_LivePadPortOf(id), 0);
    ASSERT_TRUE(HOST_PadPlugged(0));
    ReadyAnalogPad(0);
    HOST_WindowFrame(); // the controller's own first report of its triggers

    ASSERT_TRUE(HOST_WindowPushControllerButton(id, "a", true));
    ASSERT_TRUE(HOST_WindowPushControllerButton(id, "dpleft", true));
    ASSERT_TRUE(HOST_WindowPushControllerButton(id, "back", true));
    ASSERT_TRUE(HOST_WindowPushControllerAxis(id, "leftx", 32767));
    ASSERT_TRUE(HOST_WindowPushControllerAxis(id, "lefty", -32768));
    ASSERT_TRUE(HOST_WindowPushControllerAxis(id, "rightx", -16384));
    ASSERT_TRUE(HOST_WindowPushControllerAxis(id, "righttrigger", 32767));
    ASSERT_TRUE(HOST_WindowPushControllerAxis(id, "lefttrigger", 4000)); // a light touch presses nothing
    HOST_WindowFrame();
    PadRead r = ReadPad(0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.buttons, unsigned(HOST_PAD_CROSS | HOST_PAD_LEFT | HOST_PAD_SELECT | HOST_PAD_R2));
    EXPECT_EQ(r.lx, 255);
    EXPECT_EQ(r.ly, 0);
    EXPECT_EQ(r.rx, 64);
    EXPECT_EQ(r.ry, 128);
    EXPECT_EQ(r.pressures[6], 255);
    EXPECT_EQ(r.pressures[11], 255);
    EXPECT_EQ(r.pressures[10], 0);

    HOST_WindowPushControllerButton(id, "a", false);
    HOST_WindowFrame();
    EXPECT_EQ(ReadPad(0).buttons, unsigned(HOST_PAD_LEFT | HOST_PAD_SELECT | HOST_PAD_R2));

    HOST_WindowPullTestController(id);
    HOST_WindowFrame();
    EXPECT_FALSE(HOST_PadPlugged(0));
    EXPECT_EQ(HOST_LivePadPortOf(id), -1);
}

// Without a script, a key press puts pad 1 back after its controller went.
TEST_F(Window, KeyboardPutsPadOneBackAfterItsController)
{
    Open();
    HOST_LivePadControllerAdded(7);
    HOST_LivePadControllerRemoved(7);
    ASSERT_FALSE(HOST_PadPlugged(0));
    HOST_WindowPushKey("Space", true);
    HOST_WindowFrame();
    EXPECT_TRUE(HOST_PadPlugged(0));
}

// Closing the window asks the run to end, as SIGINT does.
TEST_F(Window, CloseButtonEndsTheRun)
{
    Open();
    HOST_WindowFrame();
    ASSERT_FALSE(HOST_QuitRequested());
    HOST_WindowPushClose();
    HOST_WindowFrame();
    EXPECT_TRUE(HOST_QuitRequested());
}

// The title names the level on top; the sound device opens unless muted.
TEST_F(Window, TitleAndSoundDevice)
{
    Open();
    EXPECT_EQ(std::string(HOST_WindowTitle().c_str()), "Corvane");
    HOST_WindowSetLevel("data\\levels\\arena.atr");
    EXPECT_EQ(std::string(HOST_WindowTitle().c_str()), "Corvane - data\\levels\\arena.atr");
    EXPECT_TRUE(HOST_SoundDeviceIsOpen());
    HOST_SpuFrame(); // the mix goes to the device as well
    HOST_WindowClose();
    EXPECT_FALSE(HOST_SoundDeviceIsOpen());

    HOST_Config().mute = true;
    Open();
    EXPECT_FALSE(HOST_SoundDeviceIsOpen());
}

// --window without a window system: one line naming why, no usage, and the
// run does not start; a bad key map is refused the same way.
TEST(WindowOption, RefusedWithoutADisplayOrWithABadKeyMap)
{
    TempDir           dir;
    const std::string disc = dir / "disc", out = dir / "out";
    std::filesystem::create_directories(disc);
    const std::string host = dir.Path();
    const char* argv[] = {"corvane", "--disc", disc.c_str(), "--out", out.c_str(), "--host", host.c_str(), "--window"};
    struct Case
    {
        const char* keys; // keys.txt in the host folder, null for none
        bool        display;
        const char* says;
    };
    const Case cases[] = {
        {nullptr, false, "corvane: --window: no display to open a window on"},
        {"cross Return\nstart Nosuchkey\n", true, "corvane: bad key map: " /* then the file */},
        {"jump Space\n", true, "line 1: unknown pad button or stick half \"jump\""},
    };
    for (const Case& c : cases)
    {
        if (c.display)
            UseOffscreenDrivers();
        else
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        std::filesystem::remove(dir / "keys.txt");
        if (c.keys)
            std::ofstream(dir / "keys.txt") << c.keys;
        ::testing::internal::CaptureStderr();
        const bool        ok  = HOST_ParseCommandLine(8, const_cast<char**>(argv));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(HOST_WindowIsOpen());
    }
    HOST_ResetConfig();
    HOST_LivePadReset();
}

// The key map's lines change only the keys they name; an unknown name or key
// names its line and changes nothing.
TEST(LivePad, KeyMapLines)
{
    HOST_LivePadReset();
    host::string error;
    ASSERT_TRUE(HOST_LivePadParseKeyMap("# swapped\ncross Return\nstart  Space   # both\n\nlx- Left Shift\n", error))
        << error.c_str();
    EXPECT_EQ(std::string(HOST_LivePadKeyFor("cross").c_str()), "Return");
    EXPECT_EQ(std::string(HOST_LivePadKeyFor("start").c_str()), "Space");
    EXPECT_EQ(std::string(HOST_LivePadKeyFor("lx-").c_str()), "Left Shift");
    EXPECT_EQ(std::string(HOST_LivePadKeyFor("circle").c_str()), "C");

    EXPECT_FALSE(HOST_LivePadParseKeyMap("circle X\ntriangle\n", error));
    EXPECT_EQ(std::string(error.c_str()), "line 2: unknown key \"\"");
    EXPECT_EQ(std::string(HOST_LivePadKeyFor("circle").c_str()), "C");
    HOST_LivePadReset();
    EXPECT_EQ(std::string(HOST_LivePadKeyFor("cross").c_str()), "Space");
}

// Controllers take the first free pad: a second is pad 2, and a third waits
// for one to go.
TEST(LivePad, ControllersTakeTheFirstFreePad)
{
    HOST_PadReset();
    HOST_LivePadReset();
    HOST_LivePadControllerAdded(11);
    HOST_LivePadControllerAdded(12);
    HOST_LivePadControllerAdded(13);
    EXPECT_EQ(HOST_LivePadPortOf(11), 0);
    EXPECT_EQ(HOST_LivePadPortOf(12), 1);
    EXPECT_EQ(HOST_LivePadPortOf(13), -1);
    EXPECT_TRUE(HOST_PadPlugged(1));
    HOST_LivePadControllerRemoved(11);
    EXPECT_FALSE(HOST_PadPlugged(0));
    EXPECT_TRUE(HOST_PadPlugged(1));
    HOST_LivePadControllerAdded(13);
    EXPECT_EQ(HOST_LivePadPortOf(13), 0);
    EXPECT_TRUE(HOST_PadPlugged(0));
    HOST_LivePadReset();
    HOST_PadReset();
}
