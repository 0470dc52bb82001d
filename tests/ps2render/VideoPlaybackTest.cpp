// Movie playback: the manager's states and its end callback over a console
// side that records, and the console back end over the stand-in movie kit:
// the disc path, placement on the screen, tiles decoded, uploaded and drawn
// onto the GS model, frame lock, summary and the end in either playback mode.
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "host/gs.h"
#include "host/video.h"
#include "lib/MovieWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/video/PS2BinkVideoManager.h"
#include "support/FixedTime.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The console side as a list of the hooks called.
class HookRecordingVideo : public CStreamingVideoManager
{
public:
    std::vector<std::string> hooks;
    int                      plays = 1, stops = 1, goesOn = 1;

protected:
    int PlatformPlay() override { return Record("Play " + std::string(GetName()), plays); }
    int PlatformStop() override { return Record("Stop", stops); }
    int PlatformUpdate() override { return Record("Update", goesOn); }
    int PlatformPause() override { return Record("Pause", 1); }
    int PlatformUnPause() override { return Record("UnPause", 1); }
    int PlatformHide() override { return Record("Hide", 1); }

private:
    int Record(const std::string& what, int result)
    {
        hooks.push_back(what);
        return result;
    }
};

struct EndCount
{
    std::vector<std::string> heard;
    HookRecordingVideo*      video = nullptr;
    static void              Heard(void* data)
    {
        EndCount& e = *static_cast<EndCount*>(data);
        e.heard.push_back(std::string("end ") + e.video->GetName());
    }
};

using Hooks = std::vector<std::string>;

TEST(StreamingVideoManager, PlayStopUpdateAndPauseReachTheConsoleSideAsTheyShould)
{
    HookRecordingVideo v;
    EndCount           ends;
    ends.video               = &v;
    v.m_pEndOfStreamCallback = &EndCount::Heard;
    v.m_pCallbackData        = &ends;

    // Nothing playing: a stop answers 1 and reaches no hook, nor does an update.
    EXPECT_EQ(v.Stop(), 1);
    EXPECT_EQ(v.Update(), 0);
    EXPECT_TRUE(v.hooks.empty());
    EXPECT_TRUE(ends.heard.empty());

    EXPECT_EQ(v.Play("one", nullptr, 0.5f), 1);
    EXPECT_FLOAT_EQ(v.Volume(), 0.5f);
    // A second play stops the first, whose end is told, before it starts.
    EXPECT_EQ(v.Play("two", nullptr, 1.0f), 1);
    EXPECT_EQ(v.hooks, (Hooks{"Play one", "Stop", "Play two"}));
    EXPECT_EQ(ends.heard, (Hooks{"end one"}));

    // Hidden, then resumed.
    v.hooks.clear();
    v.Hide();
    EXPECT_TRUE(v.IsPaused());
    v.UnPause();
    EXPECT_FALSE(v.IsPaused());
    EXPECT_EQ(v.Update(), 1);
    EXPECT_EQ(v.hooks, (Hooks{"Hide", "UnPause", "Update"}));

    // The console's end stops the movie and tells its end.
    v.goesOn = 0;
    EXPECT_EQ(v.Update(), 0);
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_EQ(ends.heard, (Hooks{"end one", "end two"}));
}

TEST(StreamingVideoManager, FailuresToStartOrStopAndNamesTooLong)
{
    HookRecordingVideo v;
    EndCount           ends;
    ends.video               = &v;
    v.m_pEndOfStreamCallback = &EndCount::Heard;
    v.m_pCallbackData        = &ends;

    // A console play that fails tells the end at once.
    v.plays = 0;
    EXPECT_EQ(v.Play("gone", nullptr, 1.0f), 0);
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_EQ(ends.heard, (Hooks{"end gone"}));

    // A console stop that fails leaves the movie playing and untold.
    v.plays = 1;
    v.stops = 0;
    ASSERT_EQ(v.Play("kept", nullptr, 1.0f), 1);
    EXPECT_EQ(v.Stop(), 0);
    EXPECT_TRUE(v.IsPlaying());
    EXPECT_EQ(ends.heard, (Hooks{"end gone"}));
    v.stops = 1;
    EXPECT_EQ(v.Stop(), 1);

    // The name must leave room for four more characters.
    v.hooks.clear();
    const std::string longest(CStreamingVideoManager::NAME_BYTES - 5, 'm');
    EXPECT_EQ(v.Play((longest + "x").c_str(), nullptr, 1.0f), 0);
    EXPECT_TRUE(v.hooks.empty());
    EXPECT_EQ(v.Play(longest.c_str(), nullptr, 1.0f), 1);
}

