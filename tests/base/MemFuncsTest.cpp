#include "base/x_memfuncs.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
std::vector<unsigned char> Pattern(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        v[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return v;
}
} // namespace

// Every alignment of source and destination and lengths around the word and
// 32-byte steps, checked against the C library.
TEST(MemFuncs, CopyAtEveryAlignment)
{
    alignas(16) unsigned char src[128];
    auto                      p = Pattern(sizeof src);
    std::memcpy(src, p.data(), sizeof src);
    for (int so = 0; so < 4; ++so)
        for (int doff = 0; doff < 4; ++doff)
            for (int n : {0, 1, 3, 4, 5, 31, 32, 33, 64, 68, 90})
            {
                alignas(16) unsigned char got[128], want[128];
                std::memset(got, 0xEE, sizeof got);
                std::memset(want, 0xEE, sizeof want);
                std::memcpy(want + doff, src + so, n);
                ASSERT_EQ(x_memcpy(got + doff, src + so, n), got + doff);
                ASSERT_EQ(0, std::memcmp(got, want, sizeof got)) << so << "/" << doff << "/" << n;
            }
}

// Sizes at each edge of the inline copies' steps, overlapping by less and
// more than a step.
TEST(MemFuncs, MoveOverlapsBothWays)
{
    for (int shift : {-9, -5, -4, -1, 1, 3, 4, 8, 13})
        for (int start : {16, 17, 18, 19})
            for (int n : {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65})
            {
                auto buf  = Pattern(128);
                auto want = buf;
                std::memmove(want.data() + start + shift, want.data() + start, n);
                ASSERT_EQ(x_memmove(buf.data() + start + shift, buf.data() + start, n), buf.data() + start + shift);
                ASSERT_EQ(buf, want) << shift << "/" << start << "/" << n;
            }
    auto buf = Pattern(8);
    x_memmove(buf.data(), buf.data(), 8);
    EXPECT_EQ(buf, Pattern(8));
}

// Both copies take overlaps either way at sizes past the library's vector
// steps; no count or a negative one copies nothing, for both copies, and
// calls nothing with null pointers.
TEST(MemFuncs, MoveTakesOverlapsAndCopiesTakeNegativeCounts)
{
    // The copy takes overlaps too: its callers could always hand it them.
    for (auto move : {x_memmove, x_memcpy})
        for (int shift : {-33, -1, 1, 17, 64})
            for (int n : {15, 16, 33, 257, 4096})
            {
                auto buf  = Pattern(4096 + 256);
                auto want = buf;
                std::memmove(want.data() + 100 + shift, want.data() + 100, n);
                ASSERT_EQ(move(buf.data() + 100 + shift, buf.data() + 100, n), buf.data() + 100 + shift);
                ASSERT_EQ(buf, want) << shift << "/" << n;
            }
    for (auto copy : {x_memcpy, x_memmove})
    {
        auto buf = Pattern(8);
        EXPECT_EQ(copy(buf.data(), buf.data() + 4, -3), buf.data());
        EXPECT_EQ(copy(buf.data(), buf.data() + 4, INT_MIN), buf.data());
        EXPECT_EQ(buf, Pattern(8));
        EXPECT_EQ(copy(nullptr, nullptr, 0), nullptr);
    }
}

TEST(MemFuncs, SetFillsWithTheLowByte)
{
    for (int off = 0; off < 4; ++off)
        for (int n : {0, 1, 3, 4, 9, 33})
        {
            alignas(4) unsigned char buf[48];
            std::memset(buf, 0x11, sizeof buf);
            ASSERT_EQ(x_memset(buf + off, 0x1AB, n), buf + off);
            for (int i = 0; i < 48; ++i)
            {
                bool inside = i >= off && i < off + n;
                ASSERT_EQ(buf[i], inside ? 0xAB : 0x11) << off << "/" << n << " at " << i;
            }
        }
}

TEST(MemFuncs, CompareIsUnsignedAndByteOrdered)
{
    alignas(4) unsigned char a[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    alignas(4) unsigned char b[12];
    std::memcpy(b, a, sizeof a);
    EXPECT_EQ(x_memcmp(a, b, 12), 0);
    EXPECT_EQ(x_memcmp(a, b, 0), 0);
    // The first differing byte decides, not the word value.
    b[4] = 6;
    b[7] = 0;
    EXPECT_EQ(x_memcmp(a, b, 12), -1);
    EXPECT_EQ(x_memcmp(b, a, 12), 1);
    EXPECT_EQ(x_memcmp(a, b, 4), 0);
    // 0x80 is above 0x7F as an unsigned byte.
    const unsigned char hi[] = {0x80}, lo[] = {0x7F};
    EXPECT_EQ(x_memcmp(hi, lo, 1), 1);
    EXPECT_EQ(x_memcmp(a + 1, b + 1, 11), -1);
}

TEST(MemFuncs, Chr)
{
    unsigned char buf[] = {5, 0, 0x80, 5};
    EXPECT_EQ(x_memchr(buf, 0x180, 4), buf + 2);
    EXPECT_EQ(x_memchr(buf, 5, 4), buf);
    EXPECT_EQ(x_memchr(buf + 1, 5, 2), nullptr);
    EXPECT_EQ(x_memchr(buf, 5, 0), nullptr);
}
