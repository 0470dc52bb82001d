// Image transfers between host and local memory, and inside local memory.
#include "host/gs.h"
#include "host/machine/gs_memory.h"
#include "host/machine/gs_state.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace gs
{
namespace
{

// Bits each pixel takes in the transfer stream.
unsigned StreamBits(unsigned psm)
{
    switch (FormatOf(psm).store)
    {
    case Store::Bits32:
        return 32;
    case Store::Bits24:
        return 24;
    case Store::Bits16:
        return 16;
    case Store::Bits8:
    case Store::High8:
        return 8;
    default:
        return 4;
    }
}

void LocalToLocal()
{
    State&         s   = S();
    const uint64_t blt = s.regs[GS_BITBLTBUF], pos = s.regs[GS_TRXPOS], reg = s.regs[GS_TRXREG];
    const unsigned sbp = Bits(blt, 0, 14), sbw = Bits(blt, 16, 6), spsm = Bits(blt, 24, 6);
    const unsigned dbp = Bits(blt, 32, 14), dbw = Bits(blt, 48, 6), dpsm = Bits(blt, 56, 6);
    const unsigned sx = Bits(pos, 0, 11), sy = Bits(pos, 16, 11), dx = Bits(pos, 32, 11), dy = Bits(pos, 48, 11);
    const unsigned w = Bits(reg, 0, 12), h = Bits(reg, 32, 12);
    // Read the whole area first, so overlapping copies behave as a move.
    host::vector<uint32_t> tmp(static_cast<size_t>(w) * h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            tmp[y * w + x] = ReadPixel(spsm, sbp, sbw, sx + x, sy + y);
    // One mark for the whole area, not one a pixel.
    MarkRect(dpsm, dbp, dbw, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dx + w),
             static_cast<int>(dy + h));
    const Format& f = FormatOf(dpsm);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            WriteUnit(f.store, PixelOffset(f, dbp, dbw, (dx + x) & 2047, (dy + y) & 2047), tmp[y * w + x]);
}

// Moves the cursor on by one pixel; false once the area is done.
bool Advance(Transfer& t)
{
    if (++t.x >= t.w)
    {
        t.x = 0;
        ++t.y;
    }
    return t.y < t.h;
}

// Bytes a whole pixel of the stream takes, by storage.
constexpr unsigned StreamBytes(Store s)
{
    return s == Store::Bits32 ? 4 : s == Store::Bits24 ? 3 : s == Store::Bits16 ? 2 : 1;
}

// Stores one pixel of the stream at a storage-unit offset. The pixel's size
// is fixed by the storage, so the copy is a single load.
template <Store kStore> inline void PutUnit(uint8_t* m, uint32_t o, const uint8_t* src)
{
    if constexpr (kStore == Store::Bits32)
        std::memcpy(m + o * 4, src, 4);
    else if constexpr (kStore == Store::Bits24)
    {
        uint32_t v = 0, w = 0;
        std::memcpy(&v, src, 3);
        std::memcpy(&w, m + o * 4, 4);
        w = (w & 0xFF000000u) | v;
        std::memcpy(m + o * 4, &w, 4);
    }
    else if constexpr (kStore == Store::Bits16)
        std::memcpy(m + o * 2, src, 2);
    else if constexpr (kStore == Store::Bits8)
        m[o] = *src;
    else
        m[o * 4 + 3] = *src;
}

// Whether a 32-bit layout keeps the eight pixels of a row from each
// multiple of 8 at one even start plus 0, 1, 4, 5, 8, 9, 12 and 13 words:
// the eight then go as four pairs. True of the console's 32-bit layouts;
// worked out once for each.
bool Lined32(const Format& f)
{
    static const struct Known
    {
        const uint32_t* table[2];
        bool            lined[2];
        Known()
        {
            static constexpr uint32_t kOff[8]  = {0, 1, 4, 5, 8, 9, 12, 13};
            static constexpr unsigned kPsms[2] = {0x00, 0x30}; // CT32, Z32
            for (int i = 0; i < 2; ++i)
            {
                const Format& g = FormatOf(kPsms[i]);
                table[i]        = g.pageTable;
                bool ok         = g.store == Store::Bits32 && g.pageWShift >= 3;
                for (uint32_t y = 0; ok && y < (1u << g.pageHShift); ++y)
                    for (uint32_t x = 0; ok && x < (1u << g.pageWShift); x += 8)
                    {
                        const uint32_t* t = g.pageTable + (y << g.pageWShift) + x;
                        ok                = t[0] % 16 <= 2;
                        for (int j = 1; ok && j < 8; ++j)
                            ok = t[j] == t[0] + kOff[j];
                    }
                lined[i] = ok;
            }
        }
    } known;
    for (int i = 0; i < 2; ++i)
        if (known.table[i] == f.pageTable)
            return known.lined[i];
    return false;
}

// Rows stored together: in the 32 and 16-bit layouts two rows of a block's
// column (8 or 16 pixels from a multiple of the same), in the 8-bit layout
// four (16 pixels), fill one 64-byte line, always in the same order. The
// rows arrive `stride` bytes apart in the stream; `odd` says the 8-bit
// column is an odd one of its block, whose first two rows take each row's
// halves the other way round.
// Stores the line's four 16-byte quarters: the low then high halves of
// (a0, b0), then of (a1, b1).
inline void PutHalves(uint8_t* line, __m128i a0, __m128i b0, __m128i a1, __m128i b1)
{
    __m128i* o = reinterpret_cast<__m128i*>(line);
    _mm_store_si128(o + 0, _mm_unpacklo_epi64(a0, b0));
    _mm_store_si128(o + 1, _mm_unpackhi_epi64(a0, b0));
    _mm_store_si128(o + 2, _mm_unpacklo_epi64(a1, b1));
    _mm_store_si128(o + 3, _mm_unpackhi_epi64(a1, b1));
}

template <Store kStore> struct Lines;

template <> struct Lines<Store::Bits32>
{
    static constexpr unsigned kRows = 2, kCols = 8;
    static void               Put(uint8_t* line, const uint8_t* src, size_t stride, bool)
    {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride + 16));
        PutHalves(line, a0, b0, a1, b1);
    }
};

