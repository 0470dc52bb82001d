// Decoding a minute of recorded performance: samples every 1/30 s with a
// full synchronisation every 1.5 s, as a recording writes them.
#include "game/cinema/PerformanceStream.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
CPerformanceStream MinuteOfWalking()
{
    CPerformanceStream   s;
    CPerformanceSnapShot snap;
    const float          sample = 1.0f / 30.0f;
    float                sync   = 0.0f;
    for (int i = 0; i < 60 * 30; ++i)
    {
        const float t    = float(i) * sample;
        snap.m_Position  = vector3(std::sin(t * 0.3f) * 8.0f, 0.02f * std::sin(t * 9.0f), t * 1.4f);
        snap.m_Rotations = radian3(0.0f, std::cos(t * 0.3f), 0.0f);
        // Steps up every 300 samples, that is every 10 s, so the minute runs through modes 0 to 5.
        snap.m_Mode      = u8(i / 300);
        // The countdown starts at 0 and drops below it on the first pass, so the stream opens with
        // a full synchronisation. After that 1.5 s lasts about 45 samples.
        if ((sync -= sample) <= 0.0f)
        {
            s.AddSynchronization(snap, nullptr);
            sync = 1.5f;
        }
        else
            s.AddSample(snap, 0.01f, 1.0f);
    }
    return s;
}

void BM_PerformanceDecodeMinute(benchmark::State& state)
{
    CPerformanceStream s       = MinuteOfWalking();
    int                records = 0;
    for (auto _ : state)
    {
        // Decoding moves the stream on, so each pass rewinds it first. GetSnapShot is given the
        // same 0.01 and 1.0 as AddSample and ends the loop by returning false.
        s.SetIndex(0);
        CPerformanceSnapShot snap;
        records = 0;
        while (s.GetSnapShot(snap, 0.01f, 1.0f))
            ++records;
        benchmark::DoNotOptimize(snap);
    }
    state.counters["records"] = records;
    state.counters["bytes"]   = s.Size();
}
BENCHMARK(BM_PerformanceDecodeMinute);
} // namespace
