// The sample's arena (sample/Arena.txt, sample/Data/Levels/Arena/) loaded
// into a test game from its readable sources: its game file, its yard built
// by the project's geometry writer, and the player standing in it.
#include "InventoryHistories.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIBoneOverride.h"
#include "base/Iff.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "debug/RunTimeWarningsDebugMenu.h"
#include "game/Game.h"
#include "game/GameServices.h"
#include "game/HostInfo.h"
#include "game/level/Level.h"
#include "host/host.h"
#include "lib/GeomWriter.h"
#include "lib/MemoryFiles.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneActorFactory.h"
#include "rules/CorvaneCameraBehavior.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneLinkServices.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Region.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>

namespace
{
std::string ArenaSource(const std::string& path)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(source ? source : ".") + "/sample/" + path;
}

std::string ArenaText(const std::string& path)
{
    std::ifstream     in(ArenaSource(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << path;
    return s.str();
}

// The game's own classes, the player among them.
class ArenaGame : public CTestGame
{
public:
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

// The arena level loaded from its files; the player's figure is drawing
// only, so its mesh is left out.
struct ArenaWorld
{
    ArenaWorld()
    {
        CRunTimeWarningsDebugMenu::Clear();
        game.m_FrameTime = dt;
        for (const char* type : {"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr"})
            Add(std::string("$/Data/Types/") + type, ArenaText(std::string("Data/Types/") + type));
        for (const char* type : {"ArenaPlayer.atr", "ArenaTarrow.atr"})
            Add(std::string("$/Data/Types/") + type,
                std::regex_replace(ArenaText(std::string("Data/Types/") + type), std::regex(".*Actor_Mesh.*\n"), ""));
        for (const char* file : {"SW99/SW99.atr", "ButterflyKnife/ButterflyKnife.atr", "TarrowFist/TarrowFist.atr"})
            Add(std::string("$/Data/Actors/PlayerWeapons/") + file,
                ArenaText(std::string("Data/Actors/PlayerWeapons/") + file));
        // A new game's inventory: the pistol, the SPAS12, the grenade
        // launcher and the melee weapon, with the guns skill.
        for (int type : {1, 16, 21, 24})
        {
            histories.weapons->SetItemDefaultValue(type, 1);
            histories.weapons->Item(type).SetValue(1);
        }
        histories.skills->Item(CInventoryManager::SKILL_GUNS).SetValue(1);
        for (const char* file : {"Arena.ati", "Nav.ati", "Player.ati", "Characters.ati"})
            Add(std::string("$/Data/Levels/Arena/") + file, ArenaText(std::string("Data/Levels/Arena/") + file));
        // The level's world takes the yard's collision from the built
        // geometry file here; its drawing is left out.
        Add("$/Data/Levels/Arena/Arena.atr",
            std::regex_replace(ArenaText("Data/Levels/Arena/Arena.atr"), std::regex(".*Actor_Mesh.*\n"), ""));
        std::string error;
        EXPECT_TRUE(TOOLS_GeometryFromRecipe(ArenaSource("Data/Levels/Arena/Arena.geom.txt"), yard, error)) << error;
        Iff iff;
        EXPECT_TRUE(iff.open("Arena.geo", yard.data(), int(yard.size())) && iff.seekForm("FILE", 0) &&
                    iff.seekForm("COLL", 0) && octree.Load(iff));

        level.Load(GameServices::DataFileName("$/Data/Levels/Arena/Arena.atr"));
        CActor* world = level.m_pWorldActor;
        EXPECT_NE(world, nullptr);
        if (world)
        {
            world->m_TypeFlags = 2;
            world->m_SolidMask = 1;
            world->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
            world->SetCollision(0.0f, 0);
            COctreeCollisionPart* part = new COctreeCollisionPart(&octree);
            world->m_pCollisionGeometry->AddPart(part, *world);
            part->SetRadius();
            world->m_pCollisionGeometry->m_SphereIsCurrent = 0;
            world->m_pCollisionGeometry->SetSphere(world);
            world->RefreshWorldSphere();
            world->SetCollides(true);
            level.SetupWorldCollisionOctree();
        }
        level.ForEachActor(
            [&](CActor* a)
            {
                if (CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, a->dynamic_cast_info()))
                    (a->m_RunTimeName == "Player" ? player : second) = static_cast<CPlayer*>(a);
                if (a->m_DebugName == "PLAYERDUCK")
                    duck = a;
            });
    }
    void Add(const std::string& name, const std::string& text)
    {
        files.Add(GameServices::DataFileName(name.c_str()), text);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            level.ForEachActor([](CActor* a) { a->Update(dt); });
            level.m_FrameCount++;
        }
    }
    // The player standing still on the floor at (x, z) of p, facing -z
    // turned by yaw.
    void Place(const vector3& p, float yaw = 0.0f)
    {
        player->SetPosition(vector3(p.x, kStanding, p.z));
        player->SetRotations(0.0f, yaw, 0.0f);
    }

    static constexpr float dt        = 1.0f / 60.0f;
    static constexpr float kStanding = 1.0585f; // the hips above the feet
    MemoryFiles            files;
    ArenaGame              game;
    ScopedGame             installed{game};
    InventoryHistories     histories{game};
    CCorvaneLinkServices   linkServices; // the game's own link events and causes
    ScopedLinkServices     installedLinks{&linkServices};
    std::vector<u8>        yard;
    CCollisionOctree       octree; // outlives the level's world
    CCorvaneLevel          level;
    CPlayer*               player = nullptr;
    CPlayer*               second = nullptr; // the other character
    CActor*                duck   = nullptr;
};
} // namespace

