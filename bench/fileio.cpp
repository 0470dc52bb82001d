// Sequential reads through the disc layer and the streaming layer over a disc
// folder: small reads (served from the cached batch or the read-ahead buffer)
// and large ones (one transfer each).
#include "base/x_stdio.h"
#include "base/x_time.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "host/cdvd.h"
#include "host/host.h"
#include "host/sound.h"
#include "lib/TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Times reads of a 1 MiB file that the benchmark writes for itself. Disc makes the folder and the
// file, Boot points the host at them and brings up the modules, and SequentialReads reads chunk
// after chunk, rewinding when the file runs out. The Disc must exist before Boot, and the file is
// closed before Shut takes the modules down.
const int kFileBytes = 1 << 20;

struct Disc
{
    // dir is initialised from folder, so folder has to stay declared first.
    TempDir     folder;
    std::string dir = folder.Path();
    Disc()
    {
        std::vector<unsigned char> bytes(kFileBytes);
        if (dir.empty())
            return;
        for (int i = 0; i < kFileBytes; ++i)
            bytes[i] = (unsigned char)(i * 7);
        FILE* f = std::fopen((dir + "/LEVEL.BIN").c_str(), "wb");
        if (f)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
};

void Boot(const Disc& disc, bool streaming)
{
    // The root is set first, so that it is in place when the resets and the module start run.
    HOST_Config().discRoot = disc.dir;
    HOST_CdReset();
    HOST_SoundReset();
    x_InitTime();
    x_KillSTDIO();
    PS2_DVD_InitModule();
    if (streaming)
        InitMultistreamInterface();
}

void Shut()
{
    KillMultistreamInterface();
    PS2_DVD_KillModule();
    x_KillTime();
}

void SequentialReads(benchmark::State& state, bool streaming)
{
    Disc disc;
    if (disc.dir.empty())
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    Boot(disc, streaming);
    const int                  chunk = (int)state.range(0);
    // The spare bytes leave room for the destination being moved on by one.
    std::vector<unsigned char> buf(chunk + 16);
    unsigned int*              h = _STDIO_Open("level.bin", "rb");
    // With 65536-byte chunks 16 reads use up the file; the next cannot return a full chunk, so it
    // seeks back to the start.
    for (auto _ : state)
    {
        // Odd destination: the streaming layer's unaligned path.
        if (_STDIO_Read(h, buf.data() + 1, chunk) != chunk)
            _STDIO_Seek(h, 0, 0);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * chunk);
    _STDIO_Close(h);
    Shut();
}

void DiscReads(benchmark::State& state) { SequentialReads(state, false); }
void StreamReads(benchmark::State& state) { SequentialReads(state, true); }
} // namespace

BENCHMARK(DiscReads)->Arg(64)->Arg(65536);
BENCHMARK(StreamReads)->Arg(64)->Arg(65536);
