// The Vexil militia: surrounding its target, charging when hurt and taunts.
#include "enemies/factions/VexilMilitia.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/MeleeSurround.h"
#include "enemies/factions/VexilAccessories.h"
#include "enemies/factions/VexilTaunt.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Rows tie a property name to a member by byte offset and type, so a row must change together with
// its member: Chrg is a u8 while the yes/no ones are s32. The null row ends the table.
// m_ChargeHealth has no row and keeps the 30 that Init gives it.
const CProperty        CVexilMilitia::MemberProperties[] = {
           {"Chrg", CProperty::TYPE_U8, int(offsetof(CVexilMilitia, m_ChargeChance)), nullptr},
           {"NoAc", CProperty::TYPE_BOOL, int(offsetof(CVexilMilitia, m_NoAccessories)), nullptr},
           {"IgSt", CProperty::TYPE_BOOL, int(offsetof(CVexilMilitia, m_IgnoreCrowding)), nullptr},
           {"DtTh", CProperty::TYPE_BOOL, int(offsetof(CVexilMilitia, m_DetectPlayer)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked. It holds because the wrappers that use it are named only in this class's
// own mode and state tables.
CVexilMilitia& VexilMilitia(CActor& actor) { return static_cast<CVexilMilitia&>(actor); }

const u32 VexilMilitiaAttackFlags = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_ATTACK;
const u32 VexilMilitiaTauntFlags  = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED;
const u32 VexilMilitiaCounterFlags =
    EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_DEATH | EnemyModeFlags::MODE_FLAG_NO_TURN;

// The tables take plain functions on a CActor, so these wrappers pass the call on to the member.
// The taunt and surround members are virtual, so a subclass's override is reached through the same
// row.
void VexilMilitiaAttackSetup(CActor& a) { VexilMilitia(a).SetupAttackMode(); }
void VexilMilitiaAttackAdvance(CActor& a, float dt) { VexilMilitia(a).AdvanceAttackMode(dt); }
void VexilMilitiaAttackExit(CActor& a) { VexilMilitia(a).ExitAttackMode(); }
void VexilMilitiaTauntSetup(CActor& a) { VexilMilitia(a).SetupTauntMode(); }
void VexilMilitiaTauntAdvance(CActor& a, float dt) { VexilMilitia(a).AdvanceTauntMode(dt); }
void VexilMilitiaTauntExit(CActor& a) { VexilMilitia(a).ExitTauntMode(); }
void VexilMilitiaSurroundSetup(CActor& a) { VexilMilitia(a).SetupSurroundState(); }
void VexilMilitiaSurroundAdvance(CActor& a, float dt) { VexilMilitia(a).AdvanceSurroundState(dt); }
void VexilMilitiaSurroundExit(CActor& a) { VexilMilitia(a).ExitSurroundState(); }

// The null entry ends the list, so a new task goes before it.
const ModeTaskFunction VexilMilitiaSurroundTasks[] = {&CBaseAI::TaskPathfind,
                                                      &CTargettingEnemyAI::TaskDetectTargets,
                                                      &CTargettingEnemyAI::TaskSelectTarget,
                                                      &CBaseAI::TaskVisionCheck,
                                                      &CAttackingEnemyAI::TaskFireWeapon,
                                                      &CBaseEnemyAI::TaskSelectTask,
                                                      nullptr};
} // namespace

// The three blows share one setup, advance and exit; what tells them apart is the mode id, which
// Shoot picks and HandleEndOfAnimation reads. Counter goes straight to the CBadguy functions. The
// row with id 0 ends the table.
const CActorModeInfo CVexilMilitia::m_ModeTable[] = {
    {MODE_ATTACK_SWING, "AttackSwing", &VexilMilitiaAttackSetup, &VexilMilitiaAttackAdvance, &VexilMilitiaAttackExit,
     500, VexilMilitiaAttackFlags, nullptr},
    {MODE_ATTACK_CHARGE, "AttackCharge", &VexilMilitiaAttackSetup, &VexilMilitiaAttackAdvance, &VexilMilitiaAttackExit,
     500, VexilMilitiaAttackFlags, nullptr},
    {MODE_ATTACK_KICK, "AttackKick", &VexilMilitiaAttackSetup, &VexilMilitiaAttackAdvance, &VexilMilitiaAttackExit, 500,
     VexilMilitiaAttackFlags, nullptr},
    {MODE_TAUNT, "Taunt", &VexilMilitiaTauntSetup, &VexilMilitiaTauntAdvance, &VexilMilitiaTauntExit, 600,
     VexilMilitiaTauntFlags, nullptr},
    {MODE_COUNTER, "Counter", &CBadguy::CounterSetup, &CBadguy::CounterAdvance, &CBadguy::CounterExit, 1100,
     VexilMilitiaCounterFlags, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// Links the table to CBadguy's chain, where the modes used here without a row of their own, such
// as MODE_IDLE, belong.
const CActorModeHierarchy CVexilMilitia::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// Surround is the one state added to CBadguy's. StateCount in the class adds 1 for it, so a
// further row needs that number raised too.
const CActorModeInfo CVexilMilitia::m_StateTable[] = {
    {STATE_SURROUND, "Surround", &VexilMilitiaSurroundSetup, &VexilMilitiaSurroundAdvance, &VexilMilitiaSurroundExit, 0,
     STATE_FLAG_ATTACK, VexilMilitiaSurroundTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CVexilMilitia::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CVexilMilitia::CVexilMilitia() { Init(); }

CVexilMilitia::~CVexilMilitia() {}

// Runs after the in-class initialisers and overwrites them, so a default changed in the header has
// no effect until it is changed here as well.
void CVexilMilitia::Init()
{
    m_ChargeHealth   = 30;
    m_ChargeChance   = 30;
    m_MeleePosition  = -1;
    m_ReadyToStrike  = 0;
    m_TauntWanted    = 0;
    m_NoAccessories  = 0;
    m_IgnoreCrowding = 0;
    m_DetectPlayer   = 1;
    m_SurroundPhase  = PHASE_APPROACH;
    SelectCurrentAttack(1);
    m_CounterOffset = vector3(0.0f, 0.0f, -1.25f);
    AddAITimer(&m_TauntTimer);
}

bool CVexilMilitia::ParseProperty(CTextFileParser& parser)
{
    // The own table is tried first and the base class parses only what it did not take.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CVexilMilitia::Update(float dt) { CBadguy::Update(dt); }
void CVexilMilitia::Setup() { CBadguy::Setup(); }
void CVexilMilitia::Reset() { CBadguy::Reset(); }
void CVexilMilitia::HandleBeingShotAt(const CActor& shooter) { CBadguy::HandleBeingShotAt(shooter); }

void CVexilMilitia::Begin()
{
    // Before the common enemy's Begin, which spawns the accessories.
    if (!m_NoAccessories)
        VexilAccessories::Dress(*this, VexilAccessories::WEARER_MILITIA, VexilAccessories::Draw());
    CBadguy::Begin();
}

// ---- Taunts -------------------------------------------------------------------------------------

VEXIL_TAUNT_MEMBERS(CVexilMilitia)

void CVexilMilitia::DoDamageReaction(CDamageInfo& info, float yaw)
{
    CBadguy::DoDamageReaction(info, yaw);
    // Cleared after the base reaction, so a request made during that call is dropped too.
    m_TauntWanted = 0;
}

// ---- Targets and tasks -----------------------------------------------------------------------

void CVexilMilitia::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO, STATE_SURROUND, 0); }

void CVexilMilitia::AcquiredNewThreat()
{
    if (!MayTakeNewTarget(BREAK_OFF_GOTO))
        return;
    // With DtTh on, the default, the first threat accepted raises m_AlwaysDetectPlayer, and
    // nothing in this class lowers it again. It is set before the base handler, which therefore
    // runs with the flag in place.
    if (m_DetectPlayer)
        m_AlwaysDetectPlayer = 1;
    CBadguy::AcquiredNewThreat();
}

// Moves between patrol and surround by whether a sight target exists: gaining one asks for
// surround through AcquiredNewTarget, losing one during surround returns to patrol. The result is
// 1 on every path.
int CVexilMilitia::SelectTask()
{
    // An uninterruptible state skips the switch below. The exception is a goto with m_BreakOff
    // set, which still reacts to a sight target.
    if (HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED))
    {
        if (StateId() == STATE_GOTO && m_BreakOff && HasSightTarget())
            AcquiredNewTarget();
        return 1;
    }
    switch (StateId())
    {
    case STATE_PATROL:
    case STATE_THREATENED:
        if (HasSightTarget())
            AcquiredNewTarget();
        break;
    case STATE_SURROUND:
        if (!HasSightTarget())
        {
            // The token has to be given back here, because the surround state's own exit is empty
            // and returns nothing.
            ReleaseAttackToken();
            SetState(STATE_PATROL);
        }
        break;
    default:
        break;
    }
    return 1;
}

// ---- Surround -------------------------------------------------------------------------------

void CVexilMilitia::SetupSurroundState()
{
    // The surround logic is shared and works on three militia members: the position, the phase and
    // the ready flag. ShouldShoot then reads the ready flag.
    MeleeSurround::Setup(*this, {m_MeleePosition, m_SurroundPhase, m_ReadyToStrike});
}

void CVexilMilitia::AdvanceSurroundState(float dt)
{
    const MeleeSurround::CShape shape{kCrowded, m_IgnoreCrowding != 0, true};
    MeleeSurround::Advance(*this, dt, shape, {m_MeleePosition, m_SurroundPhase, m_ReadyToStrike});
}

// The ready flag is tested first, so the base check is not consulted while the militia is still
// getting into place.
bool CVexilMilitia::ShouldShoot() { return m_ReadyToStrike && CBadguy::ShouldShoot(); }

void CVexilMilitia::AttackMoveToDestination(float dt)
{
    // Both sides are squared distances. At 10 units 100 > 64 gives plain movement; at 6 units 36
    // leaves it to the base class, as does exactly 8 units or having no sight target.
    if (HasSightTarget() && TargetDistance2DSquared() > kFarMove2)
        MoveToDestination(dt);
    else
        CBadguy::AttackMoveToDestination(dt);
}

// ---- Attacks ------------------------------------------------------------------------------------

void CVexilMilitia::Shoot()
{
    // Below the charge health a share of the blows are charges.
    if (int(Health()) < m_ChargeHealth && m_ChargeChance >= x_irand(1, 100))
        AIStateSetMode(MODE_ATTACK_CHARGE);
    else
        AIStateSetMode(MODE_ATTACK_SWING);
}

void CVexilMilitia::HandleEndOfAnimation()
{
    switch (CurrentModeId())
    {
    case MODE_ATTACK_SWING:
    case MODE_ATTACK_CHARGE:
    case MODE_ATTACK_KICK:
        CActor::HandleEndOfAnimation();
        // Each blow ends by giving the token back before going idle; a new attack mode needs its
        // own case here to do the same.
        ReleaseAttackToken();
        SetMode(MODE_IDLE);
        Idle();
        return;
    case MODE_TAUNT:
        FinishToIdle();
        return;
    case MODE_COUNTER:
        CActor::HandleEndOfAnimation();
        // Puts back the blend time kept in m_SavedBlendTime. Unlike the blows and the taunt, this
        // case chooses no following mode itself.
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
