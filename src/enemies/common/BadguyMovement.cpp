// The common enemy's evades, its Reload state, its strafing and
// back-pedalling while it attacks, and its pick of a destructible object near
// the target to shoot at instead.
#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "base/math/HorizontalDistance.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "collision/Collision.h"
#include "enemies/common/Badguy.h"
#include "game/level/Level.h"
#include "rules/CorvaneLevel.h"
#include "world/NavData.h"

#include <cmath>

namespace
{
constexpr float kEvadeSweepRadius   = 0.5f;
constexpr float kEvadeDistance      = 1.5f;
constexpr float kEvadeLift          = 0.6f;
constexpr int   kEvadeSweepLists    = 3;
constexpr float kEvadeSweepMaxStep  = 10.0f;
// The limits change for a movement already under way, so an enemy near one does not flip between
// modes: with the target 35 degrees off, an idle enemy runs forward while a strafing one keeps
// strafing.
constexpr float kForwardLimit       = 0.6981317f; // 40 degrees
constexpr float kForwardLimitMoving = 0.5235988f; // 30 degrees, once strafing or back-pedalling
constexpr float kBackPedalLimit     = 2.5307274f; // 145 degrees
constexpr float kBackPedalStrafing  = 2.443461f;  // 140 degrees, once strafing
constexpr float kBackPedalKeep      = 2.268928f;  // 130 degrees, once back-pedalling
constexpr float kStrafeBrakeRate    = 0.3f;
constexpr float kDestructibleCone   = 0.34906584f; // 20 degrees
constexpr float kDestructibleSlack  = 25.0f;       // added to the squared target distance
constexpr u32   kDestructibleFlag   = 8;           // of "a_fl"

// The links whose crossing plays its own movement.
bool IsSpecialCrossing(const CNavLink* link)
{
    return link && (link->m_Type == 3 || link->m_Type == 4 || link->m_Type == 10);
}

} // namespace

// ---- Evade ---------------------------------------------------------------------------------

bool CBadguy::CanEvade() const { return !IsEvading() && m_EvadeTimer.m_State == CAITimer::FINISHED; }

// A direction must pass CanEvadeDirection and a sphere sweep over kEvadeDistance; one of the free
// ones is then drawn at random, so the order of the list gives no preference. Without a level
// nothing can be swept and the answer is EVADE_NONE.
CBadguy::eEvadeDirection CBadguy::GetBestEvadeDirection() const
{
    static const eEvadeDirection order[] = {EVADE_LEFT, EVADE_RIGHT, EVADE_FORWARD, EVADE_BACKWARD};
    eEvadeDirection              free[4];
    int                          count = 0;
    for (eEvadeDirection d : order)
    {
        if (!CanEvadeDirection(d))
            continue;
        if (!m_pLevel)
            continue;
        vector3       start = m_Position;
        const vector3 way   = d == EVADE_LEFT      ? LeftwardInWorld()
                              : d == EVADE_RIGHT   ? RightwardInWorld()
                              : d == EVADE_FORWARD ? ForwardInWorld()
                                                   : BackwardInWorld();
        start.y += m_RenderOffset * m_Scale.y + kEvadeLift;
        CCollision c;
        if (!m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, kEvadeSweepLists, start, way * kEvadeDistance,
                                                              kEvadeSweepRadius, 0, 0, 0, nullptr, kEvadeSweepMaxStep))
            free[count++] = d;
    }
    if (count == 0)
        return EVADE_NONE;
    return free[x_irand(0, count - 1)];
}

void CBadguy::SetupEvadeMode() { ReleaseAttackToken(); }

void CBadguy::AdvanceEvadeMode(float) {}

void CBadguy::ExitEvadeMode()
{
    // The interval runs from the end of an evade, and CanEvade refuses the next one until this
    // timer has finished.
    m_EvadeTimer.SetTimer(m_EvadeInterval);
    m_EvadeTimer.Start();
}

// ---- Reload --------------------------------------------------------------------------------

