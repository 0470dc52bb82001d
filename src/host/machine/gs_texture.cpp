#include "host/machine/gs_texture.h"

#include "host/fatal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <utility>

namespace gs
{

// Memory for decoded texels, in blocks of a power of two of bytes and a
// tail of slack: the bilinear sampler reads a row and a run of sixteen and
// one past a level's last texel (for lanes whose weight is 0), runs of
// index bytes 16 at a time. A slot's arrays only grow; the block a growing
// one gives up is kept for the next array of its size rather than freed,
// since allocated again it came back zero-filled by calloc or as fresh
// pages faulted in under the decode (a spare block is smaller than the one
// its slot took instead: the spares never come to more than the slots
// hold). No texel is read before it is decoded, so the memory is never
// cleared.
namespace
{
constexpr std::size_t kTexelSlack    = 8192;
constexpr unsigned    kMinBlockClass = 8, kClasses = 32;
// The spare blocks of each size, each holding the next one's address.
void* g_spareBlocks[kClasses];

unsigned BlockClass(std::size_t bytes)
{
    unsigned c = kMinBlockClass;
    while ((std::size_t{1} << c) < bytes)
        ++c;
    return c;
}

void* TakeBlock(unsigned c)
{
    if (void* p = g_spareBlocks[c])
    {
        std::memcpy(&g_spareBlocks[c], p, sizeof p);
        return p;
    }
    void* p = std::malloc((std::size_t{1} << c) + kTexelSlack);
    if (!p)
        HOST_Fatal("gs: out of memory for %zu bytes of decoded texels", std::size_t{1} << c);
    return p;
}

void GiveBlock(void* p, unsigned c)
{
    if (!p)
        return;
    std::memcpy(p, &g_spareBlocks[c], sizeof p);
    g_spareBlocks[c] = p;
}
} // namespace

// A slot's array of decoded texels: room for size() of them, which only grows.
template <class T> class TexelArray
{
public:
    std::size_t size() const { return p_ ? (std::size_t{1} << class_) / sizeof(T) : 0; }
    T*          data() const { return p_; }
    // Room for n texels; what it held is lost when it grows.
    void Reserve(std::size_t n)
    {
        if (n <= size())
            return;
        GiveBlock(p_, class_);
        class_ = BlockClass(n * sizeof(T));
        p_     = static_cast<T*>(TakeBlock(class_));
    }

private:
    T*       p_     = nullptr;
    unsigned class_ = 0;
};

// Decoded levels, checked against the page write generations.
struct CachedLevel
{
    bool                   used = false;
    uint32_t               bp = 0, bw = 0, psm = 0, w = 0, h = 0;
    uint64_t               texa = 0;
    uint32_t               gen = 0, lastUse = 0;
    host::vector<uint32_t> pages;
    TexelArray<uint32_t>   rgba;
    TexelArray<uint8_t>    idx;

    uint64_t groups = 0; // bit g: a page of group g is in pages
    // The places k in pages by group, with their pages: those of group g
    // are byGroup[groupFrom[g]] up to byGroup[groupFrom[g + 1]], so that a
    // look at the pages written visits those of the groups written only,
    // reading one array in order.
    struct Place
    {
        uint16_t k, page;
    };
    host::vector<Place> byGroup;
    uint16_t            groupFrom[65] = {};
    uint32_t            first = 0, last = 0; // bytes [first, last) hold its pages
    uint32_t            queued = 0;          // QueueMark() when a queued primitive last took it
    uint32_t            before = 0;          // the queue that took it before that one

    // Levels at a page-aligned base decode a tile (an eighth of a page's
    // width by a quarter of its height) when a primitive first needs it
    // after its page was written: a full-screen pass over the frame in
    // strips reads each strip's texels, not the whole level each time.
    bool                  lazy = false;
    host::vector<uint8_t> have;         // per tile, row by row: 1 decoded, 0 never yet, 2 written since
    host::vector<uint8_t> pageHas;      // per page (place in pages): 0 when none of its tiles is 1
    uint32_t              missing  = 0; // tiles not decoded
    unsigned              pcsShift = 0; // page columns of the level: 1 << pcsShift
    uint32_t              tilesX = 0, tilesY = 0;
    unsigned              tileWShift = 0, tileHShift = 0;
    uint32_t              staleMark = 0; // QueueMark(): queued up to it may read tiles as before written

    // The groups of the level's pages that were written since gen.
    uint64_t StaleGroups() const
    {
        uint64_t stale = 0;
        for (uint64_t b = groups; b; b &= b - 1)
        {
            const unsigned g = static_cast<unsigned>(__builtin_ctzll(b));
            if (g_groupGen[g] > gen)
                stale |= 1ull << g;
        }
        return stale;
    }

    // Marks the pages written since gen as not decoded; gen moves up to now.
    void Forget()
    {
        ForWritten(StaleGroups(), [&](size_t k) { MarkWritten(k); });
        gen = g_writeGen;
    }

    // Calls f(k) for each place k in pages whose page lies in a group of
    // `stale` and was written since gen, group by group.
    template <class F> void ForWritten(uint64_t stale, F f) const
    {
        for (; stale; stale &= stale - 1)
        {
            const unsigned g = static_cast<unsigned>(__builtin_ctzll(stale));
            for (unsigned j = groupFrom[g]; j < groupFrom[g + 1]; ++j)
                if (g_pageGen[byGroup[j].page] > gen)
                    f(byGroup[j].k);
        }
    }

    // Marks the tiles of the page at place k decoded before as written.
    void MarkWritten(size_t k)
    {
        // Most pages written since were not decoded again meanwhile.
        if (!pageHas[k])
            return;
        pageHas[k]        = 0;
        const uint32_t x0 = static_cast<uint32_t>(k & ((1u << pcsShift) - 1)) * 8;
        const uint32_t y0 = static_cast<uint32_t>(k >> pcsShift) * 4;
        for (uint32_t y = y0; y < std::min(y0 + 4, tilesY); ++y)
        {
            uint8_t* const row = have.data() + y * tilesX;
            if (x0 + 8 <= tilesX)
            {
                // A page's row of tiles at once: only a decoded tile (1)
                // has bit 0 set, and adding it makes it 2.
                uint64_t w;
                std::memcpy(&w, row + x0, 8);
                const uint64_t ones = w & 0x0101010101010101ull;
                if (!ones)
                    continue;
                missing += static_cast<uint32_t>((ones * 0x0101010101010101ull) >> 56);
                w += ones;
                std::memcpy(row + x0, &w, 8);
                staleMark = queued;
                continue;
            }
            for (uint32_t x = x0; x < tilesX; ++x)
                if (row[x] == 1)
                {
                    ++missing;
                    row[x]    = 2;
                    staleMark = queued;
                }
        }
    }

    // Whether no page was written since gen; when none was, gen moves up to
    // now so that later writes near the level are not looked at again.
    bool Fresh()
    {
        // Whole groups first: drawing elsewhere leaves them untouched.
        uint64_t stale = StaleGroups();
        if (!stale)
            return true;
        for (; stale; stale &= stale - 1)
        {
            const unsigned g = static_cast<unsigned>(__builtin_ctzll(stale));
            for (unsigned j = groupFrom[g]; j < groupFrom[g + 1]; ++j)
                if (g_pageGen[byGroup[j].page] > gen)
                    return false;
        }
        gen = g_writeGen;
        return true;
    }

    // A level that image uploads wrote keeps a copy of its blocks' bytes as
    // they were laid out: a texture sent again into one place (the sample
    // sends many, one after another, every frame) finds its old decode in
    // the slot whose copy memory holds again.
    bool                kept = false;
    TexelArray<uint8_t> raw;

    // Whether image uploads wrote every one of the level's pages last, none
    // goes on, and no queued primitive may write them: their bytes are
    // final.
    bool Uploaded() const
    {
        if (S().xfer.dir == 0)
            return false;
        for (uint32_t p : pages)
            if (g_uploadGen[p & (kPages - 1)] != g_pageGen[p & (kPages - 1)])
                return false;
        return !Overwritten();
    }

    // Bit b: the level's texels lie in block b of each of its pages (small
    // textures share their pages with others sent beside them).
    uint32_t blocks = ~0u;

    // Calls f(at, bytes) for each run of the level's blocks that lie one
    // after another in memory, in order: a level over whole pages is a few
    // runs of 8 KiB, not blocks of 256 bytes (compared block by block, the
    // textures the sample sends again took 525,000 calls of memcmp in 200
    // frames).
    template <class F> void ForRuns(F f) const
    {
        for (uint32_t p : pages)
            for (uint32_t b = blocks; b;)
            {
                const unsigned first = static_cast<unsigned>(__builtin_ctz(b));
                const uint32_t rest  = b >> first;
                const unsigned n     = ~rest ? static_cast<unsigned>(__builtin_ctz(~rest)) : 32 - first;
                f(Mem() + (p & (kPages - 1)) * kPageBytes + first * kBlockBytes, n * kBlockBytes);
                b = first + n < 32 ? b & (~0u << (first + n)) : 0;
            }
    }

    // Copies the level's blocks when it is Uploaded(); forgets them
    // otherwise.
    void Keep()
    {
        kept = Uploaded();
        if (!kept)
            return;
        const size_t n = pages.size() * static_cast<size_t>(__builtin_popcount(blocks)) * kBlockBytes;
        raw.Reserve(n);
        uint8_t* to = raw.data();
        ForRuns(
            [&](const uint8_t* at, size_t bytes)
            {
                std::memcpy(to, at, bytes);
                to += bytes;
            });
    }

    // Whether memory holds the bytes the kept texels came from.
    bool Holds() const
    {
        if (!kept)
            return false;
        const uint8_t* from = raw.data();
        bool           same = true;
        ForRuns(
            [&](const uint8_t* at, size_t bytes)
            {
                same = same && std::memcmp(from, at, bytes) == 0;
                from += bytes;
            });
        return same;
    }

