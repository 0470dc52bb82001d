// The player's states, run by the AI base's state machine over fixed steps:
// the cinematic hold and the return to the state before it, head tracking,
// the wall hug's stepper, taking a hostage, special-attack targeting and the
// T-junction's shooting gallery.
#include "InventoryHistories.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIBoneOverride.h"
#include "ai/HostageAI.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/CollisionPart.h"
#include "collision/physics/GroundStepper.h"
#include "game/level/Level.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "player/Weapon.h"
#include "render/ScreenSprite.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float kPlayerStateDt    = 1.0f / 60.0f;
constexpr float kPlayerStateLimit = 1.0471976f; // 60 degrees

// A player in a level with the parts its states touch: a camera behaviour,
// a HUD, a ground stepper, a head override and two collision spheres, the
// first at the standing offset.
struct PlayerStateRig
{
    PlayerStateRig()
    {
        player              = new CPlayer;
        player->m_TypeFlags = CPlayer::TYPE_PLAYER;
        level.AddActor(player, nullptr);
        behavior = new CCorvaneCameraBehavior;
        level.AddActor(behavior, nullptr);
        player->m_CameraBehavior = behavior;
        player->m_pHUD           = &hud;
        hud.LoadSprites();
        hud.m_TargetingIcons = -1; // tells a call from none
        CGroundStepper::AddStepper(*player);
        head = player->InitBoneOverride(4, 3);
        player->SetCollision(0.2915f, 1);
        player->m_pCollisionGeometry->m_Parts.front()->m_Info.m_Position = vector3(0.0f, -0.767f, 0.0f);
        player->m_pCollisionGeometry->AddSpherePart(0.3f, *player);
        player->m_Inventory.Initialize();
        player->SetState((int)CPlayer::STATE_NORMAL);
    }
    ~PlayerStateRig() { player->m_pHUD = nullptr; }

    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            player->Update(kPlayerStateDt);
    }
    int CameraMode() const { return behavior->m_pMode ? behavior->m_pMode->m_CurrentId : 0; }
    int Mode() const { return player->CurrentModeId(); }
    // A weapon of the grip held.
    void Hold(int grip)
    {
        CWeapon* weapon = new CWeapon;
        level.AddActor(weapon, nullptr);
        weapon->m_Grip           = grip;
        player->m_pCurrentWeapon = weapon;
    }
    // The weapon item types the player owns (no weapon actor is made: the
    // test game has no disc).
    void Own(std::initializer_list<int> types)
    {
        for (int type : types)
            histories.weapons->Item(type).SetValue(1);
    }
    CCollisionPart& FirstPart() const { return *player->m_pCollisionGeometry->m_Parts.front(); }

    CTestGame               game;
    ScopedGame              installed{game};
    InventoryHistories      histories{game};
    CPlayerHUD              hud;
    CLevel                  level;
    CPlayer*                player   = nullptr;
    CCorvaneCameraBehavior* behavior = nullptr;
    CAIBoneOverride*        head     = nullptr;
};

// A player that counts the arrival causes raised on it.
class PlayerStateArrivals : public CPlayer
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_ARRIVED && other == this && !data)
            ++m_Arrivals;
        CPlayer::HandleCause(cause, other, data);
    }
    int m_Arrivals = 0;
};

CHostageAI* PlayerStateHostage(PlayerStateRig& r, const vector3& at, int big = 0)
{
    CHostageAI* h = new CHostageAI;
    r.level.AddActor(h, nullptr);
    h->m_TypeFlags |= 32;
    h->m_BigHostage = big;
    h->SetPosition(at);
    // Only the living are taken.
    CActorHealth::AddHealthInfo(*h)->m_MaxHealth = 10.0f;
    CActorHealth::Find(*h)->SetHealth(10.0f, 1, 0);
    return h;
}
} // namespace

