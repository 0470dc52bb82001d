// Halvek: his two phases around their home spots, call-ins, grenades at the
// level's points and evades.
#include "enemies/bosses/Halvek.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "base/math/HorizontalDistance.h"
#include "data/TextFileParser.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <cmath>

const CProperty CHalvek::MemberProperties[] = {
    {nullptr, 0, 0, nullptr},
};

namespace
{
// The cast is unchecked, so these handlers may stand only in tables used by a CHalvek.
CHalvek& Halvek(CActor& actor) { return static_cast<CHalvek&>(actor); }

void HalvekIdleSetup(CActor& a) { Halvek(a).SetupIdleMode(); }
void HalvekIdleAdvance(CActor& a, float dt) { Halvek(a).AdvanceIdleMode(dt); }
void HalvekIdleExit(CActor& a) { Halvek(a).ExitIdleMode(); }
void HalvekPhase1Setup(CActor& a) { Halvek(a).SetupPhase1State(); }
void HalvekPhase1Advance(CActor& a, float dt) { Halvek(a).AdvancePhase1State(dt); }
void HalvekPhase1Exit(CActor& a) { Halvek(a).ExitPhase1State(); }
void HalvekPhase2Setup(CActor& a) { Halvek(a).SetupPhase2State(); }
void HalvekPhase2Advance(CActor& a, float dt) { Halvek(a).AdvancePhase2State(dt); }
void HalvekPhase2Exit(CActor& a) { Halvek(a).ExitPhase2State(); }

// Run in phase 2 only, since the Phase1 row has no task list; the null marks the end.
const ModeTaskFunction HalvekPhase2Tasks[] = {&CBaseAI::TaskPathfind, &CAttackingEnemyAI::TaskSelectWeapon,
                                              &CAttackingEnemyAI::TaskFireWeapon, &CBaseEnemyAI::TaskSelectTask,
                                              nullptr};

bool HalvekExpired(const CAITimer& timer) { return timer.m_State == CAITimer::FINISHED; }
} // namespace

// These modes behave like idle and differ in name, priority and flags. What follows each of them
// is decided in HandleEndOfAnimation.
#define HALVEK_ROW(id, name, priority, flags)                                                                          \
    {                                                                                                                  \
        id, name, &HalvekIdleSetup, &HalvekIdleAdvance, &HalvekIdleExit, priority, flags, nullptr                      \
    }
#define HALVEK_EVADE_ROW(id, name)                                                                                     \
    {                                                                                                                  \
        id, name, &CBadguy::EvadeSetup, &CBadguy::EvadeAdvance, &CBadguy::EvadeExit, 700, MODE_FLAG_NO_TURN, nullptr   \
    }
