// The player actor in a game level: its set-up, its stance, the per-frame
// order, its drawing, the mode bookkeeping, landing from a fall, the rocket
// prop and its set-up outside a game level.
#include "actors/behaviours/ActorJoystick.h"
#include "actors/engine/Microphone.h"
#include "ai/AIAttackMediator.h"
#include "assembly/CorvaneGame.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/parts/CollisionPart.h"
#include "collision/physics/GroundStepper.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/input/InputManager.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "render/Geometry.h"
#include "render/RenderManager.h"
#include "render/ScreenSprite.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Light.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
void PlayerActorParse(CPlayer& player, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        EXPECT_TRUE(player.ParseProperty(parser)) << parser.Name();
}

// A playable game level (its microphone, attack mediator and lights made by
// its set-up) in the game's own game object, which keeps the slow motion.
struct PlayerActorLevel
{
    PlayerActorLevel()
    {
        DMAMAN_ForceTasksFinished();
        CRunTimeWarningsDebugMenu::Clear();
        level.m_Properties.m_LevelKind = 1;
        level.AddActor(new CActor, nullptr);
        level.Setup();
    }
    CPlayer* Add(const std::string& text = "")
    {
        CPlayer* p = new CPlayer;
        PlayerActorParse(*p, text);
        level.SpawnActor(p, nullptr);
        return p;
    }

    static constexpr float      dt = 1.0f / 60.0f;
    CCorvaneGame                corvane;
    ScopedGame                  installed{corvane};
    ScopedGlobal<CCorvaneGame*> installedCorvane{g_CorvaneGame, &corvane};
    CCorvaneLevel               level;
};

bool PlayerActorNear(const vector3& a, const vector3& b, float tolerance = 1e-4f)
{
    return (a - b).Length() <= tolerance;
}

// Records, as the player's figure is drawn, the global shadow and whether
// the level's key light is on.
class CPlayerActorShadowMesh : public CMesh
{
public:
    void Render(const matrix4*) override
    {
        m_Shadows.push_back(g_pRenderManager->m_GlobalShadow);
        m_KeyLightOn.push_back(m_pKeyLight && !m_pKeyLight->IsHidden());
    }
    CLight*            m_pKeyLight = nullptr;
    std::vector<float> m_Shadows;
    std::vector<bool>  m_KeyLightOn;
};
} // namespace

