// The sound processor's mixer: 48 looping voices at different pitches for one
// second of sound (48,000 stereo frames), and the ADPCM decoder alone. Real
// time needs 48 x 48,000 = 2.3 million voice-samples a second.
#include "host/sound.h"

#include "lib/SoundWriter.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void LoadTone()
{
    HOST_SpuReset();
    SOUND_MemAllocInit(0, SOUND_MEMORY_BYTES);
    SOUND_Wave  w;
    std::string error;
    SOUND_Synth("rate 48000\ntone saw 220 0 0.5 0.5 0 0\ntone noise 0 0 0.5 0.1 0 0\n", w, error);
    std::vector<u8> adpcm;
    SOUND_EncodeAdpcm(w.samples, true, adpcm);
    const int address = SOUND_MemAllocate((int)adpcm.size());
    std::memcpy(HOST_SpuMemory() + address, adpcm.data(), adpcm.size());
    SOUND_PatchSFX(1, (u32)address);
}

void Mixer48Voices(benchmark::State& state)
{
    LoadTone();
    for (int v = 0; v < SOUND_VOICES; ++v)
        SOUND_PlaySFXLoop(1, v, 2000 + v * 100, 3000 - v * 20, 1024 + v * 200, 0, 8, 0);
    std::vector<s16> out(2 * 48000);
    for (auto _ : state)
    {
        HOST_SpuMix(out.data(), 48000);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voice-samples/s"] =
        benchmark::Counter(48.0 * 48000.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
    HOST_SpuReset();
}
BENCHMARK(Mixer48Voices)->Unit(benchmark::kMillisecond);

void Decoder(benchmark::State& state)
{
    LoadTone();
    const u8* data   = HOST_SpuMemory();
    const int blocks = 0x8000 / 16;
    s16       out[28];
    for (auto _ : state)
    {
        s32 history[2] = {0, 0};
        for (int b = 0; b < blocks; ++b)
            HOST_SpuDecodeBlock(data + 16 * b, history, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["samples/s"] =
        benchmark::Counter(28.0 * blocks * (double)state.iterations(), benchmark::Counter::kIsRate);
    HOST_SpuReset();
}
BENCHMARK(Decoder);
} // namespace
