// The driver's start from a database, its registry, categories, tree and the
// purge.
#include "AudioFixture.h"

#include <cstring>

namespace
{
// Lays out a 16-byte header and 6 bytes for each entry. The count in the header is separate from
// the entries really present, so a file can claim more than it holds. Bytes 8 to 11 stay zero.
std::vector<u8> Database(u32 version, s32 count, s32 word12, size_t entries)
{
    std::vector<u8> d(16 + 6 * entries, 0);
    std::memcpy(&d[0], &version, 4);
    std::memcpy(&d[4], &count, 4);
    std::memcpy(&d[12], &word12, 4);
    return d;
}
} // namespace

TEST_F(AudioBank, StartsFromTheDatabaseAndResetsOnShutDown)
{
    // Set before the start because the driver copies both when it initializes; ShutDown then puts
    // the globals back to zero.
    g_GlobalReverbVariable = 4;
    g_GlobalRolloffSetting = 0.7f;
    AudioDriver* d         = Start();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_StartStatus, 0);
    // The fixture's bank has ids 0 to 12.
    EXPECT_EQ(d->m_ObjectCount, 13);
    EXPECT_EQ(d->GetTypeFromCache(3), AUDIO_KIND_STREAM);
    EXPECT_EQ(d->GetFlagsFromCache(2), (u32)AUDIO_FLAG_3D);
    // The path was passed in lower case. The driver keeps it upper-cased, and the extract path is
    // its folder with the closing slash.
    EXPECT_STREQ(d->m_pDatabasePath, "DATA/SOUND/SOUND.AD6");
    EXPECT_STREQ(d->m_ExtractPath, "DATA/SOUND/");
    // The fixture starts the driver with a rate of 20.
    EXPECT_FLOAT_EQ(d->m_TickPeriod, 1.0f / 20.0f);
    EXPECT_EQ(d->m_ReverbType, 4);
    EXPECT_FLOAT_EQ(d->m_GlobalRolloff, 0.7f);
    EXPECT_EQ(d->m_Listener.m_Values[8], 1.0f);
    EXPECT_EQ(d->m_Listener.m_Values[10], 1.0f);
    EXPECT_EQ(d->m_Right[0], 1.0f);
    EXPECT_TRUE(d->m_MegaLoaded);
    for (float v : d->m_CategoryVolume)
        EXPECT_EQ(v, 1.0f);
    // The second tree call does nothing.
    EXPECT_EQ(d->InitializeTreefile("NOPE.TRE"), 0);
    EXPECT_EQ(d->ShutDown(), 0);
    EXPECT_EQ(AudioDriver::DriverPointer, nullptr);
    EXPECT_EQ(g_GlobalReverbVariable, 0);
    EXPECT_EQ(g_GlobalRolloffSetting, 0.0f);
    EXPECT_EQ(g_SountTreeFileInitialized, 0);

    // Started without a tree, the same name now fails, which shows that ShutDown really cleared
    // the flag.
    AudioDriver* again = Start(false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->InitializeTreefile("NOPE.TRE"), AUDIO_ERR_NO_TREE);
}

