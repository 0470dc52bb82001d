/*
 * Encodes small generated pictures into the engine's stored image formats, decodes them again and
 * compares the pixels. Exact formats must return each channel as the format table predicts, while
 * block-compressed and quantised ones get an error bound. The path runs from IMG_BuildStored to a
 * byte buffer and on to IMG_DecodeStored, and RoundTrip wraps it for the tests. The remaining
 * tests cover format names, mip levels, palette order, the alpha scale, and picture files that are
 * read, refused for their size or cut short.
 */
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
typedef x_bitmap B;

// Colours every format keeps exactly: channels 0, 0x80 or 0xF0, alpha 0 or
// 0x80 (one-bit alpha reads back as 0x80).
ImagePixels Sample(int w = 8, int h = 8)
{
    // Four colours also fit a 16-entry palette, so the paletted formats need no quantising.
    const color c[4] = {color(0xF0, 0x00, 0x80, 0x80), color(0x00, 0xF0, 0x00, 0x80), color(0x80, 0x80, 0xF0, 0x00),
                        color(0xF0, 0xF0, 0xF0, 0x80)};
    ImagePixels img;
    img.width  = w;
    img.height = h;
    // Pixels come in pairs and each row is shifted by one colour: row 0 runs 0 0 1 1 2 2 3 3, row
    // 1 starts with 1. Mixed-up rows or columns therefore show.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            img.pixels.push_back(c[(x / 2 + y) % 4]);
    return img;
}

// Works out what one channel should read back as, with ch 0 to 3 for red, green, blue and alpha. A
// zero mask means the format does not store the channel: a colour then reads 0 and alpha 255. A
// stored alpha of 0x80 stays 0x80, or becomes 64 in a format on the GS scale.
u8 ImageExpected(int f, int ch, u8 v)
{
    if (B::s_Format[f][B::FMT_COL_RMASK + ch])
        return ch == 3 && IMG_AlphaOnGsScale(f) ? IMG_AlphaToGs(v) : v;
    return ch == 3 ? 255 : 0;
}

ImagePixels RoundTrip(const ImagePixels& src, const ImageOptions& opt, int level = 0)
{
    std::vector<unsigned char> file;
    std::string                error;
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and the
    // code goes on. Callers that index the result should check its size first.
    EXPECT_TRUE(IMG_BuildStored(src, opt, file, error)) << error;
    ImagePixels back;
    EXPECT_TRUE(IMG_DecodeStored(file, level, back, error)) << IMG_FormatName(opt.format) << ": " << error;
    return back;
}
} // namespace

TEST(ImageTool, FormatNames)
{
    EXPECT_EQ(IMG_FormatByName("FMT_P8_ABGR_8888"), B::FMT_P8_ABGR_8888);
    // The prefix and upper case are optional. A name that is not accepted gives -1.
    EXPECT_EQ(IMG_FormatByName("dxt5"), B::FMT_DXT5);
    EXPECT_EQ(IMG_FormatByName("32_UURG_8888"), B::FMT_32_UURG_8888);
    EXPECT_EQ(IMG_FormatByName("NULL"), -1);
    EXPECT_EQ(IMG_FormatByName("P9_ABGR"), -1);
    for (int f = 1; f < B::FMT_END; f++)
        EXPECT_EQ(IMG_FormatByName(IMG_FormatName(f)), f);
}

// Written by the tool, read back by the engine's loader and readers.
TEST(ImageTool, EveryColourFormatRoundTrips)
{
    const ImagePixels src = Sample();
    for (int f = 1; f < B::FMT_END; f++)
    {
        // Intensity formats keep no separate colours and block formats lose precision, so both
        // have a test of their own.
        if (f == B::FMT_I4 || f == B::FMT_I8 || (f >= B::FMT_DXT1 && f <= B::FMT_DXT5))
            continue;
        ImageOptions opt;
        opt.format       = f;
        ImagePixels back = RoundTrip(src, opt);
        // Stops here if decoding failed, before the loop indexes the pixels.
        ASSERT_EQ(back.pixels.size(), src.pixels.size());
        for (size_t i = 0; i < src.pixels.size(); i++)
        {
            const color& s = src.pixels[i];
            const color  want(ImageExpected(f, 0, s.r), ImageExpected(f, 1, s.g), ImageExpected(f, 2, s.b),
                              ImageExpected(f, 3, s.a));
            ASSERT_EQ(back.pixels[i], want) << IMG_FormatName(f) << " pixel " << i;
        }
    }
}

