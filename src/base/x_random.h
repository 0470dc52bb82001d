// Random numbers: a 32-bit linear congruential generator whose sequence
// depends only on the seed (1 at program start).
#pragma once

#include "base/x_types.h"

void  x_srand(int seed);
int   x_rand();
int   x_irand(int min, int max);     // min to max inclusive; max must not be below min
float x_frand(float min, float max); // min to max
