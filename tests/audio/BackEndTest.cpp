// The sample's sounds played through the back end on the host's voices and
// stream channels, and the glue's sharing of sound memory.
#include "AudioFixture.h"
#include "audio/MultiStreamGlue.h"
#include "base/x_printf.h"

#include <cstring>

namespace
{
std::string g_Printed;
void        Capture(const char* text) { g_Printed += text; }

// The decoded data file of object ID, as the tools decode it.
std::vector<s16> Decoded(const std::filesystem::path& dir, const char* desc)
{
    SOUND_Wave      w, back;
    std::string     error;
    std::vector<u8> vag;
    EXPECT_TRUE(SOUND_Synth(desc, w, error)) << error;
    EXPECT_TRUE(SOUND_MakeVag(w, false, 512, vag, error)) << error;
    EXPECT_TRUE(SOUND_DecodeVag(vag, back, error)) << error;
    (void)dir;
    return back.samples;
}
} // namespace

TEST_F(AudioBank, SamplePlaysWhatItsFileHolds)
{
    ASSERT_NE(Start(), nullptr);
    AudioInstance* thud = Load(1);
    ASSERT_EQ(PS2_PlaySFX(thud), 0);
    EXPECT_EQ(thud->m_Voice, PS2_FIRST_SFX_VOICE);
    EXPECT_EQ(thud->m_Voice2, -1);
    const HostVoiceState v = HOST_SpuVoice(8);
    EXPECT_TRUE(v.on);
    EXPECT_FALSE(v.looping);
    EXPECT_EQ(v.pitch, 4096);
    EXPECT_EQ(v.left, 16383);
    EXPECT_TRUE(PS2_IsSFX_ActiveOnChannel(8, 1));

    // Unity volume and pitch: the mix is the decoded file, both sides.
    const std::vector<s16> want  = Decoded(Dir(), kThud);
    const std::vector<s16> mix   = Mix((int)want.size());
    int                    worst = 0;
    for (size_t i = 0; i < want.size(); ++i)
        worst = std::max({worst, std::abs(mix[2 * i] - want[i]), std::abs(mix[2 * i + 1] - want[i])});
    EXPECT_LE(worst, 2);
    Mix(100);
    EXPECT_FALSE(HOST_SpuVoice(8).on);

    // Stop, pause and resume act on the voice.
    PS2_PlaySFX(thud);
    PS2_PauseSound(thud);
    EXPECT_TRUE(HOST_SpuVoice(thud->m_Voice).paused);
    PS2_ResumeSound(thud);
    EXPECT_FALSE(HOST_SpuVoice(thud->m_Voice).paused);
    const int voice = thud->m_Voice;
    PS2_StopSFX(1, thud->m_Voice, thud->m_Voice2, thud);
    EXPECT_FALSE(HOST_SpuVoice(voice).on);
    EXPECT_EQ(thud->m_Voice, -1);
}

TEST_F(AudioBank, VoicesLoopsSurroundAndEffects)
{
    AudioDriver* d = Start();
    ASSERT_NE(d, nullptr);
    AudioInstance* hum = Load(2); // loop count 0
    PS2_PlaySFX(hum);
    EXPECT_TRUE(HOST_SpuVoice(hum->m_Voice).looping);

    // Surround in configuration 2: a second voice with the left negated.
    d->m_SpeakerConfig      = SPEAKERCONFIG_SURROUND;
    AudioInstance* surround = Load(6);
    PS2_PlaySFX(surround);
    ASSERT_NE(surround->m_Voice2, -1);
    EXPECT_EQ(HOST_SpuVoice(surround->m_Voice2).left, -HOST_SpuVoice(surround->m_Voice).left);
    EXPECT_EQ(HOST_SpuVoice(surround->m_Voice).left, (int)(16383 * 0.70710677f));
    d->m_SpeakerConfig = SPEAKERCONFIG_STEREO;

    // The effect send: override parameter 11, with effects started.
    PS2_InitEffects(4);
    AudioInstance* wet = Load(7);
    PS2_PlaySFX(wet);
    EXPECT_EQ(HOST_SpuVoice(wet->m_Voice).effect, 1);
    AudioInstance* dry = Load(1);
    PS2_PlaySFX(dry);
    EXPECT_EQ(HOST_SpuVoice(dry->m_Voice).effect, 0);

    // No free voice: nothing plays and the caller hears of it.
    for (int v = 8; v <= 47; ++v)
        if (!HOST_SpuVoice(v).on)
            SOUND_PlaySFXLoop(1, v, 1, 1, 4096, 0, 8, 0);
    EXPECT_EQ(PS2_PlaySFX(dry), PS2_NO_VOICE);
}

