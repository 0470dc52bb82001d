/*
 * Saves small hand-built bitmaps to BMP and TGA files and compares the bytes read back with the
 * expected layouts, then checks which converter each pair of pixel formats gets. A test fills a
 * byte vector, Make copies it into a bitmap, and Saved writes that bitmap and returns the file's
 * contents. The fixture starts the memory system and points the host's directories at a temporary
 * folder before a test body runs, because Make allocates from the one and Saved reads from the
 * other. Sizes are asserted before bytes are indexed, since the vector accesses have no bounds
 * check.
 */
#include "base/AUX_Bitmap.h"
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "support/Files.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Reads four bytes, lowest first: 36 20 0D 00 gives 0xD2036, or 860214. The caller must ensure
// that at + 3 is inside the vector.
u32 Le32(const std::vector<u8>& d, size_t at)
{
    // The top byte is widened to u32 first, as a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | (u32)d[at + 3] << 24;
}
u32 Le16(const std::vector<u8>& d, size_t at) { return d[at] | d[at + 1] << 8; }

// A bitmap owning a heap copy of DATA (and of CLUT when given).
void Make(x_bitmap& b, int fmt, int w, int h, const std::vector<u8>& data, const std::vector<u8>& clut = {},
          int clutCount = 0)
{
    void* d = x_fn_malloc((int)data.size(), __FILE__, __LINE__);
    std::memcpy(d, data.data(), data.size());
    // Without a palette the pointer stays null, which also turns the palette flag passed to
    // SetupBitmap into 0.
    void* c = nullptr;
    if (!clut.empty())
    {
        c = x_fn_malloc((int)clut.size(), __FILE__, __LINE__);
        std::memcpy(c, clut.data(), clut.size());
    }
    b.SetupBitmap(fmt, w, h, w, h, 1, (int)data.size(), d, c ? 1 : 0, (int)clut.size(), c, clutCount, 0);
}

class BitmapWriters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the first Make, which allocates through x_fn_malloc.
        x_MemoryInit();
        HOST_Config().hostRoot = m_Dir.Path();
        HOST_Config().outDir   = m_Dir.Path();
        x_KillSTDIO();
    }
    void TearDown() override
    {
        x_KillSTDIO();
        HOST_ResetConfig();
        // Comes last: a test's local bitmaps are destroyed when its body ends, so they are gone
        // before the memory system shuts down.
        x_MemoryKill();
    }
    // Saves under a bare name, which lands in m_Dir through the host configuration, and reads the
    // file back. A wrong result code is recorded without stopping, and when no file was written
    // the returned vector is empty.
    std::vector<u8> Saved(const x_bitmap& b, const char* name, int expect = 1)
    {
        EXPECT_EQ(AUXBMP_SaveBitmap(b, name), expect) << name;
        return ReadBytes(m_Dir / name);
    }
    // Built before SetUp and destroyed after TearDown, so the folder exists for as long as the
    // host configuration names it.
    TempDir m_Dir;
};

TEST_F(BitmapWriters, BlackScreenshotIsA24BitBmpBottomRowFirstInBgr)
{
    const int       w = 640, h = 448;
    std::vector<u8> px(w * h * 3, 0);
    px[0] = 0x11, px[1] = 0x22, px[2] = 0x33; // top-left R, G, B
    size_t bl = (size_t)(h - 1) * w * 3;      // bottom-left
    px[bl] = 0xAA, px[bl + 1] = 0xBB, px[bl + 2] = 0xCC;
    x_bitmap b;
    Make(b, x_bitmap::FMT_24_RGB_888, w, h, px);

    std::vector<u8> f = Saved(b, "shot.bmp");
    // The headers take 14 + 40 = 54 bytes. A row is 640 * 3 = 1920 bytes, already a multiple of
    // four, so 448 rows give 860160 with no padding.
    ASSERT_EQ(f.size(), 54u + 860160u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Le32(f, 2), 54u + 860160u);
    EXPECT_EQ(Le32(f, 10), 54u);
    EXPECT_EQ(Le32(f, 14), 40u);
    EXPECT_EQ(Le32(f, 18), 640u);
    EXPECT_EQ(Le32(f, 22), 448u);
    EXPECT_EQ(Le16(f, 26), 1u);
    EXPECT_EQ(Le16(f, 28), 24u);
    EXPECT_EQ(Le32(f, 34), 1920u * 448u);
    EXPECT_EQ(Le32(f, 38), 22u * 640u);
    EXPECT_EQ(Le32(f, 42), 22u * 448u);
    EXPECT_EQ(Le32(f, 46), 0u);
    EXPECT_EQ(Le32(f, 50), 0u);
    // The bottom row comes first, each pixel blue, green, red.
    EXPECT_EQ(f[54], 0xCC);
    EXPECT_EQ(f[55], 0xBB);
    EXPECT_EQ(f[56], 0xAA);
    // The image's top row is the last one stored: 447 rows of 1920 bytes come before it.
    const size_t top = 54 + (size_t)(h - 1) * 1920;
    EXPECT_EQ(f[top], 0x33);
    EXPECT_EQ(f[top + 1], 0x22);
    EXPECT_EQ(f[top + 2], 0x11);
}

