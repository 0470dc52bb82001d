// Where the player aims: the five targeting systems of the controller (the
// camera probe with auto-aim and aim follow, locked to the player, the
// shooting gallery's crosshair, special-attack picking and the special
// attack), which set the target position and vector, the player's current
// targets and the aim frame the modes and the camera steer by.
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/TurnBehaviour.h"
#include "ai/BaseEnemyAI.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "game/level/Level.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneOptions.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <algorithm>
#include <cmath>

namespace
{
// Collision lists of the aim probes: the world and every solid actor.
constexpr int   kProbeLists       = 0x3;
constexpr float kFarAway          = 1.0e10f;
// A squared distance: auto-aim reaches 50 units from the camera.
constexpr float kAutoAimRangeSq   = 2500.0f;
constexpr float kAutoAimPitch     = 5.0f;
constexpr float kAutoAimYaw       = 2.5f;
constexpr float kRadToDeg         = 57.29578f;
constexpr float kFollowCone       = 0.08726646f; // 5 degrees
constexpr float kFollowRate       = 0.17453292f; // 10 degrees a second
// Also squared: a hit closer than about 1.22 units to the player is rejected.
constexpr float kNearestHitSq     = 1.5f;
constexpr int   kMovementDucking  = 3;
constexpr char  kLockOnParticle[] = "$data/Particle/WEAPONS/lock_on_icon/LOCK_ON_RAGE.par";
constexpr u8    kProbeFaceFlag    = 0x2;

// Short vectors are scaled up before the division so that they keep their direction. A length of
// 0.0001 becomes 100 and then 1; a zero vector, or one still tiny after scaling, is left as it is,
// so the result is not sure to have length 1.
void Normalise(vector3& v)
{
    if (v.LengthSquared() < 1e-7f)
    {
        const vector3 big = v * 1.0e6f;
        if (big.LengthSquared() < 1e-7f)
            return;
        v = big;
    }
    v = v * (1.0f / std::sqrt(v.LengthSquared()));
}

float MatrixYaw(const matrix4& m)
{
    // Clamping keeps a rounding error just past 1 from making asin return NaN. When the frame
    // points straight up or down the heading is undefined, and 0 is returned.
    const float pitch = std::asin(std::clamp(-m.m[2][1], -1.0f, 1.0f));
    return std::fabs(std::cos(pitch)) > 0.0001f ? std::atan2(m.m[2][0], m.m[2][2]) : 0.0f;
}

// One ray from the camera that ignores the player.
bool Probe(const CPlayer& player, CCollision& c, const vector3& start, const vector3& move)
{
    return player.m_pLevel && player.m_pLevel->FindClosestBlockingCollisionFromSphere(
                                  c, &player, kProbeLists, start, move, 0.0f, 0, 0, 0, nullptr, 10.0f);
}

bool IsTargetable(const CActor* a) { return a && ((a->m_TypeFlags & 0x20) || (a->m_Flags & 8)); }

bool HasTurnBehaviour(const CActor& a)
{
    for (int kind = 0; kind < CActorBehaviour::KIND_COUNT; ++kind)
        if (a.FindBehaviour(CActorBehaviour::BehaviourKindType(kind), CTurnBehaviour::m_Id))
            return true;
    return false;
}

bool IsMoving(const CActor& a)
{
    return (a.m_StateFlags & 1) || (a.m_pPhysics && a.m_pPhysics->m_Velocity.LengthSquared() > 0.0f);
}

// The aim height: "CDYO" while ducking, "CYO" otherwise.
float AimHeight(const CPlayer& player, bool evadesToo)
{
    const int                t    = player.MovementType();
    const int                mode = player.CurrentModeId();
    // With evadesToo the low height also covers movement types 4 and 5 and the range of backward
    // evade modes. UpdateTargetingSystem asks for that; the locked and gallery systems lower the
    // aim for ducking alone.
    const bool               low  = t == kMovementDucking || (evadesToo && (t == 4 || t == 5 ||
                                                             (mode >= CPlayer::MODE_EVADE_BACKWARD_TWO_PISTOLS &&
                                                              mode <= CPlayer::MODE_EVADE_BACKWARD_IDLE_TWO_PISTOLS)));
    const CPlayerProperties& p    = player.CurrentProperties();
    return low ? p.Get(CPlayerProperties::CDYO) : p.Get(CPlayerProperties::CYO);
}
} // namespace

