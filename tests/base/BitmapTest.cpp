/*
 * Exercises x_bitmap from its format table through pixel and palette access, DXT decoding,
 * copying, loading and mip building, and ends with a conversion by AUXBMP_Convert. The static
 * pixel functions take no bitmap: they work on what the last SetPixelFormat call selected, so a
 * bitmap or level must be selected before its pixels are touched. Read does this itself and so
 * replaces the current selection. Make hands allocated memory to the bitmap, while Dxt and Loaded
 * keep the bytes in an ArenaBuffer that has to outlive the bitmap pointing into it.
 */
#include "base/AUX_Bitmap.h"
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "support/ArenaBuffer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
typedef x_bitmap B;

// A bitmap owning zeroed pixels (and a zeroed palette for indexed formats).
void Make(x_bitmap& b, s32 fmt, s32 w, s32 h)
{
    const s32* row   = B::s_Format[fmt];
    // Rounds up to whole bytes: three pixels of 4 bits are 12 bits and need (12 + 7) / 8 = 2
    // bytes.
    const s32  bytes = (w * h * row[B::FMT_COL_BPP] + 7) / 8;
    void*      data  = x_fn_malloc(bytes, __FILE__, __LINE__);
    memset(data, 0, bytes);
    void* clut    = nullptr;
    s32   cb      = 0;
    s32   entries = 0;
    if (row[B::FMT_COL_PALETTED])
    {
        // One entry for each value a pixel can hold: 16 for 4 bits, 256 for 8 bits. With 32-bit
        // colours the latter take 1024 bytes.
        entries = 1 << row[B::FMT_COL_BPP];
        cb      = entries * row[B::FMT_COL_COLOR_BITS] / 8;
        clut    = x_fn_malloc(cb, __FILE__, __LINE__);
        memset(clut, 0, cb);
    }
    // The 1 before the byte count hands the pixels to b, and the flag before the palette size does
    // the same for the palette. Neither block is freed here.
    b.SetupBitmap(fmt, w, h, w, h, 1, bytes, data, clut != nullptr, cb, clut, entries, 0);
}

// Leaves b selected at this level, so later static calls work on it until something else is
// selected.
color Read(x_bitmap& b, s32 x, s32 y, s32 level = 0)
{
    B::SetPixelFormat(b, b, 0, 0, (s8)level);
    color c;
    B::GetPixelColor(c, x, y, level);
    return c;
}

// What a channel reads back after writing v: the value, 255 for a missing
// alpha, 0 for a missing colour channel.
u8 Expected(s32 fmt, s32 ch, u8 v)
{
    if (B::s_Format[fmt][B::FMT_COL_RMASK + ch] != 0)
        return v;
    return ch == 3 ? 255 : 0;
}
} // namespace

TEST(BitmapFormats, TableShiftsMoveEachFieldToTheTopOfAByte)
{
    for (s32 f = 0; f < B::FMT_END; f++)
    {
        // The id column equals the row number, which lets a format value index the table directly.
        EXPECT_EQ(B::s_Format[f][B::FMT_COL_ID], f);
        for (s32 ch = 0; ch < 4; ch++)
        {
            const u32 m = (u32)B::s_Format[f][B::FMT_COL_RMASK + ch];
            if (!m)
                continue;
            // A positive shift goes right and a negative one left. A one-bit alpha with mask 1 and
            // shift -7 becomes 0x80; a red mask of 0xFF000000 with shift 24 becomes 0xFF.
            const s32 s   = B::s_Format[f][B::FMT_COL_RSHIFT + ch];
            const u32 top = s >= 0 ? m >> s : m << -s;
            EXPECT_EQ(top & 0x80u, 0x80u) << "format " << f << " channel " << ch;
            EXPECT_LE(top, 0xFFu);
        }
    }
    EXPECT_EQ(B::s_Format[B::FMT_16_RGBA_5551][B::FMT_COL_ASHIFT], -7);
    EXPECT_EQ(B::s_Format[B::FMT_32_RGBA_8888][B::FMT_COL_RSHIFT], 24);
}