TEST(PlayerActor, ConstructionMarksThePlayerAndSetUpReadiesItForPlay)
{
    std::unique_ptr<CPlayer> fresh(new CPlayer);
    EXPECT_TRUE(fresh->m_PublicSettings & CPlayer::PUBLIC_PLAYER);
    EXPECT_EQ(fresh->PlayerController().m_ControllerState, -1);
    EXPECT_FLOAT_EQ(fresh->PlayerController().TargetingRange(), 5.0f);

    PlayerActorLevel w;
    CPlayer*         first = w.Add("*TS = 2.5 *FPPS = 3.0 *SGSP = 90 *SBMD = 2.0");
    EXPECT_FLOAT_EQ(first->m_turnSpeed, 2.5f);
    EXPECT_FLOAT_EQ(first->m_headPitchSpeed, 3.0f);
    EXPECT_TRUE(PlayerActorNear(first->DesiredHeading(), first->LocalDirection(CActor::m_Forward)));
    const CPlayerController& controller = first->PlayerController();
    EXPECT_EQ(controller.m_pPlayer, first);
    EXPECT_FLOAT_EQ(controller.TargetingRange(), 25.0f);
    EXPECT_EQ(controller.m_ControllerState, 0);
    EXPECT_EQ(controller.m_LookSpring, 0);
    EXPECT_NEAR(controller.m_ShootingGalleryMaxSpeed, X_HALF_PI, 1e-5f);
    EXPECT_FLOAT_EQ(controller.m_ShootingGalleryMinDistance, 4.0f); // kept squared
    EXPECT_EQ(first->StateId(), CPlayer::STATE_NORMAL);
    // No controller in use: controller 0.
    const CActorJoystick* pad = CActorJoystick::FindJoystick(*first);
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->m_Joystick, CPlatformJoystick::JOYSTICK_0);
    const CGroundStepper* stepper = CGroundStepper::Find(*first);
    ASSERT_TRUE(stepper);
    EXPECT_FLOAT_EQ(stepper->m_StepUp, 0.2f);
    EXPECT_FLOAT_EQ(stepper->m_StepDown, 0.2f);
    EXPECT_FLOAT_EQ(stepper->m_StepMargin, 0.05f);
    ASSERT_TRUE(w.level.m_pAttackMediator);
    EXPECT_EQ(w.level.m_pAttackMediator->m_pPlayer.get(), first);
    EXPECT_EQ(w.level.FirstPlayer(), first);
    EXPECT_EQ(w.level.SecondPlayer(), nullptr);

    // The first player makes the camera, the game behaviour and the HUD.
    ASSERT_TRUE(first->Camera());
    EXPECT_EQ(first->CameraType(), CPlayer::CAMERA_GAME);
    ASSERT_TRUE(first->CorvaneCameraBehavior());
    CPlayerHUD* hud = first->HUD();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->m_pLevel, &w.level);
    EXPECT_EQ(hud->m_pPlayer.get(), first);
    EXPECT_EQ(hud->m_pCamera, first->Camera());
    ASSERT_TRUE(hud->m_pActionIndicator && hud->m_pCounterIndicator);
    EXPECT_EQ(hud->m_pActionIndicator->m_Visible, 0);
    EXPECT_EQ(hud->m_pCounterIndicator->m_Visible, 0);
    EXPECT_EQ(first->m_PlayerActive, 1);

    // "PlNm" 1 fills the second slot; it shares camera, behaviour and HUD
    // and starts inactive.
    CPlayer* second = w.Add("*PlNm = 1");
    EXPECT_EQ(w.level.SecondPlayer(), second);
    EXPECT_EQ(w.level.FirstPlayer(), first);
    EXPECT_EQ(second->m_PlayerActive, 0);
    EXPECT_EQ(first->m_PlayerActive, 1);
    EXPECT_EQ(second->Camera(), w.level.Camera(0));
    EXPECT_EQ(second->CorvaneCameraBehavior(), first->CorvaneCameraBehavior());
    EXPECT_EQ(second->HUD(), hud);
    EXPECT_EQ(second->CameraType(), CPlayer::CAMERA_NONE);
}

// Outside a game level there are no slots, no mediator and no key light:
// each player sets itself up as a first one.
TEST(PlayerActor, OutsideAGameLevelEachPlayerSetsUpAsAFirstOne)
{
    CTestGame  game;
    ScopedGame installed{game};
    CLevel     level;
    for (int i = 0; i < 2; ++i)
    {
        CPlayer* p = new CPlayer;
        PlayerActorParse(*p, "*PlNm = " + std::to_string(i) + " *KclRP = 0.5");
        level.SpawnActor(p, nullptr);
        EXPECT_EQ(p->m_PlayerActive, 1);
        EXPECT_TRUE(p->Camera());
        EXPECT_TRUE(p->HUD());
        EXPECT_EQ(p->CameraType(), CPlayer::CAMERA_GAME);
        p->Update(PlayerActorLevel::dt);
        p->Render();
    }
}

