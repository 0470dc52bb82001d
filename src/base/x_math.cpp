// Base library math. The single-precision functions use short polynomials and
// their own range reduction and call no library; the double-precision set
// serves only number conversion.
#include "base/x_math.h"

#include <bit>
#include <cmath>

namespace
{
// Infinity is an exponent field of all ones with a zero fraction; x_log, x_ldexp and x_pow return
// it and x_atan tests for it.
constexpr float  s_PosInf32 = std::bit_cast<float>(u32(0x7F800000));
constexpr double s_PosInf64 = std::bit_cast<double>(u64(0x7FF0000000000000ull));

// Limits for range reduction: x_sin folds into [-pi/2, 3pi/2), x_ModAngle steps by whole turns up
// to 8 pi, and the sine functions do so up to 32 pi, which keeps their loops to a few turns.
constexpr float THREE_HALF_PI = X_PI * 1.5f;
constexpr float EIGHT_PI      = X_PI * 8.0f;
constexpr float THIRTYTWO_PI  = X_PI * 32.0f;

// n low bits cleared, n = 0 to 15: x_floor clears fraction bits 16 at a time.
const u16 bmask[16] = {0xFFFF, 0xFFFE, 0xFFFC, 0xFFF8, 0xFFF0, 0xFFE0, 0xFFC0, 0xFF80,
                       0xFF00, 0xFE00, 0xFC00, 0xF800, 0xF000, 0xE000, 0xC000, 0x8000};

// Power tables: kA[i] = 2^(-i/16), kAinv[i] = 2^(i/16), and kB[i/2] the part of
// 2^(-i/16) that kA[i] misses, for the even i the search lands on.
const float kA[17]    = {1.0f,         0.957603276f, 0.917004049f, 0.878126085f, 0.840896428f, 0.805245161f,
                         0.771105409f, 0.738413095f, 0.707106769f, 0.677127779f, 0.648419797f, 0.620928884f,
                         0.594603539f, 0.56939429f,  0.545253873f, 0.522136867f, 0.5f};
// Reciprocals of kA, so that x_pow can multiply where it would otherwise divide by the table
// entry.
const float kAinv[17] = {1.0f,        1.04427373f, 1.09050775f, 1.13878858f, 1.18920708f, 1.24185777f,
                         1.29683959f, 1.35425556f, 1.41421354f, 1.47682619f, 1.54221082f, 1.61049032f,
                         1.68179286f, 1.75625217f, 1.8340081f,  1.91520655f, 2.0f};
const float kB[9]     = {0.0f,           -5.6196390e-9f, -1.2377663e-8f, 4.0354524e-9f, 1.2101617e-8f,
                         -2.0094998e-8f, 1.8988176e-8f,  -6.5387700e-9f, 0.0f};

// Quadrant offsets of x_atan2.
const float SignArray[4] = {0.0f, X_PI, 0.0f, -X_PI};

// The argument type picks the overload, so a float literal and a double literal read different
// layouts.
inline u32    Bits(float v) { return std::bit_cast<u32>(v); }
inline float  Float(u32 b) { return std::bit_cast<float>(b); }
inline u64    Bits(double v) { return std::bit_cast<u64>(v); }
inline double Double(u64 b) { return std::bit_cast<double>(b); }

// The odd polynomial shared by x_sin and x_sincos, good for |t| <= pi/2.
inline float SinPoly(float t)
{
    // The result is t times a polynomial in t squared, so SinPoly(-t) is exactly -SinPoly(t) and
    // callers may pass either sign.
    float z = t * t;
    return t * (1.0f + z * (-0.16666669f + z * (0.008332824f - 0.00019587841f * z)));
}

// Rounds down to a whole number of sixteenths.
inline float Sixteenths(float v) { return 0.0625f * x_floor(16.0f * v); }

// A whole number is odd when halving, flooring and doubling fails to give it back: 3 gives 2,
// while 4 gives 4. Infinity comes back unchanged and so counts as even.
bool IsOddInteger(float v) { return x_floor(v) == v && 2.0f * x_floor(0.5f * v) != v; }
bool IsOddInteger(double v) { return x_floor(v) == v && 2.0 * x_floor(0.5 * v) != v; }
} // namespace

//------------------------------------------------------------------------------
// Rounding and remainders

