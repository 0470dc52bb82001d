// The Pinder guard: the charge, covering fire and shared damage.
#include "enemies/factions/PinderGuard.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "ai/BikiniGroupController.h"
#include "base/math/HorizontalDistance.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"
#include "rules/ActorAs.h"

// Only the terminator: the guard has no properties of its own, and ParseProperty turns to CBadguy.
const CProperty CPinderGuard::MemberProperties[] = {
    {nullptr, 0, 0, nullptr},
};

namespace
{
CPinderGuard& PinderGuard(CActor& actor) { return static_cast<CPinderGuard&>(actor); }

const u32 PinderGuardCounterFlags = EnemyModeFlags::MODE_FLAG_DEATH | EnemyModeFlags::MODE_FLAG_NO_TURN;
const u32 PinderGuardCoverFlags   = EnemyModeFlags::MODE_FLAG_COVER;
const u32 PinderGuardJumpFlags    = EnemyModeFlags::MODE_FLAG_MOVEMENT | EnemyModeFlags::MODE_FLAG_UNINTERRUPTED;
const u32 PinderGuardAimedFlags   = EnemyModeFlags::MODE_FLAG_ATTACK | EnemyModeFlags::MODE_FLAG_AIMING;
const u32 PinderGuardAimingFlags  = EnemyModeFlags::MODE_FLAG_AIMING;
const u32 PinderGuardChargeFlags  = EnemyModeFlags::MODE_FLAG_MOVEMENT | EnemyModeFlags::MODE_FLAG_UNINTERRUPTED;
const u32 PinderGuardReturnFlags  = EnemyModeFlags::MODE_FLAG_MOVEMENT;
// A mode number without a row in the guard's table; CoverFire uses it to leave the duck idle.
const int PinderGuardDuckUp       = 53;

// PreAim and PostAim borrow the idle handlers, while AimedAttack uses the attack handlers. That is
// why AdvanceAttackMode below sees the aimed attack.
void PinderGuardIdleSetup(CActor& a) { PinderGuard(a).SetupIdleMode(); }
void PinderGuardIdleAdvance(CActor& a, float dt) { PinderGuard(a).AdvanceIdleMode(dt); }
void PinderGuardIdleExit(CActor& a) { PinderGuard(a).ExitIdleMode(); }
void PinderGuardMoveSetup(CActor& a) { PinderGuard(a).SetupMoveMode(); }
void PinderGuardMoveAdvance(CActor& a, float dt) { PinderGuard(a).AdvanceMoveMode(dt); }
void PinderGuardMoveExit(CActor& a) { PinderGuard(a).ExitMoveMode(); }
void PinderGuardAttackSetup(CActor& a) { PinderGuard(a).SetupAttackMode(); }
void PinderGuardAttackAdvance(CActor& a, float dt) { PinderGuard(a).AdvanceAttackMode(dt); }
void PinderGuardAttackExit(CActor& a) { PinderGuard(a).ExitAttackMode(); }
void PinderGuardChargeSetup(CActor& a) { PinderGuard(a).SetupChargeAtState(); }
void PinderGuardChargeAdvance(CActor& a, float dt) { PinderGuard(a).AdvanceChargeAtState(dt); }
void PinderGuardChargeExit(CActor& a) { PinderGuard(a).ExitChargeAtState(); }
void PinderGuardReturnSetup(CActor& a) { PinderGuard(a).SetupReturnToCoverState(); }
void PinderGuardReturnAdvance(CActor& a, float dt) { PinderGuard(a).AdvanceReturnToCoverState(dt); }
void PinderGuardReturnExit(CActor& a) { PinderGuard(a).ExitReturnToCoverState(); }

const ModeTaskFunction PinderGuardChargeTasks[] = {&CBaseAI::TaskPathfind, &CBaseAI::TaskVisionCheck,
                                                   &CBaseEnemyAI::TaskSelectTask, nullptr};
// The search for cover belongs here because SetupReturnToCoverState drops the old cover object,
// and AdvanceReturnToCoverState does nothing until there is a new one.
const ModeTaskFunction PinderGuardReturnTasks[] = {&CCoverUsingEnemyAI::TaskFindCover, &CBaseAI::TaskPathfind,
                                                   &CBaseEnemyAI::TaskSelectTask, nullptr};

// One automatic weapon in either hand is enough. HandleEndOfAnimation uses the answer to decide
// whether the end of the animation also ends the aimed attack.
bool PinderGuardFiresBursts(const CPinderGuard& guard)
{
    for (const safe_ptr<CActor>* p : {&guard.m_ModeRightWeapon, &guard.m_ModeLeftWeapon})
        if (const CAIWeapon* w = ActorAs<CAIWeapon>(p->get()))
            if (w->m_AutoFire)
                return true;
    return false;
}

} // namespace