// The formats the GS draws with 8-bit alpha store it as the GS reads it,
// 128 opaque (a picture's 255), in pixels and palettes; others keep a
// picture's scale.
TEST(ImageTool, GsFormatsStoreAlphaOnTheGsScale)
{
    ImagePixels src;
    src.width = src.height = 16;
    // Row y gets alphas[y % 5] on one fixed colour. Five different pixels fit even the 16-entry
    // palette, so alpha is the only thing that can change.
    const u8 alphas[]      = {255, 128, 64, 1, 0};
    for (int i = 0; i < 256; i++)
        src.pixels.push_back(color(200, 100, 50, alphas[(i / 16) % 5]));
    const struct
    {
        int  format;
        bool gs;
    } cases[] = {{B::FMT_32_ABGR_8888, true},  {B::FMT_P8_ABGR_8888, true}, {B::FMT_P4_ABGR_8888, true},
                 {B::FMT_32_ARGB_8888, false}, {B::FMT_DXT5, false},        {B::FMT_16_ABGR_1555, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(IMG_AlphaOnGsScale(c.format), c.gs) << IMG_FormatName(c.format);
        if (!c.gs)
            continue;
        ImageOptions opt;
        opt.format       = c.format;
        // Palette swizzling is for the 256-entry format. Asking for it with 16 entries makes the
        // build fail.
        opt.swizzleClut  = c.format == B::FMT_P8_ABGR_8888;
        ImagePixels back = RoundTrip(src, opt);
        for (size_t i = 0; i < src.pixels.size(); i++)
            ASSERT_EQ(back.pixels[i].a, IMG_AlphaToGs(src.pixels[i].a)) << IMG_FormatName(c.format) << " " << i;
    }
    ImageOptions other;
    other.format = B::FMT_32_ARGB_8888;
    EXPECT_EQ(RoundTrip(src, other).pixels, src.pixels);

    // The pairs follow (a + 1) / 2. Plain halving would turn 255 into 127 and the faint alpha 1
    // into 0.
    const u8 want[][2] = {{255, 128}, {128, 64}, {64, 32}, {1, 1}, {0, 0}};
    for (const auto& w : want)
        EXPECT_EQ(IMG_AlphaToGs(w[0]), w[1]) << int(w[0]);
    // Back on a picture's scale (for a dump) within a step of the original.
    for (int a = 0; a < 256; a++)
        EXPECT_LE(std::abs(IMG_AlphaFromGs(IMG_AlphaToGs(u8(a))) - a), 1) << a;
    EXPECT_EQ(IMG_AlphaFromGs(128), 255);
    EXPECT_EQ(IMG_AlphaFromGs(0), 0);
}

TEST(ImageTool, IntensityAndBlockFormats)
{
    ImagePixels grey;
    grey.width = grey.height = 4;
    // Steps of 16 fill just the upper four bits, so I4 can hold them. The last one, 240, has to
    // come back as 240 and not stretched to 255.
    for (int i = 0; i < 16; i++)
        grey.pixels.push_back(color((u8)(i * 16), (u8)(i * 16), (u8)(i * 16), 255));
    for (int f : {(int)B::FMT_I4, (int)B::FMT_I8})
    {
        ImageOptions opt;
        opt.format       = f;
        ImagePixels back = RoundTrip(grey, opt);
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(back.pixels[i], grey.pixels[i]) << IMG_FormatName(f) << " " << i;
    }

    // Two colours per block that 5-6-5 holds exactly; alpha steps of 0x11.
    ImagePixels src;
    // Twelve by eight makes 3 x 2 blocks, so the width is not a power of two. The checkerboard
    // puts the same two colours into each 4 x 4 block.
    src.width  = 12;
    src.height = 8;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 12; x++)
            src.pixels.push_back((x + y) & 1 ? color(0xF8, 0x80, 0x00, (u8)(x * 0x11)) : color(0x08, 0x04, 0xF8, 255));
    for (int f = B::FMT_DXT1; f <= B::FMT_DXT5; f++)
    {
        ImageOptions opt;
        opt.format       = f;
        ImagePixels back = RoundTrip(src, opt);
        ASSERT_EQ(back.width, 12);
        for (size_t i = 0; i < src.pixels.size(); i++)
        {
            const color& s     = src.pixels[i];
            const color& b     = back.pixels[i];
            // One-bit alpha splits at 128. On the squares with varying alpha, x = 7 gives 119 and
            // reads back as clear black, while x = 8 gives 136 and becomes opaque.
            const bool   clear = f == B::FMT_DXT1 && s.a < 128; // black and see-through
            // The bound covers the widening of 5-6-5 to 8 bits. If the top bits are repeated, 0xF8
            // reads as 0xFF and 0x80 in six bits as 0x82, an error of 9 in all.
            EXPECT_LE(std::abs(b.r - (clear ? 0 : s.r)) + std::abs(b.g - (clear ? 0 : s.g)) +
                          std::abs(b.b - (clear ? 0 : s.b)),
                      12)
                << IMG_FormatName(f) << " pixel " << i;
            const int alphaError = f == B::FMT_DXT1 ? (s.a < 128 ? b.a : 255 - b.a) : std::abs(b.a - s.a);
            // DXT5 interpolates up to eight alphas between two ends. Over the full range they are
            // about 255 / 7 = 36 apart, so the nearest is within 18. DXT1 has to match exactly.
            EXPECT_LE(alphaError, f == B::FMT_DXT1 ? 0 : 18) << IMG_FormatName(f) << " pixel " << i;
        }
    }
}

