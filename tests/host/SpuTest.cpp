// The sound processor's mixer on synthesised tones encoded by the tools.
#include "host/sound.h"
#include "lib/SoundSynth.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class Spu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_SpuReset();
        SOUND_MemAllocInit(0, SOUND_MEMORY_BYTES);
    }
    void TearDown() override { HOST_SpuReset(); }

    // A tone of SECONDS at 48 kHz encoded into sound memory as sample ID.
    void Load(int id, const char* wave, double freq, double seconds, bool loop, double level = 0.9)
    {
        SOUND_Wave        w;
        std::string       error;
        const std::string desc = "rate 48000\ntone " + std::string(wave) + " " + std::to_string(freq) + " 0 " +
                                 std::to_string(seconds) + " " + std::to_string(level) + " 0 0\n";
        ASSERT_TRUE(SOUND_Synth(desc, w, error)) << error;
        std::vector<u8> adpcm;
        SOUND_EncodeAdpcm(w.samples, loop, adpcm);
        const int address = SOUND_MemAllocate((int)adpcm.size());
        ASSERT_GE(address, 0);
        std::memcpy(HOST_SpuMemory() + address, adpcm.data(), adpcm.size());
        SOUND_PatchSFX(id, (u32)address);
    }
    std::vector<s16> Mix(int frames)
    {
        std::vector<s16> out(2 * (size_t)frames);
        HOST_SpuMix(out.data(), frames);
        return out;
    }
    // Rising zero crossings of one side per second.
    static double Frequency(const std::vector<s16>& mix, int side)
    {
        int crossings = 0;
        for (size_t i = 2 + (size_t)side; i < mix.size(); i += 2)
            crossings += mix[i - 2] < 0 && mix[i] >= 0;
        return crossings * 48000.0 / (double)(mix.size() / 2);
    }
    static int Peak(const std::vector<s16>& mix, int side, size_t from = 0)
    {
        int p = 0;
        for (size_t i = 2 * from + (size_t)side; i < mix.size(); i += 2)
            p = std::max(p, std::abs((int)mix[i]));
        return p;
    }
};
} // namespace

TEST_F(Spu, PitchSetsThePlaybackRate)
{
    Load(1, "sine", 1000, 0.5, false);
    for (auto [pitch, hz] : {std::pair{4096, 1000.0}, {2048, 500.0}, {8192, 2000.0}})
    {
        ASSERT_EQ(SOUND_PlaySFX(1, 8, 16383, 16383, pitch, 0, 8), 0);
        EXPECT_NEAR(Frequency(Mix(4800), 0), hz, hz * 0.03) << pitch;
        SOUND_StopSound(8);
    }
    // Pitches above the hardware's limit play at the limit.
    SOUND_PlaySFX(1, 8, 16383, 16383, 40000, 0, 8);
    EXPECT_EQ(HOST_SpuVoice(8).pitch, SOUND_PITCH_MAX);
}

TEST_F(Spu, VolumesScalePanAndInvert)
{
    Load(1, "sine", 1000, 0.5, false, 0.5);
    SOUND_PlaySFX(1, 8, 16383, 8192, 4096, 0, 8);
    const std::vector<s16> m = Mix(2400);
    EXPECT_NEAR((double)Peak(m, 1) / Peak(m, 0), 0.5, 0.01);
    EXPECT_NEAR(Peak(m, 0), 16384, 400);

    // Left only; then a second voice with the left volume negated cancels the
    // first on the left and doubles it on the right.
    SOUND_StopSound(8);
    SOUND_PlaySFX(1, 8, 16383, 0, 4096, 0, 8);
    EXPECT_EQ(Peak(Mix(1000), 1), 0);
    SOUND_StopSound(8);
    SOUND_PlaySFX(1, 8, 16383, 16383, 4096, 0, 8);
    SOUND_PlaySFX(1, 9, -16383, 16383, 4096, 0, 8);
    const std::vector<s16> both = Mix(2400);
    EXPECT_LE(Peak(both, 0), 2);
    EXPECT_NEAR(Peak(both, 1), 2 * 16384, 800);
}