    // Whether a queued primitive may read the slot's arrays.
    bool InQueue() const { return QueuedSince(queued); }
    // Queue `mark` takes the slot (queues are numbered in order).
    void TakenBy(uint32_t mark)
    {
        if (mark != queued)
            before = queued;
        queued = mark;
    }
    // The newest queue on the workers that may still read the slot's
    // arrays, or 0; `filling`: whether the filling queue may.
    uint32_t HandedReaders(bool& filling) const
    {
        const uint32_t fill = static_cast<uint32_t>(QueueFillState() >> 32);
        filling             = fill && queued == fill;
        const uint32_t mark = filling ? before : queued;
        return mark && QueuedSince(mark) ? mark : 0;
    }
    // Whether a queued primitive may still write the level's pages, which
    // decoding now would then read too early.
    bool Overwritten() const { return QueuedWrites(first, last); }
};

namespace
{

bool IsIndexed(unsigned psm)
{
    switch (psm)
    {
    case GS_PSMT8:
    case GS_PSMT4:
    case GS_PSMT8H:
    case GS_PSMT4HL:
    case GS_PSMT4HH:
        return true;
    default:
        return false;
    }
}

bool IsIndexed8(unsigned psm) { return psm == GS_PSMT8 || psm == GS_PSMT8H; }

uint32_t Swap34(uint32_t i) { return (i & 0xE7) | ((i & 0x08) << 1) | ((i & 0x10) >> 1); }

inline uint32_t Expand16(uint32_t c, uint32_t ta0, uint32_t ta1, bool aem)
{
    const uint32_t r = (c & 31) << 3, g = ((c >> 5) & 31) << 3, b = ((c >> 10) & 31) << 3;
    uint32_t       a;
    if (c & 0x8000)
        a = ta1;
    else
        a = (aem && (c & 0x7FFF) == 0) ? 0 : ta0;
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline uint32_t Expand24(uint32_t c, uint32_t ta0, bool aem)
{
    c &= 0xFFFFFF;
    const uint32_t a = (aem && c == 0) ? 0 : ta0;
    return c | (a << 24);
}

// The resolved CLUTs, rebuilt when the CLUT buffer, its format, offset or
// TEXA change. Queued primitives keep reading the table they were set up
// with, so a new one goes to another slot of a ring, and a slot is filled
// again only once the queues that may read it are drawn.
struct ResolvedClut
{
    uint32_t entries[256];
    uint32_t generation = 0;
    uint64_t key        = ~0ull;
    uint32_t queued     = 0; // QueueMark() when it stopped being the one handed out
};
constexpr unsigned kClutSlots = 8;
ResolvedClut       g_cluts[kClutSlots];
unsigned           g_clutNow = 0, g_clutNext = 1; // the slot handed out last; the next to fill

const uint32_t* ResolveClut(uint64_t tex0)
{
    State&         s    = S();
    const unsigned cpsm = Bits(tex0, 51, 4), csa = Bits(tex0, 56, 5);
    const bool     t8  = IsIndexed8(Bits(tex0, 20, 6));
    const uint64_t key = cpsm | (csa << 4) | (static_cast<uint64_t>(t8) << 9) | ((s.texa & 0xFF00FFFFFFull) << 10);
    if (g_cluts[g_clutNow].generation == s.clutGeneration && g_cluts[g_clutNow].key == key)
        return g_cluts[g_clutNow].entries;
    // Primitives queued so far may read the one handed out last, no later ones.
    g_cluts[g_clutNow].queued = QueueMark();
    for (unsigned i = 0; i < kClutSlots; ++i)
        if (g_cluts[i].generation == s.clutGeneration && g_cluts[i].key == key)
        {
            g_clutNow = i;
            return g_cluts[i].entries;
        }
    if (g_clutNext == g_clutNow)
        g_clutNext = (g_clutNext + 1) % kClutSlots;
    ResolvedClut& c = g_cluts[g_clutNext];
    if (QueuedSince(c.queued))
        FlushDrawing(); // queued primitives may use the entries
    g_clutNow          = g_clutNext;
    g_clutNext         = (g_clutNext + 1) % kClutSlots;
    const uint32_t ta0 = Bits(s.texa, 0, 8), ta1 = Bits(s.texa, 32, 8);
    const bool     aem = Bits(s.texa, 15, 1) != 0;
    const unsigned n   = t8 ? 256 : 16;
    for (unsigned i = 0; i < n; ++i)
    {
        if (cpsm == GS_PSMCT32 || cpsm == GS_PSMCT24)
        {
            const unsigned e   = ((csa & 15) * 16 + i) & 255;
            const uint32_t c32 = s.clut[e] | (static_cast<uint32_t>(s.clut[e + 256]) << 16);
            c.entries[i]       = cpsm == GS_PSMCT24 ? Expand24(c32, ta0, aem) : c32;
        }
        else
            c.entries[i] = Expand16(s.clut[(csa * 16 + i) & 511], ta0, ta1, aem);
    }
    c.generation = s.clutGeneration;
    c.key        = key;
    return c.entries;
}

inline int Wrap(int c, unsigned mode, int size, int minc, int maxc)
{
    switch (mode)
    {
    case 0: // REPEAT
        return c & (size - 1);
    case 1: // CLAMP
        return c < 0 ? 0 : (c >= size ? size - 1 : c);
    case 2: // REGION_CLAMP
        return c < minc ? minc : (c > maxc ? maxc : c);
    default: // REGION_REPEAT
        return (c & minc) | maxc;
    }
}

template <Store kStore> inline uint32_t Convert(const Texture& t, uint32_t raw)
{
    switch (kStore)
    {
    case Store::Bits32:
        return raw;
    case Store::Bits24:
        return Expand24(raw, t.ta0, t.aem);
    case Store::Bits16:
        return Expand16(raw, t.ta0, t.ta1, t.aem);
    default:
        return t.clut[raw];
    }
}

template <Store kStore> inline uint32_t Fetch(const Texture& t, const TexLevel& l, int u, int v)
{
    const uint32_t x = static_cast<uint32_t>(u) & 2047, y = static_cast<uint32_t>(v) & 2047;
    const uint32_t o = (l.base + (y >> l.phShift) * l.rowUnits + (x >> l.pwShift) * l.unitsPerPage +
                        l.table[((y & l.phMask) << l.pwShift) + (x & l.pwMask)]) &
                       l.mask;
    return Convert<kStore>(t, ReadUnit(kStore, o));
}

inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) // w in 0..256
{
    const uint32_t rb = (((a & 0x00FF00FF) * (256 - w) + (b & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
    const uint32_t ga = (((a >> 8) & 0x00FF00FF) * (256 - w) + ((b >> 8) & 0x00FF00FF) * w) & 0xFF00FF00;
    return rb | ga;
}

// The words of eight texels at word offsets o: in the 32-bit layouts the
// eight texels of a row from a multiple of 8 lie in pairs of words 4 words
// apart within one column, which four 8-byte loads fetch for the cost of a
// few of a gather's loads. Any other run, or one that would wrap at the end
// of memory, is gathered.
// Whether the eight offsets rel lie as the 32-bit layouts keep a row's
// eight texels from a multiple of 8: first + 0, 1, 4, 5, 8, 9, 12, 13.
__attribute__((target("avx2"))) inline bool Paired(__m256i rel)
{
    const __m256i pairs = _mm256_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13);
    const __m256i first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(rel));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_sub_epi32(rel, first), pairs)) == -1;
}

__attribute__((target("avx2"))) inline __m256i LoadWords(const int* mem, const uint32_t* offs, __m256i rel, __m256i o,
                                                         uint32_t page, uint32_t mask)
{
    const uint32_t at = (offs[0] + page) & mask;
    if (!Paired(rel) || at + 13 > mask)
        return _mm256_i32gather_epi32(mem, o, 4);
    const double* w  = reinterpret_cast<const double*>(mem + at);
    const __m128d lo = _mm_loadh_pd(_mm_load_sd(w), w + 2), hi = _mm_loadh_pd(_mm_load_sd(w + 4), w + 6);
    return _mm256_castpd_si256(_mm256_set_m128d(hi, lo));
}

// Texels of one page row, eight at a time: their offsets from the page
// table, the units loaded whole (LoadWords) or gathered and converted in
// lanes. offs holds the row's entries from the first texel on; the count
// done, a multiple of 8. A halfword is read in the word that holds it, so
// nothing past the end of memory is touched.
template <Store kStore>
__attribute__((target("avx2"))) int GatherRow(const Texture& t, uint32_t page, const uint32_t* offs, uint32_t mask,
                                              int n, uint32_t* out)
{
    const __m256i pg = _mm256_set1_epi32(static_cast<int>(page)), mk = _mm256_set1_epi32(static_cast<int>(mask));
    const int*    mem = reinterpret_cast<const int*>(Mem());
    const __m256i a0  = _mm256_set1_epi32(static_cast<int>(t.ta0 << 24));
    const __m256i a1  = _mm256_set1_epi32(static_cast<int>(t.ta1 << 24));
    const __m256i aem = _mm256_set1_epi32(t.aem ? -1 : 0), zero = _mm256_setzero_si256();
    const uint32_t* const clut = t.clut;
    int                   k    = 0;
    for (; k + 8 <= n; k += 8)
    {
        const __m256i rel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offs + k));
        const __m256i o   = _mm256_and_si256(_mm256_add_epi32(rel, pg), mk);
        __m256i       c;
        if constexpr (kStore == Store::High8)
        {
            // Each of a run's four word pairs gives two indices, looked up
            // with plain loads: two gathers cost more.
            const uint32_t at = (offs[k] + page) & mask;
            if (Paired(rel) && at + 13 <= mask)
            {
                const uint32_t* w = reinterpret_cast<const uint32_t*>(mem) + at;
                for (int j = 0; j < 4; ++j)
                {
                    uint64_t pair;
                    std::memcpy(&pair, w + 4 * j, 8);
                    out[k + 2 * j]     = clut[static_cast<uint32_t>(pair) >> 24];
                    out[k + 2 * j + 1] = clut[pair >> 56];
                }
                continue;
            }
        }
        if constexpr (kStore == Store::Bits32)
            c = LoadWords(mem, offs + k, rel, o, page, mask);
        else if constexpr (kStore == Store::Bits24)
        {
            const __m256i rgb =
                _mm256_and_si256(LoadWords(mem, offs + k, rel, o, page, mask), _mm256_set1_epi32(0xFFFFFF));
            const __m256i clear = _mm256_and_si256(aem, _mm256_cmpeq_epi32(rgb, zero));
            c                   = _mm256_or_si256(rgb, _mm256_andnot_si256(clear, a0));
        }
        else if constexpr (kStore == Store::Bits16)
        {
            const __m256i w     = _mm256_i32gather_epi32(mem, _mm256_srli_epi32(o, 1), 4);
            const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(o, _mm256_set1_epi32(1)), 4);
            const __m256i raw   = _mm256_and_si256(_mm256_srlv_epi32(w, shift), _mm256_set1_epi32(0xFFFF));
            const __m256i r     = _mm256_slli_epi32(_mm256_and_si256(raw, _mm256_set1_epi32(0x1F)), 3);
            const __m256i g     = _mm256_slli_epi32(_mm256_and_si256(raw, _mm256_set1_epi32(0x3E0)), 6);
            const __m256i b     = _mm256_slli_epi32(_mm256_and_si256(raw, _mm256_set1_epi32(0x7C00)), 9);
            const __m256i top =
                _mm256_cmpeq_epi32(_mm256_and_si256(raw, _mm256_set1_epi32(0x8000)), _mm256_set1_epi32(0x8000));
            const __m256i clear = _mm256_and_si256(aem, _mm256_cmpeq_epi32(raw, zero));
            const __m256i a =
                _mm256_or_si256(_mm256_and_si256(top, a1), _mm256_andnot_si256(top, _mm256_andnot_si256(clear, a0)));
            c = _mm256_or_si256(_mm256_or_si256(r, g), _mm256_or_si256(b, a));
        }
        else
        {
            static_assert(kStore == Store::High8);
            const __m256i idx = _mm256_srli_epi32(_mm256_i32gather_epi32(mem, o, 4), 24);
            c                 = _mm256_i32gather_epi32(reinterpret_cast<const int*>(clut), idx, 4);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), c);
    }
    return k;
}

// Whether texels of this storage are gathered eight at a time.
template <Store kStore>
constexpr bool kGathers =
    kStore == Store::Bits32 || kStore == Store::Bits24 || kStore == Store::Bits16 || kStore == Store::High8;

constexpr int kCacheEntries = 512;
// Levels up to this many texels may grow a slot's arrays rather than take
// the decode another texture keeps.
constexpr size_t kSmallLevel = 65536;
CachedLevel      g_cache[kCacheEntries];
// A hash of each slot's level (bp, bw, psm, w, h, texa), 0 for none: a
// primitive's set-up looks its levels up among the slots, and the hashes
// sit together so that the search reads a few lines, not every slot.
uint32_t g_slotHash[kCacheEntries];
// The slot a level's hash last took, by its low bits: most look-ups find
// their level there without a search.
constexpr unsigned kHints = 1024;
uint16_t           g_slotHint[kHints];
// The slots whose hash has the same low bits, in slot order, as slot + 1
// (0 ends a list): a search visits those, not all 512 hashes, and meets
// them in the order a scan would.
uint16_t g_bucketFirst[kHints];
uint16_t g_slotNext[kCacheEntries];

void SetSlotHash(size_t i, uint32_t hash)
{
    const uint32_t old = g_slotHash[i];
    if (old == hash)
        return;
    const auto slot = static_cast<uint16_t>(i + 1);
    if (old)
    {
        uint16_t* at = &g_bucketFirst[old & (kHints - 1)];
        while (*at != slot)
            at = &g_slotNext[*at - 1];
        *at = g_slotNext[i];
    }
    g_slotHash[i] = hash;
    if (hash)
    {
        uint16_t* at = &g_bucketFirst[hash & (kHints - 1)];
        while (*at && *at < slot)
            at = &g_slotNext[*at - 1];
        g_slotNext[i] = *at;
        *at           = slot;
    }
}

uint32_t g_useClock;
uint32_t g_attachFrom; // g_useClock before the texture's levels were attached

// Slots [0, g_slotsUsed) have held a level; the others never did.
unsigned g_slotsUsed;
// The slots used, from the least recently used (g_oldestSlot) on, each
// slot's next in g_newerSlot: the search for a slot to lay out meets them
// in order of lastUse, and stops at one no other can beat.
constexpr uint16_t kNoSlot      = 0xFFFF;
uint16_t           g_oldestSlot = kNoSlot, g_newestSlot = kNoSlot;
uint16_t           g_newerSlot[kCacheEntries], g_olderSlot[kCacheEntries];

// Moves slot i to the newest end of the order; `linked`: it is in it.
void UsedNow(unsigned i, bool linked)
{
    const auto slot = static_cast<uint16_t>(i);
    if (linked)
    {
        if (g_newestSlot == slot)
            return;
        const uint16_t older = g_olderSlot[i], newer = g_newerSlot[i]; // newer: it is not the newest
        if (older != kNoSlot)
            g_newerSlot[older] = newer;
        else
            g_oldestSlot = newer;
        g_olderSlot[newer] = older;
    }
    g_olderSlot[i] = g_newestSlot;
    g_newerSlot[i] = kNoSlot;
    if (g_newestSlot != kNoSlot)
        g_newerSlot[g_newestSlot] = slot;
    else
        g_oldestSlot = slot;
    g_newestSlot = slot;
}

// Texels [u0, u1) of rows v (even) and v + 1 of a 32-bit level into out
// and out + w. The 32-bit layouts keep the eight texels of a row pair's
// rows from each multiple of 8 in one 16-word line, the even row's in
// pairs at words 0, 4, 8 and 12, the odd row's at 2, 6, 10 and 14: two
// loads and two unpacks give both rows' eight.
__attribute__((target("avx2"))) void DecodeRowPair32(const TexLevel& l, int v, int u0, int u1, uint32_t* out, int w)
{
    const uint32_t* mem     = reinterpret_cast<const uint32_t*>(Mem());
    const uint32_t  y       = static_cast<uint32_t>(v);
    const uint32_t  rowBase = l.base + (y >> l.phShift) * l.rowUnits;
    const uint32_t* offsA   = l.table + ((y & l.phMask) << l.pwShift);
    const uint32_t* offsB   = l.table + (((y + 1) & l.phMask) << l.pwShift);
    uint32_t* const outB    = out + w;
    for (int u = u0; u < u1;)
    {
        const int      end  = std::min(u1, (u | static_cast<int>(l.pwMask)) + 1);
        const uint32_t page = rowBase + (static_cast<uint32_t>(u) >> l.pwShift) * l.unitsPerPage;
        const auto     one  = [&](int x)
        {
            const uint32_t k = static_cast<uint32_t>(x) & l.pwMask;
            out[x]           = mem[(page + offsA[k]) & l.mask];
            outB[x]          = mem[(page + offsB[k]) & l.mask];
        };
        for (; u < end && (u & 7); ++u)
            one(u);
        for (; u + 8 <= end; u += 8)
        {
            const uint32_t* line = mem + ((page + offsA[static_cast<uint32_t>(u) & l.pwMask]) & l.mask);
            const __m256i   lo   = _mm256_load_si256(reinterpret_cast<const __m256i*>(line));
            const __m256i   hi   = _mm256_load_si256(reinterpret_cast<const __m256i*>(line + 8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + u),
                                _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(lo, hi), _MM_SHUFFLE(3, 1, 2, 0)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(outB + u),
                                _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(lo, hi), _MM_SHUFFLE(3, 1, 2, 0)));
        }
        for (; u < end; ++u)
            one(u);
    }
}

// Texels [u0, u1) x [v0, v1) of the level into the slot, a row and a page
// at a time so that only the page table's entry changes per texel.
template <Store kStore>
void DecodeRectAs(CachedLevel& e, const Texture& t, const TexLevel& l, int u0, int v0, int u1, int v1)
{
    const int pageW = 1 << l.pwShift;
    for (int v = v0; v < v1; ++v)
    {
        if constexpr (kStore == Store::Bits32)
            if ((v & 1) == 0 && v + 1 < v1 && g_vectorLevel >= 1 && !g_scalarReference)
            {
                DecodeRowPair32(l, v, u0, u1, e.rgba.data() + static_cast<size_t>(v) * static_cast<size_t>(l.w), l.w);
                ++v;
                continue;
            }
        const uint32_t  y       = static_cast<uint32_t>(v);
        const uint32_t  rowBase = l.base + (y >> l.phShift) * l.rowUnits;
        const uint32_t* offs    = l.table + ((y & l.phMask) << l.pwShift);
        const size_t    row     = static_cast<size_t>(v) * static_cast<size_t>(l.w);
        uint32_t*       rgba    = kStore == Store::Bits32 || kStore == Store::Bits24 || kStore == Store::Bits16
                                      ? e.rgba.data() + row
                                      : nullptr;
        uint8_t*        idx     = rgba ? nullptr : e.idx.data() + row;
        for (int u = u0; u < u1;)
        {
            const int      end  = std::min(u1, (u | (pageW - 1)) + 1);
            const uint32_t page = rowBase + (static_cast<uint32_t>(u) >> l.pwShift) * l.unitsPerPage;
            if constexpr (kGathers<kStore> && kStore != Store::High8)
                if (g_vectorLevel >= 1 && !g_scalarReference)
                    u += GatherRow<kStore>(t, page, offs + (static_cast<uint32_t>(u) & l.pwMask), l.mask, end - u,
                                           rgba + u);
            for (; u < end; ++u)
            {
                const uint32_t raw = ReadUnit(kStore, (page + offs[static_cast<uint32_t>(u) & l.pwMask]) & l.mask);
                if constexpr (kStore == Store::Bits32)
                    rgba[u] = raw;
                else if constexpr (kStore == Store::Bits24)
                    rgba[u] = Expand24(raw, t.ta0, t.aem);
                else if constexpr (kStore == Store::Bits16)
                    rgba[u] = Expand16(raw, t.ta0, t.ta1, t.aem);
                else
                    idx[u] = static_cast<uint8_t>(raw);
            }
        }
    }
}

