// The player's everyday modes. The move and evade modes give the frame's
// displacement to the actor's pending movement, which the mover applies
// with collision and stepping later in the same update.
#include "actors/ActorTypeInfo.h"
#include "ai/EnemyServices.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "game/level/Level.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "player/PlayerModeFunctions.h"
#include "render/DynamicMeshBase.h"
#include "render/Geometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Mode functions receive a plain actor; for anything that is not a player this gives null and they
// do nothing.
CPlayer* ModePlayer(CActor& actor)
{
    return CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, actor.dynamic_cast_info())
               ? static_cast<CPlayer*>(&actor)
               : nullptr;
}

// Working values shared by the enter, advance and exit functions of a mode. They live with the
// player's mode handler, so what one mode leaves behind the next one finds.
NormalModeFunctions::CValues& Values(CPlayer& player) { return player.ModeHandler().m_normalValues; }

bool IsIdleRow(int id)
{
    // Both ranges include their ends and depend on the order of the mode ids.
    return (id >= CPlayer::MODE_IDLE_ONE_PISTOL && id <= CPlayer::MODE_IDLE_RL) ||
           (id >= CPlayer::MODE_IDLE_AIM_ONE_PISTOL && id <= CPlayer::MODE_IDLE_AIM_RIFLE);
}

u32 RowFlags(const CPlayer& player, int id)
{
    const CActorModeInfo* row = player.ModeInfo(id);
    // An id without a row counts as neither walking nor running.
    return row ? row->m_Flags : 0u;
}

// The angle between two directions on the floor; 0 when either has no length.
float FlatAngle(const vector3& a, const vector3& b)
{
    const vector3 fa(a.x, 0.0f, a.z), fb(b.x, 0.0f, b.z);
    const float   lengths = fa.Length() * fb.Length();
    if (lengths <= 0.0f)
        return 0.0f;
    // Rounding can push the quotient just past 1, where acos gives no number; the clamp prevents
    // that.
    return std::acos(std::clamp(fa.Dot(fb) / lengths, -1.0f, 1.0f));
}

void MovePlayerBy(CPlayer& player, const vector3& displacement)
{
    // Added to what is already pending this frame. Horizontal velocity is cleared so that physics
    // does not carry the player on top of it, while vertical velocity is kept.
    player.m_Movement += displacement;
    if (player.m_pPhysics)
    {
        player.m_pPhysics->m_Velocity.x = 0.0f;
        player.m_pPhysics->m_Velocity.z = 0.0f;
    }
}

CDynamicMeshBase* ModeMesh(const CActor& a)
{
    CMesh* mesh = a.m_pGeometry ? a.m_pGeometry->m_pMesh : nullptr;
    return mesh && mesh->m_Type == CMesh::TYPE_DYNAMIC ? dynamic_cast<CDynamicMeshBase*>(mesh) : nullptr;
}

void LeaveCorridor(CPlayer& player)
{
    // The state is reset only if there was a corridor, so a call without one disturbs nothing.
    if (player.ModeHandler().CorridorInfo().m_Valid)
    {
        player.ModeHandler().InvalidateCorridorInfo();
        player.SetState(int(CPlayer::STATE_NORMAL));
    }
}

void EnterDirectionalMode(CActor& actor, bool leavesCorridor)
{
    CPlayer* player = ModePlayer(actor);
    if (!player || !player->m_pMode)
        return;
    if (leavesCorridor)
        LeaveCorridor(*player);
    // Coming from another walk or run, the new animation continues at the same point of the
    // stride.
    const int sync = (player->m_leftModeFlags & (PMF_WALK | PMF_RUN)) != 0;
    NormalModeFunctions::EnterMoveMode(*player, player->m_pMode->m_PreviousId, player->m_pMode->m_CurrentId, sync);
}

// The sideways heading: along the corridor mouth while at one, else across
// the desired heading.
vector3 SideHeading(CPlayer& player, bool right)
{
    // The same heading serves left and right here, as the player keeps facing one way while
    // sliding along the mouth.
    if (player.ModeHandler().CorridorInfo().m_Valid)
        return -player.PlayerController().TargetingMatrix().GetRow(2);
    const vector3 h  = player.DesiredHeading();
    const vector3 up = player.UpwardInWorld();
    // The operand order picks the side: with up (0,1,0) and heading (0,0,1), right gives (1,0,0)
    // and left gives (-1,0,0).
    return right ? up.Cross(h) : h.Cross(up);
}
} // namespace

// ---- Idle ------------------------------------------------------------------------

