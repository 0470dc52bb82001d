// The arena's pickups: the player walks over the weapon lying on the floor
// and the health pickup east of its start, frame by frame at 60 Hz, and
// takes both.
#include "ArenaWorld.h"
#include "actors/behaviours/ActorHealth.h"
#include "assembly/HealthPickup.h"
#include "rules/DroppedWeapon.h"
#include "rules/VelmarPickup.h"

#include <gtest/gtest.h>

namespace
{
template <class T> T* ArenaPickup(CLevel& level, const char* name)
{
    T* found = nullptr;
    level.ForEachActor(
        [&](CActor* a)
        {
            if (a->m_RunTimeName == name &&
                CActor::dynamic_cast_type_is_in_hierarchy(&T::m_dynamic_cast_info, a->dynamic_cast_info()))
                found = static_cast<T*>(a);
        });
    return found;
}
} // namespace

TEST(PlayerPickupArena, ThePlayerWalksOverTheWeaponAndTheHealthAndTakesThem)
{
    ArenaWorld w(ArenaWorld::WITHOUT_SCRIPT);
    ASSERT_EQ(w.problems, "");
    ASSERT_NE(w.player, nullptr);
    auto* weapon  = ArenaPickup<CDroppedWeapon>(w.level, "WeaponPickup");
    auto* health  = ArenaPickup<CHealthPickup>(w.level, "HealthPickup");
    auto* dancing = ArenaPickup<CVelmarPickup>(w.level, "DancingPickup");
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(health, nullptr);
    ASSERT_NE(dancing, nullptr);
    EXPECT_EQ(weapon->m_PickupType, 2);
    EXPECT_EQ(weapon->m_AmmoAmount, 30);
    EXPECT_EQ(health->m_Heal, 25);
    EXPECT_EQ(dancing->m_RespawnTime, 5.0f);

    w.Place(vector3(4.0f, 0.0f, 0.0f), X_PI); // facing south, toward both
    w.Frames(30);
    CActorHealth::Find(*w.player)->SetHealth(60.0f, 1, 0);
    EXPECT_EQ(w.histories.weapons->Item(3).m_Value, 0);
    // Walking south at 3 units a second for two seconds.
    for (int frame = 0; frame < 120; ++frame)
    {
        w.player->Move(vector3(0.0f, 0.0f, 3.0f * ArenaWorld::dt), nullptr, false);
        w.Frames(1);
    }
    EXPECT_GT(w.player->m_Position.z, 5.0f) << "it walked past both";
    EXPECT_EQ(w.histories.weapons->Item(3).m_Value, 1) << "the revolver taken";
    EXPECT_EQ(w.histories.inventory->Item(19).m_Value, 30) << "with its 30 rounds in reserve";
    EXPECT_EQ(CActorHealth::Health(*w.player), 85.0f) << "taken once, though touched again before it went";
    // Taken, both ended, and the level's next frame removed them.
    EXPECT_EQ(ArenaPickup<CDroppedWeapon>(w.level, "WeaponPickup"), nullptr);
    EXPECT_EQ(ArenaPickup<CHealthPickup>(w.level, "HealthPickup"), nullptr);

    // The dancing pickup, taken, hides and is back 5 s later.
    dancing->HandleBeingPickedUp(*w.player);
    w.Frames(1);
    EXPECT_EQ(dancing->m_pMode->m_CurrentId, CVelmarPickup::MODE_WAIT_TO_SPAWN);
    EXPECT_TRUE(dancing->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    w.Frames(290);
    EXPECT_EQ(dancing->m_pMode->m_CurrentId, CVelmarPickup::MODE_WAIT_TO_SPAWN) << "not before 5 s";
    w.Frames(20);
    EXPECT_EQ(dancing->m_pMode->m_CurrentId, CVelmarPickup::MODE_IDLE);
    EXPECT_FALSE(dancing->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
}
