/*
 * Supplies the enter, advance and exit functions of the player's states through one static table.
 * The functions are static and receive the actor, so whatever must outlast a frame is kept in the
 * player's own handler object. Targeting drains power and leads into the special attack, which
 * falls back to Normal when its target is gone. A cinematic also returns through Normal, which
 * passes the player on to the state held before it. Weapons borrowed by a state are saved on
 * entry, so the order of saving, switching and restoring matters.
 */
#include "player/PlayerStateHandler.h"

#include "actors/ActorTypeInfo.h"
#include "ai/AIBoneOverride.h"
#include "ai/HostageAI.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/CollisionPart.h"
#include "collision/physics/GroundStepper.h"
#include "game/level/Level.h"
#include "game/level/LevelProperties.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"

#include <cmath>

namespace
{
constexpr int   kHeadBone        = 4;
constexpr int   kLookHotPoint    = 3;
constexpr float kHeadLimit       = 1.0471976f; // 60 degrees
constexpr int   kHostageTypeBit  = 32;
// Squared, so the hostage must be within 2 units.
constexpr float kHostageReach2   = 4.0f;
constexpr float kDegreesToRadian = 0.017453292f;
constexpr int   kSW99            = 1;
constexpr int   kRage            = 23;

// The cast is unchecked: the table may only be run for actors that are CPlayer objects.
CPlayer& PlayerOf(CActor& actor) { return static_cast<CPlayer&>(actor); }

void SetCameraMode(CPlayer& player, int mode)
{
    if (CCorvaneCameraBehavior* behavior = player.CorvaneCameraBehavior())
        behavior->SetMode(mode);
}

// A player without collision parts keeps its shape.
void SetFirstCollisionPart(CPlayer& player, const vector3& offset, float radius)
{
    CCollisionGeometry* geometry = player.m_pCollisionGeometry;
    if (!geometry || geometry->m_Parts.empty() || !geometry->m_Parts.front())
        return;
    CCollisionPart* part    = geometry->m_Parts.front();
    part->m_Info.m_Position = offset;
    part->SetRadius(radius);
    // The part has moved and changed size, so the sphere kept for the whole geometry no longer
    // fits and is marked stale.
    geometry->m_SphereIsCurrent = 0;
}

// The look origin: hot point 3 when the type has one.
vector3 LookOrigin(const CPlayer& player)
{
    const CActorTypeInfo* type = player.m_pTypeInfo;
    if (type && type->m_pHotPoints && type->m_pHotPoints->Count() > kLookHotPoint)
    {
        matrix4 m;
        player.GetHotPoint(kLookHotPoint, m);
        return m.GetTranslation();
    }
    return player.CentreHeight();
}
} // namespace