// ---------------------------------------------------------------------------
// The back end over the stand-in kit.

constexpr unsigned kBackground = 0x00404040;

class BinkBackEnd : public FixedTime
{
protected:
    void SetUp() override
    {
        FixedTime::SetUp();
        HOST_Config().discRoot  = m_Disc.Path();
        HOST_Config().fixedStep = true;
        HOST_MovieResetStats();
        HOST_GsReset();
        DList.Init(0x4000); // the wrap mode set after a frame goes into it
        DMAMAN_Init();      // a movie frame runs the engine's tasks after it: none here
        m_SavedLock = ENG_GetFrameLock();
        ENG_SetFrameLock(FRAMELOCK_TWO);
        // The drawing state the engine leaves for the movie: the primary
        // offset, the whole screen, no Z writes, nearest sampling.
        HOST_GsWriteReg(GS_XYOFFSET_1, u64(16 * (2048 - 320)) | u64(16 * (2048 - 224)) << 32);
        HOST_GsWriteReg(GS_SCISSOR_1, u64(639) << 16 | u64(447) << 48);
        HOST_GsWriteReg(GS_ZBUF_1, u64(200) | u64(GS_PSMZ32 - 0x30) << 24 | u64(1) << 32);
        HOST_GsWriteReg(GS_TEX1_1, 0);
        for (unsigned y = 0; y < 448; ++y)
            for (unsigned x = 0; x < 640; ++x)
                HOST_GsWritePixel(140 * 32, 10, GS_PSMCT32, x, y, kBackground);
    }
    void TearDown() override
    {
        ENG_SetFrameLock(m_SavedLock);
        DList.Kill();
        FixedTime::TearDown();
    }

    void WriteMovie(const std::string& relPath, const MovieSource& movie)
    {
        std::vector<unsigned char> bytes;
        std::string                error;
        ASSERT_TRUE(MOV_Build(movie, bytes, error)) << error;
        const std::filesystem::path path = std::filesystem::path(m_Disc.Path()) / relPath;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(TOOLS_WriteFile(path.string(), bytes.data(), bytes.size()));
    }
    void WriteMovieText(const std::string& relPath, const std::string& text)
    {
        MovieSource movie;
        std::string error;
        ASSERT_TRUE(MOV_ParseText(text, movie, error)) << error;
        WriteMovie(relPath, movie);
    }
    // The reserved video memory is in use from the third flip on.
    static void Flips()
    {
        for (int i = 0; i < 3; ++i)
            PS2_VRAM_ActuallyReserve();
    }
    static unsigned Shown(unsigned x, unsigned y)
    {
        return HOST_GsReadPixel(140 * 32, 10, GS_PSMCT32, x, y) & 0xFFFFFF;
    }

    TempDir       m_Disc;
    FrameLockType m_SavedLock = FRAMELOCK_UNLOCKED;
    // Movie frames go to the frame buffer at 140 x 2048 words.
    ScopedGlobal<u32> m_Parity{g_OddEven, 0};
};

// 0xBBGGRR as the frame buffer holds it.
constexpr unsigned Rgb(unsigned r, unsigned g, unsigned b) { return r | g << 8 | b << 16; }

