// The flat interface: calls without a driver, handles on shared instances,
// the registry and the release of handles.
#include "AudioFixture.h"
#include "actors/engine/Microphone.h"
#include "audio/SoundManager.h"
#include "audio/Sounds.h"
#include "collision/BasicPhysics.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

// Drives the flat interface with and without a driver, then the sound manager and sound sets built
// on it. A handle keeps its own voice, volume and position but refers to an instance shared by
// object id and counted by references. The manager starts and stops the one global driver and
// counts frames; a sound set holds handles and, on play and update, decides by distance whether
// they are silenced, pending or playing. The driver and then the tree file must be started before
// sounds are loaded, and after shut-down the calls answer without reading a handle.
TEST_F(AudioBank, InterfaceWithoutADriverTouchesNothing)
{
    AudioInstance_Shell h;
    // The 7 and the 5.0 are marks: both must survive the calls below, although most of those
    // return 0 as if they had succeeded. A caller cannot tell from that 0 that no driver is
    // running.
    h.m_Voice          = 7;
    float            v = 5.0f;
    AAA_OBJECTSTATUS s{};
    EXPECT_EQ(RIVUDU_IsInitialized(), 0);
    EXPECT_EQ(RIVUDU_ShutDown(), -2);
    // A failed start leaves no driver behind, so the load on the next line still gives null.
    EXPECT_EQ(RIVUDU_Initialize("nothing/here.ad6", 44100, 0, 20.0f), -2);
    EXPECT_EQ(RIVUDU_LoadAudioObject(1, 2, 0), nullptr);
    EXPECT_EQ(RIVUDU_PlayAudioObject(&h, -200), 0);
    EXPECT_EQ(RIVUDU_StopAudioObject(&h, 0.0f), 0);
    EXPECT_EQ(RIVUDU_FreeAudioObject(&h), 0);
    EXPECT_EQ(RIVUDU_GetAudioObjectStatus(&h, &s), 0);
    EXPECT_EQ(RIVUDU_GetParameterModulatorValue(&h, AAA_PARM_VOLUME, &v), 0);
    EXPECT_EQ(RIVUDU_Get3DParameterModulatorValue(&h, AAA_3DPARM_POSITION, &v), 0);
    EXPECT_EQ(h.m_Voice, 7);
    EXPECT_EQ(v, 5.0f);

    // The path is kept up to and including its last backslash. A name without a separator leaves
    // an empty string, not the earlier path.
    EXPECT_EQ(RIVUDU_InitializeHelperAppPath("cdrom0:\\DATA\\SOUND\\SOUND.AD6"), 0);
    EXPECT_STREQ(Get_SoundLib_Path(), "cdrom0:\\DATA\\SOUND\\");
    RIVUDU_InitializeHelperAppPath("plain");
    EXPECT_STREQ(Get_SoundLib_Path(), "");
    // Two stereo streams clear the third-stream flag and three set it. No driver is needed for
    // this.
    RIVUDU_SetNumberPS2StereoStreams(2);
    EXPECT_EQ(PS2_GetUseThirdPS2StereoStream_Flag(), 0);
    RIVUDU_SetNumberPS2StereoStreams(3);
    EXPECT_EQ(PS2_GetUseThirdPS2StereoStream_Flag(), 1);
}

