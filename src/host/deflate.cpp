#include "host/deflate.h"

#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

namespace
{
constexpr int      kHashBits = 15;
constexpr int      kWindow   = 32768;
constexpr int      kMinMatch = 4; // the hash covers four bytes
constexpr int      kMaxMatch = 258;
constexpr uint32_t kAdlerMod = 65521;
constexpr int      kAdlerRun = 5552; // the longest run before the sums can overflow

uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t Load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t Reverse(uint32_t code, int bits)
{
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i)
        r |= (code >> i & 1) << (bits - 1 - i);
    return r;
}

// The fixed codes, bit-reversed as the stream sends them, with each length's
// extra bits already folded in, so a match costs one write.
struct Codes
{
    uint32_t litBits[286];
    uint8_t  litCount[286];
    uint32_t lenBits[kMaxMatch + 1];
    uint8_t  lenCount[kMaxMatch + 1];
    uint8_t  distCode[512]; // distances up to 256 by distance-1, farther by (distance-1) >> 7, offset 256
    uint8_t  distRev[30];
    uint16_t distBase[30];
    uint8_t  distExtra[30];

    Codes()
    {
        for (int s = 0; s < 286; ++s)
        {
            int      n;
            uint32_t c;
            if (s < 144)
                n = 8, c = 0x30 + s;
            else if (s < 256)
                n = 9, c = 0x190 + (s - 144);
            else if (s < 280)
                n = 7, c = s - 256;
            else
                n = 8, c = 0xC0 + (s - 280);
            litBits[s]  = Reverse(c, n);
            litCount[s] = static_cast<uint8_t>(n);
        }
        int base = 3;
        for (int code = 0; code < 29; ++code)
        {
            const int extra = code < 8 || code == 28 ? 0 : (code - 4) / 4;
            if (code == 28)
                base = kMaxMatch;
            for (int len = base; len < base + (1 << extra) && len <= kMaxMatch; ++len)
            {
                const int sym = 257 + code;
                lenBits[len]  = litBits[sym] | static_cast<uint32_t>(len - base) << litCount[sym];
                lenCount[len] = static_cast<uint8_t>(litCount[sym] + extra);
            }
            base += 1 << extra;
        }
        int dist = 1;
        for (int code = 0; code < 30; ++code)
        {
            const int extra = code < 4 ? 0 : code / 2 - 1;
            distRev[code]   = static_cast<uint8_t>(Reverse(code, 5));
            distBase[code]  = static_cast<uint16_t>(dist);
            distExtra[code] = static_cast<uint8_t>(extra);
            for (int d = dist; d < dist + (1 << extra); ++d)
                distCode[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)] = static_cast<uint8_t>(code);
            dist += 1 << extra;
        }
    }
};

const Codes& FixedCodes()
{
    static const Codes codes;
    return codes;
}

// Whole bytes go out at every put, the partial byte stays: no branch on
// the count, which the literals and matches made unpredictable.
struct BitWriter
{
    unsigned char* out;
    uint64_t       acc   = 0;
    int            count = 0; // below 8 between puts

    // N at most 56; OUT needs eight bytes of room past the stream's end.
    void Put(uint64_t bits, int n)
    {
        acc |= bits << count;
        count += n;
        std::memcpy(out, &acc, 8);
        out += count >> 3;
        acc >>= count & ~7;
        count &= 7;
    }
    void Finish()
    {
        if (count > 0)
            *out++ = static_cast<unsigned char>(acc);
        count = 0;
        acc   = 0;
    }
};

// A buffer that only grows; a failed growth leaves it as it was.
struct Scratch
{
    void*  p        = nullptr;
    size_t capacity = 0;

    ~Scratch() { std::free(p); }
    void* Get(size_t size)
    {
        if (size > capacity)
        {
            void* grown = std::realloc(p, size);
            if (!grown)
                return nullptr;
            p        = grown;
            capacity = size;
        }
        return p;
    }
};

int MatchLength(const unsigned char* a, const unsigned char* b, int limit)
{
    int n = kMinMatch;
    while (n + 8 <= limit)
    {
        const uint64_t diff = Load64(a + n) ^ Load64(b + n);
        if (diff)
            return n + __builtin_ctzll(diff) / 8;
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}
} // namespace