void DecodeRect(CachedLevel& e, const Texture& t, const TexLevel& l, int u0, int v0, int u1, int v1)
{
    switch (t.store)
    {
    case Store::Bits32:
        return DecodeRectAs<Store::Bits32>(e, t, l, u0, v0, u1, v1);
    case Store::Bits24:
        return DecodeRectAs<Store::Bits24>(e, t, l, u0, v0, u1, v1);
    case Store::Bits16:
        return DecodeRectAs<Store::Bits16>(e, t, l, u0, v0, u1, v1);
    case Store::Bits8:
        return DecodeRectAs<Store::Bits8>(e, t, l, u0, v0, u1, v1);
    case Store::Bits4:
        return DecodeRectAs<Store::Bits4>(e, t, l, u0, v0, u1, v1);
    case Store::High8:
        return DecodeRectAs<Store::High8>(e, t, l, u0, v0, u1, v1);
    case Store::High4L:
        return DecodeRectAs<Store::High4L>(e, t, l, u0, v0, u1, v1);
    case Store::High4H:
        return DecodeRectAs<Store::High4H>(e, t, l, u0, v0, u1, v1);
    }
}

// Rectangles of texels to decode [u0, u1) x [v0, v1), gathered so that
// many may be shared out among the drawing threads.
struct TexelRect
{
    int u0, v0, u1, v1;
};
host::vector<TexelRect> g_rects;

uint64_t g_texelsDecoded;

// Decoding this many texels takes longer than waking the drawing threads.
constexpr int64_t kSharedTexels = 32768;
constexpr int     kBandRows = 16, kMaxBands = 32;
// A decode that need not wait goes to the drawing threads from this many.
constexpr int64_t kHandedTexels = 256;

// Cuts g_rects into bands of rows, in order of rows, so that the bands of
// one part lie together.
void CutIntoBands()
{
    for (size_t i = 0, n = g_rects.size(); i < n; ++i)
        while (g_rects[i].v1 - g_rects[i].v0 > kBandRows)
        {
            TexelRect band = g_rects[i];
            band.v0        = band.v1 - kBandRows;
            g_rects[i].v1  = band.v0;
            g_rects.push_back(band);
        }
    std::sort(g_rects.begin(), g_rects.end(),
              [](const TexelRect& a, const TexelRect& b) { return a.v0 != b.v0 ? a.v0 < b.v0 : a.u0 < b.u0; });
}

// A decode handed to the drawing threads: it runs once the queues writing
// the texture are drawn. The slot's arrays keep their place until then (its
// mark keeps them from growing), and the context is taken again once the
// queue that runs it is drawn.
struct Deferred
{
    CachedLevel*            e = nullptr;
    Texture                 t{};
    TexLevel                l{};
    host::vector<TexelRect> rects;
    unsigned                parts = 0;
    uint32_t                mark  = 0;
};
// With 256, the frame read back as 140-280 page textures a frame while
// eight queues waited filled the table some 55 times in 840 frames, each
// drawing the queues to the end first.
constexpr unsigned kDeferredMax = 1024;
Deferred           g_deferred[kDeferredMax];
unsigned           g_deferredNext; // taken in turn: those handed over first are free first

void RunDeferred(void* ctx, unsigned part)
{
    const Deferred& d  = *static_cast<const Deferred*>(ctx);
    const size_t    n  = d.rects.size();
    const size_t    to = n * (part + 1) / d.parts;
    for (size_t i = n * part / d.parts; i < to; ++i)
    {
        const TexelRect& r = d.rects[i];
        DecodeRect(*d.e, d.t, d.l, r.u0, r.v0, r.u1, r.v1);
    }
}

// Hands g_rects to the drawing threads; false when it cannot.
bool DeferRects(CachedLevel& e, const Texture& t, const TexLevel& l, int64_t texels, uint32_t mark, uint32_t after,
                bool fillLoads)
{
    Deferred* d = nullptr;
    for (unsigned i = 0; i < kDeferredMax && !d; ++i)
    {
        Deferred& c = g_deferred[(g_deferredNext + i) % kDeferredMax];
        if (!c.e || !QueuedSince(c.mark))
            d = &c;
    }
    if (!d)
        return false;
    g_deferredNext = static_cast<unsigned>(d - g_deferred + 1) % kDeferredMax;
    if (texels >= kSharedTexels)
        CutIntoBands();
    const unsigned parts =
        texels >= kSharedTexels ? static_cast<unsigned>(std::min<size_t>(g_rects.size(), kMaxBands)) : 1;
    d->e = &e;
    d->t = t;
    d->l = l;
    d->rects.assign(g_rects.begin(), g_rects.end());
    d->parts           = parts;
    const uint32_t seq = QueueWork(parts, texels, &RunDeferred, d, e.first, e.last, mark, false, after, fillLoads);
    if (!seq)
    {
        d->e = nullptr;
        return false;
    }
    g_rects.clear();
    d->mark = seq;
    e.TakenBy(seq);
    return true;
}

// Whether drawing, not an image upload, wrote each of the level's pages
// last (the frame or another buffer read back as a texture).
bool DrawnOver(const CachedLevel& e)
{
    for (uint32_t p : e.pages)
        if (g_uploadGen[p & (kPages - 1)] == g_pageGen[p & (kPages - 1)])
            return false;
    return true;
}

// Decodes g_rects. When queued primitives must be drawn first (`wait`: they
// write the texture, or those queued up to `mark` read the texels about to
// change), the drawing threads do it in order among the queues, and the
// calling thread goes on. So too, while anything is queued, for a level
// that drawing wrote: uploads do not go there, and a decode waiting on
// the threads holds up only what writes its pages. Otherwise at once, here
// or shared among the threads: handed over, the decode would hold up the
// next upload into the texture's pages (the sample sends its textures one
// after another into one place). When `loaded`, queued primitives reading
// other texels of the level may load these too, unused (a group's last
// lanes, bilinear pairs, whole runs): the decode follows those handed over,
// and comes before the filling queue's, to share no bytes with a sampler.
void DecodeRects(CachedLevel& e, const Texture& t, const TexLevel& l, bool wait, uint32_t mark, bool loaded = false)
{
    int64_t texels = 0;
    for (const TexelRect& r : g_rects)
        texels += static_cast<int64_t>(r.u1 - r.u0) * (r.v1 - r.v0);
    if (!texels)
        return;
    g_texelsDecoded += static_cast<uint64_t>(texels);
    const bool     threads   = HOST_GsThreads() > 1;
    bool           fillLoads = false;
    const uint32_t after     = loaded && threads ? e.HandedReaders(fillLoads) : 0;
    if (wait && threads && DeferRects(e, t, l, texels, mark, after, fillLoads))
        return;
    // No queued primitive reads the texels or writes the pages: the decode
    // need only come before those queued from now on. A few tiles' texels
    // decode here in about the time handing them over takes.
    if (!wait && texels >= kHandedTexels && threads && QueuedSince(~0u) && DrawnOver(e) &&
        DeferRects(e, t, l, texels, 0, after, fillLoads))
        return;
    // The queues after those that read the slot or write its pages go on.
    if (wait || after)
        DrawQueuedFor(wait ? std::max(mark, after) : after, e.first, e.last);
    if (texels < kSharedTexels || !threads || QueuedSince(~0u))
    {
        for (const TexelRect& r : g_rects)
            DecodeRect(e, t, l, r.u0, r.v0, r.u1, r.v1);
        g_rects.clear();
        return;
    }
    CutIntoBands();
    struct Work
    {
        CachedLevel&    e;
        const Texture&  t;
        const TexLevel& l;
        unsigned        parts;
    } w{e, t, l, static_cast<unsigned>(std::min<size_t>(g_rects.size(), 64))};
    RunParts(
        w.parts,
        [](void* ctx, unsigned part)
        {
            const Work& w = *static_cast<const Work*>(ctx);
            for (size_t i = part; i < g_rects.size(); i += w.parts)
            {
                const TexelRect& r = g_rects[i];
                DecodeRect(w.e, w.t, w.l, r.u0, r.v0, r.u1, r.v1);
            }
        },
        &w);
    g_rects.clear();
}

template <Store kStore> void ReadTexelsAs(const Texture& t, int u0, int v, int n, uint32_t* out)
{
    const TexLevel& l       = t.level[0];
    const uint32_t  y       = static_cast<uint32_t>(v);
    const uint32_t  rowBase = l.base + (y >> l.phShift) * l.rowUnits;
    const uint32_t* offs    = l.table + ((y & l.phMask) << l.pwShift);
    const int       pageW = 1 << l.pwShift, u1 = u0 + n;
    for (int u = u0; u < u1;)
    {
        const int      end  = std::min(u1, (u | (pageW - 1)) + 1);
        const uint32_t page = rowBase + (static_cast<uint32_t>(u) >> l.pwShift) * l.unitsPerPage;
        if constexpr (kGathers<kStore>)
            if (g_vectorLevel >= 1 && !g_scalarReference)
                u += GatherRow<kStore>(t, page, offs + (static_cast<uint32_t>(u) & l.pwMask), l.mask, end - u,
                                       out + (u - u0));
        for (; u < end; ++u)
            out[u - u0] =
                Convert<kStore>(t, ReadUnit(kStore, (page + offs[static_cast<uint32_t>(u) & l.pwMask]) & l.mask));
    }
}

// Lays the slot out for the level: its pages and arrays; decodes it whole
// unless lazy.
void Decode(CachedLevel& e, const Texture& t, const TexLevel& l, bool lazy)
{
    const bool inQueue = e.InQueue();
    e.pages.clear();
    const Format&  f    = *t.fmt;
    const uint32_t cols = PageColumns(f, l.bw);
    const uint32_t rows = ((static_cast<uint32_t>(l.h) - 1) >> f.pageHShift) + 1;
    const uint32_t pcs  = ((static_cast<uint32_t>(l.w) - 1) >> f.pageWShift) + 1;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < pcs; ++c)
        {
            e.pages.push_back(l.bp / 32 + r * cols + c);
            if (l.bp & 31)
                e.pages.push_back(l.bp / 32 + r * cols + c + 1);
        }
    e.groups       = 0;
    uint32_t first = kPages, last = 0;
    std::fill(std::begin(e.groupFrom), std::end(e.groupFrom), uint16_t{0});
    for (uint32_t p : e.pages)
    {
        e.groups |= 1ull << ((p & (kPages - 1)) / kGroupPages);
        ++e.groupFrom[(p & (kPages - 1)) / kGroupPages + 1];
        first = std::min(first, p & (kPages - 1));
        last  = std::max(last, p & (kPages - 1));
    }
    for (unsigned g = 0; g < 64; ++g)
        e.groupFrom[g + 1] = static_cast<uint16_t>(e.groupFrom[g + 1] + e.groupFrom[g]);
    e.byGroup.resize(e.pages.size());
    uint16_t at[64];
    std::copy(e.groupFrom, e.groupFrom + 64, at);
    for (size_t k = 0; k < e.pages.size(); ++k)
    {
        const auto page                     = static_cast<uint16_t>(e.pages[k] & (kPages - 1));
        e.byGroup[at[page / kGroupPages]++] = {static_cast<uint16_t>(k), page};
    }
    e.first = first * kPageBytes;
    e.last  = (last + 1) * kPageBytes;
    // Blocks are at least 8 x 8 pixels and lie on multiples of their size,
    // so each one the level reaches holds one of these pixels; a base inside
    // a page takes its pages whole.
    e.blocks = (l.bp & 31) ? ~0u : 0;
    for (int y = 0; y < std::min(l.h, 1 << f.pageHShift) && !(l.bp & 31); y += 8)
        for (int x = 0; x < std::min(l.w, 1 << f.pageWShift); x += 8)
            e.blocks |= 1u << (f.pageTable[(y << f.pageWShift) + x] / UnitsPerBlock(f.store));
    e.Keep();
    // Queued primitives may read the slot's arrays: they move when they
    // grow. Otherwise the decode is done in order among the queues, after
    // those reading the old texels or writing the texture's pages (lazy
    // tiles see to it as they are decoded).
    const size_t n    = static_cast<size_t>(l.w) * static_cast<size_t>(l.h);
    const bool   grow = t.indexed ? e.idx.size() < n : e.rgba.size() < n;
    if (inQueue && grow)
        FlushDrawing();
    const bool wait = !lazy && (e.InQueue() || e.Overwritten());
    e.gen           = g_writeGen;
    // The arrays only grow: a slot laid out for a smaller level keeps its room.
    if (t.indexed)
        e.idx.Reserve(n);
    else
        e.rgba.Reserve(n);
    e.lazy       = lazy;
    e.pcsShift   = static_cast<unsigned>(__builtin_ctz(pcs)); // levels and pages are powers of two wide
    e.tileWShift = f.pageWShift - 3u;
    e.tileHShift = f.pageHShift - 2u;
    e.tilesX     = ((static_cast<uint32_t>(l.w) - 1) >> e.tileWShift) + 1;
    e.tilesY     = ((static_cast<uint32_t>(l.h) - 1) >> e.tileHShift) + 1;
    e.missing    = lazy ? e.tilesX * e.tilesY : 0;
    // Tiles queued primitives may still read as they were count as written
    // since: they are decoded after those primitives are drawn.
    e.have.assign(lazy ? e.missing : 0, inQueue && !grow ? 2 : 0);
    e.pageHas.assign(lazy ? e.pages.size() : 0, 0);
    e.staleMark = e.queued;
    if (!lazy)
    {
        g_rects.push_back({0, 0, l.w, l.h});
        DecodeRects(e, t, l, wait, e.queued);
    }
}

// Only the pages written since the level was decoded, when its base is
// page-aligned (each page is then one rectangle of texels): a texture drawn
// over in strips, like the frame drawn over itself, costs a strip each time.
void Redecode(CachedLevel& e, const Texture& t, const TexLevel& l)
{
    const bool     wait = e.InQueue() || e.Overwritten();
    const Format&  f    = *t.fmt;
    const uint32_t pcs  = ((static_cast<uint32_t>(l.w) - 1) >> f.pageWShift) + 1;
    for (size_t k = 0; k < e.pages.size(); ++k)
    {
        const uint32_t p = e.pages[k];
        if (g_pageGen[p & (kPages - 1)] <= e.gen)
            continue;
        const int u0 = static_cast<int>((k % pcs) << f.pageWShift), v0 = static_cast<int>((k / pcs) << f.pageHShift);
        const int u1 = std::min(l.w, u0 + (1 << f.pageWShift)), v1 = std::min(l.h, v0 + (1 << f.pageHShift));
        g_rects.push_back({u0, v0, u1, v1});
    }
    DecodeRects(e, t, l, wait, e.queued);
    e.gen = g_writeGen;
}

