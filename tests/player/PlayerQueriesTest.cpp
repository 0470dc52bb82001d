#include "../collision/CollisionTestSupport.h"
#include "InventoryHistories.h"
#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerModeFunctions.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{
// tests/player/fixtures/Queries.coll.obj as the level's world, and a player.
struct QueryWorld
{
    QueryWorld()
    {
        const char*       root = std::getenv("CORVANE_SOURCE_DIR");
        const std::string dir  = std::string(root ? root : ".") + "/tests/player/fixtures";
        std::vector<u8>   text;
        EXPECT_TRUE(TOOLS_ReadFile(dir + "/Queries.coll.obj", text));
        TOOLS_CollMesh mesh;
        std::string    error;
        EXPECT_TRUE(TOOLS_ParseObj(std::string(text.begin(), text.end()), dir, mesh, error)) << error;
        octree = LoadMesh(mesh);
        EXPECT_TRUE(octree.loaded);

        MakeOctreeWorld(level, octree.octree.get());

        player = new CPlayer;
        level.AddActor(player, nullptr);
    }
    void Place(const vector3& p)
    {
        player->SetPosition(p);
        player->SetRotations(0.0f, 0.0f, 0.0f);
    }

    CTestGame    game;
    CLevel       level;
    ScopedGame   installed{game};
    LoadedOctree octree;
    CPlayer*     player = nullptr;
};
} // namespace

// A sweep of radius 1.0 one unit down: the ground counts up to 2.0 below the
// player's position.
TEST(PlayerQueries, TouchingTheGroundReachesOneRadiusAndOneUnitDown)
{
    QueryWorld w;
    const struct
    {
        vector3 at;
        bool    touching;
    } cases[] = {
        {{5.0f, 0.5f, -5.0f}, true},
        {{5.0f, 1.9f, -5.0f}, true},
        {{5.0f, 2.1f, -5.0f}, false},
        {{30.0f, 0.5f, 0.0f}, false},
    };
    for (const auto& c : cases)
    {
        w.Place(c.at);
        EXPECT_EQ(w.player->IsTouchingGround(), c.touching) << c.at.x << " " << c.at.y;
    }
    // Ground only of the lists the query names: the world in list 4 is not met.
    w.level.m_pWorldActor->m_TypeFlags = 1;
    w.Place({5.0f, 0.5f, -5.0f});
    EXPECT_FALSE(w.player->IsTouchingGround());
}

TEST(PlayerQueries, TheShadowTargetFollowsTheSurfaceWithinTenUnitsBelow)
{
    QueryWorld w;
    const struct
    {
        vector3 at;
        float   target;
    } cases[] = {
        {{-5.0f, 0.5f, -5.0f}, 0.125f},                               // shaded ground
        {{-5.0f, 10.5f, -5.0f}, 0.125f}, {{5.0f, 0.5f, -5.0f}, 1.0f}, // plain ground
        {{-5.0f, 11.5f, -5.0f}, 0.5f},                                // too far above: unchanged
        {{30.0f, 0.5f, 0.0f}, 0.5f},                                  // over nothing: unchanged
    };
    for (const auto& c : cases)
    {
        w.player->m_shadowTarget = 0.5f;
        w.Place(c.at);
        w.player->IsInShadow();
        EXPECT_FLOAT_EQ(w.player->m_shadowTarget, c.target) << c.at.x << " " << c.at.y;
    }
}

TEST(PlayerQueries, TheClosestActorOfATypeSkipsHeldActorsAndKeepsTheEarlierOfEquals)
{
    QueryWorld w;
    w.Place({-5.0f, 0.0f, -5.0f});
    auto add = [&](s32 type, const vector3& offset)
    {
        CActor* a = new CActor;
        w.level.AddActor(a, nullptr);
        a->m_TypeFlags = type;
        a->SetPosition(vector3(-5.0f, 0.0f, -5.0f) + offset);
        return a;
    };
    CActor* first  = add(32, {2.0f, 0.0f, 0.0f});
    CActor* second = add(32 | 4, {0.0f, 0.0f, 2.0f});
    CActor* held   = add(32, {1.0f, 0.0f, 0.0f});
    held->Hold(-1.0f);
    add(64, {0.5f, 0.0f, 0.0f});
    EXPECT_EQ(w.player->FindClosestActorForType(32, 100.0f, 0), first);
    EXPECT_EQ(w.player->FindClosestActorForType(4, 100.0f, 0), second);
    // The distance must lie below the maximum.
    EXPECT_EQ(w.player->FindClosestActorForType(32, 4.0f, 0), nullptr);
    EXPECT_EQ(w.player->FindClosestActorForType(128, 100.0f, 0), nullptr);
    held->Release();
    EXPECT_EQ(w.player->FindClosestActorForType(32, 100.0f, 0), held);
    // Without a camera nothing is in sight.
    EXPECT_EQ(w.player->FindClosestActorForType(32, 100.0f, 1), nullptr);
}

