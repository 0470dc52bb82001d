#include "base/x_random.h"

namespace
{
s32 s_LastRand = 1;
}

void x_srand(int seed) { s_LastRand = seed; }

int x_rand()
{
    // Unsigned arithmetic gives the 32-bit wrap-around without overflow.
    u32 next   = static_cast<u32>(s_LastRand) * 2147001325u + 715136305u;
    s_LastRand = static_cast<s32>(next);
    if (s_LastRand == INT32_MIN)
    {
        return s_LastRand;
    }
    return s_LastRand < 0 ? -s_LastRand : s_LastRand;
}

int x_irand(int min, int max)
{
    // The one negative result of x_rand (-2^31) is taken as 2^31 so that the
    // remainder stays within the range.
    u32 range = static_cast<u32>(max) - static_cast<u32>(min) + 1u;
    u32 r     = static_cast<u32>(x_rand());
    if (range == 0)
    {
        return static_cast<int>(static_cast<u32>(min) + r);
    }
    return static_cast<int>(static_cast<u32>(min) + r % range);
}

float x_frand(float min, float max)
{
    float unit = static_cast<float>(static_cast<u32>(x_rand())) / 2147483648.0f;
    return min + (max - min) * unit;
}

namespace
{
u32 s_ShuffleState = 1;

// The generator's 15-bit output, as the library's own rand gives it.
u32 ShuffleRand()
{
    s_ShuffleState = s_ShuffleState * 214013u + 2531011u;
    return (s_ShuffleState >> 16) & 0x7FFFu;
}
} // namespace

namespace x_std
{
void random_shuffle_seed(u32 seed) { s_ShuffleState = seed; }

void random_shuffle(int* first, int* last)
{
    if (!first || !last || last - first < 2)
        return;
    const u32 count = static_cast<u32>(last - first);
    for (u32 i = 0; i + 1 < count; ++i)
    {
        // Two draws make 30 bits, so ranges past 32767 still reach their end.
        const u32 r = (ShuffleRand() << 15) | ShuffleRand();
        const u32 j = i + r % (count - i);
        const int t = first[i];
        first[i]    = first[j];
        first[j]    = t;
    }
}
} // namespace x_std
