// The Pinder militia: the charge check, the charge and the throw.
#include "enemies/factions/PinderMilitia.h"

#include "actors/ActorMode.h"
#include "base/math/HorizontalDistance.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Runs a melee fighter that can break from its ordinary attack into a charge. The attack step
// rolls when the target is inside the charge radius; a win enters STATE_CHARGE_AT, which runs to a
// melee position by the target, and either result starts a pause before the next roll.
// m_ReadyToStrike joins the charge to the shooting: the charge step sets it within reach, and
// ShouldShoot() refuses blows until then. The mode and state tables reach the virtual methods
// through small free functions. Attack 2 throws the player, and HandleEndOfAnimation() brings
// finished blows back to idle.
const CProperty        CPinderMilitia::MemberProperties[] = {
           {"ChCh", CProperty::TYPE_U8, int(offsetof(CPinderMilitia, m_ChargeChance)), nullptr},
           {"ChRd", CProperty::TYPE_FLOAT, int(offsetof(CPinderMilitia, m_ChargeRadius)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked, so these callbacks belong only in tables used by CPinderMilitia or a
// class derived from it.
CPinderMilitia& PMilitia(CActor& actor) { return static_cast<CPinderMilitia&>(actor); }

const u32 PMilitiaAttackFlags  = EnemyModeFlags::MODE_FLAG_ATTACK;
const u32 PMilitiaCounterFlags = EnemyModeFlags::MODE_FLAG_DEATH | EnemyModeFlags::MODE_FLAG_NO_TURN;
const u32 PMilitiaThrowFlags   = EnemyModeFlags::MODE_FLAG_ATTACK | EnemyModeFlags::MODE_FLAG_NO_TURN;
const u32 PMilitiaChargeFlags  = EnemyModeFlags::MODE_FLAG_MOVEMENT;

void PMilitiaAttackSetup(CActor& a) { PMilitia(a).SetupAttackMode(); }
void PMilitiaAttackAdvance(CActor& a, float dt) { PMilitia(a).AdvanceAttackMode(dt); }
void PMilitiaAttackExit(CActor& a) { PMilitia(a).ExitAttackMode(); }
void PMilitiaThrowSetup(CActor& a) { PMilitia(a).SetupThrowMode(); }
void PMilitiaThrowAdvance(CActor& a, float dt) { PMilitia(a).AdvanceThrowMode(dt); }
void PMilitiaThrowExit(CActor& a) { PMilitia(a).ExitThrowMode(); }
void PMilitiaMoveSetup(CActor& a) { PMilitia(a).SetupMoveMode(); }
void PMilitiaMoveAdvance(CActor& a, float dt) { PMilitia(a).AdvanceMoveMode(dt); }
void PMilitiaMoveExit(CActor& a) { PMilitia(a).ExitMoveMode(); }
void PMilitiaChargeSetup(CActor& a) { PMilitia(a).SetupChargeAtState(); }
void PMilitiaChargeAdvance(CActor& a, float dt) { PMilitia(a).AdvanceChargeAtState(dt); }
void PMilitiaChargeExit(CActor& a) { PMilitia(a).ExitChargeAtState(); }

const ModeTaskFunction PMilitiaChargeTasks[] = {&CBaseAI::TaskPathfind, &CAttackingEnemyAI::TaskSelectWeapon,
                                                &CAttackingEnemyAI::TaskFireWeapon, &CBaseEnemyAI::TaskSelectTask,
                                                nullptr};

} // namespace

// Charge runs on the ordinary movement callbacks, so it differs from other movement by its id,
// priority and flags. The row of zeros ends the table.
const CActorModeInfo CPinderMilitia::m_ModeTable[] = {
    {MODE_COUNTER_ATTACK, "CounterAttack", &PMilitiaAttackSetup, &PMilitiaAttackAdvance, &PMilitiaAttackExit, 500,
     PMilitiaAttackFlags, nullptr},
    {MODE_COUNTER, "Counter", &CBadguy::CounterSetup, &CBadguy::CounterAdvance, &CBadguy::CounterExit, 1100,
     PMilitiaCounterFlags, nullptr},
    {MODE_THROW, "Throw", &PMilitiaThrowSetup, &PMilitiaThrowAdvance, &PMilitiaThrowExit, 500, PMilitiaThrowFlags,
     nullptr},
    {MODE_CHARGE, "Charge", &PMilitiaMoveSetup, &PMilitiaMoveAdvance, &PMilitiaMoveExit, 100, PMilitiaChargeFlags,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CPinderMilitia::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// StateCount() in the header adds one to the parent's count for this single row; a new row must be
// counted there too.
const CActorModeInfo CPinderMilitia::m_StateTable[] = {
    {STATE_CHARGE_AT, "ChargeAt", &PMilitiaChargeSetup, &PMilitiaChargeAdvance, &PMilitiaChargeExit, 0,
     STATE_FLAG_ATTACK, PMilitiaChargeTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CPinderMilitia::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CPinderMilitia::CPinderMilitia() { Init(); }

CPinderMilitia::~CPinderMilitia() {}

// Runs in the constructor body, after the header's member initialisers, so a default changed only
// in the header has no effect.
void CPinderMilitia::Init()
{
    m_ChargeRadius       = 7.0f;
    m_ChargeCheckTime    = 0.0f;
    m_ChargeChance       = 50;
    m_MeleePosition      = -1;
    m_ChargeCheckPending = 0;
    m_ReadyToStrike      = 0;
    SelectCurrentAttack(1);
    m_CounterOffset = vector3(0.0f, 0.0f, -1.25f);
}

bool CPinderMilitia::ParseProperty(CTextFileParser& parser)
{
    // The parent is asked only about a property that this class's own table did not take.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CPinderMilitia::Update(float dt) { CBadguy::Update(dt); }
void CPinderMilitia::Setup() { CBadguy::Setup(); }
void CPinderMilitia::Begin() { CBadguy::Begin(); }
void CPinderMilitia::Reset() { CBadguy::Reset(); }
void CPinderMilitia::DoInfrequentUpdate(float dt) { CBadguy::DoInfrequentUpdate(dt); }

// ---- Targets and tasks -----------------------------------------------------------------------

void CPinderMilitia::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_HUNT, 0); }

int CPinderMilitia::SelectTask()
{
    using namespace FactionTaskSelection;
    CSituation s = Observe(*this);
    if (s.m_Uninterrupted)
        s.m_CoverIdle = -1; // reloads only in AttackIdle
    if (s.m_State == STATE_ATTACK || s.m_State == STATE_ATTACK_PAUSE)
        s.m_CoverRequest = false; // never to cover
    // With m_Uninterrupted clear, a militia already taking cover gets no new choice, and its state
    // runs on.
    if (!s.m_Uninterrupted && s.m_State == STATE_TAKE_COVER)
        return 1;
    Apply(*this, Choose(s));
    return 1;
}

// ---- The charge ---------------------------------------------------------------------------------

void CPinderMilitia::AdvanceAttackState(float dt)
{
    // Squares are compared to spare a root: with a radius of 7 the limit is 49, so a target 6
    // units away (36) passes and one at exactly 7 does not.
    if (!m_ChargeCheckPending && HasSightTarget() && TargetDistance2DSquared() < m_ChargeRadius * m_ChargeRadius)
    {
        // Set before the roll, so a win is followed by the pause as well as a loss.
        m_ChargeCheckPending = 1;
        // With a chance of 50, rolls of 1 to 50 start the charge; a chance of 0 cannot win, as the
        // lowest roll is 1.
        if (m_ChargeChance >= x_irand(1, 100))
        {
            SetState(STATE_CHARGE_AT);
            return;
        }
        m_ChargeCheckTime = 0.0f;
    }
    if (m_ChargeCheckPending)
    {
        // The pause grows only while this state is advanced. In steps of 0.5 it stands at exactly
        // 10 after twenty, which is not enough; the next step clears the flag, and the call after
        // that may roll again.
        m_ChargeCheckTime += dt;
        if (m_ChargeCheckTime > kChargeCheckPause)
            m_ChargeCheckPending = 0;
    }
    CBadguy::AdvanceAttackState(dt);
}

void CPinderMilitia::SetupChargeAtState()
{
    ReleaseAttackToken();
    // Charging, it strikes without waiting for tokens.
    m_UseMediator   = 0;
    // Values left from an earlier charge would be stale: no position is held yet, and no blow may
    // start before the distance is measured.
    m_ReadyToStrike = 0;
    m_MeleePosition = -1;
}

void CPinderMilitia::AdvanceChargeAtState(float dt)
{
    SetSummarizeString("Charging");
    // Cleared ahead of the target test, so a lost target or one out of reach leaves ShouldShoot()
    // refusing; only the branch within reach sets it again.
    m_ReadyToStrike = 0;
    CActor* target  = SightTarget();
    if (!target)
        return;
    if (!m_PathComplete || m_DestinationOutsideLeash)
        SetState(STATE_ATTACK);
    // A negative slot means no position was given; the militia then makes for the target itself
    // instead of a point near it.
    const int slot  = RequestMeleePosition();
    m_MeleePosition = s8(slot < 0 ? -1 : slot);
    const vector3 p = slot < 0 ? target->m_Position : TargetMeleePosition(slot, kMeleeDistance);
    // The limit is already squared: 0.707 is a reach of about 0.84 units, measured to the chosen
    // point.
    if (HorizontalDistanceSquared(m_Position, p) <= kMeleeReach2)
    {
        RotateToPosition(target->m_Position, dt);
        AIStateSetMode(MODE_ATTACK_IDLE);
        m_ReadyToStrike = 1;
    }
    else
    {
        // The destination is renewed on each step, so the run follows a moving target.
        SetDesiredPosition(p);
        MoveFast();
        MoveToDestination(dt);
    }
    // The state is asked again because the path test above may already have left the charge.
    if (StateId() == STATE_CHARGE_AT && StateTime() > kChargeTime)
        SetState(STATE_ATTACK);
}

void CPinderMilitia::ExitChargeAtState()
{
    m_UseMediator     = 1;
    // The check is still pending after a charge, so a timer at zero gives the full pause before
    // another roll.
    m_ChargeCheckTime = 0.0f;
}

void CPinderMilitia::SetIntoMovementMode()
{
    if (StateId() == STATE_CHARGE_AT)
        AIStateSetMode(MODE_CHARGE);
    else
        CBadguy::SetIntoMovementMode();
}

bool CPinderMilitia::ShouldShoot()
{
    // Outside the charge the flag is ignored, so its last value cannot hold back ordinary attacks.
    if (StateId() == STATE_CHARGE_AT && !m_ReadyToStrike)
        return false;
    return CBadguy::ShouldShoot();
}

// ---- Attacks and the throw ------------------------------------------------------------------

void CPinderMilitia::Shoot()
{
    if (m_CurrentAttack == 2)
        AIStateSetMode(MODE_THROW);
    else
        CBadguy::Shoot();
}

void CPinderMilitia::SetupThrowMode()
{
    // A target of another kind gives null; nobody is thrown, but the mode plays on.
    if (CPlayer* player = ActorAs<CPlayer>(SightTarget()))
        player->Throw(this);
}

void CPinderMilitia::AdvanceThrowMode(float) { HoldPosition(); }

void CPinderMilitia::SelectDeathMode()
{
    if (IsInDeathMode())
        return;
    // Prone comes before the damage test, so even a heavy hit on a lying militia gives the prone
    // death.
    if (IsProne())
    {
        AIStateSetMode(MODE_PRONE_DEATH);
        return;
    }
    if (!IsHeld() && m_ReactionDamage >= m_StrongReactionThreshold)
    {
        AIStateSetMode(MODE_STRONG_DEATH);
        return;
    }
    CBadguy::SelectDeathMode();
}

void CPinderMilitia::EndBlow()
{
    CActor::HandleEndOfAnimation();
    ReleaseAttackToken();
    SetMode(MODE_IDLE);
    Idle();
}

void CPinderMilitia::HandleEndOfAnimation()
{
    switch (CurrentModeId())
    {
    case MODE_THROW:
        EndBlow();
        // A throw ends the charge, while the other blows leave the state alone, so a charge can go
        // on after them.
        if (StateId() == STATE_CHARGE_AT)
            SetState(STATE_ATTACK);
        return;
    case MODE_THIRD_ATTACK:
    case MODE_COUNTER_ATTACK:
        EndBlow();
        return;
    case MODE_REACTION_STRONG:
        FinishToIdle();
        return;
    case MODE_COUNTER:
        CActor::HandleEndOfAnimation();
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
