// The Halvek guard: cover while the target is far, the hunt when it is near.
#include "enemies/factions/HalvekGuard.h"

#include "actors/ActorMode.h"
#include "ai/AIWeapon.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Holds cover while the target is far and hunts it when it comes near. SelectTask makes that
// choice itself in the attack, attack pause and take cover states, and leaves the others to the
// shared faction selection. The distance is compared squared against one threshold that all guards
// share. m_SearchAgain links the two halves: leaving cover for the hunt sets it, and going back to
// cover requires it. The remaining methods adapt reloads, movement and animation ends to the
// guard's own modes.
const CProperty        CHalvekGuard::MemberProperties[] = {
           {"DUCv", CProperty::TYPE_FLOAT, int(offsetof(CHalvekGuard, m_UseCoverDistance)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Unchecked, so the wrappers below fit only tables used by guards.
CHalvekGuard& HalvekGuard(CActor& actor) { return static_cast<CHalvekGuard&>(actor); }

void HalvekGuardCoverSetup(CActor& a) { HalvekGuard(a).SetupCover(); }
void HalvekGuardCoverAdvance(CActor& a, float dt) { HalvekGuard(a).AdvanceCover(dt); }
void HalvekGuardCoverExit(CActor& a) { HalvekGuard(a).ExitCover(); }
void HalvekGuardAttackSetup(CActor& a) { HalvekGuard(a).SetupAttackMode(); }
void HalvekGuardAttackAdvance(CActor& a, float dt) { HalvekGuard(a).AdvanceAttackMode(dt); }
void HalvekGuardAttackExit(CActor& a) { HalvekGuard(a).ExitAttackMode(); }

#define GUARD_RELOAD &CBadguy::ReloadSetup, &CBadguy::ReloadAdvance, &CBadguy::ReloadExit
#define GUARD_COVER &HalvekGuardCoverSetup, &HalvekGuardCoverAdvance, &HalvekGuardCoverExit
} // namespace

// Ids from 112 up are numbered per class: 112 is the wall reload here but the door kick in the
// crew, so a mode id means nothing without its class.
const CActorModeInfo CHalvekGuard::m_ModeTable[] = {
    {112, "CoverWallReload", GUARD_RELOAD, 700, MODE_FLAG_COVER | MODE_FLAG_COVER_SLIDE, nullptr},
    {113, "CoverDuckReload", GUARD_RELOAD, 700, MODE_FLAG_COVER, nullptr},
    {114, "CounterOutLeft", GUARD_COVER, 500, MODE_FLAG_NO_TURN | MODE_FLAG_COVER, nullptr},
    {115, "CounterOutRight", GUARD_COVER, 500, MODE_FLAG_NO_TURN | MODE_FLAG_COVER, nullptr},
    {116, "CounterShoot", &HalvekGuardAttackSetup, &HalvekGuardAttackAdvance, &HalvekGuardAttackExit, 500,
     MODE_FLAG_NO_TURN | MODE_FLAG_COVER, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekGuard::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// Holds nothing but the end row, so the guard's states come from CBadguy's table through the
// hierarchy.
const CActorModeInfo CHalvekGuard::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekGuard::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

#undef GUARD_RELOAD
#undef GUARD_COVER

CHalvekGuard::CHalvekGuard() { Init(); }

CHalvekGuard::~CHalvekGuard() {}

void CHalvekGuard::Init()
{
    SelectCurrentAttack(1);
    m_UseCoverDistance = 8.0f;
    m_DiveAllowed      = 1;
}

bool CHalvekGuard::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CHalvekGuard::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_TAKE_COVER, 1); }

int CHalvekGuard::SelectTask()
{
    // Squared to match TargetDistance2DSquared, which spares a square root; the default distance
    // of 8 gives 64.
    if (m_UseCoverThreshold < 0.0f)
        m_UseCoverThreshold = m_UseCoverDistance * m_UseCoverDistance;
    const int state = StateId();
    // An uninterrupted state goes to the shared selection even if it is one of the three named
    // here.
    if (HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED) ||
        (state != STATE_ATTACK && state != STATE_ATTACK_PAUSE && state != STATE_TAKE_COVER))
        return FactionTaskSelection::SelectFactionTask(*this);

    // Comes before the distance is read, since that needs a target. The token is given back so
    // that a guard without a target does not hold it.
    if (!HasSightTarget())
    {
        ReleaseAttackToken();
        SetState(ReturnState());
        return 1;
    }
    const float      distance = TargetDistance2DSquared();
    const CAIWeapon* weapon   = PrimaryWeapon();
    // A guard without a primary weapon does not count as empty, so no reload is started for it.
    const bool       noAmmo   = weapon && !weapon->HasAmmo();
    const int        mode     = BadguyModeId();
    if (state == STATE_TAKE_COVER)
    {
        // A target 7 away gives 49, below 64, and is hunted. At exactly 64 neither this test nor
        // the one for going back to cover passes, so the guard stays as it is.
        if (distance < m_UseCoverThreshold)
        {
            m_SearchAgain = 1;
            SetState(STATE_HUNT);
        }
        if (noAmmo && mode == GetCoverIdle())
            ReloadWeapon();
        return 1;
    }
    // Going back takes a target beyond the threshold, such as 9 away for 81, and a cover search
    // that has found a spot.
    if (m_SearchAgain && distance > m_UseCoverThreshold && m_SearchResult == SEARCH_FOUND)
        SetState(STATE_TAKE_COVER);
    // Outside cover the reload waits for the attack idle, so it does not cut into a running attack
    // mode.
    if (noAmmo && mode == MODE_ATTACK_IDLE)
        ReloadWeapon();
    return 1;
}

int CHalvekGuard::GetReloadMode() const
{
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_WALL_RELOAD, MODE_COVER_WALL_RELOAD);
}

