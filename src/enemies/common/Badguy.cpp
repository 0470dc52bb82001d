// The common enemy: its tables, properties, life cycle, per-frame update,
// end-of-animation chains and the hostage and target hooks.
#include "enemies/common/Badguy.h"

#include "actors/ActorMode.h"
#include "ai/AIBoneOverride.h"
#include "base/x_math.h"
#include "data/TextFileParser.h"
#include "player/Player.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneStats.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <algorithm>
#include <cstddef>

vector3 CBadguy::m_MarrickCounterOffset(0.0f, 0.0f, -1.25f);
vector3 CBadguy::m_TarrowCounterOffset(0.0f, 0.0f, -1.25f);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The class has virtuals, so offsetof on it draws the warning silenced above. Each row gives the
// parser only a tag, a type and a byte offset, so the type must be kept in step with the member by
// hand; the compiler does not compare them.
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CBadguy, field)), nullptr                                                   \
    }
// The null tag ends the table, so new rows go before it. A property that is not supplied leaves
// the default from Init in place. "Evad" holds eEvadeDirection bits added together: 3 allows left
// (1) and right (2), and CanEvadeDirection then gives 0 for forward (4).
const CProperty CBadguy::MemberProperties[] = {
    ROW("Weak", TYPE_FLOAT, m_WeakpointMultiplier),   ROW("RDTh", TYPE_FLOAT, m_StrongReactionThreshold),
    ROW("SDTh", TYPE_FLOAT, m_StunThreshold),         ROW("StDr", TYPE_FLOAT, m_StunDuration),
    ROW("Armr", TYPE_FLOAT, m_InitialArmor),          ROW("Clip", TYPE_BOOL, m_ReloadFullClip),
    ROW("Evad", TYPE_INT, m_EvadeDirections),         ROW("EMTm", TYPE_FLOAT, m_EvadeInterval),
    ROW("MDMu", TYPE_FLOAT, m_MeleeDamageMultiplier), ROW("ArMu", TYPE_FLOAT, m_ArmorDamageMultiplier),
    ROW("WRCh", TYPE_U8, m_WeakReactionChance),       ROW("SpMe", TYPE_S8, m_PowerForKill),
    ROW("SMCt", TYPE_S8, m_PowerForCounterKill),      ROW("SMMe", TYPE_S8, m_PowerForMeleeKill),
    ROW("SMEn", TYPE_S8, m_PowerForSpecialKill),      ROW("BMTx", TYPE_STRING, m_BossMeterTexture),
    ROW("BMRT", TYPE_STRING, m_BossMeterRedTexture),  {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// An unchecked cast: the rows and functions that use it may only run on a CBadguy or a class
// derived from it, which holds as long as these tables are reached through this class's own
// hierarchy.
CBadguy& Bg(CActor& actor) { return static_cast<CBadguy&>(actor); }

// The base enemy's idle, movement and death behaviour, reached through its virtuals.
void BgIdleSetup(CActor& a) { Bg(a).SetupIdleMode(); }
void BgIdleAdvance(CActor& a, float dt) { Bg(a).AdvanceIdleMode(dt); }
void BgIdleExit(CActor& a) { Bg(a).ExitIdleMode(); }
void BgMoveSetup(CActor& a) { Bg(a).SetupMoveMode(); }
void BgMoveAdvance(CActor& a, float dt) { Bg(a).AdvanceMoveMode(dt); }
void BgMoveExit(CActor& a) { Bg(a).ExitMoveMode(); }
void BgDeathSetup(CActor& a) { Bg(a).SetupDeathMode(); }
void BgDeathAdvance(CActor& a, float dt) { Bg(a).AdvanceDeathMode(dt); }
void BgDeathExit(CActor& a) { Bg(a).ExitDeathMode(); }

// Shared by strafing and back-pedalling. The aiming bit matters to Update, which turns the head to
// the target only while the current mode's row carries it.
const u32 MovingFlags =
    EnemyModeFlags::MODE_FLAG_MOVEMENT | EnemyModeFlags::MODE_FLAG_STRAFE | EnemyModeFlags::MODE_FLAG_AIMING;
const u32 NoTurnFlags  = CBaseEnemyAI::MODE_FLAG_NO_TURN;
const u32 DeathFlags   = CBaseEnemyAI::MODE_FLAG_DEATH;
const u32 CounterFlags = CBaseEnemyAI::MODE_FLAG_DEATH | CBaseEnemyAI::MODE_FLAG_NO_TURN;

// A voice row has an id and a name but no setup, advance or exit function, so code that runs a
// row's functions has to allow for null ones.
#define VOICE(id, name)                                                                                                \
    {                                                                                                                  \
        id, name, nullptr, nullptr, nullptr, 0, 0, nullptr                                                             \
    }
} // namespace

// Rows are matched by id or name, so their order need not follow the ids: 70 stands before 68. A
// weak reaction shares its setup and exit with the strong one but advances as a plain idle.
// StrongDeath differs from ProneDeath only in its advance function and its name and id.
const CActorModeInfo CBadguy::m_ModeTable[] = {
    {MODE_BACK_PEDAL, "BackPedal", &BgMoveSetup, &BgMoveAdvance, &BgMoveExit, 100, MovingFlags, nullptr},
    {MODE_STRAFE_LEFT, "StrafeLeft", &BgMoveSetup, &BgMoveAdvance, &BgMoveExit, 100, MovingFlags, nullptr},
    {MODE_STRAFE_RIGHT, "StrafeRight", &BgMoveSetup, &BgMoveAdvance, &BgMoveExit, 100, MovingFlags, nullptr},
    {MODE_REACTION_WEAK, "ReactionWeak", &ReactionSetup, &BgIdleAdvance, &ReactionExit, 900, NoTurnFlags, nullptr},
    {MODE_REACTION_STRONG, "ReactionStrong", &ReactionSetup, &ReactionAdvance, &ReactionExit, 900, NoTurnFlags,
     nullptr},
    {MODE_REACTION_RECOVER, "ReactionRecover", &BgIdleSetup, &BgIdleAdvance, &BgIdleExit, 900, NoTurnFlags, nullptr},
    {MODE_STUN_ENTRY, "StunEntry", &BgIdleSetup, &BgIdleAdvance, &BgIdleExit, 900, NoTurnFlags, nullptr},
    {MODE_STUNNED, "Stunned", &StunSetup, &StunAdvance, &StunExit, 900, NoTurnFlags, nullptr},
    {MODE_STUN_RECOVERY, "StunRecovery", &BgIdleSetup, &BgIdleAdvance, &BgIdleExit, 900, NoTurnFlags, nullptr},
    {MODE_STRONG_DEATH, "StrongDeath", &BgDeathSetup, &StrongDeathAdvance, &BgDeathExit, 1100, DeathFlags, nullptr},
    {MODE_PRONE, "Prone", &BgIdleSetup, &BgIdleAdvance, &BgIdleExit, 900, NoTurnFlags, nullptr},
    {MODE_REACTION_PRONE, "ReactionProne", &BgIdleSetup, &BgIdleAdvance, &BgIdleExit, 900, NoTurnFlags, nullptr},
    {MODE_PRONE_DEATH, "ProneDeath", &BgDeathSetup, &BgDeathAdvance, &BgDeathExit, 1100, DeathFlags, nullptr},
    {MODE_RELOAD, "Reload", &ReloadSetup, &ReloadAdvance, &ReloadExit, 700, 0, nullptr},
    {MODE_MARRICK_COUNTER, "MarrickCounter", &CounterSetup, &CounterAdvance, &CounterExit, 1100, CounterFlags, nullptr},
    {MODE_TARROW_COUNTER, "TarrowCounter", &CounterSetup, &CounterAdvance, &CounterExit, 1100, CounterFlags, nullptr},
    VOICE(84, "VoiceAlert1"),
    VOICE(85, "VoiceAlert2"),
    VOICE(86, "VoiceAlert3"),
    VOICE(87, "VoiceAlert4"),
    VOICE(88, "VoiceAlert5"),
    VOICE(89, "VoiceDeath1"),
    VOICE(90, "VoiceDeath2"),
    VOICE(91, "VoiceDeath3"),
    VOICE(92, "VoiceDeath4"),
    VOICE(93, "VoiceDeath5"),
    VOICE(94, "VoiceGrabbed1"),
    VOICE(95, "VoiceGrabbed2"),
    VOICE(96, "VoiceGrabbed3"),
    VOICE(97, "VoiceGrabbed4"),
    VOICE(98, "VoiceGrabbed5"),
    VOICE(99, "VoicePain1"),
    VOICE(100, "VoicePain2"),
    VOICE(101, "VoicePain3"),
    VOICE(102, "VoicePain4"),
    VOICE(103, "VoicePain5"),
    VOICE(104, "VoiceTaunt1"),
    VOICE(105, "VoiceTaunt2"),
    VOICE(106, "VoiceTaunt3"),
    VOICE(107, "VoiceTaunt4"),
    VOICE(108, "VoiceTaunt5"),
    VOICE(109, "VoiceMelee1"),
    VOICE(110, "VoiceMelee2"),
    VOICE(111, "VoiceMelee3"),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef VOICE
const CActorModeHierarchy CBadguy::m_ModeHierarchy{m_ModeTable, &CCoverUsingEnemyAI::m_ModeHierarchy};

// StateCount in the class adds exactly one to the parent's count for the single row here; a state
// added to this table must raise that number too.
const CActorModeInfo CBadguy::m_StateTable[] = {
    {STATE_RELOAD, "Reload", &ReloadStateSetup, &ReloadStateAdvance, &ReloadStateExit, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CBadguy::m_StateHierarchy{m_StateTable, &CCoverUsingEnemyAI::m_StateHierarchy};

// ---- Table functions ----------------------------------------------------------------------------
void CBadguy::ReactionSetup(CActor& a) { Bg(a).SetupReactionMode(); }
// The tables hold plain function pointers, which carry no object, so these static functions take
// the actor and call its virtual. A variant can therefore change a mode by overriding the virtual,
// without listing the row again.
void CBadguy::ReactionAdvance(CActor& a, float dt) { Bg(a).AdvanceReactionMode(dt); }
void CBadguy::ReactionExit(CActor& a) { Bg(a).ExitReactionMode(); }
void CBadguy::CounterSetup(CActor& a) { Bg(a).SetupCounterMode(); }
void CBadguy::CounterAdvance(CActor& a, float dt) { Bg(a).AdvanceCounterMode(dt); }
void CBadguy::CounterExit(CActor& a) { Bg(a).ExitCounterMode(); }
void CBadguy::StunSetup(CActor& a) { Bg(a).SetupStunMode(); }
void CBadguy::StunAdvance(CActor& a, float dt) { Bg(a).AdvanceStunMode(dt); }
void CBadguy::StunExit(CActor& a) { Bg(a).ExitStunMode(); }
void CBadguy::ReloadSetup(CActor& a) { Bg(a).SetupReloadMode(); }
void CBadguy::ReloadAdvance(CActor& a, float dt) { Bg(a).AdvanceReloadMode(dt); }
void CBadguy::ReloadExit(CActor& a) { Bg(a).ExitReloadMode(); }
// The mode table above has no evade row; a variant that evades can name these three in a row of
// its own.
void CBadguy::EvadeSetup(CActor& a) { Bg(a).SetupEvadeMode(); }
void CBadguy::EvadeAdvance(CActor& a, float dt) { Bg(a).AdvanceEvadeMode(dt); }
void CBadguy::EvadeExit(CActor& a) { Bg(a).ExitEvadeMode(); }
void CBadguy::StrongDeathAdvance(CActor& a, float dt) { Bg(a).AdvanceStrongDeathMode(dt); }
void CBadguy::ReloadStateSetup(CActor& a) { Bg(a).SetupReloadState(); }
void CBadguy::ReloadStateAdvance(CActor& a, float dt) { Bg(a).AdvanceReloadState(dt); }
void CBadguy::ReloadStateExit(CActor& a) { Bg(a).ExitReloadState(); }
int  CBadguy::TaskDetectDestructibleTargets(CActor& a) { return Bg(a).DetectDestructibleTargets(); }

// ---- Life cycle ---------------------------------------------------------------------------------

CBadguy::CBadguy() { Init(); }

CBadguy::~CBadguy() {}

// Runs from the constructor, not from Setup or Reset, so values read later by ParseProperty
// survive a reset.
void CBadguy::Init()
{
    m_ReactionDamage          = 0.0f;
    m_StrongReactionThreshold = 40.0f;
    m_WeakpointMultiplier     = 1.0f;
    m_StunThreshold           = 20.0f;
    m_StunDuration            = 2.0f;
    m_InitialArmor            = 0.0f;
    m_Armor                   = 0.0f;
    m_EvadeInterval           = 0.5f;
    m_MeleeDamageMultiplier   = 1.0f;
    m_ArmorDamageMultiplier   = 0.25f;
    m_EvadeDirections         = 0;
    m_PowerForKill            = 4;
    m_PowerForCounterKill     = 4;
    m_PowerForMeleeKill       = 4;
    m_PowerForSpecialKill     = 4;
    m_WeakReactionChance      = 100;
    m_ReloadFullClip          = 1;
    m_CounterOpportunity      = 0;
    m_CounterEndsOnModeChange = 0;
    m_CounterPartner          = nullptr;
    m_DestructibleTarget      = nullptr;
    m_CounterOffset           = vector3(0.0f, 0.0f, 0.0f);
    m_AimAtDestructibleHead   = 0;
    m_HostageCounted          = 0;
    // Off by default, and no property row sets it. It has to be switched on before Begin, because
    // that is where the head's bone override is made.
    m_HeadTracking            = 0;
    AddAITimer(&m_StunTimer);
    AddAITimer(&m_EvadeTimer);
}

bool CBadguy::ParseProperty(CTextFileParser& parser)
{
    // Own tags are tried first. One that is matched here does not reach the parent, so a tag
    // reused from a parent class would hide the parent's property.
    return parser.GetProperty(this, MemberProperties) || CCoverUsingEnemyAI::ParseProperty(parser);
}

void CBadguy::Setup()
{
    m_CounterOpportunity      = 0;
    m_CounterEndsOnModeChange = 0;
    m_CounterPartner          = nullptr;
    m_DestructibleTarget      = nullptr;
    // "Armr" fills only the initial value; the armour that is used up is copied from it here and
    // in Reset. With "Armr" at 50, m_Armor keeps its 0 from Init until this line makes it 50.
    m_Armor                   = m_InitialArmor;
    CAttackingEnemyAI::Setup();
}

void CBadguy::Begin()
{
    CAttackingEnemyAI::Begin();
    if (!m_HeadTracking)
        return;
    // A skeleton without the bone gets no override, and head tracking then does nothing.
    if (CAIBoneOverride* head = InitBoneOverride(BONE_HEAD, 0))
    {
        // In this mode the override works from target angles, which Update writes afresh each
        // frame.
        head->SetMode(CAIBoneOverride::BO_ADJUST_ANGLES);
        head->m_Active = 1;
    }
}

// Returns the enemy to its starting condition: the counter window is closed, partner and
// destructible are let go and the armour is full again. Tuned properties, m_HeadTracking and
// m_HostageCounted are left as they are.
void CBadguy::Reset()
{
    CCoverUsingEnemyAI::Reset();
    m_ReactionDamage          = 0.0f;
    m_CounterOpportunity      = 0;
    m_CounterEndsOnModeChange = 0;
    m_CounterPartner          = nullptr;
    m_DestructibleTarget      = nullptr;
    m_Armor                   = m_InitialArmor;
}

void CBadguy::Update(float dt)
{
    if (m_HeadTracking)
        if (CAIBoneOverride* head = GetBoneOverride(BONE_HEAD))
        {
            // While shooting at a chosen object the head follows that object, otherwise whatever
            // the enemy has in sight. Either may be null.
            CActor* look  = StateId() == STATE_SHOOT_AT ? m_ShootAtTarget.get() : SightTarget();
            float   pitch = 0.0f, yaw = 0.0f;
            if (look && CurrentModeHasFlags(MODE_FLAG_AIMING))
            {
                // Beyond the limit the head stops at 45 degrees: a target 60 degrees to the side
                // gives a yaw of 0.785, one at -30 degrees passes unchanged as about -0.52.
                pitch = std::clamp(PitchTo(*look), -kHeadTrackLimit, kHeadTrackLimit);
                yaw   = std::clamp(YawTo(*look), -kHeadTrackLimit, kHeadTrackLimit);
            }
            // Written even when both angles are zero, so the head goes back to neutral once the
            // target is lost or the mode stops aiming.
            head->m_TargetAngles.x = pitch;
            head->m_TargetAngles.y = yaw;
        }
    CCoverUsingEnemyAI::Update(dt);
    UpdateReactionDamage(dt);
    // Read again after the parent's update, which may have changed or dropped the target that the
    // head code used.
    CActor* target = SightTarget();
    // The level is told only by a living enemy that has a player in sight and is not set to ignore
    // players. A level of another type fails the cast and is left alone.
    if (!IsDead() && target && !m_IgnoresPlayer && !m_GlobalIgnoresPlayer && (target->m_TypeFlags & TYPE_FLAG_PLAYER))
        if (CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel))
            level->IndicatePlayerIsTargeted();
}

// Chains the modes that follow one another by animation. A strong reaction leads to prone, then
// recover, then idle; a hit while prone returns to prone first. Stun entry leads to stunned, which
// has no case here and so goes to the parent, while stun recovery ends in idle.
void CBadguy::HandleEndOfAnimation()
{
    switch (BadguyModeId())
    {
    case MODE_REACTION_WEAK:
    case MODE_REACTION_RECOVER:
    case MODE_STUN_RECOVERY:
        // Calls CActor directly and passes over the AI classes in between, since the next mode is
        // chosen right here.
        CActor::HandleEndOfAnimation();
        SetMode(MODE_IDLE);
        Idle();
        break;
    case MODE_REACTION_STRONG:
    case MODE_REACTION_PRONE:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_PRONE);
        break;
    case MODE_STUN_ENTRY:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_STUNNED);
        break;
    case MODE_PRONE:
        CActor::HandleEndOfAnimation();
        AIStateSetMode(MODE_REACTION_RECOVER);
        break;
    case MODE_RELOAD:
        // On this path the rounds arrive only when the animation has played out; a reload cut
        // short before that gets none from here.
        FinishReloadToIdle();
        break;
    default:
        CCoverUsingEnemyAI::HandleEndOfAnimation();
        break;
    }
}

// ---- Targets and hostages -----------------------------------------------------------------------

void CBadguy::AcquiredNewTarget()
{
    if (!MayTakeNewTarget(BREAK_OFF_GOTO))
        return;
    CCoverUsingEnemyAI::AcquiredNewTarget();
    // Set after the parent's handling, so attack is the state that remains whatever the parent
    // chose.
    SetState(STATE_ATTACK);
    m_SearchAgain = 0;
}

bool CBadguy::MayTakeNewTarget(eBreakOff breakOff) const
{
    // Ordinary states accept a new target at once; neither the break-off switch nor the argument
    // is looked at.
    if (!HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED))
        return true;
    if (!m_BreakOff)
        return false;
    const int state = StateId();
    // For example, in STATE_SHOOT_AT only BREAK_OFF_GOTO_OR_SHOOT_AT gives true, while in
    // STATE_GOTO both it and BREAK_OFF_GOTO do. Any other uninterrupted state gives false.
    return (breakOff != BREAK_OFF_NEVER && state == STATE_GOTO) ||
           (breakOff == BREAK_OFF_GOTO_OR_SHOOT_AT && state == STATE_SHOOT_AT);
}

