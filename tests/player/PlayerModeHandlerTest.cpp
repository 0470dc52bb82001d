// The player's mode handler in the sample's arena: the per-frame selection
// by state, movement, movement type and grip, the chain of modes at an
// animation's end and the modes the handler owns.
#include "ArenaWorld.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/engine/Widget.h"
#include "ai/HostageAI.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/FPSCameraBehavior.h"
#include "player/Weapon.h"

#include <gtest/gtest.h>

namespace
{
// The arena without its script, the player standing on the floor in the
// open, its controller giving no heading of its own.
struct HandlerWorld : ArenaWorld
{
    HandlerWorld() : ArenaWorld(WITHOUT_SCRIPT)
    {
        if (!player)
            return;
        Place(vector3(0.0f, 0.0f, 0.0f));
        Frames(2);
        player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
    }
    CPlayerModeHandler& Handler() { return player->ModeHandler(); }
};

CWeapon* WeaponOfGrip(CWeapon& weapon, int grip)
{
    weapon.m_Grip = grip;
    return &weapon;
}
} // namespace

TEST(PlayerModeHandler, NormalSelectionGoesByMovementTypeGripAndArms)
{
    HandlerWorld w;
    ASSERT_NE(w.player, nullptr);
    CWeapon   weapon;
    const int N = CPlayer::MOVEMENT_NONE, F = CPlayer::MOVEMENT_FORWARD, L = CPlayer::MOVEMENT_LEFT,
              R = CPlayer::MOVEMENT_RIGHT;
    const struct
    {
        const char* what;
        int         movement, type, grip, arms, mode;
    } cases[] = {
        {"standing ignores the movement", F, 0, 0, 0, 10000},
        {"standing with a rifle", N, 0, 2, 0, 10002},
        {"walking forward", F, 1, 0, 0, 10072},
        {"running forward", F, 2, 0, 0, 10088},
        {"running with a rocket launcher finds no row", F, 2, 3, 0, 0},
        {"ducking still", N, 3, 1, 0, 10011},
        {"ducking left", L, 3, 0, 0, 10022},
        {"evading left", L, 4, 0, 0, 10055},
        {"evading from a duck, right", R, 5, 1, 0, 10058},
        {"aiming while standing", N, 0, 1, 1, 10105},
        {"aiming while walking left", L, 1, 0, 1, 10113},
        {"aiming while walking left with a rocket launcher", L, 1, 3, 1, 10075},
        {"aiming while ducking still", N, 3, 0, 1, 10030},
        {"a movement type past the evades", F, 6, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        w.player->SetArmsInFiringPosition(c.arms);
        EXPECT_EQ(w.Handler().SelectNormalMode(*w.player, WeaponOfGrip(weapon, c.grip), c.movement, c.type), c.mode)
            << c.what;
    }
    w.player->SetArmsInFiringPosition(0);

    // Lying after a backward evade: a push gets up (standing), none stays down.
    ASSERT_TRUE(w.player->SetMode(int(CPlayer::MODE_EVADE_BACKWARD_IDLE_ONE_PISTOL)));
    w.player->SetMovementType(CPlayer::MOVEMENT_DUCKING);
    EXPECT_EQ(w.Handler().SelectNormalMode(*w.player, WeaponOfGrip(weapon, 1), N, 3), 10052);
    EXPECT_EQ(w.Handler().SelectNormalMode(*w.player, WeaponOfGrip(weapon, 3), N, 3), 0);
    EXPECT_EQ(w.Handler().SelectNormalMode(*w.player, WeaponOfGrip(weapon, 2), F, 3), 10336);
    EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_STANDING);
}

