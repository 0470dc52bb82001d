// The display composer: the read circuits PMODE enables, read from their
// frame buffers through DISPFB and DISPLAY, blended into the shown picture.
#include "host/gs.h"
#include "host/machine/gs_front.h"
#include "host/machine/gs_memory.h"
#include "host/machine/gs_state.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <new>

namespace gs
{
namespace
{

constexpr unsigned kMaxPageRows = 128;

} // namespace

struct ShownCircuit
{
    bool     on;
    unsigned psm, bp, bw, dbx, dby;
    int      dx, dy, magh, magv, dw, dh;
    int      bufX[GS_PICTURE_WIDTH]; // buffer column of each picture column, -1 outside the display area
    bool     has[GS_PICTURE_WIDTH];
    bool     full; // every picture column inside the display area
    // The columns inside, [inLo, inHi): the video positions rise with the
    // column, so those inside make one run.
    unsigned inLo, inHi;
    // The unit offset of each picture column's pixel from the start of its
    // page row, for each pixel row of a page (filled as rows are met).
    uint32_t units[kMaxPageRows][GS_PICTURE_WIDTH];
    bool     rowReady[kMaxPageRows];
    // When the shown columns are neighbours in the buffer (picture column px
    // shows buffer column px + shift), a 32-bit row is read in aligned
    // groups of eight, each one 32-bit column's row: four loads, not eight.
    // The groups start at buffer column `first`; groupUnits as units.
    static constexpr unsigned kGroups = GS_PICTURE_WIDTH / 8 + 1;
    bool                      linear;
    int                       shift, first;
    uint32_t                  groupUnits[kMaxPageRows][kGroups];
    bool                      runs[kMaxPageRows]; // the row's groups all read so
    const uint8_t*            mem;

    void Init(bool enabled, uint64_t dispfb, uint64_t display, const uint8_t* memory)
    {
        mem  = memory;
        on   = enabled;
        bp   = Bits(dispfb, 0, 9) * 32;
        bw   = Bits(dispfb, 9, 6);
        psm  = Bits(dispfb, 15, 5);
        dbx  = Bits(dispfb, 32, 11);
        dby  = Bits(dispfb, 43, 11);
        dx   = static_cast<int>(Bits(display, 0, 12));
        dy   = static_cast<int>(Bits(display, 12, 11));
        magh = static_cast<int>(Bits(display, 23, 4)) + 1;
        magv = static_cast<int>(Bits(display, 27, 2)) + 1;
        dw   = static_cast<int>(Bits(display, 32, 12)) + 1;
        dh   = static_cast<int>(Bits(display, 44, 11)) + 1;
    }

    // Buffer columns, given the video position of each picture column.
    void Columns(const int* vx)
    {
        for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
        {
            bufX[px] = (vx[px] < dx || vx[px] >= dx + dw) ? -1 : static_cast<int>((dbx + (vx[px] - dx) / magh) & 2047);
            has[px]  = bufX[px] >= 0;
        }
        const bool* const end = has + GS_PICTURE_WIDTH;
        const bool* const in  = std::find(static_cast<const bool*>(has), end, true);
        inLo                  = static_cast<unsigned>(in - has);
        inHi                  = static_cast<unsigned>(std::find(in, end, false) - has);
        full                  = inLo == 0 && inHi == GS_PICTURE_WIDTH;
        std::fill(rowReady, rowReady + kMaxPageRows, false);
        linear = in != end;
        shift  = linear ? bufX[in - has] - static_cast<int>(in - has) : 0;
        for (unsigned px = 0; linear && px < GS_PICTURE_WIDTH; ++px)
            linear = !has[px] || bufX[px] == static_cast<int>(px) + shift;
        // Rounded down to a group (left of column 0 when the first columns
        // show nothing: those groups read column 0's).
        first = shift - (shift & 7);
    }

    // The columns of LINE outside the display area taken from FROM, or set
    // to VALUE where FROM is null (a run at a time: a test per pixel took
    // half the composing).
    void Outside(uint32_t* line, const uint32_t* from, uint32_t value) const
    {
        const auto fill = [&](unsigned a, unsigned b)
        {
            if (from)
                std::copy(from + a, from + b, line + a);
            else
                std::fill(line + a, line + b, value);
        };
        fill(0, inLo);
        fill(inHi, GS_PICTURE_WIDTH);
    }

