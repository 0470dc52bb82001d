// Movie playback: one update of a 640 x 448 movie through the console back
// end over the stand-in kit: the frame decoded, its 70 tiles copied into the
// two tile buffers, uploaded through the GIF model into video memory and
// drawn as sprites by the GS model. The movie runs at 60 frames a second on
// a fixed-step clock moved a frame each update, so no pacing wait is timed.
// Counters: "frames/s" (movie frames shown a second, the console needs 30 to
// 60), "pix/s".
#include "base/x_time.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/machine/intc.h"
#include "host/timer.h"
#include "lib/MovieWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/video/PS2BinkVideoManager.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kW = 640, kH = 448, kFrames = 32;

bool WriteBenchMovie(const TempDir& disc)
{
    MovieSource movie;
    movie.fps = 60;
    for (int f = 0; f < kFrames; ++f)
    {
        ImagePixels p;
        p.width  = kW;
        p.height = kH;
        p.pixels.reserve(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                p.pixels.push_back(color(u8(x + f), u8(y), u8(x ^ y), 255));
        movie.frames.push_back(std::move(p));
    }
    std::vector<unsigned char> bytes;
    std::string                error;
    return MOV_Build(movie, bytes, error) && TOOLS_WriteFile(disc / "BENCH.BIK", bytes.data(), bytes.size());
}

void BM_MovieFrameDecodedAndDrawn(benchmark::State& state)
{
    TempDir disc;
    if (!WriteBenchMovie(disc))
    {
        state.SkipWithError("cannot write the movie");
        return;
    }
    HOST_Config().discRoot  = disc.Path().c_str();
    HOST_Config().fixedStep = true;
    HOST_ResetInterrupts();
    HOST_TimerReset();
    x_InitTime();
    HOST_GsReset();
    HOST_GsWriteReg(GS_XYOFFSET_1, u64(16 * (2048 - 320)) | u64(16 * (2048 - 224)) << 32);
    HOST_GsWriteReg(GS_SCISSOR_1, u64(639) << 16 | u64(447) << 48);
    HOST_GsWriteReg(GS_ZBUF_1, u64(200) | u64(1) << 32);
    DList.Init(0x4000);
    {
        CPS2BinkVideoManager video;
        video.SetPresentMode(CStreamingVideoManager::PRESENT_CENTRE);
        for (auto _ : state)
        {
            if (!video.IsPlaying())
            {
                state.PauseTiming();
                video.Play("bench", nullptr, 1.0f);
                for (int i = 0; i < 3; ++i)
                    PS2_VRAM_ActuallyReserve();
                state.ResumeTiming();
            }
            benchmark::DoNotOptimize(video.Update());
            HOST_TimerAdvanceFrame();
            DList.Switch();
        }
        video.Stop();
    }
    DList.Kill();
    x_KillTime();
    HOST_ResetConfig();
    const double frames        = double(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["pix/s"]    = benchmark::Counter(frames * kW * kH, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieFrameDecodedAndDrawn)->Unit(benchmark::kMillisecond);
} // namespace
