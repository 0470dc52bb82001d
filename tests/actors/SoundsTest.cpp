/*
 * Covers the sounds attached to an actor and the parser for sound references. The first test takes
 * one behaviour through adding, loading, updating and deleting on a single actor, and flips two
 * global switches on the way, which it sets back so that later tests find sound on. The second
 * runs the parser over a table of texts.
 */
#include "actors/Actor.h"
#include "actors/behaviours/ActorSounds.h"
#include "audio/SoundManager.h"
#include "debug/DebugSettings.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>

TEST(ActorSounds, LoadedWhileSoundIsOnAndUpdatedWithTheActor)
{
    CActor        a;
    CActorSounds* sounds = CActorSounds::AddSounds(a);
    EXPECT_EQ(CActorSounds::AddSounds(a), sounds);
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_HAS_SOUNDS);

    CSoundInfo step;
    ASSERT_EQ(step.Parse("S=12"), 1);
    DebugSettings::SubsystemControl.m_SuppressSound = true;
    EXPECT_EQ(sounds->LoadSound(step, 0), 0);
    EXPECT_EQ(sounds->m_Sounds.Count(), 0);
    DebugSettings::SubsystemControl.m_SuppressSound = false;
    // The refused load above stored nothing, so the count of 1 below comes from this call and the
    // repeat adds no second entry.
    EXPECT_EQ(sounds->LoadSound(step, 1), 1);
    EXPECT_EQ(sounds->LoadSound(step, 1), 1); // found again by its index
    EXPECT_EQ(sounds->m_Sounds.Count(), 1);
    CSoundManager::m_Ready = false;
    EXPECT_EQ(sounds->LoadSound(step, 2), 0);
    CSoundManager::m_Ready = true;
    {
        // A reference to no sound names the actor that asked for it.
        a.SetDebugName("bell tower");
        PrintCapture capture;
        EXPECT_EQ(sounds->LoadSound(CSoundInfo(), 3), 0);
        EXPECT_NE(capture.Text().find("Invalid SoundId = -1 asked for by 'bell tower'"), std::string::npos)
            << capture.Text();
    }

    a.Setup();
    a.Begin();
    a.Update(0.1f);
    a.Update(0.1f);
    EXPECT_EQ(sounds->m_Sounds.m_Updates, 2);

    CActorSounds::DeleteSounds(a);
    EXPECT_FALSE(a.m_PrivateFlags & CActor::PRIVATE_HAS_SOUNDS);
    EXPECT_EQ(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id), nullptr);
    CActorSounds::DeleteSounds(a); // none left: nothing happens
}

TEST(SoundInfo, ParsesAnIdAndUpToFourPairs)
{
    struct
    {
        const char* text;
        int         result, id, pairs;
    } cases[] = {
        {"", 1, -1, 0},
        {nullptr, 1, -1, 0},
        {"V=1,2", 0, 5, 0}, // no id: the reference stays as it was
        {"S=7V=1,2V=3,4", 1, 7, 2},
        {"S=8 V=1,2 V=x V=3,4", 1, 8, 2},
        {"S=9V=1,1V=2,2V=3,3V=4,4V=5,5", 1, 9, 4},
    };
    // In the S=8 text the malformed V=x is skipped and parsing goes on, so two pairs count. In the
    // S=9 text the fifth pair is dropped without failing the parse.
    for (const auto& c : cases)
    {
        CSoundInfo info;
        // No text sets the id 5, so an id left alone can be told from one reset to -1.
        info.m_SoundId = 5;
        EXPECT_EQ(info.Parse(c.text), c.result) << (c.text ? c.text : "(null)");
        EXPECT_EQ(info.m_SoundId, c.id) << (c.text ? c.text : "(null)");
        EXPECT_EQ(info.m_PairCount, c.pairs) << (c.text ? c.text : "(null)");
    }
    CSoundInfo info;
    info.Parse("S=7V=1,2V=3,4");
    EXPECT_EQ(info.m_Pairs[1].m_Index, 3);
    EXPECT_EQ(info.m_Pairs[1].m_Value, 4);
}