TEST_F(AudioBank, HandlesShareInstancesAndAreReleased)
{
    // The game's start sequence.
    RIVUDU_SetNumberPS2StereoStreams(3);
    // Set while there is no driver, yet the driver reports reverb type 4 once it is started, so
    // the setting is kept until then.
    RIVUDU_SetReverbType(4);
    RIVUDU_SetGlobalRolloff(0.7f);
    ASSERT_EQ(RIVUDU_Initialize("data/sound/sound.ad6", 44100, 0, 20.0f), 0);
    EXPECT_EQ(RIVUDU_Initialize_MegaMDF(), 0);
    EXPECT_EQ(RIVUDU_InitializeTreefile("DATA/SOUND/SOUND0.TRE"), 0);
    AudioDriver* d = AudioDriver::DriverPointer;
    EXPECT_EQ(d->m_ReverbType, 4);

    AudioInstance_Shell* a = RIVUDU_LoadAudioObject(1, 2, 0);
    AudioInstance_Shell* b = RIVUDU_LoadAudioObject(1, 2, 0);
    ASSERT_TRUE(a && b);
    // Two loads of object 1 give two handles on one instance, with one reference for each handle.
    EXPECT_EQ(a->m_pInstance, b->m_pInstance);
    EXPECT_EQ(a->m_pInstance->m_RefCount, 2);
    // With a driver running, a null handle is refused: -1 from play here and -300 from free
    // further down.
    EXPECT_EQ(RIVUDU_PlayAudioObject(nullptr, -200), -1);
    EXPECT_EQ(RIVUDU_PlayAudioObject(a, -200), 0);
    EXPECT_EQ(RIVUDU_PlayAudioObject(b, -200), 0);
    EXPECT_NE(a->m_Voice, -1);
    EXPECT_NE(a->m_Voice, b->m_Voice); // each its own voice
    AAA_OBJECTSTATUS s{};
    EXPECT_EQ(RIVUDU_GetAudioObjectStatus(a, &s), 0);
    EXPECT_EQ(s.m_Status, 5);

    // Playing again keeps one registry slot.
    const int slot = a->m_Index;
    EXPECT_EQ(RIVUDU_PlayAudioObject(a, -200), 0);
    EXPECT_EQ(a->m_Index, slot);
    int registered = 0;
    for (AudioInstance_Shell* r : d->m_Shells)
        registered += r == a;
    EXPECT_EQ(registered, 1);

    // Stopped, then freed: the handle and its reference go.
    EXPECT_EQ(RIVUDU_StopAudioObject(a, 0.0f), 0);
    // Stopping gives up the handle's voice and its registry slot but not its reference, which goes
    // with the free below.
    EXPECT_EQ(a->m_Voice, -1);
    EXPECT_FALSE(d->Exist_ShellPointer_In_InstanceShellArray(a));
    // Taken through b because a must not be used once it is freed. The count falls from 2 to 1,
    // and b is the one handle the driver still holds.
    AudioInstance* shared = b->m_pInstance;
    EXPECT_EQ(RIVUDU_FreeAudioObject(a), 0);
    EXPECT_EQ(shared->m_RefCount, 1);
    EXPECT_EQ(RIVUDU_FreeAudioObject(nullptr), -300);
    EXPECT_EQ(d->m_Handles.size(), 1u);

    // 3D calls on a 2D sound: the setter does nothing, the getter refuses.
    const float place[3] = {1, 2, 3};
    // The instance itself answers -320 to this kind of call, but the interface's setter reports 0
    // for a 2D sound and lets the getter pass the refusal on.
    EXPECT_EQ(RIVUDU_Set3DParameterModulatorValue(b, AAA_3DPARM_POSITION, place), 0);
    float back[3] = {};
    EXPECT_EQ(RIVUDU_Get3DParameterModulatorValue(b, AAA_3DPARM_POSITION, back), -320);
    EXPECT_EQ(RIVUDU_SetParameterModulatorValue(b, AAA_PARM_VOLUME, 0.5f), 0);
    // The new volume is found in the handle.
    EXPECT_FLOAT_EQ(b->m_Volume, 0.5f);

    AudioInstance_Shell* hum = RIVUDU_LoadAudioObject(2, 2, 0);
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(RIVUDU_Set3DParameterModulatorValue(hum, AAA_3DPARM_POSITION, place), 0);
    EXPECT_EQ(hum->m_Position[2], 3.0f);

    // The shut-down releases what is still held; afterwards nothing is read.
    EXPECT_EQ(RIVUDU_ShutDown(), 0);
    // b and hum were still held at the shut-down and are stale by now. The calls must notice the
    // missing driver before they look at the handle, and answer 0 as they do when none was ever
    // started.
    EXPECT_EQ(RIVUDU_PlayAudioObject(b, -200), 0);
    EXPECT_EQ(RIVUDU_FreeAudioObject(hum), 0);
}