template <> struct Lines<Store::Bits16>
{
    static constexpr unsigned kRows = 2, kCols = 16;
    static void               Put(uint8_t* line, const uint8_t* src, size_t stride, bool)
    {
        // Pixel x and x + 8 share a word; then words go as in 32 bits.
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride + 16));
        const __m128i a0 = _mm_unpacklo_epi16(r0, r1), a1 = _mm_unpackhi_epi16(r0, r1);
        const __m128i b0 = _mm_unpacklo_epi16(s0, s1), b1 = _mm_unpackhi_epi16(s0, s1);
        PutHalves(line, a0, b0, a1, b1);
    }
};

template <> struct Lines<Store::Bits8>
{
    static constexpr unsigned kRows = 4, kCols = 16;
    static void               Put(uint8_t* line, const uint8_t* src, size_t stride, bool odd)
    {
        __m128i r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * stride));
        // The rows whose halves go the other way: pixel x takes x ^ 4's place.
        for (int i = odd ? 0 : 2, e = i + 2; i < e; ++i)
            r[i] = _mm_shuffle_epi32(r[i], _MM_SHUFFLE(2, 3, 0, 1));
        // Rows 0 and 2 share the even words' bytes, 1 and 3 the odd words';
        // a word holds pixels x and x + 8 of both rows.
        const __m128i e0 = _mm_unpacklo_epi8(r[0], r[2]), e1 = _mm_unpackhi_epi8(r[0], r[2]);
        const __m128i o0 = _mm_unpacklo_epi8(r[1], r[3]), o1 = _mm_unpackhi_epi8(r[1], r[3]);
        const __m128i el = _mm_unpacklo_epi16(e0, e1), eh = _mm_unpackhi_epi16(e0, e1);
        const __m128i ol = _mm_unpacklo_epi16(o0, o1), oh = _mm_unpackhi_epi16(o0, o1);
        PutHalves(line, el, ol, eh, oh);
    }
};

