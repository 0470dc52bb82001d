// The disable-HUD event's boxing branch: the HUD of the level's player boxer.
#include "GameEventFixture.h"
#include "actors/behaviours/ActorHealth.h"
#include "enemies/BoxerAI.h"
#include "enemies/BoxingHUD.h"

#include <gtest/gtest.h>

namespace
{
class BoxingHUDEventTest : public GameEventTest
{
};
} // namespace

TEST_F(BoxingHUDEventTest, TheBoxingHUDIsReachedThroughThePlayerBoxer)
{
    auto* target = Add<CActor>();
    // No player boxer yet: nothing, and no warning.
    Make("HudD", "WhHD = 1")->Apply(nullptr, nullptr, target);
    EXPECT_TRUE(Warnings().empty());

    auto* boxer                                      = new CBoxerAI;
    CActorHealth::AddHealthInfo(*boxer)->m_MaxHealth = 10.0f;
    boxer->m_PlayerControlled                        = 1;
    m_Level.SpawnActor(boxer, nullptr);
    ASSERT_EQ(m_Level.m_PlayerBoxer.get(), boxer);
    Make("HudD", "WhHD = 1")->Apply(nullptr, nullptr, target); // the boxer has no HUD yet
    auto* hud = new CBoxerHUD(nullptr);
    m_Level.AddActor(hud, nullptr);
    boxer->m_HUD = hud;
    Make("HudD", "WhHD = 1")->Apply(nullptr, nullptr, target);
    EXPECT_TRUE(hud->IsHidden());
    Make("HudD", "WhHD = 1 Disa = 0")->Apply(nullptr, nullptr, target);
    EXPECT_FALSE(hud->IsHidden());
    // The player HUD's value leaves it alone.
    Make("HudD", "WhHD = 0")->Apply(nullptr, nullptr, target);
    EXPECT_FALSE(hud->IsHidden());
    EXPECT_TRUE(Warnings().empty());
}