// Decodes the lazy slot's tiles in columns [x0, x1] and rows [y0, y1] that
// are not decoded, each row's runs of them at once.
void DecodeTiles(CachedLevel& e, const Texture& t, const TexLevel& l, uint32_t x0, uint32_t x1, uint32_t y0,
                 uint32_t y1)
{
    // Tiles never decoded are read by no queued primitive, though loaded
    // past by those reading others (see DecodeRects); others may be read,
    // by those queued before they were written, and queued primitives may
    // still write the texels.
    bool wait = false, inQueue = QueuedSince(e.staleMark), overwritten = e.Overwritten();
    for (uint32_t y = y0; y <= y1 && e.missing; ++y)
    {
        uint8_t* have = e.have.data() + static_cast<size_t>(y) * e.tilesX;
        for (uint32_t x = x0; x <= x1;)
        {
            if (have[x] == 1)
            {
                ++x;
                continue;
            }
            uint32_t end   = x;
            bool     again = false;
            for (; end <= x1 && have[end] != 1; ++end)
            {
                again |= have[end] == 2;
                have[end] = 1;
            }
            wait |= overwritten || (again && inQueue);
            const int u0 = static_cast<int>(x << e.tileWShift), v0 = static_cast<int>(y << e.tileHShift);
            const int u1 = std::min(l.w, static_cast<int>(end << e.tileWShift));
            const int v1 = std::min(l.h, v0 + (1 << e.tileHShift));
            g_rects.push_back({u0, v0, u1, v1});
            e.missing -= end - x;
            x = end;
        }
    }
    // Every tile in the columns and rows is decoded now, so each page they
    // reach holds one (eight tiles a page's width, four its height).
    for (uint32_t py = y0 >> 2; py <= y1 >> 2; ++py)
        for (uint32_t px = x0 >> 3; px <= x1 >> 3; ++px)
            e.pageHas[(py << e.pcsShift) + px] = 1;
    DecodeRects(e, t, l, wait, e.staleMark, true);
}

void DecodeAll(CachedLevel& e, const Texture& t, const TexLevel& l)
{
    if (e.missing)
        DecodeTiles(e, t, l, 0, e.tilesX - 1, 0, e.tilesY - 1);
}

// Never 0, which marks a slot holding no level.
uint32_t LevelHash(const TexLevel& l, unsigned psm, uint64_t texa)
{
    uint64_t h = (static_cast<uint64_t>(l.bp) << 32) ^ (static_cast<uint64_t>(l.bw) << 20) ^
                 (static_cast<uint64_t>(psm) << 14) ^ (static_cast<uint64_t>(l.w) << 1) ^
                 (static_cast<uint64_t>(l.h) << 17) ^ texa * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h) | 1;
}

// Level 0 at a page-aligned base may be decoded as primitives need its
// pages (lazy); other levels are decoded whole here.
void AttachCache(const Texture& t, TexLevel& l, unsigned psm, bool lazy)
{
    l.rgba  = nullptr;
    l.idx   = nullptr;
    l.cache = nullptr;
    l.slot  = nullptr;
    if (!t.fmt->valid)
        return;
    const uint64_t texa    = (t.store == Store::Bits24 || t.store == Store::Bits16) ? S().texa : 0;
    CachedLevel*   slot    = nullptr;
    const uint32_t hash    = LevelHash(l, psm, texa);
    const auto     holding = [&](const CachedLevel& e)
    {
        return e.used && e.bp == l.bp && e.bw == l.bw && e.psm == psm && e.w == static_cast<uint32_t>(l.w) &&
               e.h == static_cast<uint32_t>(l.h) && e.texa == texa;
    };
    // The slot the hash last took, most of the time; else the first of
    // those holding the level.
    uint16_t&  hint    = g_slotHint[hash & (kHints - 1)];
    const bool aligned = (l.bp & 31) == 0;
    if (g_slotHash[hint] == hash && holding(g_cache[hint]))
        slot = &g_cache[hint];
    const uint16_t first = g_bucketFirst[hash & (kHints - 1)];
    for (unsigned k = first; k && !slot; k = g_slotNext[k - 1])
        if (g_slotHash[k - 1] == hash && holding(g_cache[k - 1]))
            slot = &g_cache[k - 1];
    bool fresh = slot && slot->Fresh(), relayout = false, linked = true;
    if (slot && !fresh && slot->Uploaded())
    {
        // Sent again by an upload: the slot laid out here whose bytes
        // memory holds (another written since, or one holding them again),
        // else a new one (those kept stay for when theirs come back).
        CachedLevel* same = nullptr;
        for (unsigned k = first; k && !same; k = g_slotNext[k - 1])
            if (g_slotHash[k - 1] == hash && holding(g_cache[k - 1]) &&
                (g_cache[k - 1].Fresh() || g_cache[k - 1].Holds()))
                same = &g_cache[k - 1];
        if (same)
        {
            slot      = same;
            slot->gen = g_writeGen;
            fresh     = true;
        }
        else if (slot->kept)
            slot = nullptr;
        else
            relayout = true;
    }
    if (slot && slot->InQueue() && !fresh)
    {
        // Queued primitives read its texels as they were (a texture sent
        // again between draws): the new ones go to another slot.
        slot->w    = 0; // matches no level
        slot->kept = false;
        SetSlotHash(static_cast<size_t>(slot - g_cache), 0);
        slot = nullptr;
    }
    if (slot && slot->lazy && !relayout)
    {
        slot->kept &= fresh;
        slot->Forget();
        if (!lazy)
            DecodeAll(*slot, t, l);
    }
    else if (slot && !fresh && aligned && !relayout)
    {
        slot->kept = false;
        Redecode(*slot, t, l);
    }
    else if (!slot || !fresh)
    {
        if (!slot)
        {
            // The least recently used, among those no queued primitive reads
            // if there are any (taking one of those draws the queue first)
            // and then among those whose arrays hold the level already but
            // are not far larger (the arrays only grow, and a large level
            // used once a frame keeps its slot), never one of this
            // texture's levels. What other textures sent into this place
            // keep goes last but for queued primitives: theirs come back.
            // Whether queue `mark` may still draw holds for every mark from
            // the oldest waiting queue's on: the slots' marks are few, and
            // each is asked once. A queue drawn meanwhile only makes a slot
            // look busier than it is.
            uint64_t   idleBelow = 0, busyFrom = 1ull << 32; // known idle: marks < idleBelow; busy: >= busyFrom
            const auto inQueue = [&](uint32_t mark)
            {
                if (mark < idleBelow)
                    return false;
                if (mark >= busyFrom)
                    return true;
                if (QueuedSince(mark))
                {
                    busyFrom = mark;
                    return true;
                }
                idleBelow = mark + 1ull;
                return false;
            };
            const size_t n    = static_cast<size_t>(l.w) * static_cast<size_t>(l.h);
            const auto   rank = [&](CachedLevel& e)
            {
                const size_t has  = t.indexed ? e.idx.size() : e.rgba.size();
                const int    fits = has >= n && has / 4 <= n ? 1 : 0, other = e.kept ? 0 : 1;
                return (inQueue(e.queued) ? 0 : 16) + (e.kept && holding(e) ? 0 : 8) +
                       (n <= kSmallLevel ? other * 4 + fits * 2 : fits * 4 + other * 2);
            };
            constexpr int kTopRank = 16 + 8 + 6;
            // A slot never used first; else in order of use, the first of
            // the highest rank (one of the top rank ends the search).
            if (g_slotsUsed < kCacheEntries)
            {
                slot   = &g_cache[g_slotsUsed++];
                linked = false;
            }
            for (unsigned i = g_oldestSlot, best = 0; i != kNoSlot && linked; i = g_newerSlot[i])
            {
                CachedLevel& e = g_cache[i];
                if (e.lastUse > g_attachFrom)
                    break; // this texture's levels, and only they, come after
                const auto r = static_cast<unsigned>(rank(e)) + 1;
                if (r > best)
                {
                    slot = &e;
                    best = r;
                    if (r == kTopRank + 1)
                        break;
                }
            }
        }
        slot->used = true;
        slot->bp   = l.bp;
        slot->bw   = l.bw;
        slot->psm  = psm;
        slot->w    = static_cast<uint32_t>(l.w);
        slot->h    = static_cast<uint32_t>(l.h);
        slot->texa = texa;
        SetSlotHash(static_cast<size_t>(slot - g_cache), hash);
        Decode(*slot, t, l, lazy && aligned);
    }
    slot->lastUse = ++g_useClock;
    UsedNow(static_cast<unsigned>(slot - g_cache), linked);
    hint   = static_cast<uint16_t>(slot - g_cache);
    l.slot = slot;
    if (slot->lazy)
        l.cache = slot;
    if (t.indexed)
        l.idx = slot->idx.data();
    else
        l.rgba = slot->rgba.data();
}

// Texels [lo, hi] of an axis of `size` texels that coordinates between cmin
// and cmax (1/16 texels) may read under wrap `mode`, with the bilinear
// neighbours and a 16th of a texel for rounding. Empty when hi < lo.
void AxisTexels(unsigned mode, bool linear, int32_t cmin, int32_t cmax, int size, int minc, int maxc, int& lo, int& hi)
{
    lo = (cmin - (linear ? 9 : 1)) >> 4;
    hi = ((cmax + 1) >> 4) + (linear ? 1 : 0);
    switch (mode)
    {
    case 0: // REPEAT: inside the level nothing wraps
        if (lo < 0 || hi >= size)
        {
            lo = 0;
            hi = size - 1;
        }
        return;
    case 1:
        lo = std::clamp(lo, 0, size - 1);
        hi = std::clamp(hi, 0, size - 1);
        return;
    case 2: // texels outside the level are read from memory
        if (minc <= maxc)
        {
            lo = std::max(0, std::clamp(lo, minc, maxc));
            hi = std::min(size - 1, std::clamp(hi, minc, maxc));
            return;
        }
        lo = 0;
        hi = size - 1;
        return;
    default:
        lo = 0;
        hi = size - 1;
        return;
    }
}

// A sprite's coordinates (1/16 texels) along one axis over the pixels it
// draws, as the sprite steps them: from corner x0 to x1 (1/16 pixels, the
// offset taken off), scissor [sc0, sc1]; false when it draws none.
bool SpriteAxis(int32_t x0, int32_t x1, int32_t c0, int32_t c1, int sc0, int sc1, int32_t& cmin, int32_t& cmax)
{
    const auto ceil16 = [](int32_t a) { return -((-a) >> 4); };
    const int  p0 = std::max(ceil16(std::min(x0, x1)), sc0), p1 = std::min(ceil16(std::max(x0, x1)), sc1 + 1) - 1;
    if (p0 > p1)
        return false;
    const double step = static_cast<double>(c1 - c0) / ((x1 - x0) / 16.0);
    const double a = c0 + step * (p0 - x0 / 16.0), b = c0 + step * (p1 - x0 / 16.0);
    cmin = static_cast<int32_t>(std::floor(std::min(a, b)));
    cmax = static_cast<int32_t>(std::ceil(std::max(a, b)));
    return true;
}

// A texel from the decoded level, or from memory outside it (region modes
// may reach past the level's size).
template <Store kStore> inline uint32_t FetchC(const Texture& t, const TexLevel& l, int u, int v)
{
    if (static_cast<unsigned>(u) < static_cast<unsigned>(l.w) && static_cast<unsigned>(v) < static_cast<unsigned>(l.h))
    {
        if (l.rgba)
            return l.rgba[v * l.w + u];
        if (l.idx)
            return t.clut[l.idx[v * l.w + u]];
    }
    return Fetch<kStore>(t, l, u, v);
}

template <Store kStore> inline uint32_t Sample(const Texture& t, int level, bool linear, float u, float v)
{
    const TexLevel& l = t.level[level];
    if (level)
    {
        const float scale = 1.0f / static_cast<float>(1 << level);
        u *= scale;
        v *= scale;
    }
    if (!linear)
        return FetchC<kStore>(t, l, Wrap(FastFloor(u), t.wms, l.w, l.minu, l.maxu),
                              Wrap(FastFloor(v), t.wmt, l.h, l.minv, l.maxv));
    // Texel centres lie half a texel in.
    const int      fu = FastFloor(u * 256.0f - 128.0f);
    const int      fv = FastFloor(v * 256.0f - 128.0f);
    const int      u0 = fu >> 8, v0 = fv >> 8;
    const uint32_t wu = fu & 255, wv = fv & 255;
    const int      ua = Wrap(u0, t.wms, l.w, l.minu, l.maxu), ub = Wrap(u0 + 1, t.wms, l.w, l.minu, l.maxu);
    const int      va = Wrap(v0, t.wmt, l.h, l.minv, l.maxv), vb = Wrap(v0 + 1, t.wmt, l.h, l.minv, l.maxv);
    const uint32_t c00 = FetchC<kStore>(t, l, ua, va), c10 = FetchC<kStore>(t, l, ub, va);
    const uint32_t c01 = FetchC<kStore>(t, l, ua, vb), c11 = FetchC<kStore>(t, l, ub, vb);
    return Lerp(Lerp(c00, c10, wu), Lerp(c01, c11, wu), wv);
}

// The common case: level 0 decoded, REPEAT or CLAMP, one filter.
inline int WrapFast(int c, bool repeat, int size)
{
    return repeat ? (c & (size - 1)) : (c < 0 ? 0 : (c >= size ? size - 1 : c));
}

// The vector steps of the decoded-level sampler, four lanes (SSE2), eight
// (AVX2) or sixteen (AVX-512), taken at run time. One kernel is written
// against each set. M holds a comparison's lanes.
struct Lanes4
{
    using I                 = __m128i;
    using F                 = __m128;
    using M                 = __m128i;
    static constexpr int kN = 4;
    // Bilinear blends as Lerp16 does.
    static constexpr bool kBiasedBlend = false;

