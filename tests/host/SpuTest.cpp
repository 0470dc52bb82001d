// The sound processor's mixer on synthesised tones encoded by the tools.
#include "host/sound.h"
#include "lib/SoundSynth.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <algorithm>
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

// ---- the decoder and the mixer against plain references -------------------

namespace
{
const s32 kSpuRefFilter[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

s32 SpuRefClamp(s32 v) { return std::clamp(v, -32768, 32767); }

// One sample at a time, straight from the format's rules.
int SpuRefDecode(const u8* block, s32 history[2], s16 out[28])
{
    const int shift  = block[0] & 15;
    const int filter = std::min(block[0] >> 4, 4);
    for (int i = 0; i < 28; ++i)
    {
        const int nibble = (block[2 + i / 2] >> (4 * (i & 1))) & 15;
        const s32 value  = nibble >= 8 ? nibble - 16 : nibble;
        s32       s      = shift > 12 ? (value < 0 ? -1 : 0) : (value * 4096) >> shift;
        s += (history[0] * kSpuRefFilter[filter][0] + history[1] * kSpuRefFilter[filter][1] + 32) >> 6;
        history[1] = history[0];
        history[0] = SpuRefClamp(s);
        out[i]     = (s16)history[0];
    }
    return block[1];
}

// Deterministic bytes whatever the library.
struct SpuRefBytes
{
    u32 state;
    u8  Next()
    {
        state = state * 1664525u + 1013904223u;
        return (u8)(state >> 24);
    }
};
} // namespace

TEST_F(Spu, BlockHeadersFollowTheRules)
{
    // Hand-worked: byte 0 (filter << 4 | shift), byte 1 (flags), the data
    // byte every pair of samples uses, the history, the first two samples.
    const struct
    {
        u8  head, flags, data;
        s32 h0, h1;
        s16 first, second;
    } cases[] = {
        {0x00, 0x00, 0x71, 0, 0, 4096, 28672},        // shift 0: nibble * 4096
        {0x0C, 0x01, 0x8F, 0, 0, -1, -8},             // shift 12: the nibble itself
        {0x0D, 0x02, 0x87, 0, 0, 0, -1},              // above 12: the sign only
        {0x0F, 0x04, 0x87, 0, 0, 0, -1},              //
        {0x1C, 0x07, 0x00, 640, 0, 600, 563},         // filter 1, rounded down
        {0x1C, 0x00, 0x00, -1, 0, -1, -1},            // negatives round down too
        {0x2C, 0x00, 0x00, 1000, -1000, 2609, 3876},  // filter 2 uses both
        {0x4C, 0x00, 0x00, 1000, 0, 1906, 2696},      // filter 4
        {0x5C, 0x00, 0x00, 1000, 0, 1906, 2696},      // filters above 4 are 4
        {0xFC, 0xFF, 0x00, 1000, 0, 1906, 2696},      // and every flag comes back
        {0x10, 0x00, 0x77, 32767, 0, 32767, 32767},   // saturates high
        {0x10, 0x00, 0x88, -32768, 0, -32768, -32768} // and low
    };
    for (const auto& c : cases)
    {
        u8 block[16];
        block[0] = c.head;
        block[1] = c.flags;
        std::memset(block + 2, c.data, 14);
        s32 history[2] = {c.h0, c.h1};
        s16 out[28];
        EXPECT_EQ(HOST_SpuDecodeBlock(block, history, out), c.flags) << (int)c.head;
        EXPECT_EQ(out[0], c.first) << (int)c.head;
        EXPECT_EQ(out[1], c.second) << (int)c.head;
        EXPECT_EQ(history[0], out[27]);
        EXPECT_EQ(history[1], out[26]);
    }

    // Every header byte, on data and histories that reach the clamps, gives
    // what the rules give sample by sample, history carried.
    SpuRefBytes random{7};
    for (int head = 0; head < 256; ++head)
        for (int trial = 0; trial < 8; ++trial)
        {
            u8 block[16];
            block[0] = (u8)head;
            for (int i = 1; i < 16; ++i)
                block[i] = random.Next();
            const s32 start[2] = {(s32)(s16)(random.Next() << 8 | random.Next()), trial < 4 ? 32767 : -32768};
            s32       got[2] = {start[0], start[1]}, want[2] = {start[0], start[1]};
            s16       a[28], b[28];
            ASSERT_EQ(HOST_SpuDecodeBlock(block, got, a), SpuRefDecode(block, want, b));
            ASSERT_EQ(std::vector<s16>(a, a + 28), std::vector<s16>(b, b + 28)) << head << " " << trial;
            ASSERT_EQ(got[0], want[0]);
            ASSERT_EQ(got[1], want[1]);
        }
}

namespace
{
// The mixer as it was first written: every voice, one output sample at a
// time, through the whole voice state.
struct SpuRefVoice
{
    bool on = false, paused = false, looping = false;
    s32  left = 0, right = 0, fromLeft = 0, fromRight = 0, toLeft = 0, toRight = 0, ramp = 0;
    s32  pitch = 0, count = 0;
    u32  pos = 0, loop = 0;
    s32  history[2]  = {0, 0};
    s16  decoded[28] = {};
    u32  phase       = 0;
    int  flags       = 0;
};

struct SpuRefMixer
{
    const u8*   memory = nullptr;
    SpuRefVoice voice[SOUND_VOICES];
    bool        allPaused = false;