TEST(PlayerActor, TheMovementTypeMovesTheFirstCollisionPartAndTheCameraOffset)
{
    PlayerActorLevel w;
    CPlayer*         p = w.Add("*CYO = 0.6 *CDYO = 0.1");
    // Without collision parts only the camera follows.
    ASSERT_TRUE(!p->m_pCollisionGeometry || p->m_pCollisionGeometry->m_Parts.empty());
    p->SetMovementType(CPlayer::MOVEMENT_DUCKING);
    EXPECT_EQ(p->MovementType(), CPlayer::MOVEMENT_DUCKING);
    EXPECT_FLOAT_EQ(p->CorvaneCameraBehavior()->YOffset(), 0.1f);

    p->SetCollision(0.4f, 1);
    p->m_pCollisionGeometry->AddSpherePart(0.3f, *p);
    const struct
    {
        int     type;
        vector3 centre;
        float   yOffset;
    } cases[] = {
        {CPlayer::MOVEMENT_RUNNING, {-0.019f, 0.495f, -0.5f}, 0.6f},
        {CPlayer::MOVEMENT_DUCKING, {0.007f, -0.0402157f, -0.374524f}, 0.1f},
        {CPlayer::MOVEMENT_EVADING, {0.007f, -0.0402157f, -0.374524f}, 0.1f},
        {CPlayer::MOVEMENT_EVADING_FROM_DUCK, {0.007f, -0.0402157f, -0.374524f}, 0.1f},
        {CPlayer::MOVEMENT_STANDING, {0.0f, 0.71f, -0.04f}, 0.6f},
        {CPlayer::MOVEMENT_WALKING, {0.0f, 0.71f, -0.04f}, 0.6f},
        {9, {0.0f, 0.71f, -0.04f}, 0.6f},
    };
    for (const auto& c : cases)
    {
        p->m_pCollisionGeometry->m_SphereIsCurrent = 1;
        p->SetMovementType(c.type);
        EXPECT_EQ(p->MovementType(), c.type);
        EXPECT_TRUE(PlayerActorNear(p->m_pCollisionGeometry->m_Parts[0]->m_Info.m_Position, c.centre)) << c.type;
        EXPECT_EQ(p->m_pCollisionGeometry->m_SphereIsCurrent, 0) << c.type;
        EXPECT_TRUE(PlayerActorNear(p->m_pCollisionGeometry->m_Parts[1]->m_Info.m_Position, vector3(0, 0, 0)));
        EXPECT_FLOAT_EQ(p->CorvaneCameraBehavior()->YOffset(), c.yOffset) << c.type;
    }
}