TEST(PlayerQueries, SightNeedsACameraAndTheTargetHitFirst)
{
    QueryWorld w;
    w.Place({-5.0f, 0.0f, -5.0f});
    CActor* target = new CActor;
    w.level.AddActor(target, nullptr);
    target->m_TypeFlags = 1;
    target->SetPosition({10.0f, 1.5f, 8.0f});
    target->SetCollision(0.5f, 1);
    target->SetCollides(true);

    int done = 7;
    EXPECT_FALSE(w.player->CanSeeActor(*target, -1, &done));
    EXPECT_EQ(done, 0);

    CCamera* camera = new CCamera;
    w.level.AddActor(camera, nullptr);
    w.player->m_pCamera = camera;
    const struct
    {
        vector3 eye;
        bool    seen;
    } cases[] = {
        {{10.0f, 1.5f, 12.0f}, false},  // the wall at z = 9.6 is in the way
        {{10.0f, 1.5f, 7.0f}, true},    // one ray
        {{10.0f, 1.5f, -20.0f}, true},  // 28 units: two rays
        {{10.0f, 20.0f, -20.0f}, true}, // from above
    };
    for (const auto& c : cases)
    {
        camera->SetPosition(c.eye);
        done = 7;
        EXPECT_EQ(w.player->CanSeeActor(*target, -1, &done), c.seen) << c.eye.z;
        EXPECT_EQ(done, 1);
    }
    camera->SetPosition({10.0f, 1.5f, 7.0f});
    EXPECT_EQ(w.player->FindClosestActorForType(1, 1000.0f, 1), target);
    camera->SetPosition({10.0f, 1.5f, 12.0f});
    EXPECT_EQ(w.player->FindClosestActorForType(1, 1000.0f, 1), nullptr);
}

// The probes go forward, right, backward and left; a wall counts when its
// face is vertical, may be hugged, is flat within 3 cm in front of its first
// hit and its foot lies within "MWHD".
TEST(PlayerQueries, AHuggableWallIsFlatVerticalAndWithinReach)
{
    QueryWorld w;
    const struct
    {
        vector3 at;
        bool    found;
        int     shelf;
        vector3 normal;
    } cases[] = {
        {{10.0f, 0.0f, 10.0f}, true, 0, {0.0f, 0.0f, 1.0f}}, // ahead
        {{16.0f, 0.0f, 10.0f}, false, 0, {}},                // 0.6 away
        {{10.0f, 0.0f, 16.0f}, true, 1, {0.0f, 0.0f, 1.0f}}, // shelf-high
        {{10.0f, 0.0f, 4.0f}, true, 0, {-1.0f, 0.0f, 0.0f}}, // to the right
        {{16.0f, 0.0f, 4.0f}, false, 0, {}},                 // leaning
        {{4.0f, 0.0f, 10.0f}, true, 0, {0.0f, 0.0f, 1.0f}},  // a 2 cm step
        {{4.0f, 0.0f, 16.0f}, false, 0, {}},                 // a 4 cm step
        {{16.0f, 0.0f, 16.0f}, false, 0, {}},                // no hugging
        {{-10.0f, 0.0f, -10.0f}, false, 0, {}},              // open ground
    };
    for (const auto& c : cases)
    {
        w.Place(c.at);
        CCollision hit;
        int        shelf = -1;
        EXPECT_EQ(w.player->IsNearHuggableWall(hit, shelf), c.found) << c.at.x << " " << c.at.z;
        if (!c.found)
            continue;
        EXPECT_EQ(shelf, c.shelf) << c.at.x << " " << c.at.z;
        const vector3 n = hit.FaceNormal();
        EXPECT_NEAR(n.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(n.z, c.normal.z, 1e-4f);
        EXPECT_NEAR(hit.m_Contact.m_Point.y, 0.15f, 1e-4f);
    }
    // A longer reach takes the wall 0.6 away.
    w.player->CurrentProperties().m_MaximumWallHugDistance = 0.7f;
    w.Place({16.0f, 0.0f, 10.0f});
    CCollision hit;
    int        shelf = -1;
    EXPECT_TRUE(w.player->IsNearHuggableWall(hit, shelf));
}

// Shelf fire needs the wall hug, the duck-to-shelf switch, skill 11 and
// nothing above a shelf behind the player.
TEST(PlayerQueries, ShelfFireNeedsTheWallHugTheSwitchTheSkillAndAClearBack)
{
    QueryWorld         w;
    InventoryHistories histories(w.game);
    w.player->m_Inventory.Initialize();
    histories.skills->Item(11).SetValue(1);
    w.player->m_StateId                                 = CPlayer::STATE_WALLHUG;
    WallHugModeFunctions::m_bHackDuckToShelfFireEnabled = 1;
    // Backs to the shelf-high wall (facing away from it) and to the full one.
    w.Place({10.0f, 0.0f, 16.0f});
    w.player->SetRotations(0.0f, X_PI, 0.0f);
    EXPECT_TRUE(w.player->CanGoToShelfFire());
    w.Place({10.0f, 0.0f, 10.0f});
    w.player->SetRotations(0.0f, X_PI, 0.0f);
    EXPECT_FALSE(w.player->CanGoToShelfFire());

    w.Place({10.0f, 0.0f, 16.0f});
    w.player->SetRotations(0.0f, X_PI, 0.0f);
    w.player->m_StateId = CPlayer::STATE_NORMAL;
    EXPECT_FALSE(w.player->CanGoToShelfFire());
    w.player->m_StateId                                 = CPlayer::STATE_WALLHUG;
    WallHugModeFunctions::m_bHackDuckToShelfFireEnabled = 0;
    EXPECT_FALSE(w.player->CanGoToShelfFire());
    WallHugModeFunctions::m_bHackDuckToShelfFireEnabled = 1;
    histories.skills->Item(11).SetValue(0);
    EXPECT_FALSE(w.player->CanGoToShelfFire());
    WallHugModeFunctions::m_bHackDuckToShelfFireEnabled = 0;
}