// Whether every group of rows in a layout's page fills one line as
// Lines<kStore>::Put fills it: tried once on numbered pixels for each
// layout of the storage, so a layout that differs keeps the row-at-a-time
// path.
template <Store kStore> bool Grouped(const Format& f)
{
    using L = Lines<kStore>;
    static const struct Known
    {
        const uint32_t* table[4] = {};
        bool            ok[4]    = {};
        Known()
        {
            static constexpr unsigned kPsms[] = {0x00, 0x30, 0x02, 0x0A, 0x32, 0x3A, 0x13};
            constexpr unsigned        size    = StreamBytes(kStore);
            constexpr unsigned        units   = 64 / size;
            int                       n       = 0;
            for (unsigned psm : kPsms)
            {
                const Format& g = FormatOf(psm);
                if (g.store != kStore || n == 4)
                    continue;
                table[n]                 = g.pageTable;
                const uint32_t      pw   = 1u << g.pageWShift;
                bool                good = pw % L::kCols == 0 && (1u << g.pageHShift) % L::kRows == 0;
                uint8_t             src[L::kRows][L::kCols * size];
                alignas(16) uint8_t line[64];
                for (unsigned y = 0; good && y < (1u << g.pageHShift); y += L::kRows)
                    for (unsigned x = 0; good && x < pw; x += L::kCols)
                    {
                        // Each pixel's bytes hold its number in the group and
                        // its byte: unique in a 64-byte line.
                        for (unsigned dy = 0; dy < L::kRows; ++dy)
                            for (unsigned k = 0; k < L::kCols * size; ++k)
                                src[dy][k] = static_cast<uint8_t>(dy * L::kCols * size + k);
                        L::Put(line, &src[0][0], sizeof src[0], ((y >> 2) & 1) != 0);
                        const uint32_t base = g.pageTable[y * pw + x] & ~(units - 1);
                        for (unsigned dy = 0; good && dy < L::kRows; ++dy)
                            for (unsigned dx = 0; good && dx < L::kCols; ++dx)
                            {
                                const uint32_t o = g.pageTable[(y + dy) * pw + x + dx];
                                good             = o >= base && o < base + units &&
                                       std::memcmp(line + (o - base) * size, &src[dy][dx * size], size) == 0;
                            }
                    }
                ok[n++] = good;
            }
        }
    } known;
    for (int i = 0; i < 4; ++i)
        if (known.table[i] == f.pageTable)
            return known.ok[i];
    return false;
}

// Stores whole rows of the stream from the cursor's row, kRows of them at a
// time, while they are all in `bytes` and their group starts at a multiple
// of kRows; the bytes used. The pixels before the first and after the last
// whole group of a row go one at a time.
template <Store kStore> unsigned GroupRows(Transfer& t, const Format& f, const uint8_t* data, unsigned bytes)
{
    using L                   = Lines<kStore>;
    constexpr unsigned size   = StreamBytes(kStore);
    const uint32_t     pwMask = (1u << f.pageWShift) - 1, phMask = (1u << f.pageHShift) - 1;
    const uint32_t     perPage = UnitsPerPage(kStore), rowUnits = PageColumns(f, t.bw) * perPage;
    const uint32_t     base = t.bp * UnitsPerBlock(kStore), mask = UnitMask(kStore);
    const size_t       stride = static_cast<size_t>(t.w) * size;
    uint8_t* const     m      = Mem();
    unsigned           i      = 0;
    while (t.dir == 0 && t.x == 0 && t.y + L::kRows <= t.h && bytes - i >= L::kRows * stride &&
           ((t.sy + t.y) & (L::kRows - 1)) == 0)
    {
        const uint32_t  y     = (t.sy + t.y) & 2047;
        const uint32_t  row   = base + (y >> f.pageHShift) * rowUnits;
        const uint32_t* table = f.pageTable + ((y & phMask) << f.pageWShift);
        const bool      odd   = ((y >> 2) & 1) != 0;
        const uint8_t*  src   = data + i;
        const auto      at    = [&](uint32_t x, unsigned dy)
        { return (row + (x >> f.pageWShift) * perPage + table[(dy << f.pageWShift) + (x & pwMask)]) & mask; };
        const auto one = [&](uint32_t x, unsigned k)
        {
            for (unsigned dy = 0; dy < L::kRows; ++dy)
                PutUnit<kStore>(m, at(x, dy), src + dy * stride + k * size);
        };
        uint32_t x = t.sx & 2047;
        unsigned k = 0;
        for (; k < t.w && (x & (L::kCols - 1)) != 0; ++k, x = (x + 1) & 2047)
            one(x, k);
        // The stream's next rows are fetched a group of rows ahead: read
        // from the game's memory once, they waited on it line by line.
        const uint8_t* next = bytes - i >= 2 * L::kRows * stride ? src + L::kRows * stride : nullptr;
        for (; k + L::kCols <= t.w; k += L::kCols, x = (x + L::kCols) & 2047)
        {
            if (next && (k * size) % 64 < L::kCols * size)
                for (unsigned dy = 0; dy < L::kRows; ++dy)
                    __builtin_prefetch(next + dy * stride + k * size);
            L::Put(m + (at(x, 0) & ~(64 / size - 1)) * size, src + k * size, stride, odd);
        }
        for (; k < t.w; ++k, x = (x + 1) & 2047)
            one(x, k);
        i += L::kRows * static_cast<unsigned>(stride);
        t.y += L::kRows;
        if (t.y >= t.h)
            t.dir = 3;
    }
    return i;
}