TEST_F(BinkBackEnd, TheNameIsRewrittenToTheDiscsSpelling)
{
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"movies/intro.bik", "\\MOVIES\\INTRO.BIK;1"},
        {"intro.bik", "\\INTRO.BIK;1"},
        {"\\Movies\\Intro.bik;1", "\\MOVIES\\INTRO.BIK;1"},
        {"noext", "\\NOEXT.;1"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CPS2BinkVideoManager::ProcessFilename(c.name).c_str(), c.path) << c.name;

    WriteMovieText("MOVIES/INTRO.BIK", "movie 8 8 30\nframe\n");
    WriteMovieText("INTRO.BIK", "movie 8 8 30\nframe\n");
    CPS2BinkVideoManager v;
    // A name without an extension gets the kit's; any other is replaced.
    ASSERT_EQ(v.Play("movies/intro", nullptr, 1.0f), 1);
    EXPECT_STREQ(v.GetName(), "movies/intro.bik");
    ASSERT_EQ(v.Play("intro.mpg", nullptr, 1.0f), 1);
    EXPECT_STREQ(v.GetName(), "intro.bik");
    v.Stop();

    PrintCapture printed;
    EXPECT_EQ(v.Play("movies/missing", nullptr, 1.0f), 0);
    EXPECT_EQ(printed.Count("BinkOpen failed : file not found!\n"), 1);
    EXPECT_EQ(ENG_GetFrameLock(), FRAMELOCK_TWO);
}

TEST_F(BinkBackEnd, PresentModesPlaceOrStretchTheMovie)
{
    WriteMovieText("SMALL.BIK", "movie 100 70 30\nframe\n");
    WriteMovieText("LARGE.BIK", "movie 701 450 30\nframe\n");
    const struct
    {
        const char* name;
        int         mode, x, y;
        float       scaleX, scaleY;
    } cases[] = {
        {"small", 1, 270, 189, 64, 64},      {"small", 2, 0, 0, 64, 64},
        {"small", 3, 0, 378, 64, 64},        {"small", 4, 540, 0, 64, 64},
        {"small", 5, 540, 378, 64, 64},      {"small", 6, 0, 189, 64, 64},
        {"small", 7, 540, 189, 64, 64},      {"small", 8, 270, 0, 64, 64},
        {"small", 9, 270, 378, 64, 64},      {"small", 0, 0, 0, 409.6f, 409.6f},
        {"small", 12, 0, 0, 409.6f, 409.6f}, {"large", 1, -31, -1, 64, 64}, // halves rounded down
    };
    for (const auto& c : cases)
    {
        CPS2BinkVideoManager v;
        v.SetPresentMode(CStreamingVideoManager::PresentModes(c.mode));
        ASSERT_EQ(v.Play(c.name, nullptr, 1.0f), 1);
        EXPECT_EQ(v.OffsetX(), c.x) << c.name << " mode " << c.mode;
        EXPECT_EQ(v.OffsetY(), c.y) << c.name << " mode " << c.mode;
        EXPECT_FLOAT_EQ(v.ScaleX(), c.scaleX) << c.name << " mode " << c.mode;
        EXPECT_FLOAT_EQ(v.ScaleY(), c.scaleY) << c.name << " mode " << c.mode;
        v.Stop();
    }
}

TEST_F(BinkBackEnd, AFullScreenFrameLandsOneToOne)
{
    MovieSource movie;
    movie.fps = 60;
    ImagePixels frame;
    frame.width  = 640;
    frame.height = 448;
    for (int y = 0; y < 448; ++y)
        for (int x = 0; x < 640; ++x)
            frame.pixels.push_back(color(u8(x), u8(y), u8((x >> 8) | (y >> 8) << 2 | (x + y) << 3), 255));
    movie.frames = {frame, frame};
    WriteMovie("FULL.BIK", movie);

    CPS2BinkVideoManager v;
    v.SetPresentMode(CStreamingVideoManager::PRESENT_CENTRE);
    ASSERT_EQ(v.Play("full", nullptr, 1.0f), 1);
    Flips();
    ASSERT_EQ(v.Update(), 1);
    EXPECT_EQ(HOST_MovieStats().copies, 70); // 10 x 7 tiles
    EXPECT_EQ(v.PendingTiles(), 0);
    int wrong = 0;
    for (int y = 0; y < 448; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const color& c = frame.pixels[size_t(y) * 640 + size_t(x)];
            wrong += Shown(unsigned(x), unsigned(y)) != Rgb(c.r, c.g, c.b);
        }
    EXPECT_EQ(wrong, 0);
    // The last frame shown ends the movie.
    EXPECT_EQ(v.Update(), 0);
    EXPECT_FALSE(v.IsPlaying());
}

