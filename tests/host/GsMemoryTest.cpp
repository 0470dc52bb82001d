// Local memory layout: each format's pixel positions against hand-worked
// offsets, buffers written in one format and read in another, and transfers.
#include "GsTestUtil.h"
#include "host/machine/gs_memory.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace gst;

namespace
{
uint32_t Word(unsigned index) { return reinterpret_cast<const uint32_t*>(HOST_GsLocalMemory())[index]; }
uint16_t Half(unsigned index) { return reinterpret_cast<const uint16_t*>(HOST_GsLocalMemory())[index]; }
} // namespace

TEST(GsMemory, PixelsLandAtTheirSwizzledAddresses)
{
    struct Case
    {
        unsigned psm, bp, bw, x, y;
        unsigned wordOrHalf; // index of the word (32-bit formats) or halfword (16-bit)
    } cases[] = {
        {GS_PSMCT32, 0, 10, 0, 0, 0},       {GS_PSMCT32, 0, 10, 1, 0, 1},         {GS_PSMCT32, 0, 10, 0, 1, 2},
        {GS_PSMCT32, 0, 10, 2, 0, 4},       {GS_PSMCT32, 0, 10, 0, 2, 16},        {GS_PSMCT32, 0, 10, 8, 0, 64},
        {GS_PSMCT32, 0, 10, 0, 8, 128},     {GS_PSMCT32, 0, 10, 16, 0, 256},      {GS_PSMCT32, 0, 10, 64, 0, 2048},
        {GS_PSMCT32, 0, 10, 0, 32, 20480},  {GS_PSMCT32, 2, 1, 0, 0, 128},        {GS_PSMCT32, 0, 10, 63, 31, 2047},
        {GS_PSMZ32, 0, 10, 0, 0, 24 * 64},  {GS_PSMZ32, 0, 10, 32, 16, 0},        {GS_PSMZ24, 0, 10, 8, 0, 25 * 64},
        {GS_PSMCT16, 0, 10, 0, 0, 0},       {GS_PSMCT16, 0, 10, 8, 0, 1},         {GS_PSMCT16, 0, 10, 1, 0, 2},
        {GS_PSMCT16, 0, 10, 0, 1, 4},       {GS_PSMCT16, 0, 10, 0, 2, 32},        {GS_PSMCT16, 0, 10, 16, 0, 256},
        {GS_PSMCT16, 0, 10, 0, 8, 128},     {GS_PSMCT16S, 0, 10, 0, 16, 8 * 128}, {GS_PSMCT16S, 0, 10, 32, 0, 16 * 128},
        {GS_PSMZ16, 0, 10, 0, 0, 24 * 128}, {GS_PSMZ16S, 0, 10, 32, 16, 0},
    };
    for (const Case& c : cases)
    {
        HOST_GsReset();
        HOST_GsWritePixel(c.bp, c.bw, c.psm, c.x, c.y, 0xABCD);
        const bool half = c.psm == GS_PSMCT16 || c.psm == GS_PSMCT16S || c.psm == GS_PSMZ16 || c.psm == GS_PSMZ16S;
        EXPECT_EQ(half ? Half(c.wordOrHalf) : Word(c.wordOrHalf), 0xABCDu) << c.psm << " " << c.x << "," << c.y;
        EXPECT_EQ(HOST_GsReadPixel(c.bp, c.bw, c.psm, c.x, c.y), 0xABCDu);
    }
}