float x_floor(float v)
{
    u32 bits = Bits(v);
    int e    = int((bits >> 23) & 0xFF) - 127;
    // Magnitudes below 1 have no whole part to mask: -0.5 gives -1, while 0.5 and negative zero
    // give 0.
    if (e < 0)
        return (v < 0.0f) ? -1.0f : 0.0f;
    // From 2^23 up a float has no fraction bits. Infinity and NaN also leave here, since their
    // exponent field gives e = 128.
    if (e >= 23)
        return v;

    // Clear the 23 - e fraction bits: whole low half, then the rest by mask.
    int   clear = 23 - e;
    // For 5.75 (0x40B80000) e is 2 and clear is 21, so the mask is 0xFFE00000 and leaves
    // 0x40A00000, which is 5.
    u32   mask  = (clear >= 16) ? u32(bmask[clear - 16]) << 16 : 0xFFFF0000u | bmask[clear];
    float f     = Float(bits & mask);
    // Masking truncates towards zero, so a negative value with a fraction needs one more step
    // down: -2.5 becomes -2, then -3.
    if (v < 0.0f && f != v)
        f -= 1.0f;
    return f;
}

float x_ceil(float v)
{
    // Steps up from the floor unless v is already whole: 2.25 gives 3 and -2 stays -2.
    float f = x_floor(v);
    return (f < v) ? f + 1.0f : f;
}

float x_fmod(float a, float b)
{
    // The quotient is truncated towards zero, so the remainder takes the sign of a: for -7 and 3
    // it is -2.33, cut to -2, leaving -1. A zero b gives NaN.
    float q  = a / b;
    float r  = a - b * ((q < 0.0f) ? x_ceil(q) : x_floor(q));
    float ab = (b < 0.0f) ? -b : b;
    // Rounding in the division can leave the quotient one off, so a remainder larger than b is
    // pulled back by one step.
    if (((r < 0.0f) ? -r : r) > ab)
        r = (r > 0.0f) ? r - ab : r + ab;
    return r;
}

float x_lpr(float a, float m)
{
    // Shifts a negative remainder up by one period, so -7 with m = 3 gives -1 and then 2. This
    // needs a positive m.
    float r = x_fmod(a, m);
    return (r < 0.0f) ? r + m : r;
}

float x_round(float v, float step)
{
    // Rounds to the nearest multiple of step, halves away from zero: 7.5 with step 5 gives 1.5,
    // then 2, then 10, and -7.5 gives -10. The step must not be zero.
    float q = v / step;
    float k = (q < 0.0f) ? x_ceil(q - 0.5f) : x_floor(q + 0.5f);
    return v - (v - step * k);
}

float x_frexp(float v, int* e)
{
    // Zero has no leading one bit to normalise, so it is answered before the exponent field is
    // read.
    if (v == 0.0f)
    {
        *e = 0;
        return 0.0f;
    }
    u32 bits = Bits(v);
    *e       = int((bits >> 23) & 0xFF) - 126;
    // Writing 126 into the exponent field puts a normal value's mantissa in [0.5, 1) and keeps the
    // sign: 8 has field 130, so it splits into 0.5 and exponent 4.
    return Float((bits & 0x807FFFFF) | (126u << 23));
}

float x_ldexp(float v, int n)
{
    // A normal value is scaled by adding n to its exponent field. A zero field means zero or a
    // denormal, where that addition would not work.
    int ex = int((Bits(v) >> 23) & 0xFF);
    while (ex == 0)
    {
        if (v == 0.0f)
            return 0.0f;
        // Denormal: bring it towards the normal range one step at a time.
        if (n > 0)
        {
            v *= 2.0f;
            n--;
        }
        else if (n < 0)
        {
            // Denormals have 23 fraction bits, so more than 24 halvings leave nothing; the early
            // exit also bounds the loop for a very negative n.
            if (n < -24)
                return 0.0f;
            v *= 0.5f;
            n++;
        }
        // Also covers a call with n = 0 on a denormal, which would otherwise loop for ever.
        if (n == 0)
            return v;
        ex = int((Bits(v) >> 23) & 0xFF);
    }

    int e = ex + n;
    if (e >= 256)
        return (v < 0.0f) ? -s_PosInf32 : s_PosInf32;
    // Results below the normal range become zero instead of being built as denormals.
    if (e < 1)
        return 0.0f;
    // Sign and fraction stay as they are: 3 has field 128, and n = 2 makes it 130, which is 12.
    return Float((Bits(v) & 0x807FFFFF) | (u32(e) << 23));
}

