// The hostage rows of the player: each keeps the current hostage in step by
// sending it hostage actions, and lets go of it when the row is done with it.
#include "actors/ActorTypeInfo.h"
#include "ai/HostageAI.h"
#include "player/Player.h"
#include "player/PlayerAnimDB.h"
#include "player/PlayerModeFunctions.h"
#include "player/PlayerModeHandler.h"
#include "player/Weapon.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorAs.h"

#include <cmath>

namespace
{
constexpr int   kAccuracyMode     = 2;
// Compared with the time spent in the execute mode; the shot waits until that time is greater than
// this.
constexpr float kExecuteDelay     = 0.2f;
constexpr u32   kSquirmRootMask   = 40;
constexpr u32   kSquirmAnimFlags  = 2;
constexpr int   kHostageBreakFree = CHostageAI::MODE_HOSTAGE_BREAK_FREE;
constexpr int   kWallSlam         = CPlayer::MODE_HOSTAGE_WALLSLAM;
constexpr int   kShelfSlam        = CPlayer::MODE_HOSTAGE_SHELFSLAM;
constexpr int   kWallSlamCharge   = CPlayer::MODE_HOSTAGE_WALLSLAMCHARGE;
constexpr int   kWallSlamHold     = CPlayer::MODE_HOSTAGE_WALLSLAMHOLD;
constexpr int   kWallSlamRelease  = CPlayer::MODE_HOSTAGE_WALLSLAMRELEASE;

// The mode functions receive a plain CActor. This returns null for anything but a player, and they
// then do nothing.
CPlayer* HostagePlayer(CActor& actor)
{
    return CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, actor.dynamic_cast_info())
               ? static_cast<CPlayer*>(&actor)
               : nullptr;
}

// Null for an actor without geometry, so callers test the result before using it.
CMesh* HostageMesh(const CActor& a) { return a.m_pGeometry ? a.m_pGeometry->m_pMesh : nullptr; }

// Also null when the held actor isn't a CHostageAI. Code that must deal with any held actor asks
// CurrentHostage instead.
CHostageAI* HeldHostage(const CPlayer& player) { return ActorAs<CHostageAI>(player.CurrentHostage()); }

// A missing mesh gives a duration of -1, which fails the first test and keeps the second from
// using the null pointer. An animation of length 0 never counts as ended either.
bool AnimationEnded(const CActor& a)
{
    const CMesh* mesh     = HostageMesh(a);
    const float  duration = mesh ? mesh->GetCurrentAnimationDuration() : -1.0f;
    return duration > 0.0f && mesh->GetCurrentAnimationTime() >= duration;
}

// Only the normal-size row named sends the action; any row sets the accuracy.
void SlamIn(CActor& actor, int row, CHostageAI::eHostageAction action)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player)
        return;
    // Several rows can share one enter function; this test keeps the others from sending the
    // hostage an action that isn't theirs.
    if (player->CurrentModeId() == row)
        if (CHostageAI* hostage = HeldHostage(*player))
            hostage->DoHostageAction(action);
    player->SetWeaponAccuracy(kAccuracyMode);
}
} // namespace

// ---- Taking ---------------------------------------------------------------------

void HostageModeFunctions::EnterHostageTakeHostageMode(CActor& actor)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player)
        return;
    player->SetWeaponAccuracy(kAccuracyMode);
    // No input while the hostage is grabbed.
    player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
}

void HostageModeFunctions::AdvanceHostageTakeHostageMode(CActor& actor, float dt)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player)
        return;
    // The row leaves itself when the grab animation ends: to the hostage mode that fits the
    // weapon's grip, or to the normal state if the hostage is gone by then.
    if (AnimationEnded(*player))
    {
        // Any held actor counts here, not just a CHostageAI.
        if (player->CurrentHostage())
        {
            // An unarmed player is looked up with grip 0.
            const CWeapon* weapon = ActorAs<CWeapon>(player->CurrentWeapon());
            player->SetMode(
                player->PlayerAnimDB().LookUpHostageMode(CPlayer::MOVEMENT_NONE, weapon ? weapon->Grip() : 0));
        }
        else
            player->SetState(int(CPlayer::STATE_NORMAL));
    }
    // The player turns to where the hostage stood when it was taken.
    if (const CHostageAI* hostage = HeldHostage(*player))
        player->BlendToHeading(vector3(-std::sin(hostage->m_TakenYaw), 0.0f, -std::cos(hostage->m_TakenYaw)), dt);
}

void HostageModeFunctions::ExitHostageTakeHostageMode(CActor& actor)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player)
        return;
    // Tells the hostage that the taking is over. This is done on exit, so it also happens when the
    // row is cut short.
    if (CHostageAI* hostage = HeldHostage(*player))
        hostage->m_TakeFinished = 1;
    // Undoes the input lock from EnterHostageTakeHostageMode. It stands outside the hostage test
    // because the player needs the controls back even if the hostage has gone.
    player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NORMAL);
}

// ---- Throwing and executing -------------------------------------------------------

void HostageModeFunctions::EnterHostageThrowMode(CActor& actor)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player)
        return;
    // The hostage is let go as the throw begins, not at its end. A held actor that is no
    // CHostageAI can't take the throw action and is put into its "Idle" mode.
    if (CActor* held = player->CurrentHostage())
    {
        if (CHostageAI* hostage = ActorAs<CHostageAI>(held))
            hostage->DoHostageAction(CHostageAI::ACTION_THROW);
        else
            held->SetMode("Idle");
        // Cleared after the action has been sent, so from here on the player holds nobody.
        player->SetCurrentHostage(nullptr);
    }
    player->SetMovementType(CPlayer::MOVEMENT_STANDING);
    player->SetWeaponAccuracy(kAccuracyMode);
}

