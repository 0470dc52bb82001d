#include "host/picture.h"

#include "GsTestUtil.h"
#include "host/contactsheet.h"
#include "host/deflate.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/hostio.h"
#include "host/pad.h"
#include "host/shotwriter.h"
#include "lib/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

// The shown picture goes to frame_NNNNN.png every N frames, pixel for pixel.
TEST(Picture, ShotsWriteTheShownPictureEveryNFrames)
{
    TempDir dir;
    HOST_ResetConfig();
    HOST_Config().outDir    = dir.Path();
    HOST_Config().shotEvery = 2;
    HOST_Config().fixedStep = true;
    HOST_FrameReset();
    HOST_PictureReset();

    // Buffer at page 0 shown through circuit 2 only: a red pixel at (3, 1).
    HOST_GsReset();
    HOST_GsWritePixel(0, 10, GS_PSMCT32, 3, 1, 0x800000FF);
    HOST_GsWritePriv(GS_PRIV_PMODE, 2 | 1 << 5 | 0xFF << 8);
    HOST_GsWritePriv(GS_PRIV_DISPFB2, 10 << 9);
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, 636 | 50 << 12 | 3 << 23 | 2559ull << 32 | 447ull << 44);

    for (int i = 0; i < 5; ++i)
        HOST_FrameShown();
    EXPECT_EQ(HOST_FilesWritten(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_00001.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "frame_00004.png"));

    int            w = 0, h = 0, n = 0;
    unsigned char* rgb = stbi_load((dir / "frame_00002.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 448);
    const unsigned char* p = rgb + (1 * 640 + 3) * 3;
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(rgb[0], 0);
    stbi_image_free(rgb);
    HOST_ResetConfig();
    HOST_FrameReset();
}

namespace
{
std::string FileBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

// A shot every frame into DIR, circuit 2 showing the 640 x 448 buffer at
// page 0.
void ShotsOfPageZero(const std::string& dir)
{
    HOST_ResetConfig();
    HOST_Config().outDir    = dir;
    HOST_Config().shotEvery = 1;
    HOST_Config().fixedStep = true;
    HOST_FrameReset();
    HOST_PictureReset();
    HOST_ContactSheetReset();
    HOST_GsReset();
    HOST_GsWritePriv(GS_PRIV_PMODE, 2 | 1 << 5 | 0xFF << 8);
    HOST_GsWritePriv(GS_PRIV_DISPFB2, 10 << 9);
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, 636 | 50 << 12 | 3 << 23 | 2559ull << 32 | 447ull << 44);
}

// A picture of its own each frame: circuit 2 shows page 0, where frame F
// paints the top left 4 x 4 block grey F * 10. Shows COUNT frames with a
// shot each, writing alongside (on this thread) each picture as the
// synchronous dump wrote it to expect_NNNNN.png.
void ShowDistinctFrames(const std::string& dir, int count)
{
    ShotsOfPageZero(dir);
    for (int f = 1; f <= count; ++f)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                HOST_GsWritePixel(0, 10, GS_PSMCT32, x, y, 0x80000000u | (f * 10u) * 0x010101u);
        HOST_FrameShown();
        char name[32];
        std::snprintf(name, sizeof name, "/expect_%05d.png", f);
        HOST_GsComposePicture();
        ASSERT_TRUE(HOST_WritePng(dir + name, HOST_GsPicture(), GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT));
    }
}

void ExpectShotsAsShown(const std::string& dir, int count)
{
    for (int f = 1; f <= count; ++f)
    {
        char shot[32], expect[32];
        std::snprintf(shot, sizeof shot, "/frame_%05d.png", f);
        std::snprintf(expect, sizeof expect, "/expect_%05d.png", f);
        const std::string bytes = FileBytes(dir + shot);
        EXPECT_FALSE(bytes.empty()) << shot;
        EXPECT_TRUE(bytes == FileBytes(dir + expect)) << shot;
    }
}
} // namespace