// The 4-bit layout's line: four rows of 32 pixels, a byte holding a pixel
// of row 0 or 1 in its low nibble and the same pixel two rows down in its
// high one, the bytes then placed as the 8-bit layout's are.
void PutLine4(uint8_t* line, const uint8_t* src, size_t stride, bool odd)
{
    __m128i r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * stride));
    for (int i = odd ? 0 : 2, e = i + 2; i < e; ++i)
        r[i] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(r[i], _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    const __m128i lo = _mm_set1_epi8(0x0F), hi = _mm_set1_epi8(static_cast<char>(0xF0));
    __m128i       words[2][2]; // [rows 0 and 2, or 1 and 3][pixels 0-3 or 4-7 of each 8]
    for (int k = 0; k < 2; ++k)
    {
        const __m128i a = r[k], b = r[k + 2];
        const __m128i even = _mm_or_si128(_mm_and_si128(a, lo), _mm_slli_epi16(_mm_and_si128(b, lo), 4));
        const __m128i odds = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(a, 4), lo), _mm_and_si128(b, hi));
        const __m128i c0 = _mm_unpacklo_epi8(even, odds), c1 = _mm_unpackhi_epi8(even, odds); // pixels 0-15, 16-31
        const __m128i t0 = _mm_unpacklo_epi8(c0, _mm_srli_si128(c0, 8));
        const __m128i t1 = _mm_unpacklo_epi8(c1, _mm_srli_si128(c1, 8));
        words[k][0]      = _mm_unpacklo_epi16(t0, t1);
        words[k][1]      = _mm_unpackhi_epi16(t0, t1);
    }
    PutHalves(line, words[0][0], words[1][0], words[0][1], words[1][1]);
}

// Whether the 4-bit layout's groups fill their lines as PutLine4 fills
// them: tried once, each pixel numbered in two passes of 4 bits.
bool Grouped4(const Format& f)
{
    static const bool ok = []
    {
        const Format&       g    = FormatOf(0x14); // PSMT4
        const uint32_t      pw   = 1u << g.pageWShift;
        bool                good = g.store == Store::Bits4 && pw % 32 == 0 && (1u << g.pageHShift) % 4 == 0;
        uint8_t             src[4][16];
        alignas(16) uint8_t line[64];
        for (unsigned pass = 0; good && pass < 2; ++pass)
            for (unsigned y = 0; good && y < (1u << g.pageHShift); y += 4)
                for (unsigned x = 0; good && x < pw; x += 32)
                {
                    const auto want = [&](unsigned dy, unsigned dx) { return ((dy * 32 + dx) >> (pass * 4)) & 15; };
                    for (unsigned dy = 0; dy < 4; ++dy)
                        for (unsigned k = 0; k < 16; ++k)
                            src[dy][k] = static_cast<uint8_t>(want(dy, 2 * k) | want(dy, 2 * k + 1) << 4);
                    PutLine4(line, &src[0][0], sizeof src[0], ((y >> 2) & 1) != 0);
                    const uint32_t base = g.pageTable[y * pw + x] & ~127u;
                    for (unsigned dy = 0; good && dy < 4; ++dy)
                        for (unsigned dx = 0; good && dx < 32; ++dx)
                        {
                            const uint32_t o = g.pageTable[(y + dy) * pw + x + dx];
                            good             = o >= base && o < base + 128 &&
                                   ((line[(o - base) >> 1] >> ((o & 1) * 4)) & 15) == want(dy, dx);
                        }
                }
        return good;
    }();
    return ok && f.pageTable == FormatOf(0x14).pageTable;
}