TEST(GsMemory, WordWrittenAs32BitReadsBackInIndexedFormats)
{
    HOST_GsReset();
    HOST_GsWritePixel(0, 1, GS_PSMCT32, 0, 0, 0x87654321);
    // Byte k of the first word is 8-bit pixel (0,0), (4,2), (8,0), (12,2).
    const unsigned t8[4][3] = {{0, 0, 0x21}, {4, 2, 0x43}, {8, 0, 0x65}, {12, 2, 0x87}};
    for (const auto& p : t8)
        EXPECT_EQ(HOST_GsReadPixel(0, 2, GS_PSMT8, p[0], p[1]), p[2]) << p[0] << "," << p[1];
    // Nibble k is 4-bit pixel (8k/2 ... ): even nibbles on row 0, odd on row 2.
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_EQ(HOST_GsReadPixel(0, 2, GS_PSMT4, 4 * k, (k & 1) * 2), k + 1) << k;
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMT8H, 0, 0), 0x87u);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMT4HL, 0, 0), 0x7u);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMT4HH, 0, 0), 0x8u);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT24, 0, 0), 0x654321u);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT16, 0, 0), 0x4321u);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT16, 8, 0), 0x8765u);

    // 8-bit pixel (0,3) and (4,0) sit in other words: bytes 41 and 32.
    HOST_GsWritePixel(0, 2, GS_PSMT8, 0, 3, 0x5A);
    HOST_GsWritePixel(0, 2, GS_PSMT8, 4, 0, 0xA5);
    EXPECT_EQ(HOST_GsLocalMemory()[41], 0x5A);
    EXPECT_EQ(HOST_GsLocalMemory()[32], 0xA5);
    // Odd columns swap which half-rows take the rotation: (0,4) is byte 96.
    HOST_GsWritePixel(0, 2, GS_PSMT8, 0, 4, 0x77);
    EXPECT_EQ(HOST_GsLocalMemory()[96], 0x77);
}

TEST(GsMemory, PartialFormatsKeepTheOtherBits)
{
    HOST_GsReset();
    HOST_GsWritePixel(0, 1, GS_PSMCT32, 3, 5, 0x11223344);
    HOST_GsWritePixel(0, 1, GS_PSMCT24, 3, 5, 0xFFAABBCC);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT32, 3, 5), 0x11AABBCCu);
    HOST_GsWritePixel(0, 1, GS_PSMT8H, 3, 5, 0x9E);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT32, 3, 5), 0x9EAABBCCu);
    HOST_GsWritePixel(0, 1, GS_PSMT4HH, 3, 5, 0x3);
    HOST_GsWritePixel(0, 1, GS_PSMT4HL, 3, 5, 0xC);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT32, 3, 5), 0x3CAABBCCu);
}

TEST(GsMemory, EveryFormatFillsOnePageWithoutAliasing)
{
    // Each pixel of one page gets a distinct value (spread over several
    // passes for the narrow formats); every value must read back, and the
    // next page must stay untouched.
    struct Case
    {
        unsigned psm, pw, ph, bits;
    } cases[] = {{GS_PSMCT32, 64, 32, 32},  {GS_PSMZ32, 64, 32, 32}, {GS_PSMCT16, 64, 64, 16},
                 {GS_PSMCT16S, 64, 64, 16}, {GS_PSMZ16, 64, 64, 16}, {GS_PSMZ16S, 64, 64, 16},
                 {GS_PSMT8, 128, 64, 8},    {GS_PSMT4, 128, 128, 4}};
    for (const Case& c : cases)
    {
        HOST_GsReset();
        const unsigned bw = c.pw / 64;
        for (unsigned shift = 0; shift < 14; shift += c.bits)
        {
            const unsigned mask = c.bits == 32 ? ~0u : (1u << c.bits) - 1;
            for (unsigned y = 0; y < c.ph; ++y)
                for (unsigned x = 0; x < c.pw; ++x)
                    HOST_GsWritePixel(0, bw, c.psm, x, y, ((y * c.pw + x) >> shift) & mask);
            int bad = 0;
            for (unsigned y = 0; y < c.ph; ++y)
                for (unsigned x = 0; x < c.pw; ++x)
                    bad += HOST_GsReadPixel(0, bw, c.psm, x, y) != (((y * c.pw + x) >> shift) & mask);
            EXPECT_EQ(bad, 0) << c.psm << " shift " << shift;
        }
        int outside = 0;
        for (unsigned i = 8192; i < 16384; ++i)
            outside += HOST_GsLocalMemory()[i] != 0;
        EXPECT_EQ(outside, 0) << c.psm;
    }
}