uint32_t HOST_DeflateAdler32(const unsigned char* data, int len)
{
    // Sixteen bytes a step: for a block, b grows by 16 a (a as the block
    // starts) plus the bytes weighed 16 down to 1, and a by their sum. A
    // byte at a time, the sums took a third of a frame dump's compression.
    const __m128i zero = _mm_setzero_si128();
    const __m128i wLo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9), wHi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    uint64_t      a = 1, b = 0;
    while (len > 0)
    {
        const int run    = len < kAdlerRun ? len : kAdlerRun;
        const int blocks = run / 16;
        // Per lane: the bytes' sums, those sums as each block starts, and the
        // weighed bytes; none passes 32 bits within a run.
        __m128i sums = zero, starts = zero, weighed = zero;
        for (int k = 0; k < blocks; ++k)
        {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k * 16));
            starts          = _mm_add_epi32(starts, sums);
            sums            = _mm_add_epi32(sums, _mm_sad_epu8(x, zero));
            weighed         = _mm_add_epi32(weighed, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), wLo));
            weighed         = _mm_add_epi32(weighed, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), wHi));
        }
        alignas(16) uint32_t s[4], t[4], w[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(t), starts);
        _mm_store_si128(reinterpret_cast<__m128i*>(w), weighed);
        b +=
            16 * static_cast<uint64_t>(blocks) * a + 16 * (uint64_t{t[0]} + t[2]) + uint64_t{w[0]} + w[1] + w[2] + w[3];
        a += uint64_t{s[0]} + s[2];
        for (int i = blocks * 16; i < run; ++i)
        {
            a += data[i];
            b += a;
        }
        a %= kAdlerMod;
        b %= kAdlerMod;
        data += run;
        len -= run;
    }
    return static_cast<uint32_t>(b << 16 | a);
}

unsigned char* HOST_DeflateZlib(const unsigned char* data, int len, int* outLen)
{
    if (len < 0 || !outLen)
        return nullptr;
    const Codes& c = FixedCodes();
    // A literal costs at most 9 bits and a match of four or more at most 31.
    const uint64_t bound = 2 + (static_cast<uint64_t>(len) * 9 + 10) / 8 + 4 + 8;
    if (bound > 0x7FFFFFFF)
        return nullptr;
    // The stream is built in buffers kept from call to call and copied out at
    // its real size: fresh pages cost more than the copy (a frame dump is
    // written every few frames).
    thread_local Scratch t_Out, t_Heads;
    unsigned char* const out = static_cast<unsigned char*>(t_Out.Get(static_cast<size_t>(bound)));
    // The heads hold positions' low 16 bits: half the table's cache lines.
    // A stale or aliased head only offers a candidate that is checked.
    uint16_t* const heads = static_cast<uint16_t*>(t_Heads.Get(sizeof(uint16_t) << kHashBits));
    if (!out || !heads)
        return nullptr; // a picture too big for memory fails like any write
    std::memset(heads, 0, sizeof(uint16_t) << kHashBits);
    out[0] = 0x78; // deflate, 32 KiB window
    out[1] = 0x01; // no dictionary, fastest; makes the header a multiple of 31
    BitWriter w{out + 2};
    w.Put(1 | 1 << 1, 3); // the final block, fixed codes

    int i = 0;
    while (i + kMinMatch <= len)
    {
        const uint32_t v = Load32(data + i);
        const uint32_t h = v * 2654435761u >> (32 - kHashBits);
        const int      d = (i - heads[h]) & 0xFFFF;
        heads[h]         = static_cast<uint16_t>(i);
        if (static_cast<unsigned>(d - 1) < kWindow && d <= i && Load32(data + i - d) == v)
        {
            const int      limit = len - i < kMaxMatch ? len - i : kMaxMatch;
            const int      n     = MatchLength(data + i - d, data + i, limit);
            const int      code  = c.distCode[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)];
            const uint64_t dist  = c.distRev[code] | static_cast<uint64_t>(d - c.distBase[code]) << 5;
            w.Put(c.lenBits[n] | dist << c.lenCount[n], c.lenCount[n] + 5 + c.distExtra[code]);
            i += n;
        }
        else
        {
            w.Put(c.litBits[data[i]], c.litCount[data[i]]);
            ++i;
        }
    }
    for (; i < len; ++i)
        w.Put(c.litBits[data[i]], c.litCount[data[i]]);
    w.Put(c.litBits[256], c.litCount[256]);
    w.Finish();

    const uint32_t adler = HOST_DeflateAdler32(data, len);
    for (int s = 24; s >= 0; s -= 8)
        *w.out++ = static_cast<unsigned char>(adler >> s);
    const size_t   size   = static_cast<size_t>(w.out - out);
    unsigned char* result = static_cast<unsigned char*>(std::malloc(size));
    if (!result)
        return nullptr;
    std::memcpy(result, out, size);
    *outLen = static_cast<int>(size);
    return result;
}
