/*
 * Gives an enemy its senses and its idle behaviour. Detection gathers candidates in sight,
 * ray-tests them one per call, and selection then takes the nearest visible one as the current
 * target; later vision checks on that target drive a lost-sight timer. Sounds, damage and notices
 * from other enemies lead instead to a threatened position, which the Threatened state turns
 * towards and which is passed on to enemies nearby. The position must be stored before the threat
 * is raised or passed on, since both read it from the member. Patrol and Guard share one routine
 * that follows a path or walks home.
 */
#include "ai/TargettingEnemyAI.h"

#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "ai/AIGroupController.h"
#include "ai/AITarget.h"
#include "ai/PlayerAIServices.h"
#include "base/math/HorizontalDistance.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "particles/Particle.h"
#include "render/DebugPrimitives.h"
#include "rules/ActorAs.h"
#include "world/NavData.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define SIGHT_ROW(tag, type, field)                                                                                    \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CTargettingEnemyAI, field)), nullptr                                        \
    }
// For angles: the file gives degrees and the conversion entry turns them into radians, so 90 is
// stored as about 1.571. Code that reads these fields must not convert again.
#define SIGHT_DEGREES_ROW(tag, field)                                                                                  \
    {                                                                                                                  \
        tag, CProperty::TYPE_FLOAT, int(offsetof(CTargettingEnemyAI, field)), &g_PropertyDegreesToRadians              \
    }
const CProperty CTargettingEnemyAI::MemberProperties[] = {
    SIGHT_ROW("IGNP", TYPE_BOOL8, m_IgnoresPlayer),
    SIGHT_ROW("CONE", TYPE_BOOL8, m_UseCone),
    SIGHT_ROW("CVUn", TYPE_BOOL8, m_ConeUnlessAlerted),
    SIGHT_ROW("SGTR", TYPE_FLOAT, m_SightRange),
    SIGHT_ROW("SNDR", TYPE_FLOAT, m_SoundRange),
    SIGHT_ROW("ReSd", TYPE_BOOL8, m_ReactsToSounds),
    SIGHT_ROW("DamD", TYPE_FLOAT, m_DamageDistance),
    SIGHT_DEGREES_ROW("SXZA", m_ConeWidth),
    SIGHT_DEGREES_ROW("SYA", m_ConeHeight),
    SIGHT_ROW("RegT", TYPE_BOOL8, m_KeepTargetsInLeash),
    SIGHT_ROW("Only", TYPE_BOOL8, m_OnlyPlayers),
    SIGHT_ROW("HPlT", TYPE_BOOL8, m_AlwaysDetectPlayer),
    SIGHT_ROW("LSTi", TYPE_FLOAT, m_LostSightTime),
    SIGHT_ROW("LSTC", TYPE_FLOAT, m_LostSightTimeHugger),
    SIGHT_ROW("INRd", TYPE_FLOAT, m_NotifyRadius),
    SIGHT_ROW("SNRd", TYPE_FLOAT, m_PassOnRadius),
    SIGHT_ROW("NoOt", TYPE_BOOL8, m_NotifiesOthers),
    SIGHT_ROW("ReNo", TYPE_BOOL8, m_ReceivesNotices),
    {nullptr, 0, 0, nullptr},
};
#undef SIGHT_DEGREES_ROW
#undef SIGHT_ROW
#pragma GCC diagnostic pop

