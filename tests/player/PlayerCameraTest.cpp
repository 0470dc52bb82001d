/*
 * Checks how a player turns property text into its camera set-up, and how that camera, its
 * behaviours and the HUD then move between camera types, cinemas and two characters; the last test
 * covers aiming with the stick. Property text or fields are filled in before the player is
 * spawned, because spawning copies the record to the defaults and builds the camera from it. The
 * first player in a level makes the shared objects and the second one borrows them. Tests of
 * cinemas work through the game object that the fixture installs globally, so the fixture has to
 * outlive the players.
 */
#include "actors/behaviours/ActorJoystick.h"
#include "assembly/CorvaneGame.h"
#include "cameras/CameraPointAttractBehavior.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "data/PlainTextFileParser.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/input/InputManager.h"
#include "game/level/Level.h"
#include "player/CorvaneCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/FPSCameraBehavior.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
// In radians per second: the controller test converts it to degrees for "CYRS" and uses it as it
// is for the expected yaw.
constexpr float kCameraTestAimRate = 2.0f;
// Hands each "*KEY = value" pair to the player's own ParseProperty; a key the player refuses fails
// the test under that key's name.
void            Parse(CPlayer& player, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        EXPECT_TRUE(player.ParseProperty(parser)) << parser.Name();
}

// The small fixture, for tests that need a game and a level but look at no camera. The level is
// not set up here.
struct PlayerWorld
{
    CTestGame  game;
    CLevel     level;
    // Declared last, so it is undone first, while the level and the game still exist.
    ScopedGame installed{game};
};

// A game level in the game's own game object, which keeps the cinema flag.
struct CameraLevel
{
    // The warnings menu is static state, so it is cleared here and again in the destructor to keep
    // one test's warnings out of the next.
    CameraLevel()
    {
        CRunTimeWarningsDebugMenu::Clear();
        // The level kind has to be in place before Setup runs.
        level.m_Properties.m_LevelKind = 1;
        level.AddActor(new CActor, nullptr);
        level.Setup();
    }
    ~CameraLevel() { CRunTimeWarningsDebugMenu::Clear(); }
    // Parses before spawning, since the set-up done by the spawn reads the record. With no text
    // the player keeps its built-in values. The first call in a level yields the player that makes
    // the camera; a second player shares it.
    CPlayer* Add(const std::string& text = "")
    {
        CPlayer* p = new CPlayer;
        Parse(*p, text);
        level.SpawnActor(p, nullptr);
        return p;
    }
    CCorvaneGame                corvane;
    ScopedGame                  installed{corvane};
    // The game is reached through two globals. Both must name this one object, or a cinema flag
    // set on it by a test could be missed by the player.
    ScopedGlobal<CCorvaneGame*> installedCorvane{g_CorvaneGame, &corvane};
    // Declared after the globals, so the level is built and destroyed while the game is installed.
    CCorvaneLevel               level;
};
} // namespace

TEST(PlayerProperties, TheTypesKeysFillTheCurrentRecordAndSetUpCopiesThemAsDefaults)
{
    PlayerWorld w;
    CPlayer*    player = new CPlayer;
    Parse(*player, "*MCD = 6 *NRC = 3 *CYO = 1.2 *GX0A = 1.5 *GF7B = 45 *TCFV = 70 *CFOV = 65");
    const CPlayerProperties& p = player->CurrentProperties();
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::MCD), 6.0f);
    // This key fills a plain integer field, not a slot read through Get.
    EXPECT_EQ(p.m_SideProbeSteps, 3);
    // The two-index keys: the text's "GX0A" is read back as (3, 0) and "GF7B" as (18, 8).
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::GunFuKey(3, 0)), 1.5f);
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::GunFuKey(18, 8)), 45.0f);
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::TCFV), 70.0f);
    w.level.SpawnActor(player, nullptr);
    // Read only after the spawn, because the set-up is what fills the default record.
    EXPECT_FLOAT_EQ(player->DefaultProperties().Get(CPlayerProperties::MCD), 6.0f);
    EXPECT_FLOAT_EQ(player->DefaultProperties().Get(CPlayerProperties::CFOV), 65.0f);
}