// GroupRows for 4-bit pixels, rows starting on whole bytes (an even width
// and start).
unsigned GroupRows4(Transfer& t, const Format& f, const uint8_t* data, unsigned bytes)
{
    const uint32_t pwMask = (1u << f.pageWShift) - 1, phMask = (1u << f.pageHShift) - 1;
    const uint32_t perPage = UnitsPerPage(Store::Bits4), rowUnits = PageColumns(f, t.bw) * perPage;
    const uint32_t base = t.bp * UnitsPerBlock(Store::Bits4), mask = UnitMask(Store::Bits4);
    const size_t   stride = t.w / 2;
    uint8_t* const m      = Mem();
    unsigned       i      = 0;
    while (t.dir == 0 && t.x == 0 && t.y + 4 <= t.h && bytes - i >= 4 * stride && ((t.sy + t.y) & 3) == 0)
    {
        const uint32_t  y     = (t.sy + t.y) & 2047;
        const uint32_t  row   = base + (y >> f.pageHShift) * rowUnits;
        const uint32_t* table = f.pageTable + ((y & phMask) << f.pageWShift);
        const bool      odd   = ((y >> 2) & 1) != 0;
        const uint8_t*  src   = data + i;
        const auto      at    = [&](uint32_t x, unsigned dy)
        { return (row + (x >> f.pageWShift) * perPage + table[(dy << f.pageWShift) + (x & pwMask)]) & mask; };
        const auto one = [&](uint32_t x, unsigned k)
        {
            for (unsigned dy = 0; dy < 4; ++dy)
                WriteUnit(Store::Bits4, at(x, dy), (src[dy * stride + k / 2] >> ((k & 1) * 4)) & 15);
        };
        uint32_t x = t.sx & 2047;
        unsigned k = 0;
        for (; k < t.w && (x & 31) != 0; ++k, x = (x + 1) & 2047)
            one(x, k);
        for (; k + 32 <= t.w; k += 32, x = (x + 32) & 2047)
            PutLine4(m + ((at(x, 0) & ~127u) >> 1), src + k / 2, stride, odd);
        for (; k < t.w; ++k, x = (x + 1) & 2047)
            one(x, k);
        i += 4 * static_cast<unsigned>(stride);
        t.y += 4;
        if (t.y >= t.h)
            t.dir = 3;
    }
    return i;
}

