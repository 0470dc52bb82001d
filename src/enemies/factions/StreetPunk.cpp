// The street punk: surrounding its target, its combos and its way into cover.
#include "enemies/factions/StreetPunk.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIMarker.h"
#include "base/math/HorizontalDistance.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/MeleeSurround.h"

// Runs a melee attacker as a loop between two states. In Surround the punk walks to a melee slot
// around its target, asks for an attack token there and raises m_ReadyToStrike, which lets
// ShouldShoot pass. Shoot then draws a combo, and the end of each blow's animation either starts
// the next blow or ends the combo and gives the token back. A target too far away can send the
// punk to TakeCover, which hands it back to Surround once the target is near or no cover is found.
// The tables below bind these methods to mode and state ids.
const CProperty CStreetPunk::MemberProperties[] = {
    {nullptr, 0, 0, nullptr},
};

namespace
{
// The cast is unchecked, so the callbacks below may only be reached through tables that belong to
// a CStreetPunk.
CStreetPunk& Punk(CActor& actor) { return static_cast<CStreetPunk&>(actor); }

const u32 PunkAttackFlags = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_ATTACK;
const u32 PunkCounterFlags =
    EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_DEATH | EnemyModeFlags::MODE_FLAG_NO_TURN;

void PunkAttackSetup(CActor& a) { Punk(a).SetupAttackMode(); }
void PunkAttackAdvance(CActor& a, float dt) { Punk(a).AdvanceAttackMode(dt); }
void PunkAttackExit(CActor& a) { Punk(a).ExitAttackMode(); }
void PunkSurroundSetup(CActor& a) { Punk(a).SetupSurroundState(); }
void PunkSurroundAdvance(CActor& a, float dt) { Punk(a).AdvanceSurroundState(dt); }
void PunkSurroundExit(CActor& a) { Punk(a).ExitSurroundState(); }

// The null entry ends the list, so new tasks go before it.
const ModeTaskFunction PunkSurroundTasks[] = {&CBaseAI::TaskPathfind,
                                              &CTargettingEnemyAI::TaskDetectTargets,
                                              &CTargettingEnemyAI::TaskSelectTarget,
                                              &CBaseAI::TaskVisionCheck,
                                              &CAttackingEnemyAI::TaskFireWeapon,
                                              &CBaseEnemyAI::TaskSelectTask,
                                              nullptr};

} // namespace

