// How an enemy moves: turning on the spot or walking and running toward its
// destination, the stuck and obstruction checks, the leash, leaning with
// the ground, and the three base states.
#include "actors/ActorMode.h"
#include "actors/behaviours/ActorRecords.h"
#include "ai/AIPathFollower.h"
#include "ai/BaseEnemyAI.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/physics/GroundInfo.h"
#include "game/level/Level.h"
#include "rules/ActorAs.h"
#include "world/NavData.h"
#include "world/Region.h"

#include <cmath>

namespace
{
// The turn thresholds are deliberately far apart: standing turns start above 15 degrees
// (NeedToRotateAngle) and end below 2, so an enemy facing almost the right way does not flicker
// between idling and turning.
const float MoveRotateDoneAngle    = 0.034906585f; // 2 degrees
const float MoveRotateOnlyAngle    = 0.7853982f;   // 45: a rotation mode walks on below it
const float MoveTurnAroundAngle    = 2.3561945f;   // 135
const float MoveFullSpeedAngle     = 0.5235988f;   // 30
const float MoveSlowSpeedAngle     = 1.0471976f;   // 60
const float MoveRotateModeTime     = 1.5f;
const float MoveHoldRate           = 0.3f;
const float MoveTiltLimit          = 0.2617994f; // 15 degrees
const float MoveTiltShare          = 0.1f;
const float MoveGroundSlope        = 0.7071f;
const float MoveSteepFace          = 0.707f;
const float MoveStuckSum           = 0.004f;
const float MoveGotoWaitSquared    = 25.0f;
const float MoveGotoHeadingAngle   = 0.2617994f;
const float MoveGotoHeadingReach   = 10.0f;
const float MoveTinyVector         = 1e-7f;
const int   MoveLinkRefusedNormal  = 5;
const int   MoveLinkRefusedSpecial = 10;

// A horizontal unit vector; one too short even when scaled up stays as it is.
vector3 MoveFlatUnit(vector3 v)
{
    // Dropping the height first makes the result a ground direction, so targets above or below do
    // not shorten it.
    v.y = 0.0f;
    if (v.Length() < MoveTinyVector)
        v = v * 1.0e6f;
    const float length = v.Length();
    return length < MoveTinyVector ? v : v * (1.0f / length);
}

// An actor without a mode record reads as zero time, as mode id 0 and as having no flags, so
// callers need no null check of their own.
float MoveTimeInMode(const CActor& actor) { return actor.m_pMode ? actor.m_pMode->m_TimeInMode : 0.0f; }

int MoveModeId(const CActor& actor) { return actor.m_pMode ? actor.m_pMode->m_CurrentId : 0; }

bool MoveModeHas(const CActor& actor, u32 flag)
{
    return actor.m_pMode && actor.m_pMode->m_pCurrentRow && (actor.m_pMode->m_pCurrentRow->m_Flags & flag);
}

bool MoveIsLevelPlayer(const CActor& actor)
{
    const CLevel* level = actor.m_pLevel;
    if (!level)
        return false;
    for (int i = 0; i < level->PlayerCount(); i++)
        if (level->Player(i) == &actor)
            return true;
    return false;
}

float MoveClampTilt(float a)
{
    // Wrapping before clamping matters: 350 degrees becomes -10 and is kept, where a bare clamp
    // would push it to +15.
    a = x_ModAngle2(a);
    return a < -MoveTiltLimit ? -MoveTiltLimit : a > MoveTiltLimit ? MoveTiltLimit : a;
}
} // namespace

// ---- Choosing the mode ---------------------------------------------------------------

void CBaseEnemyAI::Idle() { AIStateSetMode(MODE_IDLE); }

void CBaseEnemyAI::MoveSlow()
{
    // Choosing a gait drops any mode override, so an override has to be set after this call to
    // last until SetIntoMovementMode. m_AlwaysRun wins over m_AlwaysWalk when both are set, which
    // also keeps the two gait methods from calling each other endlessly.
    m_MovementOverride = 0;
    if (m_AlwaysRun)
        MoveFast();
    else
        m_Run = 0;
}