    // Whether the eight units from U are one 32-bit column's row, in order:
    // words 0 1 4 5 8 9 12 13 of the column (2 more on an odd row).
    static bool ColumnRow(const uint32_t* u)
    {
        static constexpr uint32_t kPixelWord[8] = {0, 1, 4, 5, 8, 9, 12, 13};
        if (u[0] & 13)
            return false;
        for (unsigned k = 1; k < 8; ++k)
            if (u[k] != u[0] + kPixelWord[k])
                return false;
        return true;
    }

    // The buffer row at video line `line`, or -1 outside the display area.
    int BufferRow(int line) const
    {
        if (!on || line < dy || line >= dy + dh)
            return -1;
        return static_cast<int>((dby + static_cast<unsigned>((line - dy) / magv)) & 2047);
    }

    // Fills the column offsets for the page row under video line `line`.
    void Prime(int line)
    {
        const int by = BufferRow(line);
        if (by < 0)
            return;
        const Format&   f   = FormatOf(psm);
        const uint32_t  y   = static_cast<uint32_t>(by);
        const uint32_t  upp = UnitsPerPage(f.store);
        const uint32_t* row = f.pageTable + ((y & ((1u << f.pageHShift) - 1)) << f.pageWShift);
        const uint32_t  pwm = (1u << f.pageWShift) - 1;
        const uint32_t  yr  = y & ((1u << f.pageHShift) - 1);
        if (rowReady[yr])
            return;
        uint32_t* col = units[yr];
        for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
        {
            const uint32_t ux = static_cast<uint32_t>(bufX[px]) & 2047;
            col[px]           = (ux >> f.pageWShift) * upp + row[ux & pwm];
        }
        rowReady[yr] = true;
        bool runs32  = f.store == Store::Bits32 && linear;
        for (unsigned g = 0; runs32 && g < kGroups; ++g)
        {
            const int gx = std::max(first + static_cast<int>(g * 8), 0);
            uint32_t  u[8];
            for (unsigned k = 0; k < 8; ++k)
            {
                const uint32_t ux = static_cast<uint32_t>(gx + static_cast<int>(k)) & 2047;
                u[k]              = (ux >> f.pageWShift) * upp + row[ux & pwm];
            }
            runs32            = ColumnRow(u) && (u[0] & 2) == (g ? groupUnits[yr][0] & 2 : u[0] & 2);
            groupUnits[yr][g] = u[0];
        }
        runs[yr] = runs32;
    }

    // RGBA of the picture row at video line `line` (primed); false outside
    // the area.
    bool ReadLine(int line, uint32_t* out) const
    {
        const int by = BufferRow(line);
        if (by < 0)
            return false;
        const Format&   f    = FormatOf(psm);
        const uint32_t  y    = static_cast<uint32_t>(by);
        const uint32_t  upp  = UnitsPerPage(f.store);
        const uint32_t  base = bp * UnitsPerBlock(f.store) + (y >> f.pageHShift) * PageColumns(f, bw) * upp;
        const uint32_t  mask = UnitMask(f.store);
        const uint32_t  yr   = y & ((1u << f.pageHShift) - 1);
        const uint32_t* col  = units[yr];
        if (f.store == Store::Bits32 && runs[yr])
        {
            const uint32_t*      words = reinterpret_cast<const uint32_t*>(mem);
            const uint32_t*      g     = groupUnits[yr];
            const bool           odd   = g[0] & 2;
            alignas(16) uint32_t row[kGroups * 8];
            // Groups in line with the picture's columns go straight to it.
            const bool     in = shift == first && reinterpret_cast<uintptr_t>(out) % 16 == 0;
            uint32_t*      to = in ? out : row;
            const unsigned n  = in ? kGroups - 1 : kGroups;
            for (unsigned k = 0; k < n; ++k)
            {
                const float* c = reinterpret_cast<const float*>(words + ((base + g[k]) & mask & ~15u));
                const __m128 a = _mm_loadu_ps(c), b = _mm_loadu_ps(c + 4), d = _mm_loadu_ps(c + 8),
                             e  = _mm_loadu_ps(c + 12);
                const __m128 lo = odd ? _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2)) : _mm_movelh_ps(a, b);
                const __m128 hi = odd ? _mm_shuffle_ps(d, e, _MM_SHUFFLE(3, 2, 3, 2)) : _mm_movelh_ps(d, e);
                _mm_store_ps(reinterpret_cast<float*>(to + k * 8), lo);
                _mm_store_ps(reinterpret_cast<float*>(to + k * 8 + 4), hi);
            }
            if (!in)
                std::memcpy(out, row + (shift - first), GS_PICTURE_WIDTH * 4);
            return true;
        }
        if (f.store == Store::Bits32)
        {
            const uint32_t* words = reinterpret_cast<const uint32_t*>(mem);
            for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
                out[px] = words[(base + col[px]) & mask];
            return true;
        }
        for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
        {
            if (!has[px])
                continue;
            const uint32_t v = ReadUnitIn(mem, f.store, (base + col[px]) & mask);
            switch (f.store)
            {
            case Store::Bits16:
                out[px] = ((v & 31) << 3) | (((v >> 5) & 31) << 11) | (((v >> 10) & 31) << 19) |
                          ((v & 0x8000) ? 0x80000000u : 0);
                break;
            case Store::Bits24:
                out[px] = v | 0x80000000u;
                break;
            default:
                out[px] = v;
                break;
            }
        }
        return true;
    }
};