// Entering a cinematic holds the player in the idle mode of its stance and
// grip, without control, for as long as it lasts; leaving it through Normal
// goes straight back to the state before without Normal's set-up, unless
// that was a goto, which ends in Normal with it.
TEST(PlayerStates, CinematicHoldsTheIdleModeAndNormalReturnsToTheStateBefore)
{
    const struct
    {
        const char* what;
        int         before;
        int         movementType;
        int         grip;
        int         idleMode;
        int         after;
        bool        normalSetUp;
        int         camera; // the camera behaviour's mode afterwards
    } cases[] = {
        // From Normal the state asked is already the one entered: nothing more.
        {"standing, one pistol", CPlayer::STATE_NORMAL, 0, 0, CPlayer::MODE_IDLE_ONE_PISTOL, 1, false, 0},
        {"standing, rocket launcher", CPlayer::STATE_NORMAL, 1, 3, CPlayer::MODE_IDLE_ONE_PISTOL + 3, 1, false, 0},
        {"ducking, rifle", CPlayer::STATE_EVADE, 3, 2, CPlayer::MODE_DUCK_IDLE_ONE_PISTOL + 2, 2, false, 0},
        {"evading from a duck, two pistols", CPlayer::STATE_NORMAL, 5, 1, CPlayer::MODE_DUCK_IDLE_ONE_PISTOL + 1, 1,
         false, 0},
        {"ducking, rocket launcher: no mode", CPlayer::STATE_NORMAL, 3, 3, 0, 1, false, 0},
        {"wall hug, two pistols", CPlayer::STATE_WALLHUG, 3, 1, CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL + 1, 3, false,
         0},
        {"wall hug, rocket launcher: no mode", CPlayer::STATE_WALLHUG, 0, 3, 0, 3, false, 0},
        {"T-junction", CPlayer::STATE_TJUNCTION, 0, 0, CPlayer::MODE_IDLE_ONE_PISTOL, 10, false, 5},
        {"goto", CPlayer::STATE_GOTO, 1, 0, CPlayer::MODE_IDLE_ONE_PISTOL, 1, true, 2},
    };
    for (const auto& c : cases)
    {
        PlayerStateRig r;
        r.Hold(c.grip);
        r.player->SetPosition(vector3(1.0f, 2.0f, 3.0f));
        r.player->StateHandler().SetGotoTarget(r.behavior); // far from the player
        r.player->StateHandler().SetArrivalDistance(0.0f);
        r.player->SetState(c.before);
        r.player->SetMovementType(c.movementType);
        r.player->SetArmsInFiringPosition(1);
        r.player->SetState((int)CPlayer::STATE_CINEMATIC);
        EXPECT_EQ(r.player->StateHandler().m_stateBeforeCinematic, c.before) << c.what;
        for (int frame = 0; frame < 120; frame++)
        {
            r.Frames(1);
            ASSERT_EQ(r.player->StateId(), CPlayer::STATE_CINEMATIC) << c.what << " frame " << frame;
            EXPECT_EQ(r.Mode(), c.idleMode) << c.what << " frame " << frame;
            EXPECT_TRUE(r.player->m_PublicSettings & CActor::PUBLIC_HELD) << c.what;
            EXPECT_EQ(r.player->PlayerController().ControllerState(), -1) << c.what;
        }
        EXPECT_EQ(r.player->ArmsInFiringPosition(), 0) << c.what;
        EXPECT_EQ(r.player->m_Position, vector3(1.0f, 2.0f, 3.0f)) << c.what;

        r.behavior->SetMode(0);
        const int resets = r.player->PlayerController().m_TargetingResets;
        r.player->SetState((int)CPlayer::STATE_NORMAL);
        EXPECT_EQ(r.player->StateId(), c.after) << c.what;
        EXPECT_FALSE(r.player->m_PublicSettings & CActor::PUBLIC_HELD) << c.what;
        EXPECT_EQ(r.Mode(), 0) << c.what;
        // Goto's own entry takes the control away again.
        EXPECT_EQ(r.player->PlayerController().ControllerState(), c.after == CPlayer::STATE_GOTO ? -1 : 0) << c.what;
        EXPECT_EQ(r.CameraMode(), c.camera) << c.what;
        EXPECT_EQ(r.player->PlayerController().m_TargetingResets, resets + (c.normalSetUp ? 1 : 0)) << c.what;
    }
}

