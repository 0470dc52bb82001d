// The pad's presses on a set-up arena player (fire and its delayed first
// shot, evade, the melee combo, weapon selection, the debug fly switch), the
// aiming bones' tables and the shooting gallery's angles.
#include "ArenaWorld.h"
#include "ai/AIBoneOverride.h"
#include "assembly/CorvaneGame.h"
#include "cameras/Camera.h"
#include "player/AimBoneAdjustment.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>

namespace
{
typedef CPlayerController PC;

struct ActionsWorld : ArenaWorld
{
    ActionsWorld() : ArenaWorld(WITHOUT_SCRIPT)
    {
        for (int skill : {2, 4, 6, 15, 16})
            histories.skills->Item(skill).SetValue(1);
        Frames(10);
    }
    PC& Controller() { return player->PlayerController(); }
};
} // namespace

TEST(PlayerActions, AFireTapRaisesTheArmsAndTheShotWaitsOnTheDelay)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.Controller();
    w.player->SetArmsInFiringPosition(0);
    c.HandleFirePress(0.0f, 1.0f);
    EXPECT_EQ(w.player->m_armsInFiringPosition, 1);
    EXPECT_FLOAT_EQ(c.m_DelayedFire, 0.12f);
    // Presses and holds while the countdown runs are ignored.
    c.HandleFirePress(0.0f, 1.0f);
    c.HandleFireHold(0.05f, 1.0f);
    EXPECT_FLOAT_EQ(c.m_DelayedFire, 0.12f);
    // A release during the countdown leaves the arms-down timer alone.
    c.HandleFireRelease(0.05f);
    EXPECT_FALSE(c.m_ArmsDownTimer.m_Running);
}

// The controller's clocks run once a game frame: the delayed first shot
// comes due after 0.12 s of frames, and the time since the last evade grows
// by the frames' time.
TEST(PlayerActions, TheControllersClocksRunOnceAFrame)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.Controller();
    w.player->SetArmsInFiringPosition(0);
    c.HandleFirePress(0.0f, 1.0f);
    ASSERT_FLOAT_EQ(c.m_DelayedFire, 0.12f);
    c.m_TimeSinceEvade = 0.0f; // as an evade leaves it
    w.Frames(7);               // 0.117 s
    EXPECT_NEAR(c.m_DelayedFire, 0.12f - 7 * ArenaWorld::dt, 1e-5f);
    EXPECT_NEAR(c.TimeSinceEvade(), 7 * ArenaWorld::dt, 1e-5f);
    w.Frames(1);
    EXPECT_EQ(c.m_DelayedFire, 0.0f);
}

// A reload of a gun that is not a shotgun only notes the attempt, on this
// controller alone.
TEST(PlayerActions, AFireAttemptDuringAReloadOnlySetsThatControllersFlag)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    ASSERT_NE(w.second, nullptr);
    w.player->SetArmsInFiringPosition(0);
    w.player->SetMode(CPlayer::MODE_IDLE_RELOAD_RL);
    ASSERT_TRUE(w.player->IsReloading());
    w.Controller().HandleFirePress(0.0f, 1.0f);
    EXPECT_EQ(w.Controller().m_bWasReloading, 1);
    EXPECT_EQ(w.player->m_armsInFiringPosition, 0);
    EXPECT_EQ(w.second->PlayerController().m_bWasReloading, 0);
}

TEST(PlayerActions, EvadeWaitsForItsRecoveryTimeAndDucksFromADuck)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.Controller();
    w.player->SetMovementType(CPlayer::MOVEMENT_STANDING);
    c.HandleEvadePress(0.0f, 1.0f); // the first evade at once
    EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_EVADING);
    EXPECT_EQ(c.TimeSinceEvade(), 0.0f);
    w.player->SetMovementType(CPlayer::MOVEMENT_DUCKING);
    c.HandleEvadePress(0.0f, 1.0f); // within "ERT": refused
    EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_DUCKING);
    c.m_TimeSinceEvade = w.player->CurrentProperties().Get(CPlayerProperties::ERT) + 0.01f;
    c.HandleEvadePress(0.0f, 1.0f);
    EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_EVADING_FROM_DUCK);
}