    static F    LoadF(const float* p) { return _mm_loadu_ps(p); }
    static void Store(uint32_t* p, I x) { _mm_storeu_si128(reinterpret_cast<I*>(p), x); }
    static F    SetF(float x) { return _mm_set1_ps(x); }
    static I    Set(int32_t x) { return _mm_set1_epi32(x); }
    static F    MulF(F a, F b) { return _mm_mul_ps(a, b); }
    static F    SubF(F a, F b) { return _mm_sub_ps(a, b); }
    static F    MaxF(F a, F b) { return _mm_max_ps(a, b); }
    static F    MinF(F a, F b) { return _mm_min_ps(a, b); }
    // 256 * x - 128: the coordinate in fixed point, from a texel centre.
    static F Centred(F x) { return _mm_sub_ps(_mm_mul_ps(x, _mm_set1_ps(256.0f)), _mm_set1_ps(128.0f)); }
    static I And(I a, I b) { return _mm_and_si128(a, b); }
    static I Or(I a, I b) { return _mm_or_si128(a, b); }
    static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
    static I Add32(I a, I b) { return _mm_add_epi32(a, b); }
    static I Add16(I a, I b) { return _mm_add_epi16(a, b); }
    static I Sub16(I a, I b) { return _mm_sub_epi16(a, b); }
    static I MulHi16(I a, I b) { return _mm_mulhi_epi16(a, b); }
    template <int kS> static I Sra32(I a) { return _mm_srai_epi32(a, kS); }
    template <int kS> static I Sll32(I a) { return _mm_slli_epi32(a, kS); }
    template <int kS> static I Srl16(I a) { return _mm_srli_epi16(a, kS); }
    template <int kS> static I Sll16(I a) { return _mm_slli_epi16(a, kS); }
    static I                   Sll32(I a, __m128i s) { return _mm_sll_epi32(a, s); }
    static I                   Sub32(I a, I b) { return _mm_sub_epi32(a, b); }
    static I                   Equal(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static bool                All(I m) { return _mm_movemask_epi8(m) == 0xFFFF; }

    // The texels' index in the level, from coordinates in 24.8 (see
    // Lanes16's).
    static I TexelIndex(I fu, I fv, __m128i s, I, I) { return Add32(Sll32(Sra32<8>(fv), s), Sra32<8>(fu)); }

    // Each lane's low byte times 128 in both its 16-bit halves.
    static I Weights(I f)
    {
        const I w = _mm_and_si128(f, _mm_set1_epi32(255));
        return _mm_slli_epi16(_mm_or_si128(w, _mm_slli_epi32(w, 16)), 7);
    }

    // Truncation, the floor of x >= 0.
    static I Trunc(F x) { return _mm_cvttps_epi32(x); }

    // FastFloor on every lane. max returns its second operand for NaN, as
    // FastFloor clamps NaN low. kBounded: x lies within 2^30 either way,
    // which leaves the clamp out.
    template <bool kBounded = false> static I Floor(F x)
    {
        if (kBounded)
        {
            const I i = _mm_cvttps_epi32(x);
            return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(i))));
        }
        x         = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
        const I i = _mm_cvttps_epi32(x);
        return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(i))));
    }

    // WrapFast on every lane; top is size - 1.
    static I Wrap(I c, bool repeat, I top)
    {
        if (repeat)
            return _mm_and_si128(c, top);
        c            = _mm_and_si128(c, _mm_cmpgt_epi32(c, _mm_setzero_si128()));
        const I over = _mm_cmpgt_epi32(c, top);
        return _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, c));
    }

    // c clamped to [lo, hi], lo <= hi.
    static I Clamp(I c, I lo, I hi)
    {
        const I under = _mm_cmpgt_epi32(lo, c);
        c             = _mm_or_si128(_mm_and_si128(under, lo), _mm_andnot_si128(under, c));
        const I over  = _mm_cmpgt_epi32(c, hi);
        return _mm_or_si128(_mm_and_si128(over, hi), _mm_andnot_si128(over, c));
    }
    static I Greater(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static I Min32(I a, I b)
    {
        const I gt = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(gt, b), _mm_andnot_si128(gt, a));
    }
    static I Max32(I a, I b)
    {
        const I gt = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
    }

    // Lanes whose texel c and the next one along are not neighbours once
    // wrapped (REPEAT) or clamped (CLAMP), c wrapped into at (clamping is
    // left out: such lanes are not read from at); top is size - 1 and below
    // size - 2.
    static I Edge(I c, bool repeat, I top, I below, I& at)
    {
        if (repeat)
        {
            at = _mm_and_si128(c, top);
            return _mm_cmpeq_epi32(at, top);
        }
        at = c;
        return _mm_or_si128(_mm_cmpgt_epi32(c, below), _mm_cmpgt_epi32(_mm_setzero_si128(), c));
    }
    static bool None(I m) { return _mm_movemask_epi8(m) == 0; }
    static int  Low(I x) { return _mm_cvtsi128_si32(x); }

    static I Gather(const uint32_t* p, I at)
    {
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<I*>(k), at);
        return _mm_setr_epi32(static_cast<int>(p[k[0]]), static_cast<int>(p[k[1]]), static_cast<int>(p[k[2]]),
                              static_cast<int>(p[k[3]]));
    }

    static I GatherClut(const uint8_t* idx, const uint32_t* clut, I at)
    {
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<I*>(k), at);
        return _mm_setr_epi32(static_cast<int>(clut[idx[k[0]]]), static_cast<int>(clut[idx[k[1]]]),
                              static_cast<int>(clut[idx[k[2]]]), static_cast<int>(clut[idx[k[3]]]));
    }

    // Each lane's index byte.
    static I Bytes(const uint8_t* idx, I at)
    {
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<I*>(k), at);
        return _mm_setr_epi32(idx[k[0]], idx[k[1]], idx[k[2]], idx[k[3]]);
    }

    // A 16-entry CLUT.
    struct Clut16
    {
        const uint32_t* clut;
        explicit Clut16(const uint32_t* c) : clut(c) {}
        I At(I i) const { return Gather(clut, i); }
    };

    static bool IndexRuns(const uint8_t*, I, I, int, bool, I&, I&, I&, I&) { return false; }

    // Texels at and after k[j] of every lane j, as the left and the right
    // ones.
    static void Pairs(const uint32_t* p, const int32_t* k, I& left, I& right)
    {
        auto    pair = [&](int j) { return _mm_loadl_epi64(reinterpret_cast<const I*>(p + k[j])); };
        const F p01  = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(0), pair(1)));
        const F p23  = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(2), pair(3)));
        left         = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
        right        = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
    }

    // Whether every weight (the low bytes of fu and fv) is 0, which makes
    // the blend c00.
    static bool NoWeights(I fu, I fv)
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(_mm_or_si128(fu, fv), _mm_set1_epi32(0xFF)),
                                                _mm_setzero_si128())) == 0xFFFF;
    }

    // Whether every lane's four texels are one colour, which makes the
    // blend that colour whatever the weights: flat stretches of a texture
    // (most of the sample's bilinear groups under CLAMP).
    static bool Flat(I c00, I c10, I c01, I c11)
    {
        const I e = _mm_and_si128(_mm_cmpeq_epi32(c00, c10),
                                  _mm_and_si128(_mm_cmpeq_epi32(c00, c01), _mm_cmpeq_epi32(c00, c11)));
        return _mm_movemask_epi8(e) == 0xFFFF;
    }

    // Each lane's texel at index k, the one right of it and the two below
    // (true: see Lanes8).
    static bool Quads(const uint32_t* p, I index, int w, bool, bool centres, bool, I fu, I fv, I& c00, I& c10, I& c01,
                      I& c11)
    {
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<I*>(k), index);
        __asm__("" : "+m"(k)); // read back from memory, as in Lanes8::Quads
        Pairs(p, k, c00, c10);
        if (centres && NoWeights(fu, fv))
            return true;
        Pairs(p + w, k, c01, c11);
        return false;
    }
};

#define GS_AVX2_MEMBER __attribute__((target("avx2"), always_inline))
#define GS_AVX2 GS_AVX2_MEMBER static

struct Lanes8
{
    using I                 = __m256i;
    using F                 = __m256;
    using M                 = __m256i;
    static constexpr int kN = 8;
    // Bilinear blends as Lerp16 does: the biased blend (its split and join
    // two operations each here) took more instructions.
    static constexpr bool kBiasedBlend = false;

    GS_AVX2 F    LoadF(const float* p) { return _mm256_loadu_ps(p); }
    GS_AVX2 void Store(uint32_t* p, I x) { _mm256_storeu_si256(reinterpret_cast<I*>(p), x); }
    GS_AVX2 F    SetF(float x) { return _mm256_set1_ps(x); }
    GS_AVX2 I    Set(int32_t x) { return _mm256_set1_epi32(x); }
    GS_AVX2 F    MulF(F a, F b) { return _mm256_mul_ps(a, b); }
    GS_AVX2 F    SubF(F a, F b) { return _mm256_sub_ps(a, b); }
    GS_AVX2 F    MaxF(F a, F b) { return _mm256_max_ps(a, b); }
    GS_AVX2 F    MinF(F a, F b) { return _mm256_min_ps(a, b); }
    GS_AVX2 F Centred(F x) { return _mm256_sub_ps(_mm256_mul_ps(x, _mm256_set1_ps(256.0f)), _mm256_set1_ps(128.0f)); }
    GS_AVX2 I And(I a, I b) { return _mm256_and_si256(a, b); }
    GS_AVX2 I Or(I a, I b) { return _mm256_or_si256(a, b); }
    GS_AVX2 I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    GS_AVX2 I Add32(I a, I b) { return _mm256_add_epi32(a, b); }
    GS_AVX2 I Add16(I a, I b) { return _mm256_add_epi16(a, b); }
    GS_AVX2 I Sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
    GS_AVX2 I MulHi16(I a, I b) { return _mm256_mulhi_epi16(a, b); }
    template <int kS> GS_AVX2 I Sra32(I a) { return _mm256_srai_epi32(a, kS); }
    template <int kS> GS_AVX2 I Sll32(I a) { return _mm256_slli_epi32(a, kS); }
    template <int kS> GS_AVX2 I Srl16(I a) { return _mm256_srli_epi16(a, kS); }
    template <int kS> GS_AVX2 I Sll16(I a) { return _mm256_slli_epi16(a, kS); }
    GS_AVX2 I                   Sll32(I a, __m128i s) { return _mm256_sllv_epi32(a, _mm256_broadcastd_epi32(s)); }
    GS_AVX2 I                   Sub32(I a, I b) { return _mm256_sub_epi32(a, b); }
    GS_AVX2 I                   Equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    GS_AVX2 bool                All(I m) { return _mm256_movemask_epi8(m) == -1; }

    GS_AVX2 I TexelIndex(I fu, I fv, __m128i s, I, I) { return Add32(Sll32(Sra32<8>(fv), s), Sra32<8>(fu)); }

    GS_AVX2 I Weights(I f)
    {
        const I low = _mm256_setr_epi8(0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1, 0, -1, 0, -1, 4, -1, 4,
                                       -1, 8, -1, 8, -1, 12, -1, 12, -1);
        return _mm256_slli_epi16(_mm256_shuffle_epi8(f, low), 7);
    }

    GS_AVX2 I Trunc(F x) { return _mm256_cvttps_epi32(x); }

    template <bool kBounded = false> GS_AVX2 I Floor(F x)
    {
        if (kBounded)
            return _mm256_cvttps_epi32(_mm256_floor_ps(x));
        x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-1073741824.0f)), _mm256_set1_ps(1073741824.0f));
        return _mm256_cvttps_epi32(_mm256_floor_ps(x));
    }

    GS_AVX2 I Wrap(I c, bool repeat, I top)
    {
        return repeat ? _mm256_and_si256(c, top) : _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), top);
    }
    GS_AVX2 I Clamp(I c, I lo, I hi) { return _mm256_min_epi32(_mm256_max_epi32(c, lo), hi); }
    GS_AVX2 I Greater(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    GS_AVX2 I Min32(I a, I b) { return _mm256_min_epi32(a, b); }
    GS_AVX2 I Max32(I a, I b) { return _mm256_max_epi32(a, b); }

    GS_AVX2 I Edge(I c, bool repeat, I top, I, I& at)
    {
        if (repeat)
        {
            at = _mm256_and_si256(c, top);
            return _mm256_cmpeq_epi32(at, top);
        }
        at = c;
        return _mm256_cmpeq_epi32(_mm256_max_epu32(c, top), c);
    }
    GS_AVX2 bool None(I m) { return _mm256_testz_si256(m, m); }
    GS_AVX2 int  Low(I x) { return _mm_cvtsi128_si32(_mm256_castsi256_si128(x)); }

    // Gathers: plain loads beat the gather instructions on the processors
    // measured.
    GS_AVX2 I Gather(const uint32_t* p, I at)
    {
        alignas(32) int32_t k[8];
        _mm256_store_si256(reinterpret_cast<I*>(k), at);
        return _mm256_setr_epi32(static_cast<int>(p[k[0]]), static_cast<int>(p[k[1]]), static_cast<int>(p[k[2]]),
                                 static_cast<int>(p[k[3]]), static_cast<int>(p[k[4]]), static_cast<int>(p[k[5]]),
                                 static_cast<int>(p[k[6]]), static_cast<int>(p[k[7]]));
    }

    GS_AVX2 I GatherClut(const uint8_t* idx, const uint32_t* clut, I at)
    {
        alignas(32) int32_t k[8];
        _mm256_store_si256(reinterpret_cast<I*>(k), at);
        return _mm256_setr_epi32(static_cast<int>(clut[idx[k[0]]]), static_cast<int>(clut[idx[k[1]]]),
                                 static_cast<int>(clut[idx[k[2]]]), static_cast<int>(clut[idx[k[3]]]),
                                 static_cast<int>(clut[idx[k[4]]]), static_cast<int>(clut[idx[k[5]]]),
                                 static_cast<int>(clut[idx[k[6]]]), static_cast<int>(clut[idx[k[7]]]));
    }

    GS_AVX2 I Bytes(const uint8_t* idx, I at)
    {
        alignas(32) int32_t k[8];
        _mm256_store_si256(reinterpret_cast<I*>(k), at);
        return _mm256_setr_epi32(idx[k[0]], idx[k[1]], idx[k[2]], idx[k[3]], idx[k[4]], idx[k[5]], idx[k[6]],
                                 idx[k[7]]);
    }

    // A 16-entry CLUT held in two registers: each lane picks its entry.
    struct Clut16
    {
        I lo, hi;
        GS_AVX2_MEMBER explicit Clut16(const uint32_t* c)
            : lo(_mm256_loadu_si256(reinterpret_cast<const I*>(c))),
              hi(_mm256_loadu_si256(reinterpret_cast<const I*>(c + 8)))
        {
        }
        GS_AVX2_MEMBER I At(I i) const
        {
            return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(lo, i)),
                                                        _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(hi, i)),
                                                        _mm256_castsi256_ps(_mm256_slli_epi32(i, 28))));
        }
    };

    // The index bytes of each lane's texel and of the one right of it, from
    // one load of a run that starts at p (see Run).
    GS_AVX2 void Bytes2(const uint8_t* p, I at, I& left, I& right)
    {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        left            = _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(b), at);
        right           = _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(b, 1)), at);
    }

    // Index bytes for lanes that read one run of a row (see Run): each
    // lane's and the next texel's, of that row and, with two, the next.
    GS_AVX2 bool IndexRuns(const uint8_t* idx, I row, I col, int w, bool two, I& i00, I& i10, I& i01, I& i11)
    {
        I   at;
        int start;
        if (!Run(row, col, w, at, start))
            return false;
        Bytes2(idx + start, at, i00, i10);
        if (two)
            Bytes2(idx + start + w, at, i01, i11);
        return true;
    }

    // Texels at and after k[j] of every lane j, as the left and the right
    // ones: pairs of lanes 0, 1 | 4, 5 and 2, 3 | 6, 7 come out of the
    // in-lane shuffles in order.
    GS_AVX2 __m128 TwoPairs(const uint32_t* p, int32_t a, int32_t b)
    {
        const __m128 x = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + a)));
        return _mm_loadh_pi(x, reinterpret_cast<const __m64*>(p + b));
    }
    GS_AVX2 __m256 FourPairs(const uint32_t* p, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(TwoPairs(p, a, b)), TwoPairs(p, c, d), 1);
    }
    GS_AVX2 void Pairs(const uint32_t* p, const int32_t* k, I& left, I& right)
    {
        const F a = FourPairs(p, k[0], k[1], k[4], k[5]), b = FourPairs(p, k[2], k[3], k[6], k[7]);
        left  = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // Whether every lane reads lane 0's row, at most seven texels right of
    // lane 0's, and a run of nine texels from there stays in the row; at
    // gets each lane's place in the run and start the run's first texel.
    GS_AVX2 bool Run(I row, I col, int w, I& at, int& start)
    {
        const int col0 = _mm_cvtsi128_si32(_mm256_castsi256_si128(col));
        at             = _mm256_sub_epi32(col, _mm256_set1_epi32(col0));
        const I off    = _mm256_or_si256(_mm256_andnot_si256(_mm256_set1_epi32(7), at),
                                         _mm256_xor_si256(row, _mm256_broadcastd_epi32(_mm256_castsi256_si128(row))));
        start          = _mm_cvtsi128_si32(_mm256_castsi256_si128(row)) + col0;
        return col0 <= w - 9 && _mm256_testz_si256(off, off);
    }
    GS_AVX2 I Pick(const uint32_t* q, I at)
    {
        return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const I*>(q)), at);
    }

    GS_AVX2 bool NoWeights(I fu, I fv) { return _mm256_testz_si256(_mm256_or_si256(fu, fv), _mm256_set1_epi32(0xFF)); }
    // Whether every lane's four texels are one colour (see Lanes4::Flat).
    GS_AVX2 bool Flat(I c00, I c10, I c01, I c11)
    {
        const I d = _mm256_or_si256(_mm256_xor_si256(c00, c10),
                                    _mm256_or_si256(_mm256_xor_si256(c00, c01), _mm256_xor_si256(c00, c11)));
        return _mm256_testz_si256(d, d);
    }

    // Each lane's texel at k (no lane's next texels wrap: see Edge), the
    // one right of it and the two below. True when every weight (the low
    // bytes of fu and fv) is 0, which makes the blend c00, and c00 is all
    // that was loaded (with c10 where the lanes read no run): texel centres
    // on pixel centres, as 2D drawing has them. runs false skips looking
    // for a run, and centres false for weights of 0 where the lanes read no
    // run; zeros false for them where the lanes read a run (coordinates
    // in ST seldom put texels on pixel centres).
    GS_AVX2 bool Quads(const uint32_t* p, I k, int w, bool runs, bool centres, bool zeros, I fu, I fv, I& c00, I& c10,
                       I& c01, I& c11)
    {
        // Lanes at most seven texels after lane 0's (in the level's
        // order, whatever their rows): the runs may go past a row's end,
        // and past the level's into its arrays' slack.
        const int start = _mm_cvtsi128_si32(_mm256_castsi256_si128(k));
        const I   at    = _mm256_sub_epi32(k, _mm256_set1_epi32(start));
        if (runs && _mm256_testz_si256(at, _mm256_set1_epi32(~7)))
        {
            const uint32_t* q = p + start;
            // Both rows' runs loaded whole, each lane picking its texels.
            c00 = Pick(q, at);
            if (zeros && NoWeights(fu, fv))
                return true;
            c10 = Pick(q + 1, at);
            c01 = Pick(q + w, at);
            c11 = Pick(q + w + 1, at);
            return false;
        }
        // The indices are read back from memory: taking them out of the
        // register lane by lane costs more.
        alignas(32) int32_t ks[8];
        _mm256_store_si256(reinterpret_cast<I*>(ks), k);
        __asm__("" : "+m"(ks));
        Pairs(p, ks, c00, c10);
        if (centres && NoWeights(fu, fv))
            return true;
        Pairs(p + w, ks, c01, c11);
        return false;
    }
};
#undef GS_AVX2
#undef GS_AVX2_MEMBER