// Every format that has a colour writer: direct formats through the pixels,
// indexed formats through the palette, read back through the same row.
TEST(BitmapFormats, ColourRoundTripInEveryWritableFormat)
{
    // The colour values fit in the top four bits and the alpha in the top one, so narrow channels
    // lose nothing and the result can be compared exactly.
    const color c(0xF0, 0x80, 0x20, 0x80);
    s32         tested = 0;
    for (s32 f = 1; f < B::FMT_END; f++)
    {
        const s32* row = B::s_Format[f];
        const s32  cb  = row[B::FMT_COL_COLOR_BITS];
        // Block-compressed and intensity formats have no colour writer.
        if ((f >= B::FMT_DXT1 && f <= B::FMT_DXT5) || cb < 16)
            continue;
        x_bitmap b;
        Make(b, f, 4, 2);
        B::SetPixelFormat(b, b, 0, 0, 0);
        color got;
        if (row[B::FMT_COL_PALETTED])
        {
            // The colour goes into entry 5 and the pixel only gets the index, so reading the
            // pixel's colour has to pass through the palette.
            B::SetClutColor(5, c);
            B::SetPixelIndex(3, 1, 5, 0);
            EXPECT_EQ(B::GetPixelIndex(3, 1, 0), 5) << f;
            B::GetClutColor(got, 5);
            EXPECT_EQ(got, Read(b, 3, 1)) << f;
        }
        else
        {
            B::SetPixelColor(3, 1, c, 0);
            B::GetPixelColor(got, 3, 1, 0);
            // Pixel 2,1 sits right before the one written and must still match a pixel far from
            // it; a write that is too wide or misplaced would change it.
            EXPECT_EQ(Read(b, 2, 1), Read(b, 0, 0)) << "neighbour untouched, format " << f;
        }
        EXPECT_EQ(got.r, Expected(f, 0, c.r)) << f;
        EXPECT_EQ(got.g, Expected(f, 1, c.g)) << f;
        EXPECT_EQ(got.b, Expected(f, 2, c.b)) << f;
        EXPECT_EQ(got.a, Expected(f, 3, c.a)) << f;
        tested++;
    }
    // Fixes how many formats the loop covered, so one that drops out through the skip above does
    // not go unnoticed.
    EXPECT_EQ(tested, 47);
}

TEST(BitmapFormats, StorageOrderOfElements)
{
    // 24-bit: first byte is bits 16-23.
    x_bitmap b24;
    Make(b24, B::FMT_24_RGB_888, 2, 1);
    B::SetPixelFormat(b24, b24, 0, 0, 0);
    B::SetPixelColor(1, 0, color(0x11, 0x22, 0x33, 0xFF), 0);
    const u8* p = (const u8*)b24.m_pData;
    EXPECT_EQ(p[3], 0x11);
    EXPECT_EQ(p[4], 0x22);
    EXPECT_EQ(p[5], 0x33);

    // 16-bit little-endian; bits outside every channel written as 1.
    x_bitmap b16;
    Make(b16, B::FMT_16_URGB_1555, 1, 1);
    B::SetPixelFormat(b16, b16, 0, 0, 0);
    B::SetPixelColor(0, 0, color(255, 255, 255, 255), 0);
    EXPECT_EQ(*(const u16*)b16.m_pData, 0xFFFF);
    B::SetPixelColor(0, 0, color(0, 0, 0xF8, 0), 0);
    // Blue 0xF8 keeps its top five bits, 0x1F, in the low end of the word. The unused top bit adds
    // 0x8000 even though the alpha given is 0.
    EXPECT_EQ(*(const u16*)b16.m_pData, 0x801F);

    // 4-bit: even pixel in the high nibble; writing one keeps the other.
    x_bitmap b4;
    Make(b4, B::FMT_P4_ABGR_8888, 4, 1);
    ((u8*)b4.m_pData)[0] = 0x12;
    B::SetPixelFormat(b4, b4, 0, 0, 0);
    EXPECT_EQ(B::GetPixelIndex(0, 0, 0), 1);
    EXPECT_EQ(B::GetPixelIndex(1, 0, 0), 2);
    // Pixels 3 and 2 share byte 1. The low nibble is written first, so the second write would
    // destroy it if it stored the whole byte.
    B::SetPixelIndex(3, 0, 0xF, 0);
    B::SetPixelIndex(2, 0, 0x7, 0);
    EXPECT_EQ(((u8*)b4.m_pData)[1], 0x7F);
    EXPECT_EQ(((u8*)b4.m_pData)[0], 0x12);
}