void NormalModeFunctions::EnterIdleMode(CActor& actor)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    // A turn unfinished in an earlier idle must not resume.
    Values(*player).m_IdleTurnTimer = 0.0f;
    player->SetWeaponAccuracy(0);
    // Created first when absent, so that there is a velocity to clear below.
    if (!player->m_pPhysics)
        player->AddPhysics();
    if (player->m_pPhysics)
        player->m_pPhysics->m_Velocity.Zero();
    if (player->m_bShelfFire)
        WallHugModeFunctions::EnterShelfFireMode(*player);
}

void NormalModeFunctions::AdvanceIdleMode(CActor& actor, float dt)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    CValues& v = Values(*player);
    player->SetWeaponAccuracy(0);
    if (player->m_bShelfFire)
    {
        WallHugModeFunctions::m_bHackShelfFireToDuckEnabled = 1;
        // The shelf mode governs the facing, so the turning below is skipped.
        return;
    }
    if (player->StateId() == CPlayer::STATE_CINEMATIC)
        return;
    vector3    target   = player->PlayerController().TargetVector();
    vector3    heading  = player->DesiredHeading();
    const bool corridor = player->ModeHandler().CorridorInfo().m_Valid != 0;
    if (corridor)
    {
        heading  = -player->WallHugNormal();
        // The target is changed along with the heading, because a turn timer that is still running
        // takes its heading from the target.
        target.x = heading.x;
        target.z = heading.z;
    }
    const float angle = FlatAngle(target, player->ForwardInWorld());
    // The timer restarts on each frame the angle is too large, so turning goes on for
    // IDLE_TURN_TIME after the player comes within the limit instead of stopping right at it.
    if (angle > IDLE_TURN_ANGLE && !corridor)
        v.m_IdleTurnTimer = IDLE_TURN_TIME;
    if (v.m_IdleTurnTimer > 0.0f)
    {
        heading           = vector3(target.x, 0.0f, target.z);
        v.m_IdleTurnTimer = std::max(v.m_IdleTurnTimer - dt, 0.0f);
    }
    // Idle turning gets half the time step that the moving modes pass.
    player->BlendToHeading(heading, 0.5f * dt);
}

void NormalModeFunctions::ExitIdleMode(CActor& actor)
{
    CPlayer* player = ModePlayer(actor);
    // A turn animation cut short by leaving idle has to be stopped here.
    if (player && player->ModeHandler().IsPlayingIdleTurnAnimation())
        player->ModeHandler().PlayIdleTurnAnimation(0, 0);
}

// ---- Moves -----------------------------------------------------------------------

void NormalModeFunctions::EnterMoveMode(CPlayer& player, int previous, int mode, int sync)
{
    // Without an animation the mode keeps the accuracy, move scale and state flags it found.
    const CAnimationVariation* variation = player.GetModeAnimation(player.ModeInfo(mode));
    if (!variation)
        return;
    CMesh::eBlendType blend     = CMesh::BLEND_NONE;
    float             blendTime = 0.0f;
    unsigned int      flags     = 0;
    player.GetAnimationTransitionInfo(previous, mode, blend, blendTime, flags);
    if (CDynamicMeshBase* mesh = ModeMesh(player))
    {
        // Read before SetAnimation replaces the current animation. A stride at 0.3 of 1.2 seconds
        // is at phase 0.25 and goes on at 0.2 in a cycle of 0.8 seconds; a zero duration gives
        // phase 0.
        const float duration = mesh->GetCurrentAnimationDuration();
        const float phase    = sync && duration > 0.0f ? mesh->GetCurrentAnimationTime() / duration : 0.0f;
        CAnimData   request;
        request.m_Animation = variation->m_AnimationIndex;
        request.m_PlayMode  = Anim::ePlayMode(0);
        request.m_RootFlags = 5;
        request.m_Speed     = variation->m_Scale;
        request.m_BlendType = blend;
        request.m_BlendTime = blendTime;
        request.m_Flags     = sync ? 2u : 0u;
        mesh->SetAnimation(request);
        if (sync)
            mesh->SetCurrentAnimationTime(phase * mesh->GetAnimationDuration(variation->m_AnimationIndex));
    }

    CValues& v = Values(player);
    player.SetWeaponAccuracy(player.MovementType() == CPlayer::MOVEMENT_RUNNING ? 2 : 1);
    const u32 was = RowFlags(player, previous), now = RowFlags(player, mode);
    // Sets where the speed ramp begins: from idle at a standstill, from walk to run at half of
    // RUN_SPEED, from run to walk at twice WALK_SPEED. Other changes keep the scale, so the speed
    // does not restart.
    if (IsIdleRow(previous))
        v.m_MoveScale = 0.0f;
    else if ((was & PMF_WALK) && (now & PMF_RUN))
        v.m_MoveScale = 0.5f;
    else if ((was & PMF_RUN) && (now & PMF_WALK))
        v.m_MoveScale = 2.0f;
    // These modes are moved by the displacement from AdvanceMoveMode.
    player.m_StateFlags &= u16(~CActor::STATE_ROOT_TRANSLATES);
}