// Stores whole pixels of the stream a row at a time, the row's page
// addressing worked out once; the bytes used. A pixel split across calls
// is left to the caller's carry.
template <Store kStore> unsigned WholeUnitsAs(Transfer& t, const Format& f, const uint8_t* data, unsigned bytes)
{
    constexpr unsigned size   = StreamBytes(kStore);
    const uint32_t     pwMask = (1u << f.pageWShift) - 1, phMask = (1u << f.pageHShift) - 1;
    const uint32_t     perPage = UnitsPerPage(kStore), rowUnits = PageColumns(f, t.bw) * perPage;
    const uint32_t     base = t.bp * UnitsPerBlock(kStore), mask = UnitMask(kStore);
    uint8_t* const     m       = Mem();
    const bool         drawing = HOST_GsDrawing();
    const bool         lined   = kStore == Store::Bits32 && Lined32(f);
    constexpr bool     kLines  = kStore == Store::Bits32 || kStore == Store::Bits16 || kStore == Store::Bits8;
    bool               grouped = false;
    if constexpr (kLines)
        grouped = drawing && Grouped<kStore>(f);
    unsigned i = 0;
    while (t.dir == 0 && bytes - i >= size)
    {
        if constexpr (kLines)
            if (grouped && t.x == 0)
            {
                const unsigned used = GroupRows<kStore>(t, f, data + i, bytes - i);
                i += used;
                if (used)
                    continue;
            }
        const uint32_t  y     = (t.sy + t.y) & 2047;
        const uint32_t  row   = base + (y >> f.pageHShift) * rowUnits;
        const uint32_t* table = f.pageTable + ((y & phMask) << f.pageWShift);
        const unsigned  n     = std::min(t.w - t.x, (bytes - i) / size);
        const uint8_t*  src   = data + i;
        uint32_t        x     = (t.sx + t.x) & 2047;
        // A run that draws nothing reads no texture: the upload is taken
        // but not stored.
        unsigned k = 0;
        if constexpr (kStore == Store::Bits32)
            if (lined && drawing)
            {
                // Eight pixels from a multiple of 8 as four pairs of words;
                // the start is at most 2 words into a 16-word line, so
                // none of them wraps past the end of memory.
                for (; k < n && (x & 7) != 0; ++k, src += size, x = (x + 1) & 2047)
                    PutUnit<kStore>(m, (row + (x >> f.pageWShift) * perPage + table[x & pwMask]) & mask, src);
                for (; k + 8 <= n; k += 8, src += 32, x = (x + 8) & 2047)
                {
                    uint8_t* const o = m + ((row + (x >> f.pageWShift) * perPage + table[x & pwMask]) & mask) * 4;
                    std::memcpy(o, src, 8);
                    std::memcpy(o + 16, src + 8, 8);
                    std::memcpy(o + 32, src + 16, 8);
                    std::memcpy(o + 48, src + 24, 8);
                }
            }
        for (; drawing && k < n; ++k, src += size, x = (x + 1) & 2047)
            PutUnit<kStore>(m, (row + (x >> f.pageWShift) * perPage + table[x & pwMask]) & mask, src);
        i += n * size;
        t.x += n;
        if (t.x == t.w)
        {
            t.x = 0;
            if (++t.y >= t.h)
                t.dir = 3;
        }
    }
    return i;
}

unsigned WholeUnits(Transfer& t, const Format& f, const uint8_t* data, unsigned bytes)
{
    switch (f.store)
    {
    case Store::Bits32:
        return WholeUnitsAs<Store::Bits32>(t, f, data, bytes);
    case Store::Bits24:
        return WholeUnitsAs<Store::Bits24>(t, f, data, bytes);
    case Store::Bits16:
        return WholeUnitsAs<Store::Bits16>(t, f, data, bytes);
    case Store::Bits8:
        return WholeUnitsAs<Store::Bits8>(t, f, data, bytes);
    case Store::High8:
        return WholeUnitsAs<Store::High8>(t, f, data, bytes);
    default:
        return 0;
    }
}

// Bytes [first, last) that a transfer into the buffer may write: the page
// rows of its rows, or all of memory when it reaches past the buffer's width
// or the end of memory.
void TransferBytes(Transfer& t)
{
    const Format& f = FormatOf(t.psm);
    t.first         = 0;
    t.last          = kMemBytes;
    if (!f.valid)
        return;
    const uint32_t cols = PageColumns(f, t.bw), rowBytes = cols * kPageBytes;
    if (t.sx + t.w > (cols << f.pageWShift) || t.sy + t.h > 2048)
        return;
    const uint32_t first = t.bp * kBlockBytes + (t.sy >> f.pageHShift) * rowBytes;
    const uint32_t last  = t.bp * kBlockBytes + (((t.sy + t.h - 1) >> f.pageHShift) + 1) * rowBytes;
    if (last <= kMemBytes)
    {
        t.first = first;
        t.last  = last;
    }
}

// An upload handed to the drawing threads (below) that the transfer's next
// bytes may join while nothing else was queued after it (g_uploadState:
// QueueFillState() then).
struct QueuedUpload;
QueuedUpload* g_uploadOpen;
uint64_t      g_uploadState;

} // namespace