//------------------------------------------------------------------------------
// Logarithms and powers

float x_log(float v)
{
    // Zero and negative input both give minus infinity, so a negative v does not produce a NaN.
    if (v <= 0.0f)
        return -s_PosInf32;

    int   e;
    float x = x_frexp(v, &e);
    // Keeps x, the distance of the mantissa from 1, between about -0.29 and 0.41, where the
    // polynomial holds. For v = 5 the mantissa 0.625 with e = 3 becomes x = 0.25 with e = 2, since
    // 1.25 * 4 = 5.
    if (x < 0.70710677f)
    {
        e -= 1;
        x = x + x - 1.0f;
    }
    else
        x = x - 1.0f;

    float z = x * x;
    float p = 0.33333331f +
              x * (-0.24999994f +
                   x * (0.20000714f +
                        x * (-0.16668057f +
                             x * (0.14249323f +
                                  x * (-0.12420141f + x * (0.11676998f + x * (-0.1151461f + x * 0.070376836f)))))));
    float y  = x * z * p;
    // ln 2 is split into 0.6933594 - 0.00021219444. The large part has few significant bits, so
    // its product with e is exact; it is added last, after the small terms, to lose the least
    // precision.
    float fe = float(e);
    if (e != 0)
        y += -0.00021219444f * fe;
    y += -0.5f * z;
    float r = x + y;
    if (e != 0)
        r += 0.6933594f * fe;
    return r;
}

// The factor is 1 / ln 10, and the special cases are those of x_log.
float x_log10(float v) { return 0.4342945f * x_log(v); }

float x_pow(float x, float y)
{
    bool negativeBase = false;
    if (x <= 0.0f)
    {
        // Zero to the power 0 is 1, and to another power 0; the logarithm below cannot take zero.
        if (x == 0.0f)
            return (y == 0.0f) ? 1.0f : 0.0f;
        // A negative base with a fractional exponent has no real result and gives 0 instead of
        // NaN. For a whole exponent the magnitude is raised and the sign is put back at the end.
        if (x_floor(y) != y)
            return 0.0f;
        negativeBase = true;
        x            = -x;
    }

    // log2 of the mantissa relative to the nearest even table entry.
    int   e;
    float m = x_frexp(x, &e);
    // A binary search through the falling odd entries of kA; the final step lands on an even index
    // from 0 to 16. For x = 3 the mantissa is 0.75, i goes 1, 5, then 6, and kA[6] is 0.7711.
    int   i = 1;
    if (m <= kA[9])
        i = 9;
    if (m <= kA[i + 4])
        i += 4;
    if (m <= kA[i + 2])
        i += 2;
    if (m >= kA[1])
        i = -1;
    i += 1;

    // Makes v = m / 2^(-i/16) - 1, a small number. Subtracting kB removes the rounding error of
    // the table entry before it is scaled up.
    float v = m - kA[i];
    v -= kB[i >> 1];
    v *= kAinv[i];

    const float LOG2EA = 0.44269505f; // log2(e) - 1
    float       z      = v * v;
    // After the next line w holds ln(1 + v) - v. Multiplying by log2(e) as 1 + LOG2EA, and adding
    // the smallest terms first, keeps bits that a single product would lose.
    float       w      = (((-0.1663883f * v + 0.20037703f) * v - 0.25000063f) * v + 0.3333331f) * v * z;
    w -= 0.5f * z;
    w = w + LOG2EA * w;
    z = w + LOG2EA * v;
    z = z + v;

    // log2(x) = w + z, with w a whole number of sixteenths.
    w = float(-i) * 0.0625f;
    // For x = 3, i = 6 and e = 2 give w = 1.625, and z is about -0.040, together log2(3) = 1.585.
    w += float(e);

    // y * log2(x), carried in sixteenths to keep the precision.
    float ya = Sixteenths(y);
    // The product is z * y + w * yb + w * ya. Whole sixteenths are split off after each sum, so
    // that Ga + Ha collects the exact part and only the small rest H - Ha carries rounding error.
    float yb = y - ya;
    float F  = z * y + w * yb;
    float Fa = Sixteenths(F);
    float Fb = F - Fa;
    float G  = Fa + w * ya;
    float Ga = Sixteenths(G);
    float Gb = G - Ga;
    float H  = Fb + Gb;
    float Ha = Sixteenths(H);
    w        = 16.0f * (Ga + Ha);

    float sign = (negativeBase && IsOddInteger(y)) ? -1.0f : 1.0f;
    // w counts sixteenths of a power of two: 2048 is 2^128, past the largest float, and -2400 is
    // 2^-150, below the smallest denormal.
    if (w > 2048.0f)
        return sign * s_PosInf32;
    if (w < -2400.0f)
        return 0.0f;
    // A NaN passes both comparisons above and must not reach the conversion to int, which is
    // undefined for it.
    if (w != w)
        return w;

    e        = int(w);
    float Hb = H - Ha;
    // The polynomial covers only -1/16 to 0, so a positive rest borrows one sixteenth from e.
    if (Hb > 0.0f)
    {
        e += 1;
        Hb -= 0.0625f;
    }

    // 2^Hb - 1 for -1/16 < Hb <= 0.
    z = (((0.009416994f * Hb + 0.055493563f) * Hb + 0.24022628f) * Hb + 0.6931472f) * Hb;

    // e/16 as a whole power of two and a table entry.
    int k   = (e < 0) ? e / 16 : e / 16 + 1;
    // k is rounded up so that idx stays within 0 to 16. For 3 squared e is 51, so k = 4 and idx =
    // 13, and 0.5694 * 0.9879 * 2^4 gives 9. For e = -5, k = 0 and idx = 5.
    int idx = 16 * k - e;
    w       = kA[idx];
    z       = w + w * z;
    z       = x_ldexp(z, k);
    return sign * z;
}

