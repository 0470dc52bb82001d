// The sample arena's gunmen (sample/Data/Levels/Arena/Gunmen.ati) loaded
// with the arena and its player from their readable sources and run over
// fixed 1/60 s steps: the north and east gunmen notice the player, one
// closes in and fires while the other waits for the attack token, and the
// south-west gunman, facing away, is alerted by the player's pistol shot.
// In another run the player takes the north gunman hostage and throws him.
// The figures' meshes are left out, so what their animations do in the
// game is done here by hand: the walk and run carry the gunmen forward at
// 1.5 and 4 units a second, an attack animation's "FirW" frame link fires
// (the pistol's a fifth of a second in, the rifle's a tenth) and its end
// is reported (8 and 12 frames at 15 a second).
#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIAttackMediator.h"
#include "ai/AttackingEnemyAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "base/Iff.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "lib/GeomWriter.h"
#include "lib/MemoryFiles.h"
#include "player/InventoryHistories.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "rules/GameNavLink.h"
#include "rules/GamePathNode.h"
#include "support/ArenaRig.h"
#include "support/SampleArena.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace
{
struct GunmenArena : ArenaRig<>
{
    GunmenArena()
    {
        AddTypes({"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr", "ArenaPlayer.atr", "ArenaGunman.atr"});
        AddWeapons({"SW99/SW99.atr", "EnemyPistol.atr", "EnemyRifle.atr"});
        AddLevelFiles({"Arena.ati", "Nav.ati", "Gunmen.ati"});
        AddPlayerWithoutScript();
        // Only the instance files above: the arena's other actors need types
        // this rig leaves out. Renamed: the enemy arena's run in this program
        // has read the level's type with other instance files.
        LoadLevel({"Arena.ati", "Nav.ati", "Player.ati", "Gunmen.ati"}, "GunmenArena.atr");
        EXPECT_EQ(problems, "");
        player = level.FirstPlayer();
        for (const char* name : {"GunmanNorth", "GunmanEast", "GunmanSouthWest"})
        {
            auto* g = ActorAs<CAttackingEnemyAI>(level.FindActor(name));
            EXPECT_NE(g, nullptr) << name;
            gunmen[name] = g;
            // Without their meshes nothing tells them their resources are
            // in, which is when they enter their initial states.
            if (g)
                g->HandleAllResourcesLoaded(nullptr);
        }
    }
    // One step, with what the gunmen's animations would do.
    void Frame()
    {
        for (auto& [name, g] : gunmen)
        {
            const int mode = Mode(*g);
            if (mode == CBaseEnemyAI::MODE_WALK || mode == CBaseEnemyAI::MODE_RUN)
                g->HandleRootTranslate(vector3(0.0f, 0.0f, -(mode == CBaseEnemyAI::MODE_RUN ? 4.0f : 1.5f) * dt));
            float& since = attackTime[g];
            if (mode != 47 && mode != 48)
            {
                since = -1.0f;
                continue;
            }
            if (since < 0.0f)
                since = 0.0f;
            const float fireAt = mode == 47 ? 0.2f : 0.1f, length = (mode == 47 ? 8.0f : 12.0f) / 15.0f;
            if (since < fireAt && since + dt >= fireAt)
                g->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
            since += dt;
            if (since >= length)
            {
                since = 0.0f; // played again, or left
                g->HandleEndOfAnimation();
            }
        }
        Step();
        time += dt;
    }

    InventoryHistories                        histories{game};
    CPlayer*                                  player = nullptr;
    std::map<std::string, CAttackingEnemyAI*> gunmen;
    std::map<CAttackingEnemyAI*, float>       attackTime;
    float                                     time = 0.0f;
};
} // namespace