namespace
{

// ShownCircuit 1 over the lower layer, weighed by ALP or its own alpha:
// (top * a + lower * (255 - a)) / 255 rounded, per channel, as
// (x + 128 + ((x + 128) >> 8)) >> 8; in 16-bit lanes.
__m128i MixLanes(__m128i tc, __m128i lc, __m128i a)
{
    const __m128i x =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(tc, a), _mm_mullo_epi16(lc, _mm_sub_epi16(_mm_set1_epi16(255), a))),
                      _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

__attribute__((target("avx2"))) inline __m256i MixLanes(__m256i tc, __m256i lc, __m256i a)
{
    const __m256i x =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(tc, a),
                                          _mm256_mullo_epi16(lc, _mm256_sub_epi16(_mm256_set1_epi16(255), a))),
                         _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// Four pixels at a time.
void MixSse2(const uint32_t* top, const uint32_t* lower, bool mmod, uint32_t alp, uint32_t* out)
{
    static_assert(GS_PICTURE_WIDTH % 8 == 0);
    const __m128i z = _mm_setzero_si128();
    for (unsigned px = 0; px < GS_PICTURE_WIDTH; px += 4)
    {
        const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(top + px));
        const __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(lower + px));
        __m128i       alo, ahi;
        if (mmod)
            alo = ahi = _mm_set1_epi16(static_cast<short>(alp));
        else
        {
            __m128i a = _mm_srli_epi32(t, 24);
            a         = _mm_packs_epi32(a, a);    // a0 a1 a2 a3 a0 a1 a2 a3
            a         = _mm_unpacklo_epi16(a, a); // a0 a0 a1 a1 a2 a2 a3 a3
            alo       = _mm_unpacklo_epi32(a, a); // a0 x4, a1 x4
            ahi       = _mm_unpackhi_epi32(a, a); // a2 x4, a3 x4
        }
        const __m128i lo = MixLanes(_mm_unpacklo_epi8(t, z), _mm_unpacklo_epi8(l, z), alo);
        const __m128i hi = MixLanes(_mm_unpackhi_epi8(t, z), _mm_unpackhi_epi8(l, z), ahi);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + px), _mm_packus_epi16(lo, hi));
    }
}

// Eight pixels at a time; each pixel's alpha spread over its four lanes.
__attribute__((target("avx2"))) void MixAvx2(const uint32_t* top, const uint32_t* lower, bool mmod, uint32_t alp,
                                             uint32_t* out)
{
    const __m256i z      = _mm256_setzero_si256();
    const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3, -1,
                                            3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i fixed  = _mm256_set1_epi16(static_cast<short>(alp));
    for (unsigned px = 0; px < GS_PICTURE_WIDTH; px += 8)
    {
        const __m256i t   = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + px));
        const __m256i l   = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + px));
        const __m256i th  = _mm256_srli_si256(t, 8);
        const __m256i alo = mmod ? fixed : _mm256_shuffle_epi8(t, spread);
        const __m256i ahi = mmod ? fixed : _mm256_shuffle_epi8(th, spread);
        const __m256i lo  = MixLanes(_mm256_unpacklo_epi8(t, z), _mm256_unpacklo_epi8(l, z), alo);
        const __m256i hi  = MixLanes(_mm256_unpackhi_epi8(t, z), _mm256_unpackhi_epi8(l, z), ahi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + px), _mm256_packus_epi16(lo, hi));
    }
}