//------------------------------------------------------------------------------
// Trigonometry

float x_sin(float a)
{
    // Large angles go through x_ModAngle first, so the loops below take a bounded number of steps.
    // A NaN fails each comparison and comes out as NaN.
    if (a < -THIRTYTWO_PI || a > THIRTYTWO_PI)
        a = x_ModAngle(a);
    while (a < -X_HALF_PI)
        a += X_TWO_PI;
    while (a >= THREE_HALF_PI)
        a -= X_TWO_PI;

    float sign = 1.0f;
    // In the second half of the range sin(a) = -sin(a - pi), which brings the argument back within
    // pi/2 of zero: 2.5 becomes -0.64 with the sign flipped.
    if (a > X_HALF_PI)
    {
        sign = -1.0f;
        a -= X_PI;
    }
    float z = a * a;
    return sign * a * (1.0f + z * (-0.16666669f + z * (0.008332824f - 0.00019587841f * z)));
}

// Uses cos(a) = sin(a + pi/2), so the range reduction is that of x_sin.
float x_cos(float a) { return x_sin(a + X_HALF_PI); }

void x_sincos(float a, float& sinOut, float& cosOut)
{
    if (a < -THIRTYTWO_PI || a > THIRTYTWO_PI)
        a = x_ModAngle(a);
    // The order of the loops matters: a tiny negative angle plus 2 pi can round to exactly 2 pi,
    // which the second loop then takes back to 0.
    while (a < 0.0f)
        a += X_TWO_PI;
    while (a >= X_TWO_PI)
        a -= X_TWO_PI;

    // Each quadrant picks identities that keep both SinPoly arguments within pi/2 of zero, with
    // the sign of the result carried by the argument. Here cos(a) = sin(pi/2 - a).
    if (a < X_HALF_PI)
    {
        sinOut = SinPoly(a);
        cosOut = SinPoly(X_HALF_PI - a);
    }
    else if (a < X_PI)
    {
        sinOut = SinPoly(X_PI - a);
        cosOut = SinPoly(X_HALF_PI - a);
    }
    else if (a < THREE_HALF_PI)
    {
        // In the third quadrant pi - a is negative or zero, which gives the negative sine, and
        // cos(a) = sin(a - 3pi/2).
        sinOut = SinPoly(X_PI - a);
        cosOut = SinPoly(a - THREE_HALF_PI);
    }
    else
    {
        sinOut = SinPoly(a - X_TWO_PI);
        cosOut = SinPoly(a - THREE_HALF_PI);
    }
}

float x_tan(float a)
{
    float s, c;
    // One reduction serves both values. There is no guard for a cosine near zero, so the quotient
    // grows very large around odd multiples of pi/2.
    x_sincos(a, s, c);
    return s / c;
}