namespace
{
// An unchecked cast. It holds because the thunks and tasks that use it are hooked up through this
// class's own state table, so the actor must be a CTargettingEnemyAI or derived from it.
CTargettingEnemyAI& Targetting(CActor& actor) { return static_cast<CTargettingEnemyAI&>(actor); }

// Squared distances: a quiet sound carries 5 units, a medium one 10, a loud one 20.
const float QUIET_SOUND_RADIUS  = 25.0f;
const float MEDIUM_SOUND_RADIUS = 100.0f;
const float LOUD_SOUND_RADIUS   = 400.0f;

// Units from home within which an enemy without a path stands still; without this slack it would
// keep correcting small offsets.
const float kHomeSlack         = 3.0f;
const float kAwayStep          = 5.0f;
const float kDebugDiscRaise    = 1.3f;
// A bit per damage kind, 4, 9 and 10, giving 16 + 512 + 1024 = 0x610. HandleDamage tests it by
// shifting 1 by the damage kind.
const int   kPlayerDamageKinds = (1 << 4) | (1 << 9) | (1 << 10);

bool IsPlayerKind(const CActor* actor) { return actor && (actor->m_TypeFlags & PlayerAIServices::PLAYER_KIND_FLAG); }

// A null level matches every actor, so a caller without a level reaches the listeners of all of
// them.
bool SameLevel(const CActor& actor, const CLevel* level) { return !level || actor.m_pLevel == level; }

void SetupPatrolThunk(CActor& a) { Targetting(a).SetupPatrolState(); }
void AdvancePatrolThunk(CActor& a, float dt) { Targetting(a).AdvancePatrolState(dt); }
void ExitPatrolThunk(CActor& a) { Targetting(a).ExitPatrolState(); }
void SetupHoldThunk(CActor& a) { Targetting(a).SetupHoldPositionState(); }
void AdvanceHoldThunk(CActor& a, float dt) { Targetting(a).AdvanceHoldPositionState(dt); }
void ExitHoldThunk(CActor& a) { Targetting(a).ExitHoldPositionState(); }
void SetupTargettingGotoThunk(CActor& a) { Targetting(a).SetupGotoState(); }
void AdvanceTargettingGotoThunk(CActor& a, float dt) { Targetting(a).AdvanceGotoState(dt); }
void ExitTargettingGotoThunk(CActor& a) { Targetting(a).ExitGotoState(); }
void SetupThreatenedThunk(CActor& a) { Targetting(a).SetupThreatenedState(); }
void AdvanceThreatenedThunk(CActor& a, float dt) { Targetting(a).AdvanceThreatenedState(dt); }
void ExitThreatenedThunk(CActor& a) { Targetting(a).ExitThreatenedState(); }
void SetupGuardThunk(CActor& a) { Targetting(a).SetupGuardState(); }
void AdvanceGuardThunk(CActor& a, float dt) { Targetting(a).AdvanceGuardState(dt); }
void ExitGuardThunk(CActor& a) { Targetting(a).ExitGuardState(); }

// The order matters: selection reads the list that detection has filled. Both hand back 1 when
// they are done, and detection hands back 0 while it has candidates left to test.
const ModeTaskFunction TargettingLookTasks[]  = {&CBaseAI::TaskPathfind, &CTargettingEnemyAI::TaskDetectTargets,
                                                 &CTargettingEnemyAI::TaskSelectTarget, &CBaseEnemyAI::TaskSelectTask,
                                                 nullptr};
// Leaves out detection and selection, so an enemy in the Guard state does not pick up a target
// through its own tasks; sounds, damage and notices still reach it.
const ModeTaskFunction TargettingGuardTasks[] = {&CBaseAI::TaskPathfind, &CBaseEnemyAI::TaskSelectTask, nullptr};
} // namespace