void Mix(const uint32_t* top, const uint32_t* lower, bool mmod, uint32_t alp, uint32_t* out)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return MixAvx2(top, lower, mmod, alp, out);
    MixSse2(top, lower, mmod, alp, out);
}

// A row's RGBA as three bytes a pixel, sixteen pixels at a time.
__attribute__((target("ssse3"))) void PackRgbSsse3(const uint32_t* in, uint8_t* o)
{
    static_assert(GS_PICTURE_WIDTH % 16 == 0);
    const __m128i rgb = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (unsigned px = 0; px < GS_PICTURE_WIDTH; px += 16, o += 48)
    {
        const __m128i a = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(in + px)), rgb);
        const __m128i b = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(in + px + 4)), rgb);
        const __m128i c = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(in + px + 8)), rgb);
        const __m128i d = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(in + px + 12)), rgb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
}

void PackRgb(const uint32_t* in, uint8_t* o)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return PackRgbSsse3(in, o);
    // Four bytes written a pixel, each store overlapping the next; the last
    // pixel alone.
    for (unsigned px = 0; px + 1 < GS_PICTURE_WIDTH; ++px, o += 3)
        std::memcpy(o, &in[px], 4);
    o[0] = static_cast<uint8_t>(in[GS_PICTURE_WIDTH - 1]);
    o[1] = static_cast<uint8_t>(in[GS_PICTURE_WIDTH - 1] >> 8);
    o[2] = static_cast<uint8_t>(in[GS_PICTURE_WIDTH - 1] >> 16);
}

constexpr unsigned kComposeRows = 16, kComposeParts = GS_PICTURE_HEIGHT / kComposeRows;
static_assert(GS_PICTURE_HEIGHT % kComposeRows == 0);

} // namespace

struct Compose
{
    const ShownCircuit *c1, *c2;
    int                 dy, dh; // the reference circuit's display area rows
    bool                mmod, slbg;
    uint32_t            alp, bg;
    uint8_t*            out;

    int Line(unsigned py) const { return dy + static_cast<int>(py) * dh / static_cast<int>(GS_PICTURE_HEIGHT); }

    void Rows(unsigned py0, unsigned n) const
    {
        alignas(16) uint32_t l1[GS_PICTURE_WIDTH], l2[GS_PICTURE_WIDTH], mixed[GS_PICTURE_WIDTH];
        uint8_t*             o = out + static_cast<size_t>(py0) * GS_PICTURE_WIDTH * 3;
        for (unsigned py = py0; py < py0 + n; ++py)
        {
            const int  line  = Line(py);
            const bool any1  = c1->ReadLine(line, l1);
            const bool any2  = !slbg && c2->ReadLine(line, l2);
            uint32_t*  lower = l2;
            if (!any2)
                std::fill(l2, l2 + GS_PICTURE_WIDTH, bg);
            else if (!c2->full)
                c2->Outside(l2, nullptr, bg);
            if (any1)
            {
                Mix(l1, lower, mmod, alp, mixed);
                if (!c1->full)
                    c1->Outside(mixed, lower, 0);
                lower = mixed;
            }
            PackRgb(lower, o);
            o += GS_PICTURE_WIDTH * 3;
        }
    }
};

// The composer's state: both circuits and their column tables.
struct ShownComposer
{
    ShownCircuit c1, c2;
    bool         primed = false;
    uint64_t     primedFor[5]; // PMODE's enables, DISPFB1, DISPLAY1, DISPFB2, DISPLAY2

    Compose k{}; // the last prepared

    // Composes from MEM with the registers P into OUT, on the drawing
    // threads when PARALLEL.
    void Run(const HostGsPrivRegs& p, const uint8_t* mem, uint8_t* out, bool parallel)
    {
        if (!Prepare(p, mem, out))
            return;
        if (!parallel)
        {
            k.Rows(0, GS_PICTURE_HEIGHT);
            return;
        }
        // Rows are independent: the drawing threads share them.
        RunParts(
            kComposeParts,
            [](void* ctx, unsigned part) { static_cast<const Compose*>(ctx)->Rows(part * kComposeRows, kComposeRows); },
            &k);
    }