// Falls back in steps: the aim origin while in the special-attack target state, if the caller
// allows it, then the weapon's "ShootPoint", then the player's position. A hidden weapon, or one
// without type info or that hot point, ends at the last step.
vector3 CPlayerController::ShootPoint(int specialAttackTarget) const
{
    CPlayer* player = m_pPlayer;
    if (specialAttackTarget && player->State() == CPlayer::STATE_SPECIAL_ATTACK_TARGET)
        return m_TargetingMatrix.GetTranslation();
    const CActor* weapon = player->CurrentWeapon();
    if (weapon && !weapon->IsHidden() && weapon->m_pTypeInfo)
    {
        const int index = weapon->m_pTypeInfo->FindHotPointIndex("ShootPoint");
        if (index >= 0)
        {
            matrix4 m;
            weapon->GetHotPoint((signed char)index, m);
            return m.GetTranslation();
        }
    }
    return player->m_Position;
}

void CPlayerController::UpdateTargeting(float dt)
{
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    // Without a camera the aim still turns, but nothing is probed.
    const CCamera* camera = player->Camera();
    // The order decides: the gallery wins over a turn behaviour, and a turn behaviour locks the
    // aim to the player whatever other type is set. Type 4 is the normal system with a sixtieth of
    // a second in place of a zero or negative step, so its aim keeps moving when dt is 0.
    if (m_TargetingSystemType == 3)
        UpdateTargetingSystemShootingGallery(camera, dt);
    else if (m_TargetingSystemType == 2 || HasTurnBehaviour(*player))
        UpdateTargetingSystemLockedToPlayer(camera, dt);
    else if (m_TargetingSystemType == 4)
        UpdateTargetingSystem(camera, dt > 0.0f ? dt : 1.0f / 60.0f);
    else if (m_TargetingSystemType == 5)
        UpdateTargetingSystemSpecialAttack(camera, dt);
    else
        UpdateTargetingSystem(camera, dt);
}