// corvane --game Arena.txt: the host names the game file, whose one level is
// the arena.
TEST(ArenaSample, TheGameFileNamedOnTheCommandLineListsTheArena)
{
    MemoryFiles files;
    files.Add("Arena.txt", ArenaText("Arena.txt"));
    CTestGame  game;
    ScopedGame installed{game};
    CHostInfo  host;
    EXPECT_STREQ(host.FileNameForInitialGameLoad("Corvane"), "Game.txt");
    HOST_Config().gameFile = "Arena.txt";
    const std::string name = host.FileNameForInitialGameLoad("Corvane");
    HOST_ResetConfig();
    EXPECT_EQ(name, "Arena.txt");
    ASSERT_TRUE(game.Load(name.c_str()));
    ASSERT_EQ(game.PrelistedLevelCount(), 1);
    EXPECT_STREQ(game.PrelistedLevelName(0), GameServices::DataFileName("$/Data/Levels/Arena/Arena.atr"));
}

TEST(ArenaSample, ThePlayerTakesItsTuningFallsOntoTheFloorAndIdles)
{
    ArenaWorld w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_NE(w.level.m_pWorldCollisionOctree, nullptr);
    const CPlayerProperties& p = w.player->CurrentProperties();
    EXPECT_EQ(p.m_PlayerType, 0);
    EXPECT_FLOAT_EQ(p.m_TurnSpeed, 4.0f);
    EXPECT_FLOAT_EQ(p.m_CameraMaximumPitch, 40.0f);
    EXPECT_FLOAT_EQ(p.m_MaximumWallHugDistance, 0.6f);
    EXPECT_FLOAT_EQ(p.m_GFA, 0.8f);
    EXPECT_FLOAT_EQ(p.m_GFMS, 0.25f);
    EXPECT_FLOAT_EQ(p.m_CameraDistance, 4.0f); // a default the type leaves alone
    EXPECT_EQ(std::memcmp(&w.player->DefaultProperties(), &p, sizeof p), 0);
    EXPECT_EQ(w.player->m_footstepSound.m_SoundId, 6);
    const CActorTypeInfo* type = w.player->m_pTypeInfo;
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->FindHotPointIndex("RightHand"), 0);
    EXPECT_EQ(type->FindHotPointIndex("LeftHand"), 1);
    EXPECT_GE(type->FindHotPointIndex("AimChest"), 0);
    EXPECT_GE(type->FindHotPointIndex("AimHead"), 0);
    // Its "idle" link chose a row of the player's table by name.
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);

    // Dropped from half a unit, it lands on its feet and stays.
    EXPECT_NEAR(w.player->m_Position.y, ArenaWorld::kStanding + 0.5f, 1e-2f);
    w.Frames(90);
    EXPECT_NEAR(w.player->m_Position.y, ArenaWorld::kStanding, 0.02f);
    EXPECT_NEAR(w.player->CentreHeight().y, 0.0f, 0.02f);
    EXPECT_TRUE(w.player->IsTouchingGround());
    const float landed = w.player->m_Position.y;
    w.Frames(30);
    EXPECT_NEAR(w.player->m_Position.y, landed, 1e-3f);
}

