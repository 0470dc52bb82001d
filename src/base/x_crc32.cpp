#include "base/x_crc32.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
// Table k advances a byte through k further zero bytes, so that eight bytes
// are folded in with one look-up each.
constexpr std::array<std::array<u32, 256>, 8> MakeCrcTables()
{
    std::array<std::array<u32, 256>, 8> t{};
    for (u32 i = 0; i < 256; ++i)
    {
        u32 r = i;
        for (int bit = 0; bit < 8; ++bit)
        {
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : (r >> 1);
        }
        t[0][i] = r;
    }
    for (int k = 1; k < 8; ++k)
    {
        for (u32 i = 0; i < 256; ++i)
        {
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
    }
    return t;
}

constexpr std::array<std::array<u32, 256>, 8> s_Tables  = MakeCrcTables();
constexpr const std::array<u32, 256>&         crc_table = s_Tables[0];
static_assert(crc_table[1] == 0x77073096u && crc_table[255] == 0x2D02EF8Du);

// The reflected register r over the bytes.
u32 CrcTables(u32 r, const unsigned char* data, unsigned int bytes)
{
    while (bytes >= 8)
    {
        u32 lo = r ^ (data[0] | data[1] << 8 | data[2] << 16 | static_cast<u32>(data[3]) << 24);
        u32 hi = data[4] | data[5] << 8 | data[6] << 16 | static_cast<u32>(data[7]) << 24;
        r      = s_Tables[7][lo & 0xFF] ^ s_Tables[6][(lo >> 8) & 0xFF] ^ s_Tables[5][(lo >> 16) & 0xFF] ^
            s_Tables[4][lo >> 24] ^ s_Tables[3][hi & 0xFF] ^ s_Tables[2][(hi >> 8) & 0xFF] ^
            s_Tables[1][(hi >> 16) & 0xFF] ^ s_Tables[0][hi >> 24];
        data += 8;
        bytes -= 8;
    }
    while (bytes--)
    {
        r = crc_table[(r ^ *data++) & 0xFF] ^ (r >> 8);
    }
    return r;
}

#if defined(__x86_64__)
// x^n modulo the generator (0x104C11DB7, unreflected), bit-reversed into 64
// bits: the factor that moves a 64-bit half of the reflected register
// forward. A carry-less product of two reflected values comes out one bit
// low, hence n is one less than the distance moved.
constexpr u64 FoldFactor(int n)
{
    u64 r = 1;
    for (int i = 0; i < n; ++i)
    {
        r <<= 1;
        if (r & 0x100000000ull)
            r ^= 0x104C11DB7ull;
    }
    u64 reflected = 0;
    for (int b = 0; b < 64; ++b)
        if (r & (1ull << b))
            reflected |= 1ull << (63 - b);
    return reflected;
}

// Pairs for moving 16 bytes forward by 64 bytes and by 16 bytes: the low
// half of the register (the higher powers) by distance + 64 bits, the high
// half by the distance.
constexpr u64 kFold512Lo = FoldFactor(512 + 63), kFold512Hi = FoldFactor(512 - 1);
constexpr u64 kFold128Lo = FoldFactor(128 + 63), kFold128Hi = FoldFactor(128 - 1);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folds the data four 16-byte lanes at a time down to one 16-byte remainder
// with the same value modulo the generator; the tables finish it and the
// tail. Needs 64 bytes or more.
__attribute__((target("pclmul,sse2"))) u32 CrcFolded(u32 r, const unsigned char* data, unsigned int bytes)
{
    const __m128i k512 = _mm_set_epi64x((long long)kFold512Hi, (long long)kFold512Lo);
    const __m128i k128 = _mm_set_epi64x((long long)kFold128Hi, (long long)kFold128Lo);
    const auto    load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };

    __m128i x0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128((int)r));
    __m128i x1 = load(data + 16), x2 = load(data + 32), x3 = load(data + 48);
    data += 64;
    bytes -= 64;
    for (; bytes >= 64; data += 64, bytes -= 64)
    {
        x0 = Fold(x0, k512, load(data));
        x1 = Fold(x1, k512, load(data + 16));
        x2 = Fold(x2, k512, load(data + 32));
        x3 = Fold(x3, k512, load(data + 48));
    }
    __m128i x = Fold(Fold(Fold(x0, k128, x1), k128, x2), k128, x3);
    for (; bytes >= 16; data += 16, bytes -= 16)
    {
        x = Fold(x, k128, load(data));
    }
    alignas(16) unsigned char rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    return CrcTables(CrcTables(0, rest, 16), data, bytes);
}

// Below this the tables are as fast.
constexpr unsigned int kFoldMin = 128;
bool                   HasClmul()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul");
}
// Zero (the tables) until set, should a static constructor ask first.
const bool s_HasClmul = HasClmul();
#endif
} // namespace

unsigned int x_crc32(const unsigned char* data, unsigned int bytes, unsigned int seed)
{
#if defined(__x86_64__)
    if (bytes >= kFoldMin && s_HasClmul)
    {
        return ~CrcFolded(~seed, data, bytes);
    }
#endif
    return ~CrcTables(~seed, data, bytes);
}