// The ids are plain numbers here but must equal eMode in the header: 113 has to stay
// MODE_ATTACK_BACKHAND, because ComboAttackMode and HandleEndOfAnimation work with the names. The
// four blows share one set of callbacks and differ only by id and name. The zero row ends the
// table.
const CActorModeInfo CStreetPunk::m_ModeTable[] = {
    {112, "AttackSwing", &PunkAttackSetup, &PunkAttackAdvance, &PunkAttackExit, 500, PunkAttackFlags, nullptr},
    {113, "AttackBackhand", &PunkAttackSetup, &PunkAttackAdvance, &PunkAttackExit, 500, PunkAttackFlags, nullptr},
    {114, "AttackKick", &PunkAttackSetup, &PunkAttackAdvance, &PunkAttackExit, 500, PunkAttackFlags, nullptr},
    {115, "AttackOverhead", &PunkAttackSetup, &PunkAttackAdvance, &PunkAttackExit, 500, PunkAttackFlags, nullptr},
    {116, "NeckSnapCounter", &CBadguy::CounterSetup, &CBadguy::CounterAdvance, &CBadguy::CounterExit, 1100,
     PunkCounterFlags, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CStreetPunk::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// Each row added here must also be counted in StateCount, which adds 1 to the common enemy's
// number for this single state.
const CActorModeInfo CStreetPunk::m_StateTable[] = {
    {STATE_SURROUND, "Surround", &PunkSurroundSetup, &PunkSurroundAdvance, &PunkSurroundExit, 0, STATE_FLAG_ATTACK,
     PunkSurroundTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CStreetPunk::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CStreetPunk::CStreetPunk() { Init(); }

CStreetPunk::~CStreetPunk() {}

void CStreetPunk::Init()
{
    m_Combo                = 0;
    m_ComboStep            = 0;
    m_SurroundRangeSquared = kDefaultSurroundRange;
    m_ReadyToStrike        = 0;
}

bool CStreetPunk::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CStreetPunk::Update(float dt) { CBadguy::Update(dt); }
void CStreetPunk::Setup() { CBadguy::Setup(); }
void CStreetPunk::Begin() { CBadguy::Begin(); }
void CStreetPunk::Reset() { CBadguy::Reset(); }

// ---- Targets and tasks ---------------------------------------------------------------------

void CStreetPunk::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_NEVER, STATE_SURROUND, 1); }

int CStreetPunk::SelectTask()
{
    // An uninterrupted state keeps running. The one exception is Goto with m_BreakOff set, which
    // gives way as soon as a target is in sight.
    if (HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED))
    {
        if (StateId() == STATE_GOTO && m_BreakOff && HasSightTarget())
            AcquiredNewTarget();
        return 1;
    }
    switch (StateId())
    {
    case STATE_PATROL:
        if (HasSightTarget())
            AcquiredNewTarget();
        break;
    case STATE_TAKE_COVER:
        if (!HasSightTarget())
            SetState(STATE_PATROL);
        break;
    case STATE_SURROUND:
        if (!HasSightTarget())
        {
            // The token is given back before the state changes, otherwise the punk would go on
            // patrol still holding it.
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

void CStreetPunk::SetupSurroundState()
{
    // Each entry into Surround has to earn the strike again by reaching the melee position and
    // holding a token.
    m_ReadyToStrike = 0;
    if (CActor* target = SightTarget())
        SetDesiredPosition(target->m_Position);
}

void CStreetPunk::ExitSurroundState() {}

void CStreetPunk::AdvanceSurroundState(float dt)
{
    CActor* target = MeleeSurround::StartFrame(*this, m_ReadyToStrike);
    if (!target)
        return;

    // Without a free slot the punk heads for the target itself.
    const int     slot = RequestOppositeMeleePosition();
    // A negative slot means that none was granted. The goal is then the target's own position
    // instead of a point kMeleeDistance from it.
    const vector3 goal = slot < 0 ? target->m_Position : TargetMeleePosition(slot, kMeleeDistance);

    // Both sides are squared: a target 11 units away gives 121, which is above the default 100.
    // Cover is only tried while m_SearchAgain is set, and AdvanceTakeCoverState clears that after
    // a search without result, so the punk doesn't bounce straight back into cover.
    if (TargetDistance2DSquared() > m_SurroundRangeSquared)
    {
        if (m_SearchAgain)
            SetState(STATE_TAKE_COVER);
        return;
    }
    // Still more than about 0.84 units (the root of 0.707) from the melee position: keep walking,
    // and give up a token already held, since the punk can't strike from here.
    if (HorizontalDistanceSquared(m_Position, goal) > kMeleeReach2)
    {
        SetDesiredPosition(goal);
        MoveSlow();
        AttackMoveToDestination(dt);
        if (m_HoldsAttackToken)
            ReleaseAttackToken();
        return;
    }
    RotateToPosition(target->m_Position, dt);
    AIStateSetMode(MODE_ATTACK_IDLE);
    // No token is requested while a combo is running. EndCombo and DoDamageReaction set m_Combo to
    // 0, which opens this request again.
    if (!m_HoldsAttackToken && m_Combo == 0)
        RequestAttackToken(0);
    if (m_HoldsAttackToken)
        m_ReadyToStrike = 1;
}

// ---- Combos -----------------------------------------------------------------------------------

bool CStreetPunk::ShouldShoot() { return m_ReadyToStrike && CBadguy::ShouldShoot(); }

void CStreetPunk::Shoot()
{
    // The combo must be drawn first, because ComboAttackMode reads m_Combo and m_ComboStep.
    SelectCombo();
    AIStateSetMode(ComboAttackMode());
}

void CStreetPunk::SelectCombo()
{
    m_Combo     = x_irand(1, 3);
    m_ComboStep = 1;
}

// Rows are combos and columns are steps, both counted from 1. Combo 2 at step 1 reads blows[1][0],
// the kick. Combo 1 at step 3 finds the 0 that marks its missing third blow and falls back to the
// swing. The range checks stand before the table lookup so that combo 0, meaning none, never
// indexes it.
int CStreetPunk::ComboAttackMode(int combo, int step)
{
    static const int blows[3][3] = {
        {MODE_ATTACK_SWING, MODE_ATTACK_BACKHAND, 0},
        {MODE_ATTACK_KICK, MODE_ATTACK_SWING, MODE_ATTACK_BACKHAND},
        {MODE_ATTACK_OVERHEAD, MODE_ATTACK_SWING, MODE_ATTACK_BACKHAND},
    };
    if (combo < 1 || combo > 3 || step < 1 || step > 3 || blows[combo - 1][step - 1] == 0)
        return MODE_ATTACK_SWING;
    return blows[combo - 1][step - 1];
}

int CStreetPunk::ComboAttackMode() const { return ComboAttackMode(m_Combo, m_ComboStep); }

void CStreetPunk::SetComboAndAttack(int combo, int step)
{
    m_Combo     = combo;
    m_ComboStep = step;
    AIStateSetMode(ComboAttackMode());
}

void CStreetPunk::EndCombo()
{
    m_Combo     = 0;
    m_ComboStep = 0;
    ReleaseAttackToken();
}

bool CStreetPunk::IsInPositionToAttack() const
{
    const CActor* target = SightTarget();
    if (!target)
        return false;
    // Only the upper bound: a target at any negative yaw counts as in front.
    return x_ModAngle2(YawToObject(target)) <= kStrikeYaw && TargetDistance2DSquared() <= kStrikeReach2;
}

void CStreetPunk::PassComboOn()
{
    if (!IsInPositionToAttack())
    {
        EndCombo();
        return;
    }
    const int step = m_ComboStep + 1;
    // Combo 1 has two blows, the others three. After combo 1's backhand step becomes 3 and the
    // combo ends; without this test the table's 0 would play an extra swing. Combo 3 still plays
    // its backhand at step 3 and ends at step 4.
    if ((m_Combo == 1 && step >= 3) || step >= 4)
    {
        EndCombo();
        return;
    }
    SetComboAndAttack(m_Combo, step);
}

void CStreetPunk::DoDamageReaction(CDamageInfo& info, float yaw)
{
    CBadguy::DoDamageReaction(info, yaw);
    // m_ComboStep may stay as it is, since SelectCombo sets it to 1 when the next combo starts.
    m_Combo = 0;
}

void CStreetPunk::HandleEndOfAnimation()
{
    switch (CurrentModeId())
    {
    case MODE_NECK_SNAP_COUNTER:
        CActor::HandleEndOfAnimation();
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    case MODE_ATTACK_SWING:
    case MODE_ATTACK_BACKHAND:
    case MODE_ATTACK_KICK:
    case MODE_ATTACK_OVERHEAD:
        // The order matters: PassComboOn may start the next blow, and FinishToIdle called after it
        // would act on that new blow.
        FinishToIdle();
        PassComboOn();
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}

// ---- Cover ---------------------------------------------------------------------------------------

void CStreetPunk::WatchFromCover(float dt)
{
    HoldPosition();
    if (CActor* target = SightTarget())
        TurnToFacePosition(target->m_Position, dt);
}

void CStreetPunk::AdvanceCoverIdle(float dt) { WatchFromCover(dt); }

void CStreetPunk::AdvanceCoverDuckIdle(float dt) { WatchFromCover(dt); }

void CStreetPunk::AdvanceTakeCoverState(float dt)
{
    SetSummarizeString("Taking cover");
    // Surround is left above 10 units by default, but cover is only left below 8. At 9 units the
    // squared distance is 81 and neither state changes, which keeps the punk from flipping between
    // them.
    if (HasSightTarget() && TargetDistance2DSquared() < kBackToSurround2)
    {
        SetState(STATE_SURROUND);
        return;
    }
    if (CAIMarker* marker = CoverObject())
    {
        const vector3 q = marker->CoverPosition(this);
        SetDesiredPosition(q);
        // The type's ground offset grows with the actor's vertical scale: 0.5 at a scale of 2
        // shifts the point by 1.0. Without type info the plain position is used. The distance to
        // the cover point is then measured in all three axes, height included.
        const float   offset = ActorTypeInfo() ? ActorTypeInfo()->m_GroundOffset : 0.0f;
        const vector3 ground = m_Position + vector3(0.0f, offset * m_Scale.y, 0.0f);
        if ((ground - q).Length() < kCoverReach)
        {
            BlendToCoverPosition();
            if (IsInRotationMode() && !IsInMovementMode())
                SetMode(GetCoverIdle());
            else
                AIStateSetMode(GetCoverIdle());
        }
        else
        {
            MoveFast();
            AttackMoveToDestination(dt);
        }
        return;
    }
    // Without a marker the punk stays in this state until the search has reported that there is
    // none.
    if (m_SearchResult == SEARCH_NONE)
    {
        m_SearchAgain = 0;
        SetState(STATE_SURROUND);
    }
}
