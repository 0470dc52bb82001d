#include "host/picture.h"

#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/hostio.h"
#include "host/pad.h"
#include "lib/TempDir.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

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

// The encoder's own deflate: noise (literals), flat runs (long matches at
// distance 3), repeats farther back and a one-pixel image all decode to the
// same bytes; sizes out of range are refused.
TEST(Picture, PngEncodingRoundTrips)
{
    struct Case
    {
        int w, h;
    };
    for (const Case c : {Case{1, 1}, Case{37, 23}, Case{640, 448}})
    {
        std::vector<unsigned char> rgb(static_cast<size_t>(c.w) * c.h * 3);
        uint32_t                   seed = 12345;
        for (size_t i = 0; i < rgb.size(); ++i)
        {
            const size_t px = i / 3, x = px % c.w, y = px / c.w;
            seed            = seed * 1103515245u + 12345u;
            if (y % 4 == 0)
                rgb[i] = static_cast<unsigned char>(seed >> 24); // noise
            else if (y % 4 == 1)
                rgb[i] = static_cast<unsigned char>(i % 3 * 80); // flat
            else
                rgb[i] = static_cast<unsigned char>((x / 5 + i % 3) * 7); // steps, repeated two rows on
        }
        host::vector<unsigned char> png;
        ASSERT_TRUE(HOST_EncodePng(rgb.data(), c.w, c.h, png));
        int            w = 0, h = 0, n = 0;
        unsigned char* back = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
        ASSERT_NE(back, nullptr) << c.w << " x " << c.h << ": " << stbi_failure_reason();
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(std::memcmp(back, rgb.data(), rgb.size()), 0) << c.w << " x " << c.h;
        stbi_image_free(back);
    }
    host::vector<unsigned char> png;
    const unsigned char         one[3] = {};
    EXPECT_FALSE(HOST_EncodePng(one, 0, 1, png));
    EXPECT_FALSE(HOST_EncodePng(one, 1, 20000, png));
}