void CBaseEnemyAI::MoveFast()
{
    m_MovementOverride = 0;
    if (!m_AlwaysRun && m_AlwaysWalk)
        MoveSlow();
    else
        m_Run = 1;
}

void CBaseEnemyAI::SetIntoMovementMode()
{
    // An override replaces both walk and run, and it stays in force until MoveSlow or MoveFast
    // clears it.
    if (m_MovementOverride)
        AIStateSetMode(m_MovementOverrideMode);
    else
        AIStateSetMode(m_Run ? MODE_RUN : MODE_WALK);
}

void CBaseEnemyAI::SetIntoRotateMode(float angle)
{
    // The sign of the yaw error picks the side: negative or zero turns right, positive turns left.
    AIStateSetMode(angle <= 0.0f ? MODE_ROTATE_RIGHT : MODE_ROTATE_LEFT);
}

float CBaseEnemyAI::NeedToRotateAngle() const { return 0.2617994f; }

void CBaseEnemyAI::SetMovementOverride(int modeId)
{
    m_MovementOverride     = 1;
    m_MovementOverrideMode = modeId;
}

void CBaseEnemyAI::SetMovementOverride(const char* modeName)
{
    // A null or unknown mode name leaves the current override as it was.
    if (const CActorModeInfo* row = modeName ? ModeInfo(modeName) : nullptr)
        SetMovementOverride(row->m_Id);
}

// ---- Turning and moving ------------------------------------------------------------------

void CBaseEnemyAI::TurnAI(float angle, float dt)
{
    if (MoveModeHas(*this, MODE_FLAG_NO_TURN))
        return;
    CBaseAI::TurnAI(angle, dt);
}

float CBaseEnemyAI::RotateToPosition(const vector3& p, float dt)
{
    // The error is measured before this call's turn, and that value is returned, so the caller
    // sees how far off the enemy was at the start of the step. In a no-turn mode it is still
    // reported, but nothing moves.
    const float error = x_ModAngle2(YawToPosition(p.x, p.z));
    if (MoveModeHas(*this, MODE_FLAG_NO_TURN))
        return error;
    if (IsInRotationMode())
    {
        // A turn under way runs on until the error is below 2 degrees. At 10 degrees, a turning
        // enemy keeps turning while a standing one does not start.
        if (std::fabs(error) < MoveRotateDoneAngle)
        {
            SetMode(MODE_IDLE);
            Idle();
        }
        else
            TurnToFacePosition(p, dt);
    }
    else if (std::fabs(error) > NeedToRotateAngle())
    {
        SetIntoRotateMode(error);
        TurnToFacePosition(p, dt);
    }
    return error;
}

void CBaseEnemyAI::MoveToDestination(float dt)
{
    // Small errors are corrected while walking, large ones on the spot. A walker with its
    // destination 150 degrees off stops to rotate, and walks again once the error is under 45. At
    // 100 degrees it would have kept walking in a curve, and a runner curves round at any angle.
    const float error = x_ModAngle2(YawToPosition(m_DestinationPosition.x, m_DestinationPosition.z));
    if (IsInRotationMode())
    {
        if (std::fabs(error) >= MoveRotateOnlyAngle)
        {
            TurnToFacePosition(m_DestinationPosition, dt);
            return;
        }
        SetMode(MODE_IDLE);
        SetIntoMovementMode();
    }
    else if (std::fabs(error) > MoveTurnAroundAngle && MoveModeId(*this) != MODE_RUN)
    {
        // Walking or standing, a destination behind is turned to on the spot.
        SetIntoRotateMode(error);
        TurnToFacePosition(m_DestinationPosition, dt);
        return;
    }
    SetIntoMovementMode();
    const float r = std::fabs(TurnToFacePosition(m_DestinationPosition, dt));
    // Slows the stride in tight turns: 20 degrees plays at full rate, 45 at 0.8, and 60 or more at
    // 0.6.
    if (IsInMovementMode())
        SetAnimationMultiplier(r <= MoveFullSpeedAngle ? 1.0f : r < MoveSlowSpeedAngle ? 0.8f : 0.6f, 1);
}