// The numbers mean something only within this class: 113 is the wall reload here but a strafe
// shooting mode in the Pinder crew. The zero row ends the table.
const CActorModeInfo CPinderGuard::m_ModeTable[] = {
    {MODE_COUNTER_DEATH, "CounterDeath", &CBadguy::CounterSetup, &CBadguy::CounterAdvance, &CBadguy::CounterExit, 1100,
     PinderGuardCounterFlags, nullptr},
    {MODE_COVER_WALL_RELOAD, "CoverWallReload", &CBadguy::ReloadSetup, &CBadguy::ReloadAdvance, &CBadguy::ReloadExit,
     700, PinderGuardCoverFlags, nullptr},
    {MODE_COVER_DUCK_RELOAD, "CoverDuckReload", &CBadguy::ReloadSetup, &CBadguy::ReloadAdvance, &CBadguy::ReloadExit,
     700, PinderGuardCoverFlags, nullptr},
    {MODE_JUMP, "Jump", &PinderGuardMoveSetup, &PinderGuardMoveAdvance, &PinderGuardMoveExit, 700, PinderGuardJumpFlags,
     nullptr},
    {MODE_AIMED_ATTACK, "AimedAttack", &PinderGuardAttackSetup, &PinderGuardAttackAdvance, &PinderGuardAttackExit, 500,
     PinderGuardAimedFlags, nullptr},
    {MODE_PRE_AIM, "PreAim", &PinderGuardIdleSetup, &PinderGuardIdleAdvance, &PinderGuardIdleExit, 500,
     PinderGuardAimingFlags, nullptr},
    {MODE_POST_AIM, "PostAim", &PinderGuardIdleSetup, &PinderGuardIdleAdvance, &PinderGuardIdleExit, 500,
     PinderGuardAimingFlags, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CPinderGuard::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// StateCount adds 2 for these two rows and has to change along with them.
const CActorModeInfo CPinderGuard::m_StateTable[] = {
    {STATE_CHARGE_AT, "ChargeAt", &PinderGuardChargeSetup, &PinderGuardChargeAdvance, &PinderGuardChargeExit, 0,
     PinderGuardChargeFlags, PinderGuardChargeTasks},
    {STATE_RETURN_TO_COVER, "ReturnToCover", &PinderGuardReturnSetup, &PinderGuardReturnAdvance, &PinderGuardReturnExit,
     0, PinderGuardReturnFlags, PinderGuardReturnTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CPinderGuard::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CPinderGuard::CPinderGuard() { Init(); }

CPinderGuard::~CPinderGuard() {}

void CPinderGuard::Init()
{
    // There is no group until a controller calls out to the guard through HandleHey, so the code
    // below checks for a null controller before using it.
    m_GroupController    = nullptr;
    m_ChargeStopDistance = kChargeStop2;
    m_ChargeInRange      = 0;
    m_Beaten             = 0;
    SelectCurrentAttack(1);
}

bool CPinderGuard::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CPinderGuard::Update(float dt) { CBadguy::Update(dt); }
void CPinderGuard::Begin() { CBadguy::Begin(); }
void CPinderGuard::Reset() { CBadguy::Reset(); }
void CPinderGuard::DoInfrequentUpdate(float dt) { CBadguy::DoInfrequentUpdate(dt); }

void CPinderGuard::Setup()
{
    m_HeadTracking = 1;
    CBadguy::Setup();
}

// ---- The group ----------------------------------------------------------------------------------

void CPinderGuard::HandleHey(CActor& from, CActor* other, const char* text, float value)
{
    // Any call from a group controller counts as joining, whatever its text or value, and is not
    // passed on to CBadguy. The link is made on both sides: the controller learns of the guard,
    // and the guard keeps the controller.
    if (CBikiniGroupController* controller = ActorAs<CBikiniGroupController>(&from))
    {
        controller->AddToController(this);
        SetGroupController(controller);
        return;
    }
    CBadguy::HandleHey(from, other, text, value);
}

void CPinderGuard::SetGroupController(CBikiniGroupController* controller) { m_GroupController = controller; }

CBikiniGroupController* CPinderGuard::GroupController() const
{
    // The stored pointer is a plain actor, so the type is checked again on each call.
    return ActorAs<CBikiniGroupController>(m_GroupController.get());
}

// ---- Shared damage --------------------------------------------------------------------------

void CPinderGuard::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // A beaten guard skips this block: further hits reach CBadguy at their full amount and are no
    // longer shared with the group.
    if (!m_Beaten && !IsDead())
    {
        const float health = Health();
        // Cuts the hit so that 5 health remains, before anyone uses the amount. At 20 health a hit
        // of 18 would leave 2, so the amount becomes 15 and the guard is marked beaten. The group
        // and CBadguy both get the 15, and the caller sees it too, since info is a reference.
        if (health - info.m_Amount < kBeatenHealth)
        {
            // A guard already below 5 by other means would heal the group.
            info.m_Amount = health > kBeatenHealth ? health - kBeatenHealth : 0.0f;
            m_Beaten      = 1;
        }
        if (CBikiniGroupController* controller = GroupController())
            controller->ReduceHealth(info.m_Amount, this);
    }
    CBadguy::HandleDamage(info, raiseCauses);
}

void CPinderGuard::ReduceHealth(float amount)
{
    // A dead guard stays dead: the group's share would bring it back at 5.
    if (IsDead())
        return;
    const float health = Health();
    // At 12 health a share of 9 would leave 3, so health is set to 5 and the guard is beaten.
    // Landing on exactly 5 counts as beaten here, unlike in HandleDamage. From then on the guard's
    // next direct hit is neither cut nor shared.
    if (health - amount <= kBeatenHealth)
    {
        SetHealth(kBeatenHealth);
        m_Beaten = 1;
    }
    else
        SetHealth(health - amount);
}

void CPinderGuard::HandleDeath()
{
    // Called whether or not this guard was charging, so that the controller does not go on
    // counting a dead guard as its charger.
    if (CBikiniGroupController* controller = GroupController())
        controller->EndAsCharger(this);
    CBadguy::HandleDeath();
}

// ---- Targets and tasks -----------------------------------------------------------------------

void CPinderGuard::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_TAKE_COVER, 1); }

int CPinderGuard::SelectTask()
{
    using namespace FactionTaskSelection;
    // Observe returns a copy, so changing the state in it affects only the choice; the guard
    // itself is still charging while Apply acts on the result.
    CSituation s = Observe(*this);
    // The charge reloads as ShootAt does.
    if (s.m_State == STATE_CHARGE_AT)
        s.m_State = STATE_SHOOT_AT;
    Apply(*this, Choose(s));
    return 1;
}

int CPinderGuard::GetReloadMode() const
{
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_WALL_RELOAD, MODE_COVER_WALL_RELOAD);
}