float x_asin(float v)
{
    float t = (v < 0.0f) ? -v : v;
    // Input just past 1 through rounding, such as a dot product of unit vectors, is taken as 1 and
    // gives pi/2.
    if (t > 1.0f)
        t = 1.0f;
    float p =
        1.5707963f + t * (-0.2145988f + t * (0.08897899f + t * (-0.050174303f + t * (0.03089188f - 0.011680528f * t))));
    // sqrt(1 - t) * p approximates the arc cosine of t; the root follows the steep slope near 1
    // that a polynomial alone fits badly. At t = 1 the product is 0, so the result is pi/2.
    float r = X_HALF_PI - x_sqrt(1.0f - t) * p;
    return (v < 0.0f) ? -r : r;
}

// Gives 0 to pi, with input outside [-1, 1] clamped by x_asin.
float x_acos(float v) { return X_HALF_PI - x_asin(v); }

float x_atan(float v)
{
    float s = (v < 0.0f) ? -1.0f : 1.0f;
    float t = (v < 0.0f) ? -v : v;
    // (t - 1) / (t + 1) tends to 1; infinity itself would give inf / inf.
    float u = (t == s_PosInf32) ? 1.0f : (t - 1.0f) / (t + 1.0f);
    float w = u * u;
    // Uses atan(t) = pi/4 + atan((t - 1) / (t + 1)), which maps t from 0 to infinity onto u from
    // -1 to 1. The sign of v is applied last.
    return s * (X_PI / 4.0f +
                u * (0.99999934f +
                     w * (-0.33329856f +
                          w * (0.19946536f +
                               w * (-0.13908534f +
                                    w * (0.09642004f + w * (-0.055909887f + w * (0.02186123f - 0.004054058f * w))))))));
}

float x_atan2(float y, float x)
{
    // The snap to zero is absolute, not relative to the other component: if both are under 1e-6 in
    // size the result is 0, so very short vectors should be scaled up first.
    if (y > -1e-6f && y < 1e-6f)
        y = 0.0f;
    if (x > -1e-6f && x < 1e-6f)
        x = 0.0f;

    if (x == 0.0f)
    {
        if (y == 0.0f)
            return 0.0f;
        return (y < 0.0f) ? -X_HALF_PI : X_HALF_PI;
    }
    // On the negative x axis the result is +pi, not -pi.
    if (y == 0.0f)
        return (x < 0.0f) ? X_PI : 0.0f;

    int q;
    if (y > 0.0f)
        q = (x > 0.0f) ? 0 : 1;
    else
        q = (x > 0.0f) ? 2 : 3;

    float r   = y / x;
    // Quadrants 0 and 3 have a positive ratio and the other two a negative one, so mag is the size
    // of r. A tiny one returns the axis angle straight from the table.
    float mag = (q == 0 || q == 3) ? r : -r;
    if (mag < 1e-6f)
        return SignArray[q];
    // x_atan only covers the right half plane; the offset moves the left half into place. For y =
    // -1 and x = -1, r is 1 and pi/4 - pi gives -3pi/4.
    return x_atan(r) + SignArray[q];
}

//------------------------------------------------------------------------------
// Angle helpers

float x_ModAngle(float a)
{
    if (a >= -EIGHT_PI && a <= EIGHT_PI)
    {
        // Up to four turns are removed by stepping. Adding 2 pi to a tiny negative angle may round
        // to 2 pi itself, so the second loop must follow the first to keep the result below 2 pi.
        while (a < 0.0f)
            a += X_TWO_PI;
        while (a >= X_TWO_PI)
            a -= X_TWO_PI;
        return a;
    }
    float r = x_lpr(a, X_TWO_PI);
    // Past about 2^24 the remainder is rounding noise and may fall outside the
    // range; any angle is as good then, and the trig loops must terminate.
    if (r < 0.0f || r >= X_TWO_PI)
        r = 0.0f;
    return r;
}

// Shifting by pi before and after the wrap centres the range on zero: 3.5 becomes 6.64, then 0.36,
// then -2.78.
float x_ModAngle2(float a) { return x_ModAngle(a + X_PI) - X_PI; }

// For a = 0.1 and b = 6.2 the plain difference is -6.1, which wraps to 0.18, the short way across
// zero.
float x_MinAngleDiff(float a, float b) { return x_ModAngle2(a - b); }

//------------------------------------------------------------------------------
// Double precision