TEST(BitmapFormats, SwizzledPaletteOrder)
{
    x_bitmap b;
    Make(b, B::FMT_P8_ABGR_8888, 4, 4);
    u32* clut = (u32*)b.m_pClut;
    for (u32 i = 0; i < 256; i++)
        clut[i] = 0xFF000000u | i; // red = stored entry number
    b.m_Flags |= XBMP_CLUT_SWIZZLED;
    B::SetPixelFormat(b, b, 0, 0, 0);
    // The swizzled order swaps bits 3 and 4 of the index. 8 becomes 16, 40 = 32 + 8 becomes 32 +
    // 16 = 48, and 24 has both bits set and stays.
    const struct
    {
        s32 index, stored;
    } cases[] = {{8, 16}, {40, 48}, {5, 5}, {16, 8}, {23, 15}, {24, 24}, {255, 255}};
    for (auto k : cases)
    {
        color c;
        B::GetClutColor(c, k.index);
        EXPECT_EQ(c.r, k.stored) << k.index;
    }
    ((u8*)b.m_pData)[0] = 9;
    EXPECT_EQ(Read(b, 0, 0).r, 17);
    // Writing through a swizzled destination lands in the same place.
    B::SetPixelFormat(b, b, 0, 0, 0);
    // Index 10 is 8 + 2 and is stored at 16 + 2 = 18. Red is the low byte of the stored word.
    B::SetClutColor(10, color(0xAB, 0, 0, 255));
    EXPECT_EQ(clut[18] & 0xFF, 0xABu);
}

TEST(BitmapFormats, IntensityImages)
{
    x_bitmap i4, i8;
    Make(i4, B::FMT_I4, 2, 1);
    Make(i8, B::FMT_I8, 2, 1);
    ((u8*)i4.m_pData)[0] = 0x3C;
    ((u8*)i8.m_pData)[1] = 0x7E;
    // The first pixel is the high nibble, 3. It moves to the top of the byte with zeros below,
    // giving 0x30 rather than a repeated 0x33.
    EXPECT_EQ(Read(i4, 0, 0), color(0x30, 0x30, 0x30, 255));
    EXPECT_EQ(Read(i4, 1, 0), color(0xC0, 0xC0, 0xC0, 255));
    EXPECT_EQ(Read(i8, 1, 0), color(0x7E, 0x7E, 0x7E, 255));
}

namespace
{
// One DXT block image 4 x 4 (or 8 x 4 for two blocks side by side). The
// bitmap holds its pixels by engine address.
struct Dxt
{
    x_bitmap        b;
    ArenaBuffer<u8> data{32};
    // The 0 before the byte count leaves ownership with data, so the bitmap does not free arena
    // memory. 32 bytes are room for two 16-byte blocks, the most used here.
    Dxt(s32 fmt, const std::vector<u8>& bytes, s32 w = 4)
    {
        memcpy(data.data(), bytes.data(), bytes.size());
        b.SetupBitmap(fmt, w, 4, w, 4, 0, (s32)data.bytes(), data.data(), 0, 0, nullptr, 0, 0);
    }
};
} // namespace

