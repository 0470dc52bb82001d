// The sample arena's shotgun thug and street punk (sample/Data/Levels/Arena/
// Thugs.ati) loaded with the arena and its player from their readable
// sources and run over fixed 1/60 s steps; the figures' meshes are left
// out, so nobody walks, and the player is moved by hand.
#include "actors/ActorMode.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "base/Iff.h"
#include "collision/octree/CollisionOctree.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "enemies/factions/ShotgunThug.h"
#include "enemies/factions/StreetPunk.h"
#include "lib/GeomWriter.h"
#include "lib/MemoryFiles.h"
#include "player/InventoryHistories.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "rules/GameNavLink.h"
#include "rules/GamePathNode.h"
#include "support/SampleArena.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
struct ThugsArena
{
    ThugsArena()
    {
        CRunTimeWarningsDebugMenu::Clear();
        game.m_FrameTime = dt;
        for (const char* type : {"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr", "ArenaPlayer.atr",
                                 "ArenaShotgunThug.atr", "ArenaStreetPunk.atr"})
            Add(std::string("$/Data/Types/") + type, SampleSourceTextWithoutMeshes(std::string("Data/Types/") + type));
        for (const char* file : {"SW99/SW99.atr", "EnemyShotgun.atr", "EnemyFists.atr"})
            Add(std::string("$/Data/Actors/PlayerWeapons/") + file,
                SampleSourceTextWithoutMeshes(std::string("Data/Actors/PlayerWeapons/") + file));
        for (const char* file : {"Arena.ati", "Nav.ati", "Thugs.ati"})
            Add(std::string("$/Data/Levels/Arena/") + file,
                SampleSourceTextWithoutMeshes(std::string("Data/Levels/Arena/") + file));
        // The player without its script: it stands where it begins.
        Add("$/Data/Levels/Arena/Player.ati",
            ArenaPlayerWithoutScript(SampleSourceTextWithoutMeshes("Data/Levels/Arena/Player.ati")));
        // Only the instance files above, under a name of its own: other runs
        // in this program read the level's type with other files.
        Add("$/Data/Levels/Arena/ThugsArena.atr",
            ArenaLevelWith(SampleSourceTextWithoutMeshes("Data/Levels/Arena/Arena.atr"),
                           {"Arena.ati", "Nav.ati", "Player.ati", "Thugs.ati"}, "ThugsArena.atr"));
        std::string error;
        yard = ArenaYardGeometry(error);
        EXPECT_FALSE(yard.empty()) << error;
        Iff iff;
        EXPECT_TRUE(iff.open("Arena.geo", yard.data(), int(yard.size())) && iff.seekForm("FILE", 0) &&
                    iff.seekForm("COLL", 0) && octree.Load(iff));
        level.Load(GameServices::DataFileName("$/Data/Levels/Arena/ThugsArena.atr"));
        if (CActor* world = level.m_pWorldActor)
            GiveWorldItsOctree(level, *world, &octree);
        player = level.FirstPlayer();
        thug   = ActorAs<CShotgunThug>(level.FindActor("ShotgunThug"));
        punk   = ActorAs<CStreetPunk>(level.FindActor("StreetPunk"));
        // Without their meshes nothing tells them their resources are in,
        // which is when they enter their initial states.
        for (CBadguy* e : {static_cast<CBadguy*>(thug), static_cast<CBadguy*>(punk)})
            if (e)
                e->HandleAllResourcesLoaded(nullptr);
    }
    void Add(const std::string& name, const std::string& text)
    {
        files.Add(GameServices::DataFileName(name.c_str()), text);
    }
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += dt)
        {
            level.ForEachActor([](CActor* a) { a->Update(dt); });
            level.m_FrameCount++;
            ++game.m_FrameCount;
        }
    }

    static constexpr float dt = 1.0f / 60.0f;
    MemoryFiles            files;
    CorvaneRigGame         game;
    ScopedGame             installed{game};
    InventoryHistories     histories{game};
    CCorvaneLinkServices   linkServices;
    ScopedLinkServices     installedLinks{&linkServices};
    std::vector<u8>        yard;
    CCollisionOctree       octree;
    CCorvaneLevel          level;
    CPlayer*               player = nullptr;
    CShotgunThug*          thug   = nullptr;
    CStreetPunk*           punk   = nullptr;
};
} // namespace

// Both stand watch while the player is away; a player walking into the
// corridor wakes the punk, which surrounds it, and then the thug.
TEST(ThugsArena, TheCorridorsWatchWakesWhenThePlayerComesNear)
{
    ThugsArena w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_NE(w.thug, nullptr);
    ASSERT_NE(w.punk, nullptr);
    EXPECT_EQ(w.thug->SightRange(), 3.0f);
    EXPECT_EQ(w.thug->m_TripleAttackChance, 20);
    EXPECT_EQ(w.thug->m_Attacks[3].m_Range, 2.25f);
    EXPECT_FALSE(w.punk->m_ReceivesNotices);
    ASSERT_NE(w.thug->PrimaryWeapon(), nullptr);
    ASSERT_NE(w.punk->PrimaryWeapon(), nullptr);

    w.Run(2.0f);
    EXPECT_EQ(w.thug->StateId(), CTargettingEnemyAI::STATE_PATROL);
    EXPECT_EQ(w.punk->StateId(), CTargettingEnemyAI::STATE_PATROL);
    EXPECT_FALSE(w.thug->HasSightTarget() || w.punk->HasSightTarget());

    // Two units east of the punk: it sees the player, the thug (four away) not.
    const float y = w.player->m_Position.y;
    w.player->SetPosition(vector3(-5.0f, y, 5.0f));
    w.Run(1.0f);
    EXPECT_EQ(w.punk->SightTarget(), w.player);
    // Surrounding, or pausing in it where the graph gets it no nearer.
    const int state = w.punk->StateId();
    EXPECT_TRUE(state == CStreetPunk::STATE_SURROUND || (state == CAttackingEnemyAI::STATE_ATTACK_PAUSE &&
                                                         w.punk->PreviousStateId() == CStreetPunk::STATE_SURROUND))
        << state;
    EXPECT_FALSE(w.thug->HasSightTarget());

    // Between them: the thug wakes and goes for cover, finds none in the
    // corridor and hunts.
    w.player->SetPosition(vector3(-7.5f, y, 5.0f));
    w.Run(1.0f);
    EXPECT_EQ(w.thug->SightTarget(), w.player);
    EXPECT_NE(w.thug->StateId(), CTargettingEnemyAI::STATE_PATROL);
    EXPECT_TRUE(w.thug->InAttackAIState());
}