// The head follows the aim point, each angle clamped to 60 degrees, while
// the arms are down and the player stands or moves forward.
TEST(PlayerStates, HeadTrackingTurnsBoneFourOnlyWithArmsDownStandingOrForward)
{
    const struct
    {
        const char* what;
        int         movementType;
        vector3     heading;
        float       aimYaw;
        int         arms;
        bool        turned;
        float       yaw;
    } cases[] = {
        {"standing, aim ahead", 0, {0.0f, 0.0f, 0.0f}, 0.0f, 0, true, 0.0f},
        {"standing, aim half right", 0, {0.0f, 0.0f, 0.0f}, -0.5f, 0, true, -0.5f},
        {"standing, aim far left", 0, {0.0f, 0.0f, 0.0f}, 2.0f, 0, true, kPlayerStateLimit},
        {"standing, aim far right", 0, {0.0f, 0.0f, 0.0f}, -2.5f, 0, true, -kPlayerStateLimit},
        {"walking forward", 1, {0.0f, 0.0f, -1.0f}, 0.3f, 0, true, 0.3f},
        {"walking backward", 1, {0.0f, 0.0f, 1.0f}, 0.3f, 0, false, 0.0f},
        {"running sideways", 2, {1.0f, 0.0f, 0.0f}, 0.0f, 0, false, 0.0f},
        {"standing, arms raised", 0, {0.0f, 0.0f, 0.0f}, 0.0f, 1, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        PlayerStateRig r;
        ASSERT_NE(r.head, nullptr);
        CAIBoneOverride* spine = r.player->InitBoneOverride(2, 1);
        spine->m_Active        = 0;
        r.head->m_Active       = 0;
        r.head->m_TargetAngles = vector3(9.0f, 9.0f, 9.0f);
        r.player->SetMovementType(c.movementType);
        r.player->SetDesiredHeading(c.heading);
        r.player->m_updateFlags = 1;
        r.player->PlayerController().SetTargetingYaw(c.aimYaw);
        r.player->SetArmsInFiringPosition(c.arms);
        r.Frames(1);
        EXPECT_EQ(r.head->m_Active, c.turned ? 1 : 0) << c.what;
        if (c.turned)
        {
            EXPECT_NEAR(r.head->m_TargetAngles.y, c.yaw, 1e-4f) << c.what;
            EXPECT_NEAR(r.head->m_TargetAngles.x, 0.0f, 1e-4f) << c.what;
            EXPECT_EQ(r.head->m_TargetAngles.z, 0.0f) << c.what;
        }
        else if (c.arms)
            // Raised arms aim the head with the other aiming bones: straight ahead, no turn.
            EXPECT_EQ(r.head->m_TargetAngles, vector3(0.0f, 0.0f, 0.0f)) << c.what;
        else
            EXPECT_EQ(r.head->m_TargetAngles, vector3(9.0f, 9.0f, 9.0f)) << c.what;
        EXPECT_EQ(spine->m_Active, 0) << c.what;
    }
}

// The hug takes the stepper off so the player stays flat against the wall;
// leaving gives it back and shows the targeting icons.
TEST(PlayerStates, WallHugSwitchesTheStepperOffAndBackOn)
{
    PlayerStateRig  r;
    CGroundStepper* stepper                        = CGroundStepper::Find(*r.player);
    r.player->ModeHandler().CorridorInfo().m_Valid = 1;
    ASSERT_NE(stepper, nullptr);
    r.player->SetState((int)CPlayer::STATE_WALLHUG);
    r.Frames(3);
    EXPECT_EQ(stepper->m_Stepping, 0);
    EXPECT_EQ(r.player->ModeHandler().CorridorInfo().m_Valid, 0);
    EXPECT_EQ(r.hud.m_TargetingIcons, -1);
    r.player->SetState((int)CPlayer::STATE_NORMAL);
    EXPECT_EQ(stepper->m_Stepping, 1);
    EXPECT_EQ(r.hud.m_TargetingIcons, 1);

    // A player without a stepper or a HUD hugs all the same.
    CPlayer* bare = new CPlayer;
    r.level.AddActor(bare, nullptr);
    bare->SetState((int)CPlayer::STATE_WALLHUG);
    bare->SetState((int)CPlayer::STATE_NORMAL);
    EXPECT_EQ(bare->StateId(), CPlayer::STATE_NORMAL);
}

// The nearest hostage within 2.0 is taken whether or not the player can see
// it (this player has no camera, so a sight test would see nobody); nobody
// suitable in reach plays the miss and goes back.
TEST(PlayerStates, HostageTakesTheNearestInReachOrMissesAndGoesBack)
{
    const struct
    {
        const char* what;
        vector3     near, far;
        int         big;
        bool        hostageClass;
        int         mode;
    } cases[] = {
        {"the nearer of two", {0.0f, 0.0f, -1.0f}, {1.5f, 0.0f, 0.0f}, 0, true, CPlayer::MODE_HOSTAGE_TAKE_HOSTAGE},
        {"a big hostage", {0.0f, 0.0f, 1.9f}, {0.0f, 0.0f, 5.0f}, 1, true, CPlayer::MODE_HOSTAGE_LARGE_TAKE_HOSTAGE},
        {"out of reach", {0.0f, 0.0f, 2.0f}, {3.0f, 0.0f, 0.0f}, 0, true, CPlayer::MODE_HOSTAGE_MISS_HOSTAGE},
        {"not one the hostage AI can be",
         {0.0f, 0.0f, 1.0f},
         {3.0f, 0.0f, 0.0f},
         0,
         false,
         CPlayer::MODE_HOSTAGE_MISS_HOSTAGE},
    };
    for (const auto& c : cases)
    {
        PlayerStateRig r;
        CActor*        nearest = nullptr;
        if (c.hostageClass)
            nearest = PlayerStateHostage(r, c.near, c.big);
        else
        {
            nearest = new CActor;
            r.level.AddActor(nearest, nullptr);
            nearest->m_TypeFlags = 32;
            nearest->SetPosition(c.near);
        }
        CHostageAI* other = PlayerStateHostage(r, c.far);
        r.Own({1, 7});
        r.player->InventoryManager()->SetCurrentWeapon(7);
        CActor* lever = new CActor;
        r.level.AddActor(lever, nullptr);
        r.player->SetActionTarget(lever);
        r.player->SetMovementType(CPlayer::MOVEMENT_RUNNING);
        r.player->SetState((int)CPlayer::STATE_HOSTAGE);
        EXPECT_EQ(r.Mode(), c.mode) << c.what;
        EXPECT_EQ(r.CameraMode(), CCorvaneCameraBehavior::MODE_NORMAL) << c.what;
        EXPECT_EQ(other->m_pTaker.get(), nullptr) << c.what;
        if (c.mode == CPlayer::MODE_HOSTAGE_MISS_HOSTAGE)
        {
            EXPECT_EQ(r.player->StateId(), CPlayer::STATE_NORMAL) << c.what;
            EXPECT_EQ(r.player->CurrentHostage(), nullptr) << c.what;
            EXPECT_EQ(r.player->InventoryManager()->CurrentWeapon(), 7) << c.what;
            EXPECT_EQ(r.FirstPart().m_Info.m_Position, vector3(0.0f, -0.767f, 0.0f)) << c.what;
            continue;
        }
        auto* hostage = static_cast<CHostageAI*>(nearest);
        EXPECT_EQ(r.player->StateId(), CPlayer::STATE_HOSTAGE) << c.what;
        EXPECT_EQ(r.player->CurrentHostage(), hostage) << c.what;
        EXPECT_EQ(hostage->m_pTaker.get(), r.player) << c.what;
        EXPECT_EQ(r.player->InventoryManager()->CurrentWeapon(), 1) << c.what;
        EXPECT_EQ(r.player->MovementType(), CPlayer::MOVEMENT_STANDING) << c.what;
        EXPECT_EQ(r.FirstPart().m_Info.m_Position, vector3(0.0f, -0.655f, -0.223f)) << c.what;
        EXPECT_FLOAT_EQ(r.FirstPart().m_Radius, 0.402f) << c.what;
        EXPECT_EQ(r.player->m_pActionTarget.get(), nullptr) << c.what;
        EXPECT_EQ(r.hud.m_pActionIndicator->m_Visible, 0) << c.what;
        EXPECT_EQ(r.player->PlayerController().m_ActionButtonEnabled, 0) << c.what;

        // Held over frames until the hostage is gone, then back to Normal
        // with the standing shape and the weapon from before.
        r.Frames(30);
        EXPECT_EQ(r.player->StateId(), CPlayer::STATE_HOSTAGE) << c.what;
        r.player->SetCurrentHostage(nullptr);
        r.Frames(1);
        EXPECT_EQ(r.player->StateId(), CPlayer::STATE_NORMAL) << c.what;
        EXPECT_EQ(r.FirstPart().m_Info.m_Position, vector3(0.0f, -0.767f, 0.0f)) << c.what;
        EXPECT_FLOAT_EQ(r.FirstPart().m_Radius, 0.2915f) << c.what;
        EXPECT_EQ(r.player->InventoryManager()->CurrentWeapon(), 7) << c.what;

        // Entering while already holding one only sets the camera.
        r.player->SetCurrentHostage(hostage);
        r.behavior->SetMode(0);
        r.player->SetState((int)CPlayer::STATE_HOSTAGE);
        EXPECT_EQ(r.player->StateId(), CPlayer::STATE_HOSTAGE) << c.what;
        EXPECT_EQ(r.CameraMode(), CCorvaneCameraBehavior::MODE_NORMAL) << c.what;
        EXPECT_EQ(r.player->InventoryManager()->CurrentWeapon(), 7) << c.what;
        EXPECT_EQ(r.FirstPart().m_Info.m_Position, vector3(0.0f, -0.767f, 0.0f)) << c.what;
        EXPECT_EQ(r.player->StateHandler().m_weaponBeforeHostage, 0) << c.what;
    }
}

// Begin's player has no collision parts: the hostage state changes none.
TEST(PlayerStates, HostageWithoutCollisionPartsTakesAndLeavesAllTheSame)
{
    PlayerStateRig r;
    r.player->m_pCollisionGeometry->Clear();
    CHostageAI* hostage = PlayerStateHostage(r, vector3(0.0f, 0.0f, -1.0f));
    r.player->SetState((int)CPlayer::STATE_HOSTAGE);
    EXPECT_EQ(r.player->CurrentHostage(), hostage);
    r.player->SetCurrentHostage(nullptr);
    r.Frames(1);
    EXPECT_EQ(r.player->StateId(), CPlayer::STATE_NORMAL);
    EXPECT_TRUE(r.player->m_pCollisionGeometry->m_Parts.empty());
}

// Targeting slows the world and drains a power point per "GFTT"/100
// seconds, at most one a frame, a frame of 0 counting 1/60 s; at power 0 the
// special attack starts, and ends in Normal once no primary target is left.
TEST(PlayerStates, SpecialAttackTargetingWarpsTimeAndDrainsPowerIntoTheAttack)
{
    PlayerStateRig r;
    r.player->CurrentProperties().m_GunFuTargetingDrain = 100.0f; // a point a second
    r.histories.inventory->Item(CInventoryManager::ITEM_POWER).SetValue(3);
    r.Own({3, 23});
    r.player->InventoryManager()->SetCurrentWeapon(3);
    r.Hold(0);
    r.player->SetState((int)CPlayer::STATE_SPECIAL_ATTACK_TARGET);
    EXPECT_EQ(r.level.m_TimeWarp.m_Duration, -1.0f);
    EXPECT_EQ(r.level.m_TimeWarp.m_CameraFactor, 1.0f);
    EXPECT_EQ(r.level.m_TimeWarp.m_OtherFactor, 0.0f);
    EXPECT_EQ(r.player->PlayerController().m_TargetingSystemType, 4);
    const struct
    {
        float dt;
        int   power;
        int   state;
    } steps[] = {
        {0.5f, 3, CPlayer::STATE_SPECIAL_ATTACK_TARGET},
        {0.5f, 2, CPlayer::STATE_SPECIAL_ATTACK_TARGET},
        {2.5f, 1, CPlayer::STATE_SPECIAL_ATTACK_TARGET}, // one point, 1.5 s carried
        {0.0f, 0, CPlayer::STATE_SPECIAL_ATTACK},        // 1/60 s more: a second point
    };
    CActor* picked = new CActor; // someone to attack, straight ahead
    r.level.AddActor(picked, nullptr);
    picked->SetPosition(vector3(0.0f, 0.0f, -3.0f));
    r.player->StateHandler().SpecialAttackMachine().m_Targets.push_back(picked);
    for (const auto& s : steps)
    {
        r.player->Update(s.dt);
        EXPECT_EQ(r.player->InventoryManager()->PowerLevel(), s.power) << s.dt;
        EXPECT_EQ(r.player->StateId(), s.state) << s.dt;
    }
    EXPECT_NEAR(r.player->StateHandler().m_powerDrainTime, 0.5f + 1.0f / 60.0f, 1e-5f);
    EXPECT_EQ(r.level.m_TimeWarp.m_Duration, 0.1f);
    EXPECT_EQ(r.level.m_TimeWarp.m_CameraFactor, 1.0f);
    EXPECT_EQ(r.level.m_TimeWarp.m_OtherFactor, 1.0f);
    EXPECT_EQ(r.Mode(), 20000); // the one target's own row, ahead
    EXPECT_TRUE(r.player->ModeHandler().IsInSpecialAttack());
    EXPECT_EQ(r.player->InventoryManager()->CurrentWeapon(), 23);
    EXPECT_EQ(static_cast<CWeapon*>(r.player->CurrentWeapon())->m_SpecialAttack, 1);
    EXPECT_EQ(r.CameraMode(), CCorvaneCameraBehavior::MODE_GUN_FU);
    EXPECT_EQ(r.player->PlayerController().m_TargetingSystemType, 5);

    // The attack lasts while it has a target; the player then faces the aim.
    r.player->PlayerController().SetTargetingYaw(0.7f);
    r.Frames(10);
    EXPECT_EQ(r.player->StateId(), CPlayer::STATE_SPECIAL_ATTACK);
    r.player->SetCurrentTargets(nullptr, nullptr);
    r.Frames(1);
    EXPECT_EQ(r.player->StateId(), CPlayer::STATE_NORMAL);
    EXPECT_TRUE(r.player->StateHandler().SpecialAttackMachine().m_Targets.empty());
    EXPECT_EQ(r.player->InventoryManager()->CurrentWeapon(), 3);
    EXPECT_EQ(static_cast<CWeapon*>(r.player->CurrentWeapon())->m_SpecialAttack, 0);
    EXPECT_EQ(r.CameraMode(), CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL);
    EXPECT_EQ(r.player->PlayerController().m_TargetingSystemType, 1);
    radian3 turned;
    r.player->GetRotations(&turned);
    EXPECT_NEAR(turned.yaw, 0.7f, 1e-4f);
    EXPECT_NEAR(r.player->DesiredHeading().x, -std::sin(0.7f), 1e-4f);
    EXPECT_NEAR(r.player->DesiredHeading().z, -std::cos(0.7f), 1e-4f);
}

// With no power at all the attack starts on the first targeting advance.
TEST(PlayerStates, TargetingWithoutPowerStartsTheAttackAtOnce)
{
    PlayerStateRig r;
    r.player->SetState((int)CPlayer::STATE_SPECIAL_ATTACK_TARGET);
    EXPECT_EQ(r.player->StateId(), CPlayer::STATE_SPECIAL_ATTACK_TARGET);
    r.Frames(1);
    EXPECT_EQ(r.player->StateId(), CPlayer::STATE_SPECIAL_ATTACK);
    EXPECT_EQ(r.player->InventoryManager()->PowerLevel(), 0);
}

// The shooting gallery's extents come from four members, in radians.
TEST(PlayerStates, TJunctionSetsTheShootingGalleryFromItsFourMembers)
{
    PlayerStateRig r;
    r.player->CurrentProperties().m_TJunctionMaximumPitch = 30.0f;
    r.player->SetState((int)CPlayer::STATE_TJUNCTION);
    const CPlayerController& c = r.player->PlayerController();
    EXPECT_EQ(c.m_TargetingSystemType, 3);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[0], -20.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[1], 20.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[2], -20.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[3], 30.0f * 0.017453292f);
    EXPECT_EQ(r.CameraMode(), CCorvaneCameraBehavior::MODE_TJUNCTION);
    r.Frames(5);
    EXPECT_EQ(r.player->StateId(), CPlayer::STATE_TJUNCTION);
}

