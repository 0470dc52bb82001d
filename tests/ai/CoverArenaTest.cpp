// The sample arena's cover gunman (sample/Data/Levels/Arena/Cover.ati)
// loaded with the arena and its player from their readable sources and run
// over fixed 1/60 s steps. The figure's mesh is left out, so what its
// animations do in the game is done here by hand: the run carries it
// forward at 4 units a second, a shot animation's "FirW" link fires a
// fifth of a second in and ends 8 frames at 15 a second later, and leaning
// out or back ends after 0.3 s.
#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIAttackMediator.h"
#include "ai/AIMarker.h"
#include "ai/CoverUsingEnemyAI.h"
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
struct CoverArena : ArenaRig<>
{
    CoverArena()
    {
        AddTypes({"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr", "AIMarker.atr", "ArenaPlayer.atr",
                  "ArenaCoverGunman.atr"});
        AddWeapons({"SW99/SW99.atr", "EnemyPistol.atr"});
        AddLevelFiles({"Arena.ati", "Nav.ati", "Cover.ati"});
        AddPlayerWithoutScript();
        // Only the instance files above: the arena's other actors need types
        // this rig leaves out. Renamed: the enemy arena's run in this program
        // has read the level's type with other instance files.
        LoadLevel({"Arena.ati", "Nav.ati", "Player.ati", "Cover.ati"}, "CoverArena.atr");
        EXPECT_EQ(problems, "");
        player = level.FirstPlayer();
        gunman = ActorAs<CCoverUsingEnemyAI>(level.FindActor("CoverGunman"));
        crate  = ActorAs<CAIMarker>(level.FindActor("CoverCrate"));
        // Without its mesh nothing tells it its resources are in, which is
        // when it enters its initial state.
        if (gunman)
            gunman->HandleAllResourcesLoaded(nullptr);
    }
    // How long each animation the rig plays by hand runs; 0 loops.
    static float Length(int mode)
    {
        switch (mode)
        {
        case 47:
        case 54:
        case 59:
        case 64:
            return 8.0f / 15.0f; // the pistol shot
        case 53:
        case 56:
        case 58:
        case 61:
        case 63:
        case 66:
            return 0.3f; // leaning out or back
        default:
            return 0.0f;
        }
    }
    // One step, with what the gunman's animations would do.
    void Frame()
    {
        const int mode = Mode(*gunman);
        if (mode == CBaseEnemyAI::MODE_WALK || mode == CBaseEnemyAI::MODE_RUN || mode == 67)
            gunman->HandleRootTranslate(vector3(0.0f, 0.0f, -(mode == CBaseEnemyAI::MODE_WALK ? 1.5f : 4.0f) * dt));
        if (mode != lastMode)
            since = 0.0f;
        lastMode           = mode;
        const float length = Length(mode);
        if (length > 0.0f)
        {
            const bool shot = mode == 47 || mode == 54 || mode == 59 || mode == 64;
            if (shot && since < 0.2f && since + dt >= 0.2f)
            {
                gunman->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
                if (mode != 47)
                    ++coverShots;
            }
            since += dt;
            if (since >= length)
            {
                since = 0.0f; // played again, or left
                gunman->HandleEndOfAnimation();
            }
        }
        Step();
        time += dt;
    }

    InventoryHistories  histories{game};
    CPlayer*            player     = nullptr;
    CCoverUsingEnemyAI* gunman     = nullptr;
    CAIMarker*          crate      = nullptr;
    int                 lastMode   = 0;
    float               since      = 0.0f;
    int                 coverShots = 0;
    float               time       = 0.0f;
};
} // namespace

// The cover gunman sees the player, takes the crate's cover between them,
// settles there, leans out for its shots and ducks back, again and again.
TEST(CoverArena, TheGunmanTakesTheCrateFiresFromItAndDucksBack)
{
    CoverArena w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_NE(w.gunman, nullptr);
    ASSERT_NE(w.crate, nullptr);
    CCoverUsingEnemyAI& g = *w.gunman;
    EXPECT_EQ(w.crate->m_CoverType, CAIMarker::COVER_FREESTANDING);
    bool  tookCover = false, settled = false, leaned = false, backInCover = false;
    float nearest = 1e9f;
    int   cycles  = 0;
    while (w.time < 12.0f)
    {
        const int before = w.Mode(g);
        w.Frame();
        const int mode = w.Mode(g);
        if (g.StateId() == CCoverUsingEnemyAI::STATE_TAKE_COVER && g.CoverObject() == w.crate)
        {
            tookCover = true;
            EXPECT_EQ(w.crate->Owner(), &g);
            const vector3 q = w.crate->CoverPosition(&g);
            nearest         = std::min(nearest, std::hypot(g.m_Position.x - q.x, g.m_Position.z - q.z));
        }
        const bool idle = mode == 52 || mode == 57 || mode == 62;
        settled         = settled || idle;
        leaned          = leaned || (settled && (mode == 53 || mode == 58 || mode == 63));
        if (leaned && idle && before != mode && (before == 56 || before == 61 || before == 66))
        {
            backInCover = true;
            ++cycles;
        }
    }
    EXPECT_TRUE(tookCover);
    EXPECT_LT(nearest, 0.5f);
    EXPECT_TRUE(settled);
    EXPECT_TRUE(leaned);
    EXPECT_GT(w.coverShots, 0);
    EXPECT_TRUE(backInCover);
    EXPECT_GE(cycles, 2);
    EXPECT_EQ(std::string(g.m_DebugSummary.c_str()), "Taking Cover");
}
