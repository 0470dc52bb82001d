#include "base/x_crc32.h"

#include <array>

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
} // namespace

unsigned int x_crc32(const unsigned char* data, unsigned int bytes, unsigned int seed)
{
    u32 r = ~seed;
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
    return ~r;
}