void NormalModeFunctions::AdvanceMoveMode(CPlayer& player, float dt)
{
    CValues&  v        = Values(player);
    const int movement = player.CurrentPlayerMovement();
    const int type     = player.MovementType();
    float     base     = RUN_SPEED;
    // Ducking has a separate speed for sideways moves; walking and running use one speed for all
    // directions.
    if (type == CPlayer::MOVEMENT_DUCKING)
        base = movement == CPlayer::MOVEMENT_FORWARD || movement == CPlayer::MOVEMENT_BACKWARD ? DUCK_SPEED
                                                                                               : DUCK_SIDE_SPEED;
    else if (type == CPlayer::MOVEMENT_WALKING)
        base = WALK_SPEED;

    const int previous = player.m_pMode ? player.m_pMode->m_PreviousId : 0;
    const int current  = player.CurrentModeId();
    // The scale settles at 1 from either side. With a step of 0.1 per frame, 0.5 reaches 1 in five
    // frames and 2.0 in ten. In the other branch a scale above 1 drops to 1 at once, because of
    // the min.
    if ((RowFlags(player, previous) & PMF_RUN) && (RowFlags(player, current) & PMF_WALK))
        v.m_MoveScale = std::max(v.m_MoveScale - MOVE_SCALE_RATE * dt, 1.0f);
    else
        v.m_MoveScale = std::min(v.m_MoveScale + MOVE_SCALE_RATE * dt, 1.0f);
    const float speed = base * v.m_MoveScale;

    vector3              correction(0.0f, 0.0f, 0.0f);
    const CCorridorInfo& corridor = player.ModeHandler().CorridorInfo();
    if (corridor.m_Valid)
    {
        // The whole distance to the nearest point of the mouth is applied in one frame, without
        // dt, so the player cannot drift off the line. Height is left alone.
        const vector3 p = corridor.ClosestPointInMouth(player);
        correction      = vector3(p.x - player.m_Position.x, 0.0f, p.z - player.m_Position.z);
    }
    else if (player.m_bShelfFire && player.m_pLevel)
    {
        // Looks from half a unit ahead and 1.5 above the centre height, 0.3 toward the side of
        // travel. Any movement other than right looks left.
        const vector3 probe = player.CentreHeight() + vector3(0.0f, 1.5f, 0.0f) + player.ForwardInWorld() * 0.5f;
        const vector3 side =
            (movement == CPlayer::MOVEMENT_RIGHT ? player.RightwardInWorld() : -player.RightwardInWorld()) * 0.3f;
        CCollision hit;
        if (player.m_pLevel->FindClosestBlockingCollisionFromSphere(hit, &player, 3, probe, side, 0.0f, 0, 0, 0,
                                                                    nullptr, 10.0f) ||
            WallHugModeFunctions::IsInCornerLookPosition(player, hit, movement == CPlayer::MOVEMENT_RIGHT, 1))
        {
            // Something blocks the way or the corner is reached: the handler takes over, and the
            // return leaves this frame without displacement.
            player.ModeHandler().HandleArrivedAtShelfEndPoint(movement);
            return;
        }
        // Presses the player against the face, scaled by dt and so at a steady rate, unlike the
        // corridor correction.
        correction = -hit.FaceNormal() * dt;
    }
    // Movement follows the desired heading, not the facing, which lets the backward and shelf
    // modes face elsewhere.
    MovePlayerBy(player, correction + player.DesiredHeading() * (speed * dt));
    // The animation gets the same scale as the speed, so the stride and the ground covered ramp
    // together.
    player.SetAnimationMultiplier(v.m_MoveScale, 1);
    player.SetWeaponAccuracy(type == CPlayer::MOVEMENT_RUNNING ? 2 : 1);
}

// Moving forward or backward gives up the corridor mouth.
void NormalModeFunctions::EnterForwardMode(CActor& actor) { EnterDirectionalMode(actor, true); }
void NormalModeFunctions::EnterBackwardMode(CActor& actor) { EnterDirectionalMode(actor, true); }
// Sideways moves keep the corridor, since SideHeading and AdvanceMoveMode both use it.
void NormalModeFunctions::EnterLeftMode(CActor& actor) { EnterDirectionalMode(actor, false); }
void NormalModeFunctions::EnterRightMode(CActor& actor) { EnterDirectionalMode(actor, false); }

