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