TEST_F(BinkBackEnd, EdgeTilesAndOneTileMoviesAreDrawnWhereTheyBelong)
{
    // 100 x 70: a second column 36 wide and a second row 6 high.
    WriteMovieText("EDGES.BIK", "movie 100 70 60\nframe\nfill 255 0 0\nrect 64 0 36 64 0 0 255\n"
                                "rect 0 64 100 6 0 255 0\n");
    WriteMovieText("ONE.BIK", "movie 20 10 60\nframe\nfill 255 255 0\n");
    {
        CPS2BinkVideoManager v;
        v.SetPresentMode(CStreamingVideoManager::PRESENT_TOP_LEFT);
        ASSERT_EQ(v.Play("edges", nullptr, 1.0f), 1);
        Flips();
        v.Update();
        EXPECT_EQ(HOST_MovieStats().copies, 4);
        EXPECT_EQ(Shown(10, 10), Rgb(255, 0, 0));
        EXPECT_EQ(Shown(63, 63), Rgb(255, 0, 0));
        EXPECT_EQ(Shown(64, 10), Rgb(0, 0, 255));
        EXPECT_EQ(Shown(99, 63), Rgb(0, 0, 255));
        EXPECT_EQ(Shown(99, 69), Rgb(0, 255, 0));
        EXPECT_EQ(Shown(100, 10), kBackground);
        EXPECT_EQ(Shown(10, 70), kBackground);
    }
    // A movie of a single tile is uploaded before it is drawn.
    CPS2BinkVideoManager v;
    v.SetPresentMode(CStreamingVideoManager::PRESENT_BOTTOM_RIGHT);
    ASSERT_EQ(v.Play("one", nullptr, 1.0f), 1);
    Flips();
    v.Update();
    EXPECT_EQ(Shown(620, 438), Rgb(255, 255, 0));
    EXPECT_EQ(Shown(639, 447), Rgb(255, 255, 0));
    EXPECT_EQ(Shown(619, 447), kBackground);
}

TEST_F(BinkBackEnd, PacketsFrameLockSummaryAndAFailedCopy)
{
    WriteMovieText("ALPHA.BIK", "movie 64 64 60 alpha\nframe 3\nfill 255 255 255 128\n");
    CPS2BinkVideoManager v;
    // Before a movie, the opaque sprite; the packets' fixed words.
    EXPECT_EQ(v.SpritePacket()[2 * 7], 0x11Eu);
    EXPECT_EQ(v.SpritePacket()[2 * 6], 0x3000Cu);
    EXPECT_EQ(v.SpritePacket()[2 * 8], 0x3F80000080808080ull);
    EXPECT_EQ(v.CleanupPacket()[2 * 2], 0x2Au);
    EXPECT_EQ(v.CleanupPacket()[2 * 3], 0x3000Cu);
    EXPECT_EQ(v.UploadPacket()[2 * 6] & 0x7FFF, 64u * 64 * 4 / 16);

    {
        PrintCapture printed;
        ASSERT_EQ(v.Play("alpha", nullptr, 0.5f), 1);
        EXPECT_EQ(printed.Count("RAD IOP start success!\n"), 1);
    }
    EXPECT_EQ(HOST_MovieStats().lastVolume, 16383);
    EXPECT_EQ(ENG_GetFrameLock(), FRAMELOCK_ONE);
    EXPECT_EQ(v.SpritePacket()[2 * 7], 0x15Eu);
    EXPECT_EQ(v.SpritePacket()[2 * 6], 0x3000Du);

    // No video memory yet: nothing is decoded, the movie goes on.
    EXPECT_EQ(v.Update(), 1);
    EXPECT_EQ(HOST_MovieStats().decodes, 0);
    Flips();
    // A failed copy redoes the frame once in the same update, with the next.
    HOST_MovieFailCopies(1);
    EXPECT_EQ(v.Update(), 1);
    EXPECT_EQ(HOST_MovieStats().decodes, 2);
    EXPECT_EQ(v.Movie()->frameNum, 2u);
    // Copies that keep failing are not redone for ever.
    HOST_MovieFailCopies(100);
    PrintCapture printed;
    EXPECT_EQ(v.Update(), 0); // the third and last frame
    EXPECT_EQ(HOST_MovieStats().decodes, 4);
    HOST_MovieFailCopies(0);
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_EQ(ENG_GetFrameLock(), FRAMELOCK_TWO);
    for (const char* line :
         {"SkippedFrames        : ", "SoundSkips           : ", "TotalBlitTime        : ", "TotalVideoDecompTime : ",
          "TotalIdleReadTime    : ", "TotalReadSpeed       : ", "SlowestFrameTime     : ", "SlowestFrameNum      : ",
          "AverageDataRate      : ", "HighestMemAmount     : ", "HighestIOUsed        : ", "Highest1SecFrame     : "})
        EXPECT_EQ(printed.Count(line), 1) << line;
    EXPECT_FALSE(HOST_MovieIsOpen());
}