bool CBadguy::TakeNewTarget(eBreakOff breakOff, int state, int coverRequest)
{
    if (!MayTakeNewTarget(breakOff))
        return false;
    // Named with its class to avoid virtual dispatch: a variant's AcquiredNewTarget can call
    // TakeNewTarget without calling itself for ever.
    CBadguy::AcquiredNewTarget();
    // These two writes must follow the call above, which can set STATE_ATTACK and clear
    // m_SearchAgain.
    SetState(state);
    m_SearchAgain = u8(coverRequest ? 1 : 0);
    return true;
}

void CBadguy::AcquiredNewThreat()
{
    // On patrol from cover a threat only raises the alert level; the targeting AI's response is
    // not run.
    if (StateId() == STATE_PATROL_FROM_COVER)
        SetAlertLevel(eAlertLevel(2));
    else
        CTargettingEnemyAI::AcquiredNewThreat();
}

bool CBadguy::CanBeTakenHostage(const CActor& taker) const
{
    if (IsEvading())
        return false;
    const float yaw = x_ModAngle2(taker.YawTo(m_Position));
    // The yaw from the taker must lie within 90 degrees to either side: 80 degrees passes this
    // test, 100 fails, and exactly 90 still passes. The hostage AI's own conditions apply
    // afterwards.
    if (yaw < -X_PI * 0.5f || yaw > X_PI * 0.5f)
        return false;
    return CHostageAI::CanBeTakenHostage(taker);
}