TEST_F(BitmapWriters, RowsArePaddedToFourBytes)
{
    std::vector<u8> px(30 * 2 * 3, 0x7F);
    x_bitmap        b;
    Make(b, x_bitmap::FMT_24_RGB_888, 30, 2, px);
    std::vector<u8> f = Saved(b, "pad.bmp");
    // 30 pixels take 90 bytes, which round up to 92, so the two rows take 184 bytes.
    ASSERT_EQ(f.size(), 54u + 2 * 92u);
    EXPECT_EQ(Le32(f, 34), 184u);
    for (int row = 0; row < 2; ++row)
    {
        const size_t at = 54 + row * 92;
        // Byte 89 is the last pixel byte of the row; 90 and 91 are padding and must be zero.
        EXPECT_EQ(f[at + 89], 0x7F);
        EXPECT_EQ(f[at + 90], 0);
        EXPECT_EQ(f[at + 91], 0);
    }
}

TEST_F(BitmapWriters, ExtensionPicksTheWriter)
{
    std::vector<u8> px(4 * 4 * 3, 0);
    x_bitmap        b;
    Make(b, x_bitmap::FMT_24_RGB_888, 4, 4, px);
    struct Case
    {
        const char* name;
        int         result;
        const char* magic; // first bytes of the file, null when none is written
    };
    // The extension is matched without regard to case. An unknown or absent one returns 231 and
    // leaves no file. Each name is different, so one case cannot read back another's output.
    const Case cases[] = {
        {"a.bmp", 1, "BM"},     {"b.BMP", 1, "BM"},      {"c.Bmp", 1, "BM"},
        {"d.tga", 1, "\0\0\2"}, {"e.png", 231, nullptr}, {"noext", 231, nullptr},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> f = Saved(b, c.name, c.result);
        if (!c.magic)
            EXPECT_TRUE(f.empty()) << c.name;
        else
        {
            ASSERT_GE(f.size(), 3u) << c.name;
            // The TGA magic begins with zero bytes, so its length cannot come from a string
            // function; the first letter selects two or three bytes.
            EXPECT_EQ(0, std::memcmp(f.data(), c.magic, c.magic[0] == 'B' ? 2 : 3)) << c.name;
        }
    }
}

TEST_F(BitmapWriters, PalettedBmpWritesAllEntriesBlueFirst)
{
    // 8-bit pixels over a 16-entry palette of ABGR words.
    std::vector<u8> px = {0, 1, 8, 15};
    std::vector<u8> clut(16 * 4, 0);
    for (int i = 0; i < 16; ++i)
    {
        clut[i * 4 + 0] = (u8)(i * 10);     // red
        clut[i * 4 + 1] = (u8)(i * 10 + 1); // green
        clut[i * 4 + 2] = (u8)(i * 10 + 2); // blue
        clut[i * 4 + 3] = 0x80;
    }
    x_bitmap b;
    Make(b, x_bitmap::FMT_P8_ABGR_8888, 2, 2, px, clut, 16);

    std::vector<u8> f = Saved(b, "pal.bmp");
    // The palette always has room for 256 entries, so pixels start at 54 + 256 * 4 = 1078, even
    // though only 16 entries are given. Each 2-pixel row is padded to 4 bytes.
    ASSERT_EQ(f.size(), 1078u + 2 * 4u);
    EXPECT_EQ(Le32(f, 10), 1078u);
    EXPECT_EQ(Le16(f, 28), 8u);
    EXPECT_EQ(Le32(f, 46), 0u);
    EXPECT_EQ(Le32(f, 50), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(f[54 + i * 4 + 0], i * 10 + 2) << i;
        EXPECT_EQ(f[54 + i * 4 + 1], i * 10 + 1) << i;
        EXPECT_EQ(f[54 + i * 4 + 2], i * 10) << i;
        // The fourth byte is written as zero; the 0x80 alpha of the source entry is not carried
        // over.
        EXPECT_EQ(f[54 + i * 4 + 3], 0) << i;
    }
    // Entries 16 to 255, bytes 118 to 1077, are zero-filled.
    for (size_t i = 54 + 16 * 4; i < 1078; ++i)
        ASSERT_EQ(f[i], 0) << i;
    // Bottom row (8, 15) first, padded to 4 bytes.
    const u8 rows[] = {8, 15, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(f.data() + 1078, rows, 8));
}