// Works in a fixed order: the stick turns the yaw, the aim frame is placed at the player, a camera
// ray or auto-aim sets the target, and aim follow may turn the yaw once more. The frame is stored
// last so that it includes that final turn.
void CPlayerController::UpdateTargetingSystem(const CCamera* camera, float dt)
{
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    const CPlayerProperties& p = player->CurrentProperties();
    // Raised on each update here so that the next UpdateTargetingSystemSpecialAttack picks a fresh
    // target; that method lowers it again.
    m_SpecialAttackPickRequest = 1;
    CActor *primary = nullptr, *secondary = nullptr;
    player->GetCurrentTargets(primary, secondary);

    // CYRS is in degrees a second, and CAAS scales it while there is a target. With 90 and 0.5, a
    // full stick turns the yaw by 0.75 degrees in a sixtieth of a second. Inactive controls stop
    // the turn but not the rest of the update.
    float rate = m_ControlsActive ? p.Get(CPlayerProperties::CYRS) * X_DEG_TO_RAD : 0.0f;
    if (primary)
        rate *= p.Get(CPlayerProperties::CAAS);
    m_TargetingYaw = x_ModAngle(m_TargetingYaw - m_RightStickX * dt * rate);
    matrix4 aim(radian3(0.0f, m_TargetingYaw, 0.0f));

    vector3     o = aim.GetRow(0) * p.Get(CPlayerProperties::CXO) + player->UpwardInWorld() * AimHeight(*player, true);
    // Eases the height so that ducking doesn't make the aim jump. At dt 0.02, k is 0.1: a gap of
    // 0.5 closes by 0.05, and a gap under 0.1 is closed at once. The height is relative to the
    // player, so the player's own rise or fall is not smoothed.
    const float d = o.y - m_SmoothedAimHeight;
    const float k = 5.0f * dt;
    if (std::fabs(d) >= k)
        o.y = m_SmoothedAimHeight + d * k;
    m_SmoothedAimHeight                    = o.y;
    const CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior();
    const float                   pitch    = behavior ? behavior->Pitch() : 0.0f;
    // Moves the origin back by 0.1, growing to 0.3 at a camera pitch of 1.05. It is added after
    // the smoothed height is stored, so it doesn't feed into the next update's easing.
    o += player->BackwardInWorld() * (0.1f + 0.2f * pitch / 1.05f);
    aim.SetTranslation(player->m_Position + o);

    // Yaw and smoothed height have advanced by now, but the stored frame, target position and
    // current targets stay frozen during a special attack or a melee mode.
    if (player->ModeHandler().IsInSpecialAttack() || (player->ModeFlags() & PMF_MELEE))
        return;

    if (!camera)
    {
        m_TargetingMatrix = aim;
        // The direction is the player's facing, not the yaw turned by the stick, and the current
        // targets are left alone.
        m_TargetVector    = player->ForwardInWorld();
        m_TargetPosition  = aim.GetTranslation() + m_TargetVector * TargetingRange();
        return;
    }
    // m_TargetingMatrix is stored at the end of this method, so in the special-attack target state
    // this point comes from an earlier update.
    const vector3 shootPoint = ShootPoint(1);
    matrix4       v2w;
    const_cast<CCamera*>(camera)->GetViewToWorldMatrix(v2w);
    const vector3 from = camera->ObjectToWorld().GetTranslation();
    // The length lets one vector serve as the ray and, when nothing usable is hit, as the offset
    // to a far target point.
    const vector3 dir  = v2w.GetRow(2) * kFarAway;

    // These flags are shared by the whole octree, and the auto-aim probe below runs under them
    // too. They must be put back after the last probe; a return added in between would leave the
    // extra bit set for other collision queries.
    const u8 faceFlags = CollisionOctree::NonCollidingFaceFlags();
    CollisionOctree::SetNonCollidingFaceFlags(u8(faceFlags | kProbeFaceFlag));
    CCollision c;
    ++m_TargetingProbes;
    const bool hit   = Probe(*player, c, from, dir);
    CActor*    hitBy = hit ? const_cast<CActor*>(c.m_Target) : nullptr;
    bool       aimed = false;
    // Auto-aim gets its chance when the ray stopped at something other than an enemy. A direct
    // enemy hit needs no help, and a ray that hits nothing gets none.
    if (hit && !ActorAs<CBaseEnemyAI>(hitBy))
        aimed = CheckEnemiesForAutoTarget(*camera, dir);
    if (!aimed)
    {
        const vector3 at     = c.m_Contact.m_Point;
        const bool    facing = (player->State() == CPlayer::STATE_SPECIAL_ATTACK_TARGET && camera->IsFacing2D(at)) ||
                            player->IsFacing2D(at);
        // The camera sits apart from the player, so its ray can stop at something behind or right
        // beside the player. Such a hit is dropped and the aim goes far along the camera's
        // direction instead.
        if (hit && facing && (player->m_Position - at).LengthSquared() >= kNearestHitSq)
        {
            m_TargetPosition = at;
            // Measured from the shoot point, not the camera, so that a shot meets the spot under
            // the crosshair.
            m_TargetVector   = at - shootPoint;
            player->SetCurrentTargets(IsTargetable(hitBy) ? hitBy : nullptr, nullptr);
        }
        else
        {
            player->SetCurrentTargets(nullptr, nullptr);
            m_TargetPosition = from + dir;
            m_TargetVector   = dir;
        }
        Normalise(m_TargetVector);
    }
    CollisionOctree::SetNonCollidingFaceFlags(faceFlags);

    // Aim follow: strafing past a moving AI target keeps it under the aim.
    player->GetCurrentTargets(primary, secondary);
    // Read again because the probe or auto-aim may just have replaced the targets.
    const CBaseAI* t         = ActorAs<CBaseAI>(primary);
    const bool     rightIdle = std::fabs(m_RightStickX) <= 0.0001f;
    // Moving sideways is enough, but moving forward or back counts only when the target itself
    // moves. A touched right stick switches the follow off, so it doesn't fight the player's own
    // aiming.
    const bool     strafing =
        t && rightIdle && (std::fabs(m_LeftStickX) > 0.0001f || (std::fabs(m_LeftStickY) > 0.0001f && IsMoving(*t)));
    if (strafing && t->m_AIType != 3 && m_PreviousTargetPositionValid)
    {
        const float   e      = std::fabs(camera->YawTo(t->m_Position));
        // The pull is full at the centre and fades to nothing at 5 degrees. At 2.5 degrees off, f
        // is 0.5, so the yaw turns 5 degrees a second, or 0.1 degrees for dt 0.02.
        const float   f      = 1.0f - std::min(1.0f, e / kFollowCone);
        const float   limit  = kFollowRate * f * dt;
        const vector3 local  = camera->WorldToObject().TransformPoint(t->m_Position);
        const vector3 target = camera->WorldToObject().TransformPoint(m_TargetPosition);
        // A target at greater camera x than the aim point lowers the yaw, as pushing the right
        // stick positive does. The step is capped at the remaining angle e, and the next update
        // wraps the yaw.
        const float   sgn    = local.x == target.x ? 0.0f : (local.x > target.x ? -1.0f : 1.0f);
        m_TargetingYaw += sgn * std::min(limit, e);
        const vector3 origin = aim.GetTranslation();
        aim.SetRotation(radian3(0.0f, m_TargetingYaw, 0.0f));
        aim.SetTranslation(origin);
    }
    m_TargetingMatrix = aim;
}

