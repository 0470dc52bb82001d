#include "actors/behaviours/ActorJoystick.h"
#include "data/PlainTextFileParser.h"
#include "engine/input/InputManager.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "rules/CorvaneCamera.h"
#include "rules/CorvaneCameraBehavior.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
constexpr float kCameraTestAimRate = 2.0f;
void            Parse(CPlayer& player, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        EXPECT_TRUE(player.ParseProperty(parser)) << parser.Name();
}

struct PlayerWorld
{
    CTestGame  game;
    CLevel     level;
    ScopedGame installed{game};
};
} // namespace

TEST(PlayerProperties, TheTypesKeysFillTheCurrentRecordAndSetUpCopiesThemAsDefaults)
{
    PlayerWorld w;
    CPlayer*    player = new CPlayer;
    Parse(*player, "*MCD = 6 *NRC = 3 *CYO = 1.2 *GX0A = 1.5 *GF7B = 45 *TCFV = 70 *CFOV = 65");
    const CPlayerProperties& p = player->CurrentProperties();
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::MCD), 6.0f);
    EXPECT_EQ(p.m_SideProbeSteps, 3);
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::GunFuKey(3, 0)), 1.5f);
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::GunFuKey(18, 8)), 45.0f);
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::TCFV), 70.0f);
    w.level.SpawnActor(player, nullptr);
    EXPECT_FLOAT_EQ(player->DefaultProperties().Get(CPlayerProperties::MCD), 6.0f);
    EXPECT_FLOAT_EQ(player->DefaultProperties().Get(CPlayerProperties::CFOV), 65.0f);
}

TEST(PlayerCamera, SetUpMakesTheGameCameraAndBehaviourFromTheProperties)
{
    PlayerWorld w;
    CPlayer*    player = new CPlayer;
    Parse(*player, "*CFSD = 0.8 *CFED = 0.1 *CFFA = 0.2 *CFOV = 50 *CYO = 1.4 *CHD = 6 *CVD = 2.5 *CCHP = 4");
    w.level.SpawnActor(player, nullptr);
    player->SetupCamera();
    CCorvaneCamera* camera = CameraCast<CCorvaneCamera>(player->Camera());
    ASSERT_TRUE(camera);
    EXPECT_EQ(w.level.Camera(0), camera);
    EXPECT_EQ(camera->m_FocusActor.get(), player);
    EXPECT_FLOAT_EQ(camera->m_FadeDistanceSquared, 0.64f);
    EXPECT_FLOAT_EQ(camera->m_FadeRate, 0.1f);
    EXPECT_FLOAT_EQ(camera->m_FadedAlpha, 0.2f);
    EXPECT_NEAR(camera->XFOVRadians(), 50.0f * X_DEG_TO_RAD, 1e-5f);
    CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior();
    ASSERT_TRUE(behavior);
    EXPECT_FLOAT_EQ(behavior->YOffset(), 1.4f);
    float h = 0.0f, v = 0.0f;
    behavior->GetDesiredDisplacement(h, v);
    EXPECT_FLOAT_EQ(h, 6.0f);
    EXPECT_FLOAT_EQ(v, 2.5f);
    EXPECT_FLOAT_EQ(behavior->m_CornerLook.m_Horizontal, 4.0f);

    player->SetCameraType(CPlayer::CAMERA_GAME);
    EXPECT_EQ(player->CameraType(), CPlayer::CAMERA_GAME);
    EXPECT_EQ(behavior->Camera(), camera);
    EXPECT_TRUE(behavior->IsTurningOn() || behavior->Strength() > 0.0f);
}

// Every player set up as a level's first takes the game camera: made,
// turned on, and its behaviour counted as set up (its own set-up replaces
// the actor's).
TEST(PlayerCamera, AFirstPlayerTakesTheGameCameraAsItIsSetUp)
{
    PlayerWorld w;
    CPlayer*    player = new CPlayer;
    w.level.SpawnActor(player, nullptr);
    EXPECT_NE(player->Camera(), nullptr);
    EXPECT_EQ(player->CameraType(), CPlayer::CAMERA_GAME);
    CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior();
    ASSERT_NE(behavior, nullptr);
    EXPECT_TRUE(behavior->m_PrivateFlags & CActor::PRIVATE_SET_UP);
    EXPECT_EQ(behavior->Camera(), player->Camera());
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
    player->CurrentProperties().Set(CPlayerProperties::CYRS, kCameraTestAimRate * X_RAD_TO_DEG);
    CActorJoystick::AddJoystick(*player)->SetJoystick(CPlatformJoystick::JOYSTICK_0);
    player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NORMAL);

    // Full deflection: the curve's first frame from rest.
    ScopedGlobal<f32> stick(CInputManager::m_joystick[0].m_axis[CPlatformJoystick::AXIS_RIGHT_X], 1.0f);
    player->PlayerController().Update(1.0f);
    const matrix4 m     = player->PlayerController().TargetingMatrix();
    const float   first = 0.35f * 0.5f + 0.03f * (1.0f - 0.35f * 0.5f);
    const float   yaw   = -first * kCameraTestAimRate;
    EXPECT_NEAR((m.GetTranslation() - vector3(1.0f, 1.5f, 2.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(m.GetRow(2).x, std::sin(yaw), 2e-4f);
    EXPECT_NEAR(m.GetRow(2).z, std::cos(yaw), 2e-4f);
}
