// The law militia: surrounding with at most four attackers, hanging back
// otherwise, its blows and its freak-outs.
#include "enemies/factions/LawMilitia.h"

#include "actors/ActorMode.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/MeleeSurround.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Runs a melee fighter as two states, surround and freak-out, on top of the common enemy's tables.
// Sighting a target leads through SelectTask and AcquiredNewTarget into surround, where the shared
// melee code moves the actor and works with the ready flag that ShouldShoot tests before Shoot
// picks a blow. The blow's end of animation gives the attack token back and returns to idle. Being
// shot at can push the actor into freak-out, which remembers the state it came from and goes back
// there when its time is up.
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CLawMilitia, field)), nullptr                                               \
    }
// The type given in a row has to fit the field it points at: m_ComboChance is the one u8 here, the
// flags are s32 fields read as TYPE_BOOL. The null tag ends the table.
const CProperty CLawMilitia::MemberProperties[] = {
    ROW("FrDr", TYPE_FLOAT, m_FreakOutDuration),  ROW("FrRC", TYPE_FLOAT, m_FreakOutRecharge),
    ROW("Comb", TYPE_U8, m_ComboChance),          ROW("Yell", TYPE_BOOL, m_YellOnSight),
    ROW("FrLO", TYPE_BOOL, m_FreakOutOnLoss),     ROW("FrSh", TYPE_BOOL, m_FreakOutWhenShot),
    ROW("FrOn", TYPE_BOOL, m_FreakOutOnce),       ROW("IgSt", TYPE_BOOL, m_IgnoreSurroundLimit),
    ROW("DtTh", TYPE_BOOL, m_DetectThreatSource), {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// A static_cast checks nothing at run time, so the wrappers below may be reached only through this
// class's own mode and state tables.
CLawMilitia& Militia(CActor& actor) { return static_cast<CLawMilitia&>(actor); }

// The attack flag on the three blows is what AdvanceFreakOutState tests to let a running blow play
// out; the held modes do not carry it.
const u32 MilitiaAttackFlags = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_ATTACK;
const u32 MilitiaHeldFlags   = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED;

void MilitiaAttackSetup(CActor& a) { Militia(a).SetupAttackMode(); }
void MilitiaAttackAdvance(CActor& a, float dt) { Militia(a).AdvanceAttackMode(dt); }
void MilitiaAttackExit(CActor& a) { Militia(a).ExitAttackMode(); }
void MilitiaIdleSetup(CActor& a) { Militia(a).SetupIdleMode(); }
void MilitiaIdleAdvance(CActor& a, float dt) { Militia(a).AdvanceIdleMode(dt); }
void MilitiaIdleExit(CActor& a) { Militia(a).ExitIdleMode(); }
void MilitiaSurroundSetup(CActor& a) { Militia(a).SetupSurroundState(); }
void MilitiaSurroundAdvance(CActor& a, float dt) { Militia(a).AdvanceSurroundState(dt); }
void MilitiaSurroundExit(CActor& a) { Militia(a).ExitSurroundState(); }
void MilitiaFreakOutSetup(CActor& a) { Militia(a).SetupFreakOutState(); }
void MilitiaFreakOutAdvance(CActor& a, float dt) { Militia(a).AdvanceFreakOutState(dt); }
void MilitiaFreakOutExit(CActor& a) { Militia(a).ExitFreakOutState(); }

// Null-terminated. The freak-out list below leaves out TaskPathfind and TaskFireWeapon, so a
// militia freaking out still tracks targets but neither paths nor starts a blow from its tasks.
const ModeTaskFunction MilitiaSurroundTasks[] = {&CBaseAI::TaskPathfind,
                                                 &CTargettingEnemyAI::TaskDetectTargets,
                                                 &CTargettingEnemyAI::TaskSelectTarget,
                                                 &CBaseAI::TaskVisionCheck,
                                                 &CAttackingEnemyAI::TaskFireWeapon,
                                                 &CBaseEnemyAI::TaskSelectTask,
                                                 nullptr};
const ModeTaskFunction MilitiaFreakOutTasks[] = {&CTargettingEnemyAI::TaskDetectTargets,
                                                 &CTargettingEnemyAI::TaskSelectTarget, &CBaseAI::TaskVisionCheck,
                                                 &CBaseEnemyAI::TaskSelectTask, nullptr};
} // namespace

// The kind is pasted into the wrapper names: Attack gives MilitiaAttackSetup, MilitiaAttackAdvance
// and MilitiaAttackExit.
#define MILITIA_ROW(id, name, kind, priority, flags)                                                                   \
    {                                                                                                                  \
        id, name, &Militia##kind##Setup, &Militia##kind##Advance, &Militia##kind##Exit, priority, flags, nullptr       \
    }
#define MILITIA_BADGUY_ROW(id, name, kind, priority, flags)                                                            \
    {                                                                                                                  \
        id, name, &CBadguy::kind##Setup, &CBadguy::kind##Advance, &CBadguy::kind##Exit, priority, flags, nullptr       \
    }
// The ids are plain numbers and must stay equal to eMode in the header, for example 114 for
// MODE_ATTACK_SWING. The three blows share one set of handlers, as do Freeze and FreakOut, so what
// sets them apart is their id, on which HandleEndOfAnimation switches.
const CActorModeInfo CLawMilitia::m_ModeTable[] = {
    MILITIA_ROW(114, "AttackSwing", Attack, 500, MilitiaAttackFlags),
    MILITIA_ROW(116, "AttackGround", Attack, 500, MilitiaAttackFlags),
    MILITIA_ROW(115, "AttackCombo", Attack, 500, MilitiaAttackFlags),
    MILITIA_ROW(112, "Freeze", Idle, 600, MilitiaHeldFlags),
    MILITIA_ROW(113, "FreakOut", Idle, 600, MilitiaHeldFlags),
    MILITIA_BADGUY_ROW(117, "CounterDeath", Counter, 1100,
                       MODE_FLAG_UNINTERRUPTED | MODE_FLAG_DEATH | MODE_FLAG_NO_TURN),
    MILITIA_BADGUY_ROW(118, "ReactionWeakpoint", Reaction, 950, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_NO_TURN),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef MILITIA_BADGUY_ROW
#undef MILITIA_ROW
const CActorModeHierarchy CLawMilitia::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// StateCount() in the header adds 2 for these two rows; a new state needs a row here and a higher
// count there.
const CActorModeInfo CLawMilitia::m_StateTable[] = {
    {STATE_SURROUND, "Surround", &MilitiaSurroundSetup, &MilitiaSurroundAdvance, &MilitiaSurroundExit, 0,
     STATE_FLAG_ATTACK, MilitiaSurroundTasks},
    {STATE_FREAK_OUT, "FreakOut", &MilitiaFreakOutSetup, &MilitiaFreakOutAdvance, &MilitiaFreakOutExit, 0,
     STATE_FLAG_ATTACK, MilitiaFreakOutTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CLawMilitia::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CLawMilitia::CLawMilitia() { Init(); }

CLawMilitia::~CLawMilitia() {}

void CLawMilitia::Init()
{
    SelectCurrentAttack(1);
    m_CounterOffset = vector3(0.0f, 0.0f, -0.986f);
    // The timer is started in ExitFreakOutState and read in HandleBeingShotAt.
    AddAITimer(&m_FreakOutTimer);
}

bool CLawMilitia::ParseProperty(CTextFileParser& parser)
{
    // A tag found in this class's table stops the search; the base class sees only what is left.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CLawMilitia::Update(float dt) { CBadguy::Update(dt); }
void CLawMilitia::Setup() { CBadguy::Setup(); }
void CLawMilitia::Begin() { CBadguy::Begin(); }

void CLawMilitia::Reset()
{
    CBadguy::Reset();
    // Lets a militia limited to one freak-out have another after a reset.
    m_HasFreakedOut = 0;
}

// ---- Targets, threats and tasks ---------------------------------------------------------------

void CLawMilitia::AcquiredNewTarget()
{
    // The target is taken whether or not yelling is on. The yell is only noted here, and
    // DoInfrequentUpdate plays it.
    if (TakeNewTarget(BREAK_OFF_GOTO, STATE_SURROUND, 0) && m_YellOnSight)
        m_YellPending = 1;
}

void CLawMilitia::AcquiredNewThreat()
{
    // Asked first so that a refused threat leaves m_AlwaysDetectPlayer untouched.
    if (!MayTakeNewTarget(BREAK_OFF_GOTO))
        return;
    if (m_DetectThreatSource)
        m_AlwaysDetectPlayer = 1;
    CBadguy::AcquiredNewThreat();
}

void CLawMilitia::DoInfrequentUpdate(float dt)
{
    // The flag is cleared only once the mode is accepted, so a refused yell is tried again on the
    // next infrequent update.
    if (m_YellPending && AIStateSetMode(MODE_FREEZE))
        m_YellPending = 0;
    // FrLO would start a freak-out once an elapsed-time counter of the common
    // enemy passes 0.5 s; nothing starts that counter, so it never fires.
    CBadguy::DoInfrequentUpdate(dt);
}

int CLawMilitia::SelectTask()
{
    const int state = StateId();
    if (HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED))
    {
        // The one way out of an uninterrupted state here: a go-to that may be broken off, with a
        // target in sight.
        if (state == STATE_GOTO && m_BreakOff && HasSightTarget())
            AcquiredNewTarget();
        return 1;
    }
    if ((state == STATE_PATROL || state == STATE_GUARD) && HasSightTarget())
        AcquiredNewTarget();
    else if (state == STATE_SURROUND && !HasSightTarget())
    {
        // ExitSurroundState does nothing, so the token must be given back here; otherwise it would
        // still be held after the target is lost.
        ReleaseAttackToken();
        SetState(ReturnState());
    }
    return 1;
}

// ---- Surround -----------------------------------------------------------------------------------

void CLawMilitia::SetupSurroundState() { MeleeSurround::Setup(*this, {m_MeleeSlot, m_SurroundPhase, m_ReadyToStrike}); }

void CLawMilitia::ExitSurroundState() {}

// A held token stays on reaching the position or the hang-back ring.
void CLawMilitia::AdvanceSurroundState(float dt)
{
    const MeleeSurround::CShape shape{SURROUND_LIMIT, m_IgnoreSurroundLimit != 0, false};
    // The braced members must keep the same order as in SetupSurroundState: slot, phase, ready
    // flag.
    MeleeSurround::Advance(*this, dt, shape, {m_MeleeSlot, m_SurroundPhase, m_ReadyToStrike});
}

void CLawMilitia::AttackMoveToDestination(float dt)
{
    // Distances are squared: a target 10 units away gives 100, above 64, and gets the plain move;
    // at exactly 8 units or nearer the base class's attack move is used. With no target in sight
    // the distance is not asked for.
    if (HasSightTarget() && TargetDistance2DSquared() > kPlainMoveRange2)
        MoveToDestination(dt);
    else
        CBadguy::AttackMoveToDestination(dt);
}

// ---- Blows ----------------------------------------------------------------------------------------

bool CLawMilitia::ShouldShoot() { return m_ReadyToStrike && CBadguy::ShouldShoot(); }

void CLawMilitia::Shoot()
{
    // A target that is no CBaseAI, or has no mode object, counts as mode 0.
    const CBaseAI* ai   = ActorAs<CBaseAI>(SightTarget());
    const int      mode = ai && ai->m_pMode ? ai->m_pMode->m_CurrentId : 0;
    // Relies on the player's knocked-down modes having consecutive ids between these two; a mode
    // inserted among them would draw the ground blow as well.
    if (mode >= CPlayer::MODE_DAMAGED_KNOCKED_BACK_ONE_PISTOL && mode <= CPlayer::MODE_DAMAGED_KNOCKED_FORWARD_RL)
    {
        AIStateSetMode(MODE_ATTACK_GROUND);
        return;
    }
    // With the default 30, rolls of 1 to 30 give the combo and 31 to 100 the swing. A chance of 0
    // rules the combo out, 100 rules the swing out.
    AIStateSetMode(x_irand(1, 100) <= int(m_ComboChance) ? MODE_ATTACK_COMBO : MODE_ATTACK_SWING);
}

void CLawMilitia::HandleWeakpointHit() { AIStateSetMode(MODE_REACTION_WEAKPOINT); }

// ---- Freak-out ---------------------------------------------------------------------------------------

void CLawMilitia::HandleBeingShotAt(const CActor&)
{
    if (!m_FreakOutWhenShot)
        return;
    // A once-only militia goes by its flag and ignores the timer; the others must have a finished
    // recharge.
    const bool allowed = m_FreakOutOnce ? !m_HasFreakedOut : m_FreakOutTimer.m_State == CAITimer::FINISHED;
    if (!allowed)
        return;
    // A shot during a freak-out must not overwrite the saved state, or the freak-out would return
    // to itself when it ended.
    if (StateId() != STATE_FREAK_OUT)
        m_StateBeforeFreakOut = StateId();
    SetState(STATE_FREAK_OUT);
}

void CLawMilitia::SetupFreakOutState() { m_HasFreakedOut = 1; }

void CLawMilitia::AdvanceFreakOutState(float dt)
{
    SetSummarizeString("Freaking Out");
    // The limit is inclusive and counted from entry into the state, 3 seconds by default.
    if (StateTime() <= m_FreakOutDuration)
    {
        // Asked again on each update, so the freak-out takes over once a running blow has ended.
        if (!CurrentModeHasFlags(MODE_FLAG_ATTACK))
            AIStateSetMode(MODE_FREAK_OUT);
        // The mode is read again because the request above may have been refused or skipped for a
        // blow; only a real freak-out turns towards the target.
        if (CurrentModeId() == MODE_FREAK_OUT)
            if (CActor* target = SightTarget())
                TurnToFacePosition(target->m_Position, dt);
        return;
    }
    // The freak-out animation is restarted each time it ends, so the mode has to be left here
    // before the saved state resumes.
    SetMode(MODE_IDLE);
    Idle();
    SetState(m_StateBeforeFreakOut);
}

void CLawMilitia::ExitFreakOutState()
{
    // The recharge counts from the end of the freak-out. With the defaults, one begun at 0 seconds
    // ends just after 3, and the next can start about 5 seconds later.
    if (!m_FreakOutOnce)
        m_FreakOutTimer.SetTimer(m_FreakOutRecharge);
}

// ---- End of animation ----------------------------------------------------------------------------------

void CLawMilitia::HandleEndOfAnimation()
{
    // The modes with animation handling of their own call CActor's handler directly and so pass
    // over CBadguy's, which serves the default case.
    switch (CurrentModeId())
    {
    case MODE_FREEZE:
        FinishToIdle();
        return;
    case MODE_FREAK_OUT:
        CActor::HandleEndOfAnimation();
        // Plays another animation without leaving the mode; the time limit in AdvanceFreakOutState
        // ends the loop.
        PlayAnyModeAnimation();
        return;
    case MODE_ATTACK_SWING:
    case MODE_ATTACK_COMBO:
    case MODE_ATTACK_GROUND:
        CActor::HandleEndOfAnimation();
        // The token is given up after each blow, whichever of the three it was, so it is not kept
        // through the idle that follows.
        ReleaseAttackToken();
        SetMode(MODE_IDLE);
        Idle();
        return;
    case MODE_COUNTER_DEATH:
        CActor::HandleEndOfAnimation();
        // Puts back the blend time held in m_SavedBlendTime now that the counter's animation is
        // over.
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    case MODE_REACTION_WEAKPOINT:
        CActor::HandleEndOfAnimation();
        // A dead militia must not be sent into stun recovery.
        if (!IsDead())
            SetMode(MODE_STUN_RECOVERY);
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