// GCC 12's AVX-512 intrinsics start from undefined registers, which it then
// warns about where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#define GS_AVX512_MEMBER __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline))
#define GS_AVX512 GS_AVX512_MEMBER static

// As Lanes8, sixteen lanes wide; comparisons give mask registers.
struct Lanes16
{
    using I                 = __m512i;
    using F                 = __m512;
    using M                 = __mmask16;
    static constexpr int kN = 16;

    GS_AVX512 F    LoadF(const float* p) { return _mm512_loadu_ps(p); }
    GS_AVX512 void Store(uint32_t* p, I x) { _mm512_storeu_si512(p, x); }
    GS_AVX512 F    SetF(float x) { return _mm512_set1_ps(x); }
    GS_AVX512 I    Set(int32_t x) { return _mm512_set1_epi32(x); }
    GS_AVX512 F    MulF(F a, F b) { return _mm512_mul_ps(a, b); }
    GS_AVX512 F    SubF(F a, F b) { return _mm512_sub_ps(a, b); }
    GS_AVX512 F    MaxF(F a, F b) { return _mm512_max_ps(a, b); }
    GS_AVX512 F    MinF(F a, F b) { return _mm512_min_ps(a, b); }
    // One fused step: 256 * x is exact, so both round once, alike.
    GS_AVX512 F Centred(F x) { return _mm512_fmsub_ps(x, _mm512_set1_ps(256.0f), _mm512_set1_ps(128.0f)); }
    GS_AVX512 I And(I a, I b) { return _mm512_and_si512(a, b); }
    GS_AVX512 M And(M a, M b) { return static_cast<M>(a & b); }
    GS_AVX512 I Or(I a, I b) { return _mm512_or_si512(a, b); }
    GS_AVX512 M Or(M a, M b) { return static_cast<M>(a | b); }
    GS_AVX512 I AndNot(I a, I b) { return _mm512_andnot_si512(a, b); }
    GS_AVX512 I Add32(I a, I b) { return _mm512_add_epi32(a, b); }
    GS_AVX512 I Add16(I a, I b) { return _mm512_add_epi16(a, b); }
    GS_AVX512 I Sub16(I a, I b) { return _mm512_sub_epi16(a, b); }
    GS_AVX512 I MulHi16(I a, I b) { return _mm512_mulhi_epi16(a, b); }
    template <int kS> GS_AVX512 I Sra32(I a) { return _mm512_srai_epi32(a, kS); }
    template <int kS> GS_AVX512 I Sll32(I a) { return _mm512_slli_epi32(a, kS); }
    template <int kS> GS_AVX512 I Srl16(I a) { return _mm512_srli_epi16(a, kS); }
    template <int kS> GS_AVX512 I Sll16(I a) { return _mm512_slli_epi16(a, kS); }
    GS_AVX512 I                   Sll32(I a, __m128i s) { return _mm512_sll_epi32(a, s); }
    GS_AVX512 I                   Sub32(I a, I b) { return _mm512_sub_epi32(a, b); }
    GS_AVX512 M                   Equal(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
    GS_AVX512 bool                All(M m) { return m == 0xFFFF; }

    // (fv >> 8 << s) + (fu >> 8) for fu and fv from 0 to 2^24, rows of 2^s
    // texels, in one step less: fv turned left by s - 8 (mod 32) has its
    // row in the bits rowBits keeps and its weight outside them.
    GS_AVX512 I TexelIndex(I fu, I fv, __m128i, I turn, I rowBits)
    {
        return _mm512_ternarylogic_epi32(_mm512_rolv_epi32(fv, turn), _mm512_srli_epi32(fu, 8), rowBits, 0xEC);
    }

    GS_AVX512 I Weights(I f)
    {
        const I low = _mm512_broadcast_i32x4(_mm_setr_epi8(0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1));
        return _mm512_slli_epi16(_mm512_shuffle_epi8(f, low), 7);
    }

    // The biased blend's steps (Bilinear in gs_sample_lanes.h).
    static constexpr bool kBiasedBlend = true;
    GS_AVX512 I           MulHiU16(I a, I b) { return _mm512_mulhi_epu16(a, b); }
    GS_AVX512 I           Sub8(I a, I b) { return _mm512_sub_epi8(a, b); }
    // Each lane's low byte times 256 in both its 16-bit halves.
    GS_AVX512 I HighWeights(I f)
    {
        const I at = _mm512_broadcast_i32x4(_mm_setr_epi8(-1, 0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12));
        return _mm512_shuffle_epi8(f, at);
    }
    // Each lane's low byte in all four of its bytes.
    GS_AVX512 I SpreadLow(I f)
    {
        const I at = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
        return _mm512_shuffle_epi8(f, at);
    }
    // Each 16-bit half's low byte plus kK * 256 (16 bits), in one step.
    template <int kK> GS_AVX512 I LowPlus(I c)
    {
        const I low = _mm512_set1_epi32(0x00FF00FF);
        if constexpr (kK == 0)
            return _mm512_and_si512(c, low);
        else // (c & low) | bias
            return _mm512_ternarylogic_epi32(c, low, _mm512_set1_epi16(static_cast<int16_t>(kK * 256)), 0xEA);
    }
    // Each 16-bit half's high byte plus kK * 256 (16 bits).
    template <int kK> GS_AVX512 I HighPlus(I c)
    {
        if constexpr (kK == 0)
            return _mm512_srli_epi16(c, 8);
        else // (c >> 8 & low) | bias
            return _mm512_ternarylogic_epi32(_mm512_srli_epi32(c, 8), _mm512_set1_epi32(0x00FF00FF),
                                             _mm512_set1_epi16(static_cast<int16_t>(kK * 256)), 0xEA);
    }
    // Each 16-bit half's low byte from rb in its low byte, from ga in its
    // high one.
    GS_AVX512 I JoinLow(I rb, I ga)
    {
        return _mm512_ternarylogic_epi32(rb, _mm512_set1_epi32(0x00FF00FF), _mm512_slli_epi16(ga, 8), 0xEA);
    }

    GS_AVX512 I Trunc(F x) { return _mm512_cvttps_epi32(x); }

    // Converted rounding down, which floors in one step.
    template <bool kBounded = false> GS_AVX512 I Floor(F x)
    {
        if (!kBounded)
            x = _mm512_min_ps(_mm512_max_ps(x, _mm512_set1_ps(-1073741824.0f)), _mm512_set1_ps(1073741824.0f));
        return _mm512_cvt_roundps_epi32(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }

    GS_AVX512 I Wrap(I c, bool repeat, I top)
    {
        return repeat ? _mm512_and_si512(c, top) : _mm512_min_epi32(_mm512_max_epi32(c, _mm512_setzero_si512()), top);
    }
    GS_AVX512 I Clamp(I c, I lo, I hi) { return _mm512_min_epi32(_mm512_max_epi32(c, lo), hi); }
    GS_AVX512 M Greater(I a, I b) { return _mm512_cmpgt_epi32_mask(a, b); }
    GS_AVX512 I Min32(I a, I b) { return _mm512_min_epi32(a, b); }
    GS_AVX512 I Max32(I a, I b) { return _mm512_max_epi32(a, b); }

    GS_AVX512 M Edge(I c, bool repeat, I top, I, I& at)
    {
        if (repeat)
        {
            at = _mm512_and_si512(c, top);
            return _mm512_cmpeq_epi32_mask(at, top);
        }
        at = c;
        return _mm512_cmpge_epu32_mask(c, top);
    }
    GS_AVX512 bool None(M m) { return m == 0; }
    GS_AVX512 int  Low(I x) { return _mm_cvtsi128_si32(_mm512_castsi512_si128(x)); }

    GS_AVX512 I Gather(const uint32_t* p, I at)
    {
        alignas(64) int32_t k[16];
        _mm512_store_si512(k, at);
        return _mm512_setr_epi32(static_cast<int>(p[k[0]]), static_cast<int>(p[k[1]]), static_cast<int>(p[k[2]]),
                                 static_cast<int>(p[k[3]]), static_cast<int>(p[k[4]]), static_cast<int>(p[k[5]]),
                                 static_cast<int>(p[k[6]]), static_cast<int>(p[k[7]]), static_cast<int>(p[k[8]]),
                                 static_cast<int>(p[k[9]]), static_cast<int>(p[k[10]]), static_cast<int>(p[k[11]]),
                                 static_cast<int>(p[k[12]]), static_cast<int>(p[k[13]]), static_cast<int>(p[k[14]]),
                                 static_cast<int>(p[k[15]]));
    }

    GS_AVX512 I GatherClut(const uint8_t* idx, const uint32_t* clut, I at)
    {
        alignas(64) int32_t k[16];
        _mm512_store_si512(k, at);
        alignas(64) uint32_t c[16];
        for (int j = 0; j < 16; ++j)
            c[j] = clut[idx[k[j]]];
        return _mm512_load_si512(c);
    }

    GS_AVX512 I Bytes(const uint8_t* idx, I at)
    {
        alignas(64) int32_t k[16];
        _mm512_store_si512(k, at);
        alignas(16) uint8_t b[16];
        for (int j = 0; j < 16; ++j)
            b[j] = idx[k[j]];
        return _mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(b)));
    }

    // A 16-entry CLUT in one register.
    struct Clut16
    {
        I tab;
        GS_AVX512_MEMBER explicit Clut16(const uint32_t* c) : tab(_mm512_loadu_si512(c)) {}
        GS_AVX512_MEMBER I At(I i) const { return _mm512_permutexvar_epi32(i, tab); }
    };