// Four quick presses count three; a gap of 0.25 s outside a melee mode starts over.
TEST(PlayerActions, TheMeleeComboCountsToThreeAndStartsOverAfterAGap)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.Controller();
    for (int i = 0; i < 4; ++i)
        c.HandleMeleeAttackPress(0.0f, 1.0f);
    EXPECT_EQ(c.MeleePresses(), 3);
    EXPECT_EQ(w.player->CurrentModeId(), 10508);
    w.player->SetMode(CPlayer::MODE_IDLE_ONE_PISTOL);
    c.HandleMeleeAttackHold(0.1f, 1.0f);
    c.HandleMeleeAttackRest(0.15f);
    c.HandleMeleeAttackPress(0.0f, 1.0f);
    EXPECT_EQ(c.MeleePresses(), 1);
}

TEST(PlayerActions, WeaponSelectionNeverOffersTheMeleeWeapon)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    CCorvaneGame                corvane;
    ScopedGlobal<CCorvaneGame*> installed(g_CorvaneGame, &corvane);
    CInventoryManager*          inventory = w.player->InventoryManager();
    // Held: the pistol and the melee weapon only (not the arena's pickup's
    // second pistol).
    for (int type : {2, 16, 21})
        w.histories.weapons->Item(type).SetValue(0);
    w.histories.weapons->Item(1).SetValue(1);
    inventory->SetCurrentWeapon(1);
    EXPECT_EQ(w.Controller().NextWeaponType(1), 1); // nothing else qualifies
    corvane.m_AllWeapons       = 1;
    inventory->m_currentWeapon = 23;
    EXPECT_EQ(w.Controller().NextWeaponType(0), 1);
    inventory->m_currentWeapon = 1;
    EXPECT_EQ(w.Controller().NextWeaponType(1), 23);
    // A current type outside 1-24 still ends.
    inventory->m_currentWeapon = 0;
    corvane.m_AllWeapons       = 0;
    EXPECT_EQ(w.Controller().NextWeaponType(0), 1);
}

TEST(PlayerActions, HoldingL1AndR1HalfASecondEntersDebugFlyAndAPressLeavesIt)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.Controller();
    c.HandleDebugFlyHold(0.4f, 1.0f);
    EXPECT_NE(w.player->CurrentModeId(), CPlayer::MODE_DEBUGFLY);
    c.HandleDebugFlyHold(0.5f, 1.0f);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_DEBUGFLY);
    EXPECT_EQ(c.ControllerState(), PC::CONTROLLER_FREE);
    c.HandleDebugFlyPress(0.0f, 1.0f);
    EXPECT_NE(w.player->CurrentModeId(), CPlayer::MODE_DEBUGFLY);
    EXPECT_EQ(c.ControllerState(), PC::CONTROLLER_NORMAL);
}

// ---- Aim bones ----------------------------------------------------------------------