TEST(BitmapDxt, Dxt1FourAndThreeColourBlocks)
{
    // c0 = pure red 0xF800, c1 = blue 0x001F; c0 > c1: four colours.
    // Row 0 indices 0, 1, 2, 3.
    Dxt d(B::FMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0});
    // The index byte 0xE4 is 11 10 01 00 in binary and is read from the low bits up, which gives
    // 0, 1, 2, 3 from left to right. Five-bit red 31 widens to 0xF8, not 0xFF.
    EXPECT_EQ(Read(d.b, 0, 0), color(0xF8, 0, 0, 255));
    EXPECT_EQ(Read(d.b, 1, 0), color(0, 0, 0xF8, 255));
    EXPECT_EQ(Read(d.b, 2, 0), color(165, 0, 82, 255)); // (2 * 248 + 0) / 3 truncated
    EXPECT_EQ(Read(d.b, 3, 0), color(82, 0, 165, 255));
    EXPECT_EQ(Read(d.b, 0, 1), color(0xF8, 0, 0, 255));

    // c0 = c1: three colours, index 3 black and clear.
    Dxt e(B::FMT_DXT1, {0x1F, 0x00, 0x1F, 0x00, 0xE4, 0, 0, 0});
    // Index 2 is the mean of the two end colours, and as both are the same blue it stays blue.
    EXPECT_EQ(Read(e.b, 2, 0), color(0, 0, 0xF8, 255));
    EXPECT_EQ(Read(e.b, 3, 0), color(0, 0, 0, 0));
    EXPECT_EQ(Read(e.b, 0, 0).a, 255);
}

TEST(BitmapDxt, SecondBlockAndExplicitAlpha)
{
    // Two DXT3 blocks across; the second has alpha nibble 0xA in row 2,
    // column 1 and white colour.
    std::vector<u8> bytes(32, 0);
    // A DXT3 block starts with 8 bytes of alpha, two a row, so row 2 begins at byte 4. Column 0 is
    // the low nibble and column 1 the high one. The colours follow at byte 8.
    bytes[16 + 4] = 0xA0; // row 2 word, nibble 1
    bytes[16 + 8] = 0xFF;
    bytes[16 + 9] = 0xFF;
    Dxt d(B::FMT_DXT3, bytes, 8);
    // Column 5 is column 1 of the second block. Colour 0xFFFF widens to F8, FC, F8, and the alpha
    // nibble fills only the top half of its byte.
    EXPECT_EQ(Read(d.b, 5, 2), color(0xF8, 0xFC, 0xF8, 0xA0));
    EXPECT_EQ(Read(d.b, 4, 2).a, 0);
    EXPECT_EQ(Read(d.b, 1, 2), color(0, 0, 0, 0));
}

TEST(BitmapDxt, Dxt5InterpolatedAlpha)
{
    // Indices run 0..7 along the first two rows (3 bits each).
    auto block = [](u8 a0, u8 a1)
    {
        std::vector<u8> b(16, 0);
        b[0]     = a0;
        b[1]     = a1;
        u64 bits = 0;
        // Packs the eight indices into 24 bits, the first pixel lowest. The loop below stores them
        // low byte first behind the two end values, and the remaining pixels keep index 0.
        for (u64 i = 0; i < 8; i++)
            bits |= i << (3 * i);
        for (int i = 0; i < 6; i++)
            b[2 + i] = (u8)(bits >> (8 * i));
        return b;
    };
    Dxt eight(B::FMT_DXT5, block(255, 0));
    EXPECT_EQ(Read(eight.b, 0, 0).a, 255);
    EXPECT_EQ(Read(eight.b, 1, 0).a, 0);
    // With the first end value larger there are six steps between the ends, rounded by adding 3:
    // (6 * 255 + 3) / 7 = 219. Index 7 is (255 + 3) / 7 = 36.
    EXPECT_EQ(Read(eight.b, 2, 0).a, 219);
    EXPECT_EQ(Read(eight.b, 3, 1).a, 36); // index 7
    Dxt six(B::FMT_DXT4, block(0, 255));
    // With the first end value not larger only four steps lie between the ends, and indices 6 and
    // 7 stand for fixed 0 and 255.
    EXPECT_EQ(Read(six.b, 2, 0).a, 51); // (4 * 0 + 255 + 2) / 5
    EXPECT_EQ(Read(six.b, 2, 1).a, 0);  // index 6
    EXPECT_EQ(Read(six.b, 3, 1).a, 255);
}