void CBaseEnemyAI::HoldPosition()
{
    // The blend covers the up axis too, so in the air it would also act on the fall; airborne
    // enemies are left alone.
    if (!IsOnGround())
        return;
    BlendToVelocityInLocalDirection(m_Forward, MoveHoldRate, 0.0f);
    BlendToVelocityInLocalDirection(m_Rightward, MoveHoldRate, 0.0f);
    BlendToVelocityInLocalDirection(m_Upward, MoveHoldRate, 0.0f);
}

void CBaseEnemyAI::HandleRootTranslate(const vector3& t)
{
    // Turning on the spot must not walk the enemy off it.
    CBaseAI::HandleRootTranslate(IsInRotationMode() ? vector3(0.0f, 0.0f, 0.0f) : t);
}

void CBaseEnemyAI::ApplyGroundTilt()
{
    // Both errors stay zero in the air or on ground steeper than about 45 degrees, so the enemy
    // then keeps the lean it has, within the limit.
    float              pitchError = 0.0f, rollError = 0.0f;
    const CGroundInfo* ground = CGroundInfo::Find(*this);
    if (IsOnGround() && ground && ground->m_GroundNormal.y >= MoveGroundSlope)
    {
        const vector3& n = ground->m_GroundNormal;
        // The dot product is zero when the forward axis lies in the ground plane, and acos then
        // gives 90 degrees, so the difference is the angle by which the axis leaves the plane.
        // Roll does the same with the right axis.
        pitchError       = X_PI * 0.5f - x_acos(ForwardInWorld().Dot(n));
        rollError        = X_PI * 0.5f - x_acos(RightwardInWorld().Dot(n));
    }
    radian3 angles;
    GetRotations(&angles);
    // Each call removes a tenth of the error, so the lean eases in: 10 degrees off is corrected by
    // 1 degree, then by 0.9. The share is per call and not scaled by time.
    angles.pitch = MoveClampTilt(angles.pitch - MoveTiltShare * pitchError);
    angles.roll  = MoveClampTilt(angles.roll - MoveTiltShare * rollError);
    SetRotations(angles);
}

// ---- Stuck and obstructed -------------------------------------------------------------------

void CBaseEnemyAI::ResetStuckMovementCheck()
{
    // Filling the ring with ones keeps its sum far above the stuck limit until every slot has been
    // overwritten by a measured step, so an enemy is not called stuck just after a reset.
    m_StuckCheckTimer = 0.0f;
    m_StepRingIndex   = 0;
    for (f32& step : m_StepLengths)
        step = 1.0f;
}

void CBaseEnemyAI::UpdateStuckMovementCheck()
{
    if (!IsInMovementMode())
        return;
    // Each slot holds the squared ground distance covered since the last check, so climbing or
    // falling in place does not count as progress.
    const float dx                 = m_Position.x - m_StuckCheckPosition.x;
    const float dz                 = m_Position.z - m_StuckCheckPosition.z;
    m_StepLengths[m_StepRingIndex] = dx * dx + dz * dz;
    m_StepRingIndex                = s8((m_StepRingIndex + 1) % STEP_RING);
    float sum                      = 0.0f;
    for (f32 step : m_StepLengths)
        sum += step;
    // Little progress alone is not enough: the enemy must also have hit a steep face, so slow but
    // free movement does not trigger a detour.
    if (m_BlockedThisFrame && sum < MoveStuckSum)
        HandleStuck();
    if (m_BumpedAIThisFrame && m_Avoid)
        HandleObstructed();
    // Stored last, as the next step is measured from here.
    m_StuckCheckPosition = m_Position;
}

void CBaseEnemyAI::HandleStuck()
{
    // The way out is back to the nearest graph node, so without navigation data or a closest node
    // nothing is done.
    if (NavData() && m_pClosestNode)
        SetTemporaryDestinationPosition(m_pClosestNode->m_Position);
}

