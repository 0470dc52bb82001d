/*
 * Turns pixel positions into offsets in the GS's local memory and keeps a record of which pages
 * were written. Tables filled once at start-up give each pixel's place within its page; FormatOf
 * picks a format's table and page shape, and PixelOffset adds the buffer's base and page.
 * ReadPixel and WritePixel go through that path one pixel at a time. The marking functions draw
 * numbers from one rising counter and stamp them on pages and page groups, so a reader that kept
 * an earlier number can tell that a page has changed since.
 */
#include "host/machine/gs_memory.h"

#include "host/gs.h"

#include <cstdlib>
#include <cstring>

namespace gs
{
namespace
{

// Block numbers inside a page, [block row][block column].
const uint8_t kBlocks32[4][8]   = {{0, 1, 4, 5, 16, 17, 20, 21},
                                   {2, 3, 6, 7, 18, 19, 22, 23},
                                   {8, 9, 12, 13, 24, 25, 28, 29},
                                   {10, 11, 14, 15, 26, 27, 30, 31}};
const uint8_t kBlocksZ32[4][8]  = {{24, 25, 28, 29, 8, 9, 12, 13},
                                   {26, 27, 30, 31, 10, 11, 14, 15},
                                   {16, 17, 20, 21, 0, 1, 4, 5},
                                   {18, 19, 22, 23, 2, 3, 6, 7}};
const uint8_t kBlocks16[8][4]   = {{0, 2, 8, 10},    {1, 3, 9, 11},    {4, 6, 12, 14},   {5, 7, 13, 15},
                                   {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31}};
const uint8_t kBlocks16S[8][4]  = {{0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26},  {9, 11, 25, 27},
                                   {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31}};
const uint8_t kBlocksZ16[8][4]  = {{24, 26, 16, 18}, {25, 27, 17, 19}, {28, 30, 20, 22}, {29, 31, 21, 23},
                                   {8, 10, 0, 2},    {9, 11, 1, 3},    {12, 14, 4, 6},   {13, 15, 5, 7}};
const uint8_t kBlocksZ16S[8][4] = {{24, 26, 8, 10},  {25, 27, 9, 11},  {16, 18, 0, 2}, {17, 19, 1, 3},
                                   {28, 30, 12, 14}, {29, 31, 13, 15}, {20, 22, 4, 6}, {21, 23, 5, 7}};

// Word of a 32-bit column (8 x 2 pixels) holding pixel (x, y).
inline uint32_t ColumnWord(uint32_t x, uint32_t y) { return (x & 1) | ((y & 1) << 1) | (((x >> 1) & 3) << 2); }

uint32_t g_table32[32 * 64], g_tableZ32[32 * 64];
uint32_t g_table16[64 * 64], g_table16S[64 * 64], g_tableZ16[64 * 64], g_tableZ16S[64 * 64];
uint32_t g_table8[64 * 128], g_table4[128 * 128];

// Offsets count words: 64 to a block of 8 x 8 pixels, 16 to each two-row column in it. Pixel (9,
// 3) lies in block 1, column 1, word 3 of that column, so its entry is 64 + 16 + 3 = 83.
void Build32(uint32_t* t, const uint8_t (*blocks)[8])
{
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            t[y * 64 + x] = blocks[y >> 3][x >> 3] * 64u + ((y >> 1) & 3) * 16 + ColumnWord(x, y);
}

// Offsets count halfwords, 128 to a block of 16 x 8 pixels. Pixels eight apart in a block share a
// word, the right one in its high half: (0, 0) gets 0 and (8, 0) gets 1.
void Build16(uint32_t* t, const uint8_t (*blocks)[4])
{
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            t[y * 64 + x] =
                blocks[y >> 3][x >> 4] * 128u + ((y >> 1) & 3) * 32 + ColumnWord(x & 7, y) * 2 + ((x >> 3) & 1);
}

// 8 and 4-bit columns hold 4 rows; rows 0-1 take the low byte (nibble) of
// each pair and rows 2-3 the high one, and every other column row pair sees
// its half-row order swapped.
uint32_t IndexedColumn(uint32_t x, uint32_t y, uint32_t subBits)
{
    const uint32_t r = y & 3, column = (y >> 2) & 3;
    uint32_t       xx = x & 7;
    // Swapping the half-rows moves a pixel four columns within its group of eight. With 8-bit
    // pixels, (0, 2) has r = 2 in column 0, so xx becomes 4, its word is 8 and its byte 8 * 4 + 1
    // = 33.
    if (((r >> 1) ^ (column & 1)) != 0)
        xx ^= 4;
    const uint32_t perWord = 32 / subBits;
    const uint32_t sub     = ((x >> 3) & (perWord / 2 - 1)) * 2 + (r >> 1);
    return column * 16 * perWord + ColumnWord(xx, r) * perWord + sub;
}

// The tables hold zeros until this constructor runs during static initialisation, so no other
// unit's static initialiser may count on them.
struct Init
{
    Init()
    {
        Build32(g_table32, kBlocks32);
        Build32(g_tableZ32, kBlocksZ32);
        Build16(g_table16, kBlocks16);
        Build16(g_table16S, kBlocks16S);
        Build16(g_tableZ16, kBlocksZ16);
        Build16(g_tableZ16S, kBlocksZ16S);
        // An 8-bit block is 16 x 16 pixels, so its page has the same 4 x 8 grid of blocks as a
        // 32-bit one; 4-bit blocks, 32 x 16, likewise share the 16-bit grid.
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 128; ++x)
                g_table8[y * 128 + x] = kBlocks32[y >> 4][x >> 4] * 256u + IndexedColumn(x, y, 8);
        for (uint32_t y = 0; y < 128; ++y)
            for (uint32_t x = 0; x < 128; ++x)
                g_table4[y * 128 + x] = kBlocks16[y >> 4][x >> 5] * 512u + IndexedColumn(x, y, 4);
    }
} g_init;

const Format kCT32{Store::Bits32, 6, 5, g_table32, true};
const Format kCT24{Store::Bits24, 6, 5, g_table32, true};
const Format kCT16{Store::Bits16, 6, 6, g_table16, true};
const Format kCT16S{Store::Bits16, 6, 6, g_table16S, true};
const Format kT8{Store::Bits8, 7, 6, g_table8, true};
const Format kT4{Store::Bits4, 7, 7, g_table4, true};
// These three live in the upper byte of 32-bit words, so they use that layout's table and page
// size and differ only in the bits they take.
const Format kT8H{Store::High8, 6, 5, g_table32, true};
const Format kT4HL{Store::High4L, 6, 5, g_table32, true};
const Format kT4HH{Store::High4H, 6, 5, g_table32, true};
const Format kZ32{Store::Bits32, 6, 5, g_tableZ32, true};
const Format kZ24{Store::Bits24, 6, 5, g_tableZ32, true};
const Format kZ16{Store::Bits16, 6, 6, g_tableZ16, true};
const Format kZ16S{Store::Bits16, 6, 6, g_tableZ16S, true};
const Format kInvalid{Store::Bits32, 6, 5, g_table32, false};

} // namespace