TEST_F(BitmapWriters, TgaHeadersAndPixelOrder)
{
    {
        // 32-bit ABGR becomes ARGB: bytes blue, green, red, alpha; descriptor 8 | 0x20.
        std::vector<u8> px = {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4};
        x_bitmap        b;
        Make(b, x_bitmap::FMT_32_ABGR_8888, 2, 1, px);
        std::vector<u8> f = Saved(b, "a.tga");
        ASSERT_EQ(f.size(), 18u + 8u);
        // Byte 2 is the uncompressed true-colour type, bytes 12 to 15 hold width 2 and height 1,
        // and byte 16 is the depth.
        const u8 header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28};
        EXPECT_EQ(0, std::memcmp(f.data(), header, 18));
        const u8 pixels[8] = {0x30, 0x20, 0x10, 0x40, 3, 2, 1, 4};
        EXPECT_EQ(0, std::memcmp(f.data() + 18, pixels, 8));
    }
    {
        // 24-bit: rows from the top, blue first, descriptor 0x20.
        std::vector<u8> px = {1, 2, 3, 4, 5, 6};
        x_bitmap        b;
        Make(b, x_bitmap::FMT_24_RGB_888, 1, 2, px);
        std::vector<u8> f = Saved(b, "b.tga");
        ASSERT_EQ(f.size(), 18u + 6u);
        EXPECT_EQ(f[16], 24);
        EXPECT_EQ(f[17], 0x20);
        // Unlike the BMP, the top row stays first; only red and blue change places, and the 3-byte
        // rows get no padding.
        const u8 pixels[6] = {3, 2, 1, 6, 5, 4};
        EXPECT_EQ(0, std::memcmp(f.data() + 18, pixels, 6));
    }
    {
        // 16-bit RGB 565 becomes ARGB 1555 (white: every bit set), descriptor 1 | 0x20.
        std::vector<u8> px = {0xFF, 0xFF};
        x_bitmap        b;
        Make(b, x_bitmap::FMT_16_RGB_565, 1, 1, px);
        std::vector<u8> f = Saved(b, "c.tga");
        ASSERT_EQ(f.size(), 20u);
        EXPECT_EQ(f[16], 16);
        EXPECT_EQ(f[17], 0x21);
        EXPECT_EQ(Le16(f, 18), 0xFFFFu);
    }
    {
        std::vector<u8> px(4, 9);
        x_bitmap        b;
        Make(b, x_bitmap::FMT_I8, 2, 2, px);
        // An intensity format has no TGA form here, and the result is 0, not the 231 of an unknown
        // extension.
        EXPECT_EQ(AUXBMP_SaveBitmap(b, "i.tga"), 0);
    }
}

TEST_F(BitmapWriters, ConversionsChooseTheirConverter)
{
    EXPECT_EQ(DecideConversion(0, x_bitmap::FMT_24_RGB_888), nullptr);
    EXPECT_EQ(DecideConversion(x_bitmap::FMT_24_RGB_888, x_bitmap::FMT_24_RGB_888), &CONV_Identity);
    // The source decides as much as the target: a paletted image can become intensity or another
    // paletted format, while a 24-bit one is refused for both.
    EXPECT_EQ(DecideConversion(x_bitmap::FMT_P8_RGB_888, x_bitmap::FMT_I4), &CONV_PalToIntensity);
    EXPECT_EQ(DecideConversion(x_bitmap::FMT_24_RGB_888, x_bitmap::FMT_I8), nullptr);
    EXPECT_EQ(DecideConversion(x_bitmap::FMT_P4_RGB_565, x_bitmap::FMT_32_ARGB_8888), &CONV_XToNonPaletized);
    EXPECT_EQ(DecideConversion(x_bitmap::FMT_P4_RGB_565, x_bitmap::FMT_P8_RGB_888), &CONV_PalToPal);
    EXPECT_EQ(DecideConversion(x_bitmap::FMT_24_RGB_888, x_bitmap::FMT_P8_RGB_888), nullptr);

    // 4-bit to 4-bit intensity of a 5-pixel-wide image: the pitch rounds to 6.
    std::vector<u8> px = {0x12, 0x34, 0x50};
    // The palette is all zero, so the nonzero pixels expected below can only be the source
    // indices, carried over without a colour lookup.
    std::vector<u8> clut(16 * 2, 0);
    x_bitmap        src, dst;
    Make(src, x_bitmap::FMT_P4_RGB_565, 5, 1, px, clut, 16);
    ASSERT_EQ(AUXBMP_Convert(dst, x_bitmap::FMT_I4, src), 1);
    EXPECT_EQ(dst.m_PhysWidth, 6);
    EXPECT_EQ(dst.m_Width, 5);
    const u8* d = (const u8*)dst.m_pData;
    EXPECT_EQ(d[0], 0x12);
    EXPECT_EQ(d[1], 0x34);
    // Only the high half holds the fifth pixel; the low half is the sixth, which exists just to
    // fill the pitch and is not checked.
    EXPECT_EQ(d[2] & 0xF0, 0x50);

    // A refused conversion leaves the destination alone.
    x_bitmap keep;
    Make(keep, x_bitmap::FMT_24_RGB_888, 1, 1, {1, 2, 3});
    // Source and destination are the same bitmap, so a refusal must come before anything in the
    // destination is released or changed.
    EXPECT_EQ(AUXBMP_Convert(keep, x_bitmap::FMT_P8_RGB_888, keep), 0);
    EXPECT_EQ(keep.m_Format, x_bitmap::FMT_24_RGB_888);
}

} // namespace