// The goto walks, runs or ducks along its heading; the hostage rows go by
// the hostage's size, and only a hostage of the hostage class is told.
TEST(PlayerModeHandler, GotoAndHostageSelection)
{
    HandlerWorld w;
    ASSERT_NE(w.player, nullptr);
    const int F = CPlayer::MOVEMENT_FORWARD, N = CPlayer::MOVEMENT_NONE;
    EXPECT_EQ(w.Handler().SelectGotoMode(*w.player, nullptr, F, 1), 10072);
    EXPECT_EQ(w.Handler().SelectGotoMode(*w.player, nullptr, F, 2), 10088);
    EXPECT_EQ(w.Handler().SelectGotoMode(*w.player, nullptr, F, 3), 10014);
    EXPECT_EQ(w.Handler().SelectGotoMode(*w.player, nullptr, F, 0), 0);

    // Any other actor held: the small hostage's rows, nobody told.
    CActor plain;
    w.player->SetCurrentHostage(&plain);
    w.Handler().m_lastHostageAction = -1;
    EXPECT_EQ(w.Handler().SelectHostageMode(*w.player, nullptr, F, 1), 10273);
    EXPECT_EQ(w.Handler().m_lastHostageAction, -1);

    CHostageAI big;
    big.m_BigHostage = 1;
    w.player->SetCurrentHostage(&big);
    EXPECT_EQ(w.Handler().SelectHostageMode(*w.player, nullptr, F, 1), 10295);
    EXPECT_EQ(w.Handler().m_lastHostageAction, F);
    w.player->SetArmsInFiringPosition(1);
    EXPECT_EQ(w.Handler().SelectHostageMode(*w.player, nullptr, N, 0), 10294);
    EXPECT_EQ(w.Handler().m_lastHostageAction, N);
    w.player->SetArmsInFiringPosition(0);
    w.player->SetCurrentHostage(nullptr);
}

// Each frame's update: the state chooses the selection; a committed mode
// plays out; off the ground the player falls, and nothing replaces "Fall".
TEST(PlayerModeHandler, UpdateSelectsByStateAndKeepsCommittedModes)
{
    const struct
    {
        const char* what;
        int         state, startMode, mode;
    } cases[] = {
        {"Normal picks the idle", CPlayer::STATE_NORMAL, 0, 10000},
        {"TJunction selects as Normal", CPlayer::STATE_TJUNCTION, 10010, 10000},
        {"Goto without a walk has no mode", CPlayer::STATE_GOTO, 10000, 0},
        {"Cinematic sets nothing", CPlayer::STATE_CINEMATIC, 10010, 10010},
        {"StateEvade keeps its mode", CPlayer::STATE_EVADE, 10045, 10045},
        {"ShelfCover keeps its mode", CPlayer::STATE_SHELF_COVER, 10010, 10010},
        {"SpecialAttack keeps its mode", CPlayer::STATE_SPECIAL_ATTACK, 10010, 10010},
        {"a melee hit plays out", CPlayer::STATE_NORMAL, 10508, 10508},
    };
    for (const auto& c : cases)
    {
        HandlerWorld w;
        ASSERT_NE(w.player, nullptr);
        w.player->SetMovementType(CPlayer::MOVEMENT_STANDING);
        w.player->m_StateId = c.state;
        w.player->SetMode(0);
        if (c.startMode)
        {
            ASSERT_TRUE(w.player->SetMode(c.startMode)) << c.what;
        }
        w.Handler().Update(ArenaWorld::dt);
        EXPECT_EQ(w.player->CurrentModeId(), c.mode) << c.what;
    }

    HandlerWorld w;
    ASSERT_NE(w.player, nullptr);
    // Held, a mode is kept; without one the held player selects anyway.
    w.player->SetMovementType(CPlayer::MOVEMENT_STANDING);
    w.player->SetMode(int(CPlayer::MODE_DUCK_IDLE_ONE_PISTOL));
    w.player->Hold(-1.0f);
    w.Handler().Update(ArenaWorld::dt);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_DUCK_IDLE_ONE_PISTOL);
    w.player->SetMode(0);
    w.Handler().Update(ArenaWorld::dt);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);
    w.player->Release();

    // Off the ground: "Fall" at once, and it stays while walking on.
    w.Place(vector3(0.0f, 5.0f, 0.0f));
    w.player->SetPosition(vector3(0.0f, 6.0f, 0.0f));
    w.player->SetMovementType(CPlayer::MOVEMENT_WALKING);
    w.Handler().Update(ArenaWorld::dt);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_FALL);
    w.player->SetPosition(vector3(0.0f, ArenaWorld::kStanding, 0.0f));
    w.Handler().Update(ArenaWorld::dt);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_FALL);

    // A dead player selects nothing.
    w.player->SetMode(0);
    CActorHealth* health = CActorHealth::Find(*w.player);
    ASSERT_NE(health, nullptr);
    EXPECT_FALSE(w.player->IsDead());
    health->m_Health = 0.0f;
    ASSERT_TRUE(w.player->IsDead());
    w.Handler().Update(ArenaWorld::dt);
    EXPECT_EQ(w.player->CurrentModeId(), 0);
}