void NormalModeFunctions::AdvanceForwardMode(CActor& actor, float dt)
{
    if (CPlayer* player = ModePlayer(actor))
    {
        player->BlendToHeading(player->DesiredHeading(), dt);
        AdvanceMoveMode(*player, dt);
    }
}

void NormalModeFunctions::AdvanceBackwardMode(CActor& actor, float dt)
{
    if (CPlayer* player = ModePlayer(actor))
    {
        // The player faces opposite to the way it moves, and so walks backward.
        player->BlendToHeading(-player->DesiredHeading(), dt);
        AdvanceMoveMode(*player, dt);
    }
}

void NormalModeFunctions::AdvanceLeftMode(CActor& actor, float dt)
{
    if (CPlayer* player = ModePlayer(actor))
    {
        // In shelf fire the facing is held, because the probe in AdvanceMoveMode is placed by it.
        if (!player->m_bShelfFire)
            player->BlendToHeading(SideHeading(*player, false), dt);
        AdvanceMoveMode(*player, dt);
    }
}

void NormalModeFunctions::AdvanceRightMode(CActor& actor, float dt)
{
    if (CPlayer* player = ModePlayer(actor))
    {
        if (!player->m_bShelfFire)
            player->BlendToHeading(SideHeading(*player, true), dt);
        AdvanceMoveMode(*player, dt);
    }
}

// ---- Evades ----------------------------------------------------------------------

void NormalModeFunctions::EnterEvadeForwardMode(CActor& actor)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    // Only the forward evade leaves the corridor and clears the root flag; its distance comes from
    // AdvanceEvadeForwardMode. The backward evade does neither.
    LeaveCorridor(*player);
    player->m_StateFlags &= u16(~CActor::STATE_ROOT_TRANSLATES);
    EnterEvadeMode(actor);
}

void NormalModeFunctions::EnterEvadeBackwardMode(CActor& actor) { EnterEvadeMode(actor); }

void NormalModeFunctions::EnterEvadeMode(CActor& actor)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    CValues& v                  = Values(*player);
    v.m_LookForWallAtEndOfEvade = 0;
    // Fixed at the start, so steering during the evade does not bend its path.
    v.m_EvadeDirection          = player->DesiredHeading();
}

void NormalModeFunctions::AdvanceEvadeForwardMode(CActor& actor, float dt)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    const CValues& v = Values(*player);
    // With no heading at the start, the evade goes where the player faces. The limit is on the
    // squared length, so it stands for a length of about 0.03.
    const vector3  direction =
        v.m_EvadeDirection.LengthSquared() <= 0.001f ? player->ForwardInWorld() : v.m_EvadeDirection;
    MovePlayerBy(*player, direction * (player->CurrentProperties().Get(CPlayerProperties::FES) * dt));
}

void NormalModeFunctions::AdvanceLeftOrRightEvadeMode(CActor& actor, float)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    const CCorridorInfo& corridor = player->ModeHandler().CorridorInfo();
    if (!corridor.m_Valid)
        return;
    // In the player's own space, x tells which side each end of the mouth lies on. Ends at -0.4
    // and 1.6 mean the player is still between them; 0.4 and 2.4 mean it has passed one, and the
    // exit should look for a wall. The flag stays set until the next evade starts.
    const matrix4& toLocal = player->WorldToObject();
    const float    a       = toLocal.TransformPoint(corridor.m_A).x;
    const float    b       = toLocal.TransformPoint(corridor.m_B).x;
    if ((a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f))
        Values(*player).m_LookForWallAtEndOfEvade = 1;
}

void NormalModeFunctions::ExitEvadeMode(CActor& actor)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    CValues& v = Values(*player);
    // An evade that passed the end of the mouth finishes against a wall if one is near; otherwise
    // it gives up the corridor and returns to the normal state.
    if (v.m_LookForWallAtEndOfEvade)
    {
        CCollision wall;
        int        shelf = 0;
        if (player->IsNearHuggableWall(wall, shelf))
        {
            if (shelf)
                player->SetMovementType(CPlayer::MOVEMENT_DUCKING);
            player->SetState(int(CPlayer::STATE_WALLHUG));
            player->m_WallHugNormal = wall.FaceNormal();
        }
        else
        {
            player->SetState(int(CPlayer::STATE_NORMAL));
            player->ModeHandler().InvalidateCorridorInfo();
        }
    }
    // Reached on every path, so each evade ends ducked, whether or not a wall was looked for.
    player->SetMovementType(CPlayer::MOVEMENT_DUCKING);
    v.m_EvadeDirection.Zero();
}