TEST_F(AudioBank, SoundManagerStartsAndCounts)
{
    CSoundManager m;
    // Initialize returns 0 even for a file that does not exist, so m_Initialized is what tells
    // whether the manager started. The same manager can be started again afterwards.
    EXPECT_EQ(m.Initialize("nothing/here.ad6"), 0);
    EXPECT_FALSE(m.m_Initialized);
    m.Tick();
    EXPECT_EQ(m.m_Counter, 0); // not started: no ticks
    EXPECT_EQ(m.Initialize("data/sound/sound.ad6"), 0);
    EXPECT_TRUE(m.m_Initialized);
    // The counter runs from 0 to 14: fourteen ticks reach 14 and the fifteenth brings it back to
    // 0.
    for (int n = 0; n < 14; ++n)
        m.Tick();
    EXPECT_EQ(m.m_Counter, 14);
    m.Tick();
    EXPECT_EQ(m.m_Counter, 0);
    m.ShutDown();
    EXPECT_EQ(RIVUDU_IsInitialized(), 0);
}

TEST_F(AudioBank, SoundSetsPlayByDistanceAndReleaseWhatTheyLoad)
{
    CSoundManager m;
    ASSERT_EQ(m.Initialize("data/sound/sound.ad6"), 0);
    ASSERT_EQ(m.InitializePS2TreeFile("DATA/SOUND/SOUND0.TRE"), 0);
    ASSERT_TRUE(CSoundManager::IsReady());
    // A handle held outside the set keeps the instance alive, so its reference count can be read
    // at each stage: 2 while the set has the sound, 1 after its removal.
    AudioInstance_Shell* keep = RIVUDU_LoadAudioObject(1, 2, 0);
    ASSERT_NE(keep, nullptr);
    // One microphone: distances count against the listener.
    CLevel      level;
    CMicrophone mic;
    level.AddMicrophone(&mic);
    {
        // An inner scope makes the set's destructor run after the manager's shut-down at its end,
        // while the level and the microphone still exist.
        CSounds    set;
        CSoundInfo thud;
        ASSERT_EQ(thud.Parse("S=1"), 1);
        ASSERT_NE(set.LoadSound(thud, 0, 1), nullptr);
        EXPECT_EQ(keep->m_pInstance->m_RefCount, 2);
        const CSounds::CSoundList* e = set.FindSound(thud);
        ASSERT_NE(e, nullptr);
        // These are the values a fresh load leaves, before a distance has been set.
        EXPECT_EQ(e->m_DistanceLimit, 20);
        EXPECT_EQ(e->m_HotPoint, -1);

        // 30 m from the listener with a limit of 20: out of range.
        set.SetSoundDistance(thud, 20, 1);
        set.SetPosition(thud, vector3(30.0f, 0.0f, 0.0f));
        EXPECT_EQ(set.PlayASound(thud, &level), 1);
        EXPECT_EQ(e->m_State, CSounds::STATE_SILENCED);
        // Within 20 m (equal counts): picked up on a counter-0 frame, started
        // by the next update.
        AAA_THREE_D_LISTENER l = {};
        // The first listener value is the x position. The listener at 10 and the sound at 30 are
        // exactly 20 apart, which is the limit itself.
        l.m_Values[0]          = 10.0f;
        RIVUDU_Set3dListenerValue(LISTENER_POSITION, &l);
        // Distances are not checked on this frame, so coming within range changes nothing until
        // the counter is 0. The sound then needs two updates, the first making it pending and the
        // second starting it.
        m.m_Counter = 1;
        set.Update(&level);
        EXPECT_EQ(e->m_State, CSounds::STATE_SILENCED);
        m.m_Counter = 0;
        set.Update(&level);
        EXPECT_EQ(e->m_State, CSounds::STATE_PENDING);
        set.Update(&level);
        EXPECT_EQ(e->m_State, CSounds::STATE_PLAYING);
        EXPECT_GE(e->m_pShell->m_Voice, 0);

        // Relative volume changes clamp.
        EXPECT_EQ(set.ChangeVolume(thud, 0.5f, 0, 0.0f), 1);
        EXPECT_EQ(set.ChangeVolume(thud, -2.0f, 1, 0.0f), 1);
        EXPECT_EQ(e->m_pShell->m_Volume, 0.0f);

        // Stopped and then removed: the handle's reference goes.
        EXPECT_EQ(set.StopSound(thud, 0.0f), 1);
        EXPECT_EQ(e->m_State, CSounds::STATE_STOPPED);
        EXPECT_EQ(set.RemoveSound(thud, 0.0f), 1);
        EXPECT_EQ(keep->m_pInstance->m_RefCount, 1);
        // Loaded once more so that the set still owns a handle when the driver goes away.
        ASSERT_NE(set.LoadSound(thud, 0, 1), nullptr);
        // The driver goes first: the set's destructor touches nothing.
        l.m_Values[0] = 0.0f; // the listener as the next driver starts it
        RIVUDU_Set3dListenerValue(LISTENER_POSITION, &l);
        m.ShutDown();
    }
}