TEST_F(Spu, LoopsOneShotsStopsAndRamps)
{
    Load(1, "sine", 500, 0.1, false); // 4800 samples
    Load(2, "sine", 500, 0.1, true);
    SOUND_PlaySFX(1, 8, 16383, 16383, 4096, 0, 8);
    SOUND_PlaySFXLoop(2, 9, 16383, 16383, 4096, 0, 8, 0);
    SOUND_PlaySFXLoop(2, 10, 16383, 16383, 4096, 0, 8, 2);
    Mix(4900);
    EXPECT_FALSE(HOST_SpuVoice(8).on);
    EXPECT_TRUE(HOST_SpuVoice(9).on);
    EXPECT_TRUE(HOST_SpuVoice(10).on); // the second play
    Mix(4900);
    EXPECT_TRUE(HOST_SpuVoice(9).on);
    EXPECT_FALSE(HOST_SpuVoice(10).on);
    EXPECT_EQ(SOUND_FindSFX_ID(8, 47, 2), 9);

    // The loop starts again from its start (172 blocks of 28 samples): the
    // waveform repeats.
    SOUND_StopSound(9);
    SOUND_PlaySFXLoop(2, 9, 16383, 16383, 4096, 0, 8, 0);
    const std::vector<s16> a = Mix(172 * 28);
    const std::vector<s16> b = Mix(200);
    for (size_t i = 20; i < 200; i += 7)
        EXPECT_NEAR(b[2 * i], a[2 * i], 300) << i;

    // A stop is immediate; a smooth volume change takes 64 samples.
    SOUND_StopSound(9);
    EXPECT_EQ(Peak(Mix(100), 0), 0);
    SOUND_PlaySFXLoop(2, 9, 0, 0, 4096, 0, 8, 0);
    Mix(10);
    SOUND_SetChannelVolumeSmooth(9, 16383, 16383);
    EXPECT_LT(Peak(Mix(32), 0), 14000);
    Mix(40);
    EXPECT_GT(Peak(Mix(200), 0), 28000);
}

TEST_F(Spu, LoudVoicesSaturate)
{
    Load(1, "square", 100, 0.2, true);
    for (int v = 0; v < SOUND_VOICES; ++v)
        SOUND_PlaySFXLoop(1, v, 16383, 16383, 4096, 0, 8, 0);
    const std::vector<s16> m   = Mix(2000);
    int                    top = 0, bottom = 0;
    for (s16 s : m)
    {
        top += s == 32767;
        bottom += s == -32768;
    }
    EXPECT_GT(top, 1000);
    EXPECT_GT(bottom, 1000);
    EXPECT_EQ(SOUND_FindFreeSPUChannel(8, 47), -1);
}

TEST_F(Spu, SoundMemoryAllocator)
{
    SOUND_MemAllocClose();
    EXPECT_EQ(SOUND_MemAllocate(16), -2);
    SOUND_MemAllocInit(0x5000, 0x1000);
    const int a = SOUND_MemAllocate(10);
    const int b = SOUND_MemAllocate(0x800);
    EXPECT_EQ(a, 0x5000);
    EXPECT_EQ(b, 0x5010);
    EXPECT_EQ(SOUND_MemAllocate(0x800), -1);
    SOUND_MemFree(b);
    EXPECT_EQ(SOUND_MemAllocate(0x800), 0x5010);
    EXPECT_EQ(SOUND_MemAllocate(0), -1);
}