TEST(AimBones, TheTablesGiveMinusTTimesTheNegativeValueOrTTimesThePositive)
{
    typedef CBoneOverrideCalculator C;
    const float                     deg = 0.017453292f;
    const struct
    {
        int           bone;
        C::PoseType   pose;
        C::AdjustType type;
        float         t, want;
    } cases[] = {
        {2, C::POSE_NORMAL_ONE_PISTOL, C::ADJUST_YAW, 1.0f, 30.0f * deg},
        {2, C::POSE_NORMAL_ONE_PISTOL, C::ADJUST_YAW, -1.0f, -23.5f * deg},
        {2, C::POSE_NORMAL_ONE_PISTOL, C::ADJUST_YAW, 0.0f, 0.0f},
        {4, C::POSE_SHELF_FIRE_ONE_PISTOL, C::ADJUST_YAW, -0.5f, 0.5f * -40.25f * deg},
        {16, C::POSE_NORMAL_RIFLE, C::ADJUST_PITCH, 1.0f, 0.0f}, // rifles move bone 2 only
        {17, C::POSE_BLIND_FIRE_LEFT, C::ADJUST_PITCH, 0.5f, 0.5f * -20.0f * deg},
        {8, C::POSE_BLIND_FIRE_RIGHT_RIFLE, C::ADJUST_YAW, 1.0f, 20.0f * deg},
        {2, C::PoseType(11), C::ADJUST_YAW, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(C::CalculateAdjustForBone(c.bone, c.pose, c.type, c.t), c.want, 1e-6f) << c.bone << " " << c.pose;
}

// A target 45 degrees or more to the side gives the full value; ahead gives
// nothing; with the arms down the overrides ease back to 0.
TEST(AimBones, TheArmsTurnTowardTheTargetOnlyInFiringPosition)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer&         p     = *w.player;
    CAIBoneOverride* spine = p.GetBoneOverride(2);
    ASSERT_NE(spine, nullptr);
    EXPECT_EQ(spine->m_Mode, CAIBoneOverride::BO_ADJUST_ANGLES);
    EXPECT_FLOAT_EQ(spine->m_BlendRate, 0.35f);
    EXPECT_FLOAT_EQ(p.GetBoneOverride(7)->m_BlendRate, 0.45f);
    p.SetArmsInFiringPosition(1);
    const vector3 ahead = p.m_Position + p.ForwardInWorld() * 10.0f;
    p.UpdateArmPositions(0.0f, ahead, CWeapon::GRIP_ONE_PISTOL);
    EXPECT_NEAR(spine->m_TargetAngles.y, 0.0f, 1e-4f);
    const vector3 side = p.m_Position + p.ForwardInWorld() * 1.0f + p.RightwardInWorld() * 5.0f;
    p.UpdateArmPositions(0.0f, side, CWeapon::GRIP_ONE_PISTOL);
    const float full = std::fabs(spine->m_TargetAngles.y);
    EXPECT_TRUE(std::fabs(full - 30.0f * 0.017453292f) < 1e-4f || std::fabs(full - 23.5f * 0.017453292f) < 1e-4f);
    p.SetArmsInFiringPosition(0);
    p.UpdateArmPositions(0.0f, side, CWeapon::GRIP_ONE_PISTOL);
    EXPECT_EQ(spine->m_TargetAngles, vector3(0.0f, 0.0f, 0.0f));
}

// ---- Shooting gallery --------------------------------------------------------------------

// A point at the camera has yaw 0; the arcsine never sees an argument past 1.
TEST(ShootingGallery, AnglesOfAPointAtTheCameraAreZeroAndRounded)
{
    CCamera camera;
    camera.SetPosition(vector3(1.0f, 2.0f, 3.0f));
    float yaw = 9.0f, pitch = 9.0f;
    PC::GalleryAngles(camera, vector3(1.0f, 2.0f, 3.0f), yaw, pitch);
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(pitch, 0.0f);
    PC::GalleryAngles(camera, vector3(1.0f, 2.0f, 3.0f) + vector3(-1.0f, 0.0f, -1.0f), yaw, pitch);
    EXPECT_NEAR(yaw, 0.785f, 1e-6f);
    EXPECT_FALSE(std::isnan(yaw));
}

// From standing with no stick the evade enters "Evade.Forward.One.Pistol" and,
// when its animation ends, the ducked idle.
TEST(PlayerActions, AnEvadeFromStandingEndsInTheDuckedIdle)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    w.Controller().HandleEvadePress(0.0f, 1.0f);
    w.Frames(5);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_EVADE_FORWARD_ONE_PISTOL);
    w.player->HandleEndOfAnimation(); // the figure is left out: its animation never ends by itself
    w.Frames(2);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_DUCK_IDLE_ONE_PISTOL);
    EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_DUCKING);
}

namespace
{
// Notes the causes it is told of and who told them.
class CauseRecorder : public CActor
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        m_Causes.push_back({cause, other});
        CActor::HandleCause(cause, other, data);
    }
    std::vector<std::pair<short, CActor*>> m_Causes;
};
} // namespace