void CBadguy::ReloadWeapon()
{
    // Asked again while reloading, the state to return to stays the one
    // before the reload, or the enemy would come back to Reload for ever.
    if (StateId() != STATE_RELOAD)
        m_StateBeforeReload = StateId();
    SetState(STATE_RELOAD);
}

void CBadguy::SetupReloadMode() {}

void CBadguy::AdvanceReloadMode(float) { HoldPosition(); }

void CBadguy::ExitReloadMode() {}

void CBadguy::SetupReloadState()
{
    ReleaseAttackToken();
    // Chosen once on entry; AdvanceReloadState then asks for this same mode on each pass until the
    // ammo is full.
    m_ReloadMode = GetReloadMode();
}

void CBadguy::AdvanceReloadState(float)
{
    SetSummarizeString("Reloading Weapon");
    const CAIWeapon* weapon = PrimaryWeapon();
    if (weapon && !weapon->IsAmmoFull())
    {
        AIStateSetMode(m_ReloadMode);
        return;
    }
    // A reload begun in the attack pause goes back past it: Attack, then AttackPause, then Reload
    // ends in Attack. A missing weapon comes straight here, so the enemy does not wait for ammo
    // that cannot fill up.
    SetState(m_StateBeforeReload == STATE_ATTACK_PAUSE ? m_StateBeforeAttackPause : m_StateBeforeReload);
}

void CBadguy::ExitReloadState() {}

void CBadguy::AdvanceAttackPauseState(float dt)
{
    CCoverUsingEnemyAI::AdvanceAttackPauseState(dt);
    const CAIWeapon* weapon = PrimaryWeapon();
    // The reload starts only from the attack idle mode, so an attack animation in another mode is
    // not cut off by it.
    if (!weapon || !weapon->IsAmmoEmpty() || BadguyModeId() != MODE_ATTACK_IDLE)
        return;
    // Read before ReloadWeapon changes the state, while the previous state is still the one that
    // led to the pause.
    m_StateBeforeAttackPause = PreviousStateId();
    ReloadWeapon();
}

// ---- Moving while attacking ------------------------------------------------------------------

void CBadguy::AttackMoveToDestination(float dt)
{
    const CActor* target = SightTarget();
    if (!target || IsSpecialCrossing(m_pCurrentLink))
    {
        MoveToDestination(dt);
        return;
    }
    StrafeMoveToDestination(dt, *target, MODE_STRAFE_LEFT, MODE_STRAFE_RIGHT);
}

void CBadguy::StrafeMoveToDestination(float dt, const CActor& target, int strafeLeft, int strafeRight)
{
    const float D       = WorldYawTo(m_DestinationPosition);
    // R is the signed angle from the direction of travel to the target: near 0 the target lies
    // ahead and the enemy simply runs, near 180 degrees it lies behind.
    const float R       = x_ModAngle2(WorldYawTo(target.m_Position) - D);
    const int   mode    = BadguyModeId();
    const bool  strafe  = mode == strafeLeft || mode == strafeRight;
    const bool  backing = mode == MODE_BACK_PEDAL;
    const float forward = strafe || backing ? kForwardLimitMoving : kForwardLimit;
    if (std::fabs(R) <= forward)
    {
        MoveToDestination(dt);
        return;
    }
    // A turn in progress is ended with SetMode, which skips the priority check, so the strafe or
    // back-pedal request below does not have to outrank it.
    if (IsInRotationMode())
        SetMode(MODE_IDLE);
    // At 142 degrees an idle enemy strafes (limit 145), a strafing one starts to back up (limit
    // 140), and one already backing up goes on until the angle is down to 130.
    const float back = backing ? kBackPedalKeep : strafe ? kBackPedalStrafing : kBackPedalLimit;
    float       yaw;
    if (std::fabs(R) > back)
    {
        AIStateSetMode(MODE_BACK_PEDAL);
        yaw = x_ModAngle(D + X_PI);
    }
    else if (R < 0.0f)
    {
        AIStateSetMode(strafeLeft);
        // The body stands square to the travel, on the target's side: travelling at 90 degrees
        // with the target at 0, R is -90 and the body faces 0, straight at the target.
        yaw = x_ModAngle(D - X_PI * 0.5f);
    }
    else
    {
        AIStateSetMode(strafeRight);
        yaw = x_ModAngle(D + X_PI * 0.5f);
    }
    TurnToFaceDirection(yaw, dt);
    if (IsOnGround())
    {
        // The strafe animation's own motion moves the enemy.
        BlendToVelocityInLocalDirection(m_Forward, kStrafeBrakeRate, 0.0f);
        BlendToVelocityInLocalDirection(m_Rightward, kStrafeBrakeRate, 0.0f);
    }
}