// The flag on HoldPosition and Goto makes AcquiredNewThreat leave those states alone, so a noise
// cannot pull an enemy off its post or its way. The all-null row ends the table.
const CActorModeInfo CTargettingEnemyAI::m_StateTable[] = {
    {STATE_PATROL, "Patrol", &SetupPatrolThunk, &AdvancePatrolThunk, &ExitPatrolThunk, 0, 0, TargettingLookTasks},
    {STATE_HOLD_POSITION, "HoldPosition", &SetupHoldThunk, &AdvanceHoldThunk, &ExitHoldThunk, 0,
     STATE_FLAG_UNINTERRUPTED, TargettingLookTasks},
    {STATE_GOTO, "Goto", &SetupTargettingGotoThunk, &AdvanceTargettingGotoThunk, &ExitTargettingGotoThunk, 0,
     STATE_FLAG_UNINTERRUPTED, TargettingLookTasks},
    {STATE_THREATENED, "Threatened", &SetupThreatenedThunk, &AdvanceThreatenedThunk, &ExitThreatenedThunk, 0, 0,
     TargettingLookTasks},
    {STATE_GUARD, "Guard", &SetupGuardThunk, &AdvanceGuardThunk, &ExitGuardThunk, 0, 0, TargettingGuardTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// Links to the hostage layer's states, so that this table needs to list just the states defined or
// replaced here.
const CActorModeHierarchy CTargettingEnemyAI::m_StateHierarchy{m_StateTable, &CHostageAI::m_StateHierarchy};

// ---- Construction -------------------------------------------------------------------------

CTargettingEnemyAI::CTargettingEnemyAI()
{
    Init();
    AddAITimer(&m_LostSightTimer);
    AddAITimer(&m_VisionCheckTimer);
}

CTargettingEnemyAI::~CTargettingEnemyAI() {}

// Defaults that hold until the level's properties overwrite them. The two lost-sight times are 3 s
// normally and 6 s for a player hugging a wall; the cone is 90 degrees wide and 45 high, as full
// angles, not half ones.
void CTargettingEnemyAI::Init()
{
    m_LostSightTimer.SetType(CAITimer::COUNT_UP);
    m_VisionCheckTimer.SetType(CAITimer::COUNT_DOWN);
    m_LostSightTime       = 3.0f;
    m_LostSightTimeHugger = 6.0f;
    // The limit in force, as opposed to the configured times: VisionCheck sets it again each time
    // it starts the timer, so a parsed m_LostSightTime takes effect there.
    m_LostSightLimit      = m_LostSightTime;
    m_DamageDistance      = 20.0f;
    m_NotifyRadius        = 15.0f;
    m_PassOnRadius        = 5.0f;
    m_ReturnState         = STATE_PATROL;
    m_ConeWidth           = X_HALF_PI;
    m_ConeHeight          = X_PI / 4.0f;
    m_ReactsToSounds      = 1;
    m_ConeUnlessAlerted   = 0;
    m_OnlyPlayers         = 1;
    m_ReceivesNotices     = 1;
    m_NotifiesOthers      = 1;
    m_NotifiedThisFrame   = 0;
}

const CActorModeInfo*      CTargettingEnemyAI::StateTable() const { return m_StateTable; }
const CActorModeHierarchy* CTargettingEnemyAI::StateHierarchy() const { return &m_StateHierarchy; }

// This layer's tags are tried first and the rest go up the chain, so a tag repeated here would
// hide the one of a base class.
bool CTargettingEnemyAI::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    return CHostageAI::ParseProperty(parser);
}

void CTargettingEnemyAI::Setup()
{
    CHostageAI::Setup();
    // Sight is switched on once the base set-up is done; while this is 0, CanSeeObject refuses
    // every actor.
    m_CanSee = 1;
}

void CTargettingEnemyAI::Begin() { CHostageAI::Begin(); }
void CTargettingEnemyAI::Reset() { CHostageAI::Reset(); }
void CTargettingEnemyAI::DoInfrequentUpdate(float dt) { CHostageAI::DoInfrequentUpdate(dt); }

void CTargettingEnemyAI::Update(float dt)
{
    CHostageAI::Update(dt);
    // Cleared after the base update, so an enemy takes at most one notice between two of its
    // updates. NotifyOthersOfThreat relies on this flag to come to an end.
    m_NotifiedThisFrame = 0;
}

// Sound messages stop here and are reported as handled even without data or when the sound is too
// far off to hear. Everything else goes to the base class.
int CTargettingEnemyAI::HandleMessage(CActor* from, int message, const void* a, const void* b)
{
    if (message != MESSAGE_AI_SOUND)
        return CHostageAI::HandleMessage(from, message, a, b);
    if (a)
    {
        const SoundMessageData data = *static_cast<const SoundMessageData*>(a);
        OnSoundMade(from, data);
    }
    return MESSAGE_SOUND_HANDLED;
}

// ---- The sight target ------------------------------------------------------------------------

void CTargettingEnemyAI::SetSightTarget(CActor* target) { m_CurrentTarget = target; }

// Null is ignored, so this cannot clear a target; SetSightTarget(nullptr) does that. Unlike the
// plain setter it also raises the cause and warns the others.
void CTargettingEnemyAI::AssignTarget(CActor* target)
{
    if (!target)
        return;
    SetSightTarget(target);
    AcquiredNewTarget();
}

void CTargettingEnemyAI::SetThreatenedPosition(const vector3& p) { m_ThreatenedPosition = p; }

// Returns 0 without a target, which reads the same as standing on top of it, so callers need
// HasSightTarget first. AI targets go through the AI-to-AI measure, other actors through the plain
// horizontal distance.
float CTargettingEnemyAI::TargetDistance2D() const
{
    const CActor* target = m_CurrentTarget.get();
    if (!target)
        return 0.0f;
    if (const CBaseAI* ai = ActorAs<CBaseAI>(target))
        return Distance2DBetweenAI(*ai);
    return x_sqrt(HorizontalDistanceSquared(m_Position, target->m_Position));
}

float CTargettingEnemyAI::TargetDistance2DSquared() const
{
    const CActor* target = m_CurrentTarget.get();
    if (!target)
        return 0.0f;
    if (const CBaseAI* ai = ActorAs<CBaseAI>(target))
        return Distance2DSquaredBetweenAI(*ai);
    return HorizontalDistanceSquared(m_Position, target->m_Position);
}

// Needs a running timer: it starts at the first failed vision check, and a target in view has it
// reset. With the default limit, a target unseen for 2.9 s still counts as in sight and one unseen
// for 3.1 s does not.
bool CTargettingEnemyAI::HasLostSightOfTarget()
{
    return HasSightTarget() && m_LostSightTimer.m_State == CAITimer::RUNNING &&
           m_LostSightTimer.TimeElapsed() > m_LostSightLimit;
}

void CTargettingEnemyAI::AcquiredNewTarget()
{
    HandleCause(CAUSE_TARGET_ACQUIRED, this, nullptr);
    // Read after the cause has been raised, because the response to it may have changed or cleared
    // the target.
    const CActor* target = m_CurrentTarget.get();
    if (target && m_NotifiesOthers)
    {
        m_ThreatenedPosition = target->m_Position;
        NotifyOthersOfThreat(m_NotifyRadius);
    }
}

// Callers set m_ThreatenedPosition first, since the Threatened state turns towards it. In an
// uninterrupted state neither the alert level nor the state changes, though callers may still warn
// others.
void CTargettingEnemyAI::AcquiredNewThreat()
{
    if (HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED))
        return;
    SetAlertLevel(eAlertLevel(ALERT_THREATENED));
    SetState(STATE_THREATENED);
}