// The table itself: ten rows by id and by name, priority 100, no flags.
TEST(PlayerStates, TheTableNamesTenStates)
{
    PlayerStateRig r;
    const char*    names[] = {"Normal", "StateEvade",          "Wallhug",       "ShelfCover", "Hostage", "Cinematic",
                              "Goto",   "SpecialAttackTarget", "SpecialAttack", "TJunction"};
    for (int id = 1; id <= 10; id++)
    {
        const CActorModeInfo* row = r.player->StateInfo(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_STREQ(row->m_Name, names[id - 1]);
        EXPECT_EQ(r.player->State(names[id - 1]), id);
        EXPECT_EQ(row->m_Priority, 100);
        EXPECT_EQ(row->m_Flags, 0u);
    }
    EXPECT_EQ(r.player->StateInfo(11), nullptr);
}

// The goto measures from the player's centre: with arrival distance 0 it
// arrives only on the target itself; each arrival enters the arrival state,
// clears the reported flag and raises the arrival cause once.
TEST(PlayerStates, GotoHeadsForTheTargetAndArrivesOncePerArrival)
{
    CTestGame  game;
    ScopedGame installed{game};
    CLevel     level;
    auto*      player = new PlayerStateArrivals;
    CActor*    target = new CActor;
    level.AddActor(player, nullptr);
    level.AddActor(target, nullptr);
    target->SetPosition(vector3(3.0f, 0.0f, 4.0f));
    CPlayerStateHandler& handler = player->StateHandler();
    handler.SetGotoTarget(target);
    handler.SetArrivalDistance(0.0f);
    handler.SetArrivalState(CPlayer::STATE_TJUNCTION);
    handler.SetArrivalReported();
    player->SetState((int)CPlayer::STATE_GOTO);
    EXPECT_EQ(player->PlayerController().ControllerState(), -1);
    player->UpdateState(kPlayerStateDt);
    EXPECT_EQ(player->StateId(), CPlayer::STATE_GOTO);
    EXPECT_NEAR(player->DesiredHeading().x, 0.6f, 1e-5f);
    EXPECT_NEAR(player->DesiredHeading().z, 0.8f, 1e-5f);
    player->SetPosition(vector3(3.0f, 0.0f, 3.999f));
    player->UpdateState(kPlayerStateDt);
    EXPECT_EQ(player->StateId(), CPlayer::STATE_GOTO);
    EXPECT_EQ(player->m_Arrivals, 0);
    player->SetPosition(target->m_Position);
    player->UpdateState(kPlayerStateDt);
    EXPECT_EQ(player->StateId(), CPlayer::STATE_TJUNCTION);
    EXPECT_EQ(player->m_Arrivals, 1);
    EXPECT_EQ(handler.IsArrivalReported(), 0);
    EXPECT_EQ(player->PlayerController().ControllerState(), 0);
    player->UpdateState(kPlayerStateDt);
    EXPECT_EQ(player->m_Arrivals, 1);
}