// The first player makes the game camera and three behaviours from its
// properties and takes the game behaviour as its active one.
TEST(PlayerCamera, TheFirstPlayerMakesTheCameraAndThreeBehaviours)
{
    CameraLevel w;
    CPlayer*    player = new CPlayer;
    Parse(*player, "*CFSD = 0.8 *CFED = 0.1 *CFFA = 0.2 *CFOV = 50 *CYO = 1.4 *CHD = 6 *CVD = 2.5 *CCHP = 4");
    // The four displacement limits are written straight into the record, still ahead of the spawn
    // that passes them to the free-follow behaviour.
    CPlayerProperties& p              = player->CurrentProperties();
    p.m_MinimumHorizontalDisplacement = 2.0f;
    p.m_MaximumHorizontalDisplacement = 5.0f;
    p.m_MinimumVerticalDisplacement   = 0.5f;
    p.m_MaximumVerticalDisplacement   = 3.0f;
    w.level.SpawnActor(player, nullptr);

    CCorvaneCamera* camera = CameraCast<CCorvaneCamera>(player->Camera());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->m_DebugName, "Corvane Camera");
    // The level finds the camera under a different name from its debug name above.
    EXPECT_EQ(w.level.FindActor("PlayerCamera"), camera);
    EXPECT_EQ(w.level.Camera(0), camera);
    EXPECT_EQ(camera->m_FocusActor.get(), player);
    // The fade distance is kept squared: "CFSD" 0.8 becomes 0.8 x 0.8 = 0.64.
    EXPECT_FLOAT_EQ(camera->m_FadeDistanceSquared, 0.64f);
    EXPECT_FLOAT_EQ(camera->m_FadeRate, 0.1f);
    EXPECT_FLOAT_EQ(camera->m_FadedAlpha, 0.2f);
    // "CFOV" is in degrees and the camera answers in radians, so 50 becomes about 0.873.
    EXPECT_NEAR(camera->XFOVRadians(), 50.0f * X_DEG_TO_RAD, 1e-5f);
    EXPECT_TRUE(camera->m_ControlFlags & CBlendedCamera::CONTROL_NEVER_COLLIDES);

    CFPSCameraBehavior*        fps    = player->FPSCameraBehavior();
    CFreeFollowCameraBehavior* follow = player->FreeFollowCameraBehavior();
    CCorvaneCameraBehavior*    game   = player->CorvaneCameraBehavior();
    ASSERT_TRUE(fps && follow && game);
    // The casts give the braced list a single element type; without them its type can't be deduced
    // from three different classes.
    for (CCameraBehavior* b : {static_cast<CCameraBehavior*>(fps), static_cast<CCameraBehavior*>(follow),
                               static_cast<CCameraBehavior*>(game)})
    {
        EXPECT_EQ(b->m_DebugName, "Camera Behavior");
        EXPECT_EQ(b->Camera(), camera);
    }
    EXPECT_EQ(fps->Player(), player);
    EXPECT_FLOAT_EQ(follow->m_DesiredVerticalLower, 0.5f);
    EXPECT_FLOAT_EQ(follow->m_DesiredVerticalUpper, 3.0f);
    // Minimum 2 and maximum 5 spread over four radii as 2, 5, 5 and 7.
    EXPECT_FLOAT_EQ(follow->m_DesiredRadius[0], 2.0f);
    EXPECT_FLOAT_EQ(follow->m_DesiredRadius[1], 5.0f);
    EXPECT_FLOAT_EQ(follow->m_DesiredRadius[2], 5.0f);
    EXPECT_FLOAT_EQ(follow->m_DesiredRadius[3], 7.0f);
    EXPECT_FLOAT_EQ(game->YOffset(), 1.4f);
    float h = 0.0f, v = 0.0f;
    game->GetDesiredDisplacement(h, v);
    EXPECT_FLOAT_EQ(h, 6.0f);
    EXPECT_FLOAT_EQ(v, 2.5f);
    // The corner look takes its own distance from "CCHP" (4), not the ordinary one from "CHD" (6).
    EXPECT_FLOAT_EQ(game->m_CornerLook.m_Horizontal, 4.0f);

    EXPECT_EQ(player->CameraType(), CPlayer::CAMERA_GAME);
    EXPECT_EQ(player->ActiveCameraBehavior(), game);
    EXPECT_EQ(game->Parent(), player);
    EXPECT_TRUE(game->m_PrivateFlags & CActor::PRIVATE_SET_UP);
    // All three behaviours exist from the start, but only the active one is on; the other two wait
    // with PUBLIC_OFF set.
    EXPECT_FALSE(game->m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_TRUE(fps->m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_TRUE(follow->m_PublicSettings & CActor::PUBLIC_OFF);
}

// The current type again does nothing (0 too); 1, 2 and 4 move the active
// behaviour, turning the old one off; 0 only lets go of the link; a type
// without a behaviour is only stored.
TEST(PlayerCamera, SetCameraTypeMovesTheActiveBehaviour)
{
    CameraLevel      w;
    CPlayer*         player    = w.Add();
    // Indexed by the camera type's value, so 1, 2 and 4 hold behaviours and the slots between stay
    // null.
    CCameraBehavior* byType[5] = {nullptr, player->FPSCameraBehavior(), player->FreeFollowCameraBehavior(), nullptr,
                                  player->CorvaneCameraBehavior()};
    const struct
    {
        CPlayer::PlayerCameraType type;
        int                       active; // index into byType; -1 none
        // The behaviour expected to be on after the step. It parts from active once the link is
        // let go: CAMERA_NONE after free follow leaves active at -1 and this at 2.
        int                       stillOn;
    } steps[] = {
        {CPlayer::CAMERA_GAME, 4, 4},        {CPlayer::CAMERA_FIRST_PERSON, 1, 1},
        {CPlayer::CAMERA_FREE_FOLLOW, 2, 2}, {CPlayer::CAMERA_NONE, -1, 2}, // let go, still on
        {CPlayer::CAMERA_NONE, -1, 2},       {(CPlayer::PlayerCameraType)7, -1, 2},
    };
    for (const auto& s : steps)
    {
        // The first step asks for the type the set-up already chose, the fourth and fifth ask for
        // CAMERA_NONE twice running, and 7 is a value with no behaviour.
        player->SetCameraType(s.type);
        EXPECT_EQ(player->CameraType(), s.type);
        EXPECT_EQ(player->ActiveCameraBehavior(), s.active < 0 ? nullptr : byType[s.active]) << s.type;
        for (int t : {1, 2, 4})
        {
            EXPECT_EQ(!(byType[t]->m_PublicSettings & CActor::PUBLIC_OFF), t == s.stillOn) << s.type << " " << t;
            // The parent is checked only while some behaviour is active; after CAMERA_NONE nothing
            // is claimed about it.
            if (s.active >= 0)
            {
                EXPECT_EQ(byType[t]->Parent() == player, t == s.active) << s.type << " " << t;
            }
        }
    }
    // With the link let go, nothing turns the free-follow behaviour off.
    player->SetCameraType(CPlayer::CAMERA_GAME);
    EXPECT_EQ(player->ActiveCameraBehavior(), byType[4]);
    EXPECT_EQ(byType[4]->Parent(), player);
    EXPECT_FALSE(byType[4]->m_PublicSettings & CActor::PUBLIC_OFF);
    // Both behaviours are on at once here, since the switch had no link through which to reach the
    // old one.
    EXPECT_FALSE(byType[2]->m_PublicSettings & CActor::PUBLIC_OFF);
}

// While a cinema holds a camera with the hand-over word set, the game
// behaviour fades out over the influencers' fade-in time, and in again
// after it; without a point-attract behaviour on, both times are 0.
TEST(PlayerCamera, CinemasFadeTheGameBehaviourOutAndIn)
{
    // The first pass has no point-attract behaviour and expects fades of 0; the second expects
    // 1.5.
    for (const bool attracting : {false, true})
    {
        CameraLevel w;
        CPlayer*    player = w.Add();
        if (attracting)
        {
            // A decoy: its 9 seconds are the longer time, but it is off, so the fade must come
            // from the other behaviour.
            CCameraPointAttractBehavior* off = new CCameraPointAttractBehavior;
            w.level.AddActor(off, nullptr);
            off->m_TurnOnTime = 9.0f;
            off->AddPublicSetting(CActor::PUBLIC_OFF);
            CCameraPointAttractBehavior* on = new CCameraPointAttractBehavior;
            w.level.AddActor(on, nullptr);
            on->m_TurnOnTime = 1.5f;
            on->TurnOn();
        }
        const float             fade   = attracting ? 1.5f : 0.0f;
        CCorvaneCameraBehavior* game   = player->CorvaneCameraBehavior();
        CBlendedCamera*         camera = CameraCast<CBlendedCamera>(player->Camera());
        // A step long enough to finish the fade-in, so the cinema meets a settled behaviour.
        game->UpdateStrength(10.0f); // faded in
        EXPECT_FLOAT_EQ(player->GetInfluencersFadeInTime(), fade);

        w.corvane.m_CinemaRunning = 1;
        player->UpdateCameraBehaviorSettings(); // no hand-over: stays on
        EXPECT_FALSE(game->m_PublicSettings & CActor::PUBLIC_OFF);
        camera->m_HandOver  = 1;
        // A value no fade can have. Without it the pass that expects 0 couldn't tell a written 0
        // from one that was there already.
        game->m_TurnOffTime = -1.0f;
        player->UpdateCameraBehaviorSettings();
        EXPECT_TRUE(game->m_PublicSettings & CActor::PUBLIC_OFF);
        EXPECT_FLOAT_EQ(game->m_TurnOffTime, fade);
        // A repeated update during the same cinema must not switch the behaviour back on.
        player->UpdateCameraBehaviorSettings(); // the cinema goes on: off
        EXPECT_TRUE(game->m_PublicSettings & CActor::PUBLIC_OFF);

        // Only the cinema flag is cleared; the hand-over word is still 1, and the behaviour has to
        // come back all the same.
        w.corvane.m_CinemaRunning = 0;
        game->m_TurnOnTime        = -1.0f;
        player->UpdateCameraBehaviorSettings();
        EXPECT_FALSE(game->m_PublicSettings & CActor::PUBLIC_OFF);
        EXPECT_FLOAT_EQ(game->m_TurnOnTime, fade);
    }
    // A behaviour already turning on keeps its fade-in time.
    CameraLevel             w;
    CPlayer*                player = w.Add();
    CCorvaneCameraBehavior* game   = player->CorvaneCameraBehavior();
    // Off and on again puts the behaviour into its turning-on phase, and the flag added by hand
    // then gives the update something to turn on. With no point-attract behaviour here, an update
    // that rewrote the time would leave 0 instead of 2.
    game->m_TurnOnTime             = 2.0f;
    game->TurnOff();
    game->TurnOn();
    game->AddPublicSetting(CActor::PUBLIC_OFF);
    ASSERT_TRUE(game->IsTurningOn());
    player->UpdateCameraBehaviorSettings();
    EXPECT_FLOAT_EQ(game->m_TurnOnTime, 2.0f);
    // Nor does anything change in "DebugFly".
    w.corvane.m_CinemaRunning                                = 1;
    CameraCast<CBlendedCamera>(player->Camera())->m_HandOver = 1;
    // The cinema flag and the hand-over word are both set, the pair that turned the behaviour off
    // in the loop above; in this mode it must stay on.
    player->SetMode(int(CPlayer::MODE_DEBUGFLY));
    game->RemovePublicSetting(CActor::PUBLIC_OFF); // entering the debug fly switched cameras
    player->UpdateCameraBehaviorSettings();
    EXPECT_FALSE(game->m_PublicSettings & CActor::PUBLIC_OFF);
}

// The level's switch moves focus, HUD and game behaviour to the other
// character; the player left stands idle by grip and stance, at a wall in
// its wall-hug idles.
TEST(PlayerCharacters, SwitchingMovesTheCameraHUDAndBehaviour)
{
    CameraLevel w;
    CPlayer*    marrick = w.Add();
    CPlayer*    tarrow  = w.Add("*PlNm = 1");
    ASSERT_EQ(w.level.FirstPlayer(), marrick);
    ASSERT_EQ(w.level.SecondPlayer(), tarrow);
    // The second character joins inactive and borrows the first one's camera, behaviours and HUD,
    // with no camera type of its own.
    EXPECT_EQ(tarrow->m_PlayerActive, 0);
    EXPECT_EQ(tarrow->Camera(), marrick->Camera());
    EXPECT_EQ(tarrow->CorvaneCameraBehavior(), marrick->CorvaneCameraBehavior());
    EXPECT_EQ(tarrow->FPSCameraBehavior(), marrick->FPSCameraBehavior());
    EXPECT_EQ(tarrow->HUD(), marrick->HUD());
    EXPECT_EQ(tarrow->CameraType(), CPlayer::CAMERA_NONE);
    CCorvaneCamera*         camera = CameraCast<CCorvaneCamera>(marrick->Camera());
    CCorvaneCameraBehavior* game   = marrick->CorvaneCameraBehavior();
    CPlayerHUD*             hud    = marrick->HUD();

    // The state and movement type are given to the player being left, and the idle fields are what
    // it must end in. The new state is given to the player taking over, and decides the
    // behaviour's mode and the icons.
    const struct
    {
        int state, movementType;
        int idle, idleMovement;
        int newState, behaviourMode, icons;
    } cases[] = {
        {CPlayer::STATE_NORMAL, CPlayer::MOVEMENT_RUNNING, CPlayer::MODE_IDLE_ONE_PISTOL, CPlayer::MOVEMENT_STANDING,
         CPlayer::STATE_NORMAL, CCorvaneCameraBehavior::MODE_NORMAL, 1},
        {CPlayer::STATE_WALLHUG, CPlayer::MOVEMENT_STANDING, CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL,
         CPlayer::MOVEMENT_STANDING, CPlayer::STATE_WALLHUG, CCorvaneCameraBehavior::MODE_WALL_HUG, 0},
        {CPlayer::STATE_WALLHUG, CPlayer::MOVEMENT_DUCKING, CPlayer::MODE_WALL_HUG_DUCK_IDLE_ONE_PISTOL,
         CPlayer::MOVEMENT_DUCKING, CPlayer::STATE_SHELF_COVER, CCorvaneCameraBehavior::MODE_WALL_HUG, 0},
    };
    CPlayer* active = marrick;
    for (const auto& c : cases)
    {
        CPlayer* other    = active == marrick ? tarrow : marrick;
        // Written straight to the field, so the case starts in that state without going through a
        // state change.
        active->m_StateId = c.state;
        active->SetMovementType(c.movementType);
        other->m_StateId = c.newState;
        // Neither 0 nor 1, so whichever value is found afterwards was written by the switch.
        hud->SetTargetingIconsEnabled(7);
        w.level.SetPlayerActive(CPlayerProperties::PLAYER_SWITCH);

        EXPECT_EQ(other->m_PlayerActive, 1);
        EXPECT_EQ(active->m_PlayerActive, 0);
        EXPECT_EQ(camera->m_FocusActor.get(), other);
        EXPECT_EQ(hud->m_pPlayer.get(), other);
        EXPECT_EQ(game->Parent(), other);
        EXPECT_EQ(other->ActiveCameraBehavior(), game);
        EXPECT_EQ(active->ActiveCameraBehavior(), nullptr);
        EXPECT_FALSE(game->m_PublicSettings & CActor::PUBLIC_OFF);
        // The mode follows the state of the player taking over: wall hug and shelf cover both give
        // the wall-hug mode, and both switch the icons off.
        EXPECT_EQ(game->m_pMode->m_CurrentId, c.behaviourMode) << c.state;
        EXPECT_EQ(hud->m_TargetingIcons, c.icons) << c.state;
        EXPECT_EQ(active->CurrentModeId(), c.idle) << c.state;
        // Running drops to standing, while a player ducking at a wall stays ducked.
        EXPECT_EQ(active->MovementType(), c.idleMovement) << c.state;
        // The roles swap on each pass, so three cases leave the second character active.
        active = other;
    }
    // Type 0 and 1 pick the character.
    w.level.SetPlayerActive(CPlayerProperties::PLAYER_FIRST);
    // The second character was active after the loop, so picking the first is a real change.
    EXPECT_EQ(marrick->m_PlayerActive, 1);
    EXPECT_EQ(tarrow->m_PlayerActive, 0);
    w.level.SetPlayerActive(CPlayerProperties::PLAYER_SECOND);
    EXPECT_EQ(tarrow->m_PlayerActive, 1);
}

// A camera that is not a third-person camera keeps its focus; the rest of
// the switch still happens.
TEST(PlayerCharacters, ACameraOfAnotherKindKeepsItsFocus)
{
    CameraLevel     w;
    CPlayer*        player = w.Add();
    CBlendedCamera* plain  = new CBlendedCamera;
    w.level.SpawnActor(plain, nullptr);
    player->SetCamera(plain);
    // Off and on again, so that the activation runs with the plain camera in place.
    player->SetPlayerActive(0);
    player->SetPlayerActive(1);
    EXPECT_EQ(player->m_PlayerActive, 1);
    // The game behaviour has moved to the plain camera even though the focus was left alone.
    EXPECT_EQ(player->CorvaneCameraBehavior()->Camera(), plain);
    EXPECT_EQ(player->ActiveCameraBehavior(), player->CorvaneCameraBehavior());
}

// The aim turns with controller 0's right stick; the targeting matrix is the
// player's frame raised by the camera Y offset, its Z row the player's back.
TEST(PlayerController, TurnsTheAimWithTheRightStick)
{
    PlayerWorld w;
    CPlayer*    player = new CPlayer;
    w.level.AddActor(player, nullptr);
    player->SetPosition(vector3(1.0f, 0.0f, 2.0f));
    player->CurrentProperties().Set(CPlayerProperties::CYO, 1.5f);
    // The property is in degrees per second, hence the conversion.
    player->CurrentProperties().Set(CPlayerProperties::CYRS, kCameraTestAimRate * X_RAD_TO_DEG);
    CActorJoystick::AddJoystick(*player)->SetJoystick(CPlatformJoystick::JOYSTICK_0);
    player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NORMAL);

    // Full deflection: the curve's first frame from rest.
    ScopedGlobal<f32> stick(CInputManager::m_joystick[0].m_axis[CPlatformJoystick::AXIS_RIGHT_X], 1.0f);
    player->PlayerController().Update(1.0f);
    const matrix4 m     = player->PlayerController().TargetingMatrix();
    // The first frame reaches 0.175 + 0.03 x 0.825 = 0.19975 of full speed. Over the one-second
    // step at 2 radians a second that is a yaw of about -0.4; stick right turns the aim negative.
    const float   first = 0.35f * 0.5f + 0.03f * (1.0f - 0.35f * 0.5f);
    const float   yaw   = -first * kCameraTestAimRate;
    // Raised by "CYO" once the smoothed height has caught up, and pushed back
    // by 0.1 + 0.2 x pitch / 1.05 (pitch 0: behind the player by 0.1).
    const vector3 back = player->BackwardInWorld() * 0.1f;
    EXPECT_NEAR((m.GetTranslation() - (vector3(1.0f, 1.5f, 2.0f) + back)).Length(), 0.0f, 1e-5f);
    // At yaw 0 the Z row would be (0, 0, 1); here x is about -0.389 and z about 0.921.
    EXPECT_NEAR(m.GetRow(2).x, std::sin(yaw), 2e-4f);
    EXPECT_NEAR(m.GetRow(2).z, std::cos(yaw), 2e-4f);
}