    bool Next(SpuRefVoice& v)
    {
        if (v.pos + 16 > SOUND_MEMORY_BYTES)
            return v.on = false;
        if (memory[v.pos + 1] & 4)
            v.loop = v.pos;
        v.flags = SpuRefDecode(memory + v.pos, v.history, v.decoded);
        v.pos += 16;
        return true;
    }
    void Play(int n, u32 address, int left, int right, int pitch, bool looping, int count)
    {
        SpuRefVoice& v = voice[n];
        v              = SpuRefVoice();
        v.on           = true;
        v.left = v.toLeft = std::clamp(left, -16383, 16383);
        v.right = v.toRight = std::clamp(right, -16383, 16383);
        v.pitch             = std::clamp(pitch, 0, (int)SOUND_PITCH_MAX);
        v.looping           = looping;
        v.count             = count;
        v.pos = v.loop = address;
        Next(v);
    }
    void Smooth(int n, int left, int right)
    {
        SpuRefVoice& v = voice[n];
        v.fromLeft     = v.left;
        v.fromRight    = v.right;
        v.toLeft       = std::clamp(left, -16383, 16383);
        v.toRight      = std::clamp(right, -16383, 16383);
        v.ramp         = SOUND_RAMP_SAMPLES;
    }
    // Ends the voice unless it loops and has plays left.
    bool Again(SpuRefVoice& v)
    {
        if (!v.looping || (v.count > 0 && --v.count == 0))
            return v.on = false;
        v.pos = v.loop;
        return true;
    }
    void Mix(s16* out, int count)
    {
        for (int n = 0; n < count; ++n)
        {
            s32 l = 0, r = 0;
            for (SpuRefVoice& v : voice)
            {
                if (!v.on || v.paused || allPaused)
                    continue;
                if (v.ramp > 0)
                {
                    --v.ramp;
                    const s32 done = SOUND_RAMP_SAMPLES - v.ramp;
                    v.left         = v.fromLeft + (v.toLeft - v.fromLeft) * done / SOUND_RAMP_SAMPLES;
                    v.right        = v.fromRight + (v.toRight - v.fromRight) * done / SOUND_RAMP_SAMPLES;
                }
                const s32 sample = v.decoded[std::min<u32>(v.phase >> 12, 27)];
                l += (sample * v.left) >> 14;
                r += (sample * v.right) >> 14;
                v.phase += (u32)v.pitch;
                while (v.on && (v.phase >> 12) >= 28)
                {
                    v.phase -= 28u << 12;
                    const bool end = (v.flags & 1) || v.pos + 16 > SOUND_MEMORY_BYTES;
                    if (!end || Again(v))
                        Next(v);
                }
            }
            out[2 * n]     = (s16)SpuRefClamp(l);
            out[2 * n + 1] = (s16)SpuRefClamp(r);
        }
    }
};
} // namespace

// The mixer works a voice at a time over runs of samples; it gives what the
// plain per-sample mix gives, whatever the pitch, volume ramp, loop, key
// event or pause, and wherever a mix call starts and ends.
TEST_F(Spu, RunMixEqualsThePerSampleMix)
{
    u8* memory = HOST_SpuMemory();
    // Sample 1: a saw that loops back to its 6th block (start flag there).
    // Sample 2: a one-shot sine. Sample 3: noise, looping from its first block.
    // Sample 4: random blocks (every shift, filter and flag), whose end and
    // loop points fall where they fall. Sample 5: at the very end of sound
    // memory with no end flag, looping from its 4th block.
    const u32 address[6] = {0, 0x1000, 0x8000, 0x10000, 0x20000, SOUND_MEMORY_BYTES - 16 * 20};
    const struct
    {
        const char* desc;
        bool        loop;
    } tones[3] = {{"tone saw 180 0 0.05 0.8 0 0\n", true},
                  {"tone sine 700 0 0.03 0.9 0 0\n", false},
                  {"tone noise 0 0 0.04 1.0 0 0\n", true}};
    for (int t = 0; t < 3; ++t)
    {
        SOUND_Wave  w;
        std::string error;
        ASSERT_TRUE(SOUND_Synth(std::string("rate 48000\n") + tones[t].desc, w, error)) << error;
        std::vector<u8> adpcm;
        SOUND_EncodeAdpcm(w.samples, tones[t].loop, adpcm);
        ASSERT_LE(adpcm.size(), (size_t)(address[t + 2] - address[t + 1]));
        std::memcpy(memory + address[t + 1], adpcm.data(), adpcm.size());
    }
    memory[address[1] + 1] &= ~4;
    memory[address[1] + 16 * 5 + 1] |= 4;
    SpuRefBytes random{99};
    for (u32 at = address[4]; at < address[4] + 16 * 64; ++at)
        memory[at] = random.Next();
    for (u32 at = address[4] + 1; at < address[4] + 16 * 64; at += 16)
        memory[at] &= random.Next() < 40 ? 7 : 6; // few end flags
    for (u32 at = address[5]; at < SOUND_MEMORY_BYTES; ++at)
        memory[at] = random.Next();
    for (u32 at = address[5] + 1; at < SOUND_MEMORY_BYTES; at += 16)
        memory[at] = at == address[5] + 16 * 3 + 1 ? 4 : 0;
    for (int id = 1; id <= 5; ++id)
        SOUND_PatchSFX(id, address[id]);

    SpuRefMixer ref;
    ref.memory = memory;
    enum Kind
    {
        PLAY,
        LOOP,
        STOP,
        SMOOTH,
        PITCH,
        PAUSE,
        RESUME,
        PAUSE_ALL,
        RESUME_ALL,
        OTHER_CALLS,
    };
    // At output sample AT: what happens to VOICE (id, volumes or pitch, count).
    const struct
    {
        int  at;
        Kind kind;
        int  voice, id, left, right, pitch, count;
    } events[] = {
        {0, LOOP, 8, 1, 16383, 9000, 4096, 0},
        {0, PLAY, 9, 2, -12000, 14000, 4095, 0},
        {0, LOOP, 10, 3, 16383, 16383, 16383, 3}, // plays 3 times, quickly
        {0, LOOP, 11, 4, 9000, -9000, 5000, 0},
        {0, LOOP, 12, 5, 7000, 7000, 12000, 0},
        {0, PLAY, 13, 5, 7000, -7000, 8000, 0}, // runs out of data and ends
        {0, LOOP, 14, 1, 20000, -20000, 0, 0},  // pitch 0 holds a sample; volumes beyond the range
        {0, LOOP, 15, 3, 16383, 16383, 4097, 0},
        {0, LOOP, 16, 3, 16383, 16383, 40000, 2}, // above the pitch limit
        {0, LOOP, 47, 1, 3000, 3000, 1, 0},       // barely moves
        {37, SMOOTH, 8, 0, 0, 16383, 0, 0},
        {70, SMOOTH, 8, 0, -5000, 2000, 0, 0}, // a ramp from the middle of a ramp
        {101, PITCH, 11, 0, 0, 0, 2222, 0},
        {300, PAUSE, 8, 0, 0, 0, 0, 0},
        {310, SMOOTH, 8, 0, 16383, 16383, 0, 0}, // ramps only while playing
        {333, PAUSE_ALL, 0, 0, 0, 0, 0, 0},
        {900, RESUME_ALL, 0, 0, 0, 0, 0, 0},
        {1000, RESUME, 8, 0, 0, 0, 0, 0},
        {1200, OTHER_CALLS, 11, 0, 0, 0, 0, 0},    // effect and release: recorded, not mixed
        {1500, PLAY, 9, 2, 16383, 16383, 3000, 0}, // a key on while playing starts afresh
        {1501, SMOOTH, 9, 0, 0, 0, 0, 0},
        {2000, STOP, 12, 0, 0, 0, 0, 0},
        {2001, SMOOTH, 12, 0, 16383, 16383, 0, 0}, // a stopped voice stays silent
        {2500, PLAY, 12, 4, 16383, -16383, 4096, 0},
        {3000, PITCH, 14, 0, 0, 0, 4096, 0},
        {3100, PITCH, 8, 0, 0, 0, 0, 0},
        {3200, PITCH, 8, 0, 0, 0, 9000, 0},
        {4000, LOOP, 20, 9, 16383, 16383, 4096, 0}, // no such sample
        {5000, STOP, 8, 0, 0, 0, 0, 0},
        {6000, LOOP, 30, 2, 16383, 16383, 4096, 2}, // a one-shot's data, looped twice
        {9000, PLAY, 8, 1, 16383, 16383, 4096, 0},
    };
    // The mixer is called on pieces of odd sizes that split runs and blocks.
    const int pieces[] = {1, 13, 700, 2, 5000, 27, 28, 29, 2500};
    const int total    = 24000;

    std::vector<s16> got(2 * (size_t)total), want(2 * (size_t)total);
    size_t           next = 0, piece = 0;
    for (int at = 0; at < total;)
    {
        for (; next < std::size(events) && events[next].at == at; ++next)
        {
            const auto& e = events[next];
            switch (e.kind)
            {
            case PLAY:
            case LOOP:
                if (e.kind == PLAY ? SOUND_PlaySFX(e.id, e.voice, e.left, e.right, e.pitch, 0, 8) == 0
                                   : SOUND_PlaySFXLoop(e.id, e.voice, e.left, e.right, e.pitch, 0, 8, e.count) == 0)
                    ref.Play(e.voice, address[e.id], e.left, e.right, e.pitch, e.kind == LOOP, e.count);
                else
                    EXPECT_EQ(e.id, 9);
                break;
            case STOP:
                SOUND_StopSound(e.voice);
                ref.voice[e.voice].on = false;
                break;
            case SMOOTH:
                SOUND_SetChannelVolumeSmooth(e.voice, e.left, e.right);
                ref.Smooth(e.voice, e.left, e.right);
                break;
            case PITCH:
                SOUND_SetChannelPitch(e.voice, e.pitch);
                ref.voice[e.voice].pitch = std::clamp(e.pitch, 0, (int)SOUND_PITCH_MAX);
                break;
            case PAUSE:
                SOUND_PauseSPUChannels(e.voice, -1);
                ref.voice[e.voice].paused = true;
                break;
            case RESUME:
                SOUND_ResumeSPUChannels(e.voice, -1);
                ref.voice[e.voice].paused = false;
                break;
            case PAUSE_ALL:
                SOUND_Pause();
                ref.allPaused = true;
                break;
            case RESUME_ALL:
                SOUND_Resume();
                ref.allPaused = false;
                break;
            case OTHER_CALLS:
                SOUND_SetChannelEffectOn(e.voice);
                SOUND_SetSPUChannelRelease(e.voice, 31);
                break;
            }
        }
        const int until = next < std::size(events) ? events[next].at : total;
        const int n     = std::min(until - at, pieces[piece++ % std::size(pieces)]);
        HOST_SpuMix(got.data() + 2 * (size_t)at, n);
        ref.Mix(want.data() + 2 * (size_t)at, n);
        at += n;
    }
    for (int v = 0; v < SOUND_VOICES; ++v)
        EXPECT_EQ(HOST_SpuVoice(v).on, ref.voice[v].on) << v;
    for (int at = 0; at < total; ++at)
        ASSERT_TRUE(got[2 * (size_t)at] == want[2 * (size_t)at] && got[2 * (size_t)at + 1] == want[2 * (size_t)at + 1])
            << "sample " << at << ": " << got[2 * (size_t)at] << "," << got[2 * (size_t)at + 1] << " against "
            << want[2 * (size_t)at] << "," << want[2 * (size_t)at + 1];

    // The run met what it set out to: voices ended, looped out and played on,
    // and the sum saturated.
    EXPECT_FALSE(ref.voice[10].on);
    EXPECT_FALSE(ref.voice[13].on);
    EXPECT_TRUE(ref.voice[12].on || ref.voice[11].on);
    EXPECT_TRUE(ref.voice[47].on);
    EXPECT_NE(std::find(want.begin(), want.end(), 32767), want.end());
}
