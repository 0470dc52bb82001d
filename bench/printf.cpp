// The base library's printf engine against the C library's snprintf on the
// kinds of text the game builds: file names, counters, hex values, positions.
#include "base/x_printf.h"

#include <benchmark/benchmark.h>
#include <cstdarg>
#include <cstdio>

namespace
{
// Gives the va_list function the variadic signature that the templates take as Print. Library
// below has the same shape, so both printers pay the same cost for the wrapper.
int Engine(char* buffer, int size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Kept in a variable because va_end has to run before the return.
    int n = x_vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

// Each entry formats one typical line through the given printer.
template <int (*Print)(char*, int, const char*, ...)> int Mix(char* b, int size, int i)
{
    int n = 0;
    // The mask keeps the number within 0 to 31, so it fits the two digits of %02d: i = 33 prints
    // 01.
    n += Print(b, size, "$/Data/Levels/%s/%s%02d.ati", "Harbour", "Crate", i & 31);
    n += Print(b, size, "** ERROR ** %s: %d of %d blocks (%5.1f%%)", "heap", i, 2800, i * 0.37);
    n += Print(b, size, "addr %08x size %6u flags %#x", 0x1000u * i, 123456u + i, i & 0xFF);
    // The i + 1 keeps the first pass, with i = 0, from dividing by zero.
    n += Print(b, size, "pos %.3f %.3f %.3f", 12.5 + i, -3.25, 1000.0 / (i + 1));
    n += Print(b, size, "%g %g %e", 0.5 + i, 123456.7, 12345.678);
    return n;
}

int Library(char* buffer, int size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

template <int (*Print)(char*, int, const char*, ...)> void BM_Mix(benchmark::State& state)
{
    char buffer[512];
    int  i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Mix<Print>(buffer, sizeof(buffer), i++));
        // Makes the compiler treat the buffer's text as read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Mix prints five lines a pass, so the rate is per line.
    state.SetItemsProcessed(state.iterations() * 5);
}

template <int (*Print)(char*, int, const char*, ...)> void BM_Integers(benchmark::State& state)
{
    char buffer[128];
    int  i = 0;
    for (auto _ : state)
    {
        ++i;
        // i * 7u is unsigned, as %u needs. The first pass has i = 1 and pads -1 to five places and
        // 7 to six.
        benchmark::DoNotOptimize(Print(buffer, sizeof(buffer), "%d %5d %-6u %08x %s", i, -i, i * 7u, i, "name"));
    }
}

template <int (*Print)(char*, int, const char*, ...)> void BM_Floats(benchmark::State& state)
{
    char   buffer[128];
    double v = 0.1;
    for (auto _ : state)
    {
        // A new value each pass, starting at 1.47, so the digits to convert keep changing.
        v += 1.37;
        benchmark::DoNotOptimize(Print(buffer, sizeof(buffer), "%f %.2f %g %e", v, -v, v, v));
    }
}
} // namespace

// Each mix is registered for both printers, so their times stand side by side.
BENCHMARK_TEMPLATE(BM_Mix, Engine);
BENCHMARK_TEMPLATE(BM_Mix, Library);
BENCHMARK_TEMPLATE(BM_Integers, Engine);
BENCHMARK_TEMPLATE(BM_Integers, Library);
BENCHMARK_TEMPLATE(BM_Floats, Engine);
BENCHMARK_TEMPLATE(BM_Floats, Library);