double x_floor(double v)
{
    u64 bits = Bits(v);
    int e    = int((bits >> 52) & 0x7FF) - 1023;
    if (e < 0)
        return (v < 0.0) ? -1.0 : 0.0;
    if (e >= 52)
        return v;
    // e is 0 to 51 here, so the shift is 1 to 52 and the mask covers just the fraction bits below
    // the units place.
    double f = Double(bits & ~((u64(1) << (52 - e)) - 1));
    if (v < 0.0 && f != v)
        f -= 1.0;
    return f;
}

double x_ceil(double v)
{
    double f = x_floor(v);
    return (f < v) ? f + 1.0 : f;
}

double x_modf(double v, double* whole)
{
    *whole = (v > 0.0) ? x_floor(v) : x_ceil(v);
    // The whole part is cut towards zero, so the fraction has the sign of v: -2.75 gives -2 and
    // -0.75.
    return v - *whole;
}

double x_frexp(double v, int* e)
{
    if (v == 0.0)
    {
        *e = 0;
        return 0.0;
    }
    u64 bits = Bits(v);
    *e       = int((bits >> 52) & 0x7FF) - 1022;
    // Field 1022 puts a normal value's mantissa in [0.5, 1), matching the exponent stored above.
    return Double((bits & 0x800FFFFFFFFFFFFFull) | (u64(1022) << 52));
}

double x_ldexp(double v, int n)
{
    int ex = int((Bits(v) >> 52) & 0x7FF);
    while (ex == 0)
    {
        if (v == 0.0)
            return 0.0;
        if (n > 0)
        {
            v *= 2.0;
            n--;
        }
        else if (n < 0)
        {
            // A denormal double has 52 fraction bits, so after more than 53 halvings nothing is
            // left.
            if (n < -53)
                return 0.0;
            v *= 0.5;
            n++;
        }
        if (n == 0)
            return v;
        ex = int((Bits(v) >> 52) & 0x7FF);
    }

    int e = ex + n;
    if (e >= 2047)
    {
        // Overflow stops at the largest finite double, where the float version returns infinity.
        const double largest = Double(0x7FEFFFFFFFFFFFFFull);
        return (v < 0.0) ? -largest : largest;
    }
    if (e < 1)
        return 0.0;
    return Double((Bits(v) & 0x800FFFFFFFFFFFFFull) | (u64(e) << 52));
}

// Conversion needs correctly rounded results, which the platform library gives.
double x_log(double v)
{
    // Only zero is handled here; a negative value goes to std::log and gives NaN, unlike the float
    // version.
    if (v == 0.0)
        return -s_PosInf64;
    return std::log(v);
}

double x_exp(double v) { return std::exp(v); }

double x_pow(double x, double y)
{
    // Tested before the zero base, so that 0 to the power 0 is 1.
    if (y == 0.0)
        return 1.0;
    if (x == 0.0)
        return (y < 0.0) ? s_PosInf64 : 0.0;
    if (x < 0.0)
    {
        // A whole exponent is raised on the magnitude and the sign restored when it is odd: -2 to
        // the power 3 gives -8.
        if (x_floor(y) == y)
        {
            double r = std::pow(-x, y);
            return IsOddInteger(y) ? -r : r;
        }
        // An odd root of a negative number is negative.
        double inv = 1.0 / y;
        // With y = 1/3 the reciprocal is 3, so -8 gives -2. Other fractional powers of a negative
        // base fall through to std::pow and give NaN.
        if (IsOddInteger(inv))
            return -std::pow(-x, y);
    }
    return std::pow(x, y);
}

//------------------------------------------------------------------------------
// Value types

void matrix4::SetRotationX(float radians)
{
    float s, c;
    x_sincos(radians, s, c);
    Identity();
    // With row vectors, row 1 is the image of the Y axis, so a positive angle turns Y towards Z.
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
}

void matrix4::SetRotationY(float radians)
{
    float s, c;
    x_sincos(radians, s, c);
    Identity();
    // The minus sign sits in row 0 here because a positive turn about Y takes Z towards X.
    m[0][0] = c;
    m[0][2] = -s;
    m[2][0] = s;
    m[2][2] = c;
}

void matrix4::SetRotationZ(float radians)
{
    float s, c;
    x_sincos(radians, s, c);
    Identity();
    // A positive angle turns X towards Y.
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
}