// The end of a mode's animation: the chain gives the next mode and state,
// the evade types fall back, the corner look turns the camera and a
// pending weapon is made current.
TEST(PlayerModeHandler, AnimationEndsChainModes)
{
    const struct
    {
        const char* what;
        int         mode, type;
        int         next, state, typeAfter, corner;
    } cases[] = {
        {"a backward evade lies down, ducked", 10049, 4, 10052, CPlayer::STATE_NORMAL, 3, 0},
        {"a duck evade ends ducked", 10057, 5, 0, CPlayer::STATE_NORMAL, 3, 0},
        {"a light hit returns to the idle", 10315, 0, 10003, CPlayer::STATE_NORMAL, 0, 0},
        {"death plays again", 10343, 0, 10343, CPlayer::STATE_NORMAL, 0, 0},
        {"a thrown player gets up", 10362, 0, 10363, CPlayer::STATE_NORMAL, 0, 0},
        {"a step out is a T-junction", 10159, 0, 10105, CPlayer::STATE_TJUNCTION, 0, 0},
        {"a step back looks round the right corner", 10165, 0, 10153, CPlayer::STATE_WALLHUG, 0, 2},
        {"a duck step back looks round the left corner", 10193, 3, 10181, CPlayer::STATE_WALLHUG, 3, 1},
        {"a melee hit without presses ends", 10508, 0, 0, CPlayer::STATE_NORMAL, 0, 0},
        {"a mode without a chain ends", 10072, 1, 0, CPlayer::STATE_NORMAL, 1, 0},
    };
    for (const auto& c : cases)
    {
        HandlerWorld w;
        ASSERT_NE(w.player, nullptr);
        CCorvaneCameraBehavior* camera = w.player->CorvaneCameraBehavior();
        ASSERT_NE(camera, nullptr);
        camera->SetCornerLookDirection(0);
        w.player->SetState(int(CPlayer::STATE_NORMAL));
        ASSERT_TRUE(w.player->SetMode(c.mode)) << c.what;
        w.player->SetMovementType(c.type);
        w.Handler().HandleEndOfAnimation();
        EXPECT_EQ(w.player->CurrentModeId(), c.next) << c.what;
        EXPECT_EQ(w.player->StateId(), c.state) << c.what;
        EXPECT_EQ(w.player->MovementType(), c.typeAfter) << c.what;
        EXPECT_EQ(camera->CurrentCornerLookDirection(), c.corner) << c.what;
    }

    // A weapon change waits for the animation's end, once.
    HandlerWorld w;
    ASSERT_NE(w.player, nullptr);
    w.Handler().m_pendingWeaponType = CInventoryManager::WEAPON_MELEE;
    w.Handler().HandleEndOfAnimation();
    EXPECT_EQ(w.Handler().m_pendingWeaponType, 0);
}