TEST(BitmapRecord, SetupCopyAndKill)
{
    x_bitmap a;
    Make(a, B::FMT_32_ARGB_8888, 8, 64);
    EXPECT_EQ(a.m_Flags, XBMP_OWNS_DATA | XBMP_SET_UP);
    EXPECT_EQ(a.m_SetUp, 1);
    // Set by hand so that the copy below can be seen to carry flags that SetupBitmap did not set.
    a.m_Flags |= 0x100 | XBMP_UPLOAD_AS_32;
    ((u32*)a.m_pData)[9] = 0x12345678;

    x_bitmap c(a);
    // Both bitmaps own their pixels, so the copy needs a block of its own; a shared one would be
    // released twice.
    EXPECT_NE(c.m_pData, a.m_pData);
    EXPECT_EQ(((u32*)c.m_pData)[9], 0x12345678u);
    EXPECT_EQ(c.m_ClutCountMinus1, 255);
    EXPECT_EQ(c.m_pClut, nullptr);
    EXPECT_EQ(c.m_Flags, XBMP_OWNS_DATA | XBMP_SET_UP | 0x100 | XBMP_UPLOAD_AS_32);
    EXPECT_EQ(c.m_VRAMID, 0xFFFF);

    // 8 wide: too narrow for mips even when asked.
    x_bitmap n;
    void*    d = x_fn_malloc(8 * 64 * 4, __FILE__, __LINE__);
    n.SetupBitmap(B::FMT_32_ARGB_8888, 8, 64, 8, 64, 1, 8 * 64 * 4, d, 0, 0, nullptr, 0, 8);
    EXPECT_EQ(n.m_NMips, 0);
    // The bitmap takes over the very block it was given, without copying it.
    EXPECT_EQ(n.m_pData, d);

    n.KillBitmap();
    EXPECT_EQ(n.m_pData, nullptr);
    EXPECT_EQ(n.m_Format, -1);
    EXPECT_EQ(n.m_VRAMID, 0xFFFF);
}

namespace
{
// A stored image: header, pixels, palette, as a texture file holds it.
std::vector<u8> Stored(s32 fmt, s32 w, s32 h, s32 clutBytes = 0, u16 flags = 0)
{
    const s32       bytes = (w * h * B::s_Format[fmt][B::FMT_COL_BPP] + 7) / 8;
    std::vector<u8> f(32 + bytes + clutBytes, 0);
    x_bitmap        hdr;
    // Stands for a pointer word left in the file. Load must replace it when there is a palette and
    // leave it alone when there is none.
    hdr.m_pClut.SetAddress(0x1234);
    hdr.m_DataSize   = bytes;
    hdr.m_ClutSize   = clutBytes;
    hdr.m_Width      = (s16)w;
    hdr.m_Height     = (s16)h;
    hdr.m_PhysWidth  = (s16)w;
    hdr.m_PhysHeight = (s16)h;
    hdr.m_VRAMID     = 7;
    hdr.m_Flags      = flags;
    hdr.m_Format     = (s8)fmt;
    if (clutBytes)
        hdr.m_ClutCountMinus1 = 255;
    memcpy(f.data(), &hdr, 32);
    // Clears the made-up address and the flags before hdr is destroyed, so its destructor has
    // nothing to release.
    hdr.Reset();
    return f;
}

// A stored image read into engine memory, where a loaded bitmap points.
struct Loaded
{
    explicit Loaded(const std::vector<u8>& f) : image(f.size()) { memcpy(image.data(), f.data(), f.size()); }
    // After a successful load b points into image, so this object must live longer than b or b
    // must be reset first.
    s32 Into(x_bitmap& b) const { return b.Load(image.data(), (s32)image.size()); }

    ArenaBuffer<u8> image;
};
} // namespace

TEST(BitmapLoad, FixesUpPointersAndFlags)
{
    Loaded   f(Stored(B::FMT_32_ABGR_8888, 4, 4, 0, 0x1FF));
    x_bitmap b;
    ASSERT_EQ(f.Into(b), 1);
    EXPECT_EQ(b.m_pData, f.image.data() + 32);
    EXPECT_EQ(b.m_pClut.Address(), 0x1234u); // no palette: stored word kept
    // 0x1FF loads as 0x1FC: the two lowest bits are cleared and the other stored flags are kept.
    EXPECT_EQ(b.m_Flags, 0x1FC);
    EXPECT_EQ(b.m_VRAMID, 7);

    Loaded   p(Stored(B::FMT_P8_ABGR_8888, 4, 4, 1024));
    x_bitmap q;
    ASSERT_EQ(p.Into(q), 1);
    // The palette follows the pixels directly: 4 x 4 at one byte each is 16 bytes after the
    // 32-byte header.
    EXPECT_EQ(q.m_pClut, p.image.data() + 32 + 16);
    q.Reset(); // owns nothing: the file buffer holds it all
}