// ---- In cover -----------------------------------------------------------------------------------

int CBadguy::FaceFromCover(float dt)
{
    CActor*          target = SightTarget();
    const CAIMarker* marker = CoverObject();
    // The marker judges the cover only against a live target; with no marker or no such target the
    // answer is COVER_STEP_OUT.
    if (target && !target->IsDead())
    {
        TurnToFacePosition(target->m_Position, dt);
        return marker ? marker->CoverStatus(target) : CAIMarker::COVER_STEP_OUT;
    }
    // With nobody to face, the enemy looks at a point kCoverLookAhead in front of the marker,
    // along the marker's own forward direction.
    if (marker)
        TurnToFacePosition(marker->m_Position + marker->ForwardInWorld() * kCoverLookAhead, dt);
    return CAIMarker::COVER_STEP_OUT;
}

// ---- Destructible targets --------------------------------------------------------------------

int CBadguy::DetectDestructibleTargets()
{
    const CActor*        target = SightTarget();
    const CCorvaneLevel* level  = dynamic_cast<const CCorvaneLevel*>(m_pLevel);
    if (!target || !level)
    {
        // Clears an earlier pick, so TargetAimAtPosition does not go on aiming at an object after
        // the target is lost.
        SetDestructibleTarget(nullptr);
        return 1;
    }
    const float d2           = TargetDistance2DSquared();
    const float yaw          = WorldYawTo(target->m_Position);
    CActor*     best         = nullptr;
    float       bestToTarget = 0.0f;
    for (auto it = level->FirstTargetableActor(); it != level->m_TargetableActors.end(); ++it)
    {
        CActor* actor = it->get();
        if (!actor || !(u32(actor->m_Flags) & kDestructibleFlag))
            continue;
        const float e2 = HorizontalDistanceSquared(m_Position, actor->m_Position);
        // These are squared distances: with the target 10 away, d2 is 100 and objects pass from 50
        // to 125, which is about 7.1 to 11.2 away.
        if (e2 < 0.5f * d2 || e2 > kDestructibleSlack + d2)
            continue;
        if (std::fabs(x_ModAngle2(yaw - WorldYawTo(actor->m_Position))) > kDestructibleCone)
            continue;
        const float toTarget = HorizontalDistanceSquared(actor->m_Position, target->m_Position);
        // Among the objects that pass, the one nearest the target wins, and a tie keeps the first
        // found. If none passes, best stays null and the old pick is cleared below.
        if (!best || toTarget < bestToTarget)
        {
            best         = actor;
            bestToTarget = toTarget;
        }
    }
    SetDestructibleTarget(best);
    return 1;
}

void CBadguy::SetDestructibleTarget(CActor* target) { m_DestructibleTarget = target; }

vector3 CBadguy::TargetAimAtPosition()
{
    if (m_AimAtDestructibleHead)
        if (CActor* target = m_DestructibleTarget.get())
        {
            const CActorTypeInfo* type = target->ActorTypeInfo();
            const int             head = type ? type->FindHotPointIndex("AimHead") : -1;
            // The index is narrowed to a signed char, which holds no more than 127. A larger
            // index, a missing type or a missing hot point falls back to the object's own
            // position.
            if (head < 0 || head > 127)
                return target->m_Position;
            matrix4 m;
            target->GetHotPoint((signed char)head, m);
            return m.GetTranslation();
        }
    return CCoverUsingEnemyAI::TargetAimAtPosition();
}