void StartTransfer(unsigned dir)
{
    State&         s   = S();
    Transfer&      t   = s.xfer;
    const uint64_t blt = s.regs[GS_BITBLTBUF], pos = s.regs[GS_TRXPOS], reg = s.regs[GS_TRXREG];
    t   = Transfer();
    t.w = Bits(reg, 0, 12);
    t.h = Bits(reg, 32, 12);
    switch (dir)
    {
    case 0:
        t.bp  = Bits(blt, 32, 14);
        t.bw  = Bits(blt, 48, 6);
        t.psm = Bits(blt, 56, 6);
        t.sx  = Bits(pos, 32, 11);
        t.sy  = Bits(pos, 48, 11);
        break;
    case 1:
        t.bp  = Bits(blt, 0, 14);
        t.bw  = Bits(blt, 16, 6);
        t.psm = Bits(blt, 24, 6);
        t.sx  = Bits(pos, 0, 11);
        t.sy  = Bits(pos, 16, 11);
        break;
    case 2:
        FlushDrawing();
        LocalToLocal();
        return;
    default:
        FlushDrawing();
        return;
    }
    // Queued primitives read their textures as decoded before they were
    // queued: an upload waits only for those that reach where it writes
    // (or goes after them, WriteImage).
    if (dir == 0)
    {
        TransferBytes(t);
        g_uploadOpen = nullptr;
    }
    else
        FlushDrawing();
    if (t.w && t.h)
    {
        t.dir = static_cast<int>(dir);
        if (dir == 0)
            MarkUpload(t.psm, t.bp, t.bw, static_cast<int>(t.sx), static_cast<int>(t.sy), static_cast<int>(t.sx + t.w),
                       static_cast<int>(t.sy + t.h));
    }
}

