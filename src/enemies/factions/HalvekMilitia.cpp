// The Halvek militia: attacks in the open and dodges its target's shots.
#include "enemies/factions/HalvekMilitia.h"

#include "actors/ActorMode.h"
#include "enemies/factions/FactionTaskSelection.h"

namespace
{
// Fights in the open and dodges when its target shoots at it. HandleBeingShotAt leads through
// CanEvade to PerformEvade, which picks one of four evade modes, and HandleEndOfAnimation brings
// the militia back to idle. SelectTask adjusts a copy of the observed situation before the shared
// choice is made from it. The attack state has its own task list.
CHalvekMilitia& HalvekMilitia(CActor& actor) { return static_cast<CHalvekMilitia&>(actor); }

void HalvekMilitiaAttackStateSetup(CActor& a) { HalvekMilitia(a).SetupAttackState(); }
void HalvekMilitiaAttackStateAdvance(CActor& a, float dt) { HalvekMilitia(a).AdvanceAttackState(dt); }
void HalvekMilitiaAttackStateExit(CActor& a) { HalvekMilitia(a).ExitAttackState(); }

// The attacking enemy's tasks with the destructible search and without a cover search.
const ModeTaskFunction HalvekMilitiaAttackTasks[] = {&CBaseAI::TaskPathfind,
                                                     &CTargettingEnemyAI::TaskDetectTargets,
                                                     &CTargettingEnemyAI::TaskSelectTarget,
                                                     &CBaseAI::TaskVisionCheck,
                                                     &CBadguy::TaskDetectDestructibleTargets,
                                                     &CAttackingEnemyAI::TaskSelectWeapon,
                                                     &CAttackingEnemyAI::TaskFireWeapon,
                                                     &CBaseEnemyAI::TaskSelectTask,
                                                     nullptr};

#define MILITIA_EVADE &CBadguy::EvadeSetup, &CBadguy::EvadeAdvance, &CBadguy::EvadeExit
} // namespace

// The evade rows keep the consecutive ids 112 to 115, because IsEvading tests them as a range; a
// mode put between them would count as a dodge.
const CActorModeInfo CHalvekMilitia::m_ModeTable[] = {
    {112, "EvadeLeft", MILITIA_EVADE, 700, MODE_FLAG_NO_TURN, nullptr},
    {113, "EvadeRight", MILITIA_EVADE, 700, MODE_FLAG_NO_TURN, nullptr},
    {114, "EvadeForward", MILITIA_EVADE, 700, MODE_FLAG_NO_TURN, nullptr},
    {115, "EvadeBackward", MILITIA_EVADE, 700, MODE_FLAG_NO_TURN, nullptr},
    {116, "Counter", &CBadguy::CounterSetup, &CBadguy::CounterAdvance, &CBadguy::CounterExit, 1100,
     MODE_FLAG_DEATH | MODE_FLAG_NO_TURN, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekMilitia::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

#undef MILITIA_EVADE

// Reuses the id of the common attack state, so that attacking runs the task list above instead of
// the common one.
const CActorModeInfo CHalvekMilitia::m_StateTable[] = {
    {STATE_ATTACK, "Attack", &HalvekMilitiaAttackStateSetup, &HalvekMilitiaAttackStateAdvance,
     &HalvekMilitiaAttackStateExit, 0, STATE_FLAG_ATTACK, HalvekMilitiaAttackTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekMilitia::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

CHalvekMilitia::CHalvekMilitia() { Init(); }

CHalvekMilitia::~CHalvekMilitia() {}

void CHalvekMilitia::Init()
{
    SelectCurrentAttack(1);
    m_CounterOffset         = vector3(0.0f, 0.0f, -1.0f);
    m_AimAtDestructibleHead = 1;
}

void CHalvekMilitia::Setup()
{
    // Set before the base Setup, so that it already finds head tracking on.
    m_HeadTracking = 1;
    CBadguy::Setup();
}

void CHalvekMilitia::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_HUNT, 0); }

int CHalvekMilitia::SelectTask()
{
    // Works on a copy, so the change below steers the choice without touching the enemy itself.
    FactionTaskSelection::CSituation s = FactionTaskSelection::Observe(*this);
    if (!s.m_Uninterrupted && s.m_State == STATE_TAKE_COVER)
        return 1;
    // Out in the open it never reloads crouched in a cover idle.
    if (s.m_Uninterrupted)
        s.m_CoverIdle = -1;
    // Apply's result is dropped because nothing follows it here; the task answers 1 either way.
    FactionTaskSelection::Apply(*this, FactionTaskSelection::Choose(s));
    return 1;
}

// ---- Evading -----------------------------------------------------------------------------------

void CHalvekMilitia::HandleBeingShotAt(const CActor& shooter)
{
    // Runs first because it may change the mode, which CanEvade and PerformEvade both read.
    CBadguy::HandleBeingShotAt(shooter);
    // Compares addresses, so shots from anyone but the current sight target cause no dodge.
    // Without a target the pointer is null and never matches.
    if (CanEvade() && &shooter == SightTarget())
        PerformEvade();
}

// A running attack is not broken off for a dodge; in other modes the common rules decide.
bool CHalvekMilitia::CanEvade() const { return BadguyModeId() != MODE_ATTACK && CBadguy::CanEvade(); }

bool CHalvekMilitia::IsEvading() const
{
    const int mode = BadguyModeId();
    return mode >= MODE_EVADE_LEFT && mode <= MODE_EVADE_BACKWARD;
}

void CHalvekMilitia::PerformEvade()
{
    // Taken before the mode may change to idle below, so the direction is chosen from the
    // situation at the time of the shot.
    const eEvadeDirection direction = GetBestEvadeDirection();
    // A weak reaction is left through idle before the evade mode is asked for.
    if (BadguyModeId() == MODE_REACTION_WEAK)
        SetMode(MODE_IDLE);
    switch (direction)
    {
    case EVADE_LEFT:
        SetMode(MODE_EVADE_LEFT, 1);
        break;
    case EVADE_RIGHT:
        SetMode(MODE_EVADE_RIGHT, 1);
        break;
    case EVADE_FORWARD:
        SetMode(MODE_EVADE_FORWARD, 1);
        break;
    case EVADE_BACKWARD:
        SetMode(MODE_EVADE_BACKWARD, 1);
        break;
    // Without a usable direction there is no dodge, though a weak reaction has by then been ended.
    default:
        break;
    }
}

void CHalvekMilitia::HandleEndOfAnimation()
{
    if (IsEvading())
    {
        FinishToIdle();
        return;
    }
    CBadguy::HandleEndOfAnimation();
}
