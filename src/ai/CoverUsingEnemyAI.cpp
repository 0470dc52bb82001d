// The cover-using enemy: its cover search, its way into cover and the
// pop-out cycle it fires from.
#include "ai/CoverUsingEnemyAI.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIMarker.h"
#include "base/math/HorizontalDistance.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "rules/ActorAs.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CCoverUsingEnemyAI, field)), nullptr                                        \
    }
// ParseProperty passes this table without a count, so the null row has to stay last.
const CProperty CCoverUsingEnemyAI::MemberProperties[] = {
    ROW("CVRR", TYPE_FLOAT, m_CoverSearchRadius),
    ROW("MnCS", TYPE_S8, m_MinCoverShots),
    ROW("MxCS", TYPE_S8, m_MaxCoverShots),
    ROW("CUCC", TYPE_BOOL8, m_UseFreeCover),
    ROW("CUUC", TYPE_BOOL8, m_UseDuckCover),
    ROW("CUOC", TYPE_BOOL8, m_UseOtherCover),
    ROW("CMnT", TYPE_FLOAT, m_MinPopoutTime),
    ROW("CMxT", TYPE_FLOAT, m_MaxPopoutTime),
    ROW("CVRd", TYPE_FLOAT, m_CoverRange),
    ROW("Clos", TYPE_BOOL8, m_CoverNearTarget),
    ROW("CvDl", TYPE_FLOAT, m_CoverDelay),
    ROW("UsId", TYPE_BOOL8, m_UseCoverIndex),
    ROW("CvId", TYPE_INT, m_CoverIndex),
    ROW("CPSD", TYPE_FLOAT, m_PostShotDelay),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked: the tables below may only be run on actors of this class or of one
// derived from it.
CCoverUsingEnemyAI& CuCover(CActor& actor) { return static_cast<CCoverUsingEnemyAI&>(actor); }

// Distances are in world units and angles in radians. A name ending in 2 holds a squared distance,
// so CoverPauseReach2 of 25 means 5 units.
const float CoverRunBack      = 3.0f;
const float CoverWallReach    = 0.25f;
const float CoverFreeReach    = 0.5f;
const float CoverFreeSettle   = 0.08726646f; // 5 degrees
const float CoverFreeLeave    = 0.2617994f;  // 15 degrees
const float CoverDiveNear     = 0.75f;
const float CoverDiveFar      = 2.5f;
const float CoverDiveAngle    = 0.7853982f; // 45 degrees
const float CoverTurnAngle    = 1.5707964f; // 90 degrees
const float CoverRepeatAngle  = 1.0471976f; // 60 degrees
const float CoverEyeSide      = 2.0f;
const float CoverLookAhead    = 20.0f;
const float CoverNear         = 1.5f;
const float CoverPauseReach2  = 25.0f;
const float CoverBlendShare   = 0.1f;
const u32   CoverModeFlags    = EnemyModeFlags::MODE_FLAG_COVER;
// The slide flag marks the modes in which the actor may be eased sideways onto its cover point.
// The wall step-out, shoot and return modes lack it, so they are not pulled back while the actor
// is away from the wall.
const u32   CoverIdleFlags    = EnemyModeFlags::MODE_FLAG_COVER | EnemyModeFlags::MODE_FLAG_COVER_SLIDE;
const u32   CoverShootFlags   = EnemyModeFlags::MODE_FLAG_COVER | EnemyModeFlags::MODE_FLAG_AIMING;
const u32   CoverStateFlags   = CBaseEnemyAI::STATE_FLAG_ATTACK;
const u32   ShootAtStateFlags = CBaseEnemyAI::STATE_FLAG_ATTACK | CBaseEnemyAI::STATE_FLAG_UNINTERRUPTED;

// Plain functions that fit the pointers in the mode and state tables; each one forwards to the
// member of the same purpose, whether it is defined here or inherited.
void CuSetupDuckIdleThunk(CActor& a) { CuCover(a).SetupCoverDuckIdle(); }
void CuAdvanceDuckIdleThunk(CActor& a, float dt) { CuCover(a).AdvanceCoverDuckIdle(dt); }
void CuExitDuckIdleThunk(CActor& a) { CuCover(a).ExitCoverDuckIdle(); }
void CuSetupDuckThunk(CActor& a) { CuCover(a).SetupCoverDuck(); }
void CuAdvanceDuckThunk(CActor& a, float dt) { CuCover(a).AdvanceCoverDuck(dt); }
void CuExitDuckThunk(CActor& a) { CuCover(a).ExitCoverDuck(); }
void CuSetupIdleThunk(CActor& a) { CuCover(a).SetupCoverIdle(); }
void CuAdvanceIdleThunk(CActor& a, float dt) { CuCover(a).AdvanceCoverIdle(dt); }
void CuExitIdleThunk(CActor& a) { CuCover(a).ExitCoverIdle(); }
void CuSetupCoverThunk(CActor& a) { CuCover(a).SetupCover(); }
void CuAdvanceCoverThunk(CActor& a, float dt) { CuCover(a).AdvanceCover(dt); }
void CuExitCoverThunk(CActor& a) { CuCover(a).ExitCover(); }
void CuSetupAttackThunk(CActor& a) { CuCover(a).SetupCoverAttack(); }
void CuAdvanceAttackThunk(CActor& a, float dt) { CuCover(a).AdvanceCoverAttack(dt); }
void CuExitAttackThunk(CActor& a) { CuCover(a).ExitCoverAttack(); }
void CuAdvancePostShootThunk(CActor& a, float dt) { CuCover(a).AdvanceCoverPostShoot(dt); }
void CuSetupMoveThunk(CActor& a) { CuCover(a).SetupMoveMode(); }
void CuAdvanceMoveThunk(CActor& a, float dt) { CuCover(a).AdvanceMoveMode(dt); }
void CuExitMoveThunk(CActor& a) { CuCover(a).ExitMoveMode(); }
void CuSetupEnemyAttackThunk(CActor& a) { CuCover(a).SetupAttackState(); }
void CuAdvanceEnemyAttackThunk(CActor& a, float dt) { CuCover(a).AdvanceAttackState(dt); }
void CuExitEnemyAttackThunk(CActor& a) { CuCover(a).ExitAttackState(); }
void CuSetupPauseThunk(CActor& a) { CuCover(a).SetupAttackPauseState(); }
void CuAdvancePauseThunk(CActor& a, float dt) { CuCover(a).AdvanceAttackPauseState(dt); }
void CuExitPauseThunk(CActor& a) { CuCover(a).ExitAttackPauseState(); }
void CuSetupTakeCoverThunk(CActor& a) { CuCover(a).SetupTakeCoverState(); }
void CuAdvanceTakeCoverThunk(CActor& a, float dt) { CuCover(a).AdvanceTakeCoverState(dt); }
void CuExitTakeCoverThunk(CActor& a) { CuCover(a).ExitTakeCoverState(); }
void CuSetupShootAtThunk(CActor& a) { CuCover(a).SetupShootAtState(); }
void CuAdvanceShootAtThunk(CActor& a, float dt) { CuCover(a).AdvanceShootAtState(dt); }
void CuExitShootAtThunk(CActor& a) { CuCover(a).ExitShootAtState(); }
void CuSetupPatrolThunk(CActor& a) { CuCover(a).SetupPatrolFromCoverState(); }
void CuAdvancePatrolThunk(CActor& a, float dt) { CuCover(a).AdvancePatrolFromCoverState(dt); }
void CuExitPatrolThunk(CActor& a) { CuCover(a).ExitPatrolFromCoverState(); }
void CuSetupThreatenedThunk(CActor& a) { CuCover(a).SetupThreatenedState(); }
void CuAdvanceThreatenedThunk(CActor& a, float dt) { CuCover(a).AdvanceThreatenedState(dt); }
void CuExitThreatenedThunk(CActor& a) { CuCover(a).ExitThreatenedState(); }

// The cover search stands after target selection and before TaskSelectTask, because SelectTask
// acts on the m_SearchResult that the search leaves behind.
const ModeTaskFunction CuAttackTasks[]    = {&CBaseAI::TaskPathfind,
                                             &CTargettingEnemyAI::TaskDetectTargets,
                                             &CTargettingEnemyAI::TaskSelectTarget,
                                             &CBaseAI::TaskVisionCheck,
                                             &CAttackingEnemyAI::TaskSelectWeapon,
                                             &CAttackingEnemyAI::TaskFireWeapon,
                                             &CCoverUsingEnemyAI::TaskFindCover,
                                             &CBaseEnemyAI::TaskSelectTask,
                                             nullptr};
const ModeTaskFunction CuPauseTasks[]     = {&CTargettingEnemyAI::TaskDetectTargets,
                                             &CTargettingEnemyAI::TaskSelectTarget,
                                             &CBaseAI::TaskVisionCheck,
                                             &CAttackingEnemyAI::TaskSelectWeapon,
                                             &CAttackingEnemyAI::TaskFireWeapon,
                                             &CCoverUsingEnemyAI::TaskFindCover,
                                             &CBaseEnemyAI::TaskSelectTask,
                                             nullptr};
// Here the search stands first, ahead of pathfinding.
const ModeTaskFunction CuTakeCoverTasks[] = {&CCoverUsingEnemyAI::TaskFindCover,
                                             &CBaseAI::TaskPathfind,
                                             &CTargettingEnemyAI::TaskDetectTargets,
                                             &CTargettingEnemyAI::TaskSelectTarget,
                                             &CAttackingEnemyAI::TaskSelectWeapon,
                                             &CBaseAI::TaskVisionCheck,
                                             &CAttackingEnemyAI::TaskFireWeapon,
                                             &CBaseEnemyAI::TaskSelectTask,
                                             nullptr};
// Leaves out TaskFireWeapon, unlike the three lists above.
const ModeTaskFunction CuShootAtTasks[]   = {
      &CCoverUsingEnemyAI::TaskFindCover,     &CBaseAI::TaskPathfind,
      &CTargettingEnemyAI::TaskDetectTargets, &CTargettingEnemyAI::TaskSelectTarget,
      &CAttackingEnemyAI::TaskSelectWeapon,   &CBaseAI::TaskVisionCheck,
      &CBaseEnemyAI::TaskSelectTask,          nullptr};
// For states that may have no target: FindClosestCover needs none, while FindCover gives up its
// marker without one.
const ModeTaskFunction CuClosestCoverTasks[] = {
    &CCoverUsingEnemyAI::TaskFindClosestCover, &CBaseAI::TaskPathfind,        &CTargettingEnemyAI::TaskDetectTargets,
    &CTargettingEnemyAI::TaskSelectTarget,     &CBaseEnemyAI::TaskSelectTask, nullptr};

// True for the wall modes out (58, 63), shoot (59, 64) and return (61, 66) and for the duck shoot
// (54). AdvanceTakeCoverState leaves the actor alone in these, since setting an idle or movement
// mode would cut the pop-out short.
bool CuIsPopOutMode(int mode)
{
    switch (mode)
    {
    case 58:
    case 63:
    case 59:
    case 64:
    case 61:
    case 66:
    case 54:
        return true;
    default:
        return false;
    }
}

// The actor's position raised by its type's ground offset times its y scale.
vector3 CuRaised(const CActor& a)
{
    const float offset = a.ActorTypeInfo() ? a.ActorTypeInfo()->m_GroundOffset : 0.0f;
    return a.m_Position + vector3(0.0f, offset * a.m_Scale.y, 0.0f);
}
} // namespace

