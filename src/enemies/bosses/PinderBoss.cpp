/*
 * Runs a boss fight as a state machine in which the state picks the behaviour and the mode is the
 * step within it. In the voyeur state he ducks while the player aims at him, in the turret state
 * he rises, fires and hides in a cycle, and in the rhino state he chases the player, throws him at
 * close range and stops for breath. Update makes the changes that depend on time, distance or aim,
 * and HandleEndOfAnimation those that wait for an animation, so both must be read together to
 * follow a cycle. Weapon fire is switched along with the modes, and HandleDamage uses state and
 * mode to decide when he can be hurt.
 */
#include "enemies/bosses/PinderBoss.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "ai/AIBoneOverride.h"
#include "ai/AIWeapon.h"
#include "cameras/Camera.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace
{
// A length in world units, not an angle; PlayerAimingAtMe compares it with a distance.
constexpr float kAimTolerance = 0.05f;
constexpr float kHeadPitch    = 0.0872665f; // 5 degrees
constexpr float kHeadYaw      = 0.785398f;  // 45 degrees

CPinderBoss& Pb(CActor& a) { return static_cast<CPinderBoss&>(a); }

const ModeTaskFunction RhinoTasks[] = {&CBaseAI::TaskPathfind, &CBaseEnemyAI::TaskSelectTask, nullptr};

// A mode with nothing to do on entry, per frame or on exit. Its timing and its successor come from
// Update and HandleEndOfAnimation.
#define EMPTY_ROW(id, name)                                                                                            \
    {                                                                                                                  \
        id, name, &CPinderBoss::EmptySetup, &CPinderBoss::EmptyAdvance, &CPinderBoss::EmptyExit, 500, 0, nullptr       \
    }
} // namespace

CActor* CPinderBoss::Make() { return new (std::nothrow) CPinderBoss; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CPinderBoss, field)), nullptr                                               \
    }