TEST(GsMemory, TransfersRoundTripThroughLocalMemory)
{
    HOST_GsReset();
    // A 4-bit image: low nibble first, at an offset inside the buffer.
    std::vector<unsigned char> img(16 * 8 / 2);
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<unsigned char>(i * 37 + 5);
    Upload(0x100, 2, GS_PSMT4, 40, 10, 16, 8, img.data(), static_cast<unsigned>(img.size()));
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 16; ++x)
        {
            const unsigned i = y * 16 + x;
            EXPECT_EQ(HOST_GsReadPixel(0x100, 2, GS_PSMT4, 40 + x, 10 + y), (img[i / 2] >> ((i & 1) * 4)) & 15u);
        }

    // Read it back, local to host, and also as a 24-bit image in two pieces.
    Reg(GS_BITBLTBUF, Bitbltbuf(0, 0, 0, 0x100, 2, GS_PSMT4));
    Reg(GS_TRXPOS, 40 | (10ull << 16));
    Reg(GS_TRXREG, 16 | (8ull << 32));
    Reg(GS_TRXDIR, 1);
    std::vector<unsigned char> back(img.size() + 8, 0xEE);
    EXPECT_EQ(HOST_GsReadImage(back.data(), static_cast<unsigned>(back.size())), img.size());
    EXPECT_EQ(0, std::memcmp(back.data(), img.data(), img.size()));

    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Reg(GS_BITBLTBUF, Bitbltbuf(0x200, 1, GS_PSMCT24));
    Reg(GS_TRXPOS, 0);
    Reg(GS_TRXREG, 2 | (2ull << 32));
    Reg(GS_TRXDIR, 0);
    HOST_GsWriteImage(rgb, 5);
    HOST_GsWriteImage(rgb + 5, 7);
    HOST_GsWriteImage(rgb, 12); // past the end: dropped
    EXPECT_EQ(HOST_GsReadPixel(0x200, 1, GS_PSMCT32, 0, 0), 0x030201u);
    EXPECT_EQ(HOST_GsReadPixel(0x200, 1, GS_PSMCT32, 1, 0), 0x060504u);
    EXPECT_EQ(HOST_GsReadPixel(0x200, 1, GS_PSMCT32, 0, 1), 0x090807u);
    EXPECT_EQ(HOST_GsReadPixel(0x200, 1, GS_PSMCT32, 1, 1), 0x0C0B0Au);

    // Local to local copies the rectangle.
    Reg(GS_BITBLTBUF, Bitbltbuf(0x300, 1, GS_PSMCT32, 0x200, 1, GS_PSMCT32));
    Reg(GS_TRXPOS, (5ull << 32) | (6ull << 48));
    Reg(GS_TRXREG, 2 | (2ull << 32));
    Reg(GS_TRXDIR, 2);
    EXPECT_EQ(HOST_GsReadPixel(0x300, 1, GS_PSMCT32, 6, 7), 0x0C0B0Au);
}