// Looks for an enemy just beside the crosshair and turns the camera ray toward it. It returns true
// with position, vector and current target set; on false m_TargetVector may already be
// overwritten, so the caller must set it again.
bool CPlayerController::CheckEnemiesForAutoTarget(const CCamera& camera, const vector3& direction)
{
    CPlayer*      player = m_pPlayer;
    const vector3 eye    = camera.ObjectToWorld().GetTranslation();
    float         best   = kAutoAimYaw;
    CBaseEnemyAI* choice = nullptr;
    for (CBaseEnemyAI* e = CObjectInlineGlobalList<CBaseEnemyAI>::First(player->m_pLevel); e;
         e               = CObjectInlineGlobalList<CBaseEnemyAI>::Next(e, player->m_pLevel))
    {
        // The tests go from cheap to costly, with the sight check last.
        if ((e->m_Position - eye).LengthSquared() > kAutoAimRangeSq || e->IsDeathFading())
            continue;
        if (!player->IsFacing(e->m_Position))
            continue;
        if (std::fabs(kRadToDeg * camera.PitchTo(e->m_Position)) >= kAutoAimPitch)
            continue;
        const float y = kRadToDeg * camera.YawTo(e->m_Position);
        if (std::fabs(y) >= kAutoAimYaw || y >= best)
            continue;
        const int head = e->m_pTypeInfo ? e->m_pTypeInfo->FindHotPointIndex("AimHead") : -1;
        if (!player->CanSeeActor(*e, head, nullptr))
            continue;
        best   = y;
        choice = e;
    }
    if (!choice)
        return false;
    vector3 n = direction;
    Normalise(n);
    const float b = best * X_DEG_TO_RAD;
    // Turns the ray about the vertical axis only: a direction of (0, 0, 1) and 2 degrees give
    // about (0.035, 0, 0.999). The height part stays, so the ray can still pass above or below the
    // enemy. A length of 100 covers the 50 unit range.
    m_TargetVector =
        vector3(std::cos(b) * n.x + std::sin(b) * n.z, n.y, std::cos(b) * n.z - std::sin(b) * n.x) * 100.0f;
    CCollision c;
    ++m_TargetingProbes;
    // The turned ray must meet the chosen enemy first. A wall in front, another actor or a miss in
    // height gives up the auto-aim.
    if (!Probe(*player, c, eye, m_TargetVector) || c.m_Target != choice)
        return false;
    m_TargetPosition = c.m_Contact.m_Point;
    Normalise(m_TargetVector);
    player->SetCurrentTargets(choice, nullptr);
    return true;
}

// Ignores stick and camera and takes the frame from the player, raised to aim height. The yaw is
// copied as well, so a later switch to the free system starts from the player's heading. Current
// targets are not changed.
void CPlayerController::UpdateTargetingSystemLockedToPlayer(const CCamera*, float)
{
    CPlayer* player = m_pPlayer;
    matrix4  m      = player->ObjectToWorld();
    vector3  t      = m.GetTranslation();
    t.y += AimHeight(*player, false);
    m.SetTranslation(t);
    m_TargetingMatrix = m;
    m_TargetingYaw    = MatrixYaw(m);
    m_TargetVector    = player->ForwardInWorld();
    m_TargetPosition  = player->m_Position + m_TargetVector * TargetingRange();
}

// Gives the angles of a world point in camera space, where forward is -z and a point at negative x
// has positive yaw. Camera-space (-1, 0, -1) has r = 1.414 and pitch 0, so yaw is asin(0.707),
// about 0.785.
void CPlayerController::GalleryAngles(const CCamera& camera, const vector3& p, float& yaw, float& pitch)
{
    const vector3 l = camera.WorldToObject().TransformPoint(p);
    const float   r = l.Length();
    pitch           = std::atan2(l.y, std::fabs(l.z));
    const float rc  = r * std::cos(pitch);
    // A point at the camera has no direction: yaw 0.
    yaw   = rc > 0.0f ? std::asin(std::clamp(-l.x / rc, -1.0f, 1.0f)) : 0.0f;
    // Rounded to the same 0.001 steps as the stored crosshair angles.
    yaw   = x_round(yaw, 0.001f);
    pitch = x_round(pitch, 0.001f);
}

