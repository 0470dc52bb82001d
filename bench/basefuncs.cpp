// The base library's CRC-32, memory and string functions against zlib and the
// C library, on the sizes the game uses: file names, packets, whole files.
#include "base/x_crc32.h"
#include "base/x_memfuncs.h"
#include "base/x_strfuncs.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <strings.h>
#include <vector>
#include <zlib.h>

namespace
{
std::vector<unsigned char> Data(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        v[i] = static_cast<unsigned char>(i * 31 + 7);
    }
    return v;
}

void Crc32Base(benchmark::State& state)
{
    auto data = Data(state.range(0));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(x_crc32(data.data(), static_cast<unsigned int>(data.size()), 0));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Crc32Zlib(benchmark::State& state)
{
    auto data = Data(state.range(0));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <void* (*Copy)(void*, const void*, int)> void CopyBench(benchmark::State& state)
{
    auto src = Data(state.range(0) + 4);
    auto dst = Data(state.range(0) + 4);
    int  off = static_cast<int>(state.range(1));
    for (auto _ : state)
    {
        Copy(dst.data(), src.data() + off, static_cast<int>(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void* LibMemcpy(void* d, const void* s, int n) { return std::memcpy(d, s, n); }

void* LibMemmove(void* d, const void* s, int n) { return std::memmove(d, s, n); }

const char* const kNames[] = {"data\\levels\\menus\\begin\\begin.atr", "DATA\\LEVELS\\MENUS\\BEGIN\\BEGIN.ATR"};

void StricmpBase(benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(x_stricmp(kNames[0], kNames[1]));
    }
}

void StricmpLib(benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(strcasecmp(kNames[0], kNames[1]));
    }
}
} // namespace

BENCHMARK(Crc32Base)->Arg(32)->Arg(65536);
BENCHMARK(Crc32Zlib)->Arg(32)->Arg(65536);
BENCHMARK(CopyBench<x_memcpy>)->Args({64, 0})->Args({4096, 0})->Args({4096, 1});
BENCHMARK(CopyBench<LibMemcpy>)->Args({64, 0})->Args({4096, 0})->Args({4096, 1});
BENCHMARK(CopyBench<x_memmove>)->Args({4096, 0})->Args({4096, 1});
BENCHMARK(CopyBench<LibMemmove>)->Args({4096, 0})->Args({4096, 1});
BENCHMARK(StricmpBase);
BENCHMARK(StricmpLib);