// The parser writes through these offsets, so each row's type must match its member. Times are
// compared with seconds spent in a mode, and distances with the straight line to the player.
const CProperty CPinderBoss::MemberProperties[] = {
    ROW("HT", TYPE_FLOAT, m_HideTime),
    ROW("BT", TYPE_FLOAT, m_BreathTime),
    ROW("TS", TYPE_FLOAT, m_TurnSpeed),
    ROW("MD", TYPE_FLOAT, m_MeleeDistance),
    ROW("RCT", TYPE_FLOAT, m_RunTime),
    ROW("MBT", TYPE_FLOAT, m_MeleeBreathTime),
    ROW("RS", TYPE_FLOAT, m_RunSpeed),
    ROW("BMTx", TYPE_STRING, m_BossMeterTexture),
    ROW("BMRT", TYPE_STRING, m_BossMeterRedTexture),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

// MODE_RUN is the one row here with MODE_FLAG_AIMING, the flag Update tests before turning the
// head to the target.
const CActorModeInfo CPinderBoss::m_ModeTable[] = {
    EMPTY_ROW(MODE_TUB_IDLE_UP, "TubIdleUp"),
    EMPTY_ROW(MODE_TUB_IDLE_DOWN, "TubIdleDown"),
    EMPTY_ROW(MODE_SUBMERGE, "Submerge"),
    EMPTY_ROW(MODE_EMERGE, "Emerge"),
    {MODE_TUB_FIRING, "TubFiring", &EmptySetup, &StaticStandFiringAdvance, &EmptyExit, 500, 0, nullptr},
    EMPTY_ROW(MODE_BREATHLESS, "Breathless"),
    {MODE_MELEE, "Melee", &S_SetupThrowMode, &S_AdvanceThrowMode, &EmptyExit, 500, 0, nullptr},
    {MODE_RUN, "Run", &BaseMoveSetup, &StaticRunFiringAdvance, &BaseMoveExit, 500, MODE_FLAG_AIMING, nullptr},
    EMPTY_ROW(MODE_EXIT_TUB, "exittub"),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CPinderBoss::m_ModeHierarchy{m_ModeTable, &CAttackingEnemyAI::m_ModeHierarchy};

// The state rows do little beyond setup, since the work per frame sits in Update's switch. Only
// the rhino state has tasks, as it is the one that chases the player.
const CActorModeInfo CPinderBoss::m_StateTable[] = {
    {STATE_VOYEUR, "VoyeurState", &EmptySetup, &EmptyAdvance, &EmptyExit, 0, 0, nullptr},
    {STATE_TURRET, "TurretState", &StaticTurretStateSetup, &EmptyAdvance, &EmptyExit, 0, 0, nullptr},
    {STATE_RHINO, "RhinoState", &StaticRhinoStateSetup, &EmptyAdvance, &EmptyExit, 0, 0, RhinoTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CPinderBoss::m_StateHierarchy{m_StateTable, &CAttackingEnemyAI::m_StateHierarchy};
#undef EMPTY_ROW

void CPinderBoss::StaticTurretStateSetup(CActor& a) { Pb(a).TurretStateSetup(); }
void CPinderBoss::StaticRhinoStateSetup(CActor& a) { Pb(a).RhinoStateSetup(); }
// The firing step runs before the base move step, and both are needed: this row replaces the base
// advance, so the move would otherwise get no update.
void CPinderBoss::StaticRunFiringAdvance(CActor& a, float dt)
{
    Pb(a).RunFiringAdvance();
    Pb(a).AdvanceMoveMode(dt);
}
void CPinderBoss::BaseMoveSetup(CActor& a) { Pb(a).SetupMoveMode(); }
void CPinderBoss::BaseMoveExit(CActor& a) { Pb(a).ExitMoveMode(); }
void CPinderBoss::StaticStandFiringAdvance(CActor& a, float) { Pb(a).StandFiringAdvance(); }
void CPinderBoss::S_SetupThrowMode(CActor& a) { Pb(a).SetupThrowMode(); }
void CPinderBoss::S_AdvanceThrowMode(CActor& a, float) { Pb(a).AdvanceThrowMode(); }

bool CPinderBoss::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CAttackingEnemyAI::ParseProperty(parser);
}

int   CPinderBoss::PinderModeId() const { return m_pMode ? m_pMode->m_CurrentId : 0; }
float CPinderBoss::TimeInMode() const { return m_pMode ? m_pMode->m_TimeInMode : 0.0f; }

// Const because only the weapon changes. Without a current weapon the call has no effect and is
// not remembered for a later one.
void CPinderBoss::SetAutoFire(int on) const
{
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_AutoFire = u8(on);
}

// The base Begin runs first so that the values, target and state set here are the ones that stay.
// m_EmergeDistance has no row in the property table, so it is fixed at 10 here.
void CPinderBoss::Begin()
{
    CAttackingEnemyAI::Begin();
    m_EmergeDistance = 10.0f;
    m_MeleeDone      = 0;
    SetSightTarget(m_pLevel ? m_pLevel->Player(0) : nullptr);
    SetState(STATE_VOYEUR);
    if (CAIBoneOverride* head = InitBoneOverride(BONE_HEAD, 0))
        head->SetMode(CAIBoneOverride::BO_ADJUST_ANGLES);
}

// Only the camera's direction is used; the line to the boss starts at the player's position. The
// player counts as aiming when the distance times (1 - cosine of the angle off target) is under
// 0.05. At 10 units that allows about 5.7 degrees and at 40 units about 2.9, so the cone narrows
// with distance.
bool CPinderBoss::PlayerAimingAtMe() const
{
    const CPlayer* player = m_pLevel ? ActorAs<CPlayer>(m_pLevel->Player(0)) : nullptr;
    CCamera*       camera = player ? player->Camera() : nullptr;
    if (!camera)
        return false;
    camera->ObjectToWorld(); // rebuilds stale matrices
    matrix4 v2w;
    camera->GetViewToWorldMatrix(v2w);
    const vector3 f     = v2w.GetRow(2);
    const vector3 delta = m_Position - player->m_Position;
    // A very short offset is scaled up first so that it can be normalised. If both stand on the
    // same point the length stays 0 and the answer is false, which also avoids dividing by zero
    // below.
    vector3       u     = delta;
    if (u.LengthSquared() < 1e-7f)
        u = u * 1e6f;
    const float length = u.Length();
    if (u.LengthSquared() >= 1e-7f)
        u = u * (1.0f / length);
    const float ulen = u.Length();
    if (ulen <= 0.0f)
        return false;
    const float k    = f.Dot(u) / ulen;
    const float dist = delta.Length();
    const float e    = (u * (k * dist) - delta).Length();
    return e < kAimTolerance;
}

// A hidden boss skips everything, the base update included, so no mode change below can happen
// until he is shown.
void CPinderBoss::Update(float dt)
{
    if (IsHidden())
        return;
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_AutoFireTarget = UpdateAutofireAimPosition(dt);
    if (CAIBoneOverride* head = GetBoneOverride(BONE_HEAD))
    {
        CActor* look  = SightTarget();
        // Both angles stay 0 unless the mode has the aiming flag, which brings the head back to
        // straight ahead after a run. A target at a yaw of 1.2 is held at 0.785398, so the head
        // does not twist past 45 degrees.
        float   pitch = 0.0f, yaw = 0.0f;
        if (look && m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & MODE_FLAG_AIMING))
        {
            pitch = std::clamp(PitchTo(*look), -kHeadPitch, kHeadPitch);
            yaw   = std::clamp(YawTo(*look), -kHeadYaw, kHeadYaw);
        }
        head->m_TargetAngles.x = pitch;
        head->m_TargetAngles.y = yaw;
    }
    CActor*     player = m_pLevel ? m_pLevel->Player(0) : nullptr;
    // Mode and time are read once, before the switch, so a mode set below does not trigger a
    // second change in the same frame.
    const int   mode   = PinderModeId();
    const float inMode = TimeInMode();
    switch (StateId())
    {
    case STATE_VOYEUR:
        HoldPosition();
        // Aim can interrupt him while he is still rising, but a dive plays to its end:
        // MODE_SUBMERGE is not tested here, and he rises again only from MODE_TUB_IDLE_DOWN.
        if ((mode == MODE_TUB_IDLE_UP || mode == MODE_EMERGE) && PlayerAimingAtMe())
            SetMode(MODE_SUBMERGE);
        else if (mode == MODE_TUB_IDLE_DOWN && !PlayerAimingAtMe())
            SetMode(MODE_EMERGE);
        break;
    case STATE_TURRET:
        if (!player)
            break;
        if (mode == MODE_EMERGE || mode == MODE_TUB_FIRING)
            TurnAI(YawTo(player->m_Position), m_TurnSpeed * dt);
        else if (mode == MODE_TUB_IDLE_DOWN)
        {
            TurnAI(YawTo(player->m_Position), m_TurnSpeed * dt);
            // He comes up when the hiding time is over, or sooner if the player steps inside the
            // emerge distance. He has been turning towards the player meanwhile, so he surfaces
            // facing him.
            if (inMode >= m_HideTime || (player->m_Position - m_Position).Length() < m_EmergeDistance)
                SetMode(MODE_EMERGE);
        }
        break;
    case STATE_RHINO:
        if (mode == MODE_RUN)
        {
            // The destination is renewed every frame so that the run follows a moving player.
            // Without a player he keeps the last one.
            if (player)
                SetDestinationPosition(player->m_Position);
            MoveToDestination(dt * m_RunSpeed);
            // Running out of time is tested before melee range, so if both happen in one frame he
            // stops for breath and does not throw. Clearing m_MeleeDone selects the longer-running
            // m_BreathTime case, the one for a rest without a throw.
            if (inMode >= m_RunTime)
            {
                SetMode(MODE_BREATHLESS);
                m_MeleeDone = 0;
                SetAutoFire(0);
            }
            else if (player && (player->m_Position - m_Position).Length() <= m_MeleeDistance)
            {
                SetMode(MODE_MELEE);
                SetAutoFire(0);
            }
        }
        else if (mode == MODE_MELEE)
            HoldPosition();
        else if (mode == MODE_BREATHLESS)
        {
            HoldPosition();
            // m_MeleeDone tells the two rests apart: after a throw he waits m_MeleeBreathTime,
            // after a full run m_BreathTime. It is cleared on leaving so that the next rest starts
            // undecided.
            if (inMode >= (m_MeleeDone ? m_MeleeBreathTime : m_BreathTime))
            {
                MoveFast();
                SetMode(MODE_RUN);
                SetAutoFire(1);
                m_MeleeDone = 0;
            }
        }
        break;
    // The return skips the base update for as long as this state lasts; the other states reach it.
    case STATE_GOTO:
        if (mode != MODE_IDLE)
            SetMode(MODE_IDLE);
        return;
    default:
        break;
    }
    CAttackingEnemyAI::Update(dt);
}

void CPinderBoss::TurretStateSetup() { SetMode(MODE_EMERGE); }

// Auto fire is switched on here because the Breathless branch in Update, which also does it, is
// not passed on the first run.
void CPinderBoss::RhinoStateSetup()
{
    SetMode(MODE_RUN);
    MoveFast();
    SetAutoFire(1);
}

// The throw happens once, on entering the mode. ActorAs gives null if the sight target is missing
// or is not a player, and then only the animation plays.
void CPinderBoss::SetupThrowMode()
{
    if (CPlayer* player = ActorAs<CPlayer>(SightTarget()))
        player->Throw(this);
}

void CPinderBoss::AdvanceThrowMode() { HoldPosition(); }

// The turret cycle is Emerge, TubFiring, Submerge, TubIdleDown; Update closes it by going back to
// Emerge. Modes that are not named under a state stay as they are when their animation ends.
void CPinderBoss::HandleEndOfAnimation()
{
    const int mode = PinderModeId();
    switch (StateId())
    {
    case STATE_RHINO:
        if (mode == MODE_MELEE)
        {
            SetMode(MODE_BREATHLESS);
            // Update reads this flag to pick the rest after a throw, so it must be set together
            // with the change to Breathless.
            m_MeleeDone = 1;
        }
        break;
    case STATE_TURRET:
        if (mode == MODE_EMERGE)
        {
            // Auto fire is on exactly from the end of the rise to the end of the firing animation,
            // so he does not shoot while diving or hiding.
            SetAutoFire(1);
            SetMode(MODE_TUB_FIRING);
        }
        else if (mode == MODE_TUB_FIRING)
        {
            SetAutoFire(0);
            SetMode(MODE_SUBMERGE);
        }
        else if (mode == MODE_SUBMERGE)
            SetMode(MODE_TUB_IDLE_DOWN);
        break;
    case STATE_VOYEUR:
        if (mode == MODE_EMERGE)
            SetMode(MODE_TUB_IDLE_UP);
        else if (mode == MODE_SUBMERGE)
            SetMode(MODE_TUB_IDLE_DOWN);
        break;
    case STATE_GOTO:
        SetMode(MODE_IDLE);
        break;
    default:
        break;
    }
}

// In the turret state he can be hurt only while firing, so shots during the rise, the dive or the
// hiding are dropped before the base class sees them. In the rhino state every mode lets damage
// through.
void CPinderBoss::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    if (IsHidden() || StateId() == STATE_VOYEUR)
        return;
    if (StateId() == STATE_TURRET && PinderModeId() != MODE_TUB_FIRING)
        return;
    CAttackingEnemyAI::HandleDamage(info, raiseCauses);
}
