// Whole frames of the sample: the game boots on the sample disc (built here
// from sample/ by datatool) with run-input.txt, runs in fixed steps to
// frame 190 of the Begin level (the inset view, particles, the crate's
// flash gone, the full-screen depth passes on) and is timed over the next
// 50 frames, for 1, 2, 4 and 8 GS threads ("frames/s"), beside a memset of
// the frame and its depth buffer, the limit of any drawing. Each run is a
// child process: the game boots once per process. CORVANE_SOURCE_DIR names
// the source tree (default: the working folder).
#include "base/x_stdio.h"
#include "datatool/Command.h"
#include "engine/PS2_Engine.h"
#include "engine/PS2_Main.h"
#include "engine/debug/E_Text.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/app.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/picture.h"
#include "lib/TempDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kFrom = 190, kTimed = 50;

using Clock = std::chrono::steady_clock;
Clock::time_point g_timedStart, g_timedEnd;

void OnFrame(int frame)
{
    if (frame == kFrom)
        g_timedStart = Clock::now();
    else if (frame == kFrom + kTimed)
        g_timedEnd = Clock::now();
}

std::string SourceDir()
{
    const char* s = std::getenv("CORVANE_SOURCE_DIR");
    return s ? s : ".";
}

// Boots the game as the program does and runs it; the seconds of the timed
// frames, or a negative number when it did not get there.
double RunGame(const TempDir& dir, unsigned threads)
{
    const std::string        disc = dir / "disc", out = dir / "out", input = SourceDir() + "/run-input.txt";
    const std::string        frames = std::to_string(kFrom + kTimed), gs = std::to_string(threads);
    std::vector<std::string> args = {"corvane", "--disc",  disc,  "--out",        out, "--fixed-step", "--frames",
                                     frames,    "--input", input, "--gs-threads", gs};
    std::vector<char*>       argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!HOST_ParseCommandLine(static_cast<int>(args.size()), argv.data()))
        return -1.0;
    HOST_SetFrameShownHook(&OnFrame);
    ENG_OverrideSettings(ENG_GetOverrideSettings());
    PS2FRAMEBUFF_Initialize(ENG_GetOverrideSettings()->tvMode == 1 ? 1 : 0);
    PS2_ApplyStaticEngineSettings();
    x_Init();
    BrenInitialize();
    x_SetPrintHandlers(PS2_Print, TEXT_PrintStringAt);
    PS2_DVD_InitModule();
    PS2_VRAM_ReserveRawTextureList(10);
    PS2_Prep3rdPartyDirectory("SCE");
    LoadSystemIRXFiles();
    InitMultistreamInterface();
    BrenMain(static_cast<int>(args.size()), argv.data());
    if (g_timedEnd <= g_timedStart)
        return -1.0;
    return std::chrono::duration<double>(g_timedEnd - g_timedStart).count();
}

// The timed frames' seconds from a child process (its output dropped).
double TimeInChild(const TempDir& dir, unsigned threads)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1.0;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const double secs = RunGame(dir, threads);
        const bool   ok   = write(fds[1], &secs, sizeof secs) == static_cast<ssize_t>(sizeof secs);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    double secs = -1.0;
    if (pid < 0 || read(fds[0], &secs, sizeof secs) != static_cast<ssize_t>(sizeof secs))
        secs = -1.0;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return secs;
}

const TempDir& Disc()
{
    static TempDir dir;
    static bool    built = DatatoolRun({"disc", SourceDir() + "/sample", dir / "disc"}) == 0;
    if (!built)
        std::fprintf(stderr, "datatool disc failed\n");
    return dir;
}

void SampleFrames(benchmark::State& state)
{
    const TempDir& dir     = Disc();
    const unsigned threads = static_cast<unsigned>(state.range(0));
    double         total   = 0.0;
    for (auto _ : state)
    {
        const double secs = TimeInChild(dir, threads);
        if (secs <= 0.0)
        {
            state.SkipWithError("the sample run did not reach its timed frames");
            return;
        }
        state.SetIterationTime(secs / kTimed);
        total += secs;
    }
    state.counters["threads"]  = threads;
    state.counters["frames/s"] = static_cast<double>(kTimed) * static_cast<double>(state.iterations()) / total;
}

// A 640 x 448 32-bit frame and its 32-bit depth buffer cleared: what no
// drawing of a frame gets under.
void FrameMemset(benchmark::State& state)
{
    std::vector<unsigned char> mem(640 * 448 * 8);
    for (auto _ : state)
    {
        std::memset(mem.data(), static_cast<int>(state.iterations() & 0xFF), mem.size());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(SampleFrames)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FrameMemset)->Unit(benchmark::kMicrosecond);