// Releasing Circle ends a held slam; any other mode is left alone.
TEST(PlayerActions, ReleasingCircleEndsAHeldSlam)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    const int cases[][2] = {{10289, 10290}, {10288, 10284}, {10310, 10311}, {10309, 10305}, {10000, 10000}};
    for (const auto& c : cases)
    {
        w.player->SetMode(c[0]);
        ASSERT_EQ(w.player->CurrentModeId(), c[0]);
        w.Controller().HandleActionRelease(0.5f);
        EXPECT_EQ(w.player->CurrentModeId(), c[1]) << c[0];
    }
}

// "FPHT" after the last release: a blind fire goes back to its corner look,
// a shelf blind fire to the ducked wall hug (whose entry lowers the arms),
// anything else lowers the arms.
TEST(PlayerActions, TheArmsDownTimerLeavesBlindFireOrLowersTheArms)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    PC&       c          = w.Controller();
    const int cases[][3] = {{10239, 10230, 1}, {10244, 10229, 1}, {10250, 10235, 1}, {10259, 10269, 0}};
    for (const auto& k : cases)
    {
        w.player->SetMode(k[0]);
        w.player->SetArmsInFiringPosition(1);
        c.HandleTimeExpired(c.m_ArmsDownTimer);
        EXPECT_EQ(w.player->CurrentModeId(), k[1]) << k[0];
        EXPECT_EQ(w.player->m_armsInFiringPosition, k[2]) << k[0];
    }
    w.player->SetMode(CPlayer::MODE_IDLE_ONE_PISTOL);
    c.HandleTimeExpired(c.m_ArmsDownTimer);
    EXPECT_EQ(w.player->m_armsInFiringPosition, 0);
    // The release restarts the timer from nothing; it runs out "FPHT" later.
    c.m_ArmsDownTimer.m_Elapsed = 0.3f;
    w.player->SetArmsInFiringPosition(1);
    c.HandleFireRelease(0.1f);
    EXPECT_EQ(c.m_ArmsDownTimer.m_Elapsed, 0.0f);
    EXPECT_TRUE(c.m_ArmsDownTimer.m_Running);
}

// An opponent offering a counter takes Square: with the skill it is
// countered, without it nothing happens, never an evade.
TEST(PlayerActions, ACounterOfferTakesSquareBeforeTheEvade)
{
    for (const bool skill : {true, false})
    {
        ActionsWorld w;
        ASSERT_EQ(w.problems, "");
        w.histories.skills->Item(3).SetValue(skill ? 1 : 0);
        CActor* enemy = w.level.CreateActor("Badguy");
        ASSERT_NE(enemy, nullptr);
        w.level.SpawnActor(enemy, nullptr);
        w.player->SetMovementType(CPlayer::MOVEMENT_STANDING);
        w.player->HandleCounterOpportunity(enemy, 1.0f, "Counter.A", "Countered.A", 0);
        w.Controller().HandleEvadePress(0.0f, 1.0f);
        EXPECT_EQ(w.player->MovementType(), CPlayer::MOVEMENT_STANDING) << skill;
        EXPECT_EQ(w.player->m_counterVictim.get(), skill ? enemy : nullptr);
    }
}

// With the action button enabled Circle only raises cause 53 on the action target.
TEST(PlayerActions, TheActionButtonRaisesThePlayerActionOnItsTarget)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    CauseRecorder* target = new CauseRecorder;
    w.level.AddActor(target, nullptr);
    w.player->SetActionTarget(target);
    w.Controller().SetActionButtonEnabled(1);
    const int state = w.player->State();
    w.Controller().HandleActionPress(0.0f, 1.0f);
    ASSERT_EQ(target->m_Causes.size(), 1u);
    EXPECT_EQ(target->m_Causes[0].first, 53);
    EXPECT_EQ(target->m_Causes[0].second, w.player);
    EXPECT_EQ(w.player->State(), state);
}