// A null entry means the state has no function for that step, as with StateEvade and ShelfCover.
// The array size follows STATE_COUNT, so a new row needs that constant raised as well, and the
// zero row must stay last.
const std::array<CActorModeInfo, CPlayerStateHandler::STATE_COUNT + 1> CPlayerStateHandler::m_stateTable = {{
    {CPlayer::STATE_NORMAL, "Normal", &EnterNormalState, &AdvanceNormalState, nullptr, 100, 0, nullptr},
    {CPlayer::STATE_EVADE, "StateEvade", nullptr, nullptr, nullptr, 100, 0, nullptr},
    {CPlayer::STATE_WALLHUG, "Wallhug", &EnterWallHugState, nullptr, &ExitWallHugState, 100, 0, nullptr},
    {CPlayer::STATE_SHELF_COVER, "ShelfCover", nullptr, nullptr, nullptr, 100, 0, nullptr},
    {CPlayer::STATE_HOSTAGE, "Hostage", &EnterHostageState, &AdvanceHostageState, &ExitHostageState, 100, 0, nullptr},
    {CPlayer::STATE_CINEMATIC, "Cinematic", &EnterCinematicState, nullptr, &ExitCinematicState, 100, 0, nullptr},
    {CPlayer::STATE_GOTO, "Goto", &EnterGotoState, &AdvanceGotoState, &ExitGotoState, 100, 0, nullptr},
    {CPlayer::STATE_SPECIAL_ATTACK_TARGET, "SpecialAttackTarget", &EnterSpecialAttackTargetState,
     &AdvanceSpecialAttackTargetState, &ExitSpecialAttackTargetState, 100, 0, nullptr},
    {CPlayer::STATE_SPECIAL_ATTACK, "SpecialAttack", &EnterSpecialAttackState, &AdvanceSpecialAttackState,
     &ExitSpecialAttackState, 100, 0, nullptr},
    {CPlayer::STATE_TJUNCTION, "TJunction", &EnterTJunctionState, nullptr, nullptr, 100, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
}};

void CPlayerStateHandler::SetPlayer(CPlayer* player) { m_player = player; }

// The pointer is stored as a CActor, and SetPlayer's parameter type is what makes this downcast
// valid.
CPlayer* CPlayerStateHandler::Player() const { return static_cast<CPlayer*>(m_player.get()); }

int CPlayer::WeaponGrip() const
{
    const CWeapon* weapon = ActorAs<CWeapon>(CurrentWeapon());
    // No weapon and the first grip both give 0, so CinematicIdleMode picks the one-pistol idle for
    // an unarmed player.
    return weapon ? weapon->Grip() : 0;
}

// ---- Normal ---------------------------------------------------------------------

void CPlayerStateHandler::EnterNormalState(CActor& actor)
{
    CPlayer&             player   = PlayerOf(actor);
    CPlayerStateHandler& handler  = player.StateHandler();
    const int            previous = player.PreviousStateId();
    // After a cinematic, Normal is only a stop on the way: a player who was hugging a wall goes on
    // to Wallhug, and the return skips the set-up below. Cinematic and Goto are excluded so that
    // the player is not sent back into either.
    if (previous == CPlayer::STATE_CINEMATIC && handler.m_stateBeforeCinematic != CPlayer::STATE_CINEMATIC &&
        handler.m_stateBeforeCinematic != CPlayer::STATE_GOTO)
    {
        player.SetState(handler.m_stateBeforeCinematic);
        return;
    }
    CPlayerController& controller = player.PlayerController();
    // During shelf fire the targeting system stays as it is.
    if (!player.m_bShelfFire)
    {
        controller.SetTargetingSystemType(1);
        // Coming from a special attack or a hostage, the player keeps the current aim instead of
        // having it reset.
        if (previous != CPlayer::STATE_SPECIAL_ATTACK && previous != CPlayer::STATE_HOSTAGE)
            controller.ResetTargetingValues();
    }
    // Zero means that no weapon is waiting. Clearing the field after the switch makes sure it is
    // handed back once only.
    if (previous == CPlayer::STATE_HOSTAGE && handler.m_weaponBeforeHostage)
    {
        player.InventoryManager()->SetCurrentWeapon(handler.m_weaponBeforeHostage);
        handler.m_weaponBeforeHostage = 0;
    }
    SetCameraMode(player, CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL);
}

// The head follows the aim while the arms are down.
void CPlayerStateHandler::AdvanceNormalState(CActor& actor, float)
{
    CPlayer&                 player     = PlayerOf(actor);
    const CPlayerController& controller = player.PlayerController();
    // The point aimed at: from the look origin along the target vector, as far as the targeting
    // range.
    const vector3            look       = LookOrigin(player) + controller.TargetVector() * controller.TargetingRange();
    // Beyond 60 degrees the head stops at its limit; an aim 90 degrees to the side still turns it
    // by 60.
    const float              yaw        = x_Clamp(player.YawTo(look), -kHeadLimit, kHeadLimit);
    const float              pitch      = x_Clamp(player.PitchTo(look), -kHeadLimit, kHeadLimit);
    if (player.ArmsInFiringPosition())
        return;
    // The head turns only while the player stands or moves forward. On this return, as on the one
    // above, the override keeps the angles it last received. The call may also update the cached
    // movement class.
    if (player.CurrentPlayerMovement() != CPlayer::MOVEMENT_FORWARD &&
        player.MovementType() != CPlayer::MOVEMENT_STANDING)
        return;
    if (CAIBoneOverride* head = player.GetBoneOverride(kHeadBone))
    {
        head->m_Active       = 1;
        head->m_TargetAngles = vector3(pitch, yaw, 0.0f);
    }
}

// ---- Wallhug --------------------------------------------------------------------

void CPlayerStateHandler::EnterWallHugState(CActor& actor)
{
    CPlayer& player = PlayerOf(actor);
    // Ground stepping is off for as long as the hug lasts; ExitWallHugState turns it on again. A
    // player may have no stepper.
    if (CGroundStepper* stepper = CGroundStepper::Find(player))
        stepper->m_Stepping = 0;
    player.ModeHandler().InvalidateCorridorInfo();
}

void CPlayerStateHandler::ExitWallHugState(CActor& actor)
{
    CPlayer& player = PlayerOf(actor);
    if (CGroundStepper* stepper = CGroundStepper::Find(player))
        stepper->m_Stepping = 1;
    // Switches the icons on regardless of how they stood before the hug.
    if (CPlayerHUD* hud = player.HUD())
        hud->SetTargetingIconsEnabled(1);
}

// ---- Hostage --------------------------------------------------------------------

void CPlayerStateHandler::EnterHostageState(CActor& actor)
{
    CPlayer& player = PlayerOf(actor);
    // The player can arrive here already holding someone, for instance when Normal passes them
    // back after a cinematic. Going on would look for a second hostage and overwrite the saved
    // weapon with kSW99.
    if (player.CurrentHostage())
    {
        SetCameraMode(player, CCorvaneCameraBehavior::MODE_NORMAL);
        return;
    }
    // The last argument is 0, so the closest candidate counts even when it is out of the camera's
    // sight.
    CHostageAI* hostage = ActorAs<CHostageAI>(player.FindClosestActorForType(kHostageTypeBit, kHostageReach2, 0));
    // With nobody to take, the player plays the miss and goes back to the state they came from.
    // Nothing has been saved or switched yet, so there is nothing to undo.
    if (!hostage || !hostage->CanBeTakenHostage(player))
    {
        player.SetMode(CPlayer::MODE_HOSTAGE_MISS_HOSTAGE);
        player.SetState(player.PreviousStateId());
        SetCameraMode(player, CCorvaneCameraBehavior::MODE_NORMAL);
        return;
    }
    CPlayerStateHandler& handler = player.StateHandler();
    player.SetCurrentHostage(hostage);
    player.SetMode(hostage->IsBigHostage() ? CPlayer::MODE_HOSTAGE_LARGE_TAKE_HOSTAGE
                                           : CPlayer::MODE_HOSTAGE_TAKE_HOSTAGE);
    // Must be read before the next line, or kSW99 itself would be saved. EnterNormalState gives
    // the weapon back when it is entered from Hostage.
    handler.m_weaponBeforeHostage = player.InventoryManager()->CurrentWeapon();
    player.InventoryManager()->SetCurrentWeapon(kSW99);
    hostage->TakeHostage(&player);
    player.SetMovementType(CPlayer::MOVEMENT_STANDING);
    // The first part grows from radius 0.2915 to 0.402 and shifts 0.223 towards -z, the forward
    // side; ExitHostageState restores the usual shape.
    SetFirstCollisionPart(player, vector3(0.0f, -0.655f, -0.223f), 0.402f);
    player.SetActionTarget(nullptr);
    if (CPlayerHUD* hud = player.HUD())
        hud->ShowActionIndicator(0);
    player.PlayerController().SetActionButtonEnabled(0);
    player.ModeHandler().InvalidateCorridorInfo();
    // Reuses Normal's targeting set-up. The previous state is not Hostage at this point, so the
    // weapon just saved is not handed back.
    EnterNormalState(player);
    // EnterNormalState ends by asking for the transition camera, so the normal mode has to be set
    // after it.
    SetCameraMode(player, CCorvaneCameraBehavior::MODE_NORMAL);
}

void CPlayerStateHandler::AdvanceHostageState(CActor& actor, float dt)
{
    CPlayer& player = PlayerOf(actor);
    // There is no return here, so the head still follows the aim in the frame in which the hostage
    // is lost.
    if (!player.CurrentHostage())
        player.SetState(CPlayer::STATE_NORMAL);
    AdvanceNormalState(player, dt);
}

void CPlayerStateHandler::ExitHostageState(CActor& actor)
{
    SetFirstCollisionPart(PlayerOf(actor), vector3(0.0f, -0.767f, 0.0f), 0.2915f);
}

// ---- Cinematic ------------------------------------------------------------------

int CPlayerStateHandler::CinematicIdleMode(int previousState, int movementType, int grip)
{
    // The modes of one posture are numbered in grip order, so grip 2 is the one-pistol mode plus
    // 2. These modes must stay consecutive.
    if (previousState == CPlayer::STATE_WALLHUG)
        return grip >= 0 && grip <= 2 ? CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL + grip : 0;
    if (movementType == CPlayer::MOVEMENT_DUCKING || movementType == CPlayer::MOVEMENT_EVADING ||
        movementType == CPlayer::MOVEMENT_EVADING_FROM_DUCK)
        return grip >= 0 && grip <= 2 ? CPlayer::MODE_DUCK_IDLE_ONE_PISTOL + grip : 0;
    // Only the standing idles have a fourth grip; grip 3 gives 0 when hugging or ducking.
    return grip >= 0 && grip <= 3 ? CPlayer::MODE_IDLE_ONE_PISTOL + grip : 0;
}

void CPlayerStateHandler::EnterCinematicState(CActor& actor)
{
    CPlayer& player                              = PlayerOf(actor);
    // EnterNormalState reads this afterwards to decide where the player continues.
    player.StateHandler().m_stateBeforeCinematic = player.PreviousStateId();
    const int mode = CinematicIdleMode(player.PreviousStateId(), player.MovementType(), player.WeaponGrip());
    player.PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
    player.SetMode(mode);
    player.SetArmsInFiringPosition(0);
    player.Hold(-1.0f);
}

// Undoes the entry: control comes back, Release answers the Hold, and mode 0 ends the idle.
void CPlayerStateHandler::ExitCinematicState(CActor& actor)
{
    CPlayer& player = PlayerOf(actor);
    player.PlayerController().SetControllerState(CPlayerController::CONTROLLER_NORMAL);
    player.Release();
    player.SetMode(0);
}

// ---- Goto -----------------------------------------------------------------------

void CPlayerStateHandler::EnterGotoState(CActor& actor)
{
    CPlayer& player = PlayerOf(actor);
    // Input stays off until ExitGotoState, so that only the heading set below moves the player.
    player.PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
    player.SetArmsInFiringPosition(0);
}

void CPlayerStateHandler::AdvanceGotoState(CActor& actor, float)
{
    CPlayer&             player  = PlayerOf(actor);
    CPlayerStateHandler& handler = player.StateHandler();
    const CActor*        target  = handler.GotoTarget();
    // Without a target, such as one that has vanished on the way, the walk ends in Normal and no
    // arrival is reported.
    if (!target)
    {
        player.SetState(CPlayer::STATE_NORMAL);
        return;
    }
    vector3 d = target->m_Position - player.CentreHeight();
    // Both sides are squared: an arrival distance of 1.5 compares against 2.25. Height counts too,
    // as the vector runs from the player's centre height.
    if (d.LengthSquared() <= handler.m_arrivalDistance * handler.m_arrivalDistance)
    {
        // The player is already in the arrival state and the flag is clear before the cause goes
        // out, so whatever reacts to it sees a fresh arrival and may change the state again.
        player.SetState(handler.m_arrivalState);
        handler.m_bArrivalReported = 0;
        player.HandleCause(CAUSE_ARRIVED, &player, nullptr);
        return;
    }
    // A tiny offset is enlarged before normalising: a length of 0.0001 becomes 100. An offset of
    // exactly zero stays zero and skips the division by its length.
    if (d.LengthSquared() < 1e-7f)
        d *= 1e6f;
    if (d.LengthSquared() >= 1e-7f)
        d.Normalize();
    // The mode handler walks the player along it.
    player.SetDesiredHeading(d);
}

void CPlayerStateHandler::ExitGotoState(CActor& actor)
{
    PlayerOf(actor).PlayerController().SetControllerState(CPlayerController::CONTROLLER_NORMAL);
}

// ---- Special attack targeting -------------------------------------------------------

void CPlayerStateHandler::EnterSpecialAttackTargetState(CActor& actor)
{
    CPlayer& player                        = PlayerOf(actor);
    // Time left over from an earlier targeting must not shorten the first period.
    player.StateHandler().m_powerDrainTime = 0.0f;
    if (player.m_pLevel)
        player.m_pLevel->ActivateTimeWarp(CLevelTimeWarp(-1.0f, 1.0f, 0.0f));
    player.PlayerController().SetTargetingSystemType(4);
}

void CPlayerStateHandler::AdvanceSpecialAttackTargetState(CActor& actor, float dt)
{
    CPlayer&             player  = PlayerOf(actor);
    CPlayerStateHandler& handler = player.StateHandler();
    CInventoryManager&   stock   = *player.InventoryManager();
    // A frame with zero time still counts as a sixtieth of a second, so power keeps draining while
    // time stands still.
    handler.m_powerDrainTime += dt == 0.0f ? 1.0f / 60.0f : dt;
    // The property is in hundredths of a second per power point: 25 means a point every 0.25
    // seconds, about 15 frames at 60 per second.
    const float period = player.CurrentProperties().m_GunFuTargetingDrain / 100.0f;
    if (handler.m_powerDrainTime >= period)
    {
        // Subtracting keeps the remainder, so 0.26 against a period of 0.25 carries 0.01 over. One
        // call takes at most one point, however long the frame.
        handler.m_powerDrainTime -= period;
        stock.IncrementPowerLevel(-1);
    }
    // Tested every frame, not just after a drain, so entering without any power starts the attack
    // at the first advance.
    if (stock.PowerLevel() == 0)
        player.SetState(CPlayer::STATE_SPECIAL_ATTACK);
}

void CPlayerStateHandler::ExitSpecialAttackTargetState(CActor& actor)
{
    CPlayer& player = PlayerOf(actor);
    if (player.m_pLevel)
        player.m_pLevel->ActivateTimeWarp(CLevelTimeWarp(0.1f, 1.0f, 1.0f));
}

// ---- Special attack -------------------------------------------------------------

void CPlayerStateHandler::EnterSpecialAttackState(CActor& actor)
{
    CPlayer& player = PlayerOf(actor);
    player.ModeHandler().SetSpecialAttack();
    // Saved before the switch below, for ExitSpecialAttackState to restore.
    player.StateHandler().m_weaponBeforeSpecialAttack = player.InventoryManager()->CurrentWeapon();
    player.InventoryManager()->SetCurrentWeapon(kRage);
    // This must follow the switch, since the flag belongs on the weapon now in hand.
    if (CWeapon* weapon = ActorAs<CWeapon>(player.CurrentWeapon()))
        weapon->SetSpecialAttack(1);
    SetCameraMode(player, CCorvaneCameraBehavior::MODE_GUN_FU);
    player.PlayerController().SetTargetingSystemType(5);
}

void CPlayerStateHandler::AdvanceSpecialAttackState(CActor& actor, float)
{
    CPlayer& player    = PlayerOf(actor);
    CActor*  primary   = nullptr;
    CActor*  secondary = nullptr;
    player.GetCurrentTargets(primary, secondary);
    // Only the primary target keeps the attack going; a secondary one alone does not.
    if (!primary)
        player.SetState(CPlayer::STATE_NORMAL);
}

void CPlayerStateHandler::ExitSpecialAttackState(CActor& actor)
{
    CPlayer& player = PlayerOf(actor);
    // Cleared before the old weapon returns, otherwise the flag would be taken off the wrong one.
    if (CWeapon* weapon = ActorAs<CWeapon>(player.CurrentWeapon()))
        weapon->SetSpecialAttack(0);
    // The player turns to where the special attack aimed.
    const matrix4 m     = player.PlayerController().TargetingMatrix();
    // The matrix's third row holds the aim's z axis, which gives pitch and yaw. The clamp keeps
    // rounding from pushing the sine outside asin's range.
    const float   pitch = x_asin(-x_Clamp(m.m[2][1], -1.0f, 1.0f));
    // Aiming straight up or down leaves both atan2 inputs near zero, so the yaw would be noise and
    // 0 is used.
    const float   yaw   = std::fabs(x_cos(pitch)) > 0.0001f ? x_atan2(m.m[2][0], m.m[2][2]) : 0.0f;
    // Forward is -z: yaw 0 gives (0, 0, -1) and a quarter turn gives (-1, 0, 0). Heading and
    // rotation are set together so that the player does not turn away again.
    player.SetDesiredHeading(vector3(-x_sin(yaw), 0.0f, -x_cos(yaw)));
    // Only the yaw carries over; the body stays upright however steep the aim was.
    player.SetRotations(0.0f, yaw, 0.0f);
    SetCameraMode(player, CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL);
    player.PlayerController().SetTargetingSystemType(1);
    player.InventoryManager()->SetCurrentWeapon(player.StateHandler().m_weaponBeforeSpecialAttack);
    // Leaves the machine at its start for the next special attack.
    player.StateHandler().SpecialAttackMachine().Reset();
}

// ---- TJunction ------------------------------------------------------------------

void CPlayerStateHandler::EnterTJunctionState(CActor& actor)
{
    CPlayer&                 player = PlayerOf(actor);
    const CPlayerProperties& p      = player.CurrentProperties();
    player.PlayerController().SetTargetingSystemType(3);
    // The properties are in degrees and the controller takes radians, so -30 is passed as about
    // -0.52. Yaw limits come first, then pitch, each with the minimum before the maximum.
    player.PlayerController().SetShootingGalleryExtents(
        p.m_TJunctionMinimumYaw * kDegreesToRadian, p.m_TJunctionMaximumYaw * kDegreesToRadian,
        p.m_TJunctionMinimumPitch * kDegreesToRadian, p.m_TJunctionMaximumPitch * kDegreesToRadian);
    SetCameraMode(player, CCorvaneCameraBehavior::MODE_TJUNCTION);
}