void CBaseEnemyAI::HandleObstructed()
{
    // The obstructing actor may be gone by now, in which case there is nothing to step around.
    const CActor* other = m_ObstructingActor.get();
    if (!other)
        return;
    const vector3  toOther = MoveFlatUnit(other->m_Position - m_Position);
    const vector3  toGoal  = MoveFlatUnit(m_DestinationPosition - m_Position);
    const CBaseAI* ai      = ActorAs<CBaseAI>(other);
    // An obstacle that is not an AI, such as a player may be, counts as having no radius, so the
    // detour then runs straight toward the destination.
    const float    radius  = ai ? ai->AIRadius() : 0.0f;
    // Step aside away from the other, one unit on toward the destination.
    const vector3 side = toOther.Dot(RightwardInWorld()) < 0.0f ? RightwardInWorld() : LeftwardInWorld();
    const vector3 step = toGoal + side * radius;
    // The height is taken from the reference point rather than from m_Position, while x and z
    // start at the position.
    SetTemporaryDestinationPosition(vector3(m_Position.x + step.x, ReferencePoint().y + step.y, m_Position.z + step.z));
}

void CBaseEnemyAI::HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& r)
{
    CBaseAI::HandleCollisionToActor(other, c, r);
    if (ActorAs<CBaseEnemyAI>(&other) || MoveIsLevelPlayer(other))
    {
        // Only other enemies and the level's players count as obstructions; the actor is
        // remembered for HandleObstructed.
        m_BumpedAIThisFrame = 1;
        m_ObstructingActor  = &other;
    }
    // A contact normal with y below 0.707 belongs to a face steeper than about 45 degrees, so
    // floors and gentle slopes do not count as blocking.
    if ((u32(other.m_TypeFlags) & GROUND_KINDS) && c.m_Contact.m_Normal.y < MoveSteepFace)
        m_BlockedThisFrame = 1;
    // Set after the base handler, so this value overrides whatever the base chose.
    r.m_KeepMoving = 1;
}

bool CBaseEnemyAI::CanCrossNavigationLink(const CNavLink& link, int) const
{
    return link.m_Type != MoveLinkRefusedNormal && link.m_Type != MoveLinkRefusedSpecial;
}

// ---- Leash ----------------------------------------------------------------------------------

float CBaseEnemyAI::LeashDistance() const { return (ReferencePoint() - m_HomePosition).Length(); }

bool CBaseEnemyAI::IsOutsideLeashRange(const vector3& p) const
{
    // Compared squared to spare a root. The radius and the region are separate limits, and
    // breaking either one puts the point outside.
    if (m_Leashed && (p - m_HomePosition).LengthSquared() > m_LeashRadius * m_LeashRadius)
        return true;
    if (IsLeashedToRegion() && !static_cast<const CRegion*>(m_LeashRegion.get())->ContainsPoint(p))
        return true;
    return false;
}

void CBaseEnemyAI::SetDestinationPosition(const vector3& p)
{
    if (HasLeash() && IsOutsideLeashRange(p))
    {
        // A refused destination leaves the previous one in place; the flag tells the refusal apart
        // from an accepted move.
        m_DestinationOutsideLeash = 1;
        return;
    }
    m_DestinationOutsideLeash = 0;
    CBaseAI::SetDestinationPosition(p);
}

// ---- Paths and goto ---------------------------------------------------------------------------

void CBaseEnemyAI::SetupPath(const CPath* path)
{
    CActor::SetPath(path);
    if (!path)
        return;
    // An existing follower is reused, so setting another path restarts it instead of adding a
    // second one.
    CPathFollower* follower = CPathFollower::Find(*this);
    if (!follower)
        follower = CPathFollower::AddPathFollower(*this, new CAIPathFollower);
    if (!follower)
        return;
    m_pPathFollower = follower;
    follower->SetPath(path);
    follower->Start(*this);
}

void CBaseEnemyAI::FollowPath(float dt)
{
    if (m_pPathFollower)
        m_pPathFollower->Advance(*this, dt, nullptr);
}

void CBaseEnemyAI::MoveAlongPath(float) {}

void CBaseEnemyAI::SetGotoTarget(const CActor* target)
{
    m_pGotoObject = const_cast<CActor*>(target);
    m_GotoArrived = 0;
}

// ---- Modes and states ------------------------------------------------------------------------