TEST(BitmapLoad, RefusesImagesThatDoNotFit)
{
    struct Case
    {
        const char* what;
        // Header changes must be made through h, because h is copied over the first 32 bytes of f
        // afterwards. Changes to f itself last only behind the header.
        void (*spoil)(x_bitmap& h, std::vector<u8>& f);
    } cases[] = {
        {"truncated pixels", [](x_bitmap&, std::vector<u8>& f) { f.resize(f.size() - 1); }},
        {"data size past the end", [](x_bitmap& h, std::vector<u8>&) { h.m_DataSize += 1; }},
        {"negative data size", [](x_bitmap& h, std::vector<u8>&) { h.m_DataSize = -16; }},
        {"huge palette size", [](x_bitmap& h, std::vector<u8>&) { h.m_ClutSize = 0x7FFFFFF0; }},
        {"size larger than the data", [](x_bitmap& h, std::vector<u8>&) { h.m_Height = 9; }},
        {"pitch larger than the data", [](x_bitmap& h, std::vector<u8>&) { h.m_PhysWidth = 9; }},
        {"zero width", [](x_bitmap& h, std::vector<u8>&) { h.m_Width = 0; }},
        {"bad format", [](x_bitmap& h, std::vector<u8>&) { h.m_Format = 55; }},
        {"no format", [](x_bitmap& h, std::vector<u8>&) { h.m_Format = -1; }},
        {"palette missing", [](x_bitmap& h, std::vector<u8>&) { h.m_Format = B::FMT_P8_ABGR_8888; }},
        {"mip table larger than the data", [](x_bitmap& h, std::vector<u8>&) { h.m_NMips = 15; }},
        {"mip level past the data",
         [](x_bitmap& h, std::vector<u8>& f)
         {
             h.m_NMips               = 1;
             // Offsets count from the start of the 64 bytes of pixel data. Level 0 would end at 16
             // + 64 = 80 and level 1 at 60 + 16 = 76, both too far.
             const x_bitmap_mip e[2] = {{16, 4, 4}, {60, 2, 2}};
             memcpy(f.data() + 32, e, sizeof(e));
         }},
    };
    for (const Case& c : cases)
    {
        // The unspoiled image is 32 + 64 = 96 bytes. A height of 9 would need 4 * 9 * 4 = 144
        // bytes of pixels, and 15 mips need a table of 16 entries, 128 bytes.
        std::vector<u8> f = Stored(B::FMT_32_ABGR_8888, 4, 4);
        x_bitmap        h;
        memcpy((void*)&h, f.data(), 32);
        c.spoil(h, f);
        memcpy(f.data(), &h, 32);
        // h holds raw file bytes, which its destructor must not act on.
        h.Reset();
        x_bitmap b;
        EXPECT_EQ(Loaded(f).Into(b), 0) << c.what;
        EXPECT_EQ(b.m_pData, nullptr) << c.what;
    }
    // A 4-bit palette in swizzled order must hold the entries the order names.
    std::vector<u8> s = Stored(B::FMT_P4_ABGR_8888, 4, 4, 64, XBMP_CLUT_SWIZZLED);
    x_bitmap        b;
    EXPECT_EQ(Loaded(s).Into(b), 0);
    x_bitmap hdr;
    memcpy((void*)&hdr, s.data(), 32);
    // The stored count named 256 entries. With 16 the count suits the format, but the order still
    // reaches past the 64 bytes, so the load fails again.
    hdr.m_ClutCountMinus1 = 15;
    memcpy(s.data(), &hdr, 32);
    hdr.Reset();
    EXPECT_EQ(Loaded(s).Into(b), 0);
    // Indices 8 to 15 are stored at 16 to 23, so 24 entries of 4 bytes are needed although only 16
    // are used: 96 bytes.
    s = Stored(B::FMT_P4_ABGR_8888, 4, 4, 96, XBMP_CLUT_SWIZZLED);
    memcpy((void*)&hdr, s.data(), 32);
    hdr.m_ClutCountMinus1 = 15;
    memcpy(s.data(), &hdr, 32);
    hdr.Reset();
    Loaded fits(s);
    EXPECT_EQ(fits.Into(b), 1);
    b.Reset();
}