TEST(GunmenArena, TwoNoticeThePlayerOneAttacksWhileTheOtherWaitsAndAShotAlertsTheThird)
{
    GunmenArena w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_EQ(w.gunmen.size(), 3u);
    for (auto& [name, g] : w.gunmen)
        ASSERT_NE(g, nullptr) << name;
    CAttackingEnemyAI& north = *w.gunmen["GunmanNorth"];
    CAttackingEnemyAI& east  = *w.gunmen["GunmanEast"];
    CAttackingEnemyAI& south = *w.gunmen["GunmanSouthWest"];
    ASSERT_NE(w.level.m_pAttackMediator, nullptr);
    // Each holds its pistol and its rifle.
    for (CAttackingEnemyAI* g : {&north, &east, &south})
    {
        EXPECT_EQ(g->m_Attacks[1].m_Armed + g->m_Attacks[2].m_Armed, 2);
        ASSERT_NE(g->PrimaryWeapon(), nullptr);
        EXPECT_EQ(g->PrimaryWeapon()->m_pOwner.get(), g);
        EXPECT_EQ(g->PrimaryWeapon()->m_OwnerHotPoint, g->ActorTypeInfo()->FindHotPointIndex("RightHand"));
        EXPECT_EQ(g->PrimaryWeapon()->m_SecondHotPoint, g->ActorTypeInfo()->FindHotPointIndex("HolsterPoint"));
        EXPECT_EQ(g->PrimaryWeapon()->m_DebugName, "PrimaryRightWeapon");
    }

    // The player's pistol, in its hand.
    CWeapon* pistol = ActorAs<CWeapon>(
        w.level.SpawnActor(nullptr, "$/Data/Actors/PlayerWeapons/SW99/SW99.atr", w.player->m_Position, nullptr));
    ASSERT_NE(pistol, nullptr);
    pistol->SetOwner(w.player, 0);
    EXPECT_EQ(pistol->m_AISound, 3);

    bool  bothNoticed = false, bothAttackModes = false, twoTokens = false, burst = false, waited = false;
    int   shots   = 0;
    float closest = 1e9f;
    while (w.time < 8.0f)
    {
        w.Frame();
        const bool northHas = north.SightTarget() == w.player, eastHas = east.SightTarget() == w.player;
        bothNoticed = bothNoticed || (northHas && eastHas);
        // Never two attack animations on the one target at once, never two tokens.
        auto attacking  = [&](const CAttackingEnemyAI& g) { return w.Mode(g) >= 47 && w.Mode(g) <= 51; };
        bothAttackModes = bothAttackModes || (attacking(north) && attacking(east));
        twoTokens       = twoTokens || (north.m_HoldsAttackToken && east.m_HoldsAttackToken);
        for (auto [a, b] : {std::pair(&north, &east), std::pair(&east, &north)})
        {
            // The rifle's burst follows the player while its mode plays.
            const CAIWeapon* rifle = ActorAs<CAIWeapon>(a->m_Attacks[2].m_RightWeapon.get());
            burst = burst || (w.Mode(*a) == 48 && rifle && rifle->m_AutoFireState == CAIWeapon::AUTO_FIRE_FIRING);
            // The other stands facing the player without a token.
            waited = waited || (attacking(*a) && a->m_HoldsAttackToken && b->SightTarget() == w.player &&
                                w.Mode(*b) == CAttackingEnemyAI::MODE_ATTACK_IDLE && !b->m_HoldsAttackToken);
        }
        if (northHas)
            closest = std::min(closest, (north.m_Position - w.player->m_Position).Length());
        shots = std::max(shots, north.m_ShotsFired + east.m_ShotsFired);
        EXPECT_EQ(south.SightTarget(), nullptr);
    }
    EXPECT_TRUE(bothNoticed);
    EXPECT_FALSE(bothAttackModes);
    EXPECT_FALSE(twoTokens);
    EXPECT_GT(shots, 0);
    EXPECT_TRUE(burst);
    EXPECT_TRUE(waited);
    EXPECT_LE(w.level.m_pAttackMediator->NumAttackingTarget(w.player), 1);
    EXPECT_EQ(north.StateId(), CAttackingEnemyAI::STATE_ATTACK);
    EXPECT_EQ(east.StateId(), CAttackingEnemyAI::STATE_ATTACK);
    // The north gunman started beyond 1.1 x its range of 7 and closed in.
    EXPECT_LT(closest, 8.0f);

    // The south-west gunman faces the wall; the player's pistol shot is loud.
    EXPECT_EQ(south.m_AlertLevel, 0);
    pistol->SetMode(CAIWeapon::MODE_IDLE);
    EXPECT_EQ(pistol->Fire(w.player->m_Position + vector3(0.0f, 0.0f, -5.0f), nullptr, 0), 1);
    for (int i = 0; i < 3; ++i)
        w.Frame();
    EXPECT_GE(south.m_AlertLevel, 2);
    EXPECT_TRUE(south.StateId() == CTargettingEnemyAI::STATE_THREATENED ||
                south.StateId() == CAttackingEnemyAI::STATE_ATTACK);
}

// The player steps up behind the north gunman and takes him hostage: he is
// glued in front and the player holds no control until the take is done;
// thrown, he is let go and the player is back in Normal.
TEST(GunmenArena, ThePlayerTakesAGunmanHostageAndThrowsHim)
{
    GunmenArena w;
    ASSERT_NE(w.player, nullptr);
    CAttackingEnemyAI* north = w.gunmen["GunmanNorth"];
    ASSERT_NE(north, nullptr);
    w.Frame();
    north->m_TypeFlags |= 32; // the sample's gunmen are not flagged as hostages
    w.player->SetPosition(vector3(north->m_Position.x, w.player->m_Position.y, north->m_Position.z + 1.5f));
    w.player->SetState((int)CPlayer::STATE_HOSTAGE);
    ASSERT_EQ(w.player->CurrentHostage(), north);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_HOSTAGE_TAKE_HOSTAGE);
    EXPECT_EQ(w.player->PlayerController().m_ControllerState, CPlayerController::CONTROLLER_NO_CONTROL);
    for (int i = 0; i < 30; i++)
        w.Frame();
    EXPECT_EQ(north->HostageTaker(), w.player);
    EXPECT_EQ(w.player->StateId(), CPlayer::STATE_HOSTAGE);

    // The take over (the figure that would end it is left out).
    w.player->SetMode((int)CPlayer::MODE_HOSTAGE_IDLE);
    EXPECT_EQ(north->m_TakeFinished, 1);
    EXPECT_EQ(w.player->PlayerController().m_ControllerState, CPlayerController::CONTROLLER_NORMAL);
    w.player->SetMode((int)CPlayer::MODE_HOSTAGE_THROW);
    EXPECT_EQ(w.player->CurrentHostage(), nullptr);
    EXPECT_EQ(north->HostageTaker(), nullptr);
    EXPECT_EQ(w.Mode(*north), CHostageAI::MODE_HOSTAGE_THROWN);
    w.Frame();
    EXPECT_EQ(w.player->StateId(), CPlayer::STATE_NORMAL);
}