// Rechecks the current target at most once per kVisionCheckInterval. A sighting stores the
// position and resets the lost-sight timer; the first miss starts it with the normal limit, and
// later misses leave it running. Returns 1 on every path, also without a target.
int CTargettingEnemyAI::VisionCheck()
{
    if (m_VisionCheckTimer.m_State == CAITimer::RUNNING)
        return 1;
    m_VisionCheckTimer.SetTimer(kVisionCheckInterval);
    CActor* target = m_CurrentTarget.get();
    if (!target)
        return 1;
    m_VisionTarget = target;
    CBaseAI::VisionCheck();
    if (m_TargetVisible)
    {
        m_LastSeenPosition = target->m_Position;
        m_LostSightTimer.Reset();
    }
    else if (m_LostSightTimer.m_State != CAITimer::RUNNING)
    {
        m_LostSightTimer.Start();
        m_LostSightLimit = m_LostSightTime;
    }
    else if (m_LostSightTime < m_LostSightTimeHugger && IsPlayerKind(target) &&
             PlayerAIServices::PlayerState(target) == PlayerAIServices::PLAYER_STATE_WALLHUG)
        m_LostSightLimit = m_LostSightTimeHugger;
    return 1;
}

// ---- Sight and detection ---------------------------------------------------------------------

bool CTargettingEnemyAI::CanSeeObject(const CActor* actor)
{
    if (!m_CanSee || !actor)
        return false;
    const bool  alerted = m_AlertLevel > 0;
    const float range   = alerted ? 2.0f * m_SightRange : m_SightRange;
    if (m_UseCone && !(m_ConeUnlessAlerted && alerted))
        return CBaseAI::CanSeeObject(actor, range, m_ConeWidth, m_ConeHeight);
    return (actor->m_Position - m_Position).LengthSquared() < range * range;
}

int CTargettingEnemyAI::TaskDetectTargets(CActor& actor) { return Targetting(actor).DetectTargets(); }
int CTargettingEnemyAI::TaskSelectTarget(CActor& actor) { return Targetting(actor).SelectTarget(); }