namespace
{

// Stores `bytes` of the stream from where transfer t stands (only moves on
// past them unless `drawing`).
void StoreStream(Transfer& t, const uint8_t* data, unsigned bytes, bool drawing)
{
    const Format&  f    = FormatOf(t.psm);
    const unsigned bits = StreamBits(t.psm);
    auto           put  = [&](uint32_t v)
    {
        if (drawing)
            WriteUnit(f.store, PixelOffset(f, t.bp, t.bw, (t.sx + t.x) & 2047, (t.sy + t.y) & 2047), v);
        if (!Advance(t))
            t.dir = 3;
    };
    if (bits == 4)
    {
        // Groups of four rows where they start on whole bytes, the rest of
        // a row (or of the data) a pixel at a time.
        const bool grouped = drawing && t.w % 2 == 0 && t.sx % 2 == 0 && Grouped4(f);
        unsigned   i       = 0;
        while (i < bytes && t.dir == 0)
        {
            if (grouped && t.x == 0)
            {
                const unsigned used = GroupRows4(t, f, data + i, bytes - i);
                i += used;
                if (used)
                    continue;
            }
            do
            {
                put(data[i] & 15);
                if (t.dir == 0)
                    put(data[i] >> 4);
            } while (++i < bytes && t.dir == 0 && t.x != 0);
        }
        return;
    }
    const unsigned size = bits / 8;
    unsigned       i    = t.carried ? 0 : WholeUnits(t, f, data, bytes);
    for (; i < bytes && t.dir == 0; ++i)
    {
        t.carry[t.carried++] = data[i];
        if (t.carried == size)
        {
            uint32_t v = 0;
            std::memcpy(&v, t.carry, size);
            t.carried = 0;
            put(v);
        }
    }
}

// Moves transfer t on past `bytes` of the stream, as StoreStream does, storing
// nothing: pixels are taken in order, a partial one carried.
void Pass(Transfer& t, const uint8_t* data, unsigned bytes)
{
    const unsigned bits = StreamBits(t.psm);
    uint64_t       pixels;
    if (bits == 4)
        pixels = uint64_t{bytes} * 2;
    else
    {
        const unsigned size = bits / 8, total = t.carried + bytes, rest = total % size;
        pixels = total / size;
        if (rest <= bytes)
            std::memcpy(t.carry, data + bytes - rest, rest);
        else // no pixel completed: the bytes join those carried
            std::memcpy(t.carry + t.carried, data, bytes);
        t.carried = rest;
    }
    const uint64_t w = t.w, at = uint64_t{t.y} * w + t.x, all = w * t.h;
    if (pixels >= all - at)
    {
        t.x   = 0;
        t.y   = t.h;
        t.dir = 3;
        return;
    }
    t.x = static_cast<unsigned>((at + pixels) % w);
    t.y = static_cast<unsigned>((at + pixels) / w);
}

// An upload that queued primitives still reach (sprites reading the texels
// it overwrites, the sample's textures sent one after another into one
// place): its bytes are copied and the drawing threads store them in order
// among the queues, while the calling thread goes on. Records are taken in
// turn, each free once the queue that stores it is drawn.
struct QueuedUpload
{
    Transfer              t; // as the transfer stood before the bytes
    host::vector<uint8_t> bytes;
    uint32_t              seq = 0;
};
constexpr unsigned kQueuedUploads = 64;
QueuedUpload       g_uploads[kQueuedUploads];
unsigned           g_uploadNext;

void RunUpload(void* ctx, unsigned)
{
    QueuedUpload& u = *static_cast<QueuedUpload*>(ctx);
    Transfer      t = u.t;
    StoreStream(t, u.bytes.data(), static_cast<unsigned>(u.bytes.size()), true);
}

// Hands the bytes to the drawing threads; false when it cannot.
bool QueueUpload(Transfer& t, const uint8_t* data, unsigned bytes)
{
    if (g_uploadOpen && QueueFillState() == g_uploadState)
    {
        g_uploadOpen->bytes.insert(g_uploadOpen->bytes.end(), data, data + bytes);
        Pass(t, data, bytes);
        return true;
    }
    QueuedUpload* u = nullptr;
    for (unsigned i = 0; i < kQueuedUploads && !u; ++i)
    {
        QueuedUpload& c = g_uploads[(g_uploadNext + i) % kQueuedUploads];
        if (!c.seq || !QueuedSince(c.seq))
            u = &c;
    }
    if (!u)
        return false;
    u->t = t;
    u->bytes.assign(data, data + bytes);
    const uint32_t seq = QueueWork(1, bytes, &RunUpload, u, t.first, t.last, 0, true);
    if (!seq)
        return false;
    u->seq        = seq;
    g_uploadNext  = static_cast<unsigned>(u - g_uploads + 1) % kQueuedUploads;
    g_uploadOpen  = u;
    g_uploadState = QueueFillState();
    Pass(t, data, bytes);
    return true;
}

} // namespace

void WriteImage(const uint8_t* data, unsigned bytes)
{
    Transfer& t = S().xfer;
    if (t.dir != 0)
        return;
    const bool drawing = HOST_GsDrawing(); // undrawn, an upload is taken but not stored
    if (drawing && t.last - t.first < kMemBytes && QueuedReaching(t.first, t.last) && QueueUpload(t, data, bytes))
        return;
    DrawQueuedReaching(t.first, t.last);
    StoreStream(t, data, bytes, drawing);
}

unsigned ReadImage(uint8_t* out, unsigned bytes)
{
    FlushDrawing();
    Transfer& t = S().xfer;
    if (t.dir != 1)
        return 0;
    const Format&  f    = FormatOf(t.psm);
    const unsigned bits = StreamBits(t.psm);
    unsigned       n    = 0;
    auto           get  = [&]()
    {
        const uint32_t v = ReadUnit(f.store, PixelOffset(f, t.bp, t.bw, (t.sx + t.x) & 2047, (t.sy + t.y) & 2047));
        if (!Advance(t))
            t.dir = 3;
        return v;
    };
    if (bits == 4)
    {
        while (n < bytes && t.dir == 1)
        {
            uint32_t v = get();
            if (t.dir == 1)
                v |= get() << 4;
            out[n++] = static_cast<uint8_t>(v);
        }
        return n;
    }
    const unsigned size = bits / 8;
    while (n + size <= bytes && t.dir == 1)
    {
        const uint32_t v = get();
        std::memcpy(out + n, &v, size);
        n += size;
    }
    return n;
}

} // namespace gs
