// Instances of loaded objects: loading by id, modulators, variances, list
// selection, playing and destroying.
#include "AudioFixture.h"
#include "base/x_random.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace
{
// Works on loaded instances directly, below the handle interface. A bank of 22 descriptions, ids 0
// to 21, is built and started afresh before a test, which then loads by id through the one global
// driver and plays, changes or destroys what it gets. Loading the same id again gives the same
// instance, so a list's child and a separately loaded sample can be one object, and the order of
// loads within a test matters. Tests name entries by number and compare against the count of 22,
// so adding or renumbering a line here changes their expectations.
const char* kListBank = "0 null\n"
                        "1 sample source=thud.synth.txt loop=1\n"
                        "2 sample source=hum.synth.txt flags=3d loop=0 min=1 max=13\n"
                        "3 stream source=music.synth.txt loop=0 blockalign=512\n"
                        "4 shuffle items=5,6,8 weights=0,0,0\n"
                        "5 sample source=thud.synth.txt loop=1\n"
                        "6 sample source=thud.synth.txt loop=1\n"
                        "7 weighted items=16,17,18 weights=50,100,0\n"
                        "8 sample source=thud.synth.txt loop=1\n"
                        "9 131 items=5\n"
                        "10 list items=19,20,21 mode=0 tags=1,2,0\n"
                        "11 mic values=1,1,1,0.3\n"
                        "12 sample source=thud.synth.txt flags=surround loop=1\n"
                        "13 list items=5,6,8 mode=2 tags=0,3,4\n"
                        "14 sample source=thud.synth.txt loop=1 volvar=0.5 pitch=10 pitchrange=200 pitchstep=100\n"
                        "15 list items=14 volume=0.5 volvar=0.5\n"
                        "16 sample source=thud.synth.txt loop=1\n"
                        "17 sample source=thud.synth.txt loop=1\n"
                        "18 sample source=thud.synth.txt loop=1\n"
                        "19 sample source=thud.synth.txt loop=1\n"
                        "20 sample source=thud.synth.txt loop=1\n"
                        "21 sample source=thud.synth.txt loop=1\n";

class Instances : public AudioBank
{
protected:
    // The base class's SetUp is not called from here. The source files must be written before
    // Build, since the bank lines name them, and Start needs the built bank. The fixed seed makes
    // the random draws repeat from run to run.
    void SetUp() override
    {
        namespace fs      = std::filesystem;
        const fs::path in = Dir() / "src";
        fs::create_directories(in);
        TOOLS_WriteFile((in / "thud.synth.txt").string(), kThud, std::strlen(kThud));
        TOOLS_WriteFile((in / "hum.synth.txt").string(), kHum, std::strlen(kHum));
        TOOLS_WriteFile((in / "music.synth.txt").string(), kMusic, std::strlen(kMusic));
        Build(kListBank);
        ASSERT_NE(Start(), nullptr);
        x_srand(1234);
    }
    // Loads with a chosen load value, which decides the entries a mode 2 list keeps. A failure is
    // recorded without ending the test, so callers check the pointer themselves.
    AudioInstance* LoadWith(int id, int loadValue)
    {
        AudioInstance* i = nullptr;
        EXPECT_EQ(AudioDriver::DriverPointer->LoadAudioObject((unsigned)id, &i, loadValue, nullptr), 0);
        return i;
    }
    // The id of the entry a list played.
    static int Played(AudioInstance* list)
    {
        // Cleared first so that a list which picks nothing gives -1 and not the child of an
        // earlier play. The return value cannot show this: a kind 131 list also returns 0 from
        // Play.
        list->m_pPlayingChild = nullptr;
        EXPECT_EQ(list->Play(nullptr, -200, false), 0);
        return list->m_pPlayingChild ? list->m_pPlayingChild->m_Id : -1;
    }
};
} // namespace