void HostageModeFunctions::EnterHostageExecuteMode(CActor& actor)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player)
        return;
    // Cleared on each entry so that AdvanceHostageExecuteMode can fire once per execution.
    player->ModeHandler().m_executionDone = 0;
    player->SetWeaponAccuracy(kAccuracyMode);
}

void HostageModeFunctions::AdvanceHostageExecuteMode(CActor& actor, float)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player || !player->m_pMode)
        return;
    CActor* held = player->CurrentHostage();
    // Waits out the delay, then lets the rest run a single time: at a time in mode of exactly 0.2
    // it still waits, and once the flag is set later frames stop here.
    if (!held || player->m_pMode->m_TimeInMode <= kExecuteDelay || player->ModeHandler().m_executionDone)
        return;
    // Set before the ammunition is checked, so an attempt with an empty clip also uses up the
    // execution.
    player->ModeHandler().m_executionDone = 1;
    // Without a weapon there is no round to fire and no dry shot either.
    CWeapon* weapon = ActorAs<CWeapon>(player->CurrentWeapon());
    // An empty clip or no weapon lets the hostage break free. Any weapon still gets its trigger
    // pulled, and this path leaves the player's state and current hostage as they are.
    if (!weapon || weapon->CurrentAmmoInClip() < 1)
    {
        held->SetMode(kHostageBreakFree);
        if (weapon)
            weapon->HandleFirePress();
        return;
    }
    // The shot comes first, then the hostage's reaction. The hostage is released after that, and
    // last the player goes back to the normal state.
    weapon->HandleFirePress();
    if (CHostageAI* hostage = ActorAs<CHostageAI>(held))
        hostage->DoHostageAction(CHostageAI::ACTION_EXECUTE);
    player->SetCurrentHostage(nullptr);
    player->SetState(int(CPlayer::STATE_NORMAL));
}

// ---- Slams ------------------------------------------------------------------------

void HostageModeFunctions::EnterHostageSlamMode(CActor& actor)
{
    // Only the shelf-slam row takes the first branch. Any other row goes through the wall-slam
    // call, where SlamIn sends the action for kWallSlam alone and just sets the accuracy for the
    // rest.
    CPlayer* player = HostagePlayer(actor);
    if (player && player->CurrentModeId() == kShelfSlam)
        SlamIn(actor, kShelfSlam, CHostageAI::ACTION_SHELF_SLAM);
    else
        SlamIn(actor, kWallSlam, CHostageAI::ACTION_WALL_SLAM);
}

void HostageModeFunctions::EnterHostageSlamChargeMode(CActor& actor)
{
    // The names are one step apart: the player's charge row sends the pull-back, and the charge
    // action goes out from the hold row.
    SlamIn(actor, kWallSlamCharge, CHostageAI::ACTION_WALL_SLAM_PULLBACK);
}

void HostageModeFunctions::EnterHostageSlamHoldMode(CActor& actor)
{
    SlamIn(actor, kWallSlamHold, CHostageAI::ACTION_WALL_SLAM_CHARGE);
}

void HostageModeFunctions::EnterHostageSlamReleaseMode(CActor& actor)
{
    SlamIn(actor, kWallSlamRelease, CHostageAI::ACTION_WALL_SLAM_RELEASE);
}

// ---- Squirming ----------------------------------------------------------------------

void HostageModeFunctions::EnterHostageSquirmMode(CActor& actor)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player || !player->m_pMode)
        return;
    const CHostageAI* hostage = HeldHostage(*player);
    CMesh*            mesh    = HostageMesh(*player);
    if (!hostage || !mesh)
        return;
    // Squirming is timed by the hostage; the player's animation is started at the hostage's
    // current struggle time.
    const float                t         = hostage->StruggleAnimTime();
    // Without an animation for the current row the mesh keeps playing what it has.
    const CAnimationVariation* variation = player->GetModeAnimation(player->m_pMode->m_pCurrentRow);
    if (!variation)
        return;
    CMesh::eBlendType blend     = CMesh::BLEND_NONE;
    float             blendTime = 0.0f;
    unsigned int      flags     = 0;
    // The blend is looked up for this pair of modes, from the previous to the current. The values
    // set above mean no blend.
    player->GetAnimationTransitionInfo(player->m_pMode->m_PreviousId, player->m_pMode->m_CurrentId, blend, blendTime,
                                       flags);
    CAnimData request;
    request.m_Animation = variation->m_AnimationIndex;
    request.m_PlayMode  = Anim::ePlayMode(0);
    request.m_RootFlags = kSquirmRootMask;
    request.m_Speed     = variation->m_Scale;
    request.m_BlendType = blend;
    request.m_BlendTime = blendTime;
    request.m_Flags     = kSquirmAnimFlags;
    mesh->SetAnimation(request);
    // Has to follow SetAnimation, since it moves the time of whatever animation is current and
    // would otherwise shift the old one.
    mesh->SetCurrentAnimationTime(t);
}

void HostageModeFunctions::AdvanceHostageSquirmMode(CActor& actor, float dt)
{
    CPlayer* player = HostagePlayer(actor);
    if (!player)
        return;
    // The two struggle animations stay in step.
    if (const CHostageAI* hostage = HeldHostage(*player))
        if (CMesh* mesh = HostageMesh(*player))
            mesh->SetCurrentAnimationTime(hostage->StruggleAnimTime());
    // The rest of the row behaves like idling, and this runs even when there is no hostage or mesh
    // to keep in step.
    NormalModeFunctions::AdvanceIdleMode(actor, dt);
}