// ---- Melee -----------------------------------------------------------------------

void NormalModeFunctions::EnterMeleeMode(CActor& actor)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    CValues& v = Values(*player);
    player->SetCurrentTargets(player->FindClosestActorForType(32, MIN_MELEE_DISTANCE_SQUARED, 1), nullptr);
    // Saved before the switch to the melee weapon, as ExitMeleeMode restores from it.
    v.m_WeaponBeforeMelee = player->InventoryManager()->CurrentWeapon();
    player->InventoryManager()->SetCurrentWeapon(CInventoryManager::WEAPON_MELEE);
    player->SetArmsInFiringPosition(0);
    player->ModeHandler().SetAnimLayers(0, 0, 0, 0, 1, 0, 0);
    // The icons and the targeting system type are both put back in ExitMeleeMode; a change to one
    // function needs its counterpart in the other.
    if (CPlayerHUD* hud = player->HUD())
        hud->SetTargetingIconsEnabled(0);
    LeaveCorridor(*player);
    player->PlayerController().SetTargetingSystemType(2);
}

void NormalModeFunctions::AdvanceMeleeMode(CActor& actor, float dt)
{
    CPlayer* player = ModePlayer(actor);
    if (!player || !player->m_pMode)
        return;
    // The chain moves at most one blow per call. In the first blow, 2 presses by MELEE_CHAIN_TIME
    // lead to the second, and there a total of 3 leads to the third; with fewer the current blow
    // plays on.
    if (player->m_pMode->m_TimeInMode >= MELEE_CHAIN_TIME)
    {
        const int presses = player->PlayerController().MeleePresses();
        const int current = player->CurrentModeId();
        if (current == CPlayer::MODE_MELEE_TWO && presses >= 3)
            player->SetMode(int(CPlayer::MODE_MELEE_THREE));
        else if (current == CPlayer::MODE_MELEE_ONE && presses >= 2)
            player->SetMode(int(CPlayer::MODE_MELEE_TWO));
    }
    CActor *target = nullptr, *secondary = nullptr;
    player->GetCurrentTargets(target, secondary);
    if (target)
    {
        vector3 to = target->m_Position - player->m_Position;
        // A target at exactly the player's position gives no direction to normalize, so the
        // heading is kept.
        if (to.LengthSquared() > 0.0f)
            player->BlendToHeading(to.GetNormalized(), dt);
    }
}

void NormalModeFunctions::ExitMeleeMode(CActor& actor)
{
    CPlayer* player = ModePlayer(actor);
    if (!player)
        return;
    // SetCurrentWeapon checks ownership again, so a weapon the player no longer has is not brought
    // back.
    player->InventoryManager()->SetCurrentWeapon(Values(*player).m_WeaponBeforeMelee);
    if (CPlayerHUD* hud = player->HUD())
        hud->SetTargetingIconsEnabled(1);
    player->PlayerController().SetTargetingSystemType(1);
}

// ---- Counters, throws, falling and landing ---------------------------------------

void NormalModeFunctions::EnterFarCounterMode(CActor& actor)
{
    // The thrown mode enters through here too, so a change to the camera affects both.
    if (CPlayer* player = ModePlayer(actor))
        if (CCorvaneCameraBehavior* camera = player->CorvaneCameraBehavior())
            camera->SetMode(int(CCorvaneCameraBehavior::MODE_NORMAL));
}

// The player turns toward the yaw its counter victim recorded from it.
void NormalModeFunctions::AdvanceFarCounterMode(CActor& actor, float dt)
{
    CPlayer* player = ModePlayer(actor);
    float    yaw    = 0.0f;
    if (player && EnemyServices::BadguyCounterYaw(player->m_counterVictim.get(), yaw))
        player->BlendToHeading(vector3(-std::sin(yaw), 0.0f, -std::cos(yaw)), dt);
}
void NormalModeFunctions::ExitFarCounterMode(CActor&) {}

void NormalModeFunctions::EnterThrownMode(CActor& actor) { EnterFarCounterMode(actor); }
void NormalModeFunctions::AdvanceThrownMode(CActor&, float) {}
void NormalModeFunctions::ExitThrownMode(CActor&) {}
void NormalModeFunctions::EnterFallMode(CActor&) {}

// Landing passes straight on to an idle mode on entry and has no phase of its own.
void NormalModeFunctions::EnterLandMode(CActor& actor) { actor.SetMode(int(CPlayer::MODE_IDLE_ONE_PISTOL)); }