void matrix4::SetRotation(const radian3& r)
{
    float sp, cp, sy, cy, sr, cr;
    x_sincos(r.pitch, sp, cp);
    x_sincos(r.yaw, sy, cy);
    x_sincos(r.roll, sr, cr);

    // The product Rz(roll) * Rx(pitch) * Ry(yaw) written out. Row 2 is the turned Z axis, so
    // positive pitch tips it towards -Y. Any change here must be matched in
    // quaternion::SetFromAngles.
    m[0][0] = cy * cr + sy * sp * sr;
    m[0][1] = cp * sr;
    m[0][2] = cy * sp * sr - sy * cr;
    m[0][3] = 0.0f;
    m[1][0] = sy * sp * cr - cy * sr;
    m[1][1] = cp * cr;
    m[1][2] = sy * sr + cy * sp * cr;
    m[1][3] = 0.0f;
    m[2][0] = cp * sy;
    m[2][1] = -sp;
    m[2][2] = cp * cy;
    m[2][3] = 0.0f;
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void matrix4::SetRotation(const quaternion& q)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // These terms assume a unit quaternion; another length would bring scale and skew into the
    // axes. A quarter turn about Z has z = w = 0.7071, so m[0][1] is 1, as SetRotationZ gives.
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y + z * w);
    m[0][2] = 2.0f * (x * z - y * w);
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (x * y - z * w);
    m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z + x * w);
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (x * z + y * w);
    m[2][1] = 2.0f * (y * z - x * w);
    m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    m[2][3] = 0.0f;
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void matrix4::RotateX(float radians)
{
    float s, c;
    x_sincos(radians, s, c);
    for (int r = 0; r < 4; r++)
    {
        // Multiplying by R on the right changes only two columns, in all four rows, so the
        // translation turns too. Both old values are saved because the first store overwrites one
        // of them.
        float a = m[r][1], b = m[r][2];
        m[r][1] = a * c - b * s;
        m[r][2] = a * s + b * c;
    }
}

void matrix4::RotateY(float radians)
{
    float s, c;
    x_sincos(radians, s, c);
    for (int r = 0; r < 4; r++)
    {
        float a = m[r][0], b = m[r][2];
        m[r][0] = a * c + b * s;
        m[r][2] = b * c - a * s;
    }
}

void matrix4::RotateZ(float radians)
{
    float s, c;
    x_sincos(radians, s, c);
    for (int r = 0; r < 4; r++)
    {
        float a = m[r][0], b = m[r][1];
        m[r][0] = a * c - b * s;
        m[r][1] = a * s + b * c;
    }
}

void matrix4::Transpose()
{
    // Visits only pairs above the diagonal; running over the whole matrix would swap each pair
    // twice and undo the work.
    for (int r = 0; r < 4; r++)
        for (int c = r + 1; c < 4; c++)
        {
            float t = m[r][c];
            m[r][c] = m[c][r];
            m[c][r] = t;
        }
}

bool matrix4::Invert()
{
    const float(*a)[4] = m;

    // 2 by 2 minors of rows 0-1 and rows 2-3.
    float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

    // The determinant pairs each minor of the top two rows with its complement from the bottom
    // two. Only an exact zero counts as singular, so a nearly singular matrix yields very large
    // entries.
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0f)
        return false;
    float k = 1.0f / det;

    // The result is built apart because a still points into this matrix and each entry needs the
    // old values.
    matrix4 r;
    r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
    r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
    r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
    r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
    r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
    r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
    r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
    r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
    r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
    r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
    r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
    r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
    r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
    r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
    r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
    r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
    *this     = r;
    return true;
}

bool matrix4::InvertAffine()
{
    const float(*a)[4] = m;

    // Cofactors of the 3 by 3 part, already transposed into the inverse.
    float i00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float i01 = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    float i02 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    float i10 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float i11 = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    float i12 = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    float i20 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float i21 = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    float i22 = a[0][0] * a[1][1] - a[0][1] * a[1][0];

    // Expands along row 0 with cofactors already computed. The determinant can be negative, so
    // mirrored matrices invert as well.
    float det = a[0][0] * i00 + a[0][1] * i10 + a[0][2] * i20;
    if (det == 0.0f)
        return false;
    float k = 1.0f / det;

    matrix4 r;
    r.m[0][0] = i00 * k;
    r.m[0][1] = i01 * k;
    r.m[0][2] = i02 * k;
    r.m[0][3] = 0.0f;
    r.m[1][0] = i10 * k;
    r.m[1][1] = i11 * k;
    r.m[1][2] = i12 * k;
    r.m[1][3] = 0.0f;
    r.m[2][0] = i20 * k;
    r.m[2][1] = i21 * k;
    r.m[2][2] = i22 * k;
    r.m[2][3] = 0.0f;

    // Needs the finished 3 by 3 inverse in r, so it must come after it. For a pure translation by
    // (5, 0, 0) the result is (-5, 0, 0).
    float tx = a[3][0], ty = a[3][1], tz = a[3][2];
    r.m[3][0] = -(tx * r.m[0][0] + ty * r.m[1][0] + tz * r.m[2][0]);
    r.m[3][1] = -(tx * r.m[0][1] + ty * r.m[1][1] + tz * r.m[2][1]);
    r.m[3][2] = -(tx * r.m[0][2] + ty * r.m[1][2] + tz * r.m[2][2]);
    r.m[3][3] = 1.0f;
    *this     = r;
    return true;
}

