// Whole frames of the sample: the game boots on the sample disc (built here
// from sample/ by datatool) with run-input.txt, runs in fixed steps to
// frame 190 of the Begin level (the inset view, particles, the crate's
// flash gone, the full-screen depth passes on) and is timed over the next
// 50 frames, for 1, 2, 4 and 8 GS threads ("frames/s"), beside a memset of
// the frame and its depth buffer, the limit of any drawing. The arena
// (Arena.txt with its own input script) is timed the same way from frame
// 300, where the player walks to the ledge. SampleThreads and ArenaThreads
// time one GS thread and the default in turns, several times, and give both
// rates and their ratio: on a machine whose load moves, turns compare like
// with like. Each run is a child process: the game boots once per process.
// Beside the wall time they give the process's processor time over the
// timed frames ("cpu_1", "cpu_N", ms a frame), which moves far less with
// the load than wall time. SampleThreadsLoaded runs the turns while one
// busy loop per processor the process may run on keeps every one busy:
// there no setting should be slower than one thread, so it times 2, 3 and 8
// threads against one too (the second argument; 0: the default).
// CORVANE_SOURCE_DIR names the source tree (default: the working folder).
#include "BenchBoot.h"
#include "base/x_stdio.h"
#include "datatool/Command.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/picture.h"
#include "lib/TempDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kTimed = 50;

// A level run: its game file (empty: the default game), input script under
// the source tree, and the first frame timed.
struct Scene
{
    const char* game;
    const char* input;
    int         from;
};
constexpr Scene kSample{"", "run-input.txt", 190}, kArena{"Arena.txt", "sample/Input/Arena.txt", 300};

using Clock = std::chrono::steady_clock;
Clock::time_point g_timedStart, g_timedEnd;
double            g_cpuStart = 0.0, g_cpuEnd = 0.0;
int               g_from = 0;