    // Sets k to compose from MEM with the registers P into OUT; false when
    // no circuit is on (OUT is then black).
    bool Prepare(const HostGsPrivRegs& p, const uint8_t* mem, uint8_t* out)
    {
        const uint64_t pm = p.pmode;
        c1.Init(Bits(pm, 0, 1) != 0, p.dispfb1, p.display1, mem);
        c2.Init(Bits(pm, 1, 1) != 0, p.dispfb2, p.display2, mem);
        const bool     mmod = Bits(pm, 5, 1) != 0, slbg = Bits(pm, 7, 1) != 0;
        const uint32_t alp = Bits(pm, 8, 8);
        const uint32_t bg  = static_cast<uint32_t>(p.bgcolor & 0xFFFFFF);

        // The picture covers the display area of circuit 2 (or 1 when only
        // it is on), scaled to 640 x 448.
        const ShownCircuit& ref = c2.on ? c2 : c1;
        if (!ref.on)
        {
            std::fill(out, out + GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3, 0);
            return false;
        }
        k = {&c1, &c2, ref.dy, ref.dh, mmod, slbg, alp, bg, out};
        // The column tables hold while the shown areas and the buffers'
        // formats and offsets do: FBP and FBW are read as lines are, so a
        // double-buffered game, showing the other buffer every frame, does
        // not work them out again each time.
        constexpr uint64_t kBase  = (1u << 15) - 1; // FBP, FBW
        const uint64_t     key[5] = {pm & 3, p.dispfb1 & ~kBase, p.display1, p.dispfb2 & ~kBase, p.display2};
        if (!primed || !std::equal(key, key + 5, primedFor))
        {
            int vx[GS_PICTURE_WIDTH];
            for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
                vx[px] = ref.dx + static_cast<int>(px) * ref.dw / static_cast<int>(GS_PICTURE_WIDTH);
            c1.Columns(vx);
            c2.Columns(vx);
            for (unsigned py = 0; py < GS_PICTURE_HEIGHT; ++py)
            {
                c1.Prime(k.Line(py));
                c2.Prime(k.Line(py));
            }
            std::copy(key, key + 5, primedFor);
            primed = true;
        }
        return true;
    }
};

namespace
{

// The bytes [start, end) of local memory circuit C's shown rows lie in, or
// the whole memory when its reads could wrap or reach past its rows.
void ShownBytes(const ShownCircuit& c, uint32_t& start, uint32_t& end)
{
    start           = 0;
    end             = kMemBytes;
    const Format& f = FormatOf(c.psm);
    if (!f.valid)
        return;
    const uint32_t rows = static_cast<uint32_t>((c.dh + c.magv - 1) / c.magv);
    const uint32_t cols = PageColumns(f, c.bw);
    if (c.dby + rows > 2048 || c.dbx + static_cast<uint32_t>((c.dw + c.magh - 1) / c.magh) > (cols << f.pageWShift))
        return;
    const uint32_t s = c.bp * kBlockBytes + (c.dby >> f.pageHShift) * cols * kPageBytes;
    const uint32_t e = c.bp * kBlockBytes + (((c.dby + rows - 1) >> f.pageHShift) + 1) * cols * kPageBytes;
    if (e <= kMemBytes && s < e)
    {
        start = s;
        end   = e;
    }
}

} // namespace
} // namespace gs

using namespace gs;

namespace
{
// Copies N bytes (a multiple of 64: whole blocks) to TO (16-byte aligned)
// past the caches:
// the copy is read only later, by a writer thread, and stores that first
// fetch their lines, and push the game's own out, cost twice.
void StreamCopy(uint8_t* to, const uint8_t* from, size_t n)
{
    if (reinterpret_cast<uintptr_t>(to) % 16 || n % 64)
    {
        std::memcpy(to, from, n);
        return;
    }
    for (size_t i = 0; i < n; i += 64)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
    }
    _mm_sfence();
}
} // namespace

struct HostGsShown
{
    HostGsPrivRegs        priv{};
    host::vector<uint8_t> mem; // the copy, a local memory's size once one is made
    ShownComposer         composer;
    // A composition queued on the drawing threads: parts not done, and
    // whether all are.
    std::atomic<unsigned> partsLeft{0};
    std::atomic<bool>     composed{true};
};