// Shots are written off the game's thread: every one requested reaches its
// file with the bytes the frame showed, though frames come faster than the
// writer's queue holds, and the contact sheet takes them in frame order.
TEST(Picture, QueuedShotsAreEveryOneWrittenAsShown)
{
    TempDir   dir;
    const int kShots = 20;
    ShowDistinctFrames(dir.Path(), kShots);
    HOST_FinishShots();
    ExpectShotsAsShown(dir.Path(), kShots);
    EXPECT_EQ(HOST_FilesWritten(), 2 * kShots);

    host::vector<unsigned char> sheet;
    int                         w = 0, h = 0;
    ASSERT_TRUE(HOST_ContactSheetImage(sheet, w, h));
    const int cellW = 640 / 4, cellH = 448 / 4 + 14;
    ASSERT_EQ(w, 8 * cellW);
    ASSERT_EQ(h, 3 * cellH);
    for (int f = 1; f <= kShots; ++f)
    {
        const int x = (f - 1) % 8 * cellW, y = (f - 1) / 8 * cellH;
        EXPECT_EQ(sheet[(size_t(y) * size_t(w) + size_t(x)) * 3], f * 10) << "cell " << f;
    }
    HOST_ContactSheetReset();
    HOST_ResetConfig();
    HOST_FrameReset();
}

// With several drawing threads a shot's picture is composed on them, in
// order with the drawing: each shot shows its own frame's fill, though the
// next frame's fill of the same buffer is queued straight after it and the
// game's thread never waits for the drawing.
TEST(Picture, ShotsComposedOnTheDrawingThreadsShowTheirOwnFrame)
{
    using namespace gst;
    TempDir        dir;
    const unsigned threads = HOST_GsThreads();
    HOST_GsSetThreads(4);
    HOST_GsSetFreeProcessors(4);
    ShotsOfPageZero(dir.Path());
    Reg(GS_FRAME_1, Frame(0, 10, GS_PSMCT32));
    Reg(GS_ZBUF_1, Zbuf(100, 0, true));
    Reg(GS_XYOFFSET_1, 0);
    Reg(GS_SCISSOR_1, Scissor(0, 639, 0, 447));
    Reg(GS_TEST_1, TestReg(0, 1, 0, 0, 0, 0, 1));
    ASSERT_GT(HOST_GsActiveThreads(), 1u);
    const int kShots = 12;
    for (int f = 1; f <= kShots; ++f)
    {
        Sprite(0, 0, 640, 448, 0x80000000u | (f * 10u) * 0x010101u);
        Sprite(8 * f, 4 * f, 8 * f + 8, 4 * f + 4, 0x800000FFu);
        HOST_FrameShown();
    }
    // Composed while the game goes on: the last picture is written with
    // nothing drawn or flushed after its frame.
    const std::filesystem::path last = dir / "frame_00012.png";
    for (int i = 0; i < 500 && !std::filesystem::exists(last); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(last));
    HOST_FinishShots();
    for (int f = 1; f <= kShots; ++f)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%05d.png", f);
        int            w = 0, h = 0, n = 0;
        unsigned char* rgb = stbi_load((dir.Path() + name).c_str(), &w, &h, &n, 3);
        ASSERT_NE(rgb, nullptr) << name;
        EXPECT_EQ(rgb[(100 * 640 + 600) * 3], f * 10) << name;
        EXPECT_EQ(rgb[((4 * f + 1) * 640 + 8 * f + 1) * 3], 255) << name;
        stbi_image_free(rgb);
    }
    HOST_GsSetFreeProcessors(0);
    HOST_GsSetThreads(threads);
    HOST_ContactSheetReset();
    HOST_ResetConfig();
    HOST_FrameReset();
}