// Whole cache lines: the drawing loops load and store 64-byte lines.
uint8_t* const g_localMem = []
{
    // aligned_alloc wants a size that is a multiple of the alignment, which 4 MiB is of 64.
    void* p = std::aligned_alloc(64, kMemBytes);
    if (p)
        std::memset(p, 0, kMemBytes);
    return static_cast<uint8_t*>(p);
}();

const Format& FormatOf(unsigned psm)
{
    switch (psm)
    {
    case GS_PSMCT32:
        return kCT32;
    case GS_PSMCT24:
        return kCT24;
    case GS_PSMCT16:
        return kCT16;
    case GS_PSMCT16S:
        return kCT16S;
    case GS_PSMT8:
        return kT8;
    case GS_PSMT4:
        return kT4;
    case GS_PSMT8H:
        return kT8H;
    case GS_PSMT4HL:
        return kT4HL;
    case GS_PSMT4HH:
        return kT4HH;
    case GS_PSMZ32:
        return kZ32;
    case GS_PSMZ24:
        return kZ24;
    case GS_PSMZ16:
        return kZ16;
    case GS_PSMZ16S:
        return kZ16S;
    // An unknown format still gets a usable table and page shape, with valid false to tell it
    // apart.
    default:
        return kInvalid;
    }
}