// The process's processor time so far, every thread's, in seconds.
double ProcessSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const auto secs = [](const timeval& t)
    { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

void OnFrame(int frame)
{
    // The timed frames start and end with all drawn (the GS's front thread
    // may be frames behind the game).
    if (frame == g_from || frame == g_from + kTimed)
        HOST_GsDrawQueued();
    if (frame == g_from)
    {
        g_timedStart = Clock::now();
        g_cpuStart   = ProcessSeconds();
    }
    else if (frame == g_from + kTimed)
    {
        g_timedEnd = Clock::now();
        g_cpuEnd   = ProcessSeconds();
    }
}

// A timed run: wall and processor seconds of its timed frames.
struct Timed
{
    double wall = -1.0, cpu = 0.0;
};

// Boots the game as the program does and runs it; the seconds of the timed
// frames, or a negative number when it did not get there. THREADS 0 takes
// the default.
double RunGame(const TempDir& dir, const Scene& scene, unsigned threads)
{
    const std::string        disc = dir / "disc", out = dir / "out", input = SourceDir() + "/" + scene.input;
    const std::string        frames = std::to_string(scene.from + kTimed);
    std::vector<std::string> args   = {"corvane",      "--disc",   disc,   "--out",   out,
                                       "--fixed-step", "--frames", frames, "--input", input};
    if (threads)
        args.insert(args.end(), {"--gs-threads", std::to_string(threads)});
    if (*scene.game)
        args.insert(args.end(), {"--game", scene.game});
    g_from = scene.from;
    if (!BenchBootGame(std::move(args), &OnFrame))
        return -1.0;
    if (g_timedEnd <= g_timedStart)
        return -1.0;
    return std::chrono::duration<double>(g_timedEnd - g_timedStart).count();
}

// The timed frames' seconds from a child process (its output dropped).
Timed TimeInChild(const TempDir& dir, const Scene& scene, unsigned threads)
{
    int fds[2];
    if (pipe(fds) != 0)
        return Timed{};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        Timed t;
        t.wall        = RunGame(dir, scene, threads);
        t.cpu         = g_cpuEnd - g_cpuStart;
        const bool ok = write(fds[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    Timed secs;
    if (pid < 0 || read(fds[0], &secs, sizeof secs) != static_cast<ssize_t>(sizeof secs))
        secs.wall = -1.0;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return secs;
}

void SceneFrames(benchmark::State& state, const Scene& scene)
{
    const TempDir& dir     = Disc();
    const unsigned threads = static_cast<unsigned>(state.range(0));
    double         total   = 0.0;
    for (auto _ : state)
    {
        const double secs = TimeInChild(dir, scene, threads).wall;
        if (secs <= 0.0)
        {
            state.SkipWithError("the run did not reach its timed frames");
            return;
        }
        state.SetIterationTime(secs / kTimed);
        total += secs;
    }
    state.counters["threads"]  = threads;
    state.counters["frames/s"] = static_cast<double>(kTimed) * static_cast<double>(state.iterations()) / total;
}

void SampleFrames(benchmark::State& state) { SceneFrames(state, kSample); }
void ArenaFrames(benchmark::State& state) { SceneFrames(state, kArena); }

// One busy loop per processor the process may run on, as child processes,
// until destroyed.
class BusyLoops
{
public:
    BusyLoops()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 8;
        for (int i = 0; i < n; ++i)
        {
            const pid_t pid = fork();
            if (pid == 0)
            {
                prctl(PR_SET_PDEATHSIG, SIGKILL); // not left spinning should the bench die
                volatile unsigned spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&)            = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> m_pids;
};

// One GS thread and N (state.range(1), 0: the default) in turns,
// state.range(0) turns each.
void SceneThreads(benchmark::State& state, const Scene& scene)
{
    const TempDir& dir = Disc();
    double         one = 0.0, many = 0.0, cpuOne = 0.0, cpuMany = 0.0;
    const int      turns = static_cast<int>(state.range(0));
    const unsigned n     = static_cast<unsigned>(state.range(1));
    for (auto _ : state)
    {
        double secs[2] = {0.0, 0.0};
        for (int t = 0; t < turns; ++t)
            for (int k = 0; k < 2; ++k)
            {
                const Timed s = TimeInChild(dir, scene, k ? n : 1u);
                if (s.wall <= 0.0)
                {
                    state.SkipWithError("the run did not reach its timed frames");
                    return;
                }
                secs[k] += s.wall;
                (k ? cpuMany : cpuOne) += s.cpu;
            }
        state.SetIterationTime((secs[0] + secs[1]) / (2.0 * turns * kTimed));
        one += secs[0];
        many += secs[1];
    }
    const double frames        = static_cast<double>(kTimed) * turns * static_cast<double>(state.iterations());
    state.counters["threads"]  = n ? n : HOST_DefaultGsThreads(HostConfig());
    state.counters["fps_1"]    = frames / one;
    state.counters["fps_N"]    = frames / many;
    state.counters["N_over_1"] = one / many;
    state.counters["cpu_1"]    = 1e3 * cpuOne / frames;
    state.counters["cpu_N"]    = 1e3 * cpuMany / frames;
}

void SampleThreads(benchmark::State& state) { SceneThreads(state, kSample); }
void ArenaThreads(benchmark::State& state) { SceneThreads(state, kArena); }
void SampleThreadsLoaded(benchmark::State& state)
{
    Disc(); // built before the processors are taken
    const BusyLoops busy;
    SceneThreads(state, kSample);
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
BENCHMARK(ArenaFrames)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleThreads)->Args({3, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ArenaThreads)->Args({3, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Turns at such a load move by a fifth from run to run: more of them.
BENCHMARK(SampleThreadsLoaded)
    ->Args({6, 0})
    ->Args({6, 2})
    ->Args({6, 3})
    ->Args({6, 8})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FrameMemset)->Unit(benchmark::kMicrosecond);
