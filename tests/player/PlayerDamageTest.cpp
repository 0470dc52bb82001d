// The player meeting the world: damage and its reactions, the hostage
// shield, pain, death, counter offers, throws and health pickups.
#include "InventoryHistories.h"
#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "assembly/CorvaneGame.h"
#include "audio/Sounds.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "enemies/bosses/TarrowBoss3.h"
#include "enemies/common/Badguy.h"
#include "enemies/factions/PinderMilitia.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerModeFunctions.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "support/ScopedGlobals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A player of 100 health standing at the origin facing -z in a level, with
// its inventory histories and the sound trace.
struct DamageWorld
{
    DamageWorld() : histories(game)
    {
        CRunTimeWarningsDebugMenu::Clear();
        CSounds::m_pTrace = &trace;
        player            = Add<CPlayer>();
        player->m_StateId = CPlayer::STATE_NORMAL;
        player->m_Inventory.Initialize();
        player->m_Inventory.SetPlayer(player);
        Healthy(*player);
        player->m_painSoundWeak.m_SoundId   = 1;
        player->m_painSoundMedium.m_SoundId = 2;
        player->m_painSoundStrong.m_SoundId = 3;
    }
    ~DamageWorld()
    {
        CSounds::m_pTrace = nullptr;
        CRunTimeWarningsDebugMenu::Clear();
    }
    template <class T> T* Add(const vector3& position = vector3(0.0f, 0.0f, 0.0f))
    {
        T* a = new T;
        level.AddActor(a, nullptr);
        a->SetPosition(position);
        return a;
    }
    static void Healthy(CActor& a)
    {
        CActorHealth* h = CActorHealth::AddHealthInfo(a);
        h->SetMaxHealth(100.0f);
        h->SetHealth(100.0f, 0, 0);
    }
    void Hit(float amount, int kind, CActor* source)
    {
        CDamageInfo info(amount, kind, source, nullptr);
        player->HandleDamage(info, 1);
    }
    float Health() const { return CActorHealth::Health(*player); }
    int   Mode() const { return player->CurrentModeId(); }
    bool  Traced(const std::string& line) const
    {
        for (const x_std::string& l : trace)
            if (std::string(l.c_str()).find(line) != std::string::npos)
                return true;
        return false;
    }

    CCorvaneGame                game;
    ScopedGame                  installed{game};
    ScopedGlobal<CCorvaneGame*> installedCorvane{g_CorvaneGame, &game};
    InventoryHistories          histories;
    CLevel                      level;
    CPlayer*                    player = nullptr;
    std::vector<x_std::string>  trace;
};
} // namespace

