// The sample's arena (sample/Arena.txt, sample/Data/Levels/Arena/) loaded
// into a test game from its readable sources: its game file, its yard built
// by the project's geometry writer, and the player standing in it.
#include "ArenaWorld.h"
#include "cameras/ThirdPersonCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"

#include <gtest/gtest.h>

// corvane --game Arena.txt: the host names the game file, whose one level is
// the arena.
TEST(ArenaSample, TheGameFileNamedOnTheCommandLineListsTheArena)
{
    MemoryFiles files;
    files.Add("Arena.txt", ArenaSourceText("Arena.txt"));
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
    EXPECT_TRUE(w.problems.empty()) << w.problems;
    ASSERT_NE(w.player, nullptr);
    ASSERT_NE(w.level.m_pWorldCollisionOctree, nullptr);
    const CPlayerProperties& p = w.player->CurrentProperties();
    EXPECT_EQ(p.m_PlayerType, 0);
    EXPECT_FLOAT_EQ(p.m_TurnSpeed, 4.0f);
    EXPECT_FLOAT_EQ(p.m_CameraMaximumPitch, 40.0f);
    EXPECT_FLOAT_EQ(p.m_MaximumWallHugDistance, 1.0f);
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
        {
            EXPECT_EQ(shelf, c.shelf) << c.what;
        }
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
// player still in its idle mode for two seconds; back in Normal the mode
// handler picks the idle again, and a goto turns it toward "GotoMarker",
// which it walks to in the walk mode its heading asks for (the goto's "MVTP"
// 1). It arrives once: Normal again, and the "arrived" link's idle mode.
TEST(ArenaSample, TheCinematicHoldsThePlayerAndTheGotoArrivesOnce)
{
    ArenaWorld w;
    ASSERT_NE(w.player, nullptr);
    CActor* marker = w.level.FindActor("GotoMarker");
    ASSERT_NE(marker, nullptr);
    struct Frame
    {
        int     state;
        int     mode;
        vector3 at;
    };
    std::vector<Frame> frames;
    int                arrivals = 0;
    for (int i = 0; i < 9 * 60; i++)
    {
        w.Frames(1);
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
    // Released into Normal, idle, then sent on its way at 3.5 s.
    EXPECT_EQ(frames[180].state, CPlayer::STATE_NORMAL);
    EXPECT_EQ(frames[181].mode, CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_EQ(frames[209].state, CPlayer::STATE_NORMAL);
    EXPECT_EQ(frames[210].state, CPlayer::STATE_GOTO);
    EXPECT_FALSE(w.player->m_PublicSettings & CActor::PUBLIC_HELD);
    // Each goto frame after the walk begins heads for the marker.
    int walking = 0;
    for (size_t i = 213; i < frames.size() && frames[i].state == CPlayer::STATE_GOTO; i++)
    {
        const vector3 to = marker->m_Position - frames[i - 1].at;
        const vector3 by = frames[i].at - frames[i - 1].at;
        EXPECT_GT(by.Dot(vector3(to.x, 0.0f, to.z)), 0.0f) << i;
        const int m = frames[i].mode;
        walking += m >= CPlayer::MODE_WALK_FORWARD_ONE_PISTOL && m <= CPlayer::MODE_WALK_RIGHT_RL;
    }
    EXPECT_GT(walking, 4 * 60); // nearly nine units at 2 a second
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
    EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_STANDING); // no stick: it stands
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
// type 2) once it touches, not before: "Land" hands over to the idle at once,
// which the mode handler keeps while the stick is let go.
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
    EXPECT_GT(frame, 10);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL) << frame;
    EXPECT_EQ(w.player->m_leftModeFlags, 0x50000000u); // "Land"'s
    w.Frames(55 - frame);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_NEAR(w.player->m_Position.y, ArenaWorld::kStanding, 0.02f);
}

// Walked east up the sixteen steps, the player stands on the ledge; walked on
// north over its edge it falls ("Fall" plays out while it is in the air),
// lands on the floor and idles.
TEST(ArenaSample, ThePlayerClimbsTheStepsAndWalksOffTheLedge)
{
    ArenaWorld w(ArenaWorld::WITHOUT_SCRIPT);
    ASSERT_NE(w.player, nullptr);
    CPlayer& p = *w.player;
    w.Place(vector3(-1.0f, 0.0f, 9.0f));
    p.PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
    auto walk = [&](const vector3& heading, int frames)
    {
        for (int i = 0; i < frames; i++)
        {
            p.SetMovementType(CPlayer::MOVEMENT_WALKING);
            p.SetDesiredHeading(heading);
            w.Frames(1);
        }
    };
    walk(vector3(1.0f, 0.0f, 0.0f), 5 * 60);
    EXPECT_GT(p.m_Position.x, 8.0f);
    EXPECT_NEAR(p.m_Position.y, 2.4f + ArenaWorld::kStanding, 0.05f);
    EXPECT_EQ(p.CurrentModeId(), CPlayer::MODE_WALK_RIGHT_ONE_PISTOL); // east of an aim north
    bool fell = false;
    for (int i = 0; i < 3 * 60 && p.m_Position.y > ArenaWorld::kStanding + 0.05f; i++)
    {
        walk(vector3(0.0f, 0.0f, -1.0f), 1);
        fell = fell || p.CurrentModeId() == CPlayer::MODE_FALL;
    }
    EXPECT_TRUE(fell);
    EXPECT_LT(p.m_Position.z, 6.0f);
    p.SetMovementType(CPlayer::MOVEMENT_STANDING);
    p.SetDesiredHeading(vector3(0.0f, 0.0f, 0.0f));
    w.Frames(30);
    EXPECT_EQ(p.CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_NEAR(p.m_Position.y, ArenaWorld::kStanding, 0.02f);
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
    // The aim bones still ease the arm in the first frames; the gun follows
    // its hand a frame behind.
    EXPECT_LT((pistol->m_Position - hand.GetTranslation()).Length(), 1e-2f);

    CThirdPersonCamera*     camera = CameraCast<CThirdPersonCamera>(w.player->Camera());
    CCorvaneCameraBehavior* game   = w.player->CorvaneCameraBehavior();
    ASSERT_TRUE(camera && game);
    EXPECT_EQ(camera->m_FocusActor.get(), w.player);
    EXPECT_EQ(w.second->Camera(), camera);
    w.Frames(60 * 19);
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