TEST_F(AudioBank, BadDatabasesFailTheStart)
{
    // Word 12 may run from 0 to 512, and a count of 0 is valid. The row with 13001 carries all its
    // entries, so only the table limit can refuse it. The row with 10 has 16 + 54 = 70 bytes where
    // 76 are needed.
    struct Case
    {
        const char* what;
        u32         version;
        s32         count, word12;
        size_t      entries;
        bool        starts;
    } cases[] = {
        {"good", AUDIO_DB_VERSION, 3, 512, 3, true},
        {"old version", 0x20020530, 3, 0, 3, false},
        {"word 12 above 512", AUDIO_DB_VERSION, 3, 513, 3, false},
        {"word 12 negative", AUDIO_DB_VERSION, 3, -1, 3, false},
        {"negative count", AUDIO_DB_VERSION, -1, 0, 3, false},
        {"count beyond the item table", AUDIO_DB_VERSION, 13001, 0, 13001, false},
        {"count longer than the file", AUDIO_DB_VERSION, 10, 0, 9, false},
        {"rate 0", AUDIO_DB_VERSION, 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        // Overwrites the database of the fixture's bank, under the upper-case name the driver
        // opens.
        const std::vector<u8> db = Database(c.version, c.count, c.word12, c.entries);
        ASSERT_TRUE(TOOLS_WriteFile((Dir() / "DATA/SOUND/SOUND.AD6").string(), db.data(), db.size()));
        AudioDriver* d = AudioDriver::Initialize("data/sound/sound.ad6", 44100, 0.0f, 0);
        EXPECT_EQ(d != nullptr, c.starts) << c.what;
        if (d)
        {
            // The start above passes a rate of 0, for which the driver falls back to 60 ticks a
            // second.
            EXPECT_FLOAT_EQ(d->m_TickPeriod, 1.0f / 60.0f);
            // Each case needs a driver that starts afresh, so one that did start is ended here.
            d->ShutDown();
        }
    }
    EXPECT_EQ(AudioDriver::Initialize("missing/sound.ad6", 0, 0, 0), nullptr);
    // A path of 300 characters has to be refused, not cut short.
    const std::string longPath(300, 'a');
    EXPECT_EQ(AudioDriver::Initialize(longPath.c_str(), 0, 0, 0), nullptr);
}

TEST_F(AudioBank, RegistryCategoriesAndParents)
{
    AudioDriver* d = Start();
    ASSERT_NE(d, nullptr);
    std::vector<AudioInstance_Shell*> shells;
    // One more than the registry holds: indices 0 to 999 are given out, and the last shell keeps
    // -1.
    for (int i = 0; i < AUDIO_MAX_SHELLS + 1; ++i)
    {
        shells.push_back(new AudioInstance_Shell);
        d->Insert_ShellPointer_Into_InstanceShellArray(shells.back());
    }
    EXPECT_EQ(shells[999]->m_Index, 999);
    EXPECT_EQ(shells[1000]->m_Index, -1); // registry full
    EXPECT_EQ(d->m_HighestShell, 999);
    // Deleting from the registry only frees the slot and does not free the shell, so the test
    // deletes it itself below. The next insert takes the lowest free slot, which is 5 again.
    d->Delete_ShellPointer_From_InstanceShellArray(shells[5]);
    EXPECT_FALSE(d->Exist_ShellPointer_In_InstanceShellArray(shells[5]));
    d->Insert_ShellPointer_Into_InstanceShellArray(shells[1000]);
    EXPECT_EQ(shells[1000]->m_Index, 5);
    delete shells[5];

    // Modulator 1 is accepted with a result of 0 but leaves the volume as it was; only modulator 0
    // changes it.
    EXPECT_EQ(d->CategorySetModulatorValue(2, 1, 0.5f), 0);
    EXPECT_EQ(d->m_CategoryVolume[2], 1.0f);
    EXPECT_EQ(d->CategorySetModulatorValue(2, 0, 0.5f), 0);
    float v = 0;
    d->CategoryGetModulatorValue(2, 0, &v);
    EXPECT_EQ(v, 0.5f);

    // A chain in which each instance names the one before it as its parent. From f the walk goes
    // to e, c and b and stops there, one short of a. An instance without a parent gives null, not
    // itself.
    AudioInstance a(-1, nullptr, 0), b(-1, &a, 0), c(-1, &b, 0), e(-1, &c, 0), f(-1, &e, 0);
    EXPECT_EQ(AudioDriver::GetHighestInstanceParent(&a), nullptr);
    EXPECT_EQ(AudioDriver::GetHighestInstanceParent(&c), &a);
    EXPECT_EQ(AudioDriver::GetHighestInstanceParent(&f), &b); // three levels only
    // The purge frees every registered shell once.
}

TEST_F(AudioBank, PurgeDestroysASharedInstanceOnce)
{
    AudioDriver* d = Start();
    ASSERT_NE(d, nullptr);
    AudioInstance* i = Load(1);
    ASSERT_NE(i, nullptr);
    // Loading an id again returns the same instance and raises its reference count.
    EXPECT_EQ(Load(1), i);
    EXPECT_EQ(i->m_RefCount, 2);
    // Three shells share the instance and the last is registered twice, so four registry entries
    // lead to three shells and one instance. The purge has to free each of them once.
    for (int n = 0; n < 3; ++n)
    {
        AudioInstance_Shell* s = new AudioInstance_Shell;
        s->m_pInstance         = i;
        d->Insert_ShellPointer_Into_InstanceShellArray(s);
        if (n == 2)
            d->Insert_ShellPointer_Into_InstanceShellArray(s); // one shell twice
    }
    d->PurgeAudioDriver(true); // ASan tells a second delete
    EXPECT_EQ(d->m_Instances[1], nullptr);
    EXPECT_EQ(d->m_Items[1], nullptr);
}

TEST_F(AudioBank, LoadsObjectsByKind)
{
    AudioDriver* d = Start();
    ASSERT_NE(d, nullptr);
    AudioInstance* thud = Load(1);
    ASSERT_NE(thud, nullptr);
    EXPECT_EQ(thud->m_pItem->m_Kind, AUDIO_KIND_SAMPLE);
    EXPECT_EQ(thud->m_pItem->m_pParms->Frequency(), 48000u);
    // Sound memory starts at 0x1000, so an address of 0 can only mean that nothing was allocated.
    EXPECT_NE(thud->m_pItem->m_SpuAddress, 0u);
    EXPECT_EQ(thud->m_pItem->m_SourceId, 1);
    // One source, sound memory once; it goes with the last object using it.
    AudioInstance* copy = Load(5);
    EXPECT_EQ(copy->m_pItem->m_SpuAddress, thud->m_pItem->m_SpuAddress);
    AudioInstance* null = Load(0);
    EXPECT_EQ(null->m_Kind, AUDIO_KIND_NULL);
    AudioInstance* music = Load(3);
    EXPECT_EQ(music->m_Stereo, 1);
    // Loading has already registered the stream, so setting it up again must be refused.
    EXPECT_EQ(music->m_pItem->m_pParms->BlockAlign(), 512);
    // The same stream file registered twice.
    EXPECT_EQ(PS2_SetUpStream_ForPlay(music), -1);
    // Id 13 is one past the last object. A failed load must leave the caller's pointer as it was.
    AudioInstance* out = thud;
    EXPECT_EQ(d->LoadAudioObject(13, &out, 0, nullptr), -1);
    EXPECT_EQ(out, thud);

    // Without the mega file every description comes from the tree.
    d->ShutDown();
    std::filesystem::remove(Dir() / "DATA/SOUND/MDF.BIN");
    HOST_SpuReset();
    SOUND_MemAllocInit(0x1000, SOUND_MEMORY_BYTES - 0x1000);
    d = Start();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->m_MegaLoaded);
    EXPECT_EQ(Load(2)->m_pItem->m_pParms->Frequency(), 48000u);
    EXPECT_TRUE(Load(2)->Is3D());
}