    // As Lanes8's, from two loads: the run is seventeen bytes.
    GS_AVX512 void Bytes2(const uint8_t* p, I at, I& left, I& right)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        left            = _mm512_permutexvar_epi32(at, _mm512_cvtepu8_epi32(a));
        right           = _mm512_permutexvar_epi32(at, _mm512_cvtepu8_epi32(b));
    }

    GS_AVX512 bool IndexRuns(const uint8_t* idx, I row, I col, int w, bool two, I& i00, I& i10, I& i01, I& i11)
    {
        I   at;
        int start;
        if (!Run(row, col, w, at, start))
            return false;
        Bytes2(idx + start, at, i00, i10);
        if (two)
            Bytes2(idx + start + w, at, i01, i11);
        return true;
    }

    // Pairs of lanes 0, 1 | 4, 5 | 8, 9 | 12, 13 and 2, 3 | 6, 7 | ...
    // come out of the in-lane shuffles in order.
    GS_AVX512 __m128 TwoPairs(const uint32_t* p, int32_t a, int32_t b)
    {
        const __m128 x = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + a)));
        return _mm_loadh_pi(x, reinterpret_cast<const __m64*>(p + b));
    }
    GS_AVX512 F EightPairs(const uint32_t* p, const int32_t* k)
    {
        const __m256 lo =
            _mm256_insertf128_ps(_mm256_castps128_ps256(TwoPairs(p, k[0], k[1])), TwoPairs(p, k[4], k[5]), 1);
        const __m256 hi =
            _mm256_insertf128_ps(_mm256_castps128_ps256(TwoPairs(p, k[8], k[9])), TwoPairs(p, k[12], k[13]), 1);
        return _mm512_insertf32x8(_mm512_castps256_ps512(lo), hi, 1);
    }
    GS_AVX512 void Pairs(const uint32_t* p, const int32_t* k, I& left, I& right)
    {
        const F a = EightPairs(p, k), b = EightPairs(p, k + 2);
        left  = _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        right = _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // As Lanes8's: lanes at most fifteen texels right of lane 0's, and a
    // run of seventeen that stays in the row.
    GS_AVX512 bool Run(I row, I col, int w, I& at, int& start)
    {
        const int col0 = Low(col);
        at             = _mm512_sub_epi32(col, _mm512_set1_epi32(col0));
        const I off    = _mm512_or_si512(_mm512_andnot_si512(_mm512_set1_epi32(15), at),
                                         _mm512_xor_si512(row, _mm512_set1_epi32(Low(row))));
        start          = Low(row) + col0;
        return col0 <= w - 17 && _mm512_test_epi32_mask(off, off) == 0;
    }
    GS_AVX512 I Pick(const uint32_t* q, I at) { return _mm512_permutexvar_epi32(at, _mm512_loadu_si512(q)); }
    // Lanes in m from the run at q, the others as in c.
    GS_AVX512 I Pick(I c, M m, const uint32_t* q, I at)
    {
        return _mm512_mask_permutexvar_epi32(c, m, at, _mm512_loadu_si512(q));
    }

    GS_AVX512 bool NoWeights(I fu, I fv)
    {
        return _mm512_test_epi32_mask(_mm512_or_si512(fu, fv), _mm512_set1_epi32(0xFF)) == 0;
    }
    GS_AVX512 bool Flat(I c00, I c10, I c01, I c11)
    {
        const I d = _mm512_or_si512(_mm512_xor_si512(c00, c10),
                                    _mm512_or_si512(_mm512_xor_si512(c00, c01), _mm512_xor_si512(c00, c11)));
        return _mm512_test_epi32_mask(d, d) == 0;
    }

    // As Lanes8's, the runs of sixteen texels (and the one after).
    GS_AVX512 bool Quads(const uint32_t* p, I k, int w, bool runs, bool centres, bool zeros, I fu, I fv, I& c00, I& c10,
                         I& c01, I& c11)
    {
        const int start = Low(k);
        const I   at    = _mm512_sub_epi32(k, _mm512_set1_epi32(start));
        if (runs && _mm512_test_epi32_mask(at, _mm512_set1_epi32(~15)) == 0)
        {
            const uint32_t* q = p + start;
            c00               = Pick(q, at);
            if (zeros && NoWeights(fu, fv))
                return true;
            c10 = Pick(q + 1, at);
            c01 = Pick(q + w, at);
            c11 = Pick(q + w + 1, at);
            return false;
        }
        // Lanes outside lane 0's run take further runs, each from the
        // first lane not yet taken (a group across two or three of a
        // triangle's rows, or a texture drawn smaller), up to four in all.
        alignas(64) int32_t ks[16];
        _mm512_store_si512(ks, k);
        __asm__("" : "+m"(ks));
        M covered = _mm512_testn_epi32_mask(at, _mm512_set1_epi32(~15));
        // Lanes changing texel row four times or more (a steep span, not a
        // group across a triangle's rows) seldom lie in four runs once a
        // row is as wide as a run: the runs would be read for nothing.
        const I rows  = _mm512_srai_epi32(fv, 8);
        const M turns = _mm512_mask_cmpneq_epi32_mask(0x7FFF, rows, _mm512_alignr_epi32(rows, rows, 1));
        if (runs && (w < 16 || __builtin_popcount(turns) < 4))
        {
            const uint32_t* q = p + start;
            c00               = Pick(q, at);
            c10               = Pick(q + 1, at);
            c01               = Pick(q + w, at);
            c11               = Pick(q + w + 1, at);
            for (int r = 1; r < 4 && covered != 0xFFFF; ++r)
            {
                const int32_t   s   = ks[__builtin_ctz(~covered & 0xFFFFu)];
                const I         atS = _mm512_sub_epi32(k, _mm512_set1_epi32(s));
                const M         m = _mm512_mask_testn_epi32_mask(static_cast<M>(~covered), atS, _mm512_set1_epi32(~15));
                const uint32_t* qs = p + s;
                c00                = Pick(c00, m, qs, atS);
                c10                = Pick(c10, m, qs + 1, atS);
                c01                = Pick(c01, m, qs + w, atS);
                c11                = Pick(c11, m, qs + w + 1, atS);
                covered            = static_cast<M>(covered | m);
            }
            if (covered == 0xFFFF)
                return zeros && NoWeights(fu, fv);
        }
        Pairs(p, ks, c00, c10);
        if (centres && NoWeights(fu, fv))
            return true;
        Pairs(p + w, ks, c01, c11);
        return false;
    }
};
#undef GS_AVX512
#undef GS_AVX512_MEMBER

// The blend is inlined into every group loop: called, its six vectors went
// through memory.
#define GS_LANES_INLINE __attribute__((always_inline)) inline
namespace lanes4
{
using L = Lanes4;
#define GS_LANES_TARGET
#include "host/machine/gs_sample_lanes.h"
#undef GS_LANES_TARGET
} // namespace lanes4

namespace lanes8
{
using L = Lanes8;
#define GS_LANES_TARGET __attribute__((target("avx2")))
#include "host/machine/gs_sample_lanes.h"
#undef GS_LANES_TARGET
} // namespace lanes8

namespace lanes16
{
using L = Lanes16;
#define GS_LANES_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#include "host/machine/gs_sample_lanes.h"
#undef GS_LANES_TARGET
} // namespace lanes16
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef GS_LANES_INLINE

// The common case one pixel at a time, for the scalar reference.
template <bool kIdx, bool kLinear>
void SampleDecoded(const Texture& t, int n, const float* u, const float* v, uint32_t* out)
{
    const TexLevel& l = t.level[0];
    const int       w = l.w, h = l.h;
    const bool      repU = t.wms == 0, repV = t.wmt == 0;
    auto            texel = [&](int i) { return kIdx ? t.clut[l.idx[i]] : l.rgba[i]; };
    for (int i = 0; i < n; ++i)
    {
        if (!kLinear)
        {
            const int tu = WrapFast(FastFloor(u[i]), repU, w), tv = WrapFast(FastFloor(v[i]), repV, h);
            out[i] = texel(tv * w + tu);
            continue;
        }
        const int      fu = FastFloor(u[i] * 256.0f - 128.0f), fv = FastFloor(v[i] * 256.0f - 128.0f);
        const int      u0 = fu >> 8, v0 = fv >> 8;
        const int      ua = WrapFast(u0, repU, w), ub = WrapFast(u0 + 1, repU, w);
        const int      ra = WrapFast(v0, repV, h) * w, rb = WrapFast(v0 + 1, repV, h) * w;
        const uint32_t wu = static_cast<uint32_t>(fu) & 255, wv = static_cast<uint32_t>(fv) & 255;
        out[i] = Lerp(Lerp(texel(ra + ua), texel(ra + ub), wu), Lerp(texel(rb + ua), texel(rb + ub), wu), wv);
    }
}

template <Store kStore>
void SampleSpanT(const Texture& t, int n, const float* u, const float* v, const float* q, uint32_t* out)
{
    if (!t.needLod)
    {
        const bool linear = t.magLinear;
        for (int i = 0; i < n; ++i)
            out[i] = Sample<kStore>(t, 0, linear, u[i], v[i]);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        float lod = t.lodK;
        if (!t.fixedLod)
        {
            const float aq = std::fabs(q[i]);
            lod += std::log2(aq > 0.0f ? 1.0f / aq : 1e30f) * static_cast<float>(1 << t.lodL);
        }
        if (lod <= 0.0f)
        {
            out[i] = Sample<kStore>(t, 0, t.magLinear, u[i], v[i]);
            continue;
        }
        const bool linear = (t.minFilter == 1 || t.minFilter >= 4);
        switch (t.minFilter)
        {
        case 2:
        case 4:
        {
            int lv = static_cast<int>(lod + 0.5f);
            lv     = lv > t.maxLevel ? t.maxLevel : lv;
            out[i] = Sample<kStore>(t, lv, linear, u[i], v[i]);
            break;
        }
        case 3:
        case 5:
        {
            int       l0 = static_cast<int>(lod);
            const int w  = static_cast<int>((lod - static_cast<float>(l0)) * 256.0f);
            if (l0 >= t.maxLevel)
            {
                out[i] = Sample<kStore>(t, t.maxLevel, linear, u[i], v[i]);
                break;
            }
            const uint32_t a = Sample<kStore>(t, l0, linear, u[i], v[i]);
            const uint32_t b = Sample<kStore>(t, l0 + 1, linear, u[i], v[i]);
            out[i]           = Lerp(a, b, static_cast<uint32_t>(w));
            break;
        }
        default:
            out[i] = Sample<kStore>(t, 0, linear, u[i], v[i]);
            break;
        }
    }
}

} // namespace

void LoadClut(uint64_t tex0)
{
    State&         s   = S();
    const unsigned psm = Bits(tex0, 20, 6);
    if (!IsIndexed(psm))
        return;
    const uint32_t cbp = Bits(tex0, 37, 14);
    switch (Bits(tex0, 61, 3))
    {
    case 1:
        break;
    case 2:
        s.cbp0 = cbp;
        break;
    case 3:
        s.cbp1 = cbp;
        break;
    case 4:
        if (s.cbp0 == cbp)
            return;
        s.cbp0 = cbp;
        break;
    case 5:
        if (s.cbp1 == cbp)
            return;
        s.cbp1 = cbp;
        break;
    default:
        return;
    }
    const unsigned cpsm = Bits(tex0, 51, 4), csa = Bits(tex0, 56, 5);
    const bool     csm2 = Bits(tex0, 55, 1) != 0;
    // The entries are read from local memory: queued primitives (and
    // uploads) writing it are drawn first, later queues going on. CSM1
    // reads a corner of a one-page-wide buffer, within the page's worth of
    // blocks from cbp on. Queued primitives read the resolved tables, not
    // these entries.
    const uint32_t from = cbp * kBlockBytes, to = from + kPageBytes;
    if (csm2 || to > kMemBytes)
        FlushDrawing();
    else if (QueuedWrites(from, to))
        DrawQueuedFor(0, from, to);
    const bool     t8      = IsIndexed8(psm);
    const unsigned n       = t8 ? 256 : 16;
    const unsigned psmClut = cpsm == 0 ? GS_PSMCT32 : cpsm;
    for (unsigned i = 0; i < n; ++i)
    {
        uint32_t c;
        if (csm2)
            c = ReadPixel(psmClut, cbp, Bits(s.texclut, 0, 6), Bits(s.texclut, 6, 6) * 16 + i, Bits(s.texclut, 12, 10));
        else
        {
            // CSM1 reads 16 x 16 (or 8 x 2) entries; in 256-entry tables
            // entries 8-15 and 16-23 of each 32 trade places.
            const uint32_t p = t8 ? Swap34(i) : i;
            const uint32_t w = t8 ? 16 : 8;
            c                = ReadPixel(psmClut, cbp, 1, p % w, p / w);
        }
        if (psmClut == GS_PSMCT32 || psmClut == GS_PSMCT24)
        {
            const unsigned e = ((csa & 15) * 16 + i) & 255;
            s.clut[e]        = static_cast<uint16_t>(c);
            s.clut[e + 256]  = static_cast<uint16_t>(c >> 16);
        }
        else
            s.clut[(csa * 16 + i) & 511] = static_cast<uint16_t>(c);
    }
    ++s.clutGeneration;
}

namespace
{

// Points the levels the primitive can sample at their decoded copies (the
// cache re-decodes what was written since).
void AttachLevels(Texture& t, unsigned psm)
{
    const bool mipmapped = t.minFilter >= 2 && t.minFilter <= 5 && t.maxLevel > 0;
    g_attachFrom         = g_useClock;
    for (int i = 0; i < 7; ++i)
    {
        t.level[i].rgba  = nullptr;
        t.level[i].idx   = nullptr;
        t.level[i].cache = nullptr;
        t.level[i].slot  = nullptr;
        if (i == 0 || (mipmapped && i <= t.maxLevel))
            AttachCache(t, t.level[i], psm, i == 0);
    }
}

// The one set up before the current one, and room for the current one
// when that one comes back: two copies of the fields where a swap made
// three (the swap was the most of SetupTexture's own time).
Texture  g_textures[2];
Texture* g_otherTexture = &g_textures[0];
Texture* g_spareTexture = &g_textures[1];

} // namespace

void SetupTexture(Texture& t, const Context& c)
{
    State&         s    = S();
    const uint64_t tex0 = c.tex0, tex1 = c.tex1;
    const unsigned psm    = Bits(tex0, 20, 6);
    const uint64_t key[6] = {tex0, tex1, c.clamp, c.miptbp1, c.miptbp2, s.texa};
    if (t.keyed && std::memcmp(t.key, key, sizeof key) == 0)
    {
        t.clut = t.indexed ? ResolveClut(tex0) : nullptr;
        AttachLevels(t, psm);
        return;
    }
    // Passes take turns between two textures (half the sample's changes go
    // back to the one before): that one's fields are kept, not worked out
    // again. They follow from the key alone.
    if (g_otherTexture->keyed && std::memcmp(g_otherTexture->key, key, sizeof key) == 0)
    {
        *g_spareTexture = t;
        t               = *g_otherTexture;
        std::swap(g_otherTexture, g_spareTexture);
        t.clut = t.indexed ? ResolveClut(tex0) : nullptr;
        AttachLevels(t, psm);
        return;
    }
    if (t.keyed)
        *g_otherTexture = t;
    std::memcpy(t.key, key, sizeof key);
    t.keyed   = true;
    t.fmt     = &FormatOf(psm);
    t.store   = t.fmt->store;
    t.indexed = IsIndexed(psm);
    t.clut16  = t.indexed && !IsIndexed8(psm);
    t.tcc     = Bits(tex0, 34, 1) != 0;
    t.tfx     = Bits(tex0, 35, 2);
    t.ta0     = Bits(s.texa, 0, 8);
    t.ta1     = Bits(s.texa, 32, 8);
    t.aem     = Bits(s.texa, 15, 1) != 0;
    t.wms     = Bits(c.clamp, 0, 2);
    t.wmt     = Bits(c.clamp, 2, 2);
    t.clut    = t.indexed ? ResolveClut(tex0) : nullptr;

    unsigned tw = Bits(tex0, 26, 4), th = Bits(tex0, 30, 4);
    tw                  = tw > 10 ? 10 : tw;
    th                  = th > 10 ? 10 : th;
    const int      minu = static_cast<int>(Bits(c.clamp, 4, 10)), maxu = static_cast<int>(Bits(c.clamp, 14, 10));
    const int      minv = static_cast<int>(Bits(c.clamp, 24, 10)), maxv = static_cast<int>(Bits(c.clamp, 34, 10));
    const uint32_t bases[7]  = {Bits(tex0, 0, 14),       Bits(c.miptbp1, 0, 14), Bits(c.miptbp1, 20, 14),
                                Bits(c.miptbp1, 40, 14), Bits(c.miptbp2, 0, 14), Bits(c.miptbp2, 20, 14),
                                Bits(c.miptbp2, 40, 14)};
    const uint32_t widths[7] = {Bits(tex0, 14, 6),      Bits(c.miptbp1, 14, 6), Bits(c.miptbp1, 34, 6),
                                Bits(c.miptbp1, 54, 6), Bits(c.miptbp2, 14, 6), Bits(c.miptbp2, 34, 6),
                                Bits(c.miptbp2, 54, 6)};
    t.maxLevel               = static_cast<int>(Bits(tex1, 2, 3));
    t.maxLevel               = t.maxLevel > 6 ? 6 : t.maxLevel;
    for (int i = 0; i < 7; ++i)
    {
        TexLevel& l    = t.level[i];
        l.bp           = bases[i];
        l.bw           = widths[i];
        l.w            = 1 << (static_cast<int>(tw) - i > 0 ? tw - i : 0);
        l.table        = t.fmt->pageTable;
        l.base         = l.bp * UnitsPerBlock(t.store);
        l.unitsPerPage = UnitsPerPage(t.store);
        l.rowUnits     = PageColumns(*t.fmt, l.bw) * l.unitsPerPage;
        l.mask         = UnitMask(t.store);
        l.pwShift      = t.fmt->pageWShift;
        l.phShift      = t.fmt->pageHShift;
        l.pwMask       = (1u << l.pwShift) - 1;
        l.phMask       = (1u << l.phShift) - 1;
        l.h            = 1 << (static_cast<int>(th) - i > 0 ? th - i : 0);
        if (t.wms == 3)
        {
            l.minu = minu; // REGION_REPEAT masks are taken as given
            l.maxu = maxu;
        }
        else
        {
            l.minu = minu >> i;
            l.maxu = maxu >> i;
        }
        if (t.wmt == 3)
        {
            l.minv = minv;
            l.maxv = maxv;
        }
        else
        {
            l.minv = minv >> i;
            l.maxv = maxv >> i;
        }
    }
    t.fixedLod           = Bits(tex1, 0, 1) != 0;
    t.magLinear          = Bits(tex1, 5, 1) != 0;
    t.minFilter          = Bits(tex1, 6, 3);
    t.lodL               = static_cast<int>(Bits(tex1, 19, 2));
    t.lodK               = static_cast<float>(static_cast<int32_t>(Bits(tex1, 32, 12) << 20) >> 20) / 16.0f;
    const bool mipmapped = t.minFilter >= 2 && t.minFilter <= 5 && t.maxLevel > 0;
    t.needLod            = mipmapped || (t.magLinear != (t.minFilter == 1 || t.minFilter >= 4));
    AttachLevels(t, psm);
}