// The yard's walls, shelf and shaded floor, as the player's queries see them.
TEST(ArenaSample, TheYardHasHuggableWallsAShelfAndShade)
{
    ArenaWorld w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_NE(w.duck, nullptr);
    const struct
    {
        const char* what;
        vector3     at;
        float       yaw;
        bool        found;
        int         shelf;
    } walls[] = {
        {"the pillar's south face ahead", {4.0f, 0.0f, -1.5f}, 0.0f, true, 0},
        {"the pillar's corner beside", {6.5f, 0.0f, -1.5f}, 0.0f, false, 0},
        {"the shelf-high wall ahead", {-4.0f, 0.0f, -5.1f}, 0.0f, true, 1},
        {"a corridor wall to the right", {-6.0f, 0.0f, 4.5f}, X_HALF_PI, true, 0},
        {"the open floor", {0.0f, 0.0f, 0.0f}, 0.0f, false, 0},
    };
    for (const auto& c : walls)
    {
        w.Place(c.at, c.yaw);
        CCollision hit;
        int        shelf = -1;
        EXPECT_EQ(w.player->IsNearHuggableWall(hit, shelf), c.found) << c.what;
        if (c.found)
            EXPECT_EQ(shelf, c.shelf) << c.what;
    }
    const struct
    {
        vector3 at;
        float   target;
    } shade[] = {{{-8.0f, 0.0f, -9.0f}, 0.125f}, {{8.0f, 0.0f, -9.0f}, 1.0f}};
    for (const auto& c : shade)
    {
        w.Place(c.at);
        w.player->IsInShadow();
        EXPECT_FLOAT_EQ(w.player->m_shadowTarget, c.target) << c.at.x;
    }
}

