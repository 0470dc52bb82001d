// The attacking enemy's attack modes and states: when it attacks, how it
// closes in, keeps its range, backs away, pauses, hunts and shoots at
// objects, and the attack tokens it asks the level's mediator for.
#include "actors/ActorMode.h"
#include "ai/AIAttackMediator.h"
#include "ai/AttackingEnemyAI.h"
#include "base/x_math.h"
#include "rules/CorvaneLevel.h"

#include <cmath>
#include <cstdio>

namespace
{
// The tables below hold plain functions taking a CActor, and each one reaches the class through
// this unchecked cast, so the tables may serve only actors that are CAttackingEnemyAI or derive
// from it.
CAttackingEnemyAI& Attacker(CActor& actor) { return static_cast<CAttackingEnemyAI&>(actor); }

const float AttackFacingAngle    = 0.2617994f; // 15 degrees
const float AttackRepeatAngle    = 1.0471976f; // 60 degrees
// A name ending in 2 holds a squared distance, to be compared with other squares without a root:
// 25 is 5 units, 100 is 10 units, and 2 is about 1.4 units.
const float AttackPauseReach2    = 25.0f;      // within 5 units of the destination
const float AttackCloseRunReach2 = 100.0f;
const float AttackAwayReached2   = 2.0f;
// The two slack factors scale the attack range R, whereas AttackHoldSlack2 is added to R squared.
// With R = 10 the hold bound is the root of 108, about 10.4 units.
const float AttackSlackOut       = 1.1f;
const float AttackSlackIn        = 0.75f;
const float AttackHoldSlack2     = 8.0f;
const float AttackHoldInside     = 0.5f;
const float AttackHoldLimit      = 3.0f;
const float AttackPauseTime      = 1.0f;

void SetupAttackIdleThunk(CActor& a) { Attacker(a).SetupIdleMode(); }
void AdvanceAttackIdleThunk(CActor& a, float dt) { Attacker(a).AdvanceIdleMode(dt); }
void ExitAttackIdleThunk(CActor& a) { Attacker(a).ExitIdleMode(); }
// These methods are virtual, so a derived class can change what a mode or state does and still use
// the same table rows.
void SetupAttackModeThunk(CActor& a) { Attacker(a).SetupAttackMode(); }
void AdvanceAttackModeThunk(CActor& a, float dt) { Attacker(a).AdvanceAttackMode(dt); }
void ExitAttackModeThunk(CActor& a) { Attacker(a).ExitAttackMode(); }
void SetupAttackThunk(CActor& a) { Attacker(a).SetupAttackState(); }
void AdvanceAttackThunk(CActor& a, float dt) { Attacker(a).AdvanceAttackState(dt); }
void ExitAttackThunk(CActor& a) { Attacker(a).ExitAttackState(); }
void SetupAttackPauseThunk(CActor& a) { Attacker(a).SetupAttackPauseState(); }
void AdvanceAttackPauseThunk(CActor& a, float dt) { Attacker(a).AdvanceAttackPauseState(dt); }
void ExitAttackPauseThunk(CActor& a) { Attacker(a).ExitAttackPauseState(); }
void SetupHuntThunk(CActor& a) { Attacker(a).SetupHuntState(); }
void AdvanceHuntThunk(CActor& a, float dt) { Attacker(a).AdvanceHuntState(dt); }
void ExitHuntThunk(CActor& a) { Attacker(a).ExitHuntState(); }
void SetupShootAtThunk(CActor& a) { Attacker(a).SetupShootAtState(); }
void AdvanceShootAtThunk(CActor& a, float dt) { Attacker(a).AdvanceShootAtState(dt); }
void ExitShootAtThunk(CActor& a) { Attacker(a).ExitShootAtState(); }
void SetupHoldPositionThunk(CActor& a) { Attacker(a).SetupHoldPositionState(); }
void AdvanceHoldPositionThunk(CActor& a, float dt) { Attacker(a).AdvanceHoldPositionState(dt); }
void ExitHoldPositionThunk(CActor& a) { Attacker(a).ExitHoldPositionState(); }

const ModeTaskFunction AttackTasks[]      = {&CBaseAI::TaskPathfind,
                                             &CTargettingEnemyAI::TaskDetectTargets,
                                             &CTargettingEnemyAI::TaskSelectTarget,
                                             &CBaseAI::TaskVisionCheck,
                                             &CAttackingEnemyAI::TaskSelectWeapon,
                                             &CAttackingEnemyAI::TaskFireWeapon,
                                             &CBaseEnemyAI::TaskSelectTask,
                                             nullptr};
// There is no TaskPathfind here because AdvanceAttackPauseState only turns and waits.
// TaskFireWeapon stays, so a paused enemy can still attack.
const ModeTaskFunction AttackPauseTasks[] = {&CTargettingEnemyAI::TaskDetectTargets,
                                             &CTargettingEnemyAI::TaskSelectTarget,
                                             &CBaseAI::TaskVisionCheck,
                                             &CAttackingEnemyAI::TaskSelectWeapon,
                                             &CAttackingEnemyAI::TaskFireWeapon,
                                             &CBaseEnemyAI::TaskSelectTask,
                                             nullptr};
// TaskFireWeapon is left out because AdvanceShootAtState calls Shoot itself. The task would go
// through ShouldShoot, which insists on a sight target, while this state aims at m_ShootAtTarget.
const ModeTaskFunction ShootAtTasks[]     = {&CBaseAI::TaskPathfind,
                                             &CTargettingEnemyAI::TaskDetectTargets,
                                             &CTargettingEnemyAI::TaskSelectTarget,
                                             &CBaseAI::TaskVisionCheck,
                                             &CAttackingEnemyAI::TaskSelectWeapon,
                                             &CBaseEnemyAI::TaskSelectTask,
                                             nullptr};

// MODE_FLAG_ATTACK is what InAttackMode tests. AttackIdle goes without it, so an enemy standing in
// AttackIdle still counts as free to move and to start an attack.
const u32 AttackModeFlags =
    EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_ATTACK | EnemyModeFlags::MODE_FLAG_AIMING;
const u32 AttackIdleFlags = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_AIMING;
} // namespace