// The modes the handler owns take control away and give it back; the debug
// fly hides the player, says so for three seconds and undoes it all.
TEST(PlayerModeHandler, OwnModesTakeAndGiveBackControl)
{
    HandlerWorld w;
    ASSERT_NE(w.player, nullptr);
    CPlayer&           p          = *w.player;
    CPlayerController& controller = p.PlayerController();
    controller.SetControllerState(CPlayerController::CONTROLLER_NORMAL);

    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_IDLE_NO_CONTROL)));
    EXPECT_EQ(controller.ControllerState(), CPlayerController::CONTROLLER_NO_CONTROL);
    EXPECT_TRUE(p.m_PublicSettings & CActor::PUBLIC_HELD);
    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_DAMAGED_HEAVY_ONE_PISTOL)));
    EXPECT_EQ(controller.ControllerState(), CPlayerController::CONTROLLER_NO_CONTROL);
    EXPECT_FALSE(p.m_PublicSettings & CActor::PUBLIC_HELD);
    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_DAMAGED_LIGHT_ONE_PISTOL)));
    EXPECT_EQ(controller.ControllerState(), CPlayerController::CONTROLLER_NORMAL);
    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_THROWN_PINDERMILITIA_GETUP)));
    EXPECT_EQ(controller.ControllerState(), CPlayerController::CONTROLLER_NO_CONTROL);
    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_IDLE_ONE_PISTOL)));
    EXPECT_EQ(controller.ControllerState(), CPlayerController::CONTROLLER_NORMAL);
    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_DEATH_RIFLE)));
    EXPECT_EQ(controller.ControllerState(), CPlayerController::CONTROLLER_NO_CONTROL);
    controller.SetControllerState(CPlayerController::CONTROLLER_NORMAL);

    p.m_StateId = CPlayer::STATE_TJUNCTION;
    w.game.m_LevelStack.push_back(&w.level); // where the message shows
    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_DEBUGFLY)));
    EXPECT_EQ(p.StateId(), CPlayer::STATE_NORMAL);
    EXPECT_EQ(p.CameraType(), CPlayer::CAMERA_FIRST_PERSON);
    ASSERT_NE(p.FPSCameraBehavior(), nullptr);
    EXPECT_EQ(p.FPSCameraBehavior()->m_pMode->m_CurrentId, int(CFPSCameraBehavior::MODE_DEBUG));
    EXPECT_TRUE(p.m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    EXPECT_FALSE(p.m_PublicSettings & CActor::PUBLIC_COLLIDES);
    EXPECT_FALSE(p.m_PublicSettings & CActor::PUBLIC_IN_REGIONS);
    ASSERT_EQ(p.TimedMessageBuffer().m_Queue.size(), 1u);
    EXPECT_EQ(p.TimedMessageBuffer().m_Queue[0]->m_Text, "Debug Fly Mode");
    EXPECT_FLOAT_EQ(p.TimedMessageBuffer().m_Queue[0]->m_DisplayTime, 3.0f);
    ASSERT_NE(p.TimedMessageBuffer().ShownWidget(), nullptr);
    EXPECT_EQ(p.TimedMessageBuffer().ShownWidget()->m_Text, "Debug Fly Mode");
    p.TimedMessageBuffer().FlushMessages();
    w.game.m_LevelStack.pop_back();
    // It plays out: the selection leaves it alone.
    w.Handler().Update(ArenaWorld::dt);
    EXPECT_EQ(p.CurrentModeId(), CPlayer::MODE_DEBUGFLY);

    p.SetRotations(0.5f, 1.0f, 0.0f);
    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_IDLE_ONE_PISTOL)));
    EXPECT_EQ(p.CameraType(), CPlayer::CAMERA_GAME);
    EXPECT_EQ(p.FPSCameraBehavior()->m_pMode->m_CurrentId, int(CFPSCameraBehavior::MODE_NORMAL));
    EXPECT_FALSE(p.m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    EXPECT_TRUE(p.m_PublicSettings & CActor::PUBLIC_COLLIDES);
    EXPECT_TRUE(p.m_PublicSettings & CActor::PUBLIC_IN_REGIONS);
    radian3 r;
    p.GetRotations(&r);
    EXPECT_FLOAT_EQ(r.pitch, 0.0f);
    EXPECT_FLOAT_EQ(r.yaw, 1.0f);
}