// Spreads the costly vision checks over several calls: phase 0 gathers the candidates and phase 1
// tests one per call. With three candidates the first call gathers, the second and third return 0,
// and the fourth tests the last one and returns 1.
int CTargettingEnemyAI::DetectTargets()
{
    if (m_IgnoresPlayer || m_GlobalIgnoresPlayer || (m_OnlyPlayers && HasSightTarget()))
    {
        // Emptied so that selection cannot act on old candidates. The phase is left as it is; if
        // it was 1, the empty-list test further down brings it back to 0.
        m_DetectedTargets.clear();
        return 1;
    }
    if (m_DetectionPhase == 0)
    {
        m_DetectedTargets.clear();
        const CLevel* level = m_pLevel;
        // Both sides must agree: this enemy must be able to target the other, and the other must
        // allow it. Hidden and dead ones are out, and so is this enemy itself, which is on the
        // same global list.
        auto          worth = [this](CBaseAI& other) {
            return &other != this && !other.IsHidden() && CanTarget(other) && other.CanBeTargettedBy(*this) &&
                   !other.IsDead();
        };
        if (!m_OnlyPlayers)
        {
            for (CBaseEnemyAI* e = CInlineGlobalLister<CBaseEnemyAI>::Front(); e;
                 e               = e->CInlineGlobalLister<CBaseEnemyAI>::NextListed())
                if (SameLevel(*e, level) && worth(*e) && CanSeeObject(e))
                    m_DetectedTargets.push_back({e, true});
            if (m_AIType == 1 || m_AIType == 3)
                for (CAITarget* t = CInlineGlobalLister<CAITarget>::Front(); t;
                     t            = t->CInlineGlobalLister<CAITarget>::NextListed())
                    if (SameLevel(*t, level) && worth(*t) && CanSeeObject(t))
                        m_DetectedTargets.push_back({t, true});
        }
        for (CBaseAI* p = PlayerAIServices::FirstPlayer(level); p; p = PlayerAIServices::NextPlayer(p, level))
        {
            if (!worth(*p))
                continue;
            if (CanSeeObject(p))
                m_DetectedTargets.push_back({p, true});
            else if (m_AlwaysDetectPlayer)
                m_DetectedTargets.push_back({p, false});
        }
        if (m_DetectedTargets.empty())
            return 1;
        m_DetectionPhase  = 1;
        m_DetectionCursor = 0;
        return 0;
    }
    if (m_DetectionPhase != 1)
    {
        m_DetectionPhase = 0;
        return 1;
    }
    if (m_DetectedTargets.empty())
    {
        m_DetectionPhase = 0;
        return 1;
    }
    if (size_t(m_DetectionCursor) < m_DetectedTargets.size())
    {
        DetectedTarget& candidate = m_DetectedTargets[size_t(m_DetectionCursor)];
        // Candidates wait across calls, so one may be gone by its turn; the cursor still moves
        // past it.
        if (CActor* actor = candidate.m_Target.get())
        {
            // The base check writes its answer to m_TargetVisible, which belongs to the current
            // target. The old value is kept and put back, so testing a candidate does not disturb
            // what is known of that target.
            const u8 remembered = m_TargetVisible;
            m_VisionTarget      = actor;
            CBaseAI::VisionCheck();
            candidate.m_Visible = m_TargetVisible != 0;
            m_TargetVisible     = remembered;
            if (IsPlayerKind(actor) && m_AlwaysDetectPlayer)
            {
                candidate.m_Visible  = true;
                m_SavedTargetVisible = m_TargetVisible;
            }
        }
    }
    ++m_DetectionCursor;
    if (size_t(m_DetectionCursor) < m_DetectedTargets.size())
        return 0;
    m_DetectionPhase = 0;
    return 1;
}

// Takes the nearest visible candidate by squared distance. Without one, the current target stays
// as it is, so losing sight is left to the timer.
int CTargettingEnemyAI::SelectTarget()
{
    const CActor* held = m_CurrentTarget.get();
    // Done before the checks below: with m_OnlyPlayers, a dead target still held would block the
    // search for a new one.
    if (held && held->IsDead())
        SetSightTarget(nullptr);
    if (m_IgnoresPlayer || m_GlobalIgnoresPlayer || (m_OnlyPlayers && HasSightTarget()))
        return 1;
    CActor* best     = nullptr;
    float   bestDist = kNoCandidateDistance;
    for (const DetectedTarget& candidate : m_DetectedTargets)
    {
        CActor* actor = candidate.m_Target.get();
        if (!actor || !candidate.m_Visible)
            continue;
        const float d2 = (actor->m_Position - m_Position).LengthSquared();
        if (d2 < bestDist)
        {
            best     = actor;
            bestDist = d2;
        }
    }
    if (!best)
        return 1;
    // The leash is tested for the nearest candidate alone. If that one is outside, the current
    // target is dropped too and no other candidate is tried.
    if (HasLeash() && IsOutsideLeashRange(*best) && m_KeepTargetsInLeash)
    {
        SetSightTarget(nullptr);
        return 1;
    }
    // Compared before the target is overwritten, so the cause, the warning to others and the group
    // alert go out once per new target and not on every selection.
    const bool changed = m_CurrentTarget.get() != best;
    SetSightTarget(best);
    if (changed)
    {
        AcquiredNewTarget();
        if (CAIGroupController* group = GroupController())
            group->AlertGroupToNewTarget(best);
    }
    m_TargetVisible = m_AlwaysDetectPlayer ? m_SavedTargetVisible : 1;
    if (m_AlertLevel < ALERT_FULL)
        SetAlertLevel(ALERT_FULL);
    return 1;
}