void NeedTexels(const Texture& t, bool fst, const Vertex* v, int nv, bool sprite, const int (&sc)[6])
{
    const TexLevel& l = t.level[0];
    CachedLevel*    e = l.cache;
    if (!e || !e->missing)
        return;
    if (!fst || t.needLod)
        return DecodeAll(*e, t, l);
    int32_t umin = v[0].u, umax = v[0].u, vmin = v[0].v, vmax = v[0].v;
    if (sprite)
    {
        if (!SpriteAxis(v[0].x - sc[4], v[1].x - sc[4], v[0].u, v[1].u, sc[0], sc[2], umin, umax) ||
            !SpriteAxis(v[0].y - sc[5], v[1].y - sc[5], v[0].v, v[1].v, sc[1], sc[3], vmin, vmax))
            return;
    }
    else
        for (int i = 1; i < nv; ++i)
        {
            umin = std::min(umin, v[i].u);
            umax = std::max(umax, v[i].u);
            vmin = std::min(vmin, v[i].v);
            vmax = std::max(vmax, v[i].v);
        }
    int u0, u1, v0, v1;
    AxisTexels(t.wms, t.magLinear, umin, umax, l.w, l.minu, l.maxu, u0, u1);
    AxisTexels(t.wmt, t.magLinear, vmin, vmax, l.h, l.minv, l.maxv, v0, v1);
    if (u0 > u1 || v0 > v1)
        return;
    DecodeTiles(*e, t, l, static_cast<uint32_t>(u0) >> e->tileWShift, static_cast<uint32_t>(u1) >> e->tileWShift,
                static_cast<uint32_t>(v0) >> e->tileHShift, static_cast<uint32_t>(v1) >> e->tileHShift);
}

uint64_t TexelsDecoded() { return g_texelsDecoded; }

void NoteQueued(const Texture& t)
{
    const uint32_t mark = QueueMark();
    for (const TexLevel& l : t.level)
        if (l.slot)
            l.slot->TakenBy(mark);
}

namespace
{

// Everything but the vector common case, out of line so that calls for the
// common case stay light.
__attribute__((noinline)) void SampleOther(const Texture& t, int n, const float* u, const float* v, const float* q,
                                           uint32_t* out)
{
    const TexLevel& l0 = t.level[0];
    if (!t.needLod && t.wms <= 1 && t.wmt <= 1 && (l0.rgba || l0.idx))
    {
        if (l0.idx)
            t.magLinear ? SampleDecoded<true, true>(t, n, u, v, out) : SampleDecoded<true, false>(t, n, u, v, out);
        else
            t.magLinear ? SampleDecoded<false, true>(t, n, u, v, out) : SampleDecoded<false, false>(t, n, u, v, out);
        return;
    }
    switch (t.store)
    {
    case Store::Bits32:
        SampleSpanT<Store::Bits32>(t, n, u, v, q, out);
        break;
    case Store::Bits24:
        SampleSpanT<Store::Bits24>(t, n, u, v, q, out);
        break;
    case Store::Bits16:
        SampleSpanT<Store::Bits16>(t, n, u, v, q, out);
        break;
    case Store::Bits8:
        SampleSpanT<Store::Bits8>(t, n, u, v, q, out);
        break;
    case Store::Bits4:
        SampleSpanT<Store::Bits4>(t, n, u, v, q, out);
        break;
    case Store::High8:
        SampleSpanT<Store::High8>(t, n, u, v, q, out);
        break;
    case Store::High4L:
        SampleSpanT<Store::High4L>(t, n, u, v, q, out);
        break;
    case Store::High4H:
        SampleSpanT<Store::High4H>(t, n, u, v, q, out);
        break;
    }
}

using Groups = void (*)(const Texture&, int, const float*, const float*, uint32_t*);

// By vector width, then CLUT indices or colours, then filter, then whether
// runs are looked for, then whether coordinates are bounded (only bilinear
// colours make use of it).
constexpr Groups kGroups[3][2][2][2][2] = {
    {{{{lanes4::SampleGroups<false, false, false>, lanes4::SampleGroups<false, false, false>},
       {lanes4::SampleGroups<false, false, true>, lanes4::SampleGroups<false, false, true>}},
      {{lanes4::SampleGroups<false, true, false>, lanes4::SampleGroups<false, true, false, true>},
       {lanes4::SampleGroups<false, true, true>, lanes4::SampleGroups<false, true, true, true>}}},
     {{{lanes4::SampleGroups<true, false, false>, lanes4::SampleGroups<true, false, false>},
       {lanes4::SampleGroups<true, false, true>, lanes4::SampleGroups<true, false, true>}},
      {{lanes4::SampleGroups<true, true, false>, lanes4::SampleGroups<true, true, false>},
       {lanes4::SampleGroups<true, true, true>, lanes4::SampleGroups<true, true, true>}}}},
    {{{{lanes8::SampleGroups<false, false, false>, lanes8::SampleGroups<false, false, false>},
       {lanes8::SampleGroups<false, false, true>, lanes8::SampleGroups<false, false, true>}},
      {{lanes8::SampleGroups<false, true, false>, lanes8::SampleGroups<false, true, false, true>},
       {lanes8::SampleGroups<false, true, true>, lanes8::SampleGroups<false, true, true, true>}}},
     {{{lanes8::SampleGroups<true, false, false>, lanes8::SampleGroups<true, false, false>},
       {lanes8::SampleGroups<true, false, true>, lanes8::SampleGroups<true, false, true>}},
      {{lanes8::SampleGroups<true, true, false>, lanes8::SampleGroups<true, true, false>},
       {lanes8::SampleGroups<true, true, true>, lanes8::SampleGroups<true, true, true>}}}},
    {{{{lanes16::SampleGroups<false, false, false>, lanes16::SampleGroups<false, false, false>},
       {lanes16::SampleGroups<false, false, true>, lanes16::SampleGroups<false, false, true>}},
      {{lanes16::SampleGroups<false, true, false>, lanes16::SampleGroups<false, true, false, true>},
       {lanes16::SampleGroups<false, true, true>, lanes16::SampleGroups<false, true, true, true>}}},
     {{{lanes16::SampleGroups<true, false, false>, lanes16::SampleGroups<true, false, false>},
       {lanes16::SampleGroups<true, false, true>, lanes16::SampleGroups<true, false, true>}},
      {{lanes16::SampleGroups<true, true, false>, lanes16::SampleGroups<true, true, false>},
       {lanes16::SampleGroups<true, true, true>, lanes16::SampleGroups<true, true, true>}}}},
};

// Bilinear colours of UV coordinates that may lie on texel centres, by
// vector width, then whether runs are looked for.
constexpr Groups kCentred[3][2] = {
    {lanes4::SampleGroups<false, true, false, true, false, false, true>,
     lanes4::SampleGroups<false, true, true, true, false, false, true>},
    {lanes8::SampleGroups<false, true, false, true, false, false, true>,
     lanes8::SampleGroups<false, true, true, true, false, false, true>},
    {lanes16::SampleGroups<false, true, false, true, false, false, true>,
     lanes16::SampleGroups<false, true, true, true, false, false, true>},
};

// The scalar sampler for texels a vector form cannot take.
void SampleFew(const Texture& t, int n, const float* u, const float* v, uint32_t* out)
{
    SampleOther(t, n, u, v, nullptr, out);
}

using Clamped = void (*)(const Texture&, int, const float*, const float*, uint32_t*, const int (&)[2], const int (&)[2],
                         void (*)(const Texture&, int, const float*, const float*, uint32_t*));

// By vector width, then CLUT indices or colours, then filter.
constexpr Clamped kClamped[3][2][2] = {
    {{lanes4::SampleClamped<false, false>, lanes4::SampleClamped<false, true>},
     {lanes4::SampleClamped<true, false>, lanes4::SampleClamped<true, true>}},
    {{lanes8::SampleClamped<false, false>, lanes8::SampleClamped<false, true>},
     {lanes8::SampleClamped<true, false>, lanes8::SampleClamped<true, true>}},
    {{lanes16::SampleClamped<false, false>, lanes16::SampleClamped<false, true>},
     {lanes16::SampleClamped<true, false>, lanes16::SampleClamped<true, true>}},
};

// Whether every coordinate reads texels (with their bilinear neighbours)
// in [lo, hi], where REGION_CLAMP clamps to nothing.
bool AxisInside(const float* c, int n, bool linear, int lo, int hi)
{
    if (lo > hi)
        return false;
    int cmin = hi, cmax = lo, i = 0;
    if (g_vectorLevel >= 2)
        i = linear ? lanes16::Extent<true>(c, n, cmin, cmax) : lanes16::Extent<false>(c, n, cmin, cmax);
    else if (g_vectorLevel >= 1)
        i = linear ? lanes8::Extent<true>(c, n, cmin, cmax) : lanes8::Extent<false>(c, n, cmin, cmax);
    for (; i < n; ++i)
    {
        const int k = linear ? FastFloor(c[i] * 256.0f - 128.0f) >> 8 : FastFloor(c[i]);
        cmin        = std::min(cmin, k);
        cmax        = std::max(cmax, k);
    }
    return cmin >= lo && cmax + (linear ? 1 : 0) <= hi;
}

} // namespace

void SampleSpan(const Texture& t, int n, const float* u, const float* v, const float* q, uint32_t* out, bool runs,
                bool bounded, bool centres)
{
    const TexLevel& l0 = t.level[0];
    // Sixteen lanes for more than eight pixels: single pixels come with
    // arrays of eight.
    const int width = g_vectorLevel >= 2 && n > 8 ? 2 : g_vectorLevel >= 1;
    if (!g_scalarReference && !t.needLod && t.wms <= 1 && t.wmt <= 1 && l0.rgba && !l0.idx && t.magLinear && bounded &&
        centres)
        kCentred[width][runs](t, n, u, v, out);
    else if (!g_scalarReference && !t.needLod && t.wms <= 1 && t.wmt <= 1 && (l0.rgba || l0.idx))
        kGroups[width][l0.idx != nullptr][t.magLinear][runs][bounded](t, n, u, v, out);
    else if (!g_scalarReference && !t.needLod && t.wms <= 2 && t.wmt <= 2 && (l0.rgba || l0.idx) &&
             (t.wms < 2 || AxisInside(u, n, t.magLinear, std::max(l0.minu, 0), std::min(l0.maxu, l0.w - 1))) &&
             (t.wmt < 2 || AxisInside(v, n, t.magLinear, std::max(l0.minv, 0), std::min(l0.maxv, l0.h - 1))))
    {
        // A region the span stays inside clamps as CLAMP does.
        Texture c = t;
        c.wms     = std::min(t.wms, 1u);
        c.wmt     = std::min(t.wmt, 1u);
        kGroups[width][l0.idx != nullptr][t.magLinear][runs][bounded](c, n, u, v, out);
    }
    else if (!g_scalarReference && !t.needLod && (t.wms == 1 || t.wms == 2) && (t.wmt == 1 || t.wmt == 2) &&
             (l0.rgba || l0.idx) && (t.wms == 1 || l0.minu <= l0.maxu) && (t.wmt == 1 || l0.minv <= l0.maxv))
    {
        const int lo[2] = {t.wms == 1 ? 0 : l0.minu, t.wmt == 1 ? 0 : l0.minv};
        const int hi[2] = {t.wms == 1 ? l0.w - 1 : l0.maxu, t.wmt == 1 ? l0.h - 1 : l0.maxv};
        kClamped[width][l0.idx != nullptr][t.magLinear](t, n, u, v, out, lo, hi, SampleFew);
    }
    else
        SampleOther(t, n, u, v, q, out);
}

void ReadTexels(const Texture& t, int u, int v, int n, uint32_t* out)
{
    switch (t.store)
    {
    case Store::Bits32:
        return ReadTexelsAs<Store::Bits32>(t, u, v, n, out);
    case Store::Bits24:
        return ReadTexelsAs<Store::Bits24>(t, u, v, n, out);
    case Store::Bits16:
        return ReadTexelsAs<Store::Bits16>(t, u, v, n, out);
    case Store::Bits8:
        return ReadTexelsAs<Store::Bits8>(t, u, v, n, out);
    case Store::Bits4:
        return ReadTexelsAs<Store::Bits4>(t, u, v, n, out);
    case Store::High8:
        return ReadTexelsAs<Store::High8>(t, u, v, n, out);
    case Store::High4L:
        return ReadTexelsAs<Store::High4L>(t, u, v, n, out);
    case Store::High4H:
        return ReadTexelsAs<Store::High4H>(t, u, v, n, out);
    }
}

} // namespace gs