namespace
{
// A started sound manager with the bank's tree, and a level whose
// microphones a test chooses.
class SoundSets : public AudioBank
{
protected:
    // The base fixture comes first, then the manager, then its tree file. Counter 0 lets the first
    // update of a test check distances.
    void SetUp() override
    {
        AudioBank::SetUp();
        ASSERT_EQ(m_Manager.Initialize("data/sound/sound.ad6"), 0);
        ASSERT_EQ(m_Manager.InitializePS2TreeFile("DATA/SOUND/SOUND0.TRE"), 0);
        m_Manager.m_Counter = 0;
    }
    // The set frees its sounds while the driver is still running, so this has to come before the
    // manager's shut-down; the base fixture goes last.
    void TearDown() override
    {
        m_Set.StopAndFreeAllSounds();
        m_Manager.ShutDown();
        AudioBank::TearDown();
    }
    // Places microphones at x = 0, 100 and 200 and hands the level their addresses. The count may
    // be 3 at most, the size of m_Mics.
    void Microphones(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Mics[i].SetPosition(vector3(100.0f * (float)i, 0.0f, 0.0f));
            m_Level.AddMicrophone(&m_Mics[i]);
        }
    }
    // The distance is set after the load, since it applies to an entry already in the set. The
    // entry is returned so that tests can watch its state and handle directly.
    CSounds::CSoundList* Load(const char* text, int limit, int limited)
    {
        CSoundInfo info;
        EXPECT_EQ(info.Parse(text), 1);
        EXPECT_NE(m_Set.LoadSound(info, 0, 1), nullptr);
        m_Set.SetSoundDistance(info, limit, limited);
        return const_cast<CSounds::CSoundList*>(m_Set.FindSound(info));
    }
    static vector3 Position3D(const CSounds::CSoundList* e)
    {
        // Starts at zero, so a refused read shows as the origin.
        float p[3] = {0, 0, 0};
        RIVUDU_Get3DParameterModulatorValue(e->m_pShell, AAA_3DPARM_POSITION, p);
        return vector3(p[0], p[1], p[2]);
    }
    CSoundManager m_Manager;
    CLevel        m_Level;
    CMicrophone   m_Mics[3];
    CSounds       m_Set;
};
} // namespace

TEST_F(SoundSets, DistanceRulesByMicrophonesLimitsAndFlags)
{
    struct Case
    {
        const char* what;
        int         microphones, limit, limited;
        bool        level;
        u8          state; // after playing 30 m from the listener
    };
    const Case cases[] = {
        {"one microphone, out of range, limited", 1, 20, 1, true, CSounds::STATE_SILENCED},
        {"one microphone, out of range, flag clear", 1, 20, 0, true, CSounds::STATE_PLAYING},
        {"two microphones: every test passes", 2, 20, 1, true, CSounds::STATE_PENDING},
        {"no microphone: every limited test fails", 0, 20, 1, true, CSounds::STATE_SILENCED},
        {"no level: within", 1, 20, 1, false, CSounds::STATE_PENDING},
        {"no limit: played at once", 1, 0, 1, true, CSounds::STATE_PLAYING},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One level serves all the cases, so its microphones are cleared before each. Together
        // with the removal at the end of the loop, this lets a case begin with a newly loaded
        // sound.
        m_Level.m_Microphones.clear();
        Microphones(c.microphones);
        CSounds::CSoundList* e = Load("S=1", c.limit, c.limited);
        ASSERT_NE(e, nullptr);
        m_Set.SetPosition(e->m_Info, vector3(30.0f, 0.0f, 0.0f));
        EXPECT_EQ(m_Set.PlayASound(e->m_Info, c.level ? &m_Level : nullptr), 1);
        EXPECT_EQ(e->m_State, c.state);
        // A sound left in state 1 out of range stays silent.
        if (c.limit > 0 && c.state == CSounds::STATE_PLAYING)
        {
            EXPECT_LT(e->m_pShell->m_Voice, 0);
        }
        m_Set.RemoveSound(e->m_Info, 0.0f);
    }
}