TEST_F(Instances, LoadingById)
{
    AudioDriver*   d   = AudioDriver::DriverPointer;
    // The pointer holds its own address as a recognisable value that is not null, so "left alone"
    // can be told from "set to null". It is compared but not dereferenced.
    AudioInstance* out = reinterpret_cast<AudioInstance*>(&out);
    EXPECT_EQ(d->LoadAudioObject(22, &out, 0, nullptr), -1); // at the count
    EXPECT_EQ(out, reinterpret_cast<AudioInstance*>(&out));  // untouched

    AudioInstance* thud = Load(14);
    ASSERT_NE(thud, nullptr);
    // Moved off its default so that the reload's restoring of modulators shows up as 1.0 again.
    thud->m_Volume           = 0.25f;
    const float oldVariances = thud->m_VolumeVariance + thud->m_PitchVariance;
    bool        redrawn      = false;
    // A new draw can land on the old values by chance, so up to eight reloads are tried and the
    // first changed sum ends the loop. Each reload must return the same instance and draw its
    // variances again.
    for (int n = 0; n < 8 && !redrawn; ++n)
    {
        EXPECT_EQ(Load(14), thud);
        redrawn = thud->m_VolumeVariance + thud->m_PitchVariance != oldVariances;
    }
    EXPECT_TRUE(redrawn);
    EXPECT_GE(thud->m_RefCount, 2);
    EXPECT_FLOAT_EQ(thud->m_Volume, 1.0f); // modulators restored

    // Id 0 loads as a real instance of the null kind whose Play answers -204, while the flat
    // interface turns the same id into a null handle.
    AudioInstance* none = Load(0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_Kind, AUDIO_KIND_NULL);
    EXPECT_EQ(none->Play(nullptr, -200, false), -204);
    EXPECT_EQ(RIVUDU_LoadAudioObject(0, 2, 0), nullptr);

    // Raising the count lets id 26000 get past the check that refused 22. This later refusal does
    // set the output to null, unlike the first one. The true count is put back before the fixture
    // tears down.
    d->m_ObjectCount = 30000; // beyond the default-instance table
    EXPECT_EQ(d->LoadAudioObject(26000, &out, 0, nullptr), AUDIO_ERR_NOT_LOADED);
    EXPECT_EQ(out, nullptr);
    d->m_ObjectCount = 22;
}

TEST_F(Instances, ModulatorsAsTheTableSays)
{
    AudioInstance* flat = Load(1);
    AudioInstance* room = Load(2);
    AudioInstance* wide = Load(12);
    ASSERT_TRUE(flat && room && wide);
    struct
    {
        AudioInstance* i;
        AAA_PARM_NAME  name;
        float          value;
        int            set, get;
        // Each row gives a value to set, the two return codes and the value read back. Pan 2.0
        // reads back as 1.0 because it is clamped, and the 3D sample accepts a pan yet still reads
        // 0. Surround is accepted by the surround sample alone and cannot be read from either one.
        float          read;
    } cases[] = {
        {flat, AAA_PARM_VOLUME, 0.5f, 0, 0, 0.5f},      {flat, AAA_PARM_PAN, 2.0f, 0, 0, 1.0f},
        {room, AAA_PARM_PAN, 0.5f, 0, 0, 0.0f},         {flat, AAA_PARM_SURROUND, 0.5f, -4, -304, 0},
        {wide, AAA_PARM_SURROUND, 0.5f, 0, -304, 0},    {flat, AAA_PARM_PITCH, 100.0f, 0, 0, 100.0f},
        {flat, AAA_PARM_LOOPS, 3.0f, -304, 0, 1.0f},    {flat, AAA_PARM_VALUE5, 1.0f, -304, -304, 0},
        {flat, AAA_PARM_CHANCE, 0.5f, 0, -304, 0},      {flat, AAA_PARM_TIME, 2.0f, 0, 0, 2.0f},
        {flat, AAA_PARM_10, 1.0f, -304, -304, 0},       {flat, AAA_PARM_12, 7.0f, 0, 0, 7.0f},
        {flat, (AAA_PARM_NAME)14, 1.0f, -304, -304, 0},
    };
    // The rows run in order on three shared instances, so what one row stores is still there for
    // the next. The read value is compared only where the getter is expected to succeed.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.i->SetModulatorValue(c.name, c.value, false), c.set) << c.i->m_Id << " " << c.name;
        float v = -99.0f;
        EXPECT_EQ(c.i->GetModulatorValue(c.name, &v), c.get) << c.i->m_Id << " " << c.name;
        if (c.get == 0)
        {
            EXPECT_FLOAT_EQ(v, c.read) << c.i->m_Id << " " << c.name;
        }
    }
    // The same call was refused with -304 in the table but is accepted here, after the later rows
    // have run. The result depends on the instance's state, so this check cannot simply be moved
    // above the loop.
    EXPECT_EQ(flat->SetModulatorValue(AAA_PARM_LOOPS, 3, false), 0);
    float loops = 0;
    flat->GetModulatorValue(AAA_PARM_LOOPS, &loops);
    EXPECT_EQ(loops, 3.0f);
    // Undoes what the rows left behind: volume 0.5 goes back to 1, pan 1 to 0 and the loop count 3
    // to the 1 of the entry's bank line. The listener record, entry 11, refuses the same request.
    EXPECT_EQ(flat->RestoreDefaultModulatorValue(AAA_PARM_ALL), 0);
    EXPECT_EQ(flat->m_Volume, 1.0f);
    EXPECT_EQ(flat->m_Pan[0], 0.0f);
    EXPECT_EQ(flat->m_Parm4, 1);
    EXPECT_EQ(Load(11)->RestoreDefaultModulatorValue(AAA_PARM_ALL), -1);

    // An instance with no item behind it has nothing to check a modulator against and answers -5.
    AudioInstance none(-1, nullptr, 0);
    EXPECT_EQ(none.SetModulatorValue(AAA_PARM_VOLUME, 1.0f, false), -5);

    // 3D blocks: stored when different, refused without 3D data.
    const float place[3] = {1, 2, 3};
    EXPECT_EQ(room->Set3DParameterModulatorValue(AAA_3DPARM_POSITION, place, false), 0);
    // Sized for the whole 3D block: the position sits in the first three floats, and the 13 found
    // after AUDIO_3D_DISTANCE is max=13 from entry 2. APPLY can not be read back and gives -4.
    float back[32] = {};
    EXPECT_EQ(room->Get3DParameterModulatorValue(AAA_3DPARM_ALL, back), 0);
    EXPECT_EQ(back[2], 3.0f);
    EXPECT_EQ(back[AUDIO_3D_DISTANCE + 1], 13.0f);
    EXPECT_EQ(room->Get3DParameterModulatorValue(AAA_3DPARM_APPLY, back), -4);
    EXPECT_EQ(flat->Set3DParameterModulatorValue(AAA_3DPARM_POSITION, place, false), -320);
    EXPECT_EQ(flat->Get3DParameterModulatorValue(AAA_3DPARM_POSITION, back), -320);
}

