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
#include "support/ArenaRig.h"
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
struct ThugsArena : ArenaRig<>
{
    ThugsArena()
    {
        AddTypes({"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr", "ArenaPlayer.atr", "ArenaShotgunThug.atr",
                  "ArenaStreetPunk.atr"});
        AddWeapons({"SW99/SW99.atr", "EnemyShotgun.atr", "EnemyFists.atr"});
        AddLevelFiles({"Arena.ati", "Nav.ati", "Thugs.ati"});
        AddPlayerWithoutScript();
        // Only the instance files above, under a name of its own: other runs
        // in this program read the level's type with other files.
        LoadLevel({"Arena.ati", "Nav.ati", "Player.ati", "Thugs.ati"}, "ThugsArena.atr");
        EXPECT_EQ(problems, "");
        player = level.FirstPlayer();
        thug   = ActorAs<CShotgunThug>(level.FindActor("ShotgunThug"));
        punk   = ActorAs<CStreetPunk>(level.FindActor("StreetPunk"));
        // Without their meshes nothing tells them their resources are in,
        // which is when they enter their initial states.
        for (CBadguy* e : {static_cast<CBadguy*>(thug), static_cast<CBadguy*>(punk)})
            if (e)
                e->HandleAllResourcesLoaded(nullptr);
    }
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += dt)
            Step();
    }

    InventoryHistories histories{game};
    CPlayer*           player = nullptr;
    CShotgunThug*      thug   = nullptr;
    CStreetPunk*       punk   = nullptr;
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
