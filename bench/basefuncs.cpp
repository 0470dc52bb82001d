// The base library's CRC-32, memory and string functions against zlib and the
// C library, on the sizes the game uses: file names, packets, whole files.
#include "base/x_crc32.h"
#include "base/x_memfuncs.h"
#include "base/x_strfuncs.h"

#include <benchmark/benchmark.h>
#include <cctype>
#include <cstring>
#include <string>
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
    // Source and destination in one block, half a page apart past whole
    // pages, so that both copies of a pair meet the same layout: as two
    // blocks they fell wherever the heap put them, which moved one copy's
    // time and not its peer's.
    const size_t   n    = static_cast<size_t>(state.range(0));
    const size_t   gap  = ((n + 4 + 4095) & ~static_cast<size_t>(4095)) + 2048;
    auto           data = Data(gap + n + 4);
    unsigned char* src  = data.data();
    unsigned char* dst  = data.data() + gap;
    int            off  = static_cast<int>(state.range(1));
    for (auto _ : state)
    {
        Copy(dst, src + off, static_cast<int>(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void* LibMemcpy(void* d, const void* s, int n) { return std::memcpy(d, s, n); }

void* LibMemmove(void* d, const void* s, int n) { return std::memmove(d, s, n); }

// A path name of range(0) bytes, lower case against upper case: equal
// under either compare, so each walks the whole name.
std::string PathName(size_t n, bool upper)
{
    const std::string path = "data\\levels\\menus\\begin\\begin.atr";
    std::string       name;
    while (name.size() < n)
        name += path;
    name.resize(n);
    for (char& c : name)
        c = upper ? (char)std::toupper((unsigned char)c) : c;
    return name;
}

void StricmpBase(benchmark::State& state)
{
    const std::string a = PathName((size_t)state.range(0), false), b = PathName((size_t)state.range(0), true);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(x_stricmp(a.c_str(), b.c_str()));
    }
}

void StricmpLib(benchmark::State& state)
{
    const std::string a = PathName((size_t)state.range(0), false), b = PathName((size_t)state.range(0), true);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(strcasecmp(a.c_str(), b.c_str()));
    }
}

// Each size runs ours and then its peer, so that both meet the machine in
// the same state; the names are those of the plain registrations.
const bool s_Registered = []
{
    for (int n : {32, 4096, 65536, 1 << 20})
    {
        benchmark::RegisterBenchmark("Crc32Base", Crc32Base)->Arg(n);
        benchmark::RegisterBenchmark("Crc32Zlib", Crc32Zlib)->Arg(n);
    }
    // Copies from 16 bytes to 1 MiB, the source aligned (0) and not (1).
    for (int n : {16, 64, 256, 4096, 65536, 1 << 20})
        for (int off : {0, 1})
        {
            benchmark::RegisterBenchmark("CopyBench<x_memcpy>", CopyBench<x_memcpy>)->Args({n, off});
            benchmark::RegisterBenchmark("CopyBench<LibMemcpy>", CopyBench<LibMemcpy>)->Args({n, off});
            benchmark::RegisterBenchmark("CopyBench<x_memmove>", CopyBench<x_memmove>)->Args({n, off});
            benchmark::RegisterBenchmark("CopyBench<LibMemmove>", CopyBench<LibMemmove>)->Args({n, off});
        }
    // The name the game compares most often is about 35 bytes.
    for (int n : {8, 35, 128})
    {
        benchmark::RegisterBenchmark("StricmpBase", StricmpBase)->Arg(n);
        benchmark::RegisterBenchmark("StricmpLib", StricmpLib)->Arg(n);
    }
    return true;
}();
} // namespace