// IsEvading and SetupGotoState test the evades (115 to 118) and the crouches (119 to 121) as
// ranges, so both groups must keep consecutive ids that agree with the MODE_ names.
const CActorModeInfo CHalvek::m_ModeTable[] = {
    HALVEK_ROW(114, "ShootGrenade", 550, MODE_FLAG_ATTACK),
    HALVEK_ROW(112, "CallIn1", 100, 0),
    HALVEK_ROW(113, "CallIn2", 100, 0),
    HALVEK_EVADE_ROW(115, "EvadeLeft"),
    HALVEK_EVADE_ROW(116, "EvadeRight"),
    HALVEK_EVADE_ROW(117, "EvadeForward"),
    HALVEK_EVADE_ROW(118, "EvadeBackward"),
    HALVEK_ROW(119, "Crouch", 200, 0),
    HALVEK_ROW(120, "CrouchDown", 200, 0),
    HALVEK_ROW(121, "CrouchUp", 200, 0),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef HALVEK_EVADE_ROW
#undef HALVEK_ROW
const CActorModeHierarchy CHalvek::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

const CActorModeInfo CHalvek::m_StateTable[] = {
    {STATE_PHASE_1, "Phase1", &HalvekPhase1Setup, &HalvekPhase1Advance, &HalvekPhase1Exit, 0, STATE_FLAG_UNINTERRUPTED,
     nullptr},
    {STATE_PHASE_2, "Phase2", &HalvekPhase2Setup, &HalvekPhase2Advance, &HalvekPhase2Exit, 0,
     STATE_FLAG_ATTACK | STATE_FLAG_UNINTERRUPTED, HalvekPhase2Tasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvek::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CHalvek::CHalvek() { Init(); }

CHalvek::~CHalvek() {}

void CHalvek::Init()
{
    m_GrenadeTarget = nullptr;
    m_Phase1Home    = vector3(0.0f, 0.0f, 0.0f);
    m_Phase1HomeSet = 0;
    m_Phase2Home    = vector3(0.0f, 0.0f, 0.0f);
    m_Phase2HomeSet = 0;
    m_SubPhase      = SUB_PHASE_AT_HOME;
    AddAITimer(&m_CallInTimer);
    AddAITimer(&m_PhaseTimer);
}

bool CHalvek::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CHalvek::Update(float dt) { CBadguy::Update(dt); }
void CHalvek::Begin() { CBadguy::Begin(); }

void CHalvek::Setup()
{
    CBadguy::Setup();
    m_HeadTracking = 1;
}

vector3 CHalvek::GroundPoint() const
{
    // The type's offset grows with the actor's height scale: 0.5 at scale 2 moves the point by 1.
    // Without type info the point is the position itself.
    const float offset = ActorTypeInfo() ? ActorTypeInfo()->m_GroundOffset : 0.0f;
    return m_Position + vector3(0.0f, offset * m_Scale.y, 0.0f);
}

void CHalvek::TurnToSightTarget(float dt)
{
    if (CActor* target = SightTarget())
        RotateToPosition(target->m_Position, dt);
}

// ---- Links and tasks ----------------------------------------------------------------------------

void CHalvek::HandleHey(CActor& from, CActor* other, const char* text, float value)
{
    // A call from an AI marker is an order to throw a grenade at it. It replaces whatever
    // sub-phase was running, even a walk home; calls from other actors go to the base.
    if (ActorAs<CAIMarker>(&from))
    {
        m_GrenadeTarget = &from;
        m_SubPhase      = SUB_PHASE_GRENADE;
        return;
    }
    CBadguy::HandleHey(from, other, text, value);
}

int CHalvek::SelectTask()
{
    // An empty weapon is reloaded only from attack idle, so a reload does not cut into another
    // mode.
    const CAIWeapon* weapon = PrimaryWeapon();
    if (weapon && !weapon->HasAmmo() && CurrentModeId() == MODE_ATTACK_IDLE)
        ReloadWeapon();
    return 1;
}

float CHalvek::NeedToRotateAngle() const
{
    if (StateId() != STATE_PHASE_1)
        return kRotateElsewise;
    return m_SubPhase == SUB_PHASE_GRENADE ? kRotateGrenade : kRotatePhase1;
}

void CHalvek::SetupGotoState()
{
    // A crouch is dropped for idle before the base starts the move, so he does not set off while
    // still in a crouch mode.
    const int mode = CurrentModeId();
    if (mode >= MODE_CROUCH && mode <= MODE_CROUCH_UP)
        SetMode(MODE_IDLE);
    CBadguy::SetupGotoState();
}

// ---- The phases ----------------------------------------------------------------------------------

bool CHalvek::AdvanceAwayFromHome(const vector3& home, float dt)
{
    // True means the sub-phase has used this update and the calling phase must do nothing more. A
    // grenade or a pause leads to the walk home, and the walk leads to being at home, where false
    // lets the phase go on.
    switch (m_SubPhase)
    {
    case SUB_PHASE_GRENADE:
    {
        CActor* target = SightTarget();
        // The marker is gone, so he gives up the throw and walks home.
        if (!m_GrenadeTarget.get())
        {
            m_SubPhase = SUB_PHASE_WALKING_HOME;
            SetDestinationPosition(home);
            return true;
        }
        // With nobody in sight the order is kept and he waits where he stands.
        if (!target)
            return true;
        const float remaining = std::fabs(RotateToPosition(target->m_Position, dt));
        // The throw needs him turned to within kGrenadeAngle and the mode to be accepted. If
        // either fails, the sub-phase stays and the next update tries again.
        if (remaining < kGrenadeAngle && AIStateSetMode(MODE_SHOOT_GRENADE))
        {
            m_SubPhase = SUB_PHASE_WALKING_HOME;
            SetDestinationPosition(home);
        }
        return true;
    }
    case SUB_PHASE_WALKING_HOME:
        MoveFast();
        MoveToDestination(dt);
        // Both sides are squared and height is ignored, so a home on slightly different ground
        // still counts as reached.
        if (HorizontalDistanceSquared(m_Position, home) < kHomeReach2)
            m_SubPhase = SUB_PHASE_AT_HOME;
        return true;
    case SUB_PHASE_PAUSING:
        TurnToSightTarget(dt);
        if (HalvekExpired(m_PhaseTimer))
        {
            m_SubPhase = SUB_PHASE_WALKING_HOME;
            SetDestinationPosition(home);
        }
        return true;
    default:
        return false;
    }
}

void CHalvek::CheckAwayFromHome(const vector3& home)
{
    // Reached only while he is at home, when something such as an evade has carried him off. He
    // pauses first, and SUB_PHASE_PAUSING starts the walk back once m_PhaseTimer ends.
    if (HorizontalDistanceSquared(m_Position, home) > kAwayFromHome2)
    {
        m_SubPhase = SUB_PHASE_PAUSING;
        m_PhaseTimer.SetTimer(kPauseTime);
    }
}

void CHalvek::SetupPhase1State()
{
    m_CallInTimer.SetTimerRandom(kCallInMin, kCallInMax);
    if (CPlayer* player = LevelPlayer())
        SetSightTarget(player);
    // Home is where he stands when the phase first starts. Entering the phase again keeps that
    // spot and the current sub-phase.
    if (!m_Phase1HomeSet)
    {
        m_Phase1Home    = GroundPoint();
        m_Phase1HomeSet = 1;
        m_SubPhase      = SUB_PHASE_AT_HOME;
    }
}

void CHalvek::AdvancePhase1State(float dt)
{
    SetSummarizeString("Phase 1");
    if (AdvanceAwayFromHome(m_Phase1Home, dt))
        return;
    TurnToSightTarget(dt);
    // From a crouch he must stand up first, and the end of MODE_CROUCH_UP starts the call-in; from
    // other modes the call-in is asked for directly. The timer is not restarted here but when the
    // call-in animation ends, so a refused request is repeated on the next update.
    if (HalvekExpired(m_CallInTimer))
        AIStateSetMode(CurrentModeId() == MODE_CROUCH ? MODE_CROUCH_UP : MODE_CALL_IN_1);
    // Read again because the request above may have changed the mode; a call-in that has just
    // started must not be replaced by a crouch.
    const int mode = CurrentModeId();
    if (mode == MODE_IDLE || mode == MODE_ATTACK_IDLE)
        AIStateSetMode(MODE_CROUCH_DOWN);
    CheckAwayFromHome(m_Phase1Home);
}

void CHalvek::ExitPhase1State() {}

void CHalvek::SetupPhase2State()
{
    // Phase 2 has a home of its own, taken where he stands when it first starts, so he does not
    // walk back to the phase 1 spot.
    if (!m_Phase2HomeSet)
    {
        m_Phase2Home    = GroundPoint();
        m_Phase2HomeSet = 1;
        m_SubPhase      = SUB_PHASE_AT_HOME;
    }
}

void CHalvek::AdvancePhase2State(float dt)
{
    SetSummarizeString("Phase 2");
    if (AdvanceAwayFromHome(m_Phase2Home, dt))
        return;
    // Without a target he neither turns nor takes up attack idle, but the distance from home is
    // still checked.
    if (CActor* target = SightTarget())
    {
        RotateToPosition(target->m_Position, dt);
        AIStateSetMode(MODE_ATTACK_IDLE);
    }
    CheckAwayFromHome(m_Phase2Home);
}

void CHalvek::ExitPhase2State() {}

// ---- Shots and evades --------------------------------------------------------------------------------

void CHalvek::SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand)
{
    CActor* point = m_GrenadeTarget.get();
    // During the grenade mode the shot goes to the marker's position. If the marker has gone by
    // then, the base fires as usual.
    if (CurrentModeId() == MODE_SHOOT_GRENADE && point)
    {
        if (CAIWeapon* weapon = CurrentWeapon())
            weapon->EnemyFireWeapon(point->m_Position, hotPoint);
        // Returns even when there is no weapon, so that an ordinary bullet does not take the
        // grenade's place.
        return;
    }
    CBadguy::SpawnBullet(hotPoint, hand);
}

void CHalvek::HandleBeingShotAt(const CActor& shooter)
{
    // Only shots from the actor he has in sight make him evade; other shooters are ignored.
    if (CanEvade() && &shooter == SightTarget())
        PerformEvade();
}

void CHalvek::PerformEvade()
{
    const eEvadeDirection d = GetBestEvadeDirection();
    // A weak hit reaction is broken off first, so that the evade is asked for from idle.
    if (CurrentModeId() == MODE_REACTION_WEAK)
        SetMode(MODE_IDLE);
    switch (d)
    {
    case EVADE_BACKWARD:
        AIStateSetMode(MODE_EVADE_BACKWARD);
        break;
    case EVADE_FORWARD:
        AIStateSetMode(MODE_EVADE_FORWARD);
        break;
    case EVADE_RIGHT:
        AIStateSetMode(MODE_EVADE_RIGHT);
        break;
    case EVADE_LEFT:
        AIStateSetMode(MODE_EVADE_LEFT);
        break;
    default:
        break;
    }
}

bool CHalvek::IsEvading() const
{
    const int mode = CurrentModeId();
    return mode >= MODE_EVADE_LEFT && mode <= MODE_EVADE_BACKWARD;
}

// An attack in progress is not broken off for an evade.
bool CHalvek::CanEvade() const { return CurrentModeId() != MODE_ATTACK && CBadguy::CanEvade(); }

// ---- End of animation -------------------------------------------------------------------------------------

void CHalvek::HandleEndOfAnimation()
{
    switch (CurrentModeId())
    {
    case MODE_CALL_IN_1:
    case MODE_CALL_IN_2:
        CActor::HandleEndOfAnimation();
        // The wait for the next call-in counts from the end of this one. Idle then lets
        // AdvancePhase1State send him back into the crouch.
        m_CallInTimer.SetTimerRandom(kCallInMin, kCallInMax);
        SetMode(MODE_IDLE);
        return;
    case MODE_SHOOT_GRENADE:
    case MODE_EVADE_LEFT:
    case MODE_EVADE_RIGHT:
    case MODE_EVADE_FORWARD:
    case MODE_EVADE_BACKWARD:
        FinishToIdle();
        return;
    case MODE_CROUCH_DOWN:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_CROUCH);
        Idle();
        return;
    case MODE_CROUCH_UP:
        CActor::HandleEndOfAnimation();
        // AdvancePhase1State makes him stand up only to call in, so the call-in follows at once.
        SetMode(MODE_CALL_IN_1);
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