// The ids form three blocks of five in the same order: duck from 52, left from 57, right from 62.
// AdvanceCoverAttack, AdvanceCoverPostShoot and HandleEndOfAnimation reach the next step by adding
// to an id, so a row must not be renumbered or moved to another place in its block.
const CActorModeInfo CCoverUsingEnemyAI::m_ModeTable[] = {
    {52, "CoverDuckIdle", &CuSetupDuckIdleThunk, &CuAdvanceDuckIdleThunk, &CuExitDuckIdleThunk, 100, CoverIdleFlags,
     nullptr},
    {53, "CoverDuckUp", &CuSetupDuckThunk, &CuAdvanceDuckThunk, &CuExitDuckThunk, 500, CoverIdleFlags, nullptr},
    {54, "CoverDuckShoot", &CuSetupAttackThunk, &CuAdvanceAttackThunk, &CuExitAttackThunk, 500, CoverIdleFlags,
     nullptr},
    {55, "CoverDuckPostShoot", nullptr, &CuAdvancePostShootThunk, nullptr, 500, CoverIdleFlags, nullptr},
    {56, "CoverDuckDown", &CuSetupDuckThunk, &CuAdvanceDuckThunk, &CuExitDuckThunk, 500, CoverIdleFlags, nullptr},
    {57, "CoverLeftIdle", &CuSetupIdleThunk, &CuAdvanceIdleThunk, &CuExitIdleThunk, 100, CoverIdleFlags, nullptr},
    {58, "CoverLeftOut", &CuSetupCoverThunk, &CuAdvanceCoverThunk, &CuExitCoverThunk, 500, CoverModeFlags, nullptr},
    {59, "CoverLeftShoot", &CuSetupAttackThunk, &CuAdvanceAttackThunk, &CuExitAttackThunk, 500, CoverShootFlags,
     nullptr},
    {60, "CoverLeftPostShoot", nullptr, &CuAdvancePostShootThunk, nullptr, 500, CoverShootFlags, nullptr},
    {61, "CoverLeftReturn", &CuSetupCoverThunk, &CuAdvanceCoverThunk, &CuExitCoverThunk, 500, CoverModeFlags, nullptr},
    {62, "CoverRightIdle", &CuSetupIdleThunk, &CuAdvanceIdleThunk, &CuExitIdleThunk, 100, CoverIdleFlags, nullptr},
    {63, "CoverRightOut", &CuSetupCoverThunk, &CuAdvanceCoverThunk, &CuExitCoverThunk, 500, CoverModeFlags, nullptr},
    {64, "CoverRightShoot", &CuSetupAttackThunk, &CuAdvanceAttackThunk, &CuExitAttackThunk, 500, CoverShootFlags,
     nullptr},
    {65, "CoverRightPostShoot", nullptr, &CuAdvancePostShootThunk, nullptr, 500, CoverShootFlags, nullptr},
    {66, "CoverRightReturn", &CuSetupCoverThunk, &CuAdvanceCoverThunk, &CuExitCoverThunk, 500, CoverModeFlags, nullptr},
    {67, "DiveToCover", &CuSetupMoveThunk, &CuAdvanceMoveThunk, &CuExitMoveThunk, 250, CBaseEnemyAI::MODE_FLAG_MOVEMENT,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CCoverUsingEnemyAI::m_ModeHierarchy{m_ModeTable, &CAttackingEnemyAI::m_ModeHierarchy};

// TakeCover, PatrolFromCover and ShootAt each release the marker on exit, the last only when it
// used cover. ShootAt alone carries the uninterrupted flag, which makes SelectTask return before
// it can change the state.
const CActorModeInfo CCoverUsingEnemyAI::m_StateTable[] = {
    {STATE_ATTACK, "Attack", &CuSetupEnemyAttackThunk, &CuAdvanceEnemyAttackThunk, &CuExitEnemyAttackThunk, 0,
     CoverStateFlags, CuAttackTasks},
    {STATE_ATTACK_PAUSE, "AttackPause", &CuSetupPauseThunk, &CuAdvancePauseThunk, &CuExitPauseThunk, 0, CoverStateFlags,
     CuPauseTasks},
    {STATE_TAKE_COVER, "TakeCover", &CuSetupTakeCoverThunk, &CuAdvanceTakeCoverThunk, &CuExitTakeCoverThunk, 0,
     CoverStateFlags, CuTakeCoverTasks},
    {STATE_SHOOT_AT, "ShootAt", &CuSetupShootAtThunk, &CuAdvanceShootAtThunk, &CuExitShootAtThunk, 0, ShootAtStateFlags,
     CuShootAtTasks},
    {STATE_PATROL_FROM_COVER, "PatrolFromCover", &CuSetupPatrolThunk, &CuAdvancePatrolThunk, &CuExitPatrolThunk, 0,
     CoverStateFlags, CuClosestCoverTasks},
    {STATE_THREATENED, "Threatened", &CuSetupThreatenedThunk, &CuAdvanceThreatenedThunk, &CuExitThreatenedThunk, 0, 0,
     CuClosestCoverTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CCoverUsingEnemyAI::m_StateHierarchy{m_StateTable, &CAttackingEnemyAI::m_StateHierarchy};

// Static entry points, since the task lists hold plain function pointers.
int CCoverUsingEnemyAI::TaskFindCover(CActor& actor) { return CuCover(actor).FindCover(); }
int CCoverUsingEnemyAI::TaskFindClosestCover(CActor& actor) { return CuCover(actor).FindClosestCover(); }

// ---- Construction ------------------------------------------------------------------------

CCoverUsingEnemyAI::CCoverUsingEnemyAI() { Init(); }

CCoverUsingEnemyAI::~CCoverUsingEnemyAI() {}

// Sets the defaults that ParseProperty may then replace. The delay timer starts switched off, so
// the first search is not held back, and it is handed to the base class by address, which works
// because it is a member and lives as long as the actor.
void CCoverUsingEnemyAI::Init()
{
    m_CoverMarker = nullptr;
    m_CoverDelayTimer.SetType(CAITimer::COUNT_DOWN);
    m_CoverDelayTimer.TurnOff();
    m_MinPopoutTime         = 0.25f;
    m_MaxPopoutTime         = 3.0f;
    m_CoverRange            = 25.0f;
    m_CoverDelay            = 12.0f;
    m_PostShotDelay         = 0.5f;
    m_CoverIndex            = 0;
    m_CoverPhase            = PHASE_STARTED;
    m_WantsCover            = 0;
    m_SearchAgain           = 0;
    m_UseDuckCover          = 1;
    m_UseOtherCover         = 1;
    m_UseFreeCover          = 1;
    m_CoverNearTarget       = 0;
    m_ChangeCover           = 0;
    m_UseCoverIndex         = 0;
    m_DiveAllowed           = 0;
    m_HasThreatenedPosition = 0;
    m_SearchResult          = SEARCH_NONE;
    m_MinCoverShots         = 1;
    m_MaxCoverShots         = 1;
    m_PopoutShots           = 1;
    m_PopoutCount           = 0;
    m_ShootingFromCover     = 0;
    m_PoppedOut             = 0;
    m_OldStatus             = CAIMarker::COVER_USELESS;
    AddAITimer(&m_CoverDelayTimer);
}

bool CCoverUsingEnemyAI::ParseProperty(CTextFileParser& parser)
{
    // The base class sees a property only when no tag in this class's table matches it.
    return parser.GetProperty(this, MemberProperties) || CAttackingEnemyAI::ParseProperty(parser);
}

void CCoverUsingEnemyAI::Reset()
{
    CAttackingEnemyAI::Reset();
    // The marker keeps its owner link: only the reference goes.
    m_CoverMarker = nullptr;
}

void CCoverUsingEnemyAI::Update(float dt) { CAttackingEnemyAI::Update(dt); }

// ---- Queries --------------------------------------------------------------------------------

CAIMarker* CCoverUsingEnemyAI::CoverObject() const { return ActorAs<CAIMarker>(m_CoverMarker.get()); }

// Ownership is how one enemy keeps others off its marker, as MarkerUsable turns down a marker
// owned by someone else. The old marker is freed before the new one is claimed: in the opposite
// order, passing the marker already held would leave it without an owner. Null just releases.
void CCoverUsingEnemyAI::SetCoverObject(CAIMarker* marker)
{
    if (CAIMarker* old = CoverObject())
        old->ClearOwner();
    m_CoverMarker = marker;
    if (marker)
        marker->SetOwner(this);
}

// SetupCoverIdle calls this, so every return to a left or right idle draws a new wait.
void CCoverUsingEnemyAI::ResetTimeToPopout() { m_TimeToPopout = x_frand(m_MinPopoutTime, m_MaxPopoutTime); }

// ShootAt aims at the actor it was ordered to shoot, which need not be the one in sight. The
// search, the turning and the pop-out all ask here, so they agree on the target.
CActor* CCoverUsingEnemyAI::CoverTarget() const
{
    return StateId() == STATE_SHOOT_AT ? m_ShootAtTarget.get() : SightTarget();
}

// Gives 0 without a mode controller, an id that no cover mode uses, so callers can compare the
// result without a null check.
int CCoverUsingEnemyAI::CurrentModeId() const { return m_pMode ? m_pMode->m_CurrentId : 0; }

// One matching flag is enough; the row need not have all of those passed.
bool CCoverUsingEnemyAI::InModeWithFlags(u32 flags) const
{
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & flags) != 0;
}

// Turns the marker's step-out side into an idle mode: 1 is right, 3 is duck, and 2 is open on both
// sides, so the marker picks the better one for the sight target. Other values, and a missing
// marker, give left.
int CCoverUsingEnemyAI::GetCoverIdle() const
{
    const CAIMarker* marker = CoverObject();
    if (!marker)
        return MODE_COVER_LEFT_IDLE;
    switch (marker->m_StepOutSide)
    {
    case 1:
        return MODE_COVER_RIGHT_IDLE;
    case 2:
        return marker->BestLRDirection(SightTarget()) == 1 ? MODE_COVER_RIGHT_IDLE : MODE_COVER_LEFT_IDLE;
    case 3:
        return MODE_COVER_DUCK_IDLE;
    default:
        return MODE_COVER_LEFT_IDLE;
    }
}

// Follows the same side rules as GetCoverIdle but for the actor passed in. Side 3 would come out
// as left here, so AdvanceCoverIdle handles ducking before it calls this.
int CCoverUsingEnemyAI::SelectWallCoverOutMode(const CActor* actor) const
{
    const CAIMarker* marker = CoverObject();
    const int        side   = marker ? marker->m_StepOutSide : 0;
    if (side == 1)
        return MODE_COVER_RIGHT_OUT;
    if (side == 2 && marker->BestLRDirection(actor) == 1)
        return MODE_COVER_RIGHT_OUT;
    return MODE_COVER_LEFT_OUT;
}

// Closes a tenth of the remaining gap on each call, whatever the frame time, and leaves the height
// alone. From x = 10 towards 20 the steps reach 11, then 11.9, so the actor slides into place
// without a jump.
void CCoverUsingEnemyAI::BlendToCoverPosition()
{
    const CAIMarker* marker = CoverObject();
    if (!marker)
        return;
    const vector3 q = marker->CoverPosition(this);
    vector3       p = m_Position;
    p.x += (q.x - p.x) * CoverBlendShare;
    p.z += (q.z - p.z) * CoverBlendShare;
    SetPosition(p);
}

// Behind a wall the actor's own eye would be blocked, so the left and right idles look from 2
// units to the side it would step out on. The shift follows the actor's own facing, which
// AdvanceCoverIdle keeps turned to the target. The duck idle uses the eye point with no shift.
vector3 CCoverUsingEnemyAI::VisionCheckPosition() const
{
    const int mode = CurrentModeId();
    if (mode != MODE_COVER_DUCK_IDLE && mode != MODE_COVER_LEFT_IDLE && mode != MODE_COVER_RIGHT_IDLE)
        return CAttackingEnemyAI::VisionCheckPosition();
    const vector3 eye = CuRaised(*this) + UpwardInWorld() * (m_EyeHeight * m_Scale.y);
    if (mode == MODE_COVER_RIGHT_IDLE)
        return eye + RightwardInWorld() * CoverEyeSide;
    if (mode == MODE_COVER_LEFT_IDLE)
        return eye + LeftwardInWorld() * CoverEyeSide;
    return eye;
}

// The flag tells FindClosestCover that there is a position to hide from; until it is set, markers
// are not tested for protection.
void CCoverUsingEnemyAI::SetThreatenedPosition(const vector3& p)
{
    CAttackingEnemyAI::SetThreatenedPosition(p);
    m_HasThreatenedPosition = 1;
}

// Asks for a search even in states that do not want cover. When it succeeds, SelectTask moves the
// actor to TakeCover.
void CCoverUsingEnemyAI::AcquiredNewTarget()
{
    m_SearchAgain = 1;
    CAttackingEnemyAI::AcquiredNewTarget();
}

// In a mode with the cover flag the normal firing is skipped, because shots from cover come from
// the burst in AdvanceCoverAttack. The result is 1 either way.
int CCoverUsingEnemyAI::FireWeapon()
{
    if (!InModeWithFlags(MODE_FLAG_COVER))
        CAttackingEnemyAI::FireWeapon();
    return 1;
}

// ---- Cover search ------------------------------------------------------------------------------

bool CCoverUsingEnemyAI::MarkerUsable(const CAIMarker& marker, float& d2) const
{
    if (marker.IsHidden() || marker.m_MarkerType != CAIMarker::TYPE_COVER || marker.m_pLevel != m_pLevel)
        return false;
    d2 = (marker.m_Position - m_Position).LengthSquared();
    if (d2 > m_CoverSearchRadius * m_CoverSearchRadius)
        return false;
    const CActor* owner = marker.Owner();
    if (owner && owner != this)
        return false;
    if (HasLeash() && IsOutsideLeashRange(marker.m_Position))
        return false;
    // A free-standing marker answers to its own setting alone, whatever its step-out side; the
    // duck and other settings divide the rest.
    if (marker.m_CoverType == CAIMarker::COVER_FREESTANDING)
        return m_UseFreeCover != 0;
    return (marker.m_StepOutSide == 3 ? m_UseDuckCover : m_UseOtherCover) != 0;
}

// Rechecks the marker held, then looks for the nearest usable one that protects against the
// target. It leaves its answer in the marker and m_SearchResult; the return value is always 1.
int CCoverUsingEnemyAI::FindCover()
{
    if (!m_WantsCover && !m_SearchAgain)
        return 1;
    CActor* target = CoverTarget();
    if (!target)
    {
        SetCoverObject(nullptr);
        return 1;
    }
    // While the delay runs no cover may be held. The result becomes SEARCH_NONE, which sends an
    // actor in TakeCover off to hunt.
    if (m_CoverDelayTimer.m_State == CAITimer::RUNNING)
    {
        SetCoverObject(nullptr);
        m_SearchResult = SEARCH_NONE;
        return 1;
    }
    CAIMarker* old    = nullptr;
    CAIMarker* marker = CoverObject();
    // A marker from a new search has not been confirmed yet, so it starts with a useless status
    // and losing it at once will not start the delay below.
    if (m_SearchResult != SEARCH_FOUND || !marker)
        m_OldStatus = CAIMarker::COVER_USELESS;
    else
    {
        const bool tooFar = m_CoverNearTarget && HorizontalDistanceSquared(target->m_Position, marker->m_Position) >
                                                     m_CoverRange * m_CoverRange;
        const int s = marker->CoverStatus(target);
        if (s != CAIMarker::COVER_USELESS && !tooFar)
        {
            m_OldStatus = s;
            // Cover that still works is kept without a new search, unless a change was asked for.
            // In that case it is released but remembered in old as the fallback.
            if (!m_ChangeCover)
                return 1;
            old = marker;
            SetCoverObject(nullptr);
            m_SearchResult = SEARCH_DROPPED;
        }
        else
        {
            SetCoverObject(nullptr);
            m_SearchResult = SEARCH_DROPPED;
            // The delay starts only if the cover had worked on an earlier check. This pass still
            // searches; the running timer is noticed on the next call.
            if (m_OldStatus != CAIMarker::COVER_USELESS)
                m_CoverDelayTimer.SetTimer(m_CoverDelay);
            m_OldStatus = s;
        }
    }

    CAIMarker* best  = nullptr;
    float      best2 = 0.0f;
    for (CAIMarker* m = CAIMarker::Front(); m; m = m->NextListed())
    {
        float d2 = 0.0f;
        if (m_UseCoverIndex && m->m_MarkerIndex != m_CoverIndex)
            continue;
        if (m_CoverNearTarget &&
            HorizontalDistanceSquared(target->m_Position, m->m_Position) > m_CoverRange * m_CoverRange)
            continue;
        // The change request is used up when the loop reaches the old marker, which is passed over
        // so that another one can win.
        if (m_ChangeCover && m == old)
        {
            m_ChangeCover = 0;
            continue;
        }
        if (!MarkerUsable(*m, d2) || m->CoverStatus(target) == CAIMarker::COVER_USELESS)
            continue;
        // The strict comparison lets the marker listed first win a tie.
        if (!best || d2 < best2)
        {
            best  = m;
            best2 = d2;
        }
    }
    // If a change was asked for and nothing else fits, the actor goes back to the marker it just
    // gave up, since working cover beats none.
    if (!best)
        best = old;
    SetCoverObject(best);
    m_SearchResult = best ? SEARCH_FOUND : SEARCH_NONE;
    return 1;
}

// The search for states without a target. Once a marker has been found it is kept without being
// checked again, unlike in FindCover.
int CCoverUsingEnemyAI::FindClosestCover()
{
    if (!m_WantsCover && !m_SearchAgain)
        return 1;
    if (CoverObject() && m_SearchResult == SEARCH_FOUND)
        return 1;
    CAIMarker* best  = nullptr;
    float      best2 = 0.0f;
    for (CAIMarker* m = CAIMarker::Front(); m; m = m->NextListed())
    {
        float d2 = 0.0f;
        if (!MarkerUsable(*m, d2))
            continue;
        // With a known threat the marker must protect against that position; otherwise the nearest
        // usable marker will do.
        if (m_HasThreatenedPosition && m->CoverStatus(ThreatenedPosition()) == CAIMarker::COVER_USELESS)
            continue;
        if (!best || d2 < best2)
        {
            best  = m;
            best2 = d2;
        }
    }
    SetCoverObject(best);
    m_SearchResult = best ? SEARCH_FOUND : SEARCH_NONE;
    return 1;
}

// Decides on state changes after the searches have run.
int CCoverUsingEnemyAI::SelectTask()
{
    if (HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED))
        return 1;
    if (InAttackAIState())
    {
        if (!HasSightTarget())
        {
            // Nothing left to fight: the actor calms down and goes back to its return state, which
            // SetupPatrolFromCoverState sets to PatrolFromCover.
            SetAlertLevel((eAlertLevel)ALERT_RELAXED);
            SetState(ReturnState());
            return 1;
        }
        // The request can be cleared here because SetupTakeCoverState sets m_WantsCover, which
        // keeps FindCover running from then on.
        if (m_SearchAgain && m_SearchResult == SEARCH_FOUND)
        {
            SetState(STATE_TAKE_COVER);
            m_SearchAgain = 0;
        }
    }
    // Comes after the cover choice, so a target outside the leash also cancels a TakeCover that
    // was picked just above.
    if (HasLeash() && InAttackAIState() && HasSightTarget() && m_KeepTargetsInLeash &&
        IsOutsideLeashRange(*SightTarget()))
    {
        SetState(ReturnState());
        SetAlertLevel((eAlertLevel)ALERT_RELAXED);
    }
    return 1;
}

// ---- TakeCover ------------------------------------------------------------------------------------

void CCoverUsingEnemyAI::SetupTakeCoverState()
{
    // Wanting cover makes FindCover recheck the marker on each pass. The started phase lasts until
    // the first advance with a marker, which picks going or settling by distance.
    m_WantsCover = 1;
    m_CoverPhase = PHASE_STARTED;
}

void CCoverUsingEnemyAI::ExitTakeCoverState()
{
    m_WantsCover = 0;
    // Frees the marker for other enemies.
    SetCoverObject(nullptr);
}

// Gives up on cover that cannot be reached: within 5 units of the destination, with either an
// incomplete path that leads no closer or a destination outside the leash. True means the state
// has been changed, so the caller must stop at once.
bool CCoverUsingEnemyAI::PauseOnCoverArrival()
{
    const bool near = (m_DestinationPosition - m_Position).LengthSquared() < CoverPauseReach2;
    if (near && ((!m_PathComplete && IsAsCloseAsCanGetToDestination()) || m_DestinationOutsideLeash))
    {
        SetState(STATE_ATTACK_PAUSE);
        return true;
    }
    return false;
}

// An actor turning on the spot is switched with SetMode, all others through AIStateSetMode.
// Movement is tested first, so a mode that counts as both is treated as movement.
void CCoverUsingEnemyAI::SetCoverIdleMode()
{
    const int m = GetCoverIdle();
    if (IsInMovementMode())
        AIStateSetMode(m);
    else if (IsInRotationMode())
        SetMode(m);
    else
        AIStateSetMode(m);
}

// Runs to the cover point, or dives over the last stretch. The yaw passed in must already be
// absolute. For example, at 2 units and 60 degrees off the actor stands and turns; once it is
// under 45 degrees it dives. At 90 degrees or more it simply runs.
void CCoverUsingEnemyAI::GoToCover(const vector3& q, float dist, float yaw, float dt)
{
    SetDesiredPosition(q);
    // An exact comparison is meant here: a dive is allowed only when the current destination is
    // the cover point itself.
    const bool direct = HorizontalDistanceSquared(m_DestinationPosition, q) == 0.0f && m_DestinationPosition.y == q.y;
    if (m_DiveAllowed && direct && dist > CoverDiveNear && dist < CoverDiveFar)
    {
        if (yaw < CoverDiveAngle)
        {
            AIStateSetMode(MODE_DIVE_TO_COVER);
            MoveToDestination(dt);
            return;
        }
        if (yaw < CoverTurnAngle)
        {
            AIStateSetMode(MODE_IDLE);
            RotateToPosition(q, dt);
            return;
        }
    }
    MoveFast();
    MoveToDestination(dt);
}

void CCoverUsingEnemyAI::AdvanceTakeCoverState(float dt)
{
    SetSummarizeString("Taking Cover");
    // A pop-out runs on its own timing and animations, so the steering below must not replace its
    // mode.
    if (CuIsPopOutMode(CurrentModeId()))
        return;
    CAIMarker* marker = CoverObject();
    if (!marker)
    {
        // Only a search that ended with nothing leads to hunting; after a drop the actor waits for
        // the next search. The request is set first so that the search can go on while hunting.
        if (m_SearchResult == SEARCH_NONE)
        {
            m_SearchAgain = 1;
            SetState(STATE_HUNT);
        }
        return;
    }
    const vector3 q    = marker->CoverPosition(this);
    const float   dist = HorizontalDistance(m_Position, q);
    const float   yaw  = std::fabs(YawTo(q));
    // More than 3 units away, any phase falls back to going, even in cover. A fresh start closer
    // than that goes straight to settling: 4 units means going, 2 means settling. An actor already
    // going stays so until it arrives.
    if (m_CoverPhase != PHASE_GOING)
    {
        if (dist > CoverRunBack)
            m_CoverPhase = PHASE_GOING;
        if (m_CoverPhase == PHASE_STARTED)
            m_CoverPhase = PHASE_SETTLING;
    }
    // Wall cover is judged by distance alone, while free-standing cover below also looks at the
    // angle around the marker.
    if (marker->m_CoverType != CAIMarker::COVER_FREESTANDING)
    {
        switch (m_CoverPhase)
        {
        case PHASE_SETTLING:
            if (dist >= CoverWallReach)
            {
                SetDesiredPosition(q);
                MoveFast();
                AttackMoveToDestination(dt);
            }
            else
                m_CoverPhase = PHASE_IN_COVER;
            break;
        case PHASE_IN_COVER:
            // Easing is held back until a mode with the slide flag is running.
            if (InModeWithFlags(MODE_FLAG_COVER_SLIDE))
                BlendToCoverPosition();
            SetCoverIdleMode();
            // Uses the distance measured before the easing above, so being pushed off the wall
            // shows up as settling on the next update.
            if (dist > CoverWallReach)
                m_CoverPhase = PHASE_SETTLING;
            break;
        default:
            if (PauseOnCoverArrival())
                return;
            // Under 0.25 units the actor has arrived, from there to 0.5 it settles, and beyond
            // that it keeps going; 0.4 therefore means settling.
            if (dist < CoverWallReach)
                m_CoverPhase = PHASE_IN_COVER;
            else if (dist < CoverFreeReach)
                m_CoverPhase = PHASE_SETTLING;
            else
                GoToCover(q, dist, yaw, dt);
            break;
        }
        return;
    }
    const float a = std::fabs(marker->WorldYawTo(q) - marker->WorldYawTo(CuRaised(*this)));
    switch (m_CoverPhase)
    {
    case PHASE_SETTLING:
        SetDesiredPosition(q);
        // Both limits must hold: within 0.5 units of the point and under 5 degrees around the
        // marker.
        if (dist < CoverFreeReach && a < CoverFreeSettle)
            m_CoverPhase = PHASE_IN_COVER;
        else
        {
            MoveFast();
            AttackMoveToDestination(dt);
        }
        break;
    case PHASE_IN_COVER:
        AIStateSetMode(GetCoverIdle());
        // Leaving takes more than 15 degrees while entering takes less than 5, so small target
        // movements do not make the actor switch back and forth. At 10 degrees an actor in cover
        // stays put, but a settling one keeps moving.
        if (a > CoverFreeLeave || dist > CoverFreeReach)
            m_CoverPhase = PHASE_SETTLING;
        break;
    default:
        if (PauseOnCoverArrival())
            return;
        if (dist < CoverFreeReach && a < CoverFreeSettle)
            m_CoverPhase = PHASE_IN_COVER;
        else
            GoToCover(q, dist, yaw, dt);
        break;
    }
}

// ---- In cover and the pop-out ---------------------------------------------------------------------------

void CCoverUsingEnemyAI::SetupCoverIdle()
{
    m_CurrentAttack = 1;
    ResetTimeToPopout();
    m_PopoutCount = 0;
}

// Faces the threat and, once the wait is over, decides whether to pop out and how often to fire.
void CCoverUsingEnemyAI::AdvanceCoverIdle(float dt)
{
    HoldPosition();
    CActor*          target = CoverTarget();
    const CAIMarker* marker = CoverObject();
    // This starting value blocks the pop-out, which requires COVER_GOOD, so without a live target
    // or a marker the actor stays hidden.
    int              status = CAIMarker::COVER_STEP_OUT;
    if (target && !target->IsDead())
    {
        TurnToFacePosition(target->m_Position, dt);
        status = marker ? marker->CoverStatus(target) : CAIMarker::COVER_STEP_OUT;
    }
    else if (marker)
        TurnToFacePosition(marker->m_Position + marker->ForwardInWorld() * CoverLookAhead, dt);
    const float inMode = m_pMode ? m_pMode->m_TimeInMode : 0.0f;
    if (inMode <= m_TimeToPopout || status != CAIMarker::COVER_GOOD)
        return;
    // An ordered ShootAt ignores the range limit; otherwise the target must be in sight and closer
    // than m_CoverRange on the ground plane.
    const bool inRange =
        StateId() == STATE_SHOOT_AT || (HasSightTarget() && TargetDistance2DSquared() < m_CoverRange * m_CoverRange);
    // The group action stands last, so it is requested only after the attack token is granted and
    // the marker, weapon and range tests have passed.
    if (!RequestAttackToken(0) || !marker || !(PrimaryWeaponCanFire() && inRange) || !RequestGroupAction(1))
        return;
    // A maximum below the minimum is raised to it, so 3 and 1 become 3 and 3 rather than a
    // reversed range.
    int shots = x_irand(m_MinCoverShots, m_MaxCoverShots < m_MinCoverShots ? m_MinCoverShots : m_MaxCoverShots);
    int n     = 1;
    if (const CAIWeapon* weapon = CurrentWeapon())
        n = x_irand(weapon->m_MinShots,
                    weapon->m_MaxShots < weapon->m_MinShots ? weapon->m_MinShots : weapon->m_MaxShots);
    // The larger draw wins: 2 from the cover settings and 4 from the weapon give 4 shots.
    if (shots < n)
        shots = n;
    if (shots > 127)
        shots = 127; // the count is a signed byte
    m_PopoutShots       = (s8)shots;
    m_PopoutCount       = 0;
    m_ShootingFromCover = 1;
    m_PoppedOut         = 0;
    if (marker->m_StepOutSide == 3)
        SetMode(MODE_COVER_DUCK_UP);
    else
        SetMode(SelectWallCoverOutMode(target));
}

void CCoverUsingEnemyAI::SetupCoverAttack() { CAttackingEnemyAI::SetupAttackMode(); }

// Fires the burst while turning with the target. The shoot mode can end here when the burst
// reports that it is done, or in HandleEndOfAnimation when its animation runs out.
void CCoverUsingEnemyAI::AdvanceCoverAttack(float dt)
{
    HoldPosition();
    CActor* target = CoverTarget();
    if (target)
        TurnToFacePosition(target->m_Position, dt);
    if (!AdvanceAutomaticBurst(ActorAs<CAIWeapon>(m_ModeRightWeapon.get()), ActorAs<CAIWeapon>(m_ModeLeftWeapon.get()),
                               target != nullptr, dt))
        return;
    switch (CurrentModeId())
    {
    case MODE_COVER_DUCK_SHOOT:
    case MODE_COVER_RIGHT_SHOOT:
    case MODE_COVER_LEFT_SHOOT:
        // Post-shoot is the next id: 54 to 55, 59 to 60, 64 to 65.
        SetMode(CurrentModeId() + 1);
        break;
    default:
        SetMode(MODE_IDLE);
        Idle();
        break;
    }
}

void CCoverUsingEnemyAI::ExitCoverAttack() { CAttackingEnemyAI::ExitAttackMode(); }

// Keeps the actor exposed for m_PostShotDelay seconds, then starts the way back, again the next
// id: 55 to 56, 60 to 61, 65 to 66.
void CCoverUsingEnemyAI::AdvanceCoverPostShoot(float dt)
{
    HoldPosition();
    if (CActor* target = CoverTarget())
        TurnToFacePosition(target->m_Position, dt);
    if (!m_pMode || m_pMode->m_TimeInMode <= m_PostShotDelay)
        return;
    const int mode = CurrentModeId();
    if (mode == MODE_COVER_DUCK_POST_SHOOT || mode == MODE_COVER_RIGHT_POST_SHOOT || mode == MODE_COVER_LEFT_POST_SHOOT)
        SetMode(mode + 1);
}

// Drives the pop-out from one animation to the next. The mode is split into the first id of its
// block and a step from 0 to 4, so mode 64 becomes 62 and step 2.
void CCoverUsingEnemyAI::HandleEndOfAnimation()
{
    const int mode = CurrentModeId();
    // The duck, left and right sequences share their order: idle, out, shoot, post-shoot, back.
    int first = 0;
    if (mode >= MODE_COVER_DUCK_IDLE && mode <= MODE_COVER_DUCK_DOWN)
        first = MODE_COVER_DUCK_IDLE;
    else if (mode >= MODE_COVER_LEFT_IDLE && mode <= MODE_COVER_LEFT_RETURN)
        first = MODE_COVER_LEFT_IDLE;
    else if (mode >= MODE_COVER_RIGHT_IDLE && mode <= MODE_COVER_RIGHT_RETURN)
        first = MODE_COVER_RIGHT_IDLE;
    const int step = mode - first;
    // The post-shot waits end on time, not with their animations.
    if (first == 0 || step == 3)
    {
        CAttackingEnemyAI::HandleEndOfAnimation();
        return;
    }
    // Calls the actor's own handler directly, passing over the enemy classes between, because the
    // next mode is chosen below.
    CActor::HandleEndOfAnimation();
    switch (step)
    {
    case 0:
        // The idle repeats until AdvanceCoverIdle starts a pop-out.
        PlayAnyModeAnimation();
        break;
    case 1:
        // The count is still 0 after a normal step out, so this goes on to shoot.
        SetMode(m_PopoutCount <= m_PopoutShots ? first + 2 : first + 4);
        break;
    case 2:
    {
        // Counts finished shoot animations. With 3 shots the first two replay and the third moves
        // on to post-shoot. Empty ammunition, a lost target or one more than 60 degrees off the
        // facing ends the series early.
        ++m_PopoutCount;
        CActor* target = SightTarget();
        if (m_PopoutCount < m_PopoutShots && PrimaryWeaponHasAmmo() && target &&
            std::fabs(x_ModAngle2(YawToObject(target))) <= CoverRepeatAngle)
        {
            PlayAnyModeAnimation();
            break;
        }
        m_PopoutCount = m_PopoutShots;
        SetMode(first + 3);
        // Gives back the attack token that AdvanceCoverIdle asked for.
        ReleaseAttackToken();
        break;
    }
    default:
        // The way back is done, so the block starts over at its idle.
        SetMode(first);
        break;
    }
}

// ---- PatrolFromCover, Threatened and ShootAt -----------------------------------------------------------

void CCoverUsingEnemyAI::SetupPatrolFromCoverState()
{
    ReleaseAttackToken();
    // Makes this the state SelectTask returns to when a later fight ends.
    SetReturnState(STATE_PATROL_FROM_COVER);
    m_WantsCover = 1;
}

// A simpler approach than TakeCover, without phases: within 1.5 units, measured from the raised
// position, the actor goes idle in cover, and otherwise it runs there.
void CCoverUsingEnemyAI::AdvancePatrolFromCoverState(float dt)
{
    SetSummarizeString("Patrolling from cover");
    if (CAIMarker* marker = CoverObject())
    {
        const vector3 q = marker->CoverPosition(this);
        SetDesiredPosition(q);
        if ((CuRaised(*this) - q).Length() < CoverNear)
        {
            if (InModeWithFlags(MODE_FLAG_COVER_SLIDE))
                BlendToCoverPosition();
            SetCoverIdleMode();
        }
        else
        {
            MoveFast();
            MoveToDestination(dt);
        }
        return;
    }
    // Reached only without a marker; hunting starts once a search has come back empty.
    if (m_SearchResult == SEARCH_NONE)
    {
        m_SearchAgain = 1;
        SetState(STATE_HUNT);
    }
}

void CCoverUsingEnemyAI::ExitPatrolFromCoverState()
{
    m_WantsCover = 0;
    SetCoverObject(nullptr);
}

void CCoverUsingEnemyAI::SetupThreatenedState()
{
    CAttackingEnemyAI::SetupThreatenedState();
    m_WantsCover = 1;
}

// Once FindClosestCover has a marker the actor moves to PatrolFromCover, where the same search
// keeps that marker instead of choosing again.
void CCoverUsingEnemyAI::AdvanceThreatenedState(float dt)
{
    if (CoverObject())
    {
        SetState(STATE_PATROL_FROM_COVER);
        return;
    }
    CAttackingEnemyAI::AdvanceThreatenedState(dt);
}

// Cover is optional for this state. When it is used, the request is made before the base setup,
// and FindCover then works against the ordered target.
void CCoverUsingEnemyAI::SetupShootAtState()
{
    if (m_ShootAtCover)
    {
        m_WantsCover  = 1;
        m_SearchAgain = 1;
    }
    CAttackingEnemyAI::SetupShootAtState();
}

void CCoverUsingEnemyAI::AdvanceShootAtState(float dt)
{
    if (!m_ShootAtCover)
    {
        CAttackingEnemyAI::AdvanceShootAtState(dt);
        return;
    }
    SetSummarizeString("Shooting at actor");
    const int mode = CurrentModeId();
    // While the actor steps out to the side, moving it back to the cover point would undo the
    // step.
    if (mode == MODE_COVER_LEFT_OUT || mode == MODE_COVER_RIGHT_OUT)
        return;
    CAIMarker* marker = CoverObject();
    if (!marker)
    {
        m_SearchAgain = 1;
        return;
    }
    const vector3 q = marker->CoverPosition(this);
    SetDesiredPosition(q);
    if ((CuRaised(*this) - q).Length() < CoverNear)
    {
        // Eases in any mode here, without the slide test used by TakeCover and PatrolFromCover.
        BlendToCoverPosition();
        SetCoverIdleMode();
    }
    else
    {
        MoveFast();
        AttackMoveToDestination(dt);
    }
}

void CCoverUsingEnemyAI::ExitShootAtState()
{
    // m_ShootAtCover must keep its value for as long as the state lasts: if it were cleared before
    // the exit, the marker would stay owned and cover would stay wanted.
    if (m_ShootAtCover)
    {
        m_WantsCover = 0;
        SetCoverObject(nullptr);
    }
    CAttackingEnemyAI::ExitShootAtState();
}
