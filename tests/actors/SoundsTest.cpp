#include "actors/Actor.h"
#include "actors/behaviours/ActorSounds.h"
#include "debug/DebugSettings.h"

#include <gtest/gtest.h>

TEST(ActorSounds, LoadedWhileSoundIsOnAndUpdatedWithTheActor)
{
    CActor        a;
    CActorSounds* sounds = CActorSounds::AddSounds(a);
    EXPECT_EQ(CActorSounds::AddSounds(a), sounds);
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_HAS_SOUNDS);

    CSoundInfo step;
    step.m_Name                                     = "step";
    DebugSettings::SubsystemControl.m_SuppressSound = true;
    EXPECT_EQ(sounds->LoadSound(step, 0), 0);
    EXPECT_EQ(sounds->m_Sounds.Count(), 0);
    DebugSettings::SubsystemControl.m_SuppressSound = false;
    EXPECT_EQ(sounds->LoadSound(step, 0), 1);
    EXPECT_EQ(sounds->LoadSound(step, 1), 1); // found again by its index
    EXPECT_EQ(sounds->m_Sounds.Count(), 1);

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