namespace
{
// The registers' shown bytes: [start[i], end[i]) for circuit i + 1, empty
// when it is not read, and once when both circuits show one buffer.
void ShownRanges(const HostGsPrivRegs& p, ShownComposer& composer, uint32_t (&start)[2], uint32_t (&end)[2])
{
    const uint64_t pm = p.pmode;
    // Circuit 2 unread under SLBG.
    const bool on[2] = {Bits(pm, 0, 1) != 0, Bits(pm, 1, 1) != 0 && !Bits(pm, 7, 1)};
    start[0] = start[1] = end[0] = end[1] = 0;
    for (int i = 0; i < 2; ++i)
        if (on[i])
        {
            ShownCircuit& c = i ? composer.c2 : composer.c1;
            c.Init(true, i ? p.dispfb2 : p.dispfb1, i ? p.display2 : p.display1, nullptr);
            ShownBytes(c, start[i], end[i]);
        }
    if (start[0] < end[1] && start[1] < end[0])
    {
        start[0] = std::min(start[0], start[1]);
        end[0]   = std::max(end[0], end[1]);
        end[1]   = start[1];
    }
}

// One part of a queued composition, on a drawing thread.
void ComposeQueued(void* ctx, unsigned part)
{
    HostGsShown& shown = *static_cast<HostGsShown*>(ctx);
    shown.composer.k.Rows(part * kComposeRows, kComposeRows);
    if (shown.partsLeft.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    shown.composed.store(true, std::memory_order_release);
    shown.composed.notify_all();
}
} // namespace

void HOST_GsComposePicture()
{
    gs::FrontSync();
    FlushDrawing();
    static ShownComposer composer;
    composer.Run(S().priv, Mem(), S().picture.data(), true);
}

HostGsShown* HOST_GsNewShown()
{
    void* p = std::malloc(sizeof(HostGsShown));
    return p ? new (p) HostGsShown : nullptr;
}

void HOST_GsFreeShown(HostGsShown* shown)
{
    if (!shown)
        return;
    shown->~HostGsShown();
    std::free(shown);
}

void HOST_GsCopyShown(HostGsShown& shown)
{
    gs::FrontSync();
    FlushDrawing();
    shown.priv = S().priv;
    uint32_t start[2], end[2];
    ShownRanges(shown.priv, shown.composer, start, end);
    if (shown.mem.empty())
        shown.mem.resize(kMemBytes);
    for (int i = 0; i < 2; ++i)
        StreamCopy(shown.mem.data() + start[i], Mem() + start[i], end[i] - start[i]);
}

bool HOST_GsQueueComposeShown(HostGsShown& shown, unsigned char* rgb)
{
    gs::FrontSync();
    uint32_t start[2], end[2];
    ShownRanges(S().priv, shown.composer, start, end);
    uint32_t lo = kMemBytes, hi = 0;
    for (int i = 0; i < 2; ++i)
        if (start[i] < end[i])
        {
            lo = std::min(lo, start[i]);
            hi = std::max(hi, end[i]);
        }
    if (lo >= hi)
        return false;
    shown.priv = S().priv;
    if (!shown.composer.Prepare(shown.priv, Mem(), rgb))
        return false;
    shown.partsLeft.store(kComposeParts, std::memory_order_relaxed);
    shown.composed.store(false, std::memory_order_relaxed);
    // After the queues that draw into the shown bytes, before any queued
    // later: those may write them.
    if (QueueWork(kComposeParts, GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT, &ComposeQueued, &shown, lo, hi, 0))
    {
        // Composed while the game goes on to its next frame: left queued,
        // it waited for that frame's first hand-over, and the workers,
        // asleep by then, woke to it first.
        HandOverQueued();
        return true;
    }
    shown.composed.store(true, std::memory_order_relaxed);
    return false;
}

void HOST_GsWaitComposed(HostGsShown& shown)
{
    while (!shown.composed.load(std::memory_order_acquire))
        shown.composed.wait(false, std::memory_order_acquire);
}

void HOST_GsDrawQueued()
{
    gs::FrontSync();
    FlushDrawing();
}

void HOST_GsComposeShown(HostGsShown& shown, unsigned char* rgb)
{
    shown.composer.Run(shown.priv, shown.mem.data(), rgb, false);
}

const unsigned char* HOST_GsPicture()
{
    gs::FrontSync();
    return S().picture.data();
}

unsigned HOST_GsPicturePixel(unsigned x, unsigned y)
{
    gs::FrontSync();
    if (x >= GS_PICTURE_WIDTH || y >= GS_PICTURE_HEIGHT)
        return 0;
    const uint8_t* p = S().picture.data() + (y * GS_PICTURE_WIDTH + x) * 3;
    return (static_cast<unsigned>(p[0]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[2];
}