TEST_F(BinkBackEnd, FramesComeOneAnUpdateWhetherTheClockIsLateOrEarly)
{
    WriteMovieText("PACE.BIK", "movie 8 8 20\nframe 4\nfill 1 1 1\n");
    CPS2BinkVideoManager v;
    ASSERT_EQ(v.Play("pace", nullptr, 1.0f), 1);
    Flips();
    // Late by many frames: no frame is skipped.
    std::vector<u32> shown;
    while (v.IsPlaying() && shown.size() < 10)
    {
        HOST_TimerAdvanceTicks(10 * HOST_TIMER_FRAME_BUS16);
        v.Update();
        shown.push_back(v.Movie() ? v.Movie()->frameNum : 0);
    }
    EXPECT_EQ(shown, (std::vector<u32>{1, 2, 3, 0}));
    // Early: at 20 a second each update waits on the fixed-step clock until
    // the display's last frame before the next is due.
    ASSERT_EQ(v.Play("pace", nullptr, 1.0f), 1);
    Flips();
    const u64 before = HOST_TimerBusCycles();
    v.Update();
    v.Update();
    EXPECT_GE(HOST_TimerBusCycles() - before, u64(HOST_BUS_CLOCK_HZ) / 20);
    EXPECT_LT(HOST_TimerBusCycles() - before, u64(HOST_BUS_CLOCK_HZ) / 10);
    v.Stop();
}

TEST_F(BinkBackEnd, OnSurfacesNothingIsDrawnAndThePreGameRenderFindsTheEnd)
{
    WriteMovieText("WALL.BIK", "movie 64 64 30\nframe 2\nfill 9 9 9\n");
    CPS2BinkVideoManager v;
    int                  ended = 0;
    v.m_pEndOfStreamCallback   = [](void* n) { ++*static_cast<int*>(n); };
    v.m_pCallbackData          = &ended;
    v.SetPlaybackMode(CStreamingVideoManager::PLAYBACK_MATERIALS);
    ASSERT_EQ(v.Play("wall", nullptr, 1.0f), 1);
    Flips();
    int updates = 0;
    while (v.IsPlaying() && updates < 20)
    {
        v.PreGameRender();
        v.Update();
        HOST_TimerAdvanceFrame();
        ++updates;
    }
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(HOST_MovieStats().decodes, 0);
    EXPECT_EQ(Shown(10, 10), kBackground);
    // Two frames at 30 a second on a 60 Hz display: about four updates.
    EXPECT_LE(updates, 6);
}
} // namespace
