// "0PIZ" containers unpacked by the engine against zlib's own one-shot
// inflate of the same deflate stream; the system's own methods for scale.
#include "base/CommonCompression.h"
#include "lib/CompressionWriter.h"

#include <benchmark/benchmark.h>
#include <vector>
#include <zlib.h>

namespace
{
// Mesh-like data: runs of similar words with some noise.
std::vector<u8> Sample(size_t n)
{
    // The buffer starts zeroed and each byte is then overwritten below, so the result holds
    // exactly n bytes, and none when n is 0.
    std::vector<u8> v(n);
    // A fixed seed gives the same bytes on each run, so the container and zlib benchmarks unpack
    // identical data at a given size.
    u32             seed = 99;
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        // In each group of 16 bytes the first 12 repeat the group number modulo 64 and the last 4
        // are noise from the generator's top byte. Byte 35 is in group 2 at offset 3, so it is 2;
        // byte 1024 opens group 64, which wraps to 0.
        v[i] = (i % 16 < 12) ? (u8)((i / 16) & 0x3F) : (u8)(seed >> 24);
    }
    return v;
}

void Unpack(benchmark::State& state, TOOLS_CompressMethod method)
{
    // Sampling and packing happen once before the timed loop, which leaves only the unpacking to
    // be measured.
    const std::vector<u8> data = Sample((size_t)state.range(0));
    std::vector<u8>       packed, out(data.size());
    TOOLS_Compress(method, data.data(), (u32)data.size(), 0, packed);
    for (auto _ : state)
    {
        const bool ok = CommonCompression::Decompress(packed.data(), (u32)packed.size(), out.data(), (u32)out.size());
        if (!ok)
            state.SkipWithError("decompression failed");
        benchmark::DoNotOptimize(out.data());
    }
    // The rate counts unpacked bytes, so methods that pack the data to different sizes can still
    // be compared.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void ContainerZip(benchmark::State& state) { Unpack(state, TOOLS_COMPRESS_ZIP); }
void ContainerFuha(benchmark::State& state) { Unpack(state, TOOLS_COMPRESS_AHUFF); }
void ContainerLzw(benchmark::State& state) { Unpack(state, TOOLS_COMPRESS_LZW); }

void ZlibUncompress(benchmark::State& state)
{
    const std::vector<u8> data = Sample((size_t)state.range(0));
    std::vector<u8>       packed, out(data.size());
    TOOLS_ZipEncode(data.data(), (u32)data.size(), packed);
    for (auto _ : state)
    {
        // uncompress reads this as the room in the output and overwrites it with the length
        // produced, so it is set anew on each pass.
        uLongf size = (uLongf)out.size();
        if (uncompress(out.data(), &size, packed.data(), (uLong)packed.size()) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
} // namespace

// Ours and zlib back to back at each size.
const bool s_Registered = []
{
    for (int n : {4096, 65536, 262144, 1 << 20})
    {
        // Registering both inside the size loop interleaves them; a BENCHMARK line with four Args
        // would run all sizes of one before the other.
        benchmark::RegisterBenchmark("ContainerZip", ContainerZip)->Arg(n);
        benchmark::RegisterBenchmark("ZlibUncompress", ZlibUncompress)->Arg(n);
    }
    return true;
}();
BENCHMARK(ContainerFuha)->Arg(4096)->Arg(262144);
BENCHMARK(ContainerLzw)->Arg(4096)->Arg(65536)->Arg(262144)->Arg(1 << 20);