// The five attack rows share their functions. Those functions learn which attack is playing from
// m_CurrentAttack and the weapons stored at setup, not from the mode id.
#define ATTACK_MODE_ROW(id, name)                                                                                      \
    {                                                                                                                  \
        id, name, &SetupAttackModeThunk, &AdvanceAttackModeThunk, &ExitAttackModeThunk, 500, AttackModeFlags, nullptr  \
    }
const CActorModeInfo CAttackingEnemyAI::m_ModeTable[] = {
    {MODE_ATTACK_IDLE, "AttackIdle", &SetupAttackIdleThunk, &AdvanceAttackIdleThunk, &ExitAttackIdleThunk, 100,
     AttackIdleFlags, nullptr},
    ATTACK_MODE_ROW(47, "Attack"),
    ATTACK_MODE_ROW(48, "SecondAttack"),
    ATTACK_MODE_ROW(49, "ThirdAttack"),
    ATTACK_MODE_ROW(50, "FourthAttack"),
    ATTACK_MODE_ROW(51, "FifthAttack"),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef ATTACK_MODE_ROW
const CActorModeHierarchy CAttackingEnemyAI::m_ModeHierarchy{m_ModeTable, &CHostageAI::m_ModeHierarchy};

// HoldPosition is not among the four states this class adds to StateCount. Its row here gives that
// state the attack flag and the attack tasks, so the enemy can fire from its post.
const CActorModeInfo CAttackingEnemyAI::m_StateTable[] = {
    {STATE_ATTACK, "Attack", &SetupAttackThunk, &AdvanceAttackThunk, &ExitAttackThunk, 0, STATE_FLAG_ATTACK,
     AttackTasks},
    {STATE_ATTACK_PAUSE, "AttackPause", &SetupAttackPauseThunk, &AdvanceAttackPauseThunk, &ExitAttackPauseThunk, 0,
     STATE_FLAG_ATTACK, AttackPauseTasks},
    {STATE_HUNT, "Hunt", &SetupHuntThunk, &AdvanceHuntThunk, &ExitHuntThunk, 0, STATE_FLAG_ATTACK, AttackTasks},
    {STATE_HOLD_POSITION, "HoldPosition", &SetupHoldPositionThunk, &AdvanceHoldPositionThunk, &ExitHoldPositionThunk, 0,
     STATE_FLAG_ATTACK | STATE_FLAG_UNINTERRUPTED, AttackTasks},
    {STATE_SHOOT_AT, "ShootAt", &SetupShootAtThunk, &AdvanceShootAtThunk, &ExitShootAtThunk, 0,
     STATE_FLAG_ATTACK | STATE_FLAG_UNINTERRUPTED, ShootAtTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CAttackingEnemyAI::m_StateHierarchy{m_StateTable, &CTargettingEnemyAI::m_StateHierarchy};

int CAttackingEnemyAI::TaskSelectWeapon(CActor& actor) { return Attacker(actor).SelectWeapon(); }
int CAttackingEnemyAI::TaskFireWeapon(CActor& actor) { return Attacker(actor).FireWeapon(); }

// ---- Queries --------------------------------------------------------------------------------

bool CAttackingEnemyAI::InAttackAIState() const { return HasAnyStateFlags(STATE_FLAG_ATTACK); }

// The test goes by flag and not by id, so a mode from another layer's table counts too if its row
// carries the attack flag. Without a mode controller or a current row the answer is no.
bool CAttackingEnemyAI::InAttackMode() const
{
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & MODE_FLAG_ATTACK) != 0;
}

void CAttackingEnemyAI::Idle()
{
    // ShootAt is named separately because its target is m_ShootAtTarget, so the enemy may have no
    // sight target and must still stand ready to shoot.
    if (HasSightTarget() || StateId() == STATE_SHOOT_AT)
        AIStateSetMode(MODE_ATTACK_IDLE);
    else
        AIStateSetMode(MODE_IDLE);
}

void CAttackingEnemyAI::AcquiredNewTarget()
{
    CTargettingEnemyAI::AcquiredNewTarget();
    // Hunt, AttackPause, HoldPosition and ShootAt carry the attack flag as well, so a new target
    // found in one of them does not throw the enemy out of it.
    if (!InAttackAIState())
        SetState(STATE_ATTACK);
}

// ---- Tokens and melee positions --------------------------------------------------------------

CAIAttackMediator* CAttackingEnemyAI::AttackMediator() const
{
    // On a level of another type the cast yields null. The callers then manage without a mediator:
    // token requests are granted and melee position requests return -1.
    const CCorvaneLevel* level = dynamic_cast<const CCorvaneLevel*>(m_pLevel);
    return level ? level->m_pAttackMediator : nullptr;
}

bool CAttackingEnemyAI::RequestAttackToken(int flag)
{
    // Shooting at an object takes no turn at a shared target, so it is granted at once and
    // m_HoldsAttackToken is left as it was.
    if (StateId() == STATE_SHOOT_AT)
        return true;
    CActor* target = SightTarget();
    if (!target)
    {
        m_HoldsAttackToken = 0;
        return false;
    }
    // With m_UseMediator off the mediator is not even looked up, and the request is granted just
    // as on a level that has none.
    CAIAttackMediator* mediator = m_UseMediator ? AttackMediator() : nullptr;
    // A level without a mediator has nobody to share its targets out.
    m_HoldsAttackToken = mediator ? (mediator->RequestAttack(this, target, flag) ? 1 : 0) : 1;
    return m_HoldsAttackToken != 0;
}

void CAttackingEnemyAI::ReleaseAttackToken()
{
    // The mediator is told whether or not this enemy holds a token, since the callers release
    // without checking. ReleaseAttack must therefore accept an enemy that has nothing to give
    // back.
    if (CAIAttackMediator* mediator = AttackMediator())
        mediator->ReleaseAttack(this);
    m_HoldsAttackToken = 0;
}

int CAttackingEnemyAI::RequestMeleePosition()
{
    CActor*            target   = SightTarget();
    CAIAttackMediator* mediator = AttackMediator();
    // The -1 for no target or no mediator can be passed straight to TargetMeleePosition, which
    // turns a slot outside 0-7 into the enemy's own position.
    return target && mediator ? mediator->RequestMeleePosition(this, target) : -1;
}

int CAttackingEnemyAI::RequestOppositeMeleePosition()
{
    CActor*            target   = SightTarget();
    CAIAttackMediator* mediator = AttackMediator();
    return target && mediator ? mediator->RequestOppositeMeleePosition(this, target) : -1;
}

vector3 CAttackingEnemyAI::TargetMeleePosition(int slot, float distance) const
{
    const CActor* target = SightTarget();
    if (!target || slot < 0 || slot > 7)
        return vector3(m_Position.x, m_Position.y + m_RenderOffset, m_Position.z);
    // Eight slots lie 45 degrees apart on the world axes, whichever way the target faces. Slot 0
    // is at -z from the target; slot 2 gives 90 degrees, a sine of 1, and so lies at -x; slot 4 is
    // at +z.
    const float a = float(slot) * (X_PI / 4.0f);
    return target->m_Position + vector3(-distance * x_sin(a), 0.0f, -distance * x_cos(a));
}

void CAttackingEnemyAI::AskForToken(bool testMode)
{
    // An enemy that could not fire would only keep the token from others, so it does not ask. One
    // that holds a token does not ask again, because a refusal would clear the flag.
    if (!CurrentWeaponCanFire() || m_HoldsAttackToken)
        return;
    // A moving enemy is not in AttackIdle, so AskForTokenOnTimer passes false to get past this
    // test.
    if (testMode && !(m_pMode && m_pMode->m_CurrentId == MODE_ATTACK_IDLE))
        return;
    RequestAttackToken(0);
}

void CAttackingEnemyAI::AskForTokenOnTimer()
{
    // Once the timer has stopped, this asks on each call until a token is granted, because only
    // holding one restarts the timer. With the default delay, an enemy that starts closing in
    // waits 3 seconds before its first request.
    if (m_AttackTimer.m_State == CAITimer::RUNNING)
        return;
    AskForToken(false);
    if (m_HoldsAttackToken)
        m_AttackTimer.SetTimer(m_TokenRequestDelay);
}

// ---- Shooting -------------------------------------------------------------------------------

void CAttackingEnemyAI::Shoot()
{
    // Shoot only rolls the number of shots and starts the animation. If the minimum exceeds the
    // maximum, the minimum serves as both bounds: 4 and 2 become 4 and 4. Without a weapon one
    // shot is wanted.
    const CAIWeapon* weapon = CurrentWeapon();
    m_ShotsWanted           = weapon
                                  ? (s16)x_irand(weapon->m_MinShots, weapon->m_MinShots > weapon->m_MaxShots ? weapon->m_MinShots
                                                                                                             : weapon->m_MaxShots)
                                  : 1;
    // Attack i plays mode 46 + i, so attack 3 plays 49. An index outside 1-5 leaves the mode
    // alone, since entry 0 has no role and anything above 5 lies beyond the array.
    if (m_CurrentAttack >= 1 && m_CurrentAttack <= ATTACKS)
        AIStateSetMode(m_Attacks[m_CurrentAttack].m_Mode);
}

int CAttackingEnemyAI::FireWeapon()
{
    if (ShouldShoot())
    {
        // The count covers one attack, and HandleEndOfAnimation compares it with m_ShotsWanted.
        // Shoot does not clear it, so the caller has to do so first.
        m_ShotsFired = 0;
        Shoot();
    }
    return 1;
}

bool CAttackingEnemyAI::ShouldShoot()
{
    if (!InAttackAIState() || !HasSightTarget())
        return false;
    // The InAttackMode test keeps an attack that is already playing from being restarted. The
    // index test must come before m_Attacks is read below.
    if (HasLostSightOfTarget() || InAttackMode() || m_CurrentAttack == 0 || m_CurrentAttack > ATTACKS)
        return false;
    if (!CurrentWeaponCanFire())
        return false;
    // With the mediator in use, a token must already have been won through one of the AskForToken
    // paths; nothing is requested here.
    if (m_UseMediator && !m_HoldsAttackToken)
        return false;
    // A delay of zero or the default -1 lets the attack through; only a positive value holds it
    // back.
    if (m_AttackDelay > 0.0f)
        return false;
    // This is the range of the chosen attack, not m_AttackRange, which steers the movement. Height
    // is ignored, so a target far above can still count as in range.
    const float range = m_Attacks[m_CurrentAttack].m_Range;
    if (TargetDistance2DSquared() > range * range)
        return false;
    if (!CurrentWeaponCanFire())
        return false;
    // The target may lie up to 15 degrees to either side.
    return std::fabs(x_ModAngle2(YawToObject(SightTarget()))) <= AttackFacingAngle;
}

// ---- Attack modes ---------------------------------------------------------------------------

bool CAttackingEnemyAI::AdvanceAutomaticBurst(CAIWeapon* right, CAIWeapon* left, bool aimable, float dt)
{
    // A mode with no automatic weapon is not ended from here. It runs until HandleEndOfAnimation
    // counts its shots.
    if (!(right && right->m_AutoFire) && !(left && left->m_AutoFire))
        return false;
    // Without a target the enemy's own position only fills the aim field, since a weapon still
    // firing is stopped in the loop below.
    const vector3 aim  = aimable ? UpdateAutofireAimPosition(dt) : m_Position;
    bool          done = true;
    for (CAIWeapon* w : {right, left})
    {
        if (!w || !w->m_AutoFire)
            continue;
        // A burst whose target has gone stops instead of firing at nothing.
        if (!aimable && w->m_AutoFireState == CAIWeapon::AUTO_FIRE_FIRING)
            w->EndAutoFire();
        w->m_AutoFireTarget = aim;
        // The state is read after EndAutoFire may have changed it. One weapon that has not ended
        // is enough to keep the mode going: with the right ended and the left still firing, the
        // result is false.
        if (w->m_AutoFireState != CAIWeapon::AUTO_FIRE_ENDED)
            done = false;
    }
    if (!done)
        return false;
    // Both hands get their saved yaw and pitch back, even if only one of them is automatic.
    if (right)
        right->SetInaccuracy(m_SavedRightInaccuracy[0], m_SavedRightInaccuracy[1]);
    if (left)
        left->SetInaccuracy(m_SavedLeftInaccuracy[0], m_SavedLeftInaccuracy[1]);
    ReleaseAttackToken();
    return true;
}

void CAttackingEnemyAI::SetupAttackMode()
{
    if (m_CurrentAttack < 1 || m_CurrentAttack > ATTACKS)
        return;
    // The mode keeps its own pair of weapons, so a change of m_CurrentAttack during the animation
    // cannot alter which weapons AdvanceAttackMode steers and ExitAttackMode stops.
    m_ModeRightWeapon = m_Attacks[m_CurrentAttack].m_RightWeapon.get();
    m_ModeLeftWeapon  = m_Attacks[m_CurrentAttack].m_LeftWeapon.get();
}

void CAttackingEnemyAI::AdvanceAttackMode(float dt)
{
    HoldPosition();
    if (!AdvanceAutomaticBurst(Weapon(m_ModeRightWeapon), Weapon(m_ModeLeftWeapon), AimTarget() != nullptr, dt))
        return;
    // SetMode leaves the attack mode first; Idle then picks AttackIdle or plain Idle by whether
    // there is still a target. HandleEndOfAnimation uses the same order.
    SetMode(MODE_IDLE);
    Idle();
}

void CAttackingEnemyAI::ExitAttackMode()
{
    // A mode cut short in mid-burst would leave its automatic weapon firing with nobody steering
    // it. The pointers are cleared only afterwards, because this loop needs them.
    for (const safe_ptr<CActor>* p : {&m_ModeRightWeapon, &m_ModeLeftWeapon})
        if (CAIWeapon* w = Weapon(*p))
            if (w->m_AutoFire && w->m_AutoFireState == CAIWeapon::AUTO_FIRE_FIRING)
                w->EndAutoFire();
    m_ModeRightWeapon = nullptr;
    m_ModeLeftWeapon  = nullptr;
}

void CAttackingEnemyAI::HandleEndOfAnimation()
{
    const int mode = m_pMode ? m_pMode->m_CurrentId : 0;
    if (mode >= MODE_ATTACK && mode <= MODE_FIFTH_ATTACK)
    {
        CActor::HandleEndOfAnimation();
        // An armed attack that has fired replays its animation until it has its shots: with 3
        // wanted, 1 fired means another round and 3 fired means the end. Running out of
        // ammunition, losing the target or having it more than 60 degrees off also ends it. That
        // angle is wider than the 15 degrees needed to start, so a target moving sideways does not
        // break off the burst.
        const bool armed = m_CurrentAttack >= 1 && m_CurrentAttack <= ATTACKS && m_Attacks[m_CurrentAttack].m_Armed;
        if (!armed)
        {
            ReleaseAttackToken();
            SetMode(MODE_IDLE);
            Idle();
        }
        else if (m_ShotsFired == 0)
        {
            // Nothing fired: the token is kept for the next try.
            SetMode(MODE_IDLE);
            Idle();
        }
        else if (m_ShotsFired < m_ShotsWanted && CurrentWeaponHasAmmo() && SightTarget() &&
                 std::fabs(x_ModAngle2(YawToObject(SightTarget()))) <= AttackRepeatAngle)
            PlayAnyModeAnimation();
        else
        {
            // The attack is complete, so the token goes back and the enemy has to ask again before
            // its next one.
            ReleaseAttackToken();
            SetMode(MODE_IDLE);
            Idle();
        }
        return;
    }
    if (mode == MODE_ATTACK_IDLE)
    {
        CActor::HandleEndOfAnimation();
        // Starting another animation of the same mode keeps AttackIdle going until something else
        // changes the mode.
        PlayAnyModeAnimation();
        return;
    }
    CHostageAI::HandleEndOfAnimation();
}

// ---- States that leave the attack ------------------------------------------------------------

void CAttackingEnemyAI::HandleDeath()
{
    // The token must not stay with an enemy that has stopped attacking. The state setups below
    // release it first for the same reason.
    ReleaseAttackToken();
    CBaseEnemyAI::HandleDeath();
}

void CAttackingEnemyAI::SetupPatrolState()
{
    ReleaseAttackToken();
    CTargettingEnemyAI::SetupPatrolState();
}

void CAttackingEnemyAI::SetupThreatenedState()
{
    ReleaseAttackToken();
    CTargettingEnemyAI::SetupThreatenedState();
}

void CAttackingEnemyAI::SetupGotoState()
{
    ReleaseAttackToken();
    CTargettingEnemyAI::SetupGotoState();
}

void CAttackingEnemyAI::SetupDoNothingState()
{
    ReleaseAttackToken();
    CTargettingEnemyAI::SetupDoNothingState();
}

void CAttackingEnemyAI::SetupFollowPathState()
{
    ReleaseAttackToken();
    CTargettingEnemyAI::SetupFollowPathState();
}

void CAttackingEnemyAI::DoInfrequentUpdate(float dt) { CTargettingEnemyAI::DoInfrequentUpdate(dt); }

// This is a hook for derived classes. It is used for moves close to the target, when backing away
// and when holding range, while longer runs call MoveToDestination directly.
void CAttackingEnemyAI::AttackMoveToDestination(float dt) { MoveToDestination(dt); }

int CAttackingEnemyAI::SelectTask()
{
    // Both branches give up the attack and go back to ReturnState: the first when the target is
    // gone, the second when it is still there but has left the leash range and
    // m_KeepTargetsInLeash is on.
    if (InAttackAIState() && !HasSightTarget())
    {
        SetAlertLevel((eAlertLevel)ALERT_RELAXED);
        SetState(ReturnState());
    }
    else if (HasLeash() && InAttackAIState() && HasSightTarget() && m_KeepTargetsInLeash &&
             IsOutsideLeashRange(*SightTarget()))
    {
        SetState(ReturnState());
        SetAlertLevel((eAlertLevel)ALERT_RELAXED);
    }
    return 1;
}

// ---- State Attack ---------------------------------------------------------------------------

void CAttackingEnemyAI::SetupAttackState()
{
    // Starting in PHASE_IN_RANGE leaves the choice to the slack tests of that phase, so the first
    // pass that sees the target decides whether to close in, back away or stand.
    m_BackingOff         = 0;
    m_HoldRangeRequested = 0;
    m_AttackPhase        = PHASE_IN_RANGE;
}

bool CAttackingEnemyAI::PauseOnArrival()
{
    // Being near is not enough. The enemy pauses only if the destination cannot be reached,
    // because the path is incomplete and it can get no closer, or because it lies outside the
    // leash. On true the state has already changed, so the caller must return at once.
    const bool near = (m_DestinationPosition - m_Position).LengthSquared() < AttackPauseReach2;
    if (near && ((!m_PathComplete && IsAsCloseAsCanGetToDestination()) || m_DestinationOutsideLeash))
    {
        SetState(STATE_ATTACK_PAUSE);
        return true;
    }
    return false;
}

void CAttackingEnemyAI::AdvanceAttackState(float dt)
{
    CActor* target = SightTarget();
    if (!target)
        return;
    // Holding range comes before the arrival check, so an enemy that is holding does not drop into
    // AttackPause.
    if (m_HoldingRange)
    {
        HoldRangeAttack(dt);
        return;
    }
    char summary[128];
    std::snprintf(summary, sizeof summary, "Attacking %s", target->IdText());
    SetSummarizeString(summary);
    if (PauseOnArrival())
        return;

    if (m_TargetVisible)
    {
        // The request was made further down, when sight was lost while the enemy was backing off.
        // Now that the target is visible again it is turned into a hold, with its clock at zero.
        if (m_HoldRangeRequested)
        {
            m_HoldingRange  = 1;
            m_HoldRangeTime = 0.0f;
            HoldRangeAttack(dt);
            return;
        }
        const float d2 = TargetDistance2DSquared();
        const float R  = m_AttackRange;
        switch (m_AttackPhase)
        {
        case PHASE_CLOSING_IN:
            // While an attack animation plays the enemy only turns; it runs on once the mode has
            // ended.
            if (!InAttackMode())
            {
                SetDesiredPosition(target->m_Position);
                MoveFast();
                if (d2 <= AttackCloseRunReach2)
                    AttackMoveToDestination(dt);
                else
                    MoveToDestination(dt);
            }
            else
                RotateToPosition(target->m_Position, dt);
            AskForTokenOnTimer();
            // Closing in starts beyond 1.1 R but stops only inside R. With R = 10 that is 11 and
            // 10 units, and the gap keeps the enemy from switching back and forth at the edge.
            if (d2 < R * R)
                m_AttackPhase = PHASE_IN_RANGE;
            break;
        case PHASE_BACKING_AWAY:
        {
            const vector3 away = FindPositionAwayFromTarget();
            const float   dx = away.x - m_Position.x, dz = away.z - m_Position.z;
            // A retreat spot within about 1.4 units, measured on the ground, counts as reached.
            // The enemy then turns to fight and asks for a token at once, without waiting for the
            // timer.
            if (dx * dx + dz * dz > AttackAwayReached2)
            {
                if (!InAttackMode())
                {
                    SetDesiredPosition(away);
                    MoveFast();
                    AttackMoveToDestination(dt);
                }
                else
                    RotateToPosition(target->m_Position, dt);
            }
            else
            {
                RotateToPosition(target->m_Position, dt);
                AIStateSetMode(MODE_ATTACK_IDLE);
                AskForToken(true);
            }
            AskForTokenOnTimer();
            // The retreat goes on until the target is farther than R, although it began at 0.75 R:
            // with R = 10 it starts under 7.5 units and ends past 10.
            if (d2 <= R * R)
                m_BackingOff = 1;
            else
            {
                m_AttackPhase = PHASE_IN_RANGE;
                m_BackingOff  = 0;
            }
            break;
        }
        case PHASE_IN_RANGE:
            RotateToPosition(target->m_Position, dt);
            AIStateSetMode(MODE_ATTACK_IDLE);
            AskForToken(true);
            // With R = 10, a target at 12 units is beyond 11 and starts the approach, one at 7 is
            // under 7.5 and starts the retreat, and one at 9 changes nothing. With
            // m_KeepAttackDistance off the enemy stands its ground however close the target comes.
            if (d2 > (AttackSlackOut * R) * (AttackSlackOut * R))
            {
                m_AttackPhase = PHASE_CLOSING_IN;
                m_BackingOff  = 0;
                m_AttackTimer.SetTimer(m_TokenRequestDelay);
            }
            else if (d2 < (AttackSlackIn * R) * (AttackSlackIn * R) && m_KeepAttackDistance)
            {
                m_AttackPhase = PHASE_BACKING_AWAY;
                m_BackingOff  = 1;
                m_AttackTimer.SetTimer(m_TokenRequestDelay);
            }
            else
                m_BackingOff = 0;
            break;
        default:
            m_AttackPhase = PHASE_CLOSING_IN;
            break;
        }
        return;
    }
    // The target is out of view but not yet given up. The enemy stays put facing where it last saw
    // it, and asks for a token only if m_ShootAtLastSeen allows it.
    if (!HasLostSightOfTarget())
    {
        RotateToPosition(m_LastSeenPosition, dt);
        AIStateSetMode(MODE_ATTACK_IDLE);
        if (m_ShootAtLastSeen)
            AskForToken(true);
        return;
    }
    if (m_CloseInOnLostTarget)
    {
        // This remembers that sight was lost during a retreat, so that the enemy holds its range
        // on seeing the target again instead of going through the phases.
        if (m_BackingOff)
            m_HoldRangeRequested = 1;
        // The approach heads for the target's present position, not the last seen one, so the
        // enemy finds it even after it has moved on.
        SetDesiredPosition(target->m_Position);
        MoveFast();
        MoveToDestination(dt);
    }
    else
    {
        RotateToPosition(m_LastSeenPosition, dt);
        AIStateSetMode(MODE_ATTACK_IDLE);
    }
}

void CAttackingEnemyAI::HoldRangeAttack(float dt)
{
    m_HoldRangeTime += dt;
    CActor* target = SightTarget();
    if (!target || !m_TargetVisible)
    {
        // The three flags are cleared together, here and below, which hands control back to the
        // phases of AdvanceAttackState on the next pass.
        m_BackingOff = m_HoldRangeRequested = m_HoldingRange = 0;
        return;
    }
    SetDesiredPosition(target->m_Position);
    const float d2 = TargetDistance2DSquared();
    const float R  = m_AttackRange;
    // The hold ends at once if the target gets away, past about 10.4 units for R = 10. If it comes
    // inside half of R, 5 units here, the hold ends only after it has lasted more than 3 seconds.
    if (d2 > AttackHoldSlack2 + R * R)
    {
        MoveFast();
        AttackMoveToDestination(dt);
        m_BackingOff = m_HoldRangeRequested = m_HoldingRange = 0;
    }
    else if (d2 < (AttackHoldInside * R) * (AttackHoldInside * R) && m_HoldRangeTime > AttackHoldLimit)
        m_BackingOff = m_HoldRangeRequested = m_HoldingRange = 0;
    RotateToPosition(target->m_Position, dt);
    AIStateSetMode(MODE_ATTACK_IDLE);
    AskForToken(true);
}

// ---- States AttackPause, Hunt, ShootAt, HoldPosition ---------------------------------------------

void CAttackingEnemyAI::SetupAttackPauseState() { ReleaseAttackToken(); }

void CAttackingEnemyAI::AdvanceAttackPauseState(float dt)
{
    Idle();
    if (CActor* target = SightTarget())
    {
        RotateToPosition(target->m_Position, dt);
        AIStateSetMode(MODE_ATTACK_IDLE);
        AskForToken(true);
    }
    // The pause lasts a second and then resumes the state it came from. If the destination is
    // still out of reach, PauseOnArrival sends the enemy back here.
    if (StateTime() > AttackPauseTime)
        SetState(PreviousStateId());
}

void CAttackingEnemyAI::SetupHuntState()
{
    ReleaseAttackToken();
    if (CActor* target = SightTarget())
        SetDesiredPosition(target->m_Position);
    m_AttackTimer.SetTimer(m_TokenRequestDelay);
}

void CAttackingEnemyAI::AdvanceHuntState(float dt)
{
    CActor* target = SightTarget();
    if (!target)
        return;
    char summary[128];
    std::snprintf(summary, sizeof summary, "Hunting %s", target->IdText());
    SetSummarizeString(summary);
    if (PauseOnArrival())
        return;
    // Hunt hands over at 1.1 R, the same distance beyond which Attack would start closing in, so
    // the new state does not begin with a run.
    const float reach = AttackSlackOut * m_AttackRange;
    if (TargetDistance2DSquared() <= reach * reach && m_TargetVisible)
    {
        SetState(STATE_ATTACK);
        return;
    }
    SetDesiredPosition(target->m_Position);
    MoveFast();
    MoveToDestination(dt);
    AskForTokenOnTimer();
}

void CAttackingEnemyAI::SetupShootAtState()
{
    ReleaseAttackToken();
    // m_ShotsFired counts a single burst, while m_ShotsFiredAtObject is the count held against
    // m_ShotLimit.
    m_ShotsFired         = 0;
    m_ShotsFiredAtObject = 0;
    m_BreakOff           = 0;
    SetAlertLevel((eAlertLevel)2);
    // Shoot needs an index of 1-5 to start an animation, so the first attack is chosen here.
    m_CurrentAttack = 1;
}

void CAttackingEnemyAI::AdvanceShootAtState(float dt)
{
    SetSummarizeString("Shooting at actor");
    CActor* object = m_ShootAtTarget.get();
    // A missing or dead object, or a spent shot limit, stops the shooting but does not change the
    // state.
    if (!object || object->IsDead())
        return;
    if (m_ShotLimit != -1 && m_ShotsFiredAtObject >= m_ShotLimit)
        return;
    RotateToPosition(object->m_Position, dt);
    // Range, attack delay and token play no part here, unlike in ShouldShoot: facing within 15
    // degrees and a weapon able to fire are enough.
    if (std::fabs(x_ModAngle2(YawToObject(object))) < AttackFacingAngle && CurrentWeaponCanFire())
    {
        m_ShotsFired = 0;
        Shoot();
    }
}

void CAttackingEnemyAI::AdvanceHoldPositionState(float dt)
{
    CActor* target = SightTarget();
    // The enemy turns and asks for a token only while it sees the target. It makes no move of its
    // own, and the shot itself comes from the fire task in AttackTasks.
    if (target && m_TargetVisible)
    {
        RotateToPosition(target->m_Position, dt);
        AIStateSetMode(MODE_ATTACK_IDLE);
        AskForToken(true);
    }
    SetSummarizeString("Holding Position");
}