// "L1": a short press and release is a snap shot (which keeps the mode here);
// a quarter-second hold enters the special attack's targeting, its release
// the special attack; in targeting, fire picks the primary target.
TEST(PlayerActions, HoldingL1EntersTargetingAndFirePicksTargets)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.Controller();
    w.histories.inventory->Item(CInventoryManager::ITEM_POWER).SetValue(40);
    c.HandleSpecialAttackHold(0.2f, 1.0f);
    c.HandleSpecialAttackRelease(0.2f);
    EXPECT_EQ(w.player->State(), CPlayer::STATE_NORMAL);
    c.HandleSpecialAttackHold(0.25f, 1.0f);
    EXPECT_EQ(w.player->State(), CPlayer::STATE_SPECIAL_ATTACK_TARGET);
    EXPECT_EQ(c.TargetingSystem(), 4);
    CActor* a = new CActor;
    w.level.AddActor(a, nullptr);
    w.player->SetCurrentTargets(a, nullptr);
    c.HandleFirePress(0.0f, 1.0f);
    c.HandleFirePress(0.0f, 1.0f);
    ASSERT_EQ(w.player->StateHandler().SpecialAttackMachine().m_Targets.size(), 2u);
    EXPECT_EQ(w.player->StateHandler().SpecialAttackMachine().m_Targets[0].get(), a);
    c.HandleSpecialAttackRelease(0.6f);
    EXPECT_EQ(w.player->State(), CPlayer::STATE_SPECIAL_ATTACK);
}

// The first gallery frame after a reset ignores the stick and places the
// crosshair from the reset values; a far stick then stops at the extents.
TEST(ShootingGallery, TheCrosshairStartsFromTheResetAndStopsAtTheExtents)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.Controller();
    c.SetShootingGalleryExtents(-0.2f, 0.2f, -0.1f, 0.3f);
    c.ResetTargetingValues();
    c.SetTargetingSystemType(3);
    c.m_RightStickX = 1.0f;
    c.m_RightStickY = 1.0f;
    c.UpdateTargetingSystemShootingGallery(w.player->Camera(), 1.0f);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryCrosshairYaw, 0.0f);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryCrosshairPitch, 0.0f);
    EXPECT_EQ(c.m_ShootingGalleryReset, 0);
    c.m_ShootingGalleryMaxSpeed = 10.0f;
    c.UpdateTargetingSystemShootingGallery(w.player->Camera(), 1.0f);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryCrosshairYaw, -0.2f);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryCrosshairPitch, -0.1f);
}

// At a corner the aim is mirrored by pi: a target straight behind counts as
// ahead. Blind fire bends only the gun arm, except with the rocket
// launcher, which keeps the normal one-pistol pose.
TEST(AimBones, CornersMirrorTheAimAndTheRocketLauncherBlindFiresInPoseZero)
{
    ActionsWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer&         p     = *w.player;
    CAIBoneOverride* spine = p.GetBoneOverride(2);
    ASSERT_NE(spine, nullptr);
    p.SetMode(CPlayer::MODE_WALL_HUG_BF_TO_CL_LEFT_ONE_PISTOL); // at a corner
    p.SetArmsInFiringPosition(1);
    p.UpdateArmPositions(0.0f, p.m_Position - p.ForwardInWorld() * 10.0f, CWeapon::GRIP_ONE_PISTOL);
    EXPECT_NEAR(spine->m_TargetAngles.y, 0.0f, 1e-4f);

    // Behind and well to one side: 45 degrees or more off once mirrored.
    const vector3 aside = p.m_Position - p.ForwardInWorld() * 1.0f + p.RightwardInWorld() * 5.0f;
    p.SetMode(CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_ONE_PISTOL);
    p.UpdateArmPositions(0.0f, aside, CWeapon::GRIP_TWO_PISTOLS);
    EXPECT_EQ(spine->m_TargetAngles.y, 0.0f);
    p.UpdateArmPositions(0.0f, aside, CWeapon::GRIP_ROCKET_LAUNCHER);
    const float full = std::fabs(spine->m_TargetAngles.y);
    EXPECT_TRUE(std::fabs(full - 30.0f * 0.017453292f) < 1e-4f || std::fabs(full - 23.5f * 0.017453292f) < 1e-4f)
        << full;
}