// ---- Hearing ----------------------------------------------------------------------------------

CTargettingEnemyAI::eSoundType CTargettingEnemyAI::SoundTypeFromLevel(int level)
{
    return level >= SOUND_NONE && level <= SOUND_LOUD ? eSoundType(level) : SOUND_LOUD;
}

// Reaches each listener directly, without the message queue; a null level means listeners of all
// levels. Hidden and dead enemies do not hear it.
void CTargettingEnemyAI::MakeAISound(CLevel* level, vector3 position, eSoundType type, const CActor* source)
{
    const SoundMessageData data{type, position};
    // The next one is taken first: a cause raised on a listener may end it.
    CTargettingEnemyAI* next = nullptr;
    for (CTargettingEnemyAI* e = Front(); e; e = next)
    {
        next = e->NextListed();
        if (SameLevel(*e, level) && !e->IsHidden() && !e->IsDead())
            e->OnSoundMade(source, data);
    }
}

// Returns true whether or not the sound was heard, so the result says nothing about a reaction.
bool CTargettingEnemyAI::OnSoundMade(const CActor* source, const SoundMessageData& data)
{
    if (CanDetectSound(data.m_Position, data.m_Type))
        RespondToSound(source, data);
    return true;
}

// Straight-line distance, height included, against the squared radii. A sound 7 units away gives
// 49: too far for a quiet one (25), near enough for a medium one (100).
bool CTargettingEnemyAI::CanDetectSound(const vector3& p, eSoundType type)
{
    if (!m_ReactsToSounds)
        return false;
    const float d2 = (p - m_Position).LengthSquared();
    switch (type)
    {
    case SOUND_QUIET:
        return d2 < QUIET_SOUND_RADIUS;
    case SOUND_MEDIUM:
        return d2 < MEDIUM_SOUND_RADIUS;
    case SOUND_LOUD:
        return d2 < LOUD_SOUND_RADIUS;
    default:
        return false;
    }
}

// An enemy that has a target ignores sounds, as it does its own. The first player's position is
// preferred to the place of the sound, which serves when there is no player.
void CTargettingEnemyAI::RespondToSound(const CActor* source, const SoundMessageData& data)
{
    if (source == this || HasSightTarget() || m_IgnoresPlayer || m_GlobalIgnoresPlayer)
        return;
    const CActor* player = m_pLevel ? m_pLevel->Player(0) : nullptr;
    m_ThreatenedPosition = player ? player->m_Position : data.m_Position;
    AcquiredNewThreat();
    if (m_NotifiesOthers)
        NotifyOthersOfThreat(m_NotifyRadius);
}

// ---- Threats ------------------------------------------------------------------------------------

void CTargettingEnemyAI::NotifyOthersOfThreat(float radius)
{
    const float         r2   = radius * radius;
    CTargettingEnemyAI* next = nullptr;
    for (CTargettingEnemyAI* e = Front(); e; e = next)
    {
        next = e->NextListed();
        if (e == this || !SameLevel(*e, m_pLevel) || e->IsHidden() || !e->m_ReceivesNotices || e->m_NotifiedThisFrame)
            continue;
        if (Distance2DSquaredBetweenAI(*e) < r2)
            e->HandleNotificationOfThreat(m_ThreatenedPosition);
    }
}

void CTargettingEnemyAI::HandleNotificationOfThreat(vector3 position)
{
    // Set before anything else, even when the notice is then ignored, because passing it on below
    // can lead back to this enemy.
    m_NotifiedThisFrame = 1;
    if (HasSightTarget() || m_IgnoresPlayer || m_GlobalIgnoresPlayer)
        return;
    m_ThreatenedPosition = position;
    // An enemy already threatened just turns to the newer position; it neither passes the notice
    // on nor raises the cause again.
    if (StateId() == STATE_THREATENED)
        return;
    AcquiredNewThreat();
    if (m_NotifiesOthers)
        NotifyOthersOfThreat(m_PassOnRadius);
    HandleCause(CAUSE_NOTIFIED_OF_THREAT, this, nullptr);
}