TEST_F(Spu, SameInputsGiveTheSameBytes)
{
    std::vector<s16> first;
    for (int run = 0; run < 2; ++run)
    {
        HOST_SpuReset();
        SOUND_MemAllocInit(0, SOUND_MEMORY_BYTES);
        Load(1, "noise", 0, 0.05, true);
        SOUND_PlaySFXLoop(1, 20, 12000, -9000, 3000, 0, 8, 0);
        const std::vector<s16> m = Mix(3000);
        if (run == 0)
            first = m;
        else
            EXPECT_EQ(m, first);
    }
}

namespace
{
u32 Le32(const std::vector<u8>& b, size_t at)
{
    return (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24;
}
} // namespace

// The mix streams to the WAV file frame by frame; the header, written last,
// gives the sizes of what was written, and the data stop, with one message,
// at the size limit.
TEST_F(Spu, TheRunsMixStreamsToAWavFile)
{
    TempDir dir;
    // Each case: the limit (0: the format's), the frames mixed, the data bytes kept.
    const struct
    {
        u64  limit;
        int  frames;
        u32  bytes;
        bool stopped;
    } cases[] = {{0, 3, 3 * 3200, false}, {5000, 3, 5000, true}, {6400, 3, 6400, true}, {5002, 2, 5000, true}};
    for (const auto& c : cases)
    {
        HOST_SpuReset();
        SOUND_MemAllocInit(0, SOUND_MEMORY_BYTES);
        Load(1, "sine", 440, 0.1, true);
        HOST_SpuSetWavLimit(c.limit);
        HOST_SpuStartWav((dir / "audio.wav").c_str());
        SOUND_PlaySFXLoop(1, 8, 16383, 8000, 4096, 0, 8, 0);
        testing::internal::CaptureStderr();
        for (int f = 0; f < c.frames; ++f)
            HOST_SpuFrame();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(HOST_SpuFinishWav()) << c.limit;
        EXPECT_EQ(said.find("size limit") != std::string::npos, c.stopped) << said;
        EXPECT_EQ(said.find("size limit"), said.rfind("size limit")) << "warned once: " << said;

        std::vector<u8> file;
        ASSERT_TRUE(TOOLS_ReadFile(dir / "audio.wav", file));
        ASSERT_EQ(file.size(), 44u + c.bytes) << c.limit;
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Le32(file, 4), 36 + c.bytes);
        EXPECT_EQ(Le32(file, 16), 16u);
        EXPECT_EQ(Le32(file, 20), 1u | 2u << 16); // PCM, two channels
        EXPECT_EQ(Le32(file, 24), 48000u);
        EXPECT_EQ(Le32(file, 28), 48000u * 4);
        EXPECT_EQ(Le32(file, 32), 4u | 16u << 16); // block align, bits
        EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
        EXPECT_EQ(Le32(file, 40), c.bytes);

        // The data are the mix, little-endian.
        HOST_SpuReset();
        SOUND_MemAllocInit(0, SOUND_MEMORY_BYTES);
        Load(1, "sine", 440, 0.1, true);
        SOUND_PlaySFXLoop(1, 8, 16383, 8000, 4096, 0, 8, 0);
        const std::vector<s16> mix = Mix(800 * c.frames);
        for (size_t i = 0; i < c.bytes / 2; ++i)
            ASSERT_EQ((s16)(file[44 + 2 * i] | file[45 + 2 * i] << 8), mix[i]) << i;
    }
}

TEST_F(Spu, AWavFileIsMadeOnlyForMixedFramesAndSaysWhenItCannotBe)
{
    TempDir dir;
    HOST_SpuStartWav((dir / "audio.wav").c_str());
    EXPECT_TRUE(HOST_SpuFinishWav());
    EXPECT_FALSE(std::filesystem::exists(dir / "audio.wav"));

    HOST_SpuStartWav((dir / "no/such/folder/audio.wav").c_str());
    testing::internal::CaptureStderr();
    HOST_SpuFrame();
    HOST_SpuFrame();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(HOST_SpuFinishWav());
    EXPECT_NE(said.find("audio.wav: cannot write"), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot write"), said.rfind("cannot write")) << said;
}