// ---- The charge -------------------------------------------------------------------------------

void CPinderGuard::SetupChargeAtState()
{
    SelectCurrentAttack(1);
    // A token won for covering fire is not carried into the charge.
    ReleaseAttackToken();
    // Left at 1 from an earlier charge, this would make the guard stop and aim from wherever it
    // starts. If the controller then refuses it as charger, it goes to patrol instead.
    m_ChargeInRange = 0;
    // Without a group the guard charges without registering anywhere.
    if (CBikiniGroupController* controller = GroupController())
        if (!controller->SetAsCharger(this))
            SetState(STATE_PATROL);
}

void CPinderGuard::AdvanceChargeAtState(float dt)
{
    SetSummarizeString("Charging Player");
    CActor* target = SightTarget();
    if (!target)
    {
        SetState(STATE_PATROL);
        return;
    }
    // Once in range the guard stays there for the rest of the charge, even if the target moves
    // away, since only a new charge clears the flag.
    if (m_ChargeInRange)
    {
        RotateToPosition(target->m_Position, dt);
        AIStateSetMode(MODE_ATTACK_IDLE);
        // Aiming starts only from the attack idle, so PreAim is not begun again over itself or
        // over the attack that follows it.
        if (CurrentWeaponCanFire() && CurrentModeId() == MODE_ATTACK_IDLE)
            SetMode(MODE_PRE_AIM);
        return;
    }
    // The limit is squared: 4.9 units gives 24.01 and counts, exactly 5 does not. The target must
    // also be visible, so a guard behind a wall keeps running. The frame that sets the flag still
    // moves; standing and aiming begin on the next.
    if (TargetDistance2DSquared() < m_ChargeStopDistance && m_TargetVisible)
        m_ChargeInRange = 1;
    SetDesiredPosition(target->m_Position);
    MoveFast();
    MoveToDestination(dt);
}