// Invincibility and the special attack zero the amount before it gathers
// toward a knock-back; kinds 1 and 3 gather at half and one and a half.
TEST(PlayerDamage, AmountsZeroedFirstAndGatheredByKind)
{
    const struct
    {
        const char* what;
        int         kind, state, invincible;
        float       health, gathered;
    } cases[] = {
        {"kind 1 gathers half", 1, CPlayer::STATE_NORMAL, 0, 80.0f, 10.0f},
        {"kind 3 gathers one and a half", 3, CPlayer::STATE_NORMAL, 0, 80.0f, 30.0f},
        {"another kind gathers the amount", 7, CPlayer::STATE_NORMAL, 0, 80.0f, 20.0f},
        {"the special attack", 7, CPlayer::STATE_SPECIAL_ATTACK, 0, 100.0f, 0.0f},
        {"debug invincibility", 7, CPlayer::STATE_NORMAL, 1, 100.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        DamageWorld w;
        w.player->m_StateId         = c.state;
        CPlayer::m_bDebugInvincible = c.invincible;
        w.player->m_Properties.Set(CPlayerProperties::DThr, 1000.0f);
        w.Hit(20.0f, c.kind, nullptr);
        CPlayer::m_bDebugInvincible = 0;
        EXPECT_EQ(w.Health(), c.health) << c.what;
        EXPECT_EQ(w.player->m_reactionDamage, c.gathered) << c.what;
    }
}

// Past "DThr" the player is knocked back from a hit ahead and forward from
// one behind, by its grip; the gathered damage decays at "DRed" a second.
TEST(PlayerDamage, KnockBackBySideOfTheHitAndDecay)
{
    DamageWorld w;
    auto*       ahead  = w.Add<CActor>(vector3(0.0f, 0.0f, -5.0f));
    auto*       behind = w.Add<CActor>(vector3(0.0f, 0.0f, 5.0f));
    w.Hit(20.0f, 7, ahead);
    EXPECT_EQ(w.player->m_reactionDamage, 20.0f) << "below the default threshold of 30";
    w.player->UpdateReactionDamage(0.5f);
    EXPECT_EQ(w.player->m_reactionDamage, 15.0f);
    w.Hit(20.0f, 7, ahead);
    EXPECT_EQ(w.Mode(), CPlayer::MODE_DAMAGED_KNOCKED_BACK_ONE_PISTOL);
    EXPECT_EQ(w.player->m_reactionDamage, 0.0f);
    EXPECT_NEAR(w.player->DesiredHeading().z, -1.0f, 1e-5f);
    w.Hit(35.0f, 7, behind);
    EXPECT_EQ(w.Mode(), CPlayer::MODE_DAMAGED_KNOCKED_FORWARD_ONE_PISTOL);
    w.player->UpdateReactionDamage(100.0f);
    EXPECT_EQ(w.player->m_reactionDamage, 0.0f) << "never below 0";
}

TEST(PlayerDamage, PainSoundsByAmountAtDistance75)
{
    const struct
    {
        float amount;
        int   id;
    } cases[] = {{9.99f, 1}, {10.0f, 2}, {29.99f, 2}, {30.0f, 3}};
    for (const auto& c : cases)
    {
        DamageWorld w;
        w.Hit(c.amount, 7, w.Add<CActor>(vector3(0.0f, 0.0f, -5.0f)));
        EXPECT_TRUE(w.Traced("PlayASound id " + std::to_string(c.id))) << c.amount;
        EXPECT_TRUE(w.Traced("SetSoundDistance id " + std::to_string(c.id) + " 75")) << c.amount;
    }
    // No reaction and no cry from its own damage.
    DamageWorld w;
    w.Hit(50.0f, 7, w.player);
    EXPECT_TRUE(w.trace.empty());
}

// A hostage held in front takes shots and blows from ahead; one from behind,
// another kind, or a hostage gone lets the damage through.
TEST(PlayerDamage, TheHostageShieldsFromAheadWhileItLasts)
{
    DamageWorld w;
    w.player->m_StateId = CPlayer::STATE_HOSTAGE;
    w.player->m_Properties.Set(CPlayerProperties::DThr, 1000.0f);
    auto* hostage = w.Add<CActor>(vector3(0.0f, 0.0f, -0.5f));
    DamageWorld::Healthy(*hostage);
    w.player->SetCurrentHostage(hostage);
    auto* ahead  = w.Add<CActor>(vector3(0.0f, 0.0f, -5.0f));
    auto* behind = w.Add<CActor>(vector3(0.0f, 0.0f, 5.0f));
    for (int kind : {4, 9, 10})
        w.Hit(10.0f, kind, ahead);
    EXPECT_EQ(CActorHealth::Health(*hostage), 70.0f);
    EXPECT_EQ(w.Health(), 100.0f);
    w.Hit(10.0f, 4, behind);
    w.Hit(10.0f, 3, ahead);
    EXPECT_EQ(w.Health(), 80.0f);
    w.level.RemoveActor(hostage);
    delete hostage;
    w.Hit(10.0f, 4, ahead);
    EXPECT_EQ(w.Health(), 70.0f) << "the hostage is gone";
}

TEST(PlayerDamage, DeathModeByGripAndStance)
{
    DamageWorld w;
    w.player->HandleDeath();
    EXPECT_EQ(w.Mode(), CPlayer::MODE_DEATH_ONE_PISTOL) << "no weapon holds grip 0";
    w.player->SetMovementType(CPlayer::MOVEMENT_EVADING);
    w.player->HandleDeath();
    EXPECT_EQ(w.Mode(), CPlayer::MODE_DUCK_DEATH_ONE_PISTOL);

    // The second character in the boss's level dies without a death mode.
    DamageWorld boss;
    boss.level.m_FileName                  = "$/Data/Levels/Rhosa_Boss/Rhosa_Boss.atr";
    boss.player->m_Properties.m_PlayerType = CPlayerProperties::PLAYER_SECOND;
    ASSERT_TRUE(boss.player->SetMode(int(CPlayer::MODE_IDLE_ONE_PISTOL)));
    boss.player->HandleDeath();
    EXPECT_EQ(boss.Mode(), CPlayer::MODE_IDLE_ONE_PISTOL);
    boss.player->m_Properties.m_PlayerType = CPlayerProperties::PLAYER_FIRST;
    boss.player->HandleDeath();
    EXPECT_EQ(boss.Mode(), CPlayer::MODE_DEATH_ONE_PISTOL);
}

// Offers are taken from enemies within 3 units (beside both AI radii of
// 0.5) and 60° while the player is
// in its normal state; a later one replaces the first; a window of 0 never
// runs out; one that runs out cancels the bad guy's.
TEST(PlayerCounter, OffersWithinReachAndAngleReplaceEachOther)
{
    DamageWorld w;
    CPlayer&    p     = *w.player;
    const auto& offer = p.m_counterInfo;
    const float s60 = std::sin(1.0471975f), c60 = std::cos(1.0471975f);
    const float reach = std::sqrt(9.5f);
    auto*       edge  = w.Add<CBadguy>(vector3(0.0f, 0.0f, -reach));
    auto*       far   = w.Add<CBadguy>(vector3(0.0f, 0.0f, -reach - 0.01f));
    auto*       side  = w.Add<CBadguy>(vector3(-2.0f * s60, 0.0f, -2.0f * c60));
    auto*       wide  = w.Add<CBadguy>(vector3(-2.0f * std::sin(1.09f), 0.0f, -2.0f * std::cos(1.09f)));
    p.HandleCounterOpportunity(far, 1.0f, "A", "B", 0);
    p.HandleCounterOpportunity(wide, 1.0f, "A", "B", 0);
    EXPECT_EQ(offer.m_opponent.get(), nullptr);
    p.HandleCounterOpportunity(edge, 1.0f, "A", "B", 0);
    EXPECT_EQ(offer.m_opponent.get(), edge);
    edge->HandleCounterOpportunity(0);
    side->HandleCounterOpportunity(0);
    p.HandleCounterOpportunity(side, 0.5f, "C", "D", 1);
    EXPECT_EQ(offer.m_opponent.get(), side);
    EXPECT_EQ(edge->m_CounterOpportunity, 1) << "replaced, not cancelled";
    EXPECT_EQ(offer.m_playerModeName, "C");

    EXPECT_FALSE(p.m_counterInfo.Update(0.4f));
    EXPECT_TRUE(p.m_counterInfo.Update(0.2f));
    EXPECT_EQ(side->m_CounterOpportunity, 0);
    EXPECT_EQ(offer.m_opponent.get(), nullptr);

    p.HandleCounterOpportunity(edge, 0.0f, "A", "B", 0);
    EXPECT_FALSE(p.m_counterInfo.Update(100.0f));
    EXPECT_EQ(offer.m_opponent.get(), edge) << "a window of 0 never runs out";
    p.HandleCounterCancel(side);
    EXPECT_EQ(offer.m_opponent.get(), edge);
    p.HandleCounterCancel(edge);
    EXPECT_EQ(offer.m_opponent.get(), nullptr);

    w.player->m_StateId = CPlayer::STATE_WALLHUG;
    p.HandleCounterOpportunity(edge, 1.0f, "A", "B", 0);
    EXPECT_EQ(offer.m_opponent.get(), nullptr) << "only in the normal state";
}

// A weaponless offer without a gun takes the weaponless counter and puts the
// bad guy into the character's countered mode, keeping its yaw from the
// player; otherwise both enter the offer's modes.
TEST(PlayerCounter, TriggerTakesTheWeaponlessOrTheOfferedModes)
{
    DamageWorld w;
    CPlayer&    p      = *w.player;
    auto*       badguy = w.Add<CBadguy>(vector3(0.0f, 0.0f, -2.0f));
    p.HandleCounterOpportunity(badguy, 1.0f, "Idle.One.Pistol", "Swing", 1);
    p.TriggerCounter();
    EXPECT_EQ(w.Mode(), CPlayer::MODE_COUNTER_WEAPONLESS);
    EXPECT_EQ(badguy->m_pMode->m_CurrentId, CBadguy::MODE_MARRICK_COUNTER);
    EXPECT_EQ(badguy->m_CounterPartner.get(), w.player);
    EXPECT_NEAR(badguy->m_CounterYaw, 0.0f, 1e-5f) << "ahead of the player, along -z";
    p.m_Properties.m_PlayerType = CPlayerProperties::PLAYER_SECOND;
    p.TriggerCounter();
    EXPECT_EQ(badguy->m_pMode->m_CurrentId, CBadguy::MODE_TARROW_COUNTER);
    badguy->SetMode(CBaseEnemyAI::MODE_IDLE);

    p.HandleCounterOpportunity(badguy, 1.0f, "Idle.One.Pistol", "Swing", 0);
    p.TriggerCounter();
    EXPECT_EQ(w.Mode(), CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_EQ(badguy->m_pMode->m_CurrentId, CBaseEnemyAI::MODE_IDLE) << "a bad guy without that mode stays";
    EXPECT_EQ(p.m_counterInfo.m_opponent.get(), badguy) << "the offer stays";
}

TEST(PlayerCounter, OnlyTheThrowingEnemiesThrow)
{
    DamageWorld w;
    auto*       militia = w.Add<CPinderMilitia>(vector3(4.0f, 0.0f, 0.0f));
    militia->SetRotations(0.0f, X_HALF_PI, 0.0f);
    EXPECT_EQ(w.player->Throw(w.Add<CActor>()), 0);
    EXPECT_EQ(w.player->Throw(nullptr), 0);
    EXPECT_NE(w.player->Throw(militia), 0);
    EXPECT_EQ(w.Mode(), CPlayer::MODE_THROWN_PINDERMILITIA);
    const vector3 d = w.player->m_Position - (militia->m_Position + militia->ForwardInWorld() * 2.0f);
    EXPECT_NEAR(d.Length(), 0.0f, 1e-4f);
    radian3 r;
    w.player->GetRotations(&r);
    EXPECT_NEAR(r.yaw, X_HALF_PI, 1e-5f);
    EXPECT_NE(w.player->Throw(w.Add<CTarrowBoss3>()), 0);
    EXPECT_EQ(w.Mode(), CPlayer::MODE_THROWN_TARROWCOUNTER);
}

TEST(PlayerPickups, HealthAndPowerWhenWanted)
{
    DamageWorld w;
    CPlayer&    p = *w.player;
    EXPECT_FALSE(p.WantsHealthPickup(1, 0)) << "at full health";
    EXPECT_FALSE(p.WantsHealthPickup(5, 10));
    CActorHealth::Find(p)->SetHealth(40.0f, 1, 0);
    EXPECT_TRUE(p.WantsHealthPickup(2, 25));
    p.PickupHealthPickup(2, 25);
    EXPECT_EQ(w.Health(), 65.0f);
    p.PickupHealthPickup(1, 0);
    EXPECT_EQ(w.Health(), 100.0f);

    w.histories.inventory->Item(CInventoryManager::ITEM_POWER).SetMax(100);
    w.histories.inventory->Item(CInventoryManager::ITEM_POWER).SetValue(10);
    EXPECT_TRUE(p.WantsHealthPickup(4, 5));
    p.PickupHealthPickup(4, 5);
    EXPECT_EQ(p.m_Inventory.PowerLevel(), 15);
    p.PickupHealthPickup(3, 0);
    EXPECT_EQ(p.m_Inventory.PowerLevel(), 15 + p.m_Inventory.MaxPowerLevel()) << "the item's own maximum clamps";
    EXPECT_FALSE(p.WantsHealthPickup(3, 0));
}

TEST(PlayerPickups, EvadeModesCountForTwoSeconds)
{
    DamageWorld w;
    ASSERT_TRUE(w.player->SetMode(10045));
    EXPECT_TRUE(w.player->IsInEvadeMode());
    w.player->m_pMode->m_TimeInMode = 2.0f;
    EXPECT_FALSE(w.player->IsInEvadeMode());
    ASSERT_TRUE(w.player->SetMode(int(CPlayer::MODE_IDLE_RELOAD_RL)));
    EXPECT_FALSE(w.player->IsInEvadeMode());
    EXPECT_TRUE(w.player->IsReloading());
}

// In the far counter the player turns toward the yaw its victim recorded
// from it when the counter began.
TEST(PlayerCounter, TheFarCounterTurnsTowardTheVictimsRecordedYaw)
{
    DamageWorld w;
    auto*       badguy = w.Add<CBadguy>(vector3(2.0f, 0.0f, 0.0f)); // east of the player
    w.player->HandleCounterOpportunity(badguy, 1.0f, "A", "B", 1);
    EXPECT_EQ(w.player->m_counterInfo.m_opponent.get(), nullptr) << "east is outside 60°";
    w.player->m_counterInfo.m_opponent           = badguy;
    w.player->m_counterInfo.m_window             = 1.0f;
    w.player->m_counterInfo.m_bWeaponlessCounter = 1;
    w.player->TriggerCounter();
    EXPECT_NEAR(badguy->m_CounterYaw, 1.5f * X_PI, 1e-5f) << "facing +x";
    w.player->m_counterVictim = badguy;
    w.player->SetTurnSpeed(4.0f);
    radian3 before;
    w.player->GetRotations(&before);
    for (int i = 0; i < 120; ++i)
        NormalModeFunctions::AdvanceFarCounterMode(*w.player, 1.0f / 60.0f);
    radian3 after;
    w.player->GetRotations(&after);
    EXPECT_LT(std::fabs(x_MinAngleDiff(after.yaw, 1.5f * X_PI)), std::fabs(x_MinAngleDiff(before.yaw, 1.5f * X_PI)));
    // Another actor as the victim turns nothing.
    w.player->SetRotations(before);
    w.player->m_counterVictim = w.Add<CActor>();
    NormalModeFunctions::AdvanceFarCounterMode(*w.player, 1.0f);
    w.player->GetRotations(&after);
    EXPECT_EQ(after.yaw, before.yaw);
}

// Hand 0 lets go of the weapon itself, 1 of its left-hand gun, 2 of both;
// the weapon's type is no longer held. Without a weapon nothing happens.
TEST(PlayerPickups, DropsByHand)
{
    const struct
    {
        int  hand;
        bool right, left;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    for (const auto& c : cases)
    {
        DamageWorld w;
        w.player->DropWeapon(2, vector3(0.0f, 1.0f, 0.0f));
        auto* right   = w.Add<CWeapon>();
        auto* left    = w.Add<CWeapon>();
        right->m_Type = 4;
        right->AddChild(left);
        w.histories.weapons->Item(4).SetValue(1);
        w.player->m_pCurrentWeapon = right;
        w.player->DropWeapon(c.hand, vector3(0.0f, 1.0f, 2.0f));
        EXPECT_EQ(right->IsDropped(), c.right) << c.hand;
        EXPECT_EQ(left->IsDropped(), c.left) << c.hand;
        EXPECT_EQ(w.histories.weapons->Item(4).m_Value, 0) << c.hand;
    }
}

// In the player's frame a weapon the inventory lost is given up: the pair of
// SW99s falls back to one; another type is thrown away, the next one chosen
// and firing locked; the SW99 and the two launchers are kept. The weapon
// then held takes the player's settings (shown again here).
TEST(PlayerPickups, WeaponTheInventoryLostIsGivenUpInTheFrame)
{
    const struct
    {
        const char* what;
        int         type;
        bool        dropped;
        int         held, fireLock;
    } cases[] = {
        {"the dual SW99 falls back to one", 2, false, 1, 0}, {"a shotgun is thrown away", 16, true, 1, 1},
        {"an MP5 is thrown away", 17, true, 1, 1},           {"the grenade launcher is kept", 21, false, 21, 0},
        {"the rocket launcher is kept", 22, false, 22, 0},   {"the SW99 is kept", 1, false, 1, 0},
    };
    for (const auto& c : cases)
    {
        DamageWorld        w;
        CInventoryManager& inventory = w.player->m_Inventory;
        w.histories.skills->Item(CInventoryManager::SKILL_DUAL_WEAPONS).SetValue(1);
        for (int type : {1, c.type})
        {
            auto* gun   = w.Add<CWeapon>();
            gun->m_Type = type;
            gun->SetInventoryManager(&inventory);
            gun->SetOwner(w.player, 0, -1);
            inventory.m_weapons[type - 1] = gun;
            w.histories.weapons->Item(type).SetValue(1);
        }
        inventory.SetCurrentWeapon(c.type);
        auto* lost = ActorAs<CWeapon>(w.player->CurrentWeapon());
        ASSERT_TRUE(lost) << c.what;
        w.histories.weapons->Item(c.type).SetValue(0);
        w.player->Update(1.0f / 60.0f);
        auto* held = ActorAs<CWeapon>(w.player->CurrentWeapon());
        ASSERT_TRUE(held) << c.what;
        EXPECT_EQ(held->Type(), c.held) << c.what;
        EXPECT_EQ(lost->IsDropped(), c.dropped) << c.what;
        EXPECT_EQ(inventory.m_bFireLock, c.fireLock) << c.what;

        // The weapon held follows its visible player.
        held->AddPublicSetting(CActor::PUBLIC_HIDDEN);
        w.player->Update(1.0f / 60.0f);
        EXPECT_FALSE(held->IsHidden()) << c.what;
    }
}

// Standing starts the accuracy delay of "WPDl" once; any other stance
// clears it; the weapon and its left-hand gun take the stance.
TEST(PlayerPickups, AccuracyDelayStartsOnceAndClears)
{
    DamageWorld w;
    w.player->SetWeaponAccuracy(CWeapon::ACCURACY_STANDING);
    EXPECT_EQ(w.player->m_bAccuracyDelayActive, 0) << "no weapon";
    auto* right = w.Add<CWeapon>();
    auto* left  = w.Add<CWeapon>();
    right->AddChild(left);
    w.player->m_pCurrentWeapon = right;
    w.player->m_Properties.Set(CPlayerProperties::WPDl, 0.75f);
    w.player->SetWeaponAccuracy(CWeapon::ACCURACY_STANDING);
    EXPECT_EQ(w.player->m_bAccuracyDelayActive, 1);
    EXPECT_EQ(w.player->m_accuracyTimer.TimeLeft(), 0.75f);
    w.player->m_accuracyTimer.Update(0.5f);
    w.player->SetWeaponAccuracy(CWeapon::ACCURACY_STANDING);
    EXPECT_EQ(w.player->m_accuracyTimer.TimeLeft(), 0.25f) << "not started again";
    w.player->SetWeaponAccuracy(CWeapon::ACCURACY_RUNNING);
    EXPECT_EQ(w.player->m_bAccuracyDelayActive, 0);
    EXPECT_EQ(right->m_AccuracyMode, CWeapon::ACCURACY_RUNNING);
    EXPECT_EQ(left->m_AccuracyMode, CWeapon::ACCURACY_RUNNING);
}