// Lets an enemy without a target react to being hit by a player. The base class applies the damage
// first, and the target is looked at afterwards because that may have changed it.
void CTargettingEnemyAI::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    CHostageAI::HandleDamage(info, raiseCauses);
    if (HasSightTarget())
        return;
    const bool playerShot = info.m_pSourceParticle && (info.m_pSourceParticle->m_GameSpecificData & 1);
    // The range test on the kind comes first because shifting by a negative number or by 32 and
    // more is undefined.
    const bool playerBlow = info.m_Kind >= 0 && info.m_Kind < 32 && (kPlayerDamageKinds & (1 << info.m_Kind)) &&
                            IsPlayerKind(info.m_pSourceActor);
    if (!playerShot && !playerBlow)
        return;
    if (m_IgnoresPlayer || m_GlobalIgnoresPlayer)
        return;
    if (CActor* player = m_pLevel ? m_pLevel->Player(0) : nullptr)
    {
        // A player closer than m_DamageDistance, 20 by default and so 400 squared, becomes the
        // target at once. From further off the hit just gives a threatened position, and the
        // others are warned.
        if (HorizontalDistanceSquared(m_Position, player->m_Position) < m_DamageDistance * m_DamageDistance)
            SetSightTarget(player);
        else
        {
            m_ThreatenedPosition = player->m_Position;
            AcquiredNewThreat();
            if (m_NotifiesOthers)
                NotifyOthersOfThreat(m_NotifyRadius);
        }
    }
    HandleCause(CAUSE_SPOTTED_BY_DAMAGE, this, nullptr);
}

// ---- Getting away ------------------------------------------------------------------------------------

vector3 CTargettingEnemyAI::FindPositionAwayFromTarget() const
{
    const CActor* target = m_CurrentTarget.get();
    if (!target)
        return m_Position;
    const vector3 goal = target->m_Position;
    if (const CNavData* nav = NavData())
    {
        const CNavNode* start = m_pClosestNode ? m_pClosestNode : nav->GetClosestNode(m_Position);
        if (start)
        {
            const CNavNode* best      = start;
            float           bestScore = (start->m_Position - goal).LengthSquared();
            for (int i = 0; i < start->m_LinkCount && i < CNavNode::MAX_LINKS; ++i)
            {
                const CNavLink* link = nav->LinkAt(start->m_Links[i]);
                if (!link || (link->m_Type != 0 && link->m_Type != 5))
                    continue;
                const CNavNode* a     = nav->StartOf(*link);
                // A link can be stored with this node at either end, so the far end is whichever
                // one is not the start.
                const CNavNode* other = a == start ? nav->EndOf(*link) : a;
                if (!other || (HasLeash() && IsOutsideLeashRange(other->m_Position)))
                    continue;
                const float fromSelf   = (other->m_Position - m_Position).LengthSquared();
                const float fromTarget = (other->m_Position - goal).LengthSquared();
                if (fromSelf <= fromTarget && fromTarget > bestScore)
                {
                    best      = other;
                    bestScore = fromTarget;
                }
            }
            return best->m_Position;
        }
    }
    // Without a usable node: 5 units straight away from the target, level with the ground. From x
    // = 3 with the target at x = 0 the length is 3, the scale 5/3, and the result x = 8. Equal
    // horizontal positions give no direction and would divide by zero, so the base point is
    // returned.
    vector3       away(m_Position.x - goal.x, 0.0f, m_Position.z - goal.z);
    const float   length = away.Length();
    const vector3 base(m_Position.x, m_Position.y + m_RenderOffset, m_Position.z);
    if (length <= 0.0f)
        return base;
    return base + away * (kAwayStep / length);
}

// ---- The idle states ------------------------------------------------------------------------------------

void CTargettingEnemyAI::SetupPatrolState()
{
    m_ReturnState      = STATE_PATROL;
    m_PathPointReached = 0;
    if (!IsDead())
        SetMode(MODE_IDLE);
}

