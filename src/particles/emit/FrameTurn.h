// Helpers the emission shapes share: turning the emission frame on the right
// (a zero turn is skipped), writing its point, and lattice counts from
// quotients that may be infinite or undefined.
#pragma once

#include "base/x_math.h"
#include "base/x_random.h"

namespace emit_frame
{
constexpr float kPi = 3.14159265358979f;

inline float Abs(float v) { return v < 0.0f ? -v : v; }

// A random whole number below N (0 when N is not positive).
inline int RandMod(int n) { return x_rand() % (n > 0 ? n : 1); }

inline void TurnBy(matrix4& m, const matrix4& r) { m = m * r; }

inline void TurnX(matrix4& m, float a)
{
    if (a == 0.0f)
        return;
    float s, c;
    x_sincos(a, s, c);
    matrix4 r;
    r.Identity();
    r(1, 1) = c;
    r(1, 2) = s;
    r(2, 1) = -s;
    r(2, 2) = c;
    TurnBy(m, r);
}

inline void TurnY(matrix4& m, float a)
{
    if (a == 0.0f)
        return;
    float s, c;
    x_sincos(a, s, c);
    matrix4 r;
    r.Identity();
    r(0, 0) = c;
    r(0, 2) = -s;
    r(2, 0) = s;
    r(2, 2) = c;
    TurnBy(m, r);
}

inline void TurnZ(matrix4& m, float a)
{
    if (a == 0.0f)
        return;
    float s, c;
    x_sincos(a, s, c);
    matrix4 r;
    r.Identity();
    r(0, 0) = c;
    r(0, 1) = s;
    r(1, 0) = -s;
    r(1, 1) = c;
    TurnBy(m, r);
}

inline void WritePoint(matrix4& m, float x, float y, float z) { m.SetTranslation(vector3(x, y, z)); }

// trunc(q), at least lo: a quotient that is not a finite number at least lo
// (a zero spacing, a negative count) gives lo, and one past the int range
// stops well inside it, so no conversion is undefined.
inline int ClampedCount(float q, int lo)
{
    if (!(q >= (float)lo) || q > 3.4e38f)
        return lo;
    return q >= 1073741824.0f ? 1073741824 : (int)q;
}

// a div b for counts, at least lo, without an overflowing product.
inline int ClampedDiv(int a, long long b, int lo)
{
    if (b <= 0)
        return lo;
    const long long q = (long long)a / b;
    return q < lo ? lo : (int)q;
}
} // namespace emit_frame
