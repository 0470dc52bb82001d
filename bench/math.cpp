// The base library's single-precision math against the C library's, on
// arguments in the ranges the game uses (headings within a few turns, unit
// values for the inverse functions). Each pair runs one pass over 1024 inputs;
// compare the pair's times for the ratio.
#include "base/x_math.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
// Times pairs of functions over the same prepared inputs, one of the pair from x_math and one from
// the C library. The input arrays are filled once, before main, and only read afterwards. BM_Unary
// and BM_Binary take the function as a template argument, add up its results over one array or
// two, and hand the sum to DoNotOptimize. The registrations at the end choose the function, the
// input range and the reported name.
constexpr int kCount = 1024;

struct Inputs
{
    float angle[kCount]; // -4pi to 4pi
    float unit[kCount];  // -1 to 1
    float wide[kCount];  // -100 to 100
    float positive[kCount];
    float exponent[kCount];

    Inputs()
    {
        for (int i = 0; i < kCount; i++)
        {
            // Runs from 0 to 1023/1024 and never reaches 1, so each range below stops just short
            // of its upper end.
            float t     = float(i) / kCount;
            angle[i]    = (t * 2.0f - 1.0f) * 4.0f * X_PI + 0.001f * (i % 7);
            unit[i]     = t * 2.0f - 1.0f;
            // The 0.37 moves the values off round numbers: i = 0 gives -99.63 and i = 512 gives
            // 0.37 instead of 0.
            wide[i]     = (t * 2.0f - 1.0f) * 100.0f + 0.37f;
            // Starts at 0.01 so that zero never reaches the logarithms, the reciprocal square root
            // or the divisor of fmod.
            positive[i] = 0.01f + t * 1000.0f;
            // From -4 to just under 4. With bases up to about 999 the largest power is near 1e12,
            // well within a float.
            exponent[i] = -4.0f + t * 8.0f;
        }
    }
};
const Inputs s_In;

enum Domain
{
    Angle,
    Unit,
    Wide,
    Positive
};

const float* Args(Domain d)
{
    switch (d)
    {
    case Angle:
        return s_In.angle;
    case Unit:
        return s_In.unit;
    case Wide:
        return s_In.wide;
    default:
        return s_In.positive;
    }
}