void CPinderGuard::AdvanceAttackMode(float dt)
{
    // The mode is noted beforehand because CBadguy's advance may end the attack. If it has left
    // AimedAttack by the time the call returns, PostAim follows, which in turn leads back to
    // cover.
    const bool aimed = CurrentModeId() == MODE_AIMED_ATTACK;
    CBadguy::AdvanceAttackMode(dt);
    if (aimed && CurrentModeId() != MODE_AIMED_ATTACK)
        AIStateSetMode(MODE_POST_AIM);
}

// Forgetting the old cover object keeps the guard from heading back to a marker chosen before the
// charge.
void CPinderGuard::SetupReturnToCoverState() { SetCoverObject(nullptr); }

void CPinderGuard::AdvanceReturnToCoverState(float dt)
{
    SetSummarizeString("ReturnToCover");
    CAIMarker* marker = CoverObject();
    // No cover found yet; the guard stays in this state and looks again next frame.
    if (!marker)
        return;
    // The charger role is given up only here, within 2 units of cover, or on death, so the guard
    // keeps it all through the run back.
    if (HorizontalDistanceSquared(m_Position, marker->m_Position) < kBackInCover2)
    {
        SetState(STATE_TAKE_COVER);
        if (CBikiniGroupController* controller = GroupController())
            controller->EndAsCharger(this);
        return;
    }
    SetDesiredPosition(marker->m_Position);
    MoveFast();
    MoveToDestination(dt);
}

// ---- Covering fire -----------------------------------------------------------------------------

void CPinderGuard::CoverFire(float dt, bool duck)
{
    HoldPosition();
    CActor*                 target     = SightTarget();
    const int               status     = FaceFromCover(dt);
    const CAIMarker*        marker     = CoverObject();
    // Without a mode object the time counts as 0, which a popout time of 0 or more turns away
    // below.
    const float             inMode     = m_pMode ? m_pMode->m_TimeInMode : 0.0f;
    // The order of the tests below matters because RequestAttackToken does more than look: it is
    // reached only after the wait, the cover status and the group's consent have passed, so a
    // guard not wanted for covering fire takes no token from the others.
    CBikiniGroupController* controller = GroupController();
    // Only the group's say-so brings a guard out of cover to shoot.
    if (inMode <= m_TimeToPopout || status != CAIMarker::COVER_GOOD || !controller ||
        !controller->ShouldProvideCoverFire(*this) || !RequestAttackToken(0) || !marker || !PrimaryWeaponCanFire())
        return;
    m_ShootingFromCover = 1;
    m_PoppedOut         = 0;
    SetMode(duck ? PinderGuardDuckUp : SelectWallCoverOutMode(target));
}

// Both cover idles share one routine and differ only in the mode used to come out.
void CPinderGuard::AdvanceCoverDuckIdle(float dt) { CoverFire(dt, true); }

void CPinderGuard::AdvanceCoverIdle(float dt) { CoverFire(dt, false); }

// ---- Ends of animations ----------------------------------------------------------------------

void CPinderGuard::HandleEndOfAnimation()
{
    switch (CurrentModeId())
    {
    // These cases finish here without CBadguy's handling. The charge's shot runs through PreAim,
    // AimedAttack and PostAim, each started by the end of the one before.
    case MODE_REACTION_STRONG:
    case MODE_JUMP:
        FinishToIdle();
        return;
    case MODE_COVER_WALL_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        FinishReloadToIdle();
        return;
    case MODE_COUNTER_DEATH:
        CActor::HandleEndOfAnimation();
        // Restores the default blend time from the saved value after the counter death.
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    case MODE_PRE_AIM:
        CActor::HandleEndOfAnimation();
        AIStateSetMode(MODE_AIMED_ATTACK);
        return;
    case MODE_AIMED_ATTACK:
        // Only an automatic burst ends the aimed attack by its advance; a
        // single shot ends with its animation, or the charge never would.
        if (PinderGuardFiresBursts(*this))
            break;
        CActor::HandleEndOfAnimation();
        // The shot is over, so the token goes back before PostAim rather than being held on the
        // way to cover.
        ReleaseAttackToken();
        AIStateSetMode(MODE_POST_AIM);
        return;
    case MODE_POST_AIM:
        FinishToIdle();
        // The end of PostAim is what closes the charge: the guard goes idle first, then heads for
        // cover.
        SetState(STATE_RETURN_TO_COVER);
        return;
    default:
        break;
    }
    // Reached by the modes not listed and by an automatic aimed attack, whose PostAim comes from
    // AdvanceAttackMode instead.
    CBadguy::HandleEndOfAnimation();
}
