// Random numbers: a 32-bit linear congruential generator whose sequence
// depends only on the seed (1 at program start).
#pragma once

#include "base/x_types.h"

void  x_srand(int seed);
int   x_rand();
int   x_irand(int min, int max);     // min to max inclusive; max must not be below min
float x_frand(float min, float max); // min to max

namespace x_std
{
// Shuffles [first, last): each position swaps with a random position at or
// after it, drawn from the library's own generator (multiplier 214013,
// increment 2531011), which the functions above do not share.
void random_shuffle(int* first, int* last);
// Restarts that generator (its seed is 1 at program start).
void random_shuffle_seed(u32 seed);
} // namespace x_std