TEST_F(Instances, VarianceDraws)
{
    x_srand(7);
    for (int n = 0; n < 50; ++n)
    {
        EXPECT_EQ(AudioFractionDraw(0.019f), 0.0f);
        EXPECT_EQ(AudioFractionDraw(0.02f), 0.0f);  // n = 1
        EXPECT_EQ(AudioFractionDraw(0.005f), 0.0f); // n = 0: no remainder by zero
        // A spread of 0.5 may go either way but not beyond itself, while the small spreads above
        // must give exactly zero in all 50 rounds.
        const float r = AudioFractionDraw(0.5f);
        EXPECT_LE(r, 0.5f);
        EXPECT_GE(r, -0.5f);
    }
    // Pitch steps: range 200, step 100 give three steps around the base.
    AudioInstance*  sample = Load(14);
    // Entry 14 has base pitch 10, so offsets of -100, 0 and 100 give -90, 10 and 110. A set drops
    // repeats, and 60 plays leave ample room for all three to turn up.
    std::set<float> pitches;
    for (int n = 0; n < 60; ++n)
    {
        ASSERT_EQ(sample->Play(nullptr, -200, false), 0);
        pitches.insert(sample->m_Pitch[0]);
        sample->StopPlayback(0.0f, false);
    }
    EXPECT_EQ(pitches, (std::set<float>{-90.0f, 10.0f, 110.0f}));
    EXPECT_EQ(sample->SetVariance(0, 1, nullptr, false), -4); // lists only

    // Under a list the values combine and go to the top parent.
    AudioInstance* list = Load(15);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_ChildCount, 1);
    // Entry 15 names object 14, which is already loaded, so the list's child is the very instance
    // held in sample.
    AudioInstance* child = list->m_pChildList[0].m_pChild;
    ASSERT_EQ(child, sample);
    sample->m_pParent = list; // the shared instance was loaded first
    // Seeding again keeps this part independent of how many draws the plays above used up.
    x_srand(99);
    // Products that were all zero would also satisfy the 0.25 limit, so at least one must differ
    // from zero.
    bool product = false;
    for (int n = 0; n < 40; ++n)
    {
        list->Play(nullptr, -200, false);
        EXPECT_EQ(list->m_pPlayingChild, sample);
        EXPECT_EQ(list->m_VolumeVariance, sample->m_VolumeVariance);
        EXPECT_EQ(list->m_Pitch[0], sample->m_Pitch[0]);
        EXPECT_LE(std::fabs(sample->m_VolumeVariance), 0.25f); // a product of two draws of at most 0.5
        product = product || sample->m_VolumeVariance != 0.0f;
        sample->StopPlayback(0.0f, false);
    }
    EXPECT_TRUE(product);
    // The parent link was set by hand, so it is taken back by hand before the instances are
    // released.
    sample->m_pParent = nullptr;
}