TEST(BitmapMips, ChainShapeAndTable)
{
    x_bitmap b;
    Make(b, B::FMT_32_ARGB_8888, 64, 64);
    b.BuildMips(8);
    // m_NMips does not count the full image: 64, 32, 16 and 8 are four levels and three mips.
    ASSERT_EQ(b.m_NMips, 3);
    const s32 sizes[] = {64, 32, 16, 8};
    s32       offset  = 32; // 4 entries, 16-byte rounding
    for (s32 l = 0; l < 4; l++)
    {
        EXPECT_EQ(b.GetLevelWidth(l), sizes[l]);
        EXPECT_EQ(b.GetLevelHeight(l), sizes[l]);
        EXPECT_EQ(b.GetLevelData(l), (u8*)b.m_pData + offset);
        offset += sizes[l] * sizes[l] * 4;
    }
    // The table belongs to the data size: 32 + 4 * (4096 + 1024 + 256 + 64) = 21792.
    EXPECT_EQ(b.m_DataSize, offset);

    x_bitmap two;
    Make(two, B::FMT_16_ARGB_1555, 64, 32);
    two.BuildMips(1, 1);
    EXPECT_EQ(two.m_NMips, 1);
    // Two entries of 8 bytes fill only 16, yet level 0 starts at 32 with these arguments. Take a
    // level's address from GetLevelData, not from the number of entries.
    EXPECT_EQ(two.GetLevelData(0), (u8*)two.m_pData + 32);
    EXPECT_EQ(two.GetLevelWidth(1), 32);
    EXPECT_EQ(two.GetLevelHeight(1), 16);

    // DXT and intensity images have no writer: nothing is built.
    Dxt d(B::FMT_DXT1, {0});
    // Enlarged by hand so that the missing writer, and not a size too small for mips, is what
    // stops the build.
    d.b.m_Width = d.b.m_Height = d.b.m_PhysWidth = d.b.m_PhysHeight = 16;
    d.b.BuildMips(4);
    EXPECT_EQ(d.b.m_NMips, 0);
}

TEST(BitmapMips, FiltersKeepLevelZeroAndAverageBlocks)
{
    x_bitmap b;
    Make(b, B::FMT_32_ARGB_8888, 16, 16);
    B::SetPixelFormat(b, b, 0, 0, 0);
    for (s32 y = 0; y < 16; y++)
        for (s32 x = 0; x < 16; x++)
        {
            // Left half: red opaque/clear checker; right half: graded grey.
            const bool left = x < 8;
            const u8   a    = left ? ((x + y) & 1 ? 255 : 0) : (u8)(x * 10);
            B::SetPixelColor(x, y, left ? color(a ? 200 : 10, 0, 0, a) : color(100, 100, 100, a), 0);
        }
    // Kept aside because building mips puts a table in front of the pixels and so moves level 0.
    std::vector<u8> top((u8*)b.m_pData, (u8*)b.m_pData + 16 * 16 * 4);
    // Copied before any mips exist, so both filters start from the same pixels.
    x_bitmap        s(b);
    b.BuildMips(1);
    s.BuildMips(1, 0, 0, nullptr, 1);
    EXPECT_EQ(0, memcmp(b.GetLevelData(0), top.data(), top.size()));

    // On/off block, half clear (average alpha 127): colour of the clear pixels.
    EXPECT_EQ(Read(b, 0, 0, 1), color(10, 0, 0, 0));
    // Graded block (x 8, 9): alpha average, colour of the shown pixels.
    EXPECT_EQ(Read(b, 4, 0, 1), color(100, 100, 100, 85));
    // The simple filter averages everything.
    EXPECT_EQ(Read(s, 0, 0, 1), color(105, 0, 0, 127));
}

