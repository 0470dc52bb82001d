#include "base/x_crc32.h"

#include <array>

namespace
{
constexpr std::array<u32, 256> MakeCrcTable()
{
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; ++i)
    {
        u32 r = i;
        for (int bit = 0; bit < 8; ++bit)
        {
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : (r >> 1);
        }
        table[i] = r;
    }
    return table;
}

constexpr std::array<u32, 256> crc_table = MakeCrcTable();
static_assert(crc_table[1] == 0x77073096u && crc_table[255] == 0x2D02EF8Du);
} // namespace

unsigned int x_crc32(const unsigned char* data, unsigned int bytes, unsigned int seed)
{
    u32 r = ~seed;
#define CRC_STEP(b) r = crc_table[(r ^ (b)) & 0xFF] ^ (r >> 8)
    while (bytes >= 8)
    {
        CRC_STEP(data[0]);
        CRC_STEP(data[1]);
        CRC_STEP(data[2]);
        CRC_STEP(data[3]);
        CRC_STEP(data[4]);
        CRC_STEP(data[5]);
        CRC_STEP(data[6]);
        CRC_STEP(data[7]);
        data += 8;
        bytes -= 8;
    }
    while (bytes--)
    {
        CRC_STEP(*data++);
    }
#undef CRC_STEP
    return ~r;
}