TEST_F(Instances, ListSelection)
{
    // Kind 130: each entry once before any repeats.
    AudioInstance* shuffle = Load(4);
    ASSERT_NE(shuffle, nullptr);
    ASSERT_EQ(shuffle->m_ChildCount, 3);
    // A repeat within three plays would leave fewer than three ids in the set. Ten rounds show
    // that a new pass starts properly after each full one.
    for (int round = 0; round < 10; ++round)
    {
        std::set<int> seen;
        for (int n = 0; n < 3; ++n)
            seen.insert(Played(shuffle));
        EXPECT_EQ(seen, (std::set<int>{5, 6, 8})) << round;
    }
    // Entry 5 was first loaded through this list, so the link to the parent is already in place,
    // unlike the sample that VarianceDraws loads on its own beforehand.
    EXPECT_EQ(shuffle->m_pChildList[0].m_pChild->m_pParent, shuffle);

    // Weight 50 loses to weights 0 and 100.
    AudioInstance*     weighted = Load(7);
    // Entries 16, 17 and 18 carry weights 50, 100 and 0. Reading counts[16] yields 0 when that id
    // was not played at all, because the map creates missing entries as zero. No ratio between the
    // other two is asserted.
    std::map<int, int> counts;
    for (int n = 0; n < 200; ++n)
        counts[Played(weighted)]++;
    EXPECT_EQ(counts[16], 0);
    EXPECT_GT(counts[17], 0);
    EXPECT_GT(counts[18], 0);

    EXPECT_EQ(Played(Load(9)), -1); // kind 131 plays nothing

    // Mode 0: the variable value picks the entries tagged with it or 0.
    AudioInstance* byValue = Load(10);
    // The tags 1, 2 and 0 belong to objects 19, 20 and 21. With variable 0 set to 2, object 20
    // matches, 21 passes because its tag is 0, and 19 drops out.
    EXPECT_EQ(byValue->SetVariance(0, 2, nullptr, false), 0);
    std::set<int> picked;
    for (int n = 0; n < 60; ++n)
        picked.insert(Played(byValue));
    EXPECT_EQ(picked, (std::set<int>{20, 21}));
    EXPECT_EQ(byValue->SetVariance(4, 1, nullptr, false), 0); // out of range: nothing changes
    EXPECT_EQ(byValue->m_ListVarValue, 2);

    // Mode 2: kept by the load value.
    AudioInstance* three = LoadWith(13, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->m_ChildCount, 2);
    EXPECT_EQ(three->m_pChildList[1].m_Id, 6u);
    EXPECT_EQ(three->m_pChildList[1].m_Value[2], 3);
    EXPECT_EQ(three->m_pChildList[1].m_Mode, 2);
}

TEST_F(Instances, PlayStatusStopAndDestroy)
{
    AudioInstance*   thud = Load(1);
    AAA_OBJECTSTATUS s{};
    ASSERT_EQ(thud->Play(nullptr, -200, false), 0);
    EXPECT_EQ(thud->GetObjectStatus(&s), 0);
    // Status 5 is what a playing instance reports; after the stop below it is 0.
    EXPECT_EQ(s.m_Status, 5);
    EXPECT_EQ(s.m_Kind, AUDIO_KIND_SAMPLE);
    float value = 0;
    EXPECT_EQ(thud->GetModulatorValue(AAA_PARM_VALUE5, &value), -304); // no playing child
    EXPECT_EQ(thud->PausePlayback(), 0);
    EXPECT_EQ(thud->ResumePlayback(), 0);
    EXPECT_EQ(thud->StopPlayback(0.0f, false), 0);
    thud->GetObjectStatus(&s);
    EXPECT_EQ(s.m_Status, 0);
    EXPECT_EQ(Load(3)->Play(nullptr, -200, false), 0);
    EXPECT_EQ(Load(11)->Play(nullptr, -200, false), 0); // the listener's values
    // Playing a listener record writes its values into the driver's listener. The fourth value of
    // entry 11, 0.3, arrives at index 15.
    EXPECT_FLOAT_EQ(AudioDriver::DriverPointer->m_Listener.m_Values[15], 0.3f);

    AudioInstance* list  = Load(4);
    AudioInstance* child = list->m_pChildList[0].m_pChild;
    // A child still held by its list refuses to be destroyed with -205, and an instance whose
    // flags are zero refuses with -302. Destroying the list succeeds and empties the driver's slot
    // for object 5, so child must not be used after that.
    EXPECT_EQ(child->Destroy(true), -205);
    AudioInstance dead(-1, nullptr, 0);
    dead.m_Flags = 0;
    EXPECT_EQ(dead.Destroy(true), -302);
    EXPECT_EQ(list->Destroy(true), 0); // its children go with it
    EXPECT_EQ(AudioDriver::DriverPointer->m_Instances[5], nullptr);
}