void CPlayerController::UpdateTargetingSystemShootingGallery(const CCamera* camera, float dt)
{
    CPlayer*      player     = m_pPlayer;
    const vector3 shootPoint = ShootPoint(0);
    // Leaving here keeps m_ShootingGalleryReset set, so a pending reset waits for the first update
    // that can carry it out.
    if (!camera || player->ModeHandler().IsInSpecialAttack())
        return;
    float dyaw = 0.0f, dpitch = 0.0f;
    if (!m_ShootingGalleryReset)
    {
        dyaw   = m_ShootingGalleryMaxSpeed * m_RightStickX * dt;
        dpitch = m_ShootingGalleryMaxSpeed * m_RightStickY * dt;
    }
    float yaw0, pitch0;
    // Where the current target appears from the camera's present place, which may have moved since
    // the target was set.
    GalleryAngles(*camera, m_TargetPosition, yaw0, pitch0);
    const float* ext   = m_ShootingGalleryExtents;
    bool         moves = false;
    if (std::fabs(dyaw) > 0.0001f || std::fabs(dpitch) > 0.0001f || m_ShootingGalleryReset)
    {
        // The resync flag is set while the stick rests. The first push therefore starts from the
        // target's real angles, and later ones add to the stored crosshair, so a hit at another
        // depth doesn't disturb a steady movement.
        if (m_ShootingGalleryResync)
        {
            m_ShootingGalleryCrosshairYaw   = yaw0;
            m_ShootingGalleryCrosshairPitch = pitch0;
        }
        const CCorvaneOptions* options = CorvaneGameState() ? CorvaneGameState()->m_pOptions : nullptr;
        if (!(options && options->IsInvertYCover()))
            dpitch = -dpitch;
        m_ShootingGalleryCrosshairYaw -= dyaw;
        m_ShootingGalleryCrosshairPitch += dpitch;
        m_ShootingGalleryResync = 0;
        moves                   = true;
    }
    else
    {
        m_ShootingGalleryResync = 1;
        // The extents are least yaw, greatest yaw, least pitch and greatest pitch. A resting
        // crosshair stays on its world point until the camera's movement carries that point out of
        // the window; then it is clamped back to the edge below.
        if (!(yaw0 >= ext[0] && yaw0 <= ext[1] && pitch0 >= ext[2] && pitch0 <= ext[3]))
        {
            m_ShootingGalleryCrosshairYaw   = yaw0;
            m_ShootingGalleryCrosshairPitch = pitch0;
            moves                           = true;
        }
    }
    const vector3 eye = camera->ObjectToWorld().GetTranslation();
    vector3       dir;
    if (moves)
    {
        m_ShootingGalleryCrosshairYaw   = x_round(std::clamp(m_ShootingGalleryCrosshairYaw, ext[0], ext[1]), 0.001f);
        m_ShootingGalleryCrosshairPitch = x_round(std::clamp(m_ShootingGalleryCrosshairPitch, ext[2], ext[3]), 0.001f);
        const float   range             = TargetingRange();
        // Projects the angles onto a plane at targeting range: yaw 0.1, pitch 0 and range 100 give
        // (-10.03, 0, -100). Extents must stay within a quarter turn, where the tangent still
        // holds.
        const vector3 local(-std::tan(m_ShootingGalleryCrosshairYaw) * range,
                            std::tan(m_ShootingGalleryCrosshairPitch) * range, -range);
        dir = camera->ObjectToWorld().TransformPoint(local) - eye;
    }
    else
        dir = m_TargetPosition - eye;

    CCollision c;
    ++m_TargetingProbes;
    const bool    hit    = Probe(*player, c, eye, dir);
    const vector3 at     = c.m_Contact.m_Point;
    // At a corner or against a wall the facing test is reversed: hits behind the player are
    // accepted and those in front refused.
    const bool    invert = (player->ModeFlags() & PMF_AT_CORNER) || player->State() == CPlayer::STATE_WALLHUG;
    const bool    facing = hit && (player->IsFacing(at) != invert);
    if (hit && facing && (player->m_Position - at).LengthSquared() >= m_ShootingGalleryMinDistance)
    {
        // At rest the position and vector stay put, while the current targets still follow
        // whatever crosses the ray.
        if (moves)
        {
            m_TargetPosition = at;
            m_TargetVector   = at - shootPoint;
        }
        CActor* hitBy = const_cast<CActor*>(c.m_Target);
        player->SetCurrentTargets(IsTargetable(hitBy) ? hitBy : nullptr, nullptr);
    }
    else
    {
        player->SetCurrentTargets(nullptr, nullptr);
        // With the stick at rest, dir was taken from the target position, so this sum leads back
        // to the same point.
        m_TargetPosition = eye + dir;
        m_TargetVector   = dir;
    }
    matrix4 m = player->ObjectToWorld();
    m.SetTranslation(m.GetTranslation() + player->UpwardInWorld() * AimHeight(*player, false));
    m_TargetingMatrix = m;
    Normalise(m_TargetVector);
    m_ShootingGalleryReset = 0;
}

