/*
 * Checks the float and double versions of the x_ math routines against hand-written tables and the
 * standard library. Results that must match bit for bit use EXPECT_EQ; approximations get a
 * tolerance sized to their expected error, often against a reference computed in double. The
 * argument type selects the overload, so the f suffixes matter: the two versions differ at the
 * edges, for example in ldexp overflow and in powers of negative numbers. The tests share no
 * changing state and can run in any order.
 */
#include "base/x_math.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float kInf = INFINITY;

TEST(MathRounding, FloorAndCeil)
{
    struct Case
    {
        float v, floor, ceil;
    };
    // Covers values just below a whole number, tiny negatives (-1e-30 floors to -1), and numbers
    // such as 8388609 = 2^23 + 1 that are too large to have a fraction. EXPECT_EQ treats -0 and 0
    // as equal, so the sign of a zero result is not checked.
    const Case cases[] = {
        {-0.5f, -1.0f, 0.0f},
        {-2.0f, -2.0f, -2.0f},
        {2.7f, 2.0f, 3.0f},
        {2.1f, 2.0f, 3.0f},
        {-2.1f, -3.0f, -2.0f},
        {0.3f, 0.0f, 1.0f},
        {0.0f, 0.0f, 0.0f},
        {-1e-30f, -1.0f, 0.0f},
        {0.99999994f, 0.0f, 1.0f},
        {1.0f, 1.0f, 1.0f},
        {-1.5f, -2.0f, -1.0f},
        {123.456f, 123.0f, 124.0f},
        {-123.456f, -124.0f, -123.0f},
        {65537.5f, 65537.0f, 65538.0f},
        {-4194303.5f, -4194304.0f, -4194303.0f},
        {8388609.0f, 8388609.0f, 8388609.0f},
        {1e30f, 1e30f, 1e30f},
        {-1e30f, -1e30f, -1e30f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(x_floor(c.v), c.floor) << c.v;
        EXPECT_EQ(x_ceil(c.v), c.ceil) << c.v;
    }
    EXPECT_EQ(x_floor(kInf), kInf);
}

// Exact equality is fair here, because the floor of a float can itself be stored exactly as a
// float.
TEST(MathRounding, FloorMatchesLibraryAcrossExponents)
{
    // Every exponent from 2^-3 to 2^25, both signs, crossing the 16-bit
    // boundary where whole halves of the fraction are cleared.
    for (float v = 0.1f; v < 4e7f; v *= 1.37f)
        for (float s : {1.0f, -1.0f})
            EXPECT_EQ(x_floor(s * v), std::floor(s * v)) << s * v;
}

TEST(MathRounding, RemaindersAndRound)
{
    struct Case
    {
        float (*fn)(float, float);
        float a, b, expected;
    };
    // x_fmod truncates the quotient, so the result takes the sign of the first operand: -7 = -2 *
    // 3 - 1. x_lpr gives a remainder that is not negative, so -1 with 3 gives 2. x_round goes to
    // the nearest multiple of b with halves away from zero: 7.5 / 5 = 1.5 gives 10, and -7.5 gives
    // -10.
    const Case cases[] = {
        {x_fmod, 7, 3, 1},
        {x_fmod, -7, 3, -1},
        {x_fmod, 7, -3, 1},
        {x_fmod, 6, 3, 0},
        {x_fmod, 0.5f, 2, 0.5f},
        {x_lpr, -1, 3, 2},
        {x_lpr, 7, 3, 1},
        {x_lpr, -6, 3, 0},
        {x_round, 7.4f, 5, 5},
        {x_round, 7.5f, 5, 10},
        {x_round, -7.5f, 5, -10},
        {x_round, -7.4f, 5, -5},
        {x_round, 2.26f, 0.5f, 2.5f},
        {x_round, 0.2f, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.a, c.b), c.expected) << c.a << ", " << c.b;

    // Quotients whose rounding would leave the remainder a whole divisor out.
    for (float a = -50.0f; a < 50.0f; a += 0.37f)
    {
        float r = x_fmod(a, 0.7f);
        EXPECT_LE(std::fabs(r), 0.7f) << a;
        // A quotient off by one would shift the remainder by 0.7, far outside this tolerance.
        EXPECT_NEAR(r, std::fmod(a, 0.7f), 1e-5f) << a;
    }
}

TEST(MathRounding, FrexpAndLdexp)
{
    // Starts at a value no call should return, so an exponent that is never written shows up.
    int e = 99;
    // The mantissa has a magnitude from 0.5 up to but not including 1: 8 = 0.5 * 2^4 and -3 =
    // -0.75 * 2^2. Zero has no such form and gives 0 with exponent 0.
    EXPECT_EQ(x_frexp(8.0f, &e), 0.5f);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(x_frexp(-3.0f, &e), -0.75f);
    EXPECT_EQ(e, 2);
    EXPECT_EQ(x_frexp(0.0f, &e), 0.0f);
    EXPECT_EQ(e, 0);

    EXPECT_EQ(x_ldexp(0.75f, 3), 6.0f);
    EXPECT_EQ(x_ldexp(-0.75f, -2), -0.1875f);
    EXPECT_EQ(x_ldexp(0.0f, 5), 0.0f);
    EXPECT_EQ(x_ldexp(1.0f, 128), kInf);
    EXPECT_EQ(x_ldexp(-1.0f, 128), -kInf); // overflow keeps the sign
    EXPECT_EQ(x_ldexp(1.0f, -127), 0.0f);  // below the normal range
    // Denormal inputs are normalised by doubling or halving first.
    EXPECT_EQ(x_ldexp(std::ldexp(1.0f, -140), 140), 1.0f);
    // 2^-170 is below even the smallest denormal float, so the result is 0.
    EXPECT_EQ(x_ldexp(std::ldexp(1.0f, -140), -30), 0.0f);
    // With an exponent of 0, a denormal comes back unchanged instead of being flushed to 0 like
    // the 2^-127 result above.
    EXPECT_EQ(x_ldexp(std::ldexp(3.0f, -140), 0), std::ldexp(3.0f, -140));

    for (float v = 1e-30f; v < 1e30f; v *= 3.7f)
    {
        float m = x_frexp(v, &e);
        EXPECT_GE(m, 0.5f);
        EXPECT_LT(m, 1.0f);
        // Splitting and joining touch only the exponent, so the round trip must restore every bit.
        EXPECT_EQ(x_ldexp(m, e), v);
    }
}

TEST(MathRoots, SquareRoots)
{
    EXPECT_EQ(x_sqrt(2.0f), std::sqrt(2.0f));
    EXPECT_EQ(x_sqrt(0.0f), 0.0f);
    EXPECT_EQ(x_sqrt(-4.0f), 2.0f); // magnitude, never a NaN
    EXPECT_EQ(x_1oversqrt(4.0f), 0.5f);
    // Zero gives a finite result, equal to sqrt(1000), where a plain 1 / sqrt(0) would be
    // infinite.
    EXPECT_NEAR(x_1oversqrt(0.0f), 31.6227766f, 1e-5f);
}

TEST(MathLog, LogAndLog10)
{
    // Zero and negative input both give minus infinity; the standard log returns NaN for
    // negatives.
    EXPECT_EQ(x_log(0.0f), -kInf);
    EXPECT_EQ(x_log(-1.0f), -kInf);
    EXPECT_EQ(x_log10(0.0f), -kInf);
    EXPECT_EQ(x_log(1.0f), 0.0f);
    EXPECT_NEAR(x_log10(1000.0f), 3.0f, 1e-6f);

    // Both sides of the sqrt(0.5) split, tiny and huge values.
    for (float v = 1e-30f; v < 1e30f; v *= 1.0137f)
    {
        double ref = std::log(double(v));
        // The tolerance is absolute while the log is below 1 in size and relative above that. For
        // 1e-30 the log is about -69.1, which allows about 8.3e-6; near v = 1 it stays at 1.2e-7.
        EXPECT_NEAR(x_log(v), ref, 1.2e-7 * std::fmax(1.0, std::fabs(ref))) << v;
    }
}

TEST(MathPow, SpecialCases)
{
    struct Case
    {
        float x, y, expected;
    };
    // A zero exponent gives 1 for every base in the table, 0 included. A negative base needs a
    // whole exponent, whose parity sets the sign, even on overflow: (-10)^39 is -inf and (-10)^40
    // is +inf. A fractional exponent of a negative base gives 0, and so does 0 to the power -1.
    // Results too small for a float become 0.
    const Case cases[] = {
        {-2, 3, -8},    {-2, 2, 4},       {-2, 0.5f, 0},   {0, 0, 1},      {0, 5, 0},        {0, -1, 0},
        {2, 10, 1024},  {5, 0, 1},        {-3, 0, 1},      {4, 0.5f, 2},   {2, -2, 0.25f},   {1, 12345.5f, 1},
        {10, 39, kInf}, {-10, 39, -kInf}, {-10, 40, kInf}, {0.5f, 200, 0}, {0.5f, 10000, 0}, {3, -300, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x_pow(c.x, c.y), c.expected) << c.x << " ^ " << c.y;
}

TEST(MathPow, MatchesTrueValueOverRange)
{
    // Every table entry of the mantissa search, fractional and integral
    // exponents of both signs.
    for (float x = 0.013f; x < 100.0f; x *= 1.0173f)
        for (float y = -10.0f; y < 10.0f; y += 0.0371f)
        {
            double ref = std::pow(double(x), double(y));
            // Stays inside the range of normal floats, where a relative tolerance makes sense;
            // overflow and underflow are covered by the special cases.
            if (ref > 1e37 || ref < 1e-37)
                continue;
            EXPECT_NEAR(x_pow(x, y), ref, 3e-7 * ref) << x << " ^ " << y;
        }
    EXPECT_NEAR(x_pow(-1.5f, 5.0f), -7.59375f, 1e-6f);
    // The same relative tolerance of 3e-7, for a result above the loop's cut-off and close to the
    // largest float.
    EXPECT_NEAR(x_pow(10.0f, 38.0f), 1e38, 3e31);
}

// Expected values: the polynomial and reduction steps evaluated in double.
struct TrigCase
{
    // x_cos and x_sincos have separate expected cosines because they reach the value by different
    // steps: for -0.7 they differ in the seventh digit, 0.764842129 against 0.764842206.
    float a, sin, cos, sincosSin, sincosCos;
};
// These are the approximation's own values, not the true ones: the cosine of 0 is 0.999897956,
// about 1.0e-4 below 1. A more accurate polynomial would therefore fail this table.
const TrigCase kTrig[] = {
    {0.0f, 0, 0.999897956, 0, 0.999897956},
    {0.25f, 0.247403959, 0.96889493, 0.247403959, 0.96889493},
    {-0.7f, -0.644217684, 0.764842129, -0.644217684, 0.764842206},
    {1.0f, 0.841470259, 0.54030234, 0.841470259, 0.54030234},
    {1.5f, 0.997430551, 0.0707372453, 0.997430551, 0.0707372453},
    {2.0f, 0.909293882, -0.416146793, 0.909293882, -0.416146793},
    {-2.5f, -0.598472216, -0.801143325, -0.598472216, -0.801143253},
    {3.0f, 0.141120095, -0.98995296, 0.141120095, -0.98995296},
    {4.0f, -0.756802366, -0.653643726, -0.756802366, -0.653643636},
    {5.5f, -0.705540444, 0.708669675, -0.705540444, 0.708669759},
    {6.0f, -0.279415665, 0.960156867, -0.279415665, 0.9601569},
    {-6.0f, 0.279415665, 0.960156867, 0.279415665, 0.960156867},
    {12.0f, -0.536573211, 0.843853027, -0.536573211, 0.843853091},
    {-20.0f, -0.912941128, 0.408082577, -0.912941128, 0.408082686},
    {40.0f, 0.745113871, -0.666937253, 0.745113871, -0.666937253},
    {-75.0f, 0.387783566, 0.921745632, 0.387783566, 0.921745632},
    {99.0f, -0.999127895, 0.0398181288, -0.999127895, 0.0398182479},
};

TEST(MathTrig, SinCosFollowTheirPolynomial)
{
    for (const TrigCase& c : kTrig)
    {
        // Reduction in float costs a few ulps of the reduced angle.
        const float tol = 4e-7f + std::fabs(c.a) * 1.2e-7f;
        EXPECT_NEAR(x_sin(c.a), c.sin, tol) << c.a;
        EXPECT_NEAR(x_cos(c.a), c.cos, tol) << c.a;
        // 9 lies outside the range of sine and cosine, so an output that is not written is caught.
        float s = 9, k = 9;
        x_sincos(c.a, s, k);
        EXPECT_NEAR(s, c.sincosSin, tol) << c.a;
        EXPECT_NEAR(k, c.sincosCos, tol) << c.a;
        // The slope of the tangent is 1 / cos^2, so the same error in the angle grows near pi/2.
        // At 1.5 the cosine is about 0.0707, which raises the tolerance from 5.8e-7 to about
        // 4.6e-4.
        EXPECT_NEAR(x_tan(c.a), c.sincosSin / c.sincosCos, tol * 4 / (c.sincosCos * c.sincosCos)) << c.a;
    }
}

TEST(MathTrig, AccurateToThePolynomialEverywhere)
{
    // The polynomial is exact near 0 and about 1e-4 off at pi/2; past 32pi
    // the angle is first reduced with x_ModAngle.
    for (float a = -400.0f; a < 400.0f; a += 0.00731f)
    {
        float s, c;
        x_sincos(a, s, c);
        // The reference takes the float angle widened to double, so the difference is the
        // routine's error and not a rounding of the input.
        EXPECT_NEAR(x_sin(a), std::sin(double(a)), 1.2e-4) << a;
        EXPECT_NEAR(x_cos(a), std::cos(double(a)), 1.2e-4) << a;
        EXPECT_NEAR(s, std::sin(double(a)), 1.2e-4) << a;
        EXPECT_NEAR(c, std::cos(double(a)), 1.2e-4) << a;
    }
}

TEST(MathTrig, HugeAndNonFiniteAnglesTerminate)
{
    // At 1e8 neighbouring floats are 8 apart, more than a full turn, so only the range of the
    // results is checked. A reduction that subtracted one turn at a time might never finish here,
    // because the subtraction can round back to the same number.
    for (float a : {1e8f, -3e9f, 1.5e10f, 1e30f, -FLT_MAX, FLT_MAX})
    {
        float s, c;
        x_sincos(a, s, c);
        EXPECT_LE(std::fabs(x_sin(a)), 1.0f) << a;
        EXPECT_LE(std::fabs(x_cos(a)), 1.0f) << a;
        EXPECT_LE(std::fabs(s), 1.0f) << a;
        EXPECT_LE(std::fabs(c), 1.0f) << a;
        float m = x_ModAngle(a);
        EXPECT_GE(m, 0.0f) << a;
        EXPECT_LT(m, X_TWO_PI) << a;
    }
    float s, c;
    x_sincos(kInf, s, c);
    // An infinite angle has no sine, so NaN is the expected answer, and NaN input stays NaN.
    EXPECT_TRUE(std::isnan(s));
    EXPECT_TRUE(std::isnan(x_sin(NAN)));
}

TEST(MathTrig, InverseFunctions)
{
    struct Case
    {
        float v, asin, acos;
    };
    // Like the sine table, this pins the approximation's own output: asin(0) is 1.19e-7 and not 0.
    // Input outside -1 to 1 is clamped, so 2 gives the same angles as 1, and -7 the same as -1.
    const Case cases[] = {
        {0.0f, 1.1920929e-07f, 1.57079625f}, {0.1f, 0.100167485f, 1.47062889f},
        {-0.3f, -0.304685581f, 1.87548195f}, {0.5f, 0.523546101f, 1.04725027f},
        {-0.75f, -0.847929828f, 2.4187262f}, {0.9f, 1.11968976f, 0.451106606f},
        {0.99f, 1.42925302f, 0.141543354f},  {1.0f, X_HALF_PI, 0.0f},
        {-1.0f, -X_HALF_PI, X_PI},           {2.0f, X_HALF_PI, 0.0f},
        {-7.0f, -X_HALF_PI, X_PI},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(x_asin(c.v), c.asin, 2.5e-7f) << c.v;
        EXPECT_NEAR(x_acos(c.v), c.acos, 2.5e-7f) << c.v;
    }
    EXPECT_EQ(x_asin(2.0f), X_HALF_PI); // clamped

    // Compared with the true arcsine the error may reach 1.4e-4, so the limit is far wider than
    // the one for the table.
    for (float v = -1.0f; v <= 1.0f; v += 0.001f)
        EXPECT_NEAR(x_asin(v), std::asin(double(v)), 1.4e-4) << v;
    // The arctangent is held to a much tighter limit than the arcsine, over both small and large
    // input.
    for (float v = -1000.0f; v <= 1000.0f; v += 0.0137f)
        EXPECT_NEAR(x_atan(v), std::atan(double(v)), 3e-7) << v;
    EXPECT_NEAR(x_atan(0.0f), 0.0f, 1e-7f);
    EXPECT_NEAR(x_atan(kInf), X_HALF_PI, 1e-6f);
    EXPECT_NEAR(x_atan(-kInf), -X_HALF_PI, 1e-6f);
}

TEST(MathTrig, Atan2)
{
    struct Case
    {
        float y, x, expected;
    };
    // Operands as small as 5e-7 count as zero, so the result snaps to an axis: 0, X_PI or plus or
    // minus X_HALF_PI. Both zero gives 0. The 1e-6 over 1e7 rows have a ratio too small to move
    // the angle, but the sign of y still chooses between X_PI and -X_PI.
    const Case exact[] = {
        {1, 0, X_HALF_PI}, {-1, 0, -X_HALF_PI},  {0, -1, X_PI},          {0, 1, 0},
        {0, 0, 0},         {5e-7f, 1, 0},        {5e-7f, -1, X_PI},      {-3, 5e-7f, -X_HALF_PI},
        {1e-6f, 1e7f, 0},  {1e-6f, -1e7f, X_PI}, {-1e-6f, -1e7f, -X_PI},
    };
    for (const Case& c : exact)
        EXPECT_EQ(x_atan2(c.y, c.x), c.expected) << c.y << ", " << c.x;
    EXPECT_NEAR(x_atan2(-1, -1), -3 * X_PI / 4, 3e-7f);
    EXPECT_NEAR(x_atan2(1, -1), 3 * X_PI / 4, 3e-7f);

    for (float y = -3.0f; y < 3.0f; y += 0.0107f)
        for (float x = -3.0f; x < 3.0f; x += 0.0123f)
        {
            // Leaves out operands that may be snapped to zero. With y = 5e-7 and x = 0.01 the
            // snapped angle is 0 while the library gives 5e-5, well over the tolerance.
            if (std::fabs(x) < 1e-6f || std::fabs(y) < 1e-6f)
                continue;
            EXPECT_NEAR(x_atan2(y, x), std::atan2(double(y), double(x)), 1.2e-6) << y << ", " << x;
        }
}

TEST(MathAngles, ModAngleAndDifferences)
{
    EXPECT_FLOAT_EQ(x_ModAngle(-0.1f), X_TWO_PI - 0.1f);
    EXPECT_EQ(x_ModAngle(1.0f), 1.0f);
    // 100 radians is 15 full turns plus about 5.75. For -100, 16 turns have to be added, which
    // leaves about 0.53.
    EXPECT_NEAR(x_ModAngle(100.0f), 100.0f - 15 * X_TWO_PI, 1e-5f);
    EXPECT_NEAR(x_ModAngle(-100.0f), 16 * X_TWO_PI - 100.0f, 1e-5f);
    EXPECT_NEAR(x_ModAngle2(3 * X_PI / 2), -X_HALF_PI, 1e-6f);
    EXPECT_NEAR(x_ModAngle2(X_HALF_PI), X_HALF_PI, 1e-6f);
    // The result is first minus second, taken the short way round: 0.1 - (2pi - 0.1) wraps to 0.2,
    // and swapping the operands flips the sign.
    EXPECT_NEAR(x_MinAngleDiff(0.1f, X_TWO_PI - 0.1f), 0.2f, 1e-6f);
    EXPECT_NEAR(x_MinAngleDiff(X_TWO_PI - 0.1f, 0.1f), -0.2f, 1e-6f);

    // Both reduction paths (up to 8pi by steps, beyond by remainder).
    for (float a = -1000.0f; a < 1000.0f; a += 0.173f)
    {
        float m = x_ModAngle(a);
        ASSERT_GE(m, 0.0f) << a;
        // The upper end is allowed here, since a tiny negative angle plus a full turn can round to
        // X_TWO_PI itself.
        ASSERT_LE(m, X_TWO_PI) << a;
        // Reduction may only remove whole turns, so this quotient has to be close to an integer. A
        // range check alone would accept a wrong angle.
        double turns = (double(a) - m) / (2 * M_PI);
        EXPECT_NEAR(turns, std::round(turns), 1e-5) << a;
        float m2 = x_ModAngle2(a);
        EXPECT_GE(m2, -X_PI) << a;
        EXPECT_LE(m2, X_PI) << a;
    }
}

TEST(MathDouble, RoundingAndParts)
{
    struct Case
    {
        double v, floor, ceil, whole, frac;
    };
    // The whole part is cut toward zero and the fraction keeps the sign: -2.5 splits into -2 and
    // -0.5, while its floor is -3. The first fraction is written as 2.7 - 2.0 because that
    // difference is not exactly the double 0.7. 4503599627370497 is 2^52 + 1, where doubles no
    // longer have fraction bits.
    const Case cases[] = {
        {2.7, 2, 3, 2, 2.7 - 2.0},
        {-2.5, -3, -2, -2, -0.5},
        {-0.25, -1, 0, 0, -0.25},
        {0.0, 0, 0, 0, 0},
        {1e300, 1e300, 1e300, 1e300, 0},
        {4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 0},
        {123456789.125, 123456789, 123456790, 123456789, 0.125},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(x_floor(c.v), c.floor) << c.v;
        EXPECT_EQ(x_ceil(c.v), c.ceil) << c.v;
        double whole = 99;
        EXPECT_EQ(x_modf(c.v, &whole), c.frac) << c.v;
        EXPECT_EQ(whole, c.whole) << c.v;
    }

    int e = 99;
    EXPECT_EQ(x_frexp(1e300, &e), std::frexp(1e300, &e));
    // The order in which the two arguments are evaluated is not fixed, but the calls above already
    // left the same exponent in e, so either order gives the same quotient.
    EXPECT_EQ(x_frexp(1e300, &e), 1e300 / std::ldexp(1.0, e));
    EXPECT_EQ(x_frexp(-0.1, &e), -0.8);
    EXPECT_EQ(e, -3);
    EXPECT_EQ(x_frexp(0.0, &e), 0.0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(x_ldexp(0.8, -3), 0.1);
    // On overflow the double version stops at the largest finite value with the sign kept, while
    // the float version goes to infinity.
    EXPECT_EQ(x_ldexp(1.0, 1024), DBL_MAX);
    EXPECT_EQ(x_ldexp(-1.0, 1024), -DBL_MAX);
    // The smallest normal double is 2^-1022, so this result is flushed to 0, as in the float
    // version. A denormal input, as in the next check, is still scaled correctly.
    EXPECT_EQ(x_ldexp(1.0, -1023), 0.0);
    EXPECT_EQ(x_ldexp(std::ldexp(1.0, -1060), 1060), 1.0);
}

TEST(MathDouble, LogExpPow)
{
    EXPECT_EQ(x_log(0.0), -HUGE_VAL);
    EXPECT_EQ(x_log(1.0), 0.0);
    EXPECT_EQ(x_exp(0.0), 1.0);
    EXPECT_EQ(x_exp(1.0), M_E);
    EXPECT_EQ(x_log(M_E), 1.0);

    struct Case
    {
        double x, y, expected;
    };
    // These must match to the last bit. Unlike the float version, 0 to the power -1 is HUGE_VAL
    // here, and -8 to the power 1.0 / 3 gives the real cube root -2 although 1.0 / 3 is rounded.
    const Case cases[] = {
        {10, 22, 1e22},    {10, -5, 1e-5}, {10, 308, 1e308}, {10, 309, HUGE_VAL}, {10, -400, 0},
        {2, 0.5, M_SQRT2}, {-2, 3, -8},    {-2, 2, 4},       {-8, 1.0 / 3, -2},   {0, -1, HUGE_VAL},
        {0, 2, 0},         {0, 0, 1},      {-5, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x_pow(c.x, c.y), c.expected) << c.x << " ^ " << c.y;
    // An even root of a negative number has no real value: the double version returns NaN where
    // the float one returns 0.
    EXPECT_TRUE(std::isnan(x_pow(-2.0, 0.5)));
}
} // namespace