// The arena's links over fixed steps: a second in, a cinematic holds the
// player still in its idle mode for two seconds; back in Normal, a goto
// turns it toward "GotoMarker". Walked along its desired heading as the
// mode handler walks it, it arrives once: Normal again, and the "arrived"
// link's idle mode.
TEST(ArenaSample, TheCinematicHoldsThePlayerAndTheGotoArrivesOnce)
{
    ArenaWorld w;
    ASSERT_NE(w.player, nullptr);
    CActor* marker = w.level.FindActor("GotoMarker");
    ASSERT_NE(marker, nullptr);
    if (w.player->StateId() == CPlayer::STATE_NONE)
        w.player->SetState((int)CPlayer::STATE_NORMAL); // as the player's set-up leaves it
    struct Frame
    {
        int     state;
        int     mode;
        vector3 at;
    };
    std::vector<Frame> frames;
    int                arrivals = 0;
    constexpr float    kWalk    = 2.0f; // units a second
    for (int i = 0; i < 8 * 60; i++)
    {
        w.Frames(1);
        if (w.player->StateId() == CPlayer::STATE_GOTO)
        {
            const vector3 h = w.player->DesiredHeading();
            w.player->SetPosition(w.player->m_Position + vector3(h.x, 0.0f, h.z) * (kWalk * ArenaWorld::dt));
        }
        if (!frames.empty() && frames.back().state == CPlayer::STATE_GOTO && w.player->StateId() != frames.back().state)
            ++arrivals;
        frames.push_back({w.player->StateId(), w.player->CurrentModeId(), w.player->m_Position});
    }
    // Frame i is the state after i + 1 steps; the links' delays run from the
    // first. The cinematic takes frames 60 to 179, still and idle.
    EXPECT_EQ(frames[59].state, CPlayer::STATE_NORMAL);
    EXPECT_EQ(frames[59].mode, CPlayer::MODE_IDLE_ONE_PISTOL);
    for (int i = 60; i < 180; i++)
    {
        EXPECT_EQ(frames[i].state, CPlayer::STATE_CINEMATIC) << i;
        EXPECT_EQ(frames[i].mode, CPlayer::MODE_IDLE_ONE_PISTOL) << i;
        EXPECT_NEAR((frames[i].at - frames[60].at).Length(), 0.0f, 1e-4f) << i;
    }
    // Released into Normal with no mode, then sent on its way at 3.5 s.
    EXPECT_EQ(frames[180].state, CPlayer::STATE_NORMAL);
    EXPECT_EQ(frames[180].mode, 0);
    EXPECT_EQ(frames[209].state, CPlayer::STATE_NORMAL);
    EXPECT_EQ(frames[210].state, CPlayer::STATE_GOTO);
    EXPECT_FALSE(w.player->m_PublicSettings & CActor::PUBLIC_HELD);
    // Each goto frame heads for the marker.
    for (size_t i = 212; i < frames.size() && frames[i].state == CPlayer::STATE_GOTO; i++)
    {
        const vector3 to = marker->m_Position - frames[i - 1].at;
        const vector3 by = frames[i].at - frames[i - 1].at;
        EXPECT_GT(by.Dot(vector3(to.x, 0.0f, to.z)), 0.0f) << i;
    }
    EXPECT_EQ(w.player->StateHandler().GotoTarget(), marker);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(frames.back().state, CPlayer::STATE_NORMAL);
    EXPECT_EQ(frames.back().mode, CPlayer::MODE_IDLE_ONE_PISTOL);
    const vector3 d = marker->m_Position - w.player->CentreHeight();
    EXPECT_LE(std::sqrt(d.x * d.x + d.z * d.z), 0.25f);
    EXPECT_EQ(w.player->StateHandler().IsArrivalReported(), 1);
    EXPECT_EQ(w.player->PlayerController().ControllerState(), 0);
}

// Head tracking looks from "AimHead" (hot point 3) along the aim; a look
// point close above the head is clamped to 60 degrees of pitch.
TEST(ArenaSample, HeadTrackingLooksFromTheHeadAndClampsThePitch)
{
    ArenaWorld w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_EQ(w.player->m_pTypeInfo->FindHotPointIndex("AimHead"), 3);
    CAIBoneOverride* head = w.player->InitBoneOverride(4, 3);
    ASSERT_NE(head, nullptr);
    w.player->SetState((int)CPlayer::STATE_NORMAL);
    w.player->SetMovementType(CPlayer::MOVEMENT_STANDING);
    const struct
    {
        float range;
        float pitch;
    } cases[] = {
        {25.0f, std::atan2(0.1f, 25.0f)},
        {0.05f, 1.0471976f},
    };
    for (const auto& c : cases)
    {
        w.player->PlayerController().SetTargetingRange(c.range);
        head->m_Active = 0;
        w.Frames(1);
        EXPECT_EQ(head->m_Active, 1) << c.range;
        EXPECT_NEAR(head->m_TargetAngles.x, c.pitch, 1e-3f) << c.range;
        EXPECT_NEAR(head->m_TargetAngles.y, 0.0f, 1e-3f) << c.range;
    }
}

