// The armoured crew member's aim, volleys, armour break, strafes and weak
// points.
#include "enemies/factions/MafiaCrew.h"

#include "actors/ActorMode.h"
#include "ai/AIWeapon.h"
#include "base/x_random.h"
#include "collision/Collision.h"
#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Drives a gunman whose shots are spaced by an aiming delay and grouped in volleys, with state
// changes hung mostly on the end of animations. The aim state counts down and hands over to the
// attack state; when the shot's animation ends, the actor either aims again or reloads. Broken
// armour and weak-point hits only raise pending flags, which HandleEndOfAnimation serves before
// anything else. Broken armour leads through a taunt into timed strafes that end in cover.
const CProperty        CMafiaCrew::MemberProperties[] = {
           {"ADMn", CProperty::TYPE_FLOAT, int(offsetof(CMafiaCrew, m_AimDelayMin)), nullptr},
           {"ADMx", CProperty::TYPE_FLOAT, int(offsetof(CMafiaCrew, m_AimDelayMax)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Unchecked cast: the wrappers below fit only actors that use this class's tables.
CMafiaCrew& Mafia(CActor& actor) { return static_cast<CMafiaCrew&>(actor); }
void        MafiaAimStateSetup(CActor& a) { Mafia(a).SetupAimState(); }
void        MafiaAimStateAdvance(CActor& a, float dt) { Mafia(a).AdvanceAimState(dt); }
void        MafiaAimStateExit(CActor& a) { Mafia(a).ExitAimState(); }
void        MafiaArmorBreakSetup(CActor& a) { Mafia(a).SetupArmorBreak(); }
void        MafiaArmorBreakAdvance(CActor& a, float dt) { Mafia(a).AdvanceArmorBreak(dt); }
void        MafiaArmorBreakExit(CActor& a) { Mafia(a).ExitArmorBreak(); }
void        MafiaAimSetup(CActor& a) { Mafia(a).SetupAimMode(); }
void        MafiaAimAdvance(CActor& a, float dt) { Mafia(a).AdvanceAimMode(dt); }
void        MafiaAimExit(CActor& a) { Mafia(a).ExitAimMode(); }
void        MafiaTauntSetup(CActor& a) { Mafia(a).SetupTauntMode(); }
void        MafiaTauntAdvance(CActor& a, float dt) { Mafia(a).AdvanceTauntMode(dt); }
void        MafiaTauntExit(CActor& a) { Mafia(a).ExitTauntMode(); }
void        MafiaStrafeLSetup(CActor& a) { Mafia(a).SetupStrafeLMode(); }
void        MafiaStrafeLAdvance(CActor& a, float dt) { Mafia(a).AdvanceStrafeLMode(dt); }
void        MafiaStrafeLExit(CActor& a) { Mafia(a).ExitStrafeLMode(); }
void        MafiaStrafeRSetup(CActor& a) { Mafia(a).SetupStrafeRMode(); }
void        MafiaStrafeRAdvance(CActor& a, float dt) { Mafia(a).AdvanceStrafeRMode(dt); }
void        MafiaStrafeRExit(CActor& a) { Mafia(a).ExitStrafeRMode(); }
void        MafiaWPReactionSetup(CActor& a) { Mafia(a).SetupWPReactionMode(); }
void        MafiaWPReactionAdvance(CActor& a, float dt) { Mafia(a).AdvanceWPReactionMode(dt); }
void        MafiaWPReactionExit(CActor& a) { Mafia(a).ExitWPReactionMode(); }
} // namespace

// Serves both tables, since modes and states share one row type. The kind AimState picks the
// state's wrappers and Aim the mode's, so the two must not be mixed up.
#define MAFIA_ROW(id, name, kind, priority, flags)                                                                     \
    {                                                                                                                  \
        id, name, &Mafia##kind##Setup, &Mafia##kind##Advance, &Mafia##kind##Exit, priority, flags, nullptr             \
    }
const CActorModeInfo CMafiaCrew::m_ModeTable[] = {
    MAFIA_ROW(MODE_AIM, "Aim", Aim, 0, 0),
    MAFIA_ROW(MODE_TAUNT, "Taunt", Taunt, 0, 0),
    MAFIA_ROW(MODE_STRAFE_ATTACK_LEFT, "StrafeAttackLeft", StrafeL, 0, 0),
    MAFIA_ROW(MODE_STRAFE_ATTACK_RIGHT, "StrafeAttackRight", StrafeR, 0, 0),
    MAFIA_ROW(MODE_REACTION_WEAKPOINT, "ReactionWeakpoint", WPReaction, 901, 0),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CMafiaCrew::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// StateCount() in the header counts these two rows and has to change with them.
const CActorModeInfo CMafiaCrew::m_StateTable[] = {
    MAFIA_ROW(STATE_AIM, "AimState", AimState, 0, STATE_FLAG_ATTACK),
    MAFIA_ROW(STATE_ARMOR_BREAK, "ArmorBreakState", ArmorBreak, 0, STATE_FLAG_ATTACK),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef MAFIA_ROW
const CActorModeHierarchy CMafiaCrew::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

CMafiaCrew::CMafiaCrew() { Init(); }

CMafiaCrew::~CMafiaCrew() {}

// Repeats the initial values given in the header, and being run by the constructor it has the last
// word; change both together.
void CMafiaCrew::Init()
{
    m_AimDelayMin       = 2.0f;
    m_AimDelayMax       = 2.0f;
    m_AimTimeLeft       = 0.0f;
    m_StrafeTimeLeft    = 0.0f;
    m_ShotsLeft         = kVolley;
    m_ArmorBreakPending = 0;
    m_WeakpointPending  = 0;
}

bool CMafiaCrew::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CMafiaCrew::Begin()
{
    CBadguy::Begin();
    // Comes after the base call so that patrol replaces whatever state CBadguy::Begin chose.
    SetState(STATE_PATROL);
}

// ---- Aim and volleys -------------------------------------------------------------------------

void CMafiaCrew::SetupAimState()
{
    // x_frand answers the minimum when both ends agree.
    m_AimTimeLeft = x_frand(m_AimDelayMin, m_AimDelayMax);
    SetMode(MODE_AIM);
}

void CMafiaCrew::AdvanceAimState(float dt)
{
    m_AimTimeLeft -= dt;
    // The test is strict: a delay of 2.0 with steps of 0.5 stands at 0.0 after four updates and
    // attacks on the fifth.
    if (m_AimTimeLeft < 0.0f)
        SetState(STATE_ATTACK);
}

void CMafiaCrew::DoInfrequentUpdate(float dt)
{
    const CAIWeapon* weapon = PrimaryWeapon();
    const int        state  = StateId();
    // A reload under way is not started again, and an aim is left to run its course. Without a
    // primary weapon nothing is reloaded.
    if (weapon && !weapon->HasAmmo() && state != STATE_RELOAD && state != STATE_AIM)
        ReloadWeapon();
    // Names CAttackingEnemyAI directly, so no override in CBadguy is run from here.
    CAttackingEnemyAI::DoInfrequentUpdate(dt);
}

// ---- Threats ------------------------------------------------------------------------------------

void CMafiaCrew::AcquiredNewTarget()
{
    CBadguy::AcquiredNewTarget();
    // Set after the base handler, so cover wins over the state that handler picked.
    SetState(STATE_TAKE_COVER);
}

void CMafiaCrew::HandleBeingShotAt(const CActor&) { SetState(STATE_TAKE_COVER); }

// ---- Armour break, taunt and strafes -------------------------------------------------------------

void CMafiaCrew::HandleArmorDestroyed()
{
    // Armour can go with the killing hit; a dead actor must not start the taunt.
    if (!IsDead())
        SetState(STATE_ARMOR_BREAK);
}

// Only raises the flag. The animation now playing finishes first, and HandleEndOfAnimation then
// starts the taunt.
void CMafiaCrew::SetupArmorBreak() { m_ArmorBreakPending = 1; }

// The strafe time is loaded here but counted down only in the strafe modes, so the length of the
// taunt takes nothing from it.
void CMafiaCrew::SetupTauntMode() { m_StrafeTimeLeft = kStrafeTime; }

void CMafiaCrew::AdvanceStrafeLMode(float dt) { AdvanceStrafe(dt); }

void CMafiaCrew::AdvanceStrafeRMode(float dt) { AdvanceStrafe(dt); }

// Both directions share one clock. Swapping sides at a wall does not reload it, so the strafes
// last 3 seconds together, not 3 each.
void CMafiaCrew::AdvanceStrafe(float dt)
{
    m_StrafeTimeLeft -= dt;
    if (m_StrafeTimeLeft <= 0.0f)
    {
        m_StrafeTimeLeft = 0.0f;
        SetState(STATE_TAKE_COVER);
    }
}

void CMafiaCrew::HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& r)
{
    CBadguy::HandleCollisionToActor(other, c, r);
    // An upright wall has a normal with y near 0 and turns the strafe round; a floor, with y near
    // 1, is ignored.
    if (StateId() != STATE_ARMOR_BREAK || !(other.m_TypeFlags & kWallKinds) || c.m_Contact.m_Normal.y >= kSteepWall)
        return;
    // The mode is read once and the branches are exclusive, so one contact swaps the side once
    // instead of there and back.
    const int mode = BadguyModeId();
    if (mode == MODE_STRAFE_ATTACK_LEFT)
        SetMode(MODE_STRAFE_ATTACK_RIGHT);
    else if (mode == MODE_STRAFE_ATTACK_RIGHT)
        SetMode(MODE_STRAFE_ATTACK_LEFT);
}

// ---- Hits ----------------------------------------------------------------------------------------

void CMafiaCrew::HandleWeakpointHit() { m_WeakpointPending = 1; }

void CMafiaCrew::DoDamageReaction(CDamageInfo& info, float yaw)
{
    // Drops the reaction only, so the taunt plays to its end and can lead into the strafes.
    if (BadguyModeId() == MODE_TAUNT)
        return;
    CBadguy::DoDamageReaction(info, yaw);
}

void CMafiaCrew::HandleEndOfAnimation()
{
    // Armour break goes first. A weak-point hit pending at the same time keeps its flag and waits
    // until after the taunt.
    if (m_ArmorBreakPending)
    {
        m_ArmorBreakPending = 0;
        SetMode(MODE_TAUNT);
        return;
    }
    const int mode = BadguyModeId();
    // During the taunt the flag stays up, since a reaction here would replace the step into the
    // strafe below.
    if (m_WeakpointPending && mode != MODE_TAUNT)
    {
        m_WeakpointPending = 0;
        AIStateSetMode(MODE_REACTION_WEAKPOINT);
        return;
    }
    switch (mode)
    {
    case MODE_TAUNT:
        // An even draw between the two sides.
        SetMode(x_irand(0, 1) == 1 ? MODE_STRAFE_ATTACK_LEFT : MODE_STRAFE_ATTACK_RIGHT);
        return;
    case MODE_REACTION_WEAKPOINT:
        SetMode(MODE_ATTACK_IDLE);
        return;
    case MODE_ATTACK:
    case MODE_COVER_DUCK_SHOOT:
        // The base handler runs first so that the aim or reload chosen below is what stands.
        CBadguy::HandleEndOfAnimation();
        // From 3, the first two shots leave 2 and 1 and go back to aiming; the third leaves 0,
        // refills the count and reloads.
        if (--m_ShotsLeft > 0)
        {
            SetState(STATE_AIM);
            return;
        }
        m_ShotsLeft = kVolley;
        ReloadWeapon();
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