uint32_t ReadPixel(unsigned psm, unsigned bp, unsigned bw, unsigned x, unsigned y)
{
    const Format& f = FormatOf(psm);
    // Coordinates wrap at 2048, and PixelOffset wraps the result at the end of memory.
    return ReadUnit(f.store, PixelOffset(f, bp, bw, x & 2047, y & 2047));
}

uint32_t g_pageGen[kPages];
uint32_t g_groupGen[kPages / kGroupPages];
uint32_t g_writeGen = 1;

// Leaves g_uploadGen alone, so the pages stop counting as last written by an upload; MarkPages
// copies the stamps over when an upload is the cause.
void MarkAll()
{
    ++g_writeGen;
    for (uint32_t& g : g_pageGen)
        g = g_writeGen;
    for (uint32_t& g : g_groupGen)
        g = g_writeGen;
}

namespace
{

// Marks the pages under pixels [x0, x1) x [y0, y1) with one new generation,
// as an upload's too when `upload`.
void MarkPages(unsigned psm, uint32_t bp, uint32_t bw, int x0, int y0, int x1, int y1, bool upload)
{
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    if (x1 > 2048 || y1 > 2048)
    {
        MarkAll(); // the area wraps round
        if (upload)
            std::memcpy(g_uploadGen, g_pageGen, sizeof g_pageGen);
        return;
    }
    // An empty area takes no generation. It must leave here, before x1 - 1 and y1 - 1 are turned
    // unsigned.
    if (x0 >= x1 || y0 >= y1)
        return;
    const Format&  f     = FormatOf(psm);
    const uint32_t cols  = PageColumns(f, bw);
    const uint32_t gen   = ++g_writeGen;
    // For example, bp 40 in a 32-bit format with bw 10 starts inside page 1. Pixels [60, 70) x [0,
    // 40) cover page columns 0-1 and page rows 0-1, so pages 1-3 and 11-13 are marked, the last of
    // each run because of the split.
    const uint32_t split = (bp & 31) != 0 ? 1 : 0; // a base inside a page spreads onto the next
    const uint32_t px0 = static_cast<uint32_t>(x0) >> f.pageWShift, px1 = static_cast<uint32_t>(x1 - 1) >> f.pageWShift;
    const uint32_t py0 = static_cast<uint32_t>(y0) >> f.pageHShift, py1 = static_cast<uint32_t>(y1 - 1) >> f.pageHShift;
    for (uint32_t py = py0; py <= py1; ++py)
    {
        const uint32_t row = bp / 32 + py * cols;
        for (uint32_t page = row + px0; page <= row + px1 + split; ++page)
        {
            const uint32_t p            = page & (kPages - 1);
            g_pageGen[p]                = gen;
            // The counter only rises, so short of its wrapping the latest stamp is also the
            // group's newest.
            g_groupGen[p / kGroupPages] = gen;
            if (upload)
                g_uploadGen[p] = gen;
        }
    }
}

} // namespace

void MarkRect(unsigned psm, uint32_t bp, uint32_t bw, int x0, int y0, int x1, int y1)
{
    MarkPages(psm, bp, bw, x0, y0, x1, y1, false);
}

uint32_t g_uploadGen[kPages];

void MarkUpload(unsigned psm, uint32_t bp, uint32_t bw, int x0, int y0, int x1, int y1)
{
    MarkPages(psm, bp, bw, x0, y0, x1, y1, true);
}

void WritePixel(unsigned psm, unsigned bp, unsigned bw, unsigned x, unsigned y, uint32_t value)
{
    const Format& f = FormatOf(psm);
    // The wrapped coordinates end at 2048 at most, so a single pixel never sets off MarkAll. Each
    // call takes a generation of its own.
    MarkRect(psm, bp, bw, static_cast<int>(x & 2047), static_cast<int>(y & 2047), static_cast<int>(x & 2047) + 1,
             static_cast<int>(y & 2047) + 1);
    WriteUnit(f.store, PixelOffset(f, bp, bw, x & 2047, y & 2047), value);
}

} // namespace gs