// The corridor's "PLAYERDUCK" region: the player ducks on entering it and
// stands on leaving it, frame by frame; one entered while taking a hostage
// leaves the stance alone.
TEST(ArenaSample, ThePlayerDucksInTheCorridorRegionAndStandsOutside)
{
    ArenaWorld w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_NE(w.duck, nullptr);
    w.Frames(90);
    EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_WALKING);
    const struct
    {
        const char* what;
        int         state;
        vector3     at;
        int         type, inRegion;
    } steps[] = {
        {"into the corridor", CPlayer::STATE_NORMAL, {-6.0f, 0.0f, 5.0f}, CPlayer::MOVEMENT_DUCKING, 1},
        {"out to the open floor", CPlayer::STATE_NORMAL, {0.0f, 0.0f, 0.0f}, CPlayer::MOVEMENT_STANDING, 0},
        {"into it with a hostage", CPlayer::STATE_HOSTAGE, {-6.0f, 0.0f, 5.0f}, CPlayer::MOVEMENT_STANDING, 0},
        {"out again", CPlayer::STATE_NORMAL, {0.0f, 0.0f, 0.0f}, CPlayer::MOVEMENT_STANDING, 0},
    };
    for (const auto& s : steps)
    {
        w.player->m_StateId = s.state;
        w.Place(s.at);
        w.Frames(3);
        EXPECT_EQ(w.player->MovementType(), s.type) << s.what;
        EXPECT_EQ(w.player->m_bInDuckRegion, s.inRegion) << s.what;
    }
}

// Dropped in "Fall", the player lands on the yard's floor (the world is of
// type 2): "Land" once it touches, not before, and well before the arena's
// cinematic link (a second in) puts it in its idle mode.
TEST(ArenaSample, AFallingPlayerLandsOnTheFloor)
{
    ArenaWorld w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_TRUE(w.player->SetMode(int(CPlayer::MODE_FALL)));
    w.Frames(2);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_FALL); // still in the air
    int frame = 2;
    for (; frame < 55 && w.player->CurrentModeId() == CPlayer::MODE_FALL; ++frame)
        w.Frames(1);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_LAND) << frame;
    w.Frames(55 - frame);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_LAND);
    EXPECT_NEAR(w.player->m_Position.y, ArenaWorld::kStanding, 0.02f);
}

// The arena's player takes its pistol in its right hand as the level
// begins; the other character stands inactive beside it until the "switch"
// link hands it the camera's focus, the HUD and the game behaviour, and the
// first player stands idle.
TEST(ArenaSample, ThePlayerHoldsItsPistolAndALinkSwitchesTheCharacters)
{
    ArenaWorld w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_NE(w.second, nullptr);
    EXPECT_EQ(w.second->CurrentProperties().m_PlayerType, 1);
    EXPECT_EQ(w.level.FirstPlayer(), w.player);
    EXPECT_EQ(w.level.SecondPlayer(), w.second);
    EXPECT_EQ(w.player->m_PlayerActive, 1);
    EXPECT_EQ(w.second->m_PlayerActive, 0);

    CWeapon* pistol = ActorAs<CWeapon>(w.player->CurrentWeapon());
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(pistol->Type(), 1);
    EXPECT_EQ(pistol->m_pOwner.get(), w.player);
    EXPECT_EQ(pistol->m_OwnerHotPoint, w.player->m_pTypeInfo->FindHotPointIndex("RightHand"));
    EXPECT_FALSE(pistol->m_PublicSettings & CActor::PUBLIC_OFF);
    w.Frames(2);
    matrix4 hand;
    w.player->GetHotPoint(0, hand);
    EXPECT_LT((pistol->m_Position - hand.GetTranslation()).Length(), 1e-3f);

    CThirdPersonCamera*     camera = CameraCast<CThirdPersonCamera>(w.player->Camera());
    CCorvaneCameraBehavior* game   = w.player->CorvaneCameraBehavior();
    ASSERT_TRUE(camera && game);
    EXPECT_EQ(camera->m_FocusActor.get(), w.player);
    EXPECT_EQ(w.second->Camera(), camera);
    w.Frames(60 * 5);
    EXPECT_EQ(w.second->m_PlayerActive, 0);
    // Inactive, it has landed and stands beside the player.
    EXPECT_NEAR(w.second->m_Position.y, ArenaWorld::kStanding, 0.02f);
    w.Frames(60 * 2);
    EXPECT_EQ(w.second->m_PlayerActive, 1);
    EXPECT_EQ(w.player->m_PlayerActive, 0);
    EXPECT_EQ(camera->m_FocusActor.get(), w.second);
    EXPECT_EQ(w.second->HUD()->m_pPlayer.get(), w.second);
    EXPECT_EQ(game->Parent(), w.second);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);
}