void CBadguy::TakeHostage(CActor* taker)
{
    // Given up first, so the enemy does not carry its attack token into the hostage state.
    ReleaseAttackToken();
    CHostageAI::TakeHostage(taker);
    if (!m_HostageCounted)
    {
        // Neither Setup nor Reset clears this, so an enemy taken, let go and taken again adds one
        // to the statistics, not two. It is set even when there are no statistics to add to.
        m_HostageCounted = 1;
        if (CCorvaneStats* stats = Stats())
            stats->AddHostagesTaken();
    }
}

void CBadguy::ExitHostageState() { m_AlwaysDetectPlayer = 1; }

// ---- Helpers ----------------------------------------------------------------------------------

CCorvaneStats* CBadguy::Stats() { return CorvaneGameState() ? CorvaneGameState()->m_pStats : nullptr; }

CPlayer* CBadguy::LevelPlayer() const { return CObjectInlineGlobalList<CPlayer>::First(m_pLevel); }

// In the tables here id 0 belongs only to the end row, so 0 cannot be mistaken for a real mode,
// and switches on it fall to their default.
int CBadguy::BadguyModeId() const { return m_pMode ? m_pMode->m_CurrentId : 0; }

int CBadguy::CoverReloadMode(int duckReload, int leftReload, int rightReload) const
{
    switch (BadguyModeId())
    {
    case MODE_COVER_DUCK_IDLE:
        return duckReload;
    case MODE_COVER_LEFT_IDLE:
        return leftReload;
    case MODE_COVER_RIGHT_IDLE:
        return rightReload;
    default:
        // Named with its class so that a variant's GetReloadMode may call this function without
        // endless recursion.
        return CBadguy::GetReloadMode();
    }
}

