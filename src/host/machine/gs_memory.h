// GS local memory: 4 MiB in 8 KiB pages of 32 blocks of 256 bytes. Each
// pixel format lays its pixels out differently inside a page; the tables
// here map a pixel's position in a page to its offset, so buffers written in
// one format and read in another see what the console sees.
#pragma once

#include <cstdint>

namespace gs
{

constexpr unsigned kMemBytes   = 4u << 20;
constexpr unsigned kPageBytes  = 8192;
constexpr unsigned kBlockBytes = 256;

// How a format stores its pixels.
enum class Store : uint8_t
{
    Bits32, // whole word
    Bits24, // low 24 bits of a word (upper byte kept)
    Bits16, // halfword
    Bits8,  // byte
    Bits4,  // nibble
    High8,  // bits 24-31 of a 32-bit word
    High4L, // bits 24-27
    High4H, // bits 28-31
};

struct Format
{
    Store           store;
    uint8_t         pageWShift, pageHShift; // page size in pixels (log2)
    const uint32_t* pageTable;              // [y % pageH][x % pageW] -> offset within the page, in storage units
    bool            valid;
};

const Format& FormatOf(unsigned psm);

extern uint8_t* const g_localMem;
inline uint8_t*       Mem() { return g_localMem; }

// Storage-unit offset (word, halfword, byte or nibble index into local
// memory) of pixel (x, y) of a buffer at block bp with width bw (x 64 pixels).
inline uint32_t PageColumns(const Format& f, unsigned bw)
{
    // 8 and 4-bit pages are 128 pixels wide; bw counts 64-pixel units.
    unsigned n = f.pageWShift == 7 ? bw >> 1 : bw;
    return n ? n : 1;
}

// Units per page and per block, by storage size.
inline uint32_t UnitsPerPage(Store s)
{
    switch (s)
    {
    case Store::Bits16:
        return kPageBytes / 2;
    case Store::Bits8:
        return kPageBytes;
    case Store::Bits4:
        return kPageBytes * 2;
    default:
        return kPageBytes / 4;
    }
}

inline uint32_t UnitsPerBlock(Store s) { return UnitsPerPage(s) / 32; }

inline uint32_t UnitMask(Store s) { return UnitsPerPage(s) * 512 - 1; }

inline uint32_t PixelOffset(const Format& f, unsigned bp, unsigned bw, unsigned x, unsigned y)
{
    const uint32_t pw = 1u << f.pageWShift, ph = 1u << f.pageHShift;
    const uint32_t page = (y >> f.pageHShift) * PageColumns(f, bw) + (x >> f.pageWShift);
    const uint32_t off  = f.pageTable[((y & (ph - 1)) << f.pageWShift) + (x & (pw - 1))];
    return (bp * UnitsPerBlock(f.store) + page * UnitsPerPage(f.store) + off) & UnitMask(f.store);
}

// floor() without the C library's call; values outside +-2^30 are clamped.
inline int32_t FastFloor(double v)
{
    if (!(v >= -1073741824.0 && v <= 1073741824.0)) // NaN too
        v = v > 0 ? 1073741824.0 : -1073741824.0;
    const int32_t i = static_cast<int32_t>(v);
    return i - (v < static_cast<double>(i) ? 1 : 0);
}

inline int32_t FastFloor(float v)
{
    if (!(v >= -1073741824.0f && v <= 1073741824.0f))
        v = v > 0 ? 1073741824.0f : -1073741824.0f;
    const int32_t i = static_cast<int32_t>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}

// A unit of local memory at M (the live memory or a copy of it).
inline uint32_t ReadUnitIn(const uint8_t* m, Store s, uint32_t o)
{
    switch (s)
    {
    case Store::Bits32:
        return reinterpret_cast<const uint32_t*>(m)[o];
    case Store::Bits24:
        return reinterpret_cast<const uint32_t*>(m)[o] & 0xFFFFFF;
    case Store::Bits16:
        return reinterpret_cast<const uint16_t*>(m)[o];
    case Store::Bits8:
        return m[o];
    case Store::Bits4:
        return (m[o >> 1] >> ((o & 1) * 4)) & 15;
    case Store::High8:
        return m[o * 4 + 3];
    case Store::High4L:
        return m[o * 4 + 3] & 15;
    case Store::High4H:
        return m[o * 4 + 3] >> 4;
    }
    return 0;
}

inline uint32_t ReadUnit(Store s, uint32_t o) { return ReadUnitIn(g_localMem, s, o); }

inline void WriteUnit(Store s, uint32_t o, uint32_t v)
{
    uint8_t* m = g_localMem;
    switch (s)
    {
    case Store::Bits32:
        reinterpret_cast<uint32_t*>(m)[o] = v;
        break;
    case Store::Bits24:
    {
        uint32_t& w = reinterpret_cast<uint32_t*>(m)[o];
        w           = (w & 0xFF000000u) | (v & 0xFFFFFF);
        break;
    }
    case Store::Bits16:
        reinterpret_cast<uint16_t*>(m)[o] = static_cast<uint16_t>(v);
        break;
    case Store::Bits8:
        m[o] = static_cast<uint8_t>(v);
        break;
    case Store::Bits4:
    {
        uint8_t&       b     = m[o >> 1];
        const unsigned shift = (o & 1) * 4;
        b                    = static_cast<uint8_t>((b & ~(15u << shift)) | ((v & 15) << shift));
        break;
    }
    case Store::High8:
        m[o * 4 + 3] = static_cast<uint8_t>(v);
        break;
    case Store::High4L:
        m[o * 4 + 3] = static_cast<uint8_t>((m[o * 4 + 3] & 0xF0) | (v & 15));
        break;
    case Store::High4H:
        m[o * 4 + 3] = static_cast<uint8_t>((m[o * 4 + 3] & 0x0F) | ((v & 15) << 4));
        break;
    }
}

// Write generations per page, so decoded textures know when their pages
// changed. Every write path marks what it touches, one generation a call
// (a level decoded before it sees each of its pages as written).
constexpr unsigned kPages = 512;
extern uint32_t    g_pageGen[kPages];
extern uint32_t    g_writeGen;
// Each group of pages carries the newest generation of its pages.
constexpr unsigned kGroupPages = kPages / 64;
extern uint32_t    g_groupGen[kPages / kGroupPages];
void               MarkAll();
// Marks the pages under pixels [x0, x1) x [y0, y1) of a buffer.
void MarkRect(unsigned psm, uint32_t bp, uint32_t bw, int x0, int y0, int x1, int y1);
// MarkRect for an image upload: the pages it marks remember that an upload
// wrote them last (g_uploadGen[p] == g_pageGen[p]), so that a texture sent
// again into one place may find its old decode by its bytes.
extern uint32_t g_uploadGen[kPages];
void            MarkUpload(unsigned psm, uint32_t bp, uint32_t bw, int x0, int y0, int x1, int y1);

uint32_t ReadPixel(unsigned psm, unsigned bp, unsigned bw, unsigned x, unsigned y);
void     WritePixel(unsigned psm, unsigned bp, unsigned bw, unsigned x, unsigned y, uint32_t value);

} // namespace gs