// A process that ends with shots still queued writes them all first.
TEST(Picture, ShotsQueuedAtExitAreWritten)
{
    // The child runs this program afresh (a fork would keep none of the
    // threads) and writes into the parent's folder, named in its
    // environment; it leaves by exit() with the test's objects still held,
    // no leak of ours.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir           dir;
    const char*       given = std::getenv("CORVANE_TEST_SHOTS_DIR");
    const std::string out   = given ? given : dir.Path();
    const char*       lsan  = std::getenv("LSAN_OPTIONS");
    const std::string was   = lsan ? lsan : "";
    setenv("CORVANE_TEST_SHOTS_DIR", out.c_str(), 1);
    setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    const int kShots = 12;
    EXPECT_EXIT(
        {
            ShowDistinctFrames(out, kShots);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    unsetenv("CORVANE_TEST_SHOTS_DIR");
    if (lsan)
        setenv("LSAN_OPTIONS", was.c_str(), 1);
    else
        unsetenv("LSAN_OPTIONS");
    ExpectShotsAsShown(out, kShots);
}

// The run's dumped pictures also go into one sheet, each shrunk a quarter
// (a block's mean) over a strip labelled with its frame number; a run that
// dumps nothing writes no sheet.
TEST(Picture, TheContactSheetHoldsEveryDumpedPictureLabelled)
{
    TempDir dir;
    HOST_ResetConfig();
    HOST_Config().outDir    = dir.Path();
    HOST_Config().shotEvery = 2;
    HOST_Config().fixedStep = true;
    HOST_FrameReset();
    HOST_PictureReset();
    HOST_ContactSheetReset();
    EXPECT_FALSE(HOST_WriteContactSheet(dir / "frames.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frames.png"));

    // A 4 x 4 white block at the top left, drawn after frame 2 is dumped.
    HOST_GsReset();
    HOST_GsWritePriv(GS_PRIV_PMODE, 2 | 1 << 5 | 0xFF << 8);
    HOST_GsWritePriv(GS_PRIV_DISPFB2, 10 << 9);
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, 636 | 50 << 12 | 3 << 23 | 2559ull << 32 | 447ull << 44);
    for (int i = 0; i < 3; ++i)
        HOST_FrameShown();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            HOST_GsWritePixel(0, 10, GS_PSMCT32, x, y, 0x80FFFFFF);
    HOST_FrameShown();
    ASSERT_TRUE(HOST_WriteContactSheet(dir / "frames.png"));

    int            w = 0, h = 0, n = 0;
    unsigned char* rgb = stbi_load((dir / "frames.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr);
    const int cellW = 640 / 4, cellH = 448 / 4;
    ASSERT_EQ(w, 2 * cellW);
    ASSERT_GT(h, cellH);
    auto at = [&](int x, int y) { return rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; };
    EXPECT_EQ(at(0, 0), 0) << "frame 2, before the block";
    EXPECT_EQ(at(cellW, 0), 255) << "frame 4's block in one pixel";
    EXPECT_EQ(at(cellW + 1, 0), 0);
    // The labels "2" and "4" are lit in the strips and differ.
    int lit[2] = {0, 0}, differ = 0;
    for (int y = cellH; y < h; ++y)
        for (int x = 0; x < cellW; ++x)
        {
            lit[0] += at(x, y) == 255;
            lit[1] += at(cellW + x, y) == 255;
            differ += at(x, y) != at(cellW + x, y);
        }
    EXPECT_GT(lit[0], 10);
    EXPECT_GT(lit[1], 10);
    EXPECT_GT(differ, 0);
    stbi_image_free(rgb);

    // A long run still fits one picture: past the cells kept, every other
    // one goes.
    HOST_ContactSheetReset();
    std::vector<unsigned char> tiny(16 * 16 * 3, 0);
    for (int f = 0; f < 3000; ++f)
        HOST_ContactSheetAdd(f, tiny.data(), 16, 16);
    host::vector<unsigned char> sheet;
    int                         sw = 0, sh = 0;
    ASSERT_TRUE(HOST_ContactSheetImage(sheet, sw, sh));
    EXPECT_LE(size_t(sw) * size_t(sh) * 3, size_t(512 * (4 * 4 + 4 * 14)) * 3);
    EXPECT_TRUE(HOST_WritePng(dir / "long.png", sheet.data(), sw, sh));
    HOST_ContactSheetReset();
    HOST_ResetConfig();
    HOST_FrameReset();
}

// Every host write primitive notes its file once, so the run summary counts
// what is really in the out folder.
TEST(Picture, EveryFileTheRunWritesIsCountedOnce)
{
    TempDir dir;
    HOST_ResetConfig();
    HOST_Config().outDir = dir.Path();
    HOST_PictureReset();

    for (int i = 0; i < 2; ++i) // the same file twice counts once
    {
        const int fd = sceOpen("host:log.txt", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
        ASSERT_GE(fd, 0);
        sceClose(fd);
    }
    EXPECT_LT(sceOpen("host:missing.txt", SCE_RDONLY), 0) << "a read counts nothing";
    const unsigned char rgb[3] = {1, 2, 3};
    ASSERT_TRUE(HOST_WritePng(dir / "one.png", rgb, 1, 1));
    ASSERT_TRUE(HOST_PadWriteVibrationLog(dir / "vibration.txt"));
    EXPECT_EQ(HOST_FilesWritten(), 3);
    int inFolder = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++inFolder;
    EXPECT_EQ(inFolder, HOST_FilesWritten());
}

// Every kind of picture a dump meets decodes to the same bytes: flat areas
// (long matches close by), gradients, noise (literals only), a frame-like
// mix, one pixel and odd widths; sizes out of range are refused.
TEST(Picture, PngEncodingRoundTrips)
{
    enum Kind
    {
        Flat,
        Gradient,
        Noise,
        FrameLike
    };
    struct Case
    {
        Kind kind;
        int  w, h;
    };
    for (const Case c :
         {Case{Flat, 1, 1}, Case{Noise, 1, 1}, Case{Flat, 640, 448}, Case{Gradient, 333, 17}, Case{Noise, 37, 23},
          Case{Noise, 257, 130}, Case{FrameLike, 640, 448}, Case{FrameLike, 641, 3}})
    {
        std::vector<unsigned char> rgb(static_cast<size_t>(c.w) * c.h * 3);
        uint32_t                   seed = 12345;
        for (size_t i = 0; i < rgb.size(); ++i)
        {
            const int x = static_cast<int>(i / 3 % c.w), y = static_cast<int>(i / 3 / c.w),
                      ch     = static_cast<int>(i % 3);
            seed             = seed * 1103515245u + 12345u;
            const auto noise = static_cast<unsigned char>(seed >> 24);
            int        v     = 0;
            switch (c.kind)
            {
            case Flat:
                v = 40 + ch * 70;
                break;
            case Gradient:
                v = x * (ch + 1) + y * 3;
                break;
            case Noise:
                v = noise;
                break;
            case FrameLike: // sky, a textured band with grain, a flat floor
                v = y < c.h / 3       ? x / 3 + y + ch * 20
                    : y < 2 * c.h / 3 ? ((x / 16 + y / 16) & 1) * 150 + ch * 30 + (noise >> 5)
                                      : ch * 50;
                break;
            }
            rgb[i] = static_cast<unsigned char>(v);
        }
        host::vector<unsigned char> png;
        ASSERT_TRUE(HOST_EncodePng(rgb.data(), c.w, c.h, png));
        int            w = 0, h = 0, n = 0;
        unsigned char* back = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
        ASSERT_NE(back, nullptr) << c.kind << ", " << c.w << " x " << c.h << ": " << stbi_failure_reason();
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(std::memcmp(back, rgb.data(), rgb.size()), 0) << c.kind << ", " << c.w << " x " << c.h;
        stbi_image_free(back);
        if (c.kind == Flat && c.w > 1)
        {
            EXPECT_LT(png.size(), rgb.size() / 50) << "flat pictures shrink to almost nothing";
        }
    }
    host::vector<unsigned char> png;
    const unsigned char         one[3] = {};
    EXPECT_FALSE(HOST_EncodePng(one, 0, 1, png));
    EXPECT_FALSE(HOST_EncodePng(one, 1, 20000, png));
}

// The zlib stream on its own: empty input, matches at every distance class up
// to the far end of the window and overlapping runs longer than one match
// inflate back; the trailer is the Adler-32 of the input.
TEST(Picture, DeflateStreamsInflateBack)
{
    std::vector<unsigned char> data;
    uint32_t                   seed = 99;
    auto next = [&] { return static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24); };
    for (int i = 0; i < 32000; ++i)
        data.push_back(next());
    for (const int back : {1, 2, 3, 5, 100, 257, 1000, 5000, 20000, 32768})
    {
        const size_t from = data.size() - back;
        for (int i = 0; i < 600; ++i) // past one match's 258 bytes
            data.push_back(data[from + i]);
        data.push_back(next());
    }
    int            noiseLen  = 0;
    unsigned char* noiseOnly = HOST_DeflateZlib(data.data(), 32000, &noiseLen);
    ASSERT_NE(noiseOnly, nullptr);
    std::free(noiseOnly);
    const std::string wiki = "Wikipedia";
    struct Case
    {
        const unsigned char* p;
        int                  len;
    };
    for (const Case c : {Case{data.data(), 0}, Case{data.data(), static_cast<int>(data.size())},
                         Case{reinterpret_cast<const unsigned char*>(wiki.data()), static_cast<int>(wiki.size())}})
    {
        int            zlen = 0;
        unsigned char* z    = HOST_DeflateZlib(c.p, c.len, &zlen);
        ASSERT_NE(z, nullptr);
        int   outLen = -1;
        char* out    = stbi_zlib_decode_malloc(reinterpret_cast<const char*>(z), zlen, &outLen);
        ASSERT_NE(out, nullptr) << c.len << ": " << stbi_failure_reason();
        ASSERT_EQ(outLen, c.len);
        EXPECT_EQ(std::memcmp(out, c.p, c.len), 0) << c.len;
        const uint32_t trailer =
            static_cast<uint32_t>(z[zlen - 4]) << 24 | z[zlen - 3] << 16 | z[zlen - 2] << 8 | z[zlen - 1];
        EXPECT_EQ(trailer, HOST_DeflateAdler32(c.p, c.len));
        if (c.len > 0 && c.len < 100)
        {
            EXPECT_EQ(trailer, 0x11E60398u);
        }
        else if (c.len > 0)
        {
            EXPECT_LT(zlen, noiseLen + 300) << "the repeats cost next to nothing";
        }
        std::free(out);
        std::free(z);
    }
}

// The trailer's checksum is zlib's at every length round its sixteen-byte
// steps and its runs between reductions, from any alignment, and for bytes
// that make its sums largest.
TEST(Picture, DeflateChecksumIsZlibs)
{
    std::vector<unsigned char> noise(3 * 5552 + 64);
    uint32_t                   seed = 1;
    for (unsigned char& b : noise)
    {
        seed = seed * 1103515245u + 12345u;
        b    = static_cast<unsigned char>(seed >> 24);
    }
    const std::vector<unsigned char>        ones(noise.size(), 0xFF);
    const std::vector<unsigned char>* const sets[] = {&noise, &ones};
    for (const std::vector<unsigned char>* bytes : sets)
        for (const int at : {0, 3})
            for (const int len : {0, 1, 15, 16, 17, 33, 5551, 5552, 5553, 5568, 11105, 3 * 5552 + 60})
            {
                const unsigned char* p = bytes->data() + at;
                EXPECT_EQ(HOST_DeflateAdler32(p, len), adler32(1, p, static_cast<uInt>(len)))
                    << (bytes == &ones ? "0xFF" : "noise") << " at " << at << ", " << len << " bytes";
            }
}

// The run summary's parts of a frame: a part taken out of another (the DMA
// walk, a dump) gives the time back when it ends; the flip starts the next
// frame's update; the summary prints the parts and the GS's pixels.
TEST(Picture, FramePartsNestAndTheSummaryShowsThem)
{
    HOST_ResetConfig();
    // Three processors free from the start: the drawing threads the summary
    // counts are then three whatever the machine's load, even for a load
    // measure taken between the reset and the summary.
    HOST_GsSetFreeProcessors(3);
    HOST_FrameReset();
    HOST_PictureReset();
    EXPECT_EQ(HOST_FramePartNow(), HOST_PART_UPDATE);
    HOST_FramePart(HOST_PART_RENDER);
    {
        HostFramePartScope gs(HOST_PART_GS);
        EXPECT_EQ(HOST_FramePartNow(), HOST_PART_GS);
    }
    EXPECT_EQ(HOST_FramePartNow(), HOST_PART_RENDER);
    HOST_FrameShown();
    EXPECT_EQ(HOST_FramePartNow(), HOST_PART_UPDATE);
    for (int p = 0; p < HOST_PART_COUNT; ++p)
        EXPECT_GE(HOST_FramePartSeconds(static_cast<HostFramePart>(p)), 0.0);

    // What follows the last frame (the run's last files) is not the frames'.
    const double updateShown = HOST_FramePartSeconds(HOST_PART_UPDATE);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testing::internal::CaptureStdout();
    HOST_PrintRunSummary();
    const std::string out  = testing::internal::GetCapturedStdout();
    double            secs = -1, update = -1;
    ASSERT_EQ(std::sscanf(out.c_str(), "run: 1 frames in %lf s", &secs), 1) << out;
    EXPECT_LT(secs, 0.25) << out;
    ASSERT_NE(out.find("\nframe: update "), std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("\nframe: update ") + 1, "frame: update %lf ms", &update), 1);
    EXPECT_LT(update, 1000 * updateShown + 250) << out;
    EXPECT_NE(out.find("\nframe: update "), std::string::npos) << out;
    EXPECT_NE(out.find(" ms, gs "), std::string::npos) << out;
    EXPECT_NE(out.find("\ngs pixels: triangles "), std::string::npos) << out;

    // With several threads asked for, the line says how many drew as well.
    const unsigned threads = HOST_GsThreads();
    HOST_GsSetThreads(1);
    testing::internal::CaptureStdout();
    HOST_PrintRunSummary();
    EXPECT_NE(testing::internal::GetCapturedStdout().find(" (1 gs thread)\n"), std::string::npos);
    HOST_GsSetThreads(6);
    testing::internal::CaptureStdout();
    HOST_PrintRunSummary();
    const std::string capped = testing::internal::GetCapturedStdout();
    EXPECT_NE(capped.find(" (6 gs threads, 3.0 drawing)\n"), std::string::npos) << capped;
    HOST_GsSetFreeProcessors(0);
    HOST_GsSetThreads(threads);
    HOST_FrameReset();
}
