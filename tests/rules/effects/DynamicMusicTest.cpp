// The dynamic music's cross-fades as the level's targeting state changes,
// and the lip-sync queue's loading, ordering and dropped entries.
#include "rules/DynamicMusic.h"

#include "LevelEffectsFixture.h"
#include "actors/ActorMode.h"
#include "ai/BaseAI.h"
#include "rules/LipSyncManager.h"

namespace
{
class DynamicMusicTest : public LevelEffectsTest
{
protected:
    CDynamicMusic* Music(const std::string& text)
    {
        auto* music = Add<CDynamicMusic>();
        EXPECT_TRUE(Read(*music, text));
        music->Setup();
        return music;
    }
    // Frames of DT until the state changes; -1 after LIMIT frames.
    static int FramesUntilChange(CDynamicMusic& music, float dt, int limit = 100)
    {
        const int from = music.m_State;
        for (int n = 1; n <= limit; ++n)
        {
            music.Update(dt);
            if (music.m_State != from)
                return n;
        }
        return -1;
    }
};

TEST_F(DynamicMusicTest, CrossFadesWithTheTargetingAndIgnoresItDuringAFade)
{
    CDynamicMusic* music = Music("*EM = \"S=11\" *AM = \"S=12\" *FOE = 2 *FIA = 1");
    EXPECT_EQ(music->m_UpdateOrder, 127);
    EXPECT_FLOAT_EQ(music->m_FOA, 6.0f);
    EXPECT_FLOAT_EQ(music->m_FIE, 4.0f);
    EXPECT_EQ(Calls("SetSoundDistance"),
              (std::vector<std::string>{"SetSoundDistance id 11 -1 1", "SetSoundDistance id 12 -1 1"}));
    ASSERT_EQ(music->m_State, CDynamicMusic::STATE_STARTING);

    music->Update(0.1f);
    EXPECT_EQ(music->m_State, CDynamicMusic::STATE_EXPLORATION);
    EXPECT_EQ(Calls("Play"), (std::vector<std::string>{"PlayASound id 11", "PlayASound id 12"}));

    // The fade to action lasts the longer of FOE and FIA.
    m_Level.IndicatePlayerIsTargeted();
    music->Update(0.1f);
    EXPECT_EQ(music->m_State, CDynamicMusic::STATE_TO_ACTION);
    EXPECT_EQ(Calls("ChangeVolume"),
              (std::vector<std::string>{"ChangeVolume id 11 0.000 0", "ChangeVolume id 12 1.000 0"}));
    m_Level.ClearPlayerTargetedStatus();
    EXPECT_EQ(FramesUntilChange(*music, 0.25f), 9); // 2 s, then below 0
    EXPECT_EQ(music->m_State, CDynamicMusic::STATE_ACTION);

    // Untargeted: back over the longer of FOA and FIE, and a new targeting
    // during that fade is seen only from exploration.
    music->Update(0.25f);
    EXPECT_EQ(music->m_State, CDynamicMusic::STATE_TO_EXPLORATION);
    m_Level.IndicatePlayerIsTargeted();
    EXPECT_EQ(FramesUntilChange(*music, 0.5f), 13); // 6 s
    EXPECT_EQ(music->m_State, CDynamicMusic::STATE_EXPLORATION);
    music->Update(0.5f);
    EXPECT_EQ(music->m_State, CDynamicMusic::STATE_TO_ACTION);
}

TEST_F(DynamicMusicTest, StartsOnlyOnceBothTracksTakeTheirVolumes)
{
    // Only the exploration track: the action track's request never takes.
    CDynamicMusic* lone = Music("*EM = \"S=11\"");
    EXPECT_EQ(FramesUntilChange(*lone, 0.1f, 20), -1);
    EXPECT_EQ(lone->m_State, CDynamicMusic::STATE_STARTING);
    EXPECT_TRUE(Calls("Play").empty());

    // Without an exploration track nothing is loaded at all.
    CDynamicMusic* silent = Music("*AM = \"S=12\"");
    EXPECT_EQ(silent->m_pSounds, nullptr);
    silent->Update(0.1f);
    EXPECT_TRUE(Calls("LoadSound").empty());

    // Both tracks, while the sound layer refuses volume changes.
    CDynamicMusic* both    = Music("*EM = \"S=11\" *AM = \"S=12\"");
    CSoundManager::m_Ready = false;
    EXPECT_EQ(FramesUntilChange(*both, 0.1f, 5), -1);
    CSoundManager::m_Ready = true;
    EXPECT_EQ(FramesUntilChange(*both, 0.1f, 5), 1);
}

// An AI with a "Talk" mode (id 7) that notes the lip-sync layers asked of it.
class CTalkingAI : public CBaseAI
{
public:
    static inline const CActorModeInfo      Rows[] = {{7, "Talk", nullptr, nullptr, nullptr, 0, 0, nullptr},
                                                      {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr}};
    static inline const CActorModeHierarchy Node{Rows, nullptr};
    const CActorModeHierarchy*              ModeHierarchy() const override { return &Node; }
    bool                                    SetLipSyncAnimLayer(int mode) override
    {
        m_Layers.push_back(mode);
        return true;
    }
    std::vector<int> m_Layers;
};

class LipSyncTest : public LevelEffectsTest
{
protected:
    CLipSyncManager::CLipSyncInfo Info(CActor* speaker, const char* mode, int sound, int loadFlag = 1)
    {
        CLipSyncManager::CLipSyncInfo info;
        info.m_Speaker  = speaker;
        info.m_ModeName = mode;
        info.m_Sound.Parse(("S=" + std::to_string(sound)).c_str());
        info.m_LoadFlag = loadFlag;
        return info;
    }
    CLipSyncManager* m_Manager = Add<CLipSyncManager>();
};

TEST_F(LipSyncTest, EntriesPlayInQueueOrderOneFrameAfterTheirSoundIsReady)
{
    auto* ai = Add<CTalkingAI>();
    m_Manager->AddLipSyncInfo(Info(ai, "Talk", 21));
    m_Manager->AddLipSyncInfo(Info(ai, "talk", 22, 2));
    m_Manager->AddLipSyncInfo(Info(nullptr, "Talk", 23)); // no speaker: ignored
    ASSERT_EQ(m_Manager->m_Entries.size(), 2u);
    EXPECT_EQ(Calls("LoadSound"), (std::vector<std::string>{"LoadSound 21 1 1", "LoadSound 22 2 1"}));

    // Waiting while the sound takes no volume change.
    CSoundManager::m_Ready = false;
    m_Manager->Update(0.1f);
    CSoundManager::m_Ready = true;
    EXPECT_EQ(m_Manager->m_Entries[0].m_State, CLipSyncManager::CLipSyncInfo::STATE_LOADING);
    m_Manager->Update(0.1f);
    EXPECT_TRUE(Calls("Play").empty());
    EXPECT_TRUE(ai->m_Layers.empty());
    m_Manager->Update(0.1f);
    EXPECT_EQ(Calls("Play"), (std::vector<std::string>{"PlayASound id 21", "PlayASound id 22"}));
    EXPECT_EQ(ai->m_Layers, (std::vector<int>{7, 7}));
    EXPECT_TRUE(m_Manager->m_Entries.empty());
}

TEST_F(LipSyncTest, ASpeakerWithoutTheModeOrDestroyedDropsItsEntrySilently)
{
    auto* mute = Add<CTalkingAI>();
    auto* gone = Add<CTalkingAI>();
    m_Manager->AddLipSyncInfo(Info(mute, "Sing", 31));
    m_Manager->AddLipSyncInfo(Info(gone, "Talk", 32, 2));
    m_Level.RemoveActor(gone);
    delete gone;
    m_Manager->Update(0.1f);
    EXPECT_EQ(m_Manager->m_Entries.size(), 1u); // the destroyed speaker's entry is gone at once
    m_Manager->Update(0.1f);
    EXPECT_TRUE(m_Manager->m_Entries.empty());
    EXPECT_TRUE(Calls("Play").empty());
    EXPECT_TRUE(mute->m_Layers.empty());
}
} // namespace
