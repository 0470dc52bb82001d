/*
 * Checks that CBitArray rounds its bit count up to whole zeroed bytes, holds no buffer for a zero
 * or negative count, and starts afresh on Init.
 */
#include "base/CBitArray.h"

#include <gtest/gtest.h>

TEST(BitArray, HoldsWholeZeroedBytes)
{
    struct Case
    {
        int bits, bytes;
    } cases[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {64, 8}, {-3, 0}};
    for (const Case& c : cases)
    {
        CBitArray a(c.bits);
        EXPECT_EQ(a.ByteCount(), c.bytes) << c.bits;
        EXPECT_EQ(a.m_pData == nullptr, c.bytes == 0) << c.bits;
        for (int i = 0; i < c.bytes; ++i)
        {
            EXPECT_EQ(a.m_pData[i], 0) << c.bits;
        }
    }
}

TEST(BitArray, InitReplacesTheBytes)
{
    CBitArray a(16);
    a.m_pData[0] = 0xFF;
    a.m_pData[1] = 0xFF;
    // Both old bytes are 0xFF, so contents carried over would show.
    a.Init(0, 24);
    EXPECT_EQ(a.m_NumBits, 24);
    ASSERT_NE(a.m_pData, nullptr);
    EXPECT_EQ(a.m_pData[0] | a.m_pData[1] | a.m_pData[2], 0);
    a.Init(0, 0);
    EXPECT_EQ(a.m_pData, nullptr);
}