void CPlayerController::UpdateTargetingSystemSpecialAttack(const CCamera*, float)
{
    CPlayer* player = m_pPlayer;
    if (m_SpecialAttackPickRequest)
    {
        CActor *primary = nullptr, *secondary = nullptr;
        player->GetCurrentTargets(primary, secondary);
        // Repeated requests with the same two targets alternate between them: first the primary,
        // then the secondary, then the primary again.
        if (m_SpecialAttackTarget.get() == primary && secondary)
            m_SpecialAttackTarget = secondary;
        else
            m_SpecialAttackTarget = primary;
        m_SpecialAttackPickRequest = 0;
    }
    if (const CActor* t = m_SpecialAttackTarget.get())
    {
        // Runs from the target back to the aim origin, because the frame's third row points
        // backward. A target straight down -z gives (0, 0, 1) and yaw 0. The origin is the one
        // from the previous update, as the new one is set below.
        vector3 d = m_TargetingMatrix.GetTranslation() - t->m_Position;
        Normalise(d);
        const float yaw = std::atan2(d.x, d.z);
        m_TargetingMatrix.SetRotation(radian3(0.0f, yaw, 0.0f));
        m_TargetingYaw = yaw;
        m_TargetVector = vector3(std::cos(yaw), 0.0f, std::sin(yaw));
    }
    // Done with or without a target, so the frame keeps following the player at the ducking height
    // after the target is destroyed.
    m_TargetingMatrix.SetTranslation(player->m_Position + player->UpwardInWorld() *
                                                              player->CurrentProperties().Get(CPlayerProperties::CDYO));
}

void CPlayerController::ResetTargetingValues()
{
    ++m_TargetingResets;
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    if (CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior())
        behavior->SetPitch(player->CurrentProperties().Get(CPlayerProperties::CIP));
    m_TargetingMatrix               = player->ObjectToWorld();
    m_TargetingYaw                  = MatrixYaw(m_TargetingMatrix);
    m_ShootingGalleryCrosshairYaw   = 0.0f;
    // Starts level, or at the window's lower edge when that lies above level: a least pitch of 0.2
    // gives 0.2, and -0.3 gives 0.
    m_ShootingGalleryCrosshairPitch = std::max(m_ShootingGalleryExtents[2], 0.0f);
    // Makes the next gallery update ignore the stick once and place the crosshair even if nothing
    // is pushed.
    m_ShootingGalleryReset          = 1;
    m_TargetPosition                = m_TargetingMatrix.GetTranslation() + player->ForwardInWorld() * TargetingRange();
}

// Takes the point as given, with no probe and no change to the current targets. A point exactly at
// the fire point leaves a zero vector.
void CPlayerController::SetupBlindFireTargeting(const vector3& point)
{
    m_BlindFireTarget = point;
    ++m_BlindFireCount;
    m_TargetPosition = point;
    // Shots leave from the current weapon's fire point; without a weapon, from the aim origin.
    const CAIWeapon* weapon = m_pPlayer ? ActorAs<CAIWeapon>(m_pPlayer->CurrentWeapon()) : nullptr;
    vector3          v      = point - (weapon ? weapon->FirePoint() : m_TargetingMatrix.GetTranslation());
    Normalise(v);
    m_TargetVector = v;
}

// Places the effect at the target position without rotation, so that position must be up to date.
// Without a level or its particle container nothing is spawned.
void CPlayerController::SpawnTargetingParticle()
{
    CPlayer* player = m_pPlayer;
    if (!player || !player->m_pLevel || !player->m_pLevel->m_pParticles)
        return;
    matrix4 m;
    m.Identity();
    m.SetTranslation(m_TargetPosition);
    CSpawnParticleVars vars;
    vars.m_Spawner = player;
    player->m_pLevel->m_pParticles->SpawnParticle(kLockOnParticle, 1, m, &vars);
}