TEST(BitmapMips, IndexedLevelsPickTheNearestEntry)
{
    x_bitmap b;
    Make(b, B::FMT_P8_ABGR_8888, 16, 16);
    B::SetPixelFormat(b, b, 0, 0, 0);
    B::SetClutColor(0, color(0, 0, 0, 255));
    B::SetClutColor(1, color(255, 255, 255, 255));
    B::SetClutColor(2, color(120, 120, 120, 255));
    // Limits the palette to the three entries set above; the rest are still zero.
    b.m_ClutCountMinus1 = 2;
    for (s32 y = 0; y < 16; y++)
        for (s32 x = 0; x < 16; x++)
            B::SetPixelIndex(x, y, (x + y) & 1, 0);
    b.BuildMips(1);
    ASSERT_EQ(b.m_NMips, 1);
    // Level 1 has to be selected before its indices can be read.
    B::SetPixelFormat(b, b, 0, 0, 1);
    // Two black and two white pixels average 127, and the grey of 120 in entry 2 is the nearest.
    EXPECT_EQ(B::GetPixelIndex(3, 5, 1), 2);
}

TEST(BitmapColour, FindBestColorInClut)
{
    const color pal[] = {color(0, 0, 0, 0), color(10, 10, 10, 255), color(100, 0, 0, 255), color(100, 0, 0, 255),
                         color(200, 200, 200, 255)};
    EXPECT_EQ(B::FindBestColorInClut(color(1, 2, 3, 0), pal, nullptr, 5), 0);       // clear takes the clear entry
    EXPECT_EQ(B::FindBestColorInClut(color(90, 0, 0, 255), pal, nullptr, 5), 3);    // later of equals
    EXPECT_EQ(B::FindBestColorInClut(color(11, 10, 10, 255), pal, nullptr, 5), 1);  // near enough: at once
    // 0 is also a valid entry number, so a caller cannot tell an empty palette from a match on the
    // first entry.
    EXPECT_EQ(B::FindBestColorInClut(color(5, 5, 5, 255), pal + 1, nullptr, 0), 0); // nothing qualifies
    // Two-level alpha skips the clear entry even when it is nearest in colour.
    EXPECT_EQ(B::FindBestColorInClut(color(0, 0, 0, 200), pal, nullptr, 5), 1);
}

TEST(BitmapColour, RGBToHSV)
{
    struct
    {
        // Hue is in radians: green is a third of a turn, 2.094, and blue two thirds. Greys have no
        // hue, and black has no maximum to divide by, so hue and saturation are 0 there.
        f32 r, g, b, h, s, v;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 2.0943952f, 1, 1},
        {0, 0, 1, 4.1887903f, 1, 1},
        {1, 0, 0.5f, 5.7595863f, 1, 1},
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, 0, 0, 0, 0, 0},
    };
    for (auto c : cases)
    {
        f32 h, s, v;
        B::RGBToHSV(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
    }
}

TEST(BitmapDxt, ConvertingDxt1WithoutMipsGetsRoomForEveryPixel)
{
    // 8 x 8 DXT1: four blocks of 8 bytes, half a byte a pixel.
    ArenaBuffer<u8> blocks(32);
    for (int i = 0; i < 4; i++)
    {
        // All index bits are 0, so every pixel takes the first end colour, red.
        const u8 b[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
        memcpy(blocks.data() + 8 * i, b, 8);
    }
    x_bitmap src, dst;
    src.SetupBitmap(B::FMT_DXT1, 8, 8, 8, 8, 0, (s32)blocks.bytes(), blocks.data(), 0, 0, nullptr, 0, 0);
    ASSERT_EQ(AUXBMP_Convert(dst, B::FMT_32_ABGR_8888, src), 1);
    // The 32 source bytes become 256. A target sized from the compressed data would be eight times
    // too small.
    EXPECT_GE(dst.m_DataSize, 8 * 8 * 4);
    // The last pixel of the last block, which shows that the conversion reached the end.
    EXPECT_EQ(Read(dst, 7, 7), color(0xF8, 0, 0, 255));
}
