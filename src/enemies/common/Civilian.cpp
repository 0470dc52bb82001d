// The civilian: its fidget cycle, its own run pace and its trip.
#include "enemies/common/Civilian.h"

#include "actors/ActorMode.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CCivilian, field)), nullptr                                                 \
    }
// Each row pairs a tag with the byte offset of a member, so a parsed value can go straight into
// the object. The row with the null tag ends the table and has to stay last.
const CProperty CCivilian::MemberProperties[] = {
    ROW("FMnT", TYPE_FLOAT, m_FidgetMinTime), ROW("FMxT", TYPE_FLOAT, m_FidgetMaxTime),
    ROW("FTim", TYPE_FLOAT, m_FidgetTime),    ROW("RsMx", TYPE_FLOAT, m_RunSpeedMax),
    ROW("RsMn", TYPE_FLOAT, m_RunSpeedMin),   {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked; it holds because these callbacks are named only in CCivilian's own
// tables.
CCivilian& Civ(CActor& actor) { return static_cast<CCivilian&>(actor); }

void CivIdleSetup(CActor& a) { Civ(a).SetupIdleMode(); }
void CivIdleAdvance(CActor& a, float dt) { Civ(a).AdvanceIdleMode(dt); }
void CivIdleExit(CActor& a) { Civ(a).ExitIdleMode(); }
void CivSitSetup(CActor& a) { Civ(a).SetupSitMode(); }
void CivSitAdvance(CActor& a, float dt) { Civ(a).AdvanceSitMode(dt); }
void CivSitExit(CActor& a) { Civ(a).ExitSitMode(); }
void FidgetStateSetup(CActor& a) { Civ(a).SetupFidgetState(); }
void FidgetStateAdvance(CActor& a, float dt) { Civ(a).AdvanceFidgetState(dt); }
void FidgetStateExit(CActor& a) { Civ(a).ExitFidgetState(); }

const u32 FidgetFlags = CBaseEnemyAI::STATE_FLAG_UNINTERRUPTED;
const u32 TripFlags   = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_NO_TURN;
} // namespace

// Fidget and Trip reuse the idle callbacks and SeatedFidget the sit ones. What sets them apart at
// run time is how HandleEndOfAnimation treats each mode.
const CActorModeInfo CCivilian::m_ModeTable[] = {
    {MODE_FIDGET, "Fidget", &CivIdleSetup, &CivIdleAdvance, &CivIdleExit, 300, FidgetFlags, nullptr},
    {MODE_SEATED_FIDGET, "SeatedFidget", &CivSitSetup, &CivSitAdvance, &CivSitExit, 300, FidgetFlags, nullptr},
    {MODE_TRIP, "Trip", &CivIdleSetup, &CivIdleAdvance, &CivIdleExit, 400, TripFlags, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CCivilian::m_ModeHierarchy{m_ModeTable, &CHostageAI::m_ModeHierarchy};

const CActorModeInfo CCivilian::m_StateTable[] = {
    {STATE_FIDGET, "Fidget", &FidgetStateSetup, &FidgetStateAdvance, &FidgetStateExit, 0, FidgetFlags, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CCivilian::m_StateHierarchy{m_StateTable, &CHostageAI::m_StateHierarchy};

CCivilian::CCivilian() { AddAITimer(&m_FidgetTimer); }

CCivilian::~CCivilian() {}

bool CCivilian::ParseProperty(CTextFileParser& parser)
{
    // Its own tags are tried first; CHostageAI gets only what is not found here.
    return parser.GetProperty(this, MemberProperties) || CHostageAI::ParseProperty(parser);
}

void CCivilian::Setup()
{
    CHostageAI::Setup();
    // Drawn once per Setup, so a civilian keeps its pace from one run to the next. With both
    // limits at their default of 1.0 the run animation plays at its normal speed.
    m_RunSpeed = x_frand(m_RunSpeedMin, m_RunSpeedMax);
}

void CCivilian::MoveToDestination(float dt)
{
    // The base call comes first because the test below has to see the mode and multiplier it
    // leaves behind.
    CHostageAI::MoveToDestination(dt);
    // Only a run nothing else has sped up or slowed takes this civilian's pace.
    if (m_pMode && m_pMode->m_CurrentId == MODE_RUN && AnimationMultiplier() == 1.0f)
        SetAnimationMultiplier(m_RunSpeed, 1); // until the next animation
}

bool CCivilian::IsSeated() const { return m_pSeat.get() != nullptr; }

void CCivilian::SetupFidgetState()
{
    m_FidgetTimer.SetTimerRandom(m_FidgetMinTime, m_FidgetMaxTime);
    m_FidgetTimer.Start();
    m_Fidgeting  = 0;
    m_FidgetDone = 0;
}

// HandleEndOfAnimation raises m_FidgetDone and this method consumes it. m_Fidgeting tells the wait
// between fidgets from the fidget itself, and one timer serves both in turn.
void CCivilian::AdvanceFidgetState(float)
{
    const bool seated  = IsSeated();
    const bool timedUp = m_FidgetTimer.m_State == CAITimer::FINISHED;
    const int  mode    = m_pMode ? m_pMode->m_CurrentId : 0;
    if (m_Fidgeting)
    {
        // A fidget ends only when an animation end and the timer come together. With m_FidgetTime
        // at 1.0 and a 0.7 second animation, the end at 0.7 is too early and m_FidgetDone is
        // cleared; the one at 1.4 leads to rest.
        if (m_FidgetDone && timedUp)
        {
            m_Fidgeting = 0;
            m_FidgetTimer.SetTimerRandom(m_FidgetMinTime, m_FidgetMaxTime);
            m_FidgetTimer.Start();
            RestFromFidget(seated);
        }
        else
            m_FidgetDone = 0;
    }
    else if (timedUp)
    {
        AIStateSetMode(seated ? MODE_SEATED_FIDGET : MODE_FIDGET);
        m_FidgetDone = 0;
        m_Fidgeting  = 1;
        m_FidgetTimer.SetTimer(m_FidgetTime);
        m_FidgetTimer.Start();
    }
    else if (seated)
        RestFromFidget(true);
    else if (mode == MODE_FIDGET)
        RestFromFidget(false);
}

void CCivilian::RestFromFidget(bool seated)
{
    // Idle ranks below the fidget modes: asked with the priority check it
    // would never end a fidget, so the civilian's own fidget gives way to
    // it directly. Any other mode keeps the check.
    const int mode = m_pMode ? m_pMode->m_CurrentId : 0;
    const int rest = seated ? MODE_SIT : MODE_IDLE;
    if (mode == MODE_FIDGET || mode == MODE_SEATED_FIDGET)
        SetMode(rest);
    else
        AIStateSetMode(rest);
}

void CCivilian::HandleEndOfAnimation()
{
    const int mode = m_pMode ? m_pMode->m_CurrentId : 0;
    // A finished trip goes back to idle through SetMode, without the priority check that could
    // hold the civilian in the trip.
    if (mode == MODE_TRIP)
    {
        CActor::HandleEndOfAnimation();
        SetMode(MODE_IDLE);
        Idle();
    }
    else if (mode == MODE_FIDGET || mode == MODE_SEATED_FIDGET)
    {
        // The seated fidget ends the same way, or a seated civilian would
        // never get back to its seat.
        CActor::HandleEndOfAnimation();
        // Plays the mode again rather than leaving it, so a fidget can outlast one animation;
        // AdvanceFidgetState decides when to stop.
        PlayAnyModeAnimation();
        m_FidgetDone = 1;
    }
    else
        CHostageAI::HandleEndOfAnimation();
}
