// The law guard: yelling "Freeze", stepping out of cover to yell again,
// careful shots, the weak-point stagger and the call for backup.
#include "enemies/factions/LawGuard.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIMarker.h"
#include "base/math/HorizontalDistance.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"

#include <cmath>
#include <cstddef>

namespace
{
// A named object, so that the angle rows below have an address to point at.
const float GuardDegrees = CLawGuard::kDegrees;
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The extra column points to a scale factor, or is null when the value is stored as written.
#define ROW(tag, type, field, extra)                                                                                   \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CLawGuard, field)), extra                                                   \
    }
// Only the four inaccuracy angles are scaled from degrees; times, the distance, the chance and the
// switches are stored as given. The time pairs are the bounds of random timer settings, and the
// row with a null key ends the table.
const CProperty CLawGuard::MemberProperties[] = {
    ROW("YFMn", TYPE_FLOAT, m_YellFreezeMinTime, nullptr),
    ROW("YFMx", TYPE_FLOAT, m_YellFreezeMaxTime, nullptr),
    ROW("LCMn", TYPE_FLOAT, m_LeaveCoverMinTime, nullptr),
    ROW("LCMx", TYPE_FLOAT, m_LeaveCoverMaxTime, nullptr),
    ROW("YFDs", TYPE_FLOAT, m_YellFreezeDistance, nullptr),
    ROW("ALRI", TYPE_FLOAT, m_AttackInaccuracyYaw, &GuardDegrees),
    ROW("AUDI", TYPE_FLOAT, m_AttackInaccuracyPitch, &GuardDegrees),
    ROW("CLRI", TYPE_FLOAT, m_CarefulInaccuracyYaw, &GuardDegrees),
    ROW("CUDI", TYPE_FLOAT, m_CarefulInaccuracyPitch, &GuardDegrees),
    ROW("CAtC", TYPE_U8, m_CarefulShotChance, nullptr),
    ROW("CvFr", TYPE_BOOL, m_FreezeFromCover, nullptr),
    ROW("Yell", TYPE_BOOL, m_YellOnSight, nullptr),
    ROW("Call", TYPE_BOOL, m_CallsBackup, nullptr),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// An unchecked cast, valid because the wrappers below are entered only in CLawGuard's own tables.
CLawGuard& Guard(CActor& actor) { return static_cast<CLawGuard&>(actor); }

// Freeze and CallBackup both run on these idle handlers. What follows them is decided in
// HandleEndOfAnimation.
void GuardIdleSetup(CActor& a) { Guard(a).SetupIdleMode(); }
void GuardIdleAdvance(CActor& a, float dt) { Guard(a).AdvanceIdleMode(dt); }
void GuardIdleExit(CActor& a) { Guard(a).ExitIdleMode(); }
void GuardCoverShotSetup(CActor& a) { Guard(a).SetupCoverAttack(); }
void GuardCoverShotAdvance(CActor& a, float dt) { Guard(a).AdvanceCoverAttack(dt); }
void GuardCoverShotExit(CActor& a) { Guard(a).ExitCoverAttack(); }
void GuardAttackSetup(CActor& a) { Guard(a).SetupAttackMode(); }
void GuardAttackAdvance(CActor& a, float dt) { Guard(a).AdvanceAttackMode(dt); }
void GuardAttackExit(CActor& a) { Guard(a).ExitAttackMode(); }
// The state table takes plain function pointers just as the mode table does, so the two states get
// wrappers too.
void GuardYellFreezeSetup(CActor& a) { Guard(a).SetupYellFreezeState(); }
void GuardYellFreezeAdvance(CActor& a, float dt) { Guard(a).AdvanceYellFreezeState(dt); }
void GuardYellFreezeExit(CActor& a) { Guard(a).ExitYellFreezeState(); }
void GuardCallForBackupSetup(CActor& a) { Guard(a).SetupCallForBackupState(); }
void GuardCallForBackupAdvance(CActor& a, float dt) { Guard(a).AdvanceCallForBackupState(dt); }
void GuardCallForBackupExit(CActor& a) { Guard(a).ExitCallForBackupState(); }

// The tasks for YellFreeze, ended by null. That state walks to a spot and watches a target, while
// CallForBackup names no list.
const ModeTaskFunction GuardYellTasks[] = {&CBaseAI::TaskPathfind, &CTargettingEnemyAI::TaskDetectTargets,
                                           &CTargettingEnemyAI::TaskSelectTarget, &CBaseEnemyAI::TaskSelectTask,
                                           nullptr};

// True for FINISHED alone; a timer that is still running does not pass.
bool Expired(const CAITimer& timer) { return timer.m_State == CAITimer::FINISHED; }
} // namespace

