// The minigun gunner: its fire modes, its seat and its fall.
#include "enemies/bosses/MinigunThug.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIWeapon.h"
#include "collision/BasicPhysics.h"
#include "data/TextFileParser.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// ParseProperty passes this table to the parser, which writes through the byte offset, so a row's
// type must match the member's type. The null row ends the table.
const CProperty        CMinigunThug::MemberProperties[] = {
           {"DRT", CProperty::TYPE_FLOAT, int(offsetof(CMinigunThug, m_RocketDelay)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked, so the wrappers below belong only in the tables of this class or of a
// class derived from it.
CMinigunThug& Gunner(CActor& actor) { return static_cast<CMinigunThug&>(actor); }

void AttackSetup(CActor& a) { Gunner(a).SetupAttackMode(); }
void AttackAdvance(CActor& a, float dt) { Gunner(a).AdvanceAttackMode(dt); }
void AttackExit(CActor& a) { Gunner(a).ExitAttackMode(); }
void SitSetup(CActor& a) { Gunner(a).SetupSitMode(); }
void SitAdvance(CActor& a, float dt) { Gunner(a).AdvanceSitMode(dt); }
void SitExit(CActor& a) { Gunner(a).ExitSitMode(); }
void FallSetup(CActor& a) { Gunner(a).SetupFallingDeathMode(); }
void FallAdvance(CActor& a, float dt) { Gunner(a).AdvanceFallingDeathMode(dt); }
void FallExit(CActor& a) { Gunner(a).ExitFallingDeathMode(); }
void AttackStateSetup(CActor& a) { Gunner(a).SetupAttackState(); }
void AttackStateAdvance(CActor& a, float dt) { Gunner(a).AdvanceAttackState(dt); }
void AttackStateExit(CActor& a) { Gunner(a).ExitAttackState(); }

// Seated, it neither paths nor chooses tasks.
const ModeTaskFunction GunnerAttackTasks[] = {
    &CTargettingEnemyAI::TaskDetectTargets, &CTargettingEnemyAI::TaskSelectTarget, &CBaseAI::TaskVisionCheck, nullptr};
} // namespace

// Rows are found by id and the zero row closes the list. The hierarchy below links on to
// CAttackingEnemyAI's table, which supplies the modes not listed here, such as MODE_DEATH.
const CActorModeInfo CMinigunThug::m_ModeTable[] = {
    {MODE_MINIGUN_ATTACK, "MINIGUNTHUG_Attack", &AttackSetup, &AttackAdvance, &AttackExit, 500, 0, nullptr},
    {MODE_MINIGUN_IDLE, "MINIGUNTHUG_Idle", &SitSetup, &SitAdvance, &SitExit, 500, 0, nullptr},
    {MODE_MINIGUN_DEATH, "MINIGUNTHUG_Death", &FallSetup, &FallAdvance, &FallExit, 500, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CMinigunThug::m_ModeHierarchy{m_ModeTable, &CAttackingEnemyAI::m_ModeHierarchy};

const CActorModeInfo CMinigunThug::m_StateTable[] = {
    {STATE_ATTACK, "Attack", &AttackStateSetup, &AttackStateAdvance, &AttackStateExit, 0, STATE_FLAG_ATTACK,
     GunnerAttackTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CMinigunThug::m_StateHierarchy{m_StateTable, &CAttackingEnemyAI::m_StateHierarchy};

CMinigunThug::~CMinigunThug() { m_Helo = nullptr; }

// Its own tag is tried first, and the base parser runs only when that fails.
bool CMinigunThug::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CAttackingEnemyAI::ParseProperty(parser);
}

// Only a death chosen from outside (the helicopter or a script) hurts it.
void CMinigunThug::HandleDamage(CDamageInfo&, int) {}

void CMinigunThug::Idle() { SetMode(MODE_MINIGUN_IDLE); }

// Besides answering the helicopter, this gives the gunner player 0 as its sight target when it has
// none. Update calls it every frame, so a helicopter or player that appears late is still picked
// up. The result is null while the level has no helicopter.
CHeloBoss* CMinigunThug::GetHelo()
{
    if (!m_Helo.get())
        m_Helo = CObjectInlineGlobalList<CHeloBoss>::First(m_pLevel);
    if (!HasSightTarget() && m_pLevel)
        if (CActor* player = m_pLevel->Player(0))
            SetSightTarget(player);
    return ActorAs<CHeloBoss>(m_Helo.get());
}

// Asking for the current mode does nothing, so repeating FIRE_BURSTS does not restart its timer.
// m_FireMode changes only at the end, so the Shoot call under FIRE_MINIGUN still sees the previous
// mode.
void CMinigunThug::SetFireMode(eMinigunThugRocketModes mode)
{
    if (mode == m_FireMode)
        return;
    switch (mode)
    {
    case FIRE_OFF:
        SetState(STATE_DO_NOTHING);
        if (CAIWeapon* weapon = CurrentWeapon())
            weapon->EndAutoFire();
        break;
    case FIRE_MINIGUN:
        if (CAIWeapon* weapon = CurrentWeapon())
            weapon->EndAutoFire();
        SelectCurrentAttack(1);
        SetState(STATE_ATTACK);
        Shoot();
        break;
    // A request is never stored as such: it becomes FIRE_ROCKET_WINDUP through the nested call,
    // and the early return keeps the last line from overwriting that.
    case FIRE_ROCKET_REQUEST:
        // A request while winding up keeps the delay running.
        if (m_FireMode != FIRE_ROCKET_WINDUP)
            SetFireMode(FIRE_ROCKET_WINDUP);
        m_FireMode = FIRE_ROCKET_WINDUP;
        return;
    case FIRE_ROCKET_WINDUP:
        SelectCurrentAttack(2);
        SetMode(MODE_MINIGUN_IDLE);
        SetState(STATE_DO_NOTHING);
        // The rocket leaves from Update once this runs below zero. Until then the gunner sits idle
        // with attack 2 already selected.
        m_FireModeTimer = m_RocketDelay;
        break;
    case FIRE_BURSTS:
        SelectCurrentAttack(3);
        SetState(STATE_ATTACK);
        m_FireModeTimer = m_BurstInterval;
        break;
    default:
        break;
    }
    m_FireMode = mode;
}

bool CMinigunThug::PlayerInArc() const
{
    const CActor* player = m_pLevel ? m_pLevel->Player(0) : nullptr;
    if (!player)
        return false;
    // The wrap of the heading into 0-2pi costs a few ulps: a player on the
    // diagonal to the right must stay outside the arc like one to the left.
    const float yaw = YawToObject(player);
    // With the slack the limit is about 0.7853962, so a yaw of 0.785397, just under 45 degrees,
    // already counts as outside on either side.
    return std::fabs(yaw) < kFireYaw - kYawSlack;
}

// Under FIRE_MINIGUN this runs every frame, so the gunner stops and resumes as the player crosses
// the edge of the arc. Under FIRE_BURSTS it runs once per interval.
void CMinigunThug::FireIfInArc()
{
    if (PlayerInArc())
    {
        SetState(STATE_ATTACK);
        Shoot();
    }
    else
    {
        SetMode(MODE_MINIGUN_IDLE);
        SetState(STATE_DO_NOTHING);
    }
}

// The fire mode is handled before the base update, so the base update already works with any state
// or mode chosen here in the same frame.
void CMinigunThug::Update(float dt)
{
    GetHelo();
    if (m_FireMode == FIRE_ROCKET_WINDUP)
    {
        m_FireModeTimer -= dt;
        if (m_FireModeTimer < 0.0f)
        {
            SelectCurrentAttack(2);
            SetState(STATE_ATTACK);
            SetMode(MODE_MINIGUN_ATTACK);
            // The shot must come before FIRE_OFF: Shoot leaves the mode alone only while
            // m_FireMode is still the wind-up, and FIRE_OFF then drops the state to DoNothing and
            // ends auto fire. The helicopter is told last, and the 1 it gets is ROCKET_RIGHT.
            Shoot();
            SetFireMode(FIRE_OFF);
            if (CHeloBoss* helo = ActorAs<CHeloBoss>(m_Helo.get()))
                helo->SetRocketFacing(1);
        }
    }
    else if (m_FireMode == FIRE_BURSTS)
    {
        m_FireModeTimer -= dt;
        if (m_FireModeTimer < 0.0f)
        {
            if (m_pLevel && m_pLevel->Player(0))
                FireIfInArc();
            // The timer restarts from the full interval, even when no shot was possible, and the
            // overshoot is dropped. With 0.5 and steps of 0.2 it goes 0.3, 0.1, -0.1, fires on the
            // third step and returns to 0.5.
            m_FireModeTimer = m_BurstInterval;
        }
    }
    else if (m_FireMode == FIRE_MINIGUN)
        FireIfInArc();
    CAttackingEnemyAI::Update(dt);
}

// The attack animation starts even if there is no player or weapon to fire with. During a rocket
// wind-up it is skipped, because Update has already set that mode itself.
void CMinigunThug::Shoot()
{
    if (m_FireMode != FIRE_ROCKET_WINDUP)
        AIStateSetMode(MODE_MINIGUN_ATTACK);
    CActor*    player = m_pLevel ? m_pLevel->Player(0) : nullptr;
    CAIWeapon* weapon = CurrentWeapon();
    if (player && weapon)
        weapon->EnemyFireWeapon(player->m_Position, -1);
}

// One attack animation plays per shot and then gives way to the seated idle. Other modes, the fall
// included, are left to the base class.
void CMinigunThug::HandleEndOfAnimation()
{
    if (m_pMode && m_pMode->m_CurrentId == MODE_MINIGUN_ATTACK)
        SetMode(MODE_MINIGUN_IDLE);
    else
        CAttackingEnemyAI::HandleEndOfAnimation();
}

// The attack is played from the seat, so the setup, advance and exit of this mode each run the sit
// version first and the base attack second.
void CMinigunThug::SetupAttackMode()
{
    SetupSitMode();
    CAttackingEnemyAI::SetupAttackMode();
}

void CMinigunThug::AdvanceAttackMode(float dt)
{
    AdvanceSitMode(dt);
    CAttackingEnemyAI::AdvanceAttackMode(dt);
}

void CMinigunThug::ExitAttackMode()
{
    ExitSitMode();
    CAttackingEnemyAI::ExitAttackMode();
}

void CMinigunThug::SetupAttackState() { SetMode(MODE_MINIGUN_IDLE); }

// This can fire in addition to the shots Update triggers. It checks visibility and the weapon's
// readiness but not the arc, which is enforced by FireIfInArc leaving STATE_ATTACK.
void CMinigunThug::AdvanceAttackState(float)
{
    if (HasSightTarget() && m_TargetVisible && CurrentWeaponCanFire())
        Shoot();
}

void CMinigunThug::SelectDeathMode()
{
    m_IsDead = 1;
    SetMode(MODE_MINIGUN_DEATH);
}

vector3 CMinigunThug::FallVelocity(bool left, const radian3* heloAngles)
{
    const float x = left ? -kFallSideways : kFallSideways, y = kFallDown, z = 0.0f;
    if (!heloAngles)
        return vector3(x, y, z);
    // Pitch turns about x, yaw about y and roll about z, each working on the result of the one
    // before, so the order matters. With left set and only a yaw of 90 degrees, (-4, -9.8, 0)
    // becomes (0, -9.8, 4): the sideways push follows the cabin while the drop stays vertical.
    const float cp = std::cos(heloAngles->pitch), sp = std::sin(heloAngles->pitch);
    const float cw = std::cos(heloAngles->yaw), sw = std::sin(heloAngles->yaw);
    const float cr = std::cos(heloAngles->roll), sr = std::sin(heloAngles->roll);
    const float y1 = y * cp - z * sp, z1 = y * sp + z * cp;
    const float x2 = x * cw + z1 * sw, z2 = z1 * cw - x * sw;
    const float x3 = x2 * cr - y1 * sr, y3 = y1 * cr + x2 * sr;
    return vector3(x3, y3, z2);
}

// A throw needs the helicopter's angles at this moment, so they are read once here and later turns
// of the helicopter do not bend the fall.
void CMinigunThug::SetupFallingDeathMode()
{
    CHeloBoss* helo = ActorAs<CHeloBoss>(m_Helo.get());
    if (helo && helo->StateId() == CHeloBoss::STATE_STRAFE)
    {
        // It dies in its seat while the helicopter strafes.
        SetMode(MODE_DEATH);
        return;
    }
    radian3 angles(0.0f, 0.0f, 0.0f);
    if (helo)
        helo->GetRotations(&angles);
    const vector3 v = FallVelocity(m_FallLeft != 0, helo ? &angles : nullptr);
    // The gunner may have no physics while seated, and the velocity can only be stored once it
    // exists.
    if (!m_pPhysics)
        AddPhysics();
    if (m_pPhysics)
        m_pPhysics->m_Velocity = v;
    m_FallTime = kFallTime;
}

// The count must pass below zero, not just reach it: from 5 seconds in steps of 0.5 the tenth step
// gives 0 and the eleventh ends the fall.
void CMinigunThug::AdvanceFallingDeathMode(float dt)
{
    m_FallTime -= dt;
    if (m_FallTime < 0.0f)
    {
        End();
        SetMode(MODE_DEATH);
    }
}
