// Number parsing and a small scanner.
#pragma once

#include "base/x_types.h"

// Skips blanks (spaces only), an optional sign, then decimal digits (32-bit,
// wrapping). consumed = offset of the first byte that is not a digit, plus
// one. True when a digit was read.
bool x_atoi_2(const char* text, int& value, int& consumed);
int  x_atoi(const char* text);

// Skips blanks, optional '-' then optional '+', digits, '.' and fraction
// digits, then an optional exponent. Without an exponent the value is formed
// in single precision. consumed = offset of the first byte not used. True
// when any digit was read.
bool   x_atof_2(const char* text, double& value, int& consumed);
double x_atof(const char* text);

// Conversions %d %i %u (int), %f %g %e (float), %s (the rest of the input),
// %c (one byte); other format characters are skipped to in the input. '%s'
// copies at most its width ("%31s") or 255 characters, then a terminator.
// Returns the conversions made, or -1 when the input ran out before any; 0
// for a null or empty input or a null format.
int x_sscanf(const char* input, const char* format, ...);