void CHalvekGuard::AttackMoveToDestination(float dt)
{
    // Running to cover is the plain walk, without strafing or back-pedalling.
    if (StateId() == STATE_TAKE_COVER)
        MoveToDestination(dt);
    else
        CBadguy::AttackMoveToDestination(dt);
}

void CHalvekGuard::AdvanceTakeCoverState(float dt)
{
    const int mode = BadguyModeId();
    // During a counter lean-out the common cover step is left out, so it cannot act on the mode
    // until the animation ends.
    if (mode == MODE_COUNTER_OUT_LEFT || mode == MODE_COUNTER_OUT_RIGHT)
        return;
    CBadguy::AdvanceTakeCoverState(dt);
}

void CHalvekGuard::SetupCoverOutMode()
{
    // A draw of 33 goes on and 34 already returns, unlike the crew's test, where a draw equal to
    // the chance passes.
    if (x_irand(1, 100) >= kCounterOutChance)
        return;
    // Ducking up has no counter mode, so it matches neither branch and the mode stays.
    if (BadguyModeId() == MODE_COVER_RIGHT_OUT)
        SetMode(MODE_COUNTER_OUT_RIGHT);
    else if (BadguyModeId() == MODE_COVER_LEFT_OUT)
        SetMode(MODE_COUNTER_OUT_LEFT);
}

void CHalvekGuard::HandleEndOfAnimation()
{
    switch (BadguyModeId())
    {
    case MODE_DIVE_TO_COVER:
    case MODE_COUNTER_SHOOT:
        FinishToIdle();
        break;
    // Both lean-outs lead to the same counter shot, whose own end brings the guard to idle.
    case MODE_COUNTER_OUT_LEFT:
    case MODE_COUNTER_OUT_RIGHT:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_COUNTER_SHOOT, 1);
        break;
    case MODE_COVER_WALL_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        FinishReloadToIdle();
        break;
    default:
        CBadguy::HandleEndOfAnimation();
        break;
    }
}
