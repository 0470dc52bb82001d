// The sample played in a window (on the window system's dummy drivers, so
// it runs without a display) against the same input run headless: the
// window shows the headless run's frames, and closing it ends the run in
// order, its sound and summary written.
#include "host/window.h"
#include "tools/SampleGameRun.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int kWinFrames    = 40;
constexpr int kWinCloseAt   = 32;
bool          s_WinWindowed = false;
// The frames compared, by frame number: the headless picture's RGB rows, or
// the window's (640 x 480). In the host's own memory, so that keeping them
// leaves the game's heap (which the picture shows) as in the other run.
using WinFrames = host::vector<host::vector<unsigned char>>;
WinFrames   s_WinSeen;
std::string s_WinError;
int         s_WinLastFrame = 0;

// Every tenth frame up to 30: the runs draw the frames before each
// (RunSampleGame's pictures).
constexpr int kWinEvery = 10;
bool          WinCompared(int frame) { return frame > 0 && frame <= 30 && frame % kWinEvery == 0; }

bool s_WinSeeded = false;

void WinWatch(int frame)
{
    // Both runs draw the same random numbers from their first frame on.
    if (!s_WinSeeded)
        x_srand(7);
    s_WinSeeded    = true;
    s_WinLastFrame = frame;
    if (s_WinWindowed && frame == 1)
    {
        HOST_Config().inputScript = "sample/Input/Menu.txt"; // the script plugs the pads
        host::string error;
        if (!HOST_WindowOpen(error, 640, 480))
            s_WinError = error.c_str();
    }
    if (s_WinWindowed && frame == kWinCloseAt)
        HOST_WindowPushClose();
    if (!WinCompared(frame))
        return;
    host::vector<unsigned char>& seen = s_WinSeen[size_t(frame)];
    if (s_WinWindowed)
    {
        host::vector<unsigned char> rgb;
        int                         w = 0, h = 0;
        if (HOST_WindowReadPixels(rgb, w, h) && w == 640 && h == 480)
            seen = std::move(rgb);
        return;
    }
    HOST_GsComposePicture();
    seen.assign(HOST_GsPicture(), HOST_GsPicture() + GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
}

WinFrames WinRun(bool windowed, TempDir& dir)
{
    s_WinWindowed  = windowed;
    s_WinLastFrame = 0;
    s_WinSeeded    = false;
    s_WinError.clear();
    s_WinSeen.assign(kWinFrames + 1, {});
    EXPECT_EQ(RunSampleGame(dir, "Game.txt", kWinFrames, "Menu.txt", &WinWatch, kWinEvery), "");
    EXPECT_EQ(s_WinError, "");
    EXPECT_FALSE(HOST_WindowIsOpen()) << "the run's end closes the window";
    return std::move(s_WinSeen);
}
} // namespace

TEST(WindowRun, ShowsTheHeadlessFramesAndEndsInOrderWhenClosed)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    TempDir    headlessDir, windowDir;
    const auto headless  = WinRun(false, headlessDir);
    const auto windowed  = WinRun(true, windowDir);
    const int  windowEnd = s_WinLastFrame;
    const bool quit      = HOST_QuitRequested();
    HOST_ClearQuitRequest();
    for (int frame = 10; frame <= 30; frame += 10)
    {
        const host::vector<unsigned char>& src = headless[size_t(frame)];
        const host::vector<unsigned char>& win = windowed[size_t(frame)];
        ASSERT_EQ(src.size(), size_t(640 * 448 * 3)) << frame;
        ASSERT_EQ(win.size(), size_t(640 * 480 * 3)) << frame;
        // Each window pixel lies within the headless pixels around the one
        // under it, give or take the scaler's rounding (the picture is
        // stretched from 448 rows to 480 with linear filtering).
        int wrong = 0, lit = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
            {
                const int sy = (2 * y + 1) * 448 / 960;
                for (int c = 0; c < 3; ++c)
                {
                    int lo = 255, hi = 0;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                        {
                            const int k =
                                src[size_t((std::clamp(sy + dy, 0, 447) * 640 + std::clamp(x + dx, 0, 639)) * 3 + c)];
                            lo = std::min(lo, k);
                            hi = std::max(hi, k);
                        }
                    const int v = win[size_t((y * 640 + x) * 3 + c)];
                    lit += v > 32;
                    wrong += v + 4 < lo || v > hi + 4;
                }
            }
        // A few pixels may differ (seen: a digit of the game's memory line
        // and one small spot, under 20 values a frame, not yet explained);
        // a frame other than the headless one, or one placed or scaled
        // wrongly, differs in most of its pixels.
        EXPECT_LT(wrong, 640 * 480 * 3 / 1000) << "frame " << frame;
        EXPECT_GT(lit, 640 * 480) << "frame " << frame << " shows the sample's picture";
    }

    // The close button ended the run at that frame, in order.
    EXPECT_TRUE(quit);
    EXPECT_EQ(windowEnd, kWinCloseAt);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(windowDir / "out/audio.wav", ec), 44u + 800u * 4u * unsigned(windowEnd));
    EXPECT_NE(HOST_RunSummaryText().find("levels: "), std::string::npos) << HOST_RunSummaryText();
}
