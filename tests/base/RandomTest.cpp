/*
 * Pins down the integer generator by its exact output, then checks the ranged forms and the
 * shuffle built around it. Each test seeds first, because the state is shared and would otherwise
 * depend on what ran before. The shuffle has its own seed and must not advance the shared
 * generator.
 */
#include "base/x_random.h"

#include <gtest/gtest.h>

TEST(Random, SequenceFromSeedOne)
{
    x_srand(1);
    EXPECT_EQ(x_rand(), 1432829666);
    EXPECT_EQ(x_rand(), 1410400247);
    EXPECT_EQ(x_rand(), 1369397724);
    EXPECT_EQ(x_rand(), 1652384221);
}

TEST(Random, ReseedingRepeatsTheSequence)
{
    x_srand(12345);
    int first[8];
    for (int& v : first)
    {
        v = x_rand();
    }
    x_srand(12345);
    for (int v : first)
    {
        EXPECT_EQ(x_rand(), v);
    }
}

TEST(Random, RangesHoldTheirBounds)
{
    x_srand(7);
    // Both bounds are inclusive, so 100 draws from 0 to 1 must produce each value at least once.
    bool seen[2] = {};
    for (int i = 0; i < 100; ++i)
    {
        int bit = x_irand(0, 1);
        ASSERT_TRUE(bit == 0 || bit == 1);
        seen[bit] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ(x_irand(3, 3), 3);
        int v = x_irand(-5, 5);
        EXPECT_TRUE(v >= -5 && v <= 5) << v;
        float f = x_frand(2.0f, 4.0f);
        EXPECT_TRUE(f >= 2.0f && f <= 4.0f) << f;
    }
}

// The generator passes through every 32-bit state, -2^31 included; that value
// must not push the ranged forms out of their ranges.
TEST(Random, MostNegativeStateStaysInRange)
{
    // This seed makes the next state exactly -2^31, whose absolute value does not fit in an int.
    // The seed is set again before each ranged call because every draw moves the state on.
    x_srand(-787054037);
    EXPECT_EQ(x_rand(), INT32_MIN);

    x_srand(-787054037);
    int v = x_irand(0, 9);
    EXPECT_TRUE(v >= 0 && v <= 9) << v;

    x_srand(-787054037);
    float f = x_frand(0.0f, 1.0f);
    EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << f;
}

TEST(Random, ShuffleKeepsEveryValueAndUsesItsOwnGenerator)
{
    int values[50];
    for (int i = 0; i < 50; ++i)
        values[i] = i;
    x_srand(7);
    // Records the first draw after seed 7. Seeding again and drawing after the shuffle must give
    // the same number.
    const int before = x_rand();
    x_srand(7);
    x_std::random_shuffle_seed(1);
    x_std::random_shuffle(values, values + 50);
    // The shared generator is untouched by the shuffle.
    EXPECT_EQ(x_rand(), before);
    int seen[50] = {};
    int moved    = 0;
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_GE(values[i], 0);
        ASSERT_LT(values[i], 50);
        ++seen[values[i]];
        moved += values[i] != i;
    }
    for (int s : seen)
        EXPECT_EQ(s, 1);
    // A count of one for each value proves a permutation, but an untouched array would pass that
    // too, so over half the values must also have moved.
    EXPECT_GT(moved, 25);

    // The same seed gives the same order; empty and single ranges stay put.
    int again[50];
    for (int i = 0; i < 50; ++i)
        again[i] = i;
    x_std::random_shuffle_seed(1);
    x_std::random_shuffle(again, again + 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(again[i], values[i]);
    int one = 9;
    x_std::random_shuffle(&one, &one + 1);
    x_std::random_shuffle(&one, &one);
    EXPECT_EQ(one, 9);
}