TEST_F(SoundSets, SuppressionOfLimitedSoundsLeavesTheOthersPlaying)
{
    Microphones(1);
    // The sounds differ in their limit flags: object 1 has limit 20 with the flag set, object 5
    // neither. That difference decides which of them the suppression below reaches.
    CSounds::CSoundList* near     = Load("S=1", 20, 1);
    CSounds::CSoundList* anywhere = Load("S=5", 0, 0);
    m_Set.PlayASound(near->m_Info, &m_Level);
    m_Set.Update(&m_Level); // pending: started
    m_Set.PlayASound(anywhere->m_Info, &m_Level);
    ASSERT_EQ(near->m_State, CSounds::STATE_PLAYING);
    ASSERT_EQ(anywhere->m_State, CSounds::STATE_PLAYING);
    m_Set.SuppressSound(CSounds::SUPPRESS_LIMITED);
    EXPECT_EQ(near->m_State, CSounds::STATE_SILENCED);
    EXPECT_EQ(anywhere->m_State, CSounds::STATE_PLAYING);
    // The state alone would not prove that the sound goes on, so its voice is checked too.
    EXPECT_GE(anywhere->m_pShell->m_Voice, 0);
}

TEST_F(SoundSets, MovingSoundsFollowTheirOwnerAndTheNearestSecondMicrophone)
{
    CActor owner;
    owner.SetPosition(vector3(90.0f, 0.0f, 0.0f));
    owner.AddPhysics();
    owner.m_pPhysics->m_Velocity = vector3(1.0f, 2.0f, 3.0f);
    CSounds::CSoundList* hum     = Load("S=2", 0, 0);
    // Marked as moving, the sound takes its place from the owner at each update: (90, 0, 0) plus
    // the offset (0, 1, 0) gives (90, 1, 0). The velocity comes from the owner's physics, which is
    // why that was added above.
    m_Set.SetMovingSound(hum->m_Info, 1);
    m_Set.SetOffset(hum->m_Info, vector3(0.0f, 1.0f, 0.0f));
    m_Set.PlayASound(hum->m_Info, nullptr);
    m_Set.Update(nullptr, &owner);
    EXPECT_EQ(Position3D(hum), vector3(90.0f, 1.0f, 0.0f));
    float v[3] = {0, 0, 0};
    RIVUDU_Get3DParameterModulatorValue(hum->m_pShell, AAA_3DPARM_VELOCITY, v);
    EXPECT_EQ(vector3(v[0], v[1], v[2]), vector3(1.0f, 2.0f, 3.0f));
    // While something else holds the listener, the sound stays put.
    owner.SetPosition(vector3(50.0f, 0.0f, 0.0f));
    // The owner has gone to 50, but the update leaves the sound at 90 as long as this flag is set.
    m_Manager.m_ListenerHeld = true;
    m_Set.Update(nullptr, &owner);
    EXPECT_EQ(Position3D(hum), vector3(90.0f, 1.0f, 0.0f));
    m_Manager.m_ListenerHeld = false;

    // Microphones at 0, 100 and 200: the source at 90 (+1 up) is heard in the
    // space of the microphone at 100.
    Microphones(3);
    owner.SetPosition(vector3(90.0f, 0.0f, 0.0f));
    // The update is given no level, so the microphones are found through the owner's. The one at
    // 100 is 10 away, against 90 and 110 for the others, and taking its position from (90, 1, 0)
    // gives (-10, 1, 0).
    owner.m_pLevel = &m_Level;
    m_Set.Update(nullptr, &owner);
    EXPECT_EQ(Position3D(hum), vector3(-10.0f, 1.0f, 0.0f));
    // The level was attached directly for this test and is detached again before the owner goes
    // out of scope.
    owner.m_pLevel = nullptr;
}