TEST_F(AudioBank, StreamsTakeTheirChannels)
{
    ASSERT_NE(Start(), nullptr);
    AudioInstance* mono  = Load(4);
    AudioInstance* mono2 = Load(10);
    AudioInstance* mono3 = Load(11);
    EXPECT_EQ(PS2_PlayStream(mono), 0);
    EXPECT_EQ(mono->m_StreamChannel, 6);
    EXPECT_EQ(PS2_PlayStream(mono2), 0);
    EXPECT_EQ(mono2->m_StreamChannel, 7);
    EXPECT_EQ(PS2_PlayStream(mono3), PS2_NO_VOICE);
    EXPECT_TRUE(PS2_IsStreamActive_OnChannel(mono, 6, 4));

    AudioInstance* music = Load(3);
    AudioInstance* other = Load(8);
    AudioInstance* third = Load(9);
    EXPECT_EQ(PS2_PlayStream(music), 0);
    EXPECT_EQ(music->m_Voice, 0);
    EXPECT_EQ(music->m_Voice2, 1);
    EXPECT_TRUE(HOST_SpuVoice(0).on);
    EXPECT_TRUE(HOST_SpuVoice(1).on);
    EXPECT_EQ(PS2_PlayStream(other), 0);
    EXPECT_EQ(other->m_Voice, 2);
    // Without the third-stereo flag 4/5 are not used.
    EXPECT_EQ(PS2_PlayStream(third), PS2_NO_VOICE);
    EXPECT_FALSE(PS2_IsStreamActive_OnChannel(third, 4, 9));

    // The stereo stream plays its left half left and its right half right.
    const std::vector<s16> m = Mix(4800);
    double                 l = 0, r = 0;
    for (size_t i = 0; i < m.size(); i += 2)
    {
        l += std::abs(m[i]);
        r += std::abs(m[i + 1]);
    }
    EXPECT_GT(l, 0);
    EXPECT_GT(r, 0);

    // A pair with one busy half is taken over.
    SOUND_StopSound(3);
    EXPECT_EQ(PS2_PlayStream(third), 0);
    EXPECT_EQ(third->m_Voice, 2);
    PS2_StopStream(music);
    EXPECT_FALSE(HOST_SpuVoice(0).on);
    EXPECT_FALSE(HOST_SpuVoice(1).on);
    EXPECT_EQ(music->m_StreamChannel, -1);
}

TEST_F(AudioBank, SharedSourcesAndFailedTransfers)
{
    ASSERT_NE(Start(), nullptr);
    AudioInstance* a = Load(1);
    AudioInstance* b = Load(5);
    EXPECT_EQ(a->m_pItem->m_SpuAddress, b->m_pItem->m_SpuAddress);
    int records = 0;
    for (int i = 0; i < GLUE_LOADED_SFX; ++i)
        records += LoadedSFX_List()[i].m_Source == 1;
    EXPECT_EQ(records, 2);

    // A failed transfer: the sample plays nothing.
    ItemObject item;
    item.m_Id         = 12;
    item.m_SourceId   = 99; // no such file described
    item.m_DataSize   = 48 + 64;
    item.m_BaseOffset = 0;
    HOST_SpuReset();
    SOUND_MemAllocInit(0x1000, SOUND_MEMORY_BYTES - 0x1000);
    EXPECT_EQ(PS2_Load_SFX(&item), -1);
    EXPECT_EQ(item.m_SpuAddress, 0u);
    item.m_pParms = new SL_DigitalParms(std::vector<u8>(76, 0).data(), nullptr);
    AudioInstance i(-1, nullptr, 0);
    i.m_pItem = &item;
    EXPECT_EQ(PS2_PlaySFX(&i), PS2_NO_VOICE);
    EXPECT_FALSE(HOST_SpuVoice(8).on);
    i.m_pItem = nullptr;

    g_Printed.clear();
    x_SetPrintCapture(Capture);
    EXPECT_EQ(SOUND_LoadFile_From_TreeFile(124, 8, 1, 0, 0, 16), -2);
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(g_Printed, "Error: SOUND_LoadFile\nDestination flag not found\n");
}

TEST_F(AudioBank, StreamBuffersBySize)
{
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(PS2_Get_Stereo_Stream_Size(), 0x14000);
    EXPECT_EQ(PS2_Get_Mono_Stream_Size(), 0x10000);
    EXPECT_NE(GetStereo_SPU_BufferAddress(0), 0u);
    EXPECT_NE(GetStereo_SPU_BufferAddress(2), 0u);
    EXPECT_EQ(GetStereo_SPU_BufferAddress(4), 0u);
    EXPECT_EQ(SetStereo_SPU_BufferAddress(4, 5), 0);
    PS2_SetUseThirdPS2StereoStream_Flag(1);
    EXPECT_EQ(SetStereo_SPU_BufferAddress(4, 0x100), 1);
    EXPECT_EQ(GetStereo_SPU_BufferAddress(4), 0x100u);
}