// With F fixed at compile time the compiler can inline it, so a pair compares the functions as a
// direct caller would get them. Summing makes every result count; without DoNotOptimize the loop
// could be dropped.
template <float (*F)(float), Domain D> void BM_Unary(benchmark::State& state)
{
    const float* in = Args(D);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; i++)
            sum += F(in[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <float (*F)(float, float)> void BM_Binary(benchmark::State& state, const float* a, const float* b)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Stepping by 7 pairs the inputs in a different order from a. As 7 is odd and kCount a
        // power of two, the mask visits each element of b once per pass: i = 147 gives 1029, which
        // wraps to 5.
        for (int i = 0; i < kCount; i++)
            sum += F(a[i], b[(i * 7) & (kCount - 1)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The C library's functions, wrapped so that both sides are called the same way.
float C_sqrt(float v) { return std::sqrt(v); }
float C_1oversqrt(float v) { return 1.0f / std::sqrt(v); }
float C_floor(float v) { return std::floor(v); }
float C_sin(float v) { return std::sin(v); }
float C_cos(float v) { return std::cos(v); }
float C_tan(float v) { return std::tan(v); }
float C_asin(float v) { return std::asin(v); }
float C_acos(float v) { return std::acos(v); }
float C_atan(float v) { return std::atan(v); }
float C_log(float v) { return std::log(v); }
float C_log10(float v) { return std::log10(v); }
float C_atan2(float y, float x) { return std::atan2(y, x); }
float C_pow(float x, float y) { return std::pow(x, y); }
float C_fmod(float a, float b) { return std::fmod(a, b); }
float C_sincos(float v) { return std::sin(v) + std::cos(v); }
// fmod keeps the sign of its first argument, so a negative remainder is moved up one turn: -1
// becomes about 5.283.
float C_ModAngle(float v)
{
    float r = std::fmod(v, X_TWO_PI);
    return (r < 0.0f) ? r + X_TWO_PI : r;
}

// These give the base functions the exact signature the templates ask for. x_sin, x_atan2 and
// others are passed to the templates directly.
float X_sqrt(float v) { return x_sqrt(v); }
float X_1oversqrt(float v) { return x_1oversqrt(v); }
float X_floor(float v) { return x_floor(v); }
float X_log(float v) { return x_log(v); }
float X_log10(float v) { return x_log10(v); }
float X_pow(float x, float y) { return x_pow(x, y); }
float X_fmod(float a, float b) { return x_fmod(a, b); }
// One call yields both values, against two calls in C_sincos. Returning the sum keeps both in use.
float X_sincos(float v)
{
    float s, c;
    x_sincos(v, s, c);
    return s + c;
}

void BM_Atan2_x(benchmark::State& s) { BM_Binary<x_atan2>(s, s_In.unit, s_In.wide); }
void BM_Atan2_libc(benchmark::State& s) { BM_Binary<C_atan2>(s, s_In.unit, s_In.wide); }
void BM_Pow_x(benchmark::State& s) { BM_Binary<X_pow>(s, s_In.positive, s_In.exponent); }
void BM_Pow_libc(benchmark::State& s) { BM_Binary<C_pow>(s, s_In.positive, s_In.exponent); }
void BM_Fmod_x(benchmark::State& s) { BM_Binary<X_fmod>(s, s_In.wide, s_In.positive); }
void BM_Fmod_libc(benchmark::State& s) { BM_Binary<C_fmod>(s, s_In.wide, s_In.positive); }
} // namespace

BENCHMARK_TEMPLATE(BM_Unary, X_sqrt, Positive)->Name("Sqrt/x");
BENCHMARK_TEMPLATE(BM_Unary, C_sqrt, Positive)->Name("Sqrt/libc");
BENCHMARK_TEMPLATE(BM_Unary, X_1oversqrt, Positive)->Name("OneOverSqrt/x");
BENCHMARK_TEMPLATE(BM_Unary, C_1oversqrt, Positive)->Name("OneOverSqrt/libc");
BENCHMARK_TEMPLATE(BM_Unary, X_floor, Wide)->Name("Floor/x");
BENCHMARK_TEMPLATE(BM_Unary, C_floor, Wide)->Name("Floor/libc");
BENCHMARK(BM_Fmod_x)->Name("Fmod/x");
BENCHMARK(BM_Fmod_libc)->Name("Fmod/libc");
BENCHMARK_TEMPLATE(BM_Unary, x_sin, Angle)->Name("Sin/x");
BENCHMARK_TEMPLATE(BM_Unary, C_sin, Angle)->Name("Sin/libc");
BENCHMARK_TEMPLATE(BM_Unary, x_cos, Angle)->Name("Cos/x");
BENCHMARK_TEMPLATE(BM_Unary, C_cos, Angle)->Name("Cos/libc");
BENCHMARK_TEMPLATE(BM_Unary, X_sincos, Angle)->Name("SinCos/x");
BENCHMARK_TEMPLATE(BM_Unary, C_sincos, Angle)->Name("SinCos/libc");
// A second sine run over -100 to 100, about 16 turns either way, shows what reducing large
// arguments costs.
BENCHMARK_TEMPLATE(BM_Unary, x_sin, Wide)->Name("SinWide/x");
BENCHMARK_TEMPLATE(BM_Unary, C_sin, Wide)->Name("SinWide/libc");
// Staying within -1 to 1 keeps the tangent clear of its poles at about 1.571 either side of zero.
BENCHMARK_TEMPLATE(BM_Unary, x_tan, Unit)->Name("Tan/x");
BENCHMARK_TEMPLATE(BM_Unary, C_tan, Unit)->Name("Tan/libc");
BENCHMARK_TEMPLATE(BM_Unary, x_asin, Unit)->Name("Asin/x");
BENCHMARK_TEMPLATE(BM_Unary, C_asin, Unit)->Name("Asin/libc");
BENCHMARK_TEMPLATE(BM_Unary, x_acos, Unit)->Name("Acos/x");
BENCHMARK_TEMPLATE(BM_Unary, C_acos, Unit)->Name("Acos/libc");
BENCHMARK_TEMPLATE(BM_Unary, x_atan, Wide)->Name("Atan/x");
BENCHMARK_TEMPLATE(BM_Unary, C_atan, Wide)->Name("Atan/libc");
BENCHMARK(BM_Atan2_x)->Name("Atan2/x");
BENCHMARK(BM_Atan2_libc)->Name("Atan2/libc");
BENCHMARK_TEMPLATE(BM_Unary, X_log, Positive)->Name("Log/x");
BENCHMARK_TEMPLATE(BM_Unary, C_log, Positive)->Name("Log/libc");
BENCHMARK_TEMPLATE(BM_Unary, X_log10, Positive)->Name("Log10/x");
BENCHMARK_TEMPLATE(BM_Unary, C_log10, Positive)->Name("Log10/libc");
BENCHMARK(BM_Pow_x)->Name("Pow/x");
BENCHMARK(BM_Pow_libc)->Name("Pow/libc");
BENCHMARK_TEMPLATE(BM_Unary, x_ModAngle, Wide)->Name("ModAngle/x");
BENCHMARK_TEMPLATE(BM_Unary, C_ModAngle, Wide)->Name("ModAngle/libc");
