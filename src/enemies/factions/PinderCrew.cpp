// The Pinder crew: breaking out of paired covers and strafing to the pair.
#include "enemies/factions/PinderCrew.h"

#include "actors/ActorMode.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "base/math/HorizontalDistance.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"

// Holds nothing but the terminator, so this class adds no properties and ParseProperty relies on
// CBadguy for them.
const CProperty CPinderCrew::MemberProperties[] = {
    {nullptr, 0, 0, nullptr},
};

namespace
{
// The cast is unchecked. It holds because the functions below are reached through this class's own
// tables, whose actors are Pinder crew.
CPinderCrew& PCrew(CActor& actor) { return static_cast<CPinderCrew&>(actor); }

const u32 PCrewCounterFlags = EnemyModeFlags::MODE_FLAG_DEATH | EnemyModeFlags::MODE_FLAG_NO_TURN;
const u32 PCrewCoverFlags   = EnemyModeFlags::MODE_FLAG_COVER;
const u32 PCrewStrafeFlags  = EnemyModeFlags::MODE_FLAG_STRAFE;

// The tables store plain function pointers, so each of these forwards to a member function; where
// that member is virtual, a derived class can still override it.
void PCrewCoverSetup(CActor& a) { PCrew(a).SetupCover(); }
void PCrewCoverAdvance(CActor& a, float dt) { PCrew(a).AdvanceCover(dt); }
void PCrewCoverExit(CActor& a) { PCrew(a).ExitCover(); }
void PCrewStrafeSetup(CActor& a) { PCrew(a).SetupStrafeShootMode(); }
void PCrewStrafeAdvance(CActor& a, float dt) { PCrew(a).AdvanceStrafeShootMode(dt); }
void PCrewStrafeExit(CActor& a) { PCrew(a).ExitStrafeShootMode(); }
void PCrewToCoverSetup(CActor& a) { PCrew(a).SetupStrafeToCoverState(); }
void PCrewToCoverAdvance(CActor& a, float dt) { PCrew(a).AdvanceStrafeToCoverState(dt); }
void PCrewToCoverExit(CActor& a) { PCrew(a).ExitStrafeToCoverState(); }

// The null entry ends the list, so a new task goes before it.
const ModeTaskFunction PCrewToCoverTasks[] = {&CBaseAI::TaskPathfind, &CBaseEnemyAI::TaskSelectTask, nullptr};

} // namespace

