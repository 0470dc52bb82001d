/*
 * Checks x_crc32 in three ways: against known check values, against a bit-by-bit reference over
 * many lengths and alignments, and against itself when one run is cut in two. The third argument
 * carries the result of the bytes before, so a later call continues an earlier one.
 */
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
            // 0u - (r & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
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
        // The copy ends at the split, because Crc measures its text with strlen. The first and
        // last splits leave one piece empty, and the seed must then pass through unchanged.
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
        // The check comes before the push, so n is also the number of bytes, starting with none.
        ASSERT_EQ(x_crc32(data.data(), static_cast<unsigned int>(data.size()), 0), BitwiseCrc(data)) << n << " bytes";
        data.push_back(static_cast<unsigned char>(n * 37 + 11));
    }
}

// Long runs take the carry-less folding path: every length around its
// 64-byte steps and its 16-byte tail, at every alignment, and runs split
// across it, against the bit-by-bit form.
TEST(Crc32, FoldedRunsAtEveryLengthAndAlignment)
{
    // Three spare bytes let even the 70000-byte run start at offset 3.
    std::vector<unsigned char> data(70000 + 3);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    // The i >> 9 term keeps the pattern from repeating every 256 bytes.
    for (unsigned int n : {63u, 64u, 127u, 128u, 129u, 143u, 144u, 191u, 192u, 193u, 207u, 255u, 256u, 1000u, 4096u,
                           4111u, 65536u, 70000u})
        for (unsigned int off = 0; off < 4; ++off)
        {
            if (off + n > data.size())
                continue;
            const std::vector<unsigned char> run(data.begin() + off, data.begin() + off + n);
            ASSERT_EQ(x_crc32(data.data() + off, n, 0), BitwiseCrc(run)) << n << " bytes at +" << off;
        }
    for (unsigned int split : {1u, 16u, 100u, 128u, 5000u})
    {
        const unsigned int first = x_crc32(data.data(), split, 0);
        EXPECT_EQ(x_crc32(data.data() + split, 20000 - split, first), x_crc32(data.data(), 20000, 0)) << split;
    }
}
