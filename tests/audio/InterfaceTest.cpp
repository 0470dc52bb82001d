// The flat interface: calls without a driver, handles on shared instances,
// the registry and the release of handles.
#include "AudioFixture.h"
#include "audio/SoundManager.h"

TEST_F(AudioBank, InterfaceWithoutADriverTouchesNothing)
{
    AudioInstance_Shell h;
    h.m_Voice          = 7;
    float            v = 5.0f;
    AAA_OBJECTSTATUS s{};
    EXPECT_EQ(RIVUDU_IsInitialized(), 0);
    EXPECT_EQ(RIVUDU_ShutDown(), -2);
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

    EXPECT_EQ(RIVUDU_InitializeHelperAppPath("cdrom0:\\DATA\\SOUND\\SOUND.AD6"), 0);
    EXPECT_STREQ(Get_SoundLib_Path(), "cdrom0:\\DATA\\SOUND\\");
    RIVUDU_InitializeHelperAppPath("plain");
    EXPECT_STREQ(Get_SoundLib_Path(), "");
    RIVUDU_SetNumberPS2StereoStreams(2);
    EXPECT_EQ(PS2_GetUseThirdPS2StereoStream_Flag(), 0);
    RIVUDU_SetNumberPS2StereoStreams(3);
    EXPECT_EQ(PS2_GetUseThirdPS2StereoStream_Flag(), 1);
}

TEST_F(AudioBank, HandlesShareInstancesAndAreReleased)
{
    // The game's start sequence.
    RIVUDU_SetNumberPS2StereoStreams(3);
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
    EXPECT_EQ(a->m_pInstance, b->m_pInstance);
    EXPECT_EQ(a->m_pInstance->m_RefCount, 2);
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
    EXPECT_EQ(a->m_Voice, -1);
    EXPECT_FALSE(d->Exist_ShellPointer_In_InstanceShellArray(a));
    AudioInstance* shared = b->m_pInstance;
    EXPECT_EQ(RIVUDU_FreeAudioObject(a), 0);
    EXPECT_EQ(shared->m_RefCount, 1);
    EXPECT_EQ(RIVUDU_FreeAudioObject(nullptr), -300);
    EXPECT_EQ(d->m_Handles.size(), 1u);

    // 3D calls on a 2D sound: the setter does nothing, the getter refuses.
    const float place[3] = {1, 2, 3};
    EXPECT_EQ(RIVUDU_Set3DParameterModulatorValue(b, AAA_3DPARM_POSITION, place), 0);
    float back[3] = {};
    EXPECT_EQ(RIVUDU_Get3DParameterModulatorValue(b, AAA_3DPARM_POSITION, back), -320);
    EXPECT_EQ(RIVUDU_SetParameterModulatorValue(b, AAA_PARM_VOLUME, 0.5f), 0);
    EXPECT_FLOAT_EQ(b->m_Volume, 0.5f);

    AudioInstance_Shell* hum = RIVUDU_LoadAudioObject(2, 2, 0);
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(RIVUDU_Set3DParameterModulatorValue(hum, AAA_3DPARM_POSITION, place), 0);
    EXPECT_EQ(hum->m_Position[2], 3.0f);

    // The shut-down releases what is still held; afterwards nothing is read.
    EXPECT_EQ(RIVUDU_ShutDown(), 0);
    EXPECT_EQ(RIVUDU_PlayAudioObject(b, -200), 0);
    EXPECT_EQ(RIVUDU_FreeAudioObject(hum), 0);
}

TEST_F(AudioBank, SoundManagerStartsAndCounts)
{
    CSoundManager m;
    EXPECT_EQ(m.Initialize("nothing/here.ad6"), 0);
    EXPECT_FALSE(m.m_Initialized);
    m.Tick();
    EXPECT_EQ(m.m_Counter, 0); // not started: no ticks
    EXPECT_EQ(m.Initialize("data/sound/sound.ad6"), 0);
    EXPECT_TRUE(m.m_Initialized);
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
    AudioInstance_Shell* keep = RIVUDU_LoadAudioObject(1, 2, 0);
    ASSERT_NE(keep, nullptr);
    {
        CSounds    set;
        CSoundInfo thud;
        ASSERT_EQ(thud.Parse("S=1"), 1);
        ASSERT_NE(set.LoadSound(thud, 0, 1), nullptr);
        EXPECT_EQ(keep->m_pInstance->m_RefCount, 2);
        const CSounds::CSoundList* e = set.FindSound(thud);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_DistanceLimit, 20);
        EXPECT_EQ(e->m_HotPoint, -1);

        // 30 m from the listener with a limit of 20: out of range.
        set.SetSoundDistance(thud, 20, 1);
        set.SetPosition(thud, vector3(30.0f, 0.0f, 0.0f));
        EXPECT_EQ(set.PlayASound(thud, nullptr), 1);
        EXPECT_EQ(e->m_State, CSounds::STATE_SILENCED);
        // Within 20 m (equal counts): picked up on a counter-0 frame, started
        // by the next update.
        AAA_THREE_D_LISTENER l = {};
        l.m_Values[0]          = 10.0f;
        RIVUDU_Set3dListenerValue(LISTENER_POSITION, &l);
        m.m_Counter = 1;
        set.Update(nullptr, nullptr);
        EXPECT_EQ(e->m_State, CSounds::STATE_SILENCED);
        m.m_Counter = 0;
        set.Update(nullptr, nullptr);
        EXPECT_EQ(e->m_State, CSounds::STATE_PENDING);
        set.Update(nullptr, nullptr);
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
        ASSERT_NE(set.LoadSound(thud, 0, 1), nullptr);
        // The driver goes first: the set's destructor touches nothing.
        l.m_Values[0] = 0.0f; // the listener as the next driver starts it
        RIVUDU_Set3dListenerValue(LISTENER_POSITION, &l);
        m.ShutDown();
    }
}