// The all-zero row ends the table. Stepping out uses the cover handlers, while the strafe shooting
// modes use this class's own, of which only the exit does any work.
const CActorModeInfo CPinderCrew::m_ModeTable[] = {
    {MODE_COUNTER_DEATH, "CounterDeath", &CBadguy::CounterSetup, &CBadguy::CounterAdvance, &CBadguy::CounterExit, 1100,
     PCrewCounterFlags, nullptr},
    {MODE_COVER_WALL_RELOAD, "CoverWallReload", &CBadguy::ReloadSetup, &CBadguy::ReloadAdvance, &CBadguy::ReloadExit,
     700, PCrewCoverFlags, nullptr},
    {MODE_COVER_DUCK_RELOAD, "CoverDuckReload", &CBadguy::ReloadSetup, &CBadguy::ReloadAdvance, &CBadguy::ReloadExit,
     700, PCrewCoverFlags, nullptr},
    {MODE_STRAFE_OUT_LEFT, "StrafeOutLeft", &PCrewCoverSetup, &PCrewCoverAdvance, &PCrewCoverExit, 500, PCrewCoverFlags,
     nullptr},
    {MODE_STRAFE_OUT_RIGHT, "StrafeOutRight", &PCrewCoverSetup, &PCrewCoverAdvance, &PCrewCoverExit, 500,
     PCrewCoverFlags, nullptr},
    {MODE_STRAFE_SHOOT_LEFT, "StrafeShootLeft", &PCrewStrafeSetup, &PCrewStrafeAdvance, &PCrewStrafeExit, 500,
     PCrewStrafeFlags, nullptr},
    {MODE_STRAFE_SHOOT_RIGHT, "StrafeShootRight", &PCrewStrafeSetup, &PCrewStrafeAdvance, &PCrewStrafeExit, 500,
     PCrewStrafeFlags, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// CBadguy's hierarchy is linked in because modes this class sets, such as MODE_IDLE, have no row
// above.
const CActorModeHierarchy CPinderCrew::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// StateCount adds 1 to CBadguy's count for the single real row here, so another state needs that
// number raised as well.
const CActorModeInfo CPinderCrew::m_StateTable[] = {
    {STATE_STRAFE_TO_COVER, "StrafeToCover", &PCrewToCoverSetup, &PCrewToCoverAdvance, &PCrewToCoverExit, 0,
     STATE_FLAG_ATTACK, PCrewToCoverTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CPinderCrew::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CPinderCrew::CPinderCrew() { Init(); }

CPinderCrew::~CPinderCrew() {}

void CPinderCrew::Init()
{
    m_StrafeTarget   = nullptr;
    m_StrafeFireDone = 0;
    SelectCurrentAttack(1);
}

bool CPinderCrew::ParseProperty(CTextFileParser& parser)
{
    // The class's own table is tried first, and CBadguy is asked only when that finds nothing.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CPinderCrew::Update(float dt) { CBadguy::Update(dt); }
void CPinderCrew::Setup() { CBadguy::Setup(); }
void CPinderCrew::Begin() { CBadguy::Begin(); }
void CPinderCrew::Reset() { CBadguy::Reset(); }
void CPinderCrew::DoInfrequentUpdate(float dt) { CBadguy::DoInfrequentUpdate(dt); }

// ---- Targets and tasks -----------------------------------------------------------------------

void CPinderCrew::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_TAKE_COVER, 1); }

int CPinderCrew::SelectTask() { return FactionTaskSelection::SelectFactionTask(*this); }

int CPinderCrew::GetReloadMode() const
{
    // There is one wall reload mode, so it fills both of the last two arguments.
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_WALL_RELOAD, MODE_COVER_WALL_RELOAD);
}

// ---- Strafing to the paired marker ---------------------------------------------------------

int CPinderCrew::SelectWallCoverOutMode(const CActor* actor) const
{
    // For a paired marker the side comes from the marker alone and the actor is ignored: a nonzero
    // m_StepOutSide gives right, 0 gives left. An unpaired marker, or none, leaves the choice to
    // CBadguy.
    const CAIMarker* marker = CoverObject();
    if (marker && marker->IsPaired())
        return marker->m_StepOutSide != 0 ? MODE_STRAFE_OUT_RIGHT : MODE_STRAFE_OUT_LEFT;
    return CBadguy::SelectWallCoverOutMode(actor);
}

void CPinderCrew::StartStrafe(int strafeMode)
{
    // Runs when a step-out animation ends. The pair must be read from the current cover object
    // before the state is entered, since SetupStrafeToCoverState replaces that object with
    // m_StrafeTarget. Without a marker the target becomes null, and AdvanceStrafeToCoverState then
    // falls back to patrol.
    CActor::HandleEndOfAnimation();
    SetMode(strafeMode);
    const CAIMarker* marker = CoverObject();
    m_StrafeTarget          = marker ? marker->GetPairedMarker() : nullptr;
    SetState(STATE_STRAFE_TO_COVER);
}

void CPinderCrew::SetupStrafeToCoverState()
{
    SetCoverObject(m_StrafeTarget);
    if (m_StrafeTarget)
        SetDesiredPosition(m_StrafeTarget->CoverPosition(this));
    // Cleared for each new strafe; otherwise the 1 left by the previous one would make the crew
    // member run without shooting.
    m_StrafeFireDone = 0;
}

void CPinderCrew::LeaveStrafeShoot()
{
    // Modes other than the two strafe shooting ones are left alone, so a different animation under
    // way is not cut off by the state ending.
    const int mode = CurrentModeId();
    if (mode == MODE_STRAFE_SHOOT_LEFT || mode == MODE_STRAFE_SHOOT_RIGHT)
        SetMode(MODE_IDLE);
}

void CPinderCrew::AdvanceStrafeToCoverState(float dt)
{
    CAIMarker* marker = CoverObject();
    if (!marker)
    {
        LeaveStrafeShoot();
        SetState(STATE_PATROL);
        return;
    }
    // Arrival is measured to the marker's own position, although the movement aims at its
    // CoverPosition. At 1.4 units the square is 1.96, below 2.25, and cover is taken; at exactly
    // 1.5 the movement goes on.
    if (HorizontalDistanceSquared(m_Position, marker->m_Position) < kArrive2)
    {
        LeaveStrafeShoot();
        SetState(STATE_TAKE_COVER);
        return;
    }
    // Once set, the flag lasts for the rest of this strafe, as nothing in this state clears it
    // after setup.
    if (m_StrafeFireDone)
    {
        LeaveStrafeShoot();
        MoveFast();
        MoveToDestination(dt);
        return;
    }
    // The frame that finds the magazine empty still strafes; the plain run starts on the next one.
    if (!PrimaryWeaponHasAmmo())
        m_StrafeFireDone = 1;
    StrafeShootMoveToDestination(dt);
}

// Covers every way out of a strafe shooting mode, not just an empty magazine: whatever ends the
// mode, the rest of the way is run.
void CPinderCrew::ExitStrafeShootMode() { m_StrafeFireDone = 1; }

void CPinderCrew::StrafeShootMoveToDestination(float dt)
{
    // Unlike the common attack movement, no exception for crossing links.
    if (const CActor* target = SightTarget())
        StrafeMoveToDestination(dt, *target, MODE_STRAFE_SHOOT_LEFT, MODE_STRAFE_SHOOT_RIGHT);
    else
        MoveToDestination(dt);
}

// ---- Ends of animations ----------------------------------------------------------------------

void CPinderCrew::HandleEndOfAnimation()
{
    // The cases that return here bypass CBadguy's handling of the same event; anything not listed
    // goes to it through the default.
    switch (CurrentModeId())
    {
    case MODE_STRAFE_OUT_LEFT:
        StartStrafe(MODE_STRAFE_SHOOT_LEFT);
        return;
    case MODE_STRAFE_OUT_RIGHT:
        StartStrafe(MODE_STRAFE_SHOOT_RIGHT);
        return;
    case MODE_COVER_WALL_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        FinishReloadToIdle();
        return;
    case MODE_COUNTER_DEATH:
        CActor::HandleEndOfAnimation();
        // Puts the default blend time back to the saved value once the counter death has played.
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
