#include "base/x_crc32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
unsigned int Crc(const char* text, unsigned int seed = 0)
{
    return x_crc32(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(std::strlen(text)), seed);
}

// Bit-by-bit form of the same CRC, independent of the table.
unsigned int BitwiseCrc(const std::vector<unsigned char>& data)
{
    unsigned int r = 0xFFFFFFFFu;
    for (unsigned char b : data)
    {
        r ^= b;
        for (int i = 0; i < 8; ++i)
        {
            r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1u)));
        }
    }
    return ~r;
}
} // namespace

TEST(Crc32, KnownVectors)
{
    EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc("a"), 0xE8B7BE43u);
    EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32, NoBytesGiveTheSeed)
{
    EXPECT_EQ(x_crc32(nullptr, 0, 0), 0u);
    EXPECT_EQ(x_crc32(nullptr, 0, 0x12345678u), 0x12345678u);
}

TEST(Crc32, ChainingEqualsOneRun)
{
    const char* whole = "data\\levels\\menus\\begin\\begin.atr";
    for (size_t split = 0; split <= std::strlen(whole); ++split)
    {
        std::string  head(whole, split);
        unsigned int first = Crc(head.c_str());
        EXPECT_EQ(Crc(whole + split, first), Crc(whole)) << "split at " << split;
    }
}

TEST(Crc32, EveryLengthAroundTheEightByteSteps)
{
    std::vector<unsigned char> data;
    for (int n = 0; n <= 41; ++n)
    {
        ASSERT_EQ(x_crc32(data.data(), static_cast<unsigned int>(data.size()), 0), BitwiseCrc(data)) << n << " bytes";
        data.push_back(static_cast<unsigned char>(n * 37 + 11));
    }
}