namespace
{
// Patrol and Guard: the path when there is one, else home.
void WalkRoundOrHome(CTargettingEnemyAI& e, float dt, const char* onPath, const char* onSpot)
{
    const CActorPath* path = CActorPath::Find(e);
    if (path && path->m_pPath)
    {
        e.SetSummarizeString(onPath);
        e.FollowPath(dt);
        return;
    }
    e.SetSummarizeString(onSpot);
    // Without a leash there is no distance to bring it back over, so the enemy idles where it
    // stands.
    if (!e.HasLeash() || e.LeashDistance() <= kHomeSlack)
    {
        e.Idle();
        return;
    }
    e.SetDesiredPosition(e.m_HomePosition);
    e.MoveFast();
    e.MoveToDestination(dt);
}
} // namespace

void CTargettingEnemyAI::AdvancePatrolState(float dt)
{
    WalkRoundOrHome(*this, dt, "Patrolling Path", "Patrolling spot");
}

// Turns to the target while it is visible but does not move; once out of view, the last facing is
// kept.
void CTargettingEnemyAI::AdvanceHoldPositionState(float dt)
{
    if (const CActor* target = m_CurrentTarget.get())
        if (m_TargetVisible)
            RotateToPosition(target->m_Position, dt);
    SetSummarizeString("Holding Position");
}

void CTargettingEnemyAI::AdvanceThreatenedState(float dt)
{
    SetSummarizeString("Threatened");
    RotateToPosition(m_ThreatenedPosition, dt);
}

// With m_HeldAsHostage set, guarding gives way to a threat placed just behind this enemy, so that
// it turns round. At yaw 0 it faces (0, 0, -1) and the point lies at (0, 0, 1) from it.
void CTargettingEnemyAI::SetupGuardState()
{
    if (m_HeldAsHostage)
    {
        radian3 angles;
        GetRotations(&angles);
        // One unit behind: a yaw y faces (-sin y, 0, -cos y).
        m_ThreatenedPosition = m_Position + vector3(x_sin(angles.yaw), 0.0f, x_cos(angles.yaw));
        AcquiredNewThreat();
        if (m_NotifiesOthers)
            NotifyOthersOfThreat(m_NotifyRadius);
        return;
    }
    m_PathPointReached = 0;
    if (!IsDead())
        SetMode(MODE_IDLE);
}

void CTargettingEnemyAI::AdvanceGuardState(float dt) { WalkRoundOrHome(*this, dt, "Guarding Path", "Guarding spot"); }

void CTargettingEnemyAI::ExitGuardState()
{
    if (!m_HeldAsHostage)
        return;
    // The others are sent to this enemy's own position, not to the point behind it that the set-up
    // stored.
    m_ThreatenedPosition = m_Position;
    if (m_NotifiesOthers)
        NotifyOthersOfThreat(m_NotifyRadius);
}

// ---- Debug drawing ------------------------------------------------------------------------------------

void CTargettingEnemyAI::Render()
{
    CHostageAI::Render();
    if (!m_DrawAlertIndicators || !m_DrawDetectionCircles)
        return;
    const vector3 centre(m_Position.x, m_Position.y + kDebugDiscRaise, m_Position.z);
    DebugDrawDisc(centre, m_SightRange, color(255, 0, 0, 255));
    DebugDrawDisc(centre, m_SoundRange, color(205, 120, 30, 255));
    if (!m_UseCone)
        return;
    // The same doubling as in CanSeeObject; a change to one needs the other, or the drawing no
    // longer matches the test.
    const float range = m_AlertLevel > 0 ? 2.0f * m_SightRange : m_SightRange;
    radian3     angles;
    GetRotations(&angles);
    const float halfW = 0.5f * m_ConeWidth, halfH = 0.5f * m_ConeHeight;
    vector3     edges[4];
    // Paired with the yaws below, the corners run round the rectangle, so neighbouring entries
    // share an edge as the pyramid needs. The default cone gives pitches of 22.5 and yaws of 45
    // degrees to either side.
    const float pitches[4] = {halfH, halfH, -halfH, -halfH};
    const float yaws[4]    = {halfW, -halfW, -halfW, halfW};
    for (int i = 0; i < 4; ++i)
    {
        // Forward (0, 0, -1) scaled, pitched, then turned by the side angle and the yaw.
        const float up   = x_sin(pitches[i]) * range;
        const float flat = x_cos(pitches[i]) * range;
        const float yaw  = yaws[i] + angles.yaw;
        edges[i]         = vector3(-x_sin(yaw) * flat, up, -x_cos(yaw) * flat);
    }
    const vector3 eye = VisionCheckPosition();
    Rendering::RenderPyramid(eye, eye + edges[0], eye + edges[1], eye + edges[2], eye + edges[3],
                             color(255, 255, 0, 255));
}
