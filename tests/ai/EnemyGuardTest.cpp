// The guards of a boss's group as the group controller meets them in a
// level: the guards' own class, reached without any test seam.
#include "actors/behaviours/ActorHealth.h"
#include "ai/BikiniGroupController.h"
#include "enemies/factions/PinderGuard.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <memory>

TEST(EnemyGuard, TheGroupControllerChargesAndHurtsRealGuards)
{
    CTestGame     game;
    ScopedGame    installed{game};
    CLevel        level;
    auto          controller = std::make_unique<CBikiniGroupController>();
    CBaseEnemyAI* guards[3];
    for (int i = 0; i < 3; i++)
    {
        // The third is an enemy of another class: no guard.
        guards[i] = i < 2 ? static_cast<CBaseEnemyAI*>(CPinderGuard::Make()) : new CBaseEnemyAI;
        level.AddActor(guards[i], nullptr);
        CActorHealth::AddHealthInfo(*guards[i])->m_MaxHealth = 10.0f;
        CActorHealth::Find(*guards[i])->SetHealth(10.0f, 1, 0);
        controller->AddToController(guards[i]);
    }
    controller->SelectNewCharger();
    CActor* charger = controller->m_Charger.get();
    ASSERT_TRUE(charger == guards[0] || charger == guards[1]);
    EXPECT_EQ(static_cast<CBaseEnemyAI*>(charger)->StateId(), CPinderGuard::STATE_CHARGE_AT);
    EXPECT_STREQ(static_cast<CBaseEnemyAI*>(charger)->StateName(), "ChargeAt");
    // Its base states are still there.
    EXPECT_EQ(guards[0]->SetState("Goto"), 1);
    EXPECT_EQ(guards[0]->StateId(), CBaseEnemyAI::STATE_GOTO);
    EXPECT_EQ(guards[1]->SetState(CPinderGuard::STATE_RETURN_TO_COVER), 1);

    controller->ReduceHealth(3.0f, guards[0]);
    EXPECT_FLOAT_EQ(guards[0]->Health(), 10.0f);
    EXPECT_FLOAT_EQ(guards[1]->Health(), 7.0f);
    EXPECT_FLOAT_EQ(guards[2]->Health(), 10.0f);
}