// Pastes the kind into the wrapper names, so Idle becomes GuardIdleSetup, GuardIdleAdvance and
// GuardIdleExit.
#define GUARD_ROW(id, name, kind, priority, flags)                                                                     \
    {                                                                                                                  \
        id, name, &Guard##kind##Setup, &Guard##kind##Advance, &Guard##kind##Exit, priority, flags, nullptr             \
    }
// For kinds that CBadguy handles itself: Counter becomes CBadguy::CounterSetup and its partners.
#define GUARD_BADGUY_ROW(id, name, kind, priority, flags)                                                              \
    {                                                                                                                  \
        id, name, &CBadguy::kind##Setup, &CBadguy::kind##Advance, &CBadguy::kind##Exit, priority, flags, nullptr       \
    }
// The four rows named Counter with Shoot are the careful shots picked by Shoot and
// ChooseCoverShot. The weak-point reaction has priority 950, above Freeze and CallBackup at 600
// and the shots at 500; only CounterDeath is higher, at 1100.
const CActorModeInfo CLawGuard::m_ModeTable[] = {
    GUARD_ROW(112, "Freeze", Idle, 600, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_NO_TURN),
    GUARD_ROW(113, "CallBackup", Idle, 600, MODE_FLAG_UNINTERRUPTED),
    GUARD_BADGUY_ROW(118, "CounterDeath", Counter, 1100, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_DEATH | MODE_FLAG_NO_TURN),
    GUARD_ROW(114, "CounterDuckShoot", CoverShot, 500,
              MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER | MODE_FLAG_COVER_SLIDE),
    GUARD_ROW(115, "CounterRightShoot", CoverShot, 500, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER),
    GUARD_ROW(116, "CounterLeftShoot", CoverShot, 500, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER),
    GUARD_ROW(117, "CounterShoot", Attack, 500, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_ATTACK | MODE_FLAG_AIMING),
    GUARD_BADGUY_ROW(119, "ReactionWeakpoint", Reaction, 950, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_NO_TURN),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CLawGuard::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// Both states carry the uninterrupted flag and leave by calling SetState themselves: YellFreeze
// from its advance, CallForBackup from CallForBackup() or straight from its setup.
const CActorModeInfo CLawGuard::m_StateTable[] = {
    {STATE_YELL_FREEZE, "YellFreeze", &GuardYellFreezeSetup, &GuardYellFreezeAdvance, &GuardYellFreezeExit, 0,
     STATE_FLAG_UNINTERRUPTED, GuardYellTasks},
    {STATE_CALL_FOR_BACKUP, "CallForBackup", &GuardCallForBackupSetup, &GuardCallForBackupAdvance,
     &GuardCallForBackupExit, 0, STATE_FLAG_UNINTERRUPTED, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef GUARD_BADGUY_ROW
#undef GUARD_ROW
const CActorModeHierarchy CLawGuard::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CLawGuard::CLawGuard() { Init(); }

CLawGuard::~CLawGuard() {}

void CLawGuard::Init()
{
    SelectCurrentAttack(1);
    m_DiveAllowed   = 1;
    m_CounterOffset = vector3(0.0f, 0.0f, -0.88f);
    // The timers are registered by address and are members of the guard. Registration belongs to
    // construction, so Init should run once for each object.
    AddAITimer(&m_FreezeTimer);
    AddAITimer(&m_ShotAtTimer);
}

bool CLawGuard::ParseProperty(CTextFileParser& parser)
{
    // The guard's own keys come first; CBadguy sees only what this table did not take.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CLawGuard::Update(float dt) { CBadguy::Update(dt); }

void CLawGuard::Setup()
{
    // Set ahead of the base Setup, so the flag is already in place when that runs.
    m_HeadTracking = 1;
    CBadguy::Setup();
}

void CLawGuard::Begin() { CBadguy::Begin(); }
void CLawGuard::Reset() { CBadguy::Reset(); }
void CLawGuard::DoInfrequentUpdate(float dt) { CBadguy::DoInfrequentUpdate(dt); }
bool CLawGuard::ShouldShoot() { return CBadguy::ShouldShoot(); }

vector3 CLawGuard::GroundPoint() const
{
    // The type's ground offset grows with the actor's vertical scale: at height 10, an offset of
    // 0.5 and a scale of 2 give 11. Without a type the result is the plain position.
    const float offset = ActorTypeInfo() ? ActorTypeInfo()->m_GroundOffset : 0.0f;
    return m_Position + vector3(0.0f, offset * m_Scale.y, 0.0f);
}

// ---- Tasks and targets -----------------------------------------------------------------------

int CLawGuard::SelectTask() { return FactionTaskSelection::SelectFactionTask(*this); }

void CLawGuard::AcquiredNewTarget()
{
    // When the guard may not break off what it is doing, nothing changes, not even m_SearchAgain.
    if (!MayTakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT))
        return;
    CBadguy::AcquiredNewTarget();
    if (m_YellOnSight)
    {
        // The spot is set before the state starts, because the state's advance measures its
        // distance to it. Using the guard's own ground point makes it yell where it stands.
        SetYellFreezePosition(GroundPoint());
        SetState(STATE_YELL_FREEZE);
    }
    else
        SetState(STATE_TAKE_COVER);
    m_SearchAgain = 1;
}

// Only starts the timer, and each new shot starts it afresh. The reaction comes in
// AdvanceYellFreezeState, which takes cover while the timer is running.
void CLawGuard::HandleBeingShotAt(const CActor&) { m_ShotAtTimer.SetTimer(kShotAtTime); }

void CLawGuard::HandleStuck()
{
    // A guard stuck on its way to the yelling spot makes its present place the spot, which ends
    // the walk and lets the yell go ahead.
    if (StateId() == STATE_YELL_FREEZE)
        SetYellFreezePosition(GroundPoint());
    CBadguy::HandleStuck();
}

// ---- YellFreeze ---------------------------------------------------------------------------------

void CLawGuard::SetYellFreezePosition(const vector3& p) { m_YellFreezePosition = p; }

void CLawGuard::SetupYellFreezeState()
{
    // A yelling guard does not shoot, so it gives up the token on entry.
    ReleaseAttackToken();
    // Cleared on each entry, so an earlier yell cannot send the guard to cover before it has
    // yelled again.
    m_HasYelled = 0;
}

void CLawGuard::ExitYellFreezeState() {}

// Each update first walks to the yelling spot, or once there turns to the target and yells. It
// then tests the two reasons for taking cover, which apply during the walk as well.
void CLawGuard::AdvanceYellFreezeState(float dt)
{
    SetSummarizeString("Yelling Freeze!");
    CActor* target = SightTarget();
    // Compares squared horizontal distances, so kYellReach2 is a squared length and a difference
    // in height does not count.
    if (HorizontalDistanceSquared(m_Position, m_YellFreezePosition) >= kYellReach2)
    {
        SetDestinationPosition(m_YellFreezePosition);
        MoveFast();
        MoveToDestination(dt);
    }
    else if (target)
    {
        const float remaining = std::fabs(RotateToPosition(target->m_Position, dt));
        AIStateSetMode(MODE_ATTACK_IDLE);
        // The mode request stands last, so it is made only when the guard faces the target and the
        // timer has run out. The timer and the flag change only if the request succeeds; a refused
        // yell is tried again on the next update.
        if (remaining < kYellAngle && Expired(m_FreezeTimer) && AIStateSetMode(MODE_FREEZE))
        {
            m_FreezeTimer.SetTimerRandom(m_YellFreezeMinTime, m_YellFreezeMaxTime);
            m_HasYelled = 1;
        }
    }
    // The second reason to take cover (an elapsed-time counter of the
    // common enemy) never counts up, so it is left out.
    if (target && m_HasYelled &&
        HorizontalDistanceSquared(m_Position, target->m_Position) < m_YellFreezeDistance * m_YellFreezeDistance)
    {
        // Having yelled, the guard retreats from a target closer than the set distance; 5 in the
        // data is compared as 25 with the squared distance. The return keeps the shot-at test from
        // setting the state a second time.
        SetState(STATE_TAKE_COVER);
        return;
    }
    // Being shot at needs neither a target nor a yell to send the guard to cover.
    if (m_ShotAtTimer.m_State == CAITimer::RUNNING)
        SetState(STATE_TAKE_COVER);
}

// ---- Cover ------------------------------------------------------------------------------------------

void CLawGuard::AdvanceTakeCoverState(float dt)
{
    // Read before the base call, which may end the movement; afterwards the moment of arrival
    // could no longer be told.
    const bool wasMoving = IsInMovementMode() || IsInRotationMode();
    CBadguy::AdvanceTakeCoverState(dt);
    // The base may have left the state, and then the steps below must not run.
    if (StateId() != STATE_TAKE_COVER)
        return;
    const int coverIdle = GetCoverIdle();
    // Moving before and in the cover idle now means the guard has just arrived, so the wait starts
    // once instead of being restarted on every update.
    if (wasMoving && CurrentModeId() == coverIdle)
        m_FreezeTimer.SetTimerRandom(m_LeaveCoverMinTime, m_LeaveCoverMaxTime);
    // Kept in a local because it is needed again after SetState, when the guard claims the same
    // marker once more.
    CAIMarker* marker = CoverObject();
    // The guard steps out only when its type allows it, it has a marker, the wait is over and it
    // is in the cover idle. The yell uses the same timer, so it is already due when the guard
    // reaches its spot and faces the target.
    if (!m_FreezeFromCover || !marker || !Expired(m_FreezeTimer) || CurrentModeId() != coverIdle)
        return;
    // A step-out side of 1 means right; any other value goes left.
    const vector3 side = marker->m_StepOutSide == 1 ? marker->RightwardInWorld() : marker->LeftwardInWorld();
    SetYellFreezePosition(marker->m_Position + side * kStepOutLength);
    SetMode(MODE_IDLE);
    SetState(STATE_YELL_FREEZE);
    // Leaving TakeCover lets the cover point go; the guard comes back to it.
    SetCoverObject(marker);
}

// ---- Shots --------------------------------------------------------------------------------------------

bool CLawGuard::DrawCarefulShot() { return x_irand(1, 100) <= int(m_CarefulShotChance); }

void CLawGuard::Shoot()
{
    // Called first, so the inaccuracy and mode chosen below are the final ones.
    CBadguy::Shoot();
    if (!DrawCarefulShot())
    {
        SetCurrentAttackInaccuracy(m_AttackInaccuracyYaw, m_AttackInaccuracyPitch);
        AIStateSetMode(MODE_ATTACK);
        return;
    }
    // A careful shot has its own inaccuracy and is a single one: its ending goes to idle without a
    // repeat.
    SetCurrentAttackInaccuracy(m_CarefulInaccuracyYaw, m_CarefulInaccuracyPitch);
    AIStateSetMode(MODE_COUNTER_SHOOT);
}

// Called when a pop-out ends. The inaccuracy is set before SetMode starts the shot, and a careful
// shot limits the pop-out to one, while an ordinary one leaves m_PopoutShots alone.
void CLawGuard::ChooseCoverShot(int ordinary, int careful)
{
    if (!DrawCarefulShot())
    {
        SetCurrentAttackInaccuracy(m_AttackInaccuracyYaw, m_AttackInaccuracyPitch);
        SetMode(ordinary);
        return;
    }
    SetCurrentAttackInaccuracy(m_CarefulInaccuracyYaw, m_CarefulInaccuracyPitch);
    m_PopoutShots = 1;
    SetMode(careful);
}

// The result of the request is not used, so a refused stagger is simply dropped. When it plays,
// its ending leads to the stun recovery.
void CLawGuard::HandleWeakpointHit() { AIStateSetMode(MODE_REACTION_WEAKPOINT); }

// ---- Backup ---------------------------------------------------------------------------------------------

int CLawGuard::AddBackupActor(CActor* actor)
{
    // Takes the first empty slot, including one whose actor has since been destroyed. With all
    // slots full the result is 0 and the actor is not kept. Duplicates are not looked for, so an
    // actor added twice fills two slots.
    for (safe_ptr<CActor>& slot : m_BackupActors)
        if (!slot.get())
        {
            slot = actor;
            return 1;
        }
    return 0;
}

void CLawGuard::SetupCallForBackupState()
{
    const int previous = PreviousStateId();
    // CallForBackup clears this flag, so a second call goes straight back to the state the guard
    // came from.
    if (!m_CallsBackup)
    {
        SetState(previous);
        return;
    }
    ReleaseAttackToken();
    // If the state is entered from itself, the older value stays; otherwise the guard would return
    // to calling for backup instead of to what it did before.
    if (previous != STATE_CALL_FOR_BACKUP)
        m_StateAfterBackup = previous;
}

void CLawGuard::AdvanceCallForBackupState(float dt)
{
    SetSummarizeString("Calling for Backup");
    if (CActor* target = SightTarget())
        RotateToPosition(target->m_Position, dt);
    // Asked for on every update. The state has no exit test here: the end of this animation leads
    // to CallForBackup, which leaves it.
    AIStateSetMode(MODE_CALL_BACKUP);
}

void CLawGuard::ExitCallForBackupState() {}

void CLawGuard::CallForBackup()
{
    // Works once: the actors are switched on, the slots emptied and the flag cleared. The return
    // to the remembered state happens either way, so the guard cannot stay behind in this state.
    if (m_CallsBackup)
    {
        // A destroyed actor's slot reads empty and is passed over.
        for (safe_ptr<CActor>& slot : m_BackupActors)
        {
            if (CActor* backup = slot.get())
                backup->SetActive(1);
            slot = nullptr;
        }
        m_CallsBackup = 0;
    }
    SetState(m_StateAfterBackup);
}

// ---- End of animation -------------------------------------------------------------------------------------

void CLawGuard::HandleEndOfAnimation()
{
    switch (CurrentModeId())
    {
    case MODE_CALL_BACKUP:
        // The mode goes to idle first, because CallForBackup ends by changing the state.
        FinishToIdle();
        CallForBackup();
        return;
    // The token is held for the whole shot and given up once the guard is idle, free for another
    // attacker.
    case MODE_COUNTER_SHOOT:
        FinishToIdle();
        ReleaseAttackToken();
        return;
    // The careful cover shots go directly to ducking down or returning behind the wall, with no
    // repeat test, as one shot was all they had.
    case MODE_COUNTER_DUCK_SHOOT:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_COVER_DUCK_DOWN);
        ReleaseAttackToken();
        return;
    case MODE_COUNTER_LEFT_SHOOT:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_COVER_LEFT_RETURN);
        ReleaseAttackToken();
        return;
    case MODE_COUNTER_RIGHT_SHOOT:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_COVER_RIGHT_RETURN);
        ReleaseAttackToken();
        return;
    case MODE_COUNTER_DEATH:
        CActor::HandleEndOfAnimation();
        // Puts the default blend time back from its saved copy; no new mode follows the death
        // animation.
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    case MODE_REACTION_WEAKPOINT:
        CActor::HandleEndOfAnimation();
        // The stagger may end on a guard that has died, which must not get up through the
        // recovery.
        if (!IsDead())
            SetMode(MODE_STUN_RECOVERY);
        return;
    case MODE_DIVE_TO_COVER:
    case MODE_FREEZE:
        FinishToIdle();
        return;
    // With the pop-out done, the draw between an ordinary and a careful shot is made, using the
    // pair of modes for this side.
    case MODE_COVER_DUCK_UP:
        CActor::HandleEndOfAnimation();
        ChooseCoverShot(MODE_COVER_DUCK_SHOOT, MODE_COUNTER_DUCK_SHOOT);
        return;
    case MODE_COVER_RIGHT_OUT:
        CActor::HandleEndOfAnimation();
        ChooseCoverShot(MODE_COVER_RIGHT_SHOOT, MODE_COUNTER_RIGHT_SHOOT);
        return;
    case MODE_COVER_LEFT_OUT:
        CActor::HandleEndOfAnimation();
        ChooseCoverShot(MODE_COVER_LEFT_SHOOT, MODE_COUNTER_LEFT_SHOOT);
        return;
    default:
        // Endings without a case above, the ordinary shots among them, are left to CBadguy.
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
