// The Halvek crew: the aimed attack from cover and the count of cover uses.
#include "enemies/factions/HalvekCrew.h"

#include "actors/ActorMode.h"
#include "ai/AIMarker.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Runs a cover fighter whose step out of cover can turn into one aimed shot. The mode table sends
// the step-outs to SetupCoverOutMode, which may swap in an aim-out mode and enter the aimed attack
// state. HandleEndOfAnimation then carries the crew from aim-out through pre-aim to aim, and
// AdvanceAimedAttackState decides when aim becomes the shot. m_AimInMode, stored at the step out,
// picks the lean back in after the shot. Plain returns and aimed shots both feed CountCoverUse,
// which asks for another cover spot.
const CProperty        CHalvekCrew::MemberProperties[] = {
           {"MxCU", CProperty::TYPE_U8, int(offsetof(CHalvekCrew, m_MaxCoverUses)), nullptr},
           {"AACh", CProperty::TYPE_U8, int(offsetof(CHalvekCrew, m_AimedAttackChance)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked, so the wrappers below belong in tables whose actors are CHalvekCrew or
// derived from it.
CHalvekCrew& HalvekCrew(CActor& actor) { return static_cast<CHalvekCrew&>(actor); }

void HalvekCrewIdleSetup(CActor& a) { HalvekCrew(a).SetupIdleMode(); }
void HalvekCrewIdleAdvance(CActor& a, float dt) { HalvekCrew(a).AdvanceIdleMode(dt); }
void HalvekCrewIdleExit(CActor& a) { HalvekCrew(a).ExitIdleMode(); }
void HalvekCrewAttackSetup(CActor& a) { HalvekCrew(a).SetupAttackMode(); }
void HalvekCrewAttackAdvance(CActor& a, float dt) { HalvekCrew(a).AdvanceAttackMode(dt); }
void HalvekCrewAttackExit(CActor& a) { HalvekCrew(a).ExitAttackMode(); }
void HalvekCrewOutSetup(CActor& a) { HalvekCrew(a).SetupCoverOutMode(); }
void HalvekCrewOutAdvance(CActor& a, float dt) { HalvekCrew(a).AdvanceCoverOutMode(dt); }
void HalvekCrewOutExit(CActor& a) { HalvekCrew(a).ExitCoverOutMode(); }
void HalvekCrewCoverAdvance(CActor& a, float dt) { HalvekCrew(a).AdvanceCover(dt); }
void HalvekCrewCoverExit(CActor& a) { HalvekCrew(a).ExitCover(); }
void HalvekCrewDuckAdvance(CActor& a, float dt) { HalvekCrew(a).AdvanceCoverDuck(dt); }
void HalvekCrewDuckExit(CActor& a) { HalvekCrew(a).ExitCoverDuck(); }
void HalvekCrewAimedSetup(CActor& a) { HalvekCrew(a).SetupAimedAttackState(); }
void HalvekCrewAimedAdvance(CActor& a, float dt) { HalvekCrew(a).AdvanceAimedAttackState(dt); }
void HalvekCrewAimedExit(CActor& a) { HalvekCrew(a).ExitAimedAttackState(); }

#define CREW_IDLE &HalvekCrewIdleSetup, &HalvekCrewIdleAdvance, &HalvekCrewIdleExit
#define CREW_RELOAD &CBadguy::ReloadSetup, &CBadguy::ReloadAdvance, &CBadguy::ReloadExit
#define CREW_COUNTER &CBadguy::CounterSetup, &CBadguy::CounterAdvance, &CBadguy::CounterExit
} // namespace

// The rows for 53, 58 and 63 reuse ids of the common cover modes, so that stepping out runs this
// class's SetupCoverOutMode. The row of zeros and nulls ends the table.
const CActorModeInfo CHalvekCrew::m_ModeTable[] = {
    {112, "DoorKick", CREW_IDLE, 600, 0, nullptr},
    {113, "PushOver", CREW_IDLE, 600, 0, nullptr},
    {53, "CoverDuckUp", &HalvekCrewOutSetup, &HalvekCrewOutAdvance, &HalvekCrewOutExit, 500,
     MODE_FLAG_COVER | MODE_FLAG_COVER_SLIDE, nullptr},
    {114, "CoverWallReload", CREW_RELOAD, 700, MODE_FLAG_COVER, nullptr},
    {115, "CoverDuckReload", CREW_RELOAD, 700, MODE_FLAG_COVER, nullptr},
    {116, "AimOutLeft", CREW_IDLE, 500, 0, nullptr},
    {117, "AimOutRight", CREW_IDLE, 500, 0, nullptr},
    {118, "AimOutUp", CREW_IDLE, 500, 0, nullptr},
    {123, "AimInLeft", CREW_IDLE, 500, 0, nullptr},
    {124, "AimInRight", CREW_IDLE, 500, 0, nullptr},
    {125, "AimInDown", CREW_IDLE, 500, 0, nullptr},
    {119, "PreAim", CREW_IDLE, 500, 0, nullptr},
    {120, "Aim", CREW_IDLE, 500, MODE_FLAG_AIMING, nullptr},
    {121, "AimedAttack", &HalvekCrewAttackSetup, &HalvekCrewAttackAdvance, &HalvekCrewAttackExit, 500,
     MODE_FLAG_ATTACK | MODE_FLAG_AIMING, nullptr},
    {122, "AimedCounter", CREW_COUNTER, 1100, MODE_FLAG_DEATH | MODE_FLAG_NO_TURN, nullptr},
    {58, "CoverLeftOut", &HalvekCrewOutSetup, &HalvekCrewCoverAdvance, &HalvekCrewCoverExit, 500, MODE_FLAG_COVER,
     nullptr},
    {63, "CoverRightOut", &HalvekCrewOutSetup, &HalvekCrewCoverAdvance, &HalvekCrewCoverExit, 500, MODE_FLAG_COVER,
     nullptr},
    // Shadowed by the first 53: lookups never reach it.
    {53, "CoverDuckUp", &HalvekCrewOutSetup, &HalvekCrewDuckAdvance, &HalvekCrewDuckExit, 500,
     MODE_FLAG_COVER | MODE_FLAG_COVER_SLIDE, nullptr},
    {126, "Counter", CREW_COUNTER, 1100, MODE_FLAG_DEATH | MODE_FLAG_NO_TURN, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// Links the crew's rows to the common enemy's, which is why the cover idles and returns used below
// need no row here.
const CActorModeHierarchy CHalvekCrew::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// The one state added to the common ones; StateCount in the header adds 1 for it, so another row
// means changing both.
const CActorModeInfo CHalvekCrew::m_StateTable[] = {
    {STATE_AIMED_ATTACK, "AimedAttack", &HalvekCrewAimedSetup, &HalvekCrewAimedAdvance, &HalvekCrewAimedExit, 0,
     STATE_FLAG_UNINTERRUPTED, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekCrew::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

#undef CREW_IDLE
#undef CREW_RELOAD
#undef CREW_COUNTER

CHalvekCrew::CHalvekCrew() { Init(); }

CHalvekCrew::~CHalvekCrew() {}

// Gives the defaults that hold when the data sets neither "MxCU" nor "AACh".
void CHalvekCrew::Init()
{
    SelectCurrentAttack(1);
    m_MaxCoverUses      = 2;
    m_CoverUses         = 0;
    m_AimedAttackChance = 60;
    m_AimInMode         = MODE_AIM_IN_DOWN;
    m_CounterOffset     = vector3(0.0f, 0.0f, -1.0f);
}

bool CHalvekCrew::ParseProperty(CTextFileParser& parser)
{
    // The crew's own tags are tried first, and the common enemy sees a property just when none of
    // them took it.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CHalvekCrew::Setup()
{
    CBadguy::Setup();
    // Written after the base Setup, so it replaces whatever that left in the field.
    m_HeadTracking = 1;
}

void CHalvekCrew::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_TAKE_COVER, 1); }

int CHalvekCrew::SelectTask() { return FactionTaskSelection::SelectFactionTask(*this); }

int CHalvekCrew::GetReloadMode() const
{
    // The wall reload is passed twice because the crew has one reload against a wall and one
    // ducked.
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_WALL_RELOAD, MODE_COVER_WALL_RELOAD);
}

// ---- The aimed attack ------------------------------------------------------------------------

void CHalvekCrew::SetupCoverOutMode()
{
    // With the default 60, a draw of 60 goes on to the aimed attack and 61 keeps the plain step
    // out. A chance of 0 never passes, since the lowest draw is 1.
    if (x_irand(1, 100) > m_AimedAttackChance)
        return;
    switch (BadguyModeId())
    {
    case MODE_COVER_DUCK_UP:
        SetMode(MODE_AIM_OUT_UP);
        // Kept for the end of the shot, when the current mode no longer tells which side the crew
        // leaned out on.
        m_AimInMode = MODE_AIM_IN_DOWN;
        break;
    case MODE_COVER_RIGHT_OUT:
        SetMode(MODE_AIM_OUT_RIGHT);
        m_AimInMode = MODE_AIM_IN_RIGHT;
        break;
    case MODE_COVER_LEFT_OUT:
        SetMode(MODE_AIM_OUT_LEFT);
        m_AimInMode = MODE_AIM_IN_LEFT;
        break;
    default:
        return;
    }
    // Leaving TakeCover lets the marker go; the crew keeps leaning out of it.
    CAIMarker* marker = CoverObject();
    SetState(STATE_AIMED_ATTACK);
    // Has to follow SetState, because the marker is let go during that change of state.
    SetCoverObject(marker);
}

// Turns toward the target on each advance and fires once three things hold together: the crew
// faces it, the settling time is over and the aim mode has been reached.
void CHalvekCrew::AdvanceAimedAttackState(float dt)
{
    SetSummarizeString("Aim Attack");
    const int mode = BadguyModeId();
    // The lean-in modes 123 to 125 lie outside the range 116 to 121, so the crew goes back to the
    // cover state as soon as it leans in after the shot. The code below still runs, but mode is
    // then not MODE_AIM and no shot can follow.
    if (mode < MODE_AIM_OUT_LEFT || mode > MODE_AIMED_ATTACK)
        SetState(STATE_TAKE_COVER);
    CActor* target = SightTarget();
    if (!target)
    {
        SetState(ReturnState());
        return;
    }
    // The call does the turning as well as the measuring, so it comes before the time test and the
    // crew keeps tracking while it settles.
    if (std::fabs(RotateToPosition(target->m_Position, dt)) >= kAimYaw)
        return;
    // The time counts from entering the state, so leaning out and pre-aiming use part of it. Aim
    // reached after 2 seconds waits until 3 have passed; aim reached after 4 may fire at once.
    if (StateTime() <= kAimSettling || mode != MODE_AIM)
        return;
    // Any other kind of target is tracked but not shot at, and the crew stays in the aim mode.
    if (ActorAs<CPlayer>(target))
        SetMode(MODE_AIMED_ATTACK, 1);
}

void CHalvekCrew::CountCoverUse()
{
    ++m_CoverUses;
    // With a maximum of 2 the first use leaves the count at 1; the second reaches 2, asks for a
    // change of cover and starts again from 0. A maximum of 0 turns the limit off.
    if (m_MaxCoverUses >= 1 && m_CoverUses >= m_MaxCoverUses)
    {
        m_ChangeCover = 1;
        m_CoverUses   = 0;
    }
}

void CHalvekCrew::HandleEndOfAnimation()
{
    // Read once up front, because the cases below still need the mode that ended after calling
    // CActor's handler.
    const int mode = BadguyModeId();
    switch (mode)
    {
    case MODE_AIM_OUT_LEFT:
    case MODE_AIM_OUT_RIGHT:
    case MODE_AIM_OUT_UP:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_PRE_AIM, 1);
        break;
    case MODE_PRE_AIM:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_AIM, 1);
        break;
    // The use is counted here and not at the end of the lean-in, so one aimed attack counts once.
    // The token goes back as soon as the shot has ended.
    case MODE_AIMED_ATTACK:
        CActor::HandleEndOfAnimation();
        ReleaseAttackToken();
        SetMode(m_AimInMode);
        CountCoverUse();
        break;
    case MODE_AIM_IN_LEFT:
    case MODE_AIM_IN_RIGHT:
    case MODE_AIM_IN_DOWN:
        CActor::HandleEndOfAnimation();
        SetMode(mode == MODE_AIM_IN_LEFT    ? MODE_COVER_LEFT_IDLE
                : mode == MODE_AIM_IN_RIGHT ? MODE_COVER_RIGHT_IDLE
                                            : MODE_COVER_DUCK_IDLE);
        break;
    // The ends of a plain step out, which count as a use in the same way as an aimed shot.
    case MODE_COVER_DUCK_DOWN:
    case MODE_COVER_RIGHT_RETURN:
    case MODE_COVER_LEFT_RETURN:
        CActor::HandleEndOfAnimation();
        SetMode(mode == MODE_COVER_DUCK_DOWN      ? MODE_COVER_DUCK_IDLE
                : mode == MODE_COVER_RIGHT_RETURN ? MODE_COVER_RIGHT_IDLE
                                                  : MODE_COVER_LEFT_IDLE);
        CountCoverUse();
        break;
    case MODE_COVER_WALL_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        FinishReloadToIdle();
        break;
    case MODE_AIMED_COUNTER:
        CActor::HandleEndOfAnimation();
        // Puts back the blend time held in m_SavedBlendTime; no new mode is set here.
        m_DefaultBlendTime = m_SavedBlendTime;
        break;
    case MODE_DOOR_KICK:
        FinishToIdle();
        break;
    default:
        CBadguy::HandleEndOfAnimation();
        break;
    }
}
