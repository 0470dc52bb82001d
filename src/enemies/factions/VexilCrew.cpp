// The Vexil crew: sweeping fire, aimed attacks, cover when hurt and taunts.
#include "enemies/factions/VexilCrew.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "ai/AIWeapon.h"
#include "ai/PlayerAIServices.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"
#include "enemies/factions/VexilAccessories.h"
#include "enemies/factions/VexilTaunt.h"
#include "player/PlayerModeFlags.h"
#include "rules/ActorAs.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Runs a gunman with two ways of firing. Shoot rolls between a sweeping burst, whose aim point
// slides along a line past the target, and an aimed attack that passes through PreAim, AimedAttack
// and PostAim before returning to idle. The sweep lives in m_SweepPoint and m_SweepDirection, set
// when a burst starts and advanced while it fires. SelectTask handles the attack states itself,
// for lost targets, empty weapons and low health, and leaves the others to the shared faction
// selection.
const CProperty        CVexilCrew::MemberProperties[] = {
           {"AtCh", CProperty::TYPE_U8, int(offsetof(CVexilCrew, m_AimedAttackChance)), nullptr},
           {"CvHl", CProperty::TYPE_U8, int(offsetof(CVexilCrew, m_CoverHealth)), nullptr},
           {"ACov", CProperty::TYPE_BOOL, int(offsetof(CVexilCrew, m_CoverOnNewTarget)), nullptr},
           {"NoAc", CProperty::TYPE_BOOL, int(offsetof(CVexilCrew, m_NoAccessories)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked, so these callbacks belong only in the tables of a CVexilCrew.
CVexilCrew& VexilCrew(CActor& actor) { return static_cast<CVexilCrew&>(actor); }

const u32 VexilCrewTauntFlags = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED;
const u32 VexilCrewCounterFlags =
    EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_DEATH | EnemyModeFlags::MODE_FLAG_NO_TURN;
const u32   VexilCrewAttackFlags  = EnemyModeFlags::MODE_FLAG_ATTACK;
const float VexilCrewShortVector2 = 1e-7f;

void VexilCrewTauntSetup(CActor& a) { VexilCrew(a).SetupTauntMode(); }
void VexilCrewTauntAdvance(CActor& a, float dt) { VexilCrew(a).AdvanceTauntMode(dt); }
void VexilCrewTauntExit(CActor& a) { VexilCrew(a).ExitTauntMode(); }
void VexilCrewAttackSetup(CActor& a) { VexilCrew(a).SetupAttackMode(); }
void VexilCrewAttackAdvance(CActor& a, float dt) { VexilCrew(a).AdvanceAttackMode(dt); }
void VexilCrewAttackExit(CActor& a) { VexilCrew(a).ExitAttackMode(); }
void VexilCrewIdleSetup(CActor& a) { VexilCrew(a).SetupIdleMode(); }
void VexilCrewIdleAdvance(CActor& a, float dt) { VexilCrew(a).AdvanceIdleMode(dt); }
void VexilCrewIdleExit(CActor& a) { VexilCrew(a).ExitIdleMode(); }

// A vector too short to normalise is scaled up first and left as it is
// when still too short.
vector3 VexilCrewNormalised(vector3 v)
{
    // The limit applies to the squared length. A vector 0.0001 long gives 1e-8, is scaled to a
    // length of 100 and then normalised. One of 1e-10 is still too short after scaling and comes
    // back unnormalised, as does a zero vector, which avoids a division by zero. Callers can't
    // rely on unit length for such input.
    if (v.LengthSquared() < VexilCrewShortVector2)
    {
        v = v * 1e6f;
        if (v.LengthSquared() < VexilCrewShortVector2)
            return v;
    }
    return v * (1.0f / v.Length());
}
} // namespace

// PreAim and PostAim run on the idle callbacks and carry no attack flag; only AimedAttack uses the
// attack ones. What links the three is Shoot, AdvanceAttackMode and HandleEndOfAnimation.
const CActorModeInfo CVexilCrew::m_ModeTable[] = {
    {MODE_TAUNT, "Taunt", &VexilCrewTauntSetup, &VexilCrewTauntAdvance, &VexilCrewTauntExit, 600, VexilCrewTauntFlags,
     nullptr},
    {MODE_COUNTER, "Counter", &CBadguy::CounterSetup, &CBadguy::CounterAdvance, &CBadguy::CounterExit, 1100,
     VexilCrewCounterFlags, nullptr},
    {MODE_AIMED_ATTACK, "AimedAttack", &VexilCrewAttackSetup, &VexilCrewAttackAdvance, &VexilCrewAttackExit, 500,
     VexilCrewAttackFlags, nullptr},
    {MODE_PRE_AIM, "PreAim", &VexilCrewIdleSetup, &VexilCrewIdleAdvance, &VexilCrewIdleExit, 500, 0, nullptr},
    {MODE_POST_AIM, "PostAim", &VexilCrewIdleSetup, &VexilCrewIdleAdvance, &VexilCrewIdleExit, 500, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CVexilCrew::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// The crew adds no states of its own, so the table holds just its end row and the hierarchy leads
// on to the common enemy's states.
const CActorModeInfo CVexilCrew::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CVexilCrew::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CVexilCrew::CVexilCrew() { Init(); }

CVexilCrew::~CVexilCrew() {}

void CVexilCrew::Init()
{
    m_SweepPoint        = vector3(0.0f, 0.0f, 0.0f);
    m_SweepDirection    = vector3(0.0f, 0.0f, 0.0f);
    m_SweepSpeed        = kSweepSpeed;
    m_AimedAttackChance = 25;
    m_CoverHealth       = 40;
    m_TauntWanted       = 0;
    m_CoverOnNewTarget  = 0;
    m_NoAccessories     = 0;
    SelectCurrentAttack(1);
    m_CounterOffset = vector3(0.0f, 0.0f, -0.88f);
    AddAITimer(&m_TauntTimer);
}

bool CVexilCrew::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CVexilCrew::Update(float dt) { CBadguy::Update(dt); }
void CVexilCrew::Setup() { CBadguy::Setup(); }
void CVexilCrew::Reset() { CBadguy::Reset(); }
void CVexilCrew::HandleBeingShotAt(const CActor& shooter) { CBadguy::HandleBeingShotAt(shooter); }
bool CVexilCrew::ShouldShoot() { return CBadguy::ShouldShoot(); }

// With m_NoAccessories set nothing is drawn from the random generator either, and the slots stay
// as they are.
void CVexilCrew::Begin()
{
    // Before the common enemy's Begin, which spawns the accessories.
    if (!m_NoAccessories)
        VexilAccessories::Dress(*this, VexilAccessories::WEARER_CREW, VexilAccessories::Draw());
    CBadguy::Begin();
}

// ---- Taunts -------------------------------------------------------------------------------------

VEXIL_TAUNT_MEMBERS(CVexilCrew)

void CVexilCrew::DoDamageReaction(CDamageInfo& info, float yaw)
{
    CBadguy::DoDamageReaction(info, yaw);
    // A hit cancels a taunt that was still waiting to be played.
    m_TauntWanted = 0;
}

// ---- Targets and tasks -----------------------------------------------------------------------

void CVexilCrew::AcquiredNewTarget()
{
    // m_CoverOnNewTarget, the "ACov" property, sends the crew member to cover first instead of
    // hunting.
    TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, m_CoverOnNewTarget ? int(STATE_TAKE_COVER) : int(STATE_HUNT),
                  m_CoverOnNewTarget);
}

int CVexilCrew::SelectTask()
{
    const int state = StateId();
    // Past this point the state is Attack or AttackPause and may be interrupted.
    if (HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED) || (state != STATE_ATTACK && state != STATE_ATTACK_PAUSE))
        return FactionTaskSelection::SelectFactionTask(*this);
    // Attack and AttackPause: patrol when the target is gone, cover when hurt.
    if (!HasSightTarget())
    {
        ReleaseAttackToken();
        SetState(STATE_PATROL);
        return 1;
    }
    const CAIWeapon* weapon = PrimaryWeapon();
    // The reload waits for the attack idle, so a shot or aiming animation in progress isn't cut
    // off. It also comes before the health test: a hurt crew member with an empty weapon reloads
    // first and is considered for cover on a later call.
    if (weapon && !weapon->HasAmmo() && CurrentModeId() == MODE_ATTACK_IDLE)
    {
        ReloadWeapon();
        return 1;
    }
    // The comparison is strict: with the default of 40, a health of exactly 40 keeps attacking and
    // 39 takes cover.
    if (Health() < float(m_CoverHealth))
        SetState(STATE_TAKE_COVER);
    return 1;
}

// ---- Attacks ------------------------------------------------------------------------------------

void CVexilCrew::Shoot()
{
    const CAIWeapon* weapon = CurrentWeapon();
    // The upper bound is raised to the minimum when the weapon's range is reversed: a minimum of 5
    // and a maximum of 3 give 5 shots. Without a weapon the count is 1.
    m_ShotsWanted           = weapon
                                  ? s16(x_irand(weapon->m_MinShots, weapon->m_MinShots > weapon->m_MaxShots ? weapon->m_MinShots
                                                                                                            : weapon->m_MaxShots))
                                  : s16(1);
    // Attack 2 has its own mode and skips the roll for an aimed attack.
    if (m_CurrentAttack == 2)
    {
        AIStateSetMode(m_Attacks[2].m_Mode);
        return;
    }
    // A call during PreAim must not roll again, or the aiming already begun could be replaced by a
    // sweeping burst.
    if (CurrentModeId() == MODE_PRE_AIM)
        return;
    // With the default chance of 25, rolls 1 to 25 start the aimed attack and 26 to 100 the sweep.
    // A chance of 0 rules out aiming and 100 rules out sweeping.
    AIStateSetMode(x_irand(1, 100) > m_AimedAttackChance ? int(MODE_ATTACK) : int(MODE_PRE_AIM));
}

void CVexilCrew::AdvanceAttackMode(float dt)
{
    // The mode is noted first because the common enemy's advance may leave it. Only that change,
    // out of AimedAttack, leads on to PostAim; ordinary attacks end as the base decides.
    const bool aimed = CurrentModeId() == MODE_AIMED_ATTACK;
    CBadguy::AdvanceAttackMode(dt);
    if (aimed && CurrentModeId() != MODE_AIMED_ATTACK)
        AIStateSetMode(MODE_POST_AIM);
}

void CVexilCrew::SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand)
{
    if (CurrentModeId() != MODE_AIMED_ATTACK)
    {
        const CAIWeapon* weapon = CurrentWeapon();
        // A new sweep is set up only while no automatic fire is running. Later bullets of a burst
        // keep the line they started on instead of jumping back to its beginning. The setup
        // precedes the base call so that the sweep is in place when the bullet is spawned.
        if (weapon && weapon->m_AutoFireState == CAIWeapon::AUTO_FIRE_NONE)
            SetSweepingFireParameters();
    }
    CBadguy::SpawnBullet(hotPoint, hand);
}

vector3 CVexilCrew::UpdateAutofireAimPosition(float dt)
{
    if (CurrentModeId() == MODE_AIMED_ATTACK)
        return CBadguy::UpdateAutofireAimPosition(dt);
    // The point moves by speed times time: at 2 units per second, a frame of 0.05 seconds shifts
    // it by 0.1. It isn't tied to the target again until the next setup.
    m_SweepPoint = m_SweepPoint + m_SweepDirection * (m_SweepSpeed * dt);
    return m_SweepPoint;
}

// Chooses where the sweep starts and which way it runs. The start depends on the target: the plain
// position for an actor that is no AI, the chest for an AI, and a separate aim position for the
// player. Without a target the last sweep point is kept and only the direction is worked out anew.
void CVexilCrew::SetSweepingFireParameters()
{
    CActor* target = SightTarget();
    if (target)
    {
        const CBaseAI* ai = ActorAs<CBaseAI>(target);
        if (!ai)
            m_SweepPoint = target->m_Position;
        else if (!PlayerAIServices::AsPlayer(target))
            m_SweepPoint = ai->AimAtPoint(AIM_CHEST);
        else
        {
            // While the player is countering or evading, the aim uses AIM_FIXED instead of the
            // chest.
            const bool dodging  = target->HasAnyModeFlags(PMF_COUNTER) || PlayerAIServices::IsInEvadeMode(target);
            m_SweepPoint        = PlayerAimAtPosition(*ai, dodging ? AIM_FIXED : AIM_CHEST);
            const float   dx    = m_SweepPoint.x - m_Position.x;
            const float   dz    = m_SweepPoint.z - m_Position.z;
            const vector3 side  = VexilCrewNormalised(vector3(dz, 0.0f, dx));
            const vector3 v     = PlayerAIServices::RealVelocity(target);
            const float   along = VexilCrewNormalised(v).Dot(side);
            // A player who moves fast enough, and mostly along the sweep line, is followed: a
            // negative along turns the direction round to match the movement. Both tests are
            // needed, since along is taken from the normalised velocity and says nothing about
            // speed.
            if (v.LengthSquared() >= kMovingSpeed2 && std::fabs(along) >= kMovingAlongSweep)
                m_SweepDirection = along < 0.0f ? side * -1.0f : side;
            else
            {
                // Otherwise the side is a coin toss, and the start is moved back by one length of
                // the direction. The sweep thus crosses the aim point after 1 / m_SweepSpeed
                // seconds instead of starting on it.
                m_SweepDirection = x_irand(0, 1) == 1 ? side * -1.0f : side;
                m_SweepPoint     = m_SweepPoint - m_SweepDirection;
            }
            return;
        }
    }
    // Reached for targets other than the player and for no target; the direction here is neither
    // matched to movement nor randomised, and the start isn't moved back.
    m_SweepDirection = VexilCrewNormalised(vector3(m_SweepPoint.z - m_Position.z, 0.0f, m_SweepPoint.x - m_Position.x));
}

// ---- Ends of animations ----------------------------------------------------------------------

void CVexilCrew::HandleEndOfAnimation()
{
    switch (CurrentModeId())
    {
    case MODE_POST_AIM:
    case MODE_TAUNT:
        FinishToIdle();
        return;
    case MODE_PRE_AIM:
        CActor::HandleEndOfAnimation();
        // The base ends the PreAim animation first, then the aimed attack starts; in the other
        // order the base would act on the new mode.
        AIStateSetMode(MODE_AIMED_ATTACK);
        return;
    case MODE_COUNTER:
        CActor::HandleEndOfAnimation();
        // Only the counter puts the default blend time back to the saved value.
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