void CBaseEnemyAI::SetupIdleMode() {}
void CBaseEnemyAI::AdvanceIdleMode(float) { HoldPosition(); }
void CBaseEnemyAI::SetupMoveMode() {}
void CBaseEnemyAI::AdvanceMoveMode(float) {}
void CBaseEnemyAI::SetupRotateMode() {}

void CBaseEnemyAI::AdvanceRotateMode(float)
{
    // Ends a turn after 1.5 seconds even if it is unfinished; RotateToPosition can start another
    // while the error is still large.
    if (MoveTimeInMode(*this) >= MoveRotateModeTime)
        SetMode(MODE_IDLE);
}

void CBaseEnemyAI::SetupDoNothingState() { SetSummarizeString("Doing Nothing"); }
void CBaseEnemyAI::AdvanceDoNothingState(float) {}

void CBaseEnemyAI::SetupGotoState()
{
    m_GotoArrived = 0;
    m_BreakOff    = 0;
    m_GotoInRange = 0;
}

void CBaseEnemyAI::AdvanceGotoState(float dt)
{
    const CActor* target = m_pGotoObject.get();
    if (!target)
        return;
    // The goal is read afresh on each call, so a moving target is followed.
    const vector3 goal = target->m_Position;
    SetDesiredPosition(goal);
    SetSummarizeString("Going to object");
    // Applies when the path does not reach the goal: within 5 units of the path's destination,
    // height included, the enemy stops instead of pushing on.
    if (!m_PathComplete && IsAsCloseAsCanGetToDestination() &&
        (m_DestinationPosition - m_Position).LengthSquared() < MoveGotoWaitSquared)
    {
        // As near as the graph reaches: wait there facing the target.
        RotateToPosition(goal, dt);
        Idle();
        return;
    }
    const float dx = m_DesiredPosition.x - m_Position.x;
    const float dz = m_DesiredPosition.z - m_Position.z;
    // Arrival ignores height. Once in range the flag holds, so small movements of the target do
    // not restart the run.
    if (dx * dx + dz * dz > m_ArrivalDistance * m_ArrivalDistance && !m_GotoInRange)
    {
        MoveFast();
        MoveToDestination(dt);
        return;
    }
    m_GotoInRange = 1;
    bool arrived  = true;
    if (m_FaceGoal)
    {
        radian3 heading;
        target->GetRotations(&heading);
        // A point 10 units along the target's heading, so the enemy ends up facing the way the
        // target faces. At yaw 0 the offset is (0, 0, -10).
        const vector3 ahead =
            m_DestinationPosition + vector3(-x_sin(heading.yaw), 0.0f, -x_cos(heading.yaw)) * MoveGotoHeadingReach;
        // This limit equals NeedToRotateAngle. Were it smaller, an enemy with an error between the
        // two would neither turn nor arrive.
        arrived = std::fabs(RotateToPosition(ahead, dt)) <= MoveGotoHeadingAngle;
    }
    if (arrived && !m_GotoArrived)
    {
        // Set before the state change and the cause, so the arrival is reported once per target.
        m_GotoArrived     = 1;
        m_LastGotoReached = const_cast<CActor*>(target);
        SetState(m_GotoArrivedState.c_str());
        HandleCause(CAUSE_ARRIVED, this, nullptr);
        // A new target given by the arrival's links is gone to anew.
        if (m_pGotoObject.get() != target)
        {
            m_GotoArrived = 0;
            m_GotoInRange = 0;
        }
    }
    Idle();
}

void CBaseEnemyAI::SetupFollowPathState()
{
    m_PathPointReached = 0;
    // A dead enemy keeps its current mode.
    if (!IsDead())
        SetMode(MODE_IDLE);
}

void CBaseEnemyAI::AdvanceFollowPathState(float dt)
{
    const CActorPath* path = CActorPath::Find(*this);
    if (!path || !path->m_pPath)
        return;
    SetSummarizeString("Following Path");
    FollowPath(dt);
}

int CBaseEnemyAI::SelectTask() { return 1; }
// The cast is unchecked, so this may only be given a CBaseEnemyAI.
int CBaseEnemyAI::TaskSelectTask(CActor& actor) { return static_cast<CBaseEnemyAI&>(actor).SelectTask(); }