// An image sent in pieces of any size, pixels split between them, lands as
// when sent whole, and whole it lands pixel by pixel where the stream puts
// it: in every stored width, at an offset that crosses pages.
TEST(GsMemory, TransfersInPiecesLandAsInOne)
{
    const struct
    {
        unsigned psm, bits;
    } cases[]             = {{GS_PSMCT32, 32}, {GS_PSMZ32, 32}, {GS_PSMCT24, 24}, {GS_PSMCT16, 16},
                             {GS_PSMT8, 8},    {GS_PSMT8H, 8},  {GS_PSMT4, 4}};
    constexpr unsigned kW = 150, kH = 70, kX = 37, kY = 21;
    for (const auto& c : cases)
    {
        std::vector<unsigned char> img(kW * kH * c.bits / 8);
        for (size_t i = 0; i < img.size(); ++i)
            img[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
        std::vector<unsigned> whole;
        for (unsigned pieces : {1u, 7u})
        {
            HOST_GsReset();
            Reg(GS_BITBLTBUF, Bitbltbuf(0x400, 4, c.psm));
            Reg(GS_TRXPOS, (static_cast<u64>(kX) << 32) | (static_cast<u64>(kY) << 48));
            Reg(GS_TRXREG, kW | (static_cast<u64>(kH) << 32));
            Reg(GS_TRXDIR, 0);
            // Pieces of 1, 2, 3, 5, 8, 13 ... bytes, over and over.
            size_t at = 0;
            for (unsigned a = 1, b = 1; at < img.size(); std::swap(a, b), b += a)
            {
                const size_t n = pieces == 1 ? img.size() : std::min<size_t>(img.size() - at, a % 97 + 1);
                HOST_GsWriteImage(img.data() + at, static_cast<unsigned>(n));
                at += n;
            }
            std::vector<unsigned> got;
            for (unsigned y = 0; y < kH; ++y)
                for (unsigned x = 0; x < kW; ++x)
                    got.push_back(HOST_GsReadPixel(0x400, 4, c.psm, kX + x, kY + y));
            if (pieces == 1)
            {
                whole = got;
                // Every pixel as the stream gives it, read back through the
                // pixel-by-pixel addressing.
                int wrong = 0;
                for (size_t i = 0; i < got.size(); ++i)
                {
                    unsigned want = 0;
                    if (c.bits == 4)
                        want = (img[i / 2] >> ((i & 1) * 4)) & 15u;
                    else
                        std::memcpy(&want, img.data() + i * (c.bits / 8), c.bits / 8);
                    wrong += got[i] != want;
                }
                EXPECT_EQ(wrong, 0) << c.psm;
            }
            else
                EXPECT_EQ(got, whole) << c.psm;
        }
    }
}

// Uploads land byte for byte as the same pixels written one at a time, in
// every layout, for areas whose rows and columns start and end off the
// groups that go together (odd offsets, heights not a multiple of the rows
// stored at once, widths crossing pages, the last piece part of a pixel or
// qword), sent whole and in pieces that split row groups.
TEST(GsMemory, UploadsMatchPixelByPixelWrites)
{
    struct Case
    {
        unsigned psm, bits, bp, bw, x, y, w, h, piece; // piece 0: whole
    };
    const Case cases[] = {
        {GS_PSMCT32, 32, 0x100, 4, 0, 0, 64, 32, 0},  {GS_PSMCT32, 32, 0x100, 4, 3, 5, 61, 27, 0},
        {GS_PSMCT32, 32, 0x100, 4, 56, 30, 24, 9, 0}, {GS_PSMCT32, 32, 0x100, 4, 8, 2, 40, 7, 200},
        {GS_PSMZ32, 32, 0x100, 4, 5, 1, 77, 13, 0},   {GS_PSMCT16, 16, 0x100, 4, 0, 0, 64, 64, 0},
        {GS_PSMCT16, 16, 0x100, 4, 9, 3, 70, 11, 0},  {GS_PSMCT16, 16, 0x100, 4, 16, 62, 48, 5, 150},
        {GS_PSMCT16S, 16, 0x100, 4, 1, 2, 95, 9, 0},  {GS_PSMZ16, 16, 0x100, 4, 17, 4, 33, 6, 0},
        {GS_PSMZ16S, 16, 0x100, 4, 15, 0, 50, 66, 0}, {GS_PSMT8, 8, 0x100, 4, 0, 0, 128, 64, 0},
        {GS_PSMT8, 8, 0x100, 4, 7, 1, 150, 22, 0},    {GS_PSMT8, 8, 0x100, 4, 120, 60, 32, 11, 0},
        {GS_PSMT8, 8, 0x100, 4, 16, 4, 48, 13, 100},  {GS_PSMT8, 8, 0x100, 4, 0, 3, 3, 5, 0},
        {GS_PSMCT24, 24, 0x100, 4, 2, 3, 45, 7, 0},   {GS_PSMT8H, 8, 0x100, 4, 6, 1, 40, 9, 0},
        {GS_PSMT4, 4, 0x100, 4, 5, 3, 37, 10, 0},     {GS_PSMT4, 4, 0x100, 4, 0, 0, 128, 128, 0},
        {GS_PSMT4, 4, 0x100, 4, 6, 2, 150, 23, 0},    {GS_PSMT4, 4, 0x100, 4, 96, 124, 64, 9, 300},
        {GS_PSMT4, 4, 0x100, 32, 2016, 4, 64, 4, 0},  {GS_PSMCT32, 32, 0x100, 32, 2040, 6, 24, 4, 0},
        {GS_PSMT8, 8, 0x100, 32, 2032, 0, 32, 8, 0},  {GS_PSMCT16, 16, 0x3FE0, 1, 0, 0, 64, 70, 0},
    };
    const unsigned char* mem = HOST_GsLocalMemory();
    for (const Case& c : cases)
    {
        const size_t               bytes = (static_cast<size_t>(c.w) * c.h * c.bits + 7) / 8;
        std::vector<unsigned char> img(bytes);
        for (size_t i = 0; i < img.size(); ++i)
            img[i] = static_cast<unsigned char>((i * 2654435761u) >> 11);

        HOST_GsReset();
        for (unsigned i = 0; i < 1024; ++i) // the bytes around the area keep their value
            std::memset(HOST_GsLocalMemory() + i * 4096, static_cast<int>(i * 7 + 1), 4096);
        std::vector<unsigned char> before(mem, mem + (4u << 20));
        const auto                 upload = [&]
        {
            Reg(GS_BITBLTBUF, Bitbltbuf(c.bp, c.bw, c.psm));
            Reg(GS_TRXPOS, (static_cast<u64>(c.x) << 32) | (static_cast<u64>(c.y) << 48));
            Reg(GS_TRXREG, c.w | (static_cast<u64>(c.h) << 32));
            Reg(GS_TRXDIR, 0);
            for (size_t at = 0; at < img.size();)
            {
                const size_t n = c.piece ? std::min<size_t>(c.piece, img.size() - at) : img.size();
                HOST_GsWriteImage(img.data() + at, static_cast<unsigned>(n));
                at += n;
            }
        };
        // A run that draws nothing takes uploads without storing them.
        HOST_GsSetDrawing(false);
        upload();
        HOST_GsSetDrawing(true);
        EXPECT_EQ(std::memcmp(mem, before.data(), before.size()), 0) << "psm " << c.psm << " stored undrawn";
        upload();
        std::vector<unsigned char> uploaded(HOST_GsLocalMemory(), HOST_GsLocalMemory() + (4u << 20));

        std::memcpy(HOST_GsLocalMemory(), before.data(), before.size());
        for (unsigned i = 0; i < c.w * c.h; ++i)
        {
            unsigned v = 0;
            if (c.bits == 4)
                v = (img[i / 2] >> ((i & 1) * 4)) & 15u;
            else
                std::memcpy(&v, img.data() + static_cast<size_t>(i) * (c.bits / 8), c.bits / 8);
            HOST_GsWritePixel(c.bp, c.bw, c.psm, c.x + i % c.w, c.y + i / c.w, v);
        }
        size_t wrong = 0, first = 0;
        if (std::memcmp(uploaded.data(), mem, uploaded.size()) != 0)
            for (size_t i = 0; i < uploaded.size(); ++i)
                if (uploaded[i] != mem[i] && !wrong++)
                    first = i;
        EXPECT_EQ(wrong, 0u) << "psm " << c.psm << " at " << c.x << "," << c.y << " " << c.w << "x" << c.h
                             << ": first byte " << first;
    }
}

// The texture cache trusts the page write marks: every write path must
// mark each page its pixels land in (a page missed leaves a stale decoded
// texture), and no page beyond those its area reaches (bar the next one
// for a base inside a page, where the area's page spreads onto two, a
// pixel more to the right and below for drawing, and what a triangle's
// bounding box reaches or an area wrapping round marks).
TEST(GsMemory, WriteMarksCoverThePagesTheirPixelsLandIn)
{
    enum Kind
    {
        kUpload,
        kCopy,  // local to local, from a copy of the area uploaded at 0x3000
        kPixel, // one pixel
        kSprite,
        kTriangle,
        kDepth, // a sprite writing depth into the buffer, its colour to page 0
    };
    struct Case
    {
        Kind     kind;
        unsigned psm, bp, bw, x, y, w, h;
        bool     loose; // more pages may be marked than hold pixels
    };
    const Case cases[] = {
        {kUpload, GS_PSMCT32, 0x400, 4, 0, 0, 64, 32, false},
        {kUpload, GS_PSMCT32, 0x400, 4, 60, 30, 10, 5, false},
        {kUpload, GS_PSMCT32, 0x404, 2, 3, 2, 90, 40, false},
        {kUpload, GS_PSMCT32, 0x41F, 1, 0, 0, 64, 32, false}, // one page's worth over two
        {kUpload, GS_PSMCT24, 0x400, 4, 63, 0, 2, 70, false},
        {kUpload, GS_PSMCT16, 0x400, 4, 1, 60, 130, 8, false},
        {kUpload, GS_PSMCT16S, 0x420, 2, 0, 0, 128, 128, false},
        {kUpload, GS_PSMT8, 0x400, 4, 120, 60, 20, 10, false},
        {kUpload, GS_PSMT8, 0x410, 2, 0, 0, 16, 16, false},
        {kUpload, GS_PSMT4, 0x400, 4, 0, 120, 256, 16, false},
        {kUpload, GS_PSMT4, 0x408, 2, 100, 0, 40, 200, false},
        {kUpload, GS_PSMT8H, 0x400, 4, 50, 20, 30, 30, false},
        {kUpload, GS_PSMT4HL, 0x400, 4, 0, 31, 64, 2, false},
        {kUpload, GS_PSMT4HH, 0x400, 1, 0, 0, 64, 64, false},
        {kUpload, GS_PSMZ32, 0x400, 4, 5, 5, 100, 50, false},
        {kUpload, GS_PSMZ16S, 0x400, 4, 60, 60, 10, 10, false},
        {kUpload, GS_PSMCT32, 0x400, 32, 2040, 0, 16, 4, true}, // wraps past x 2047
        {kCopy, GS_PSMCT32, 0x400, 4, 30, 20, 70, 30, false},
        {kCopy, GS_PSMCT16, 0x408, 2, 0, 50, 100, 30, false},
        {kCopy, GS_PSMT8, 0x400, 4, 100, 0, 60, 100, false},
        {kCopy, GS_PSMT4, 0x400, 4, 0, 0, 130, 130, false},
        {kPixel, GS_PSMCT32, 0x400, 4, 200, 40, 1, 1, false},
        {kPixel, GS_PSMT4, 0x40A, 1, 127, 127, 1, 1, false},
        {kPixel, GS_PSMZ16, 0x400, 2, 65, 64, 1, 1, false},
        {kSprite, GS_PSMCT32, 0x400, 4, 10, 10, 100, 40, false},
        {kSprite, GS_PSMCT24, 0x400, 2, 64, 32, 64, 32, false},
        {kSprite, GS_PSMCT16, 0x400, 4, 0, 63, 200, 2, false},
        {kSprite, GS_PSMCT16S, 0x440, 3, 100, 0, 30, 130, false},
        {kTriangle, GS_PSMCT32, 0x400, 4, 0, 0, 200, 100, true},
        {kDepth, GS_PSMZ32, 0x400, 4, 20, 20, 80, 50, false},
        {kDepth, GS_PSMZ24, 0x400, 4, 60, 30, 10, 10, false},
        {kDepth, GS_PSMZ16, 0x400, 4, 0, 0, 128, 64, false},
        {kDepth, GS_PSMZ16S, 0x420, 4, 70, 10, 60, 60, false},
    };
    const auto bytesOf = [](const Case& c)
    {
        const unsigned bits = c.psm == GS_PSMT4 || c.psm == GS_PSMT4HL || c.psm == GS_PSMT4HH ? 4
                              : c.psm == GS_PSMT8 || c.psm == GS_PSMT8H                       ? 8
                              : c.psm == GS_PSMCT24 || c.psm == GS_PSMZ24                     ? 24
                              : (c.psm & 2) != 0                                              ? 16
                                                                                              : 32;
        return (static_cast<size_t>(c.w) * c.h * bits + 7) / 8;
    };
    const uint8_t* const mem = gs::Mem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " psm " << c.psm << " bp " << c.bp << " at " << c.x
                                        << "," << c.y << " " << c.w << "x" << c.h);
        HOST_GsReset();
        const std::vector<unsigned char> ones(bytesOf(c), 0xFF);
        if (c.kind == kCopy)
            Upload(0x3000, c.bw, c.psm, c.x, c.y, c.w, c.h, ones.data(), static_cast<unsigned>(ones.size()));
        if (c.kind >= kSprite)
        {
            const bool depth = c.kind == kDepth;
            Reg(GS_FRAME_1, depth ? Frame(0, c.bw, GS_PSMCT32) : Frame(c.bp / 32, c.bw, c.psm));
            Reg(GS_ZBUF_1, depth ? Zbuf(c.bp / 32, c.psm & 15, false) : Zbuf(0, 0, true));
            Reg(GS_XYOFFSET_1, 0);
            Reg(GS_SCISSOR_1, Scissor(0, 2047, 0, 2047));
            Reg(GS_TEST_1, TestReg(0, 1, 0, 0, 0, 0, 1));
            Reg(GS_PRMODECONT, 1);
        }
        HOST_GsReadPixel(0, 1, GS_PSMCT32, 0, 0); // drawn
        const std::vector<uint8_t> before(mem, mem + gs::kMemBytes);
        std::vector<uint32_t>      gens(gs::g_pageGen, gs::g_pageGen + gs::kPages);
        const double               x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
        switch (c.kind)
        {
        case kUpload:
            Upload(c.bp, c.bw, c.psm, c.x, c.y, c.w, c.h, ones.data(), static_cast<unsigned>(ones.size()));
            break;
        case kCopy:
            Reg(GS_BITBLTBUF, Bitbltbuf(c.bp, c.bw, c.psm, 0x3000, c.bw, c.psm));
            Reg(GS_TRXPOS,
                c.x | (static_cast<u64>(c.y) << 16) | (static_cast<u64>(c.x) << 32) | (static_cast<u64>(c.y) << 48));
            Reg(GS_TRXREG, c.w | (static_cast<u64>(c.h) << 32));
            Reg(GS_TRXDIR, 2);
            break;
        case kPixel:
            HOST_GsWritePixel(c.bp, c.bw, c.psm, c.x, c.y, 0xFFFFFFFF);
            break;
        case kSprite:
        case kDepth:
            Reg(GS_PRIM, kPrimSprite);
            Reg(GS_RGBAQ, 0xFFFFFFFF);
            Reg(GS_XYZ2, Xyz(x0, y0, 0x1234));
            Reg(GS_XYZ2, Xyz(x1, y1, 0x1234));
            break;
        case kTriangle:
            Reg(GS_PRIM, kPrimTri);
            Reg(GS_RGBAQ, 0xFFFFFFFF);
            Reg(GS_XYZ2, Xyz(x0, y0));
            Reg(GS_XYZ2, Xyz(x1, y0));
            Reg(GS_XYZ2, Xyz(x0, y1));
            break;
        }
        HOST_GsReadPixel(0, 1, GS_PSMCT32, 0, 0);
        // Drawing marks the pixels to its right and bottom edges too.
        bool       reach[gs::kPages] = {};
        const auto reaches           = [&](unsigned psm, unsigned bp, unsigned grow)
        {
            const gs::Format& f = gs::FormatOf(psm);
            for (unsigned y = c.y; y < c.y + c.h + grow; ++y)
                for (unsigned x = c.x; x < c.x + c.w + grow; ++x)
                    reach[gs::PixelOffset(f, bp, c.bw, x & 2047, y & 2047) / gs::UnitsPerPage(f.store)] = true;
        };
        reaches(c.psm, c.bp, c.kind >= kSprite ? 1 : 0);
        if (c.kind == kDepth)
            reaches(GS_PSMCT32, 0, 1);
        std::vector<unsigned> missed, extra;
        bool                  landed[gs::kPages];
        for (unsigned p = 0; p < gs::kPages; ++p)
            landed[p] = std::memcmp(before.data() + p * gs::kPageBytes, mem + p * gs::kPageBytes, gs::kPageBytes) != 0;
        for (unsigned p = 0; p < gs::kPages; ++p)
        {
            const bool marked = gs::g_pageGen[p] != gens[p];
            EXPECT_GE(gs::g_groupGen[p / gs::kGroupPages], gs::g_pageGen[p]) << "page " << p;
            const bool spread = (c.bp & 31) && ((p > 0 && reach[p - 1]) || (p + 1 < gs::kPages && reach[p + 1]));
            if (landed[p] && !marked)
                missed.push_back(p);
            else if (marked && !reach[p] && !c.loose && !spread)
                extra.push_back(p);
        }
        EXPECT_NE(std::count(landed, landed + gs::kPages, true), 0);
        EXPECT_EQ(missed, std::vector<unsigned>{});
        EXPECT_EQ(extra, std::vector<unsigned>{});
    }
}