void quaternion::SetAxisAngle(const vector3& axis, float radians)
{
    float s, c;
    // A quaternion acts on both sides of a vector, so it holds half the angle. The axis is used as
    // given and must be of unit length.
    x_sincos(radians * 0.5f, s, c);
    Set(axis.x * s, axis.y * s, axis.z * s, c);
}

void quaternion::SetFromMatrix(const matrix4& mat)
{
    const float(*a)[4] = mat.m;
    float trace        = a[0][0] + a[1][1] + a[2][2];

    // Divide by the largest of the four terms 4w, 4x, 4y, 4z.
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 is 4w squared, so s is 4w, and the differences of
        // opposite entries are 4xw, 4yw and 4zw. The identity gives s = 4 and w = 1.
        float s = x_sqrt(trace + 1.0f) * 2.0f;
        w       = 0.25f * s;
        x       = (a[1][2] - a[2][1]) / s;
        y       = (a[2][0] - a[0][2]) / s;
        z       = (a[0][1] - a[1][0]) / s;
    }
    else if (a[0][0] >= a[1][1] && a[0][0] >= a[2][2])
    {
        // Here s is 4x. A half turn about X has diagonal 1, -1, -1 and trace -1, so dividing by 4w
        // would divide by zero; this branch gives x = 1 and w = 0.
        float s = x_sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]) * 2.0f;
        x       = 0.25f * s;
        w       = (a[1][2] - a[2][1]) / s;
        y       = (a[0][1] + a[1][0]) / s;
        z       = (a[2][0] + a[0][2]) / s;
    }
    else if (a[1][1] >= a[2][2])
    {
        float s = x_sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]) * 2.0f;
        y       = 0.25f * s;
        w       = (a[2][0] - a[0][2]) / s;
        x       = (a[0][1] + a[1][0]) / s;
        z       = (a[1][2] + a[2][1]) / s;
    }
    else
    {
        float s = x_sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]) * 2.0f;
        z       = 0.25f * s;
        w       = (a[0][1] - a[1][0]) / s;
        x       = (a[2][0] + a[0][2]) / s;
        y       = (a[1][2] + a[2][1]) / s;
    }

    Normalize();
    // q and -q are the same rotation; choosing the one with w not negative gives a consistent
    // sign.
    if (w < 0.0f)
        *this = -*this;
}

void quaternion::SetFromAngles(const radian3& r)
{
    float sp, cp, sy, cy, sr, cr;
    // Half angles again. The rightmost factor of the product applies first, so roll, pitch and yaw
    // act in the same order as in the matrix form.
    x_sincos(r.pitch * 0.5f, sp, cp);
    x_sincos(r.yaw * 0.5f, sy, cy);
    x_sincos(r.roll * 0.5f, sr, cr);
    *this = quaternion(0.0f, sy, 0.0f, cy) * quaternion(sp, 0.0f, 0.0f, cp) * quaternion(0.0f, 0.0f, sr, cr);
}

vector3 quaternion::Rotate(const vector3& v) const
{
    // v + 2w(u x v) + 2u x (u x v), with u the vector part.
    vector3 u(x, y, z);
    // Holds only for a unit quaternion. A quarter turn about Z applied to (1, 0, 0) gives t = (0,
    // 1.414, 0); t * w adds (0, 1, 0) and the last cross product (-1, 0, 0), leaving (0, 1, 0).
    vector3 t = u.Cross(v) * 2.0f;
    return v + t * w + u.Cross(t);
}