TEST_F(SoundSets, MaterialBitsVolumesAndLoadMessages)
{
    struct Case
    {
        unsigned int bits;
        int          type, modifier;
    };
    // The low 16 bits give the type and the high 16 the modifier, as the highest set bit plus 2,
    // or 1 when the half is empty. For 0x40008 the low half has bit 3, giving 5, and the high half
    // bit 2, giving 4. With all bits set, bit 15 decides and both are 17.
    for (const Case& c : {Case{0x40008, 5, 4}, Case{0x1, 2, 1}, Case{0x10000, 1, 2}, Case{0xFFFFFFFF, 17, 17}})
    {
        int type = 0, modifier = 0;
        CSounds::GetCollisionMaterialTypeAndModifierSoundIndex(c.bits, type, modifier);
        EXPECT_EQ(type, c.type) << std::hex << c.bits;
        EXPECT_EQ(modifier, c.modifier) << std::hex << c.bits;
    }
    CSounds::CSoundList* thud = Load("S=1", 0, 0);
    EXPECT_EQ(m_Set.ChangeVolume(thud->m_Info, 0.5f, 0, 0.0f), 1);
    EXPECT_EQ(m_Set.ChangeVolume(thud->m_Info, -2.0f, 1, 0.0f), 1);
    EXPECT_EQ(m_Set.GetVolume(0), 0.0f);
    // A pitch of 9000 is held at the upper limit of 4800.
    EXPECT_EQ(m_Set.ChangePitch(thud->m_Info, 9000.0f, 0, 0.0f), 1);
    EXPECT_EQ(m_Set.GetPitch(0), 4800.0f);
    // An info that was not parsed names no sound, so the load gives null.
    CSoundInfo none;
    EXPECT_EQ(m_Set.LoadSound(none, 0, 1), nullptr);
}

TEST_F(SoundSets, AMovingSoundSilencedForDistanceComesBackWithItsOwner)
{
    Microphones(1);
    CActor owner;
    owner.m_pLevel = &m_Level;
    owner.SetPosition(vector3(30.0f, 0.0f, 0.0f));
    CSounds::CSoundList* hum = Load("S=2", 20, 1);
    m_Set.SetMovingSound(hum->m_Info, 1);
    // Placed by hand, because play is called before an update has copied the owner's position. At
    // 30 with a limit of 20 it starts out silenced.
    m_Set.SetPosition(hum->m_Info, vector3(30.0f, 0.0f, 0.0f));
    m_Set.PlayASound(hum->m_Info, &m_Level);
    ASSERT_EQ(hum->m_State, CSounds::STATE_SILENCED);
    owner.SetPosition(vector3(10.0f, 0.0f, 0.0f));
    // A silenced sound still follows its owner between distance checks. Otherwise the check at
    // counter 0 would measure from the old place at 30 and keep it silent.
    m_Manager.m_Counter = 3; // no distance check this frame: it only follows
    m_Set.Update(nullptr, &owner);
    EXPECT_EQ(hum->m_State, CSounds::STATE_SILENCED);
    EXPECT_EQ(Position3D(hum), vector3(10.0f, 0.0f, 0.0f));
    m_Manager.m_Counter = 0;
    m_Set.Update(nullptr, &owner);
    EXPECT_EQ(hum->m_State, CSounds::STATE_PENDING);
    // Pending lasts until the next update, which starts the sound.
    m_Set.Update(nullptr, &owner);
    EXPECT_EQ(hum->m_State, CSounds::STATE_PLAYING);
    owner.m_pLevel = nullptr;
}

TEST_F(SoundSets, LoadsAreAnnouncedOnlyWithTheSwitchOn)
{
    {
        // This capture ends with its block, before the second one begins below.
        PrintCapture printed;
        Load("S=1", 0, 0);
        EXPECT_EQ(printed.Count("Loading Sound"), 0);
    }
    // The switch goes back to its earlier value at the end of the test, so other tests are not
    // affected.
    ScopedGlobal<bool> on(DebugSettings::Show.m_SoundLoads, true);
    PrintCapture       printed;
    Load("S=5", 0, 0);
    EXPECT_EQ(printed.Count("Loading Sound: 5"), 1) << printed.Text();
    // A loaded object is shared: nothing is read, nothing announced.
    Load("S=5", 7, 0);
    // The capture has run since before the first load of object 5, so a total that is still 1
    // means the second load printed nothing.
    EXPECT_EQ(printed.Count("Loading Sound: 5"), 1) << printed.Text();
}