// Frame by frame: player time through slow motion, the step height, the
// controller only while the game behaviour is off, the microphone at the
// camera, the shadow level's pace and the rocket prop in the hand; an
// inactive player does none of it.
TEST(PlayerActor, EachFrameRunsThePlayersOrderInPlayerTime)
{
    PlayerActorLevel        w;
    CPlayer*                p        = w.Add();
    CCorvaneCameraBehavior* behavior = p->CorvaneCameraBehavior();
    CCamera*                camera   = p->Camera();
    const float             dt       = PlayerActorLevel::dt;
    ScopedGlobal<f32>       stick(CInputManager::m_joystick[0].m_axis[CPlatformJoystick::AXIS_RIGHT_X], 0.5f);
    ASSERT_TRUE(behavior && camera);
    p->CurrentProperties().Set(CPlayerProperties::CYRS, 90.0f);
    ASSERT_EQ(w.level.MicrophoneCount(), 1);
    CMicrophone* mic = w.level.Microphone(0);
    // The behaviour's own update (it rides the player as a child) and its
    // fading around cinemas are other tests': here it stays as the test sets
    // it, out of the player's update.
    ASSERT_EQ(behavior->Parent(), p);
    p->PrivatelyDetachChild(behavior);
    w.level.m_TopActors.push_back(behavior);
    w.corvane.m_CinemaRunning = 1;

    struct Frame
    {
        const char* what;
        float       slowLeft, slowScale, dt;
        int         movementType, behaviourOff;
        float       pdt, step;
        bool        controllerRuns;
    } frames[] = {
        {"plain", 0.0f, 1.0f, dt, CPlayer::MOVEMENT_WALKING, 0, dt, 0.2f, false},
        {"slow motion at half", 1.0f, 0.5f, dt, CPlayer::MOVEMENT_DUCKING, 0, 2.0f * dt, 0.05f, false},
        {"slow motion over", 0.0f, 0.5f, dt, CPlayer::MOVEMENT_EVADING, 1, dt, 0.05f, true},
        {"slow motion factor 0", 1.0f, 0.0f, dt, CPlayer::MOVEMENT_EVADING_FROM_DUCK, 1, dt, 0.05f, true},
        {"slow motion factor below 0", 1.0f, -2.0f, dt, CPlayer::MOVEMENT_RUNNING, 1, dt, 0.2f, true},
        {"no time", 0.0f, 1.0f, 0.0f, CPlayer::MOVEMENT_STANDING, 1, 0.0f, 0.2f, true},
    };
    for (const Frame& f : frames)
    {
        w.corvane.m_SlowMotionTimeLeft  = f.slowLeft;
        w.corvane.m_SlowMotionTimeScale = f.slowScale;
        p->SetMovementType(f.movementType);
        if (f.behaviourOff)
            behavior->m_PublicSettings |= CActor::PUBLIC_OFF;
        else
            behavior->m_PublicSettings &= ~u32(CActor::PUBLIC_OFF);
        p->m_shadowTarget     = 0.125f;
        p->m_shadowLevel      = 1.0f;
        camera->m_Position    = vector3(1.0f, 2.0f, 3.0f);
        camera->m_LookAtPoint = vector3(2.0f, 2.0f, 3.0f + std::sqrt(3.0f)); // 30 degrees off +z
        const float aim       = p->PlayerController().TargetingYaw();
        p->Update(f.dt);

        EXPECT_FLOAT_EQ(CGroundStepper::Find(*p)->m_StepUp, f.step) << f.what;
        EXPECT_NEAR(p->m_shadowLevel, 1.0f - 3.0f * f.pdt, 1e-5f) << f.what;
        const float turned = x_ModAngle2(p->PlayerController().TargetingYaw() - aim);
        if (f.controllerRuns && f.pdt > 0.0f)
            EXPECT_LT(turned, 0.0f) << f.what;
        else
            EXPECT_EQ(turned, 0.0f) << f.what;
        EXPECT_TRUE(p->m_updateFlags & 1u);
        EXPECT_TRUE(PlayerActorNear(mic->m_Position, camera->m_Position)) << f.what;
        radian3 r;
        mic->GetRotations(&r);
        // π + atan2 toward the look-at point: facing (-sin y, -cos y) is the
        // way the camera looks.
        EXPECT_NEAR(-std::sin(r.yaw), 0.5f, 1e-4f) << f.what;
        EXPECT_NEAR(-std::cos(r.yaw), std::sqrt(3.0f) / 2.0f, 1e-4f) << f.what;
        ASSERT_TRUE(mic->m_pPhysics);
        EXPECT_TRUE(PlayerActorNear(mic->m_pPhysics->m_Velocity, vector3(0, 0, 0)));
    }
    // The shadow never passes its target.
    w.corvane.m_SlowMotionTimeLeft = 0.0f;
    for (int i = 0; i < 30; ++i)
        p->Update(dt);
    EXPECT_FLOAT_EQ(p->m_shadowLevel, 0.125f);

    // The rocket prop follows hot point 1, turned with the hand.
    CActor* rocket = new CActor;
    w.level.SpawnActor(rocket, nullptr);
    p->m_rocket = rocket;
    p->SetRotations(0.0f, 0.7f, 0.0f);
    p->SetPosition(vector3(3.0f, 0.0f, -2.0f));
    p->Update(dt);
    // This type has no hot points: the hand is the player's own origin.
    const matrix4 hand = p->ObjectToWorld();
    EXPECT_TRUE(PlayerActorNear(rocket->m_Position, hand.GetTranslation()));
    radian3 r;
    rocket->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 0.7f, 1e-4f);
    EXPECT_NEAR(r.pitch, 0.0f, 1e-4f);
    rocket->TurnOff();
    p->SetPosition(vector3(-3.0f, 0.0f, 2.0f));
    p->Update(dt);
    EXPECT_TRUE(PlayerActorNear(rocket->m_Position, hand.GetTranslation())); // off: left where it was

    // A level with two microphones keeps both where they are.
    CMicrophone* other = new CMicrophone;
    w.level.SpawnActor(other, nullptr);
    w.level.AddMicrophone(other);
    camera->m_Position = vector3(-5.0f, 1.0f, -5.0f);
    p->Update(dt);
    EXPECT_TRUE(PlayerActorNear(mic->m_Position, vector3(1.0f, 2.0f, 3.0f)));

    // Inactive: no velocity, controller, shadow or rocket.
    p->m_PlayerActive = 0;
    p->m_updateFlags  = 0;
    p->m_realVelocity = vector3(1.0f, 2.0f, 3.0f);
    p->m_shadowTarget = 1.0f;
    rocket->TurnOn();
    behavior->m_PublicSettings |= CActor::PUBLIC_OFF;
    const float aim = p->PlayerController().TargetingYaw();
    p->Update(dt);
    EXPECT_EQ(p->m_updateFlags, 0u);
    EXPECT_TRUE(PlayerActorNear(p->RealVelocity(), vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(p->PlayerController().TargetingYaw(), aim);
    EXPECT_FLOAT_EQ(p->m_shadowLevel, 0.125f);
    EXPECT_TRUE(PlayerActorNear(rocket->m_Position, hand.GetTranslation()));
}

// The head turns toward the pitch asked for at "FPPS" radians a second,
// stops there, and keeps still in a frame without time.
TEST(PlayerActor, TheHeadPitchTurnsTowardTheOneAskedForAtItsSpeed)
{
    PlayerActorLevel w;
    CPlayer*         p = w.Add("*FPPS = 3.0");
    const struct
    {
        float desired, dt, current;
    } frames[] = {{0.5f, 0.1f, 0.3f}, {0.5f, 0.1f, 0.5f}, {0.5f, 0.1f, 0.5f}, {-0.5f, 0.0f, 0.5f}, {-0.5f, 0.1f, 0.2f}};
    for (const auto& f : frames)
    {
        p->SetDesiredHeadPitch(f.desired);
        p->Update(f.dt);
        EXPECT_NEAR(p->CurrentHeadPitch(), f.current, 1e-5f) << f.desired << " " << f.dt;
    }
}

// Drawing: the shadow level while the figure is drawn and 1.0 after; the key
// light by the camera only while a key colour is above 0.
TEST(PlayerActor, RenderingSetsTheShadowAndTheKeyLightOnlyForTheDraw)
{
    for (const char* colour : {"", "*KclGP = 0.25 *Kofx = 1.0 *Kofz = -2.0"})
    {
        PlayerActorLevel w;
        CPlayer*         p   = w.Add(colour);
        CLight*          key = w.level.m_pKeyLight;
        ASSERT_TRUE(key && key->IsHidden());
        const fcolor3           before = key->Color();
        CPlayerActorShadowMesh* mesh   = new CPlayerActorShadowMesh;
        mesh->m_pKeyLight              = key;
        CGeometry* g                   = new CGeometry(p, "player.geo", nullptr, 1);
        g->ReplaceMesh(mesh);
        p->SetGeometry(g);
        p->m_shadowLevel = 0.4f;
        p->Update(PlayerActorLevel::dt);
        p->Render();
        ASSERT_EQ(mesh->m_Shadows.size(), 1u) << colour;
        EXPECT_FLOAT_EQ(p->m_shadowLevel, 0.4f + 3.0f * PlayerActorLevel::dt);
        EXPECT_FLOAT_EQ(mesh->m_Shadows[0], p->m_shadowLevel) << colour;
        EXPECT_FLOAT_EQ(g_pRenderManager->m_GlobalShadow, 1.0f);
        EXPECT_TRUE(key->IsHidden());
        if (*colour)
        {
            EXPECT_TRUE(mesh->m_KeyLightOn[0]);
            EXPECT_FLOAT_EQ(key->Color().g, 0.25f);
            EXPECT_FLOAT_EQ(key->Strength(), 1.0f);
            EXPECT_TRUE(PlayerActorNear(key->m_Position, p->Camera()->WorldPosition(vector3(1.0f, 0.0f, -2.0f))));
        }
        else
        {
            EXPECT_FALSE(mesh->m_KeyLightOn[0]);
            EXPECT_EQ(key->Color().g, before.g);
        }
    }
}

// The flags of the mode left are kept; a weapon-hide request is undone at
// the next mode change; a mode that plays its own animation is left alone;
// the saved world matrix turns the root translation while the animation
// drives both the root's translation and rotation.
TEST(PlayerActor, ModeChangesKeepTheLeftFlagsAndTheSavedMatrixTurnsTheRoot)
{
    PlayerActorLevel w;
    CPlayer*         p = w.Add();
    ASSERT_TRUE(p->SetMode(int(CPlayer::MODE_FALL)));
    p->m_leftModeFlags = 0;
    p->SetMode(int(CPlayer::MODE_FALL));
    EXPECT_EQ(p->m_leftModeFlags, 0u);   // the same mode: nothing left
    p->SetMode(int(CPlayer::MODE_LAND)); // which hands over to the idle at once
    EXPECT_EQ(p->CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_EQ(p->m_leftModeFlags, 0x50000000u);
    p->SetMode("Fall", 0);
    EXPECT_EQ(p->m_leftModeFlags, 0x00000000u);

    CWeapon* gun = new CWeapon;
    w.level.SpawnActor(gun, nullptr);
    p->m_pCurrentWeapon = gun;
    gun->SetOwnerWantsHidden(1);
    p->SetMode(int(CPlayer::MODE_LAND));
    EXPECT_EQ(gun->m_OwnerWantsHidden, 1); // no request
    p->m_HideWeaponRequest = 1;
    p->SetMode(int(CPlayer::MODE_FALL));
    EXPECT_EQ(gun->m_OwnerWantsHidden, 0);
    EXPECT_EQ(p->m_HideWeaponRequest, 0);

    // No animation anywhere: only the mode that plays its own answers 1.
    EXPECT_EQ(p->PlayAnyModeAnimation(), 0);
    p->SetMode(int(CPlayer::MODE_HOSTAGE_SQUIRM));
    EXPECT_EQ(p->PlayAnyModeAnimation(), 1);

    p->SetRotations(0.0f, X_HALF_PI, 0.0f);
    p->SetMode(int(CPlayer::MODE_FALL));
    p->PlayAnyModeAnimation();
    p->SetRotations(0.0f, 0.0f, 0.0f);
    const vector3 forward(0.0f, 0.0f, -1.0f);
    const vector3 turned = vector3(-1.0f, 0.0f, 0.0f); // forward at a quarter turn, by the angle tables
    const struct
    {
        u16     flags;
        vector3 moved;
    } cases[] = {
        {CActor::STATE_ROOT_TRANSLATES | CActor::STATE_ROOT_ROTATES, turned},
        {CActor::STATE_ROOT_TRANSLATES, forward},
        {CActor::STATE_ROOT_ROTATES, forward},
        {0, forward},
    };
    for (const auto& c : cases)
    {
        p->m_StateFlags = u16((p->m_StateFlags & ~3u) | c.flags);
        p->m_Movement   = vector3(0.0f, 0.0f, 0.0f);
        p->HandleRootTranslate(forward);
        EXPECT_TRUE(PlayerActorNear(p->m_Movement, c.moved, 1e-3f))
            << c.flags << ": " << p->m_Movement.x << " " << p->m_Movement.y << " " << p->m_Movement.z;
    }
    p->m_StateFlags &= ~u16(3);
}

// In "Fall", touching an actor of type bit 0 or 1 on a face at most a
// quarter of a half turn from up lands the player ("Land" hands over to the idle at once).
TEST(PlayerActor, AFallLandsOnAFlatEnoughFaceOfAGroundActor)
{
    PlayerActorLevel w;
    CPlayer*         p     = w.Add();
    CActor*          floor = new CActor;
    w.level.SpawnActor(floor, nullptr);
    const float q = 0.7853982f;
    const struct
    {
        const char* what;
        int         startMode;
        s32         typeFlags;
        vector3     normal;
        int         endMode;
    } cases[] = {
        {"flat ground, bit 0", CPlayer::MODE_FALL, 0x1, {0.0f, 1.0f, 0.0f}, CPlayer::MODE_IDLE_ONE_PISTOL},
        {"bit 1 at 44 degrees",
         CPlayer::MODE_FALL,
         0x2,
         {std::sin(q - 0.02f), std::cos(q - 0.02f), 0.0f},
         CPlayer::MODE_IDLE_ONE_PISTOL},
        {"a normal of no length", CPlayer::MODE_FALL, 0x1, {0.0f, 0.0f, 0.0f}, CPlayer::MODE_IDLE_ONE_PISTOL},
        {"steeper than 45 degrees",
         CPlayer::MODE_FALL,
         0x3,
         {std::sin(q + 0.02f), std::cos(q + 0.02f), 0.0f},
         CPlayer::MODE_FALL},
        {"an actor of another type", CPlayer::MODE_FALL, 0x4, {0.0f, 1.0f, 0.0f}, CPlayer::MODE_FALL},
        {"not falling", CPlayer::MODE_IDLE_ONE_PISTOL, 0x1, {0.0f, 1.0f, 0.0f}, CPlayer::MODE_IDLE_ONE_PISTOL},
    };
    for (const auto& c : cases)
    {
        p->SetMode(c.startMode);
        floor->m_TypeFlags = c.typeFlags;
        Intersection::CContact contact{};
        contact.m_Normal = c.normal;
        CCollision collision;
        collision.Reset(&contact, nullptr);
        collision.SetSourceAndTargetInfo(p, floor, p->m_Position, vector3(0.0f, -0.1f, 0.0f));
        collision.m_Contact.m_Normal = c.normal;
        CCollisionResponse response;
        p->HandleCollisionToActor(*floor, collision, response);
        EXPECT_EQ(p->CurrentModeId(), c.endMode) << c.what;
    }
}

// "SpawnRocket" shows one prop at hot point 1, "RemoveRocket" hides it; a
// rocket type that cannot be made leaves the hand empty.
TEST(PlayerActor, RocketHeysShowAndHideOneProp)
{
    PlayerActorLevel w;
    CPlayer*         p = w.Add();
    p->HandleHey(*p, nullptr, "RemoveRocket", 0.0f); // nothing to hide
    p->HandleHey(*p, nullptr, "SpawnRocket", 0.0f);  // no rocket type on this disc
    EXPECT_EQ(p->m_rocket.get(), nullptr);

    CActor* rocket = new CActor;
    w.level.SpawnActor(rocket, nullptr);
    rocket->SetRendered(0);
    rocket->TurnOff();
    p->m_rocket = rocket;
    p->SetPosition(vector3(2.0f, 1.0f, 0.0f));
    p->HandleHey(*p, nullptr, "SpawnRocket", 0.0f);
    EXPECT_EQ(p->m_rocket.get(), rocket); // the one prop, not a second
    EXPECT_FALSE(rocket->m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_FALSE(rocket->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    EXPECT_TRUE(PlayerActorNear(rocket->m_Position, vector3(2.0f, 1.0f, 0.0f)));
    p->HandleHey(*p, nullptr, "RemoveRocket", 0.0f);
    EXPECT_TRUE(rocket->m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_TRUE(rocket->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    p->HandleHey(*p, nullptr, "Other", 0.0f);
    EXPECT_TRUE(rocket->m_PublicSettings & CActor::PUBLIC_OFF);

    // With the rocket's type on the disc the first hey makes the prop.
    MemoryFiles files;
    const char* name = "Y:\\Data\\Actors\\PlayerWeapons\\Rocket\\Rocket.atr";
    files.Add(GameServices::DataFileName(name), std::string("*Actor = \"") + name + "\" { *Actor_Code = \"Actor\" }");
    CPlayer* other = w.Add();
    other->SetPosition(vector3(-1.0f, 0.5f, 4.0f));
    other->HandleHey(*other, nullptr, "SpawnRocket", 0.0f);
    CActor* made = other->m_rocket.get();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_pLevel, &w.level);
    EXPECT_TRUE(PlayerActorNear(made->m_Position, vector3(-1.0f, 0.5f, 4.0f)));
    other->HandleHey(*other, nullptr, "SpawnRocket", 0.0f);
    EXPECT_EQ(other->m_rocket.get(), made);
}