void CBadguy::RefillClip()
{
    if (m_ReloadFullClip)
        ReloadPrimaryWeaponFull();
    else
        ReloadPrimaryWeaponOne();
}

void CBadguy::FinishReloadToIdle()
{
    CActor::HandleEndOfAnimation();
    // Refilled before the switch to idle, so whatever runs on the mode change already finds the
    // weapon loaded.
    RefillClip();
    SetMode(MODE_IDLE);
    Idle();
}

void CBadguy::FinishToIdle()
{
    CActor::HandleEndOfAnimation();
    SetMode(MODE_IDLE);
    Idle();
}

bool CBadguy::CurrentModeHasFlags(u32 flags) const
{
    // True when any one of the given flags is set, not only when all are. Without a mode or a
    // current row the answer is false.
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & flags) != 0;
}

bool CBadguy::IsProne() const
{
    const int mode = BadguyModeId();
    // ReactionStrong does not count, although it leads to prone: until its animation ends the
    // enemy is not yet reported as prone.
    return mode == MODE_PRONE || mode == MODE_REACTION_PRONE || mode == MODE_PRONE_DEATH;
}

bool CBadguy::IsStunned() const
{
    const int mode = BadguyModeId();
    // StunRecovery is left out, so the enemy stops counting as stunned as soon as it begins to
    // recover.
    return mode == MODE_STUN_ENTRY || mode == MODE_STUNNED;
}

void CBadguy::Flinch()
{
    // The override is made at the first flinch and found again at later ones. If it cannot be
    // made, the hit simply shows no flinch.
    CAIBoneOverride* bone = GetBoneOverride(BONE_FLINCH);
    if (!bone)
        bone = InitBoneOverride(BONE_FLINCH, BONE_FLINCH);
    if (!bone)
        return;
    // Amplitude and mode are set before StartFlinch, so the movement starts with both in place.
    bone->m_FlinchAmplitude = kFlinchAmplitude;
    bone->SetMode(CAIBoneOverride::BO_FLINCH);
    bone->StartFlinch();
}

void CBadguy::TurnYawToward(float goal, float fraction)
{
    radian3 r;
    GetRotations(&r);
    // The difference is signed and takes the short way across the wrap: from 170 to -170 degrees
    // it is 20, so a fraction of 0.2 gives 174. The fraction applies per call, not per second;
    // repeated calls at 0.2 leave 80, then 64 percent of the turn. Pitch and roll are kept.
    SetRotations(r.pitch, r.yaw + fraction * x_MinAngleDiff(goal, r.yaw), r.roll);
}