TEST(ImageTool, MipLevelsAndSwizzledPalettes)
{
    const ImagePixels src = Sample(32, 16);
    for (int f : {(int)B::FMT_32_ABGR_8888, (int)B::FMT_P8_ABGR_8888, (int)B::FMT_DXT5, (int)B::FMT_P4_ABGR_8888})
    {
        ImageOptions opt;
        opt.format = f;
        opt.mips   = 4;
        std::vector<unsigned char> file;
        std::string                error;
        ASSERT_TRUE(IMG_BuildStored(src, opt, file, error)) << error;
        x_bitmap b;
        ASSERT_EQ(b.Load(file.data(), (s32)file.size()), 1) << IMG_FormatName(f);
        // Counts the levels below the full picture. Four are asked for and one is made; the next
        // would be 8 x 4.
        EXPECT_EQ(b.m_NMips, 1) << IMG_FormatName(f); // 32 x 16, then 16 x 8
        EXPECT_EQ(b.GetLevelWidth(1), 16);
        EXPECT_EQ(b.GetLevelHeight(1), 8);
        b.Reset();
        ImagePixels level1 = RoundTrip(src, opt, 1);
        EXPECT_EQ(level1.pixels.size(), 16u * 8u);
    }

    ImageOptions plain, swz;
    plain.format = swz.format = B::FMT_P8_ABGR_8888;
    swz.swizzleClut           = true;
    std::vector<unsigned char> a, b;
    std::string                error;
    // Exactly 256 different colours fill the palette without quantising, so a wrong entry order
    // shows as wrong pixels.
    ImagePixels                many;
    many.width = many.height = 16;
    for (int i = 0; i < 256; i++)
        many.pixels.push_back(color((u8)i, (u8)(255 - i), 0, 255));
    ASSERT_TRUE(IMG_BuildStored(many, plain, a, error));
    ASSERT_TRUE(IMG_BuildStored(many, swz, b, error));
    // The stored bytes must differ, or the flag had no effect and the equal pixels below would
    // prove nothing.
    EXPECT_NE(a, b);
    ImagePixels onGsScale = many;
    for (color& c : onGsScale.pixels)
        c.a = 128;
    EXPECT_EQ(RoundTrip(many, plain).pixels, onGsScale.pixels);
    EXPECT_EQ(RoundTrip(many, swz).pixels, onGsScale.pixels);

    swz.format = B::FMT_P4_ABGR_8888;
    EXPECT_FALSE(IMG_BuildStored(many, swz, b, error));
}

TEST(ImageTool, QuantisingManyColours)
{
    // 64 x 64 pixels with 4096 different colours, 16 times what the palette holds.
    ImagePixels grad;
    grad.width = grad.height = 64;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            grad.pixels.push_back(color((u8)(x * 4), (u8)(y * 4), (u8)((x + y) * 2), 255));
    ImageOptions opt;
    opt.format       = B::FMT_P8_ABGR_8888;
    ImagePixels back = RoundTrip(grad, opt);
    double      err  = 0;
    for (size_t i = 0; i < grad.pixels.size(); i++)
        err += std::abs(back.pixels[i].r - grad.pixels[i].r) + std::abs(back.pixels[i].g - grad.pixels[i].g) +
               std::abs(back.pixels[i].b - grad.pixels[i].b);
    // The mean error sums three channels, so 12 allows about 4 for each.
    EXPECT_LT(err / grad.pixels.size(), 12.0);
    EXPECT_EQ(IMG_Quantise(grad.pixels, 16).size(), 16u);
}