// The loaders' reads and header parsing, each under its own name: the
// reads fetch the tree's bytes at an offset, the parsers fill the item.
TEST_F(AudioBank, ReadingHelpersAndHeaderParsers)
{
    AudioDriver* d = Start();
    ASSERT_NE(d, nullptr);
    u32 handle = 0;
    // The offset starts at -1, so the check below fails if the lookup does not set it.
    s32 offset = -1, size = 0;
    d->GetFileHandleAndBaseOffsetByID(1, &handle, &offset, &size, ".VAG");
    ASSERT_GE(offset, 0);
    ASSERT_GE(size, 128);
    // The five readers share one signature and are called through a member pointer. Each must
    // return the number of bytes read, starting at the file's "VAGp" mark.
    for (AudioDriver::TreeReader read :
         {&AudioDriver::LoadSampleMdf, &AudioDriver::LoadSampleHeader, &AudioDriver::LoadStreamMDF,
          &AudioDriver::LoadStreamHeader, &AudioDriver::LoadListObjectMdf})
    {
        u8 header[128] = {};
        EXPECT_EQ((d->*read)(handle, header, 128, offset, 0), 128);
        EXPECT_EQ(std::memcmp(header, "VAGp", 4), 0);
    }

    AudioInstance* thud      = Load(1);
    u8             mono[128] = {};
    d->LoadSampleHeader(handle, mono, 128, offset, 0);
    // Loading has already filled in the frequency. Clearing it first proves that the parser sets
    // it from the header.
    thud->m_pItem->m_pParms->Frequency(0);
    EXPECT_EQ(d->GetSoundMemHeader(thud->m_pItem, mono, 128), 1);
    EXPECT_EQ(thud->m_pItem->m_pParms->Frequency(), 48000u);
    EXPECT_EQ(d->GetSoundMemHeader(thud->m_pItem, mono, 20), 0); // shorter than a header

    AudioInstance* music = Load(3);
    d->GetFileHandleAndBaseOffsetByID(3, &handle, &offset, &size, ".VAG");
    u8 stereo[128] = {};
    EXPECT_EQ(d->LoadStreamHeader(handle, stereo, 128, offset, 0), 128);
    // Cleared for the same reason: the 512 has to come from the stream header.
    music->m_pItem->m_pParms->BlockAlign(0);
    EXPECT_EQ(d->GetStreamHeader(music, stereo, 128), 1);
    EXPECT_EQ(music->m_pItem->m_pParms->BlockAlign(), 512);
}