TEST_F(Instances, ListDescriptionsAnnouncingTooMuchAreClipped)
{
    // The record's item and variable counts (after the 24-byte header and 13
    // common words) claim far more than the description holds.
    AudioDriver* d = AudioDriver::DriverPointer;
    // The loaded descriptions are changed in place, which has to happen before the first load of
    // ids 4 and 10: a second load would hand back the existing instance without building its list
    // again.
    u8*          a = const_cast<u8*>(d->Get_MegaMDF_DataBufferChunk_By_ObjectID(4));
    u8*          b = const_cast<u8*>(d->Get_MegaMDF_DataBufferChunk_By_ObjectID(10));
    ASSERT_TRUE(a && b);
    const u32 many = 100000, vars = 50000;
    // Thirteen common words take 52 bytes, so the item count lies 52 bytes past the header and the
    // variable count in the next word, at 56.
    std::memcpy(a + AUDIO_ITEM_HEADER_BYTES + 52, &many, 4);
    std::memcpy(b + AUDIO_ITEM_HEADER_BYTES + 56, &vars, 4);
    AudioInstance* items = Load(4);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->m_ChildCount, 3); // the three that are there
    AudioInstance* variables = Load(10);
    ASSERT_NE(variables, nullptr);
    // With 50000 variables claimed, no entries are taken, yet the list still loads, with no
    // children.
    EXPECT_EQ(variables->m_ChildCount, 0);
}

TEST_F(Instances, ADumpOfADescriptionCutInsideItsRecordFails)
{
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir() / "DATA" / "SOUND"))
    {
        const std::string name = entry.path().filename().string();
        // Object files are named with seven digits and ".MDF", 11 characters in all; other files
        // in the directory are passed over.
        if (name.size() != 11 || name.compare(7, 4, ".MDF") != 0)
            continue;
        std::vector<u8> bytes;
        std::string     out, error;
        ASSERT_TRUE(TOOLS_ReadFile(entry.path().string(), bytes));
        // An entry that really is a null object would rightly print that text, so it is left out
        // of the cuts.
        if (!SOUND_Dump(name, bytes, out, error) || out.find("null object") != std::string::npos)
            continue;
        // Cut anywhere in its record: refused, never shown as a null object.
        for (size_t keep = 24; keep < bytes.size(); ++keep)
        {
            const std::vector<u8> cut(bytes.begin(), bytes.begin() + (long)keep);
            // Emptied before each dump so that text from the previous cut cannot be mistaken for
            // this one's.
            out.clear();
            const bool read = SOUND_Dump(name, cut, out, error);
            EXPECT_EQ(out.find("null object"), std::string::npos) << name << " cut to " << keep;
            refused += read ? 0 : 1;
        }
    }
    // Also fails if no file was matched above, in which case the loops would have checked nothing.
    EXPECT_GT(refused, 0);
}

TEST_F(Instances, DumpShowsListEntriesAndListenerRecords)
{
    // Reads the built file from disk rather than a loaded instance, so no load value has filtered
    // the entries. The id is padded to seven digits: 13 becomes 0000013.MDF.
    const auto dump = [&](int id)
    {
        char name[16];
        std::snprintf(name, sizeof name, "%07d.MDF", id);
        std::vector<u8> bytes;
        std::string     out, error;
        EXPECT_TRUE(TOOLS_ReadFile((Dir() / "DATA" / "SOUND" / name).string(), bytes)) << name;
        EXPECT_TRUE(SOUND_Dump(name, bytes, out, error)) << error;
        return out;
    };
    // Every entry shows, also those a load value would drop.
    const std::string list = dump(13);
    EXPECT_NE(list.find("list of 3 entries, 1 variable(s)\n"), std::string::npos) << list;
    EXPECT_NE(list.find("  entry 0: object 0000005, weight 0, values 0 0 0, mode 2\n"), std::string::npos) << list;
    // Object 8 with tag 4 is the entry that loading with value 3 drops, and the dump still lists
    // it.
    EXPECT_NE(list.find("  entry 2: object 0000008, weight 0, values 0 0 4, mode 2\n"), std::string::npos) << list;
    const std::string weighted = dump(7);
    EXPECT_NE(weighted.find("  entry 1: object 0000017, weight 100, values 0 0 0, mode 13\n"), std::string::npos)
        << weighted;
    // The bank line gives four values; the two after them print as 0.
    EXPECT_NE(dump(11).find("listener record: 1 1 1 0.3 0 0"), std::string::npos);
}
