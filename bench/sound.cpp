// The sound processor's mixer: 48 looping voices at different pitches for one
// second of sound (48,000 stereo frames), and the ADPCM decoder alone. Real
// time needs 48 x 48,000 = 2.3 million voice-samples a second. Then the
// driver's side: a listener move walking 1,000 playing 3D handles, and an
// actor's sound set of 200 entries updated frame after frame; a 60 Hz frame
// has 16.7 ms for everything.
#include "host/sound.h"

#include "actors/Actor.h"
#include "actors/engine/Microphone.h"
#include "audio/RIVUDU.h"
#include "audio/SoundManager.h"
#include "audio/Sounds.h"
#include "base/x_stdio.h"
#include "data/TreeFileManager.h"
#include "game/level/Level.h"
#include "host/host.h"
#include "lib/SoundWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Leaves effect 1 ready to play: the synthesized tone is encoded, copied into sound memory and
// patched in by its address. The reset comes first, so each benchmark starts from the same state.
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
    // The allocator's address serves as a byte offset into the sound memory, and the same number
    // is then given to SOUND_PatchSFX.
    std::memcpy(HOST_SpuMemory() + address, adpcm.data(), adpcm.size());
    SOUND_PatchSFX(1, (u32)address);
}

void Mixer48Voices(benchmark::State& state)
{
    LoadTone();
    // The three varying arguments run from 2000, 3000 and 1024 at voice 0 to 6700, 2060 and 10424
    // at voice 47, so no two voices are started alike.
    for (int v = 0; v < SOUND_VOICES; ++v)
        SOUND_PlaySFXLoop(1, v, 2000 + v * 100, 3000 - v * 20, 1024 + v * 200, 0, 8, 0);
    std::vector<s16> out(2 * 48000);
    for (auto _ : state)
    {
        HOST_SpuMix(out.data(), 48000);
        benchmark::DoNotOptimize(out.data());
    }
    // One iteration is 48 x 48,000 = 2,304,000 voice-samples, and kIsRate divides the total by the
    // elapsed time. The 48 is written out here, so it has to agree with SOUND_VOICES.
    state.counters["voice-samples/s"] =
        benchmark::Counter(48.0 * 48000.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
    HOST_SpuReset();
}
BENCHMARK(Mixer48Voices)->Unit(benchmark::kMillisecond);

void Decoder(benchmark::State& state)
{
    LoadTone();
    const u8* data   = HOST_SpuMemory();
    // 2,048 blocks of 16 bytes, each decoding to 28 samples: 57,344 samples per iteration.
    const int blocks = 0x8000 / 16;
    s16       out[28];
    for (auto _ : state)
    {
        // The history carries the decoder's state from one block to the next, so the blocks must
        // be decoded in order. Clearing it before each pass makes every iteration do the same
        // work.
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

// A bank of one 3D tone on a host folder that is also the disc, with its tree
// mounted and the sound manager started on it.
class Bank
{
public:
    Bank()
    {
        namespace fs      = std::filesystem;
        const fs::path in = fs::path(m_Dir.Path()) / "src", out = fs::path(m_Dir.Path()) / "DATA" / "SOUND";
        fs::create_directories(in);
        fs::create_directories(out);
        const std::string tone = "rate 48000\ntone sine 60 0 0.1 0.5 0 0\n";
        TOOLS_WriteFile((in / "hum.synth.txt").string(), tone.data(), tone.size());
        std::string error;
        SOUND_BuildBank("0 null\n1 sample source=hum.synth.txt flags=3d loop=0 min=1 max=13\n", in.string(),
                        out.string(), error);
        // The files take the upper-case names under which the archive is mounted and handed to the
        // manager below.
        fs::rename(out / "sound.ad6", out / "SOUND.AD6");
        fs::rename(out / "sound0.tre", out / "SOUND0.TRE");
        HOST_Config().hostRoot = m_Dir.Path().c_str();
        HOST_Config().discRoot = m_Dir.Path().c_str();
        x_KillSTDIO();
        m_Trees = std::make_unique<CTreeFileManager>();
        m_Trees->MountTree("DATA/SOUND/SOUND0.TRE", false);
        HOST_SpuReset();
        // The first 0x1000 bytes are kept out of the allocator, and the size shrinks by the same
        // amount so that the range still ends at SOUND_MEMORY_BYTES.
        SOUND_MemAllocInit(0x1000, SOUND_MEMORY_BYTES - 0x1000);
        m_Manager.Initialize("data/sound/sound.ad6");
        m_Manager.InitializePS2TreeFile("DATA/SOUND/SOUND0.TRE");
    }
    // The manager shuts down while its tree is still mounted. The tree is released by hand because
    // the members are destroyed only after this body, when the host configuration has already been
    // reset.
    ~Bank()
    {
        m_Manager.ShutDown();
        m_Trees.reset();
        x_KillSTDIO();
        HOST_ResetConfig();
        HOST_SpuReset();
    }
    // Declared first, so the folder is made before the tree and the manager and is destroyed after
    // them.
    TempDir                           m_Dir;
    std::unique_ptr<CTreeFileManager> m_Trees;
    CSoundManager                     m_Manager;
};

void ListenerMoveOver1000Handles(benchmark::State& state)
{
    Bank                              bank;
    std::vector<AudioInstance_Shell*> handles;
    for (int n = 0; n < 1000; ++n)
    {
        AudioInstance_Shell* h    = RIVUDU_LoadAudioObject(1, 2, 0);
        // A grid of 40 by 25 positions one unit apart: handle 0 is at (0, 0, 0), handle 999 at
        // (39, 0, 24).
        const float          p[3] = {(float)(n % 40), 0.0f, (float)(n / 40)};
        RIVUDU_Set3DParameterModulatorValue(h, AAA_3DPARM_POSITION, p);
        RIVUDU_PlayAudioObject(h, -200);
        handles.push_back(h);
    }
    AAA_THREE_D_LISTENER l     = {};
    int                  frame = 0;
    for (auto _ : state)
    {
        // The first coordinate runs from 0 to 19 and wraps, so each iteration passes a position
        // different from the one before.
        l.m_Values[0] = (float)(frame++ % 20);
        RIVUDU_Set3dListenerValue(LISTENER_POSITION, &l);
    }
    state.counters["shells"] = AudioDriver::DriverPointer ? AudioDriver::DriverPointer->m_HighestShell + 1 : 0;
    // The handles are stopped and freed here because the bank, destroyed on return, shuts down the
    // manager they were played through.
    for (AudioInstance_Shell* h : handles)
    {
        RIVUDU_StopAudioObject(h, 0.0f);
        RIVUDU_FreeAudioObject(h);
    }
}
BENCHMARK(ListenerMoveOver1000Handles)->Unit(benchmark::kMicrosecond);

void SoundSetOf200Entries(benchmark::State& state)
{
    Bank        bank;
    CLevel      level;
    CMicrophone microphone;
    level.AddMicrophone(&microphone);
    CActor owner;
    owner.m_pLevel = &level;
    CSounds set;
    // Indices are signed bytes: 1 to 127, then -1 down.
    const auto index = [](int n) { return n < 127 ? n + 1 : 126 - n; };
    // Entry 126 gets index 127, entry 127 gets -1 and entry 199 gets -73: 200 distinct indices,
    // none of them 0.
    for (int n = 0; n < 200; ++n)
    {
        CSoundInfo info;
        info.Parse("S=1");
        set.LoadSound(info, index(n), 0);
        set.SetSoundDistance(index(n), 10 + n % 20, 1);
        set.SetMovingSound(index(n), 1);
        set.SetOffset(index(n), vector3((float)(n % 30), 0.0f, 0.0f));
        set.PlayASound(index(n), &level);
    }
    int frame = 0;
    for (auto _ : state)
    {
        // The loop does not update the manager itself, so its counter is stepped by hand from 0 to
        // 14 and round again. The frame number is advanced only in the next statement, so counter
        // and position belong to the same frame.
        bank.m_Manager.m_Counter = (u8)(frame % 15);
        owner.SetPosition(vector3((float)(frame++ % 25), 0.0f, 0.0f));
        set.Update(&microphone, &owner);
    }
    // Counts the entries playing after the last frame; it is not an average over the run.
    int playing = 0;
    for (int n = 0; n < 200; ++n)
        if (const CSounds::CSoundList* e = set.FindSound(index(n)))
            playing += e->m_State == CSounds::STATE_PLAYING;
    state.counters["entries"] = set.Count();
    state.counters["playing"] = playing;
    set.StopAndFreeAllSounds();
    // The owner was tied to the level by hand, not with AddActor, so the link is cut by hand
    // before either is destroyed.
    owner.m_pLevel = nullptr;
}
BENCHMARK(SoundSetOf200Entries)->Unit(benchmark::kMicrosecond);
} // namespace