TEST(ImageTool, PicturesInAndOut)
{
    TempDir           dir;
    const ImagePixels src = Sample(6, 3);
    ASSERT_TRUE(IMG_WritePng(dir / "a.png", src));
    ImagePixels back;
    std::string error;
    ASSERT_TRUE(IMG_ReadPicture(dir / "a.png", back, error)) << error;
    EXPECT_EQ(back.width, 6);
    // Pixels with alpha 0 must keep their colour too, so the PNG path may not multiply colour by
    // alpha or clear it.
    EXPECT_EQ(back.pixels, src.pixels);
    EXPECT_FALSE(IMG_ReadPicture(dir / "missing.png", back, error));
    EXPECT_FALSE(error.empty());
    // A TGA header that claims a picture wider than any the tools take is
    // refused before anything is decoded.
    const std::vector<unsigned char> wide = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x13, 8, 0, 32, 0};
    // The bytes 0x88, 0x13 are 0x1388 = 5000, low byte first. No pixel data follows the header, so
    // the message must come from the size check and not from missing bytes.
    EXPECT_FALSE(IMG_DecodePicture(wide, "wide.tga", back, error));
    EXPECT_NE(error.find("5000 x 8 is larger than 4096"), std::string::npos) << error;

    // A stored image cut short is refused by the reader.
    std::vector<unsigned char> file;
    ImageOptions               opt;
    ASSERT_TRUE(IMG_BuildStored(src, opt, file, error));
    // One byte less is already too short, so the length check has to be exact.
    file.pop_back();
    EXPECT_FALSE(IMG_DecodeStored(file, 0, back, error));
}

// The decoder reads past the end of a file as zeros: a picture file shorter
// than the least its header's size needs is refused, a whole one is not.
TEST(ImageTool, PicturesCutShortAreRefused)
{
    // A 4 x 2 uncompressed 32-bit TGA: the header, then the pixels.
    std::vector<unsigned char> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 32, 0x28};
    // TGA stores blue, green, red, alpha. The descriptor 0x28 puts the first row on top, so i = 7
    // is the last pixel and reads as red 0x37, green 0x20, blue 0x10.
    for (int i = 0; i < 4 * 2; i++)
        tga.insert(tga.end(), {0x10, 0x20, u8(0x30 + i), 0xFF});
    ImagePixels back;
    std::string error;
    ASSERT_TRUE(IMG_DecodePicture(tga, "whole.tga", back, error)) << error;
    EXPECT_EQ(back.pixels[7], color(0x37, 0x20, 0x10, 0xFF));

    // 18 header bytes and 8 x 4 pixel bytes make 50, so 49 remain.
    tga.pop_back();
    EXPECT_FALSE(IMG_DecodePicture(tga, "cut.tga", back, error));
    EXPECT_NE(error.find("cut.tga: 49 bytes are too few for a 4 x 2 picture"), std::string::npos) << error;

    // Run-length packets hold at most 128 pixels: one packet cannot fill 4096 x 4096.
    const std::vector<unsigned char> runs = {0, 0, 10,   0, 0,    0,  0,    0,    0, 0, 0,
                                             0, 0, 0x10, 0, 0x10, 24, 0x20, 0xFF, 1, 2, 3};
    // 0x1000 is 4096, which passes the size limit, so the length test is what must refuse this
    // file. It needs 16777216 / 128 = 131072 packets of 4 bytes, and one is present.
    EXPECT_FALSE(IMG_DecodePicture(runs, "runs.tga", back, error));
    EXPECT_NE(error.find("too few"), std::string::npos) << error;

    // A large flat picture compresses well but stays within the bound.
    TempDir dir;
    ASSERT_TRUE(IMG_WritePng(dir / "flat.png", Sample(512, 512)));
    EXPECT_TRUE(IMG_ReadPicture(dir / "flat.png", back, error)) << error;
    EXPECT_EQ(back.width, 512);
}
