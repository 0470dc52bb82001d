/*
 * Runs a platform's sagging and its answers to passengers. Embarking and disembarking both go
 * through Respond, which acts at once or starts a timer that Update counts down before it calls
 * the matching response. Update also weighs the passengers, lets CSagInfo move the sag depth,
 * shifts an actor without a path to that depth and raises a cause when the sag is reached or
 * undone. Begin must run first, since the sag is measured from the base position it stores. Resets
 * wait until no visible player is in the way.
 */
#include "actors/behaviours/PlatformBehaviour.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorCarrier.h"
#include "actors/behaviours/ActorRecords.h"
#include "base/math/Intersection.h"
#include "collision/BasicPhysics.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "world/PathFollower.h"

#include <cstddef>

const char  CPlatformBehaviour::m_IdPlaceholder = 0;
const void* CPlatformBehaviour::m_Id            = &CPlatformBehaviour::m_IdPlaceholder;

namespace
{
// A reset that would put the platform into a player is tried again after this.
constexpr float kResetRetry = 0.1f;
// The public setting a drop response adds: the platform moves loose.
constexpr u32 kLooseSetting = 0x100;
// Passengers whose embarking the platform responds to.
constexpr s32 kPlayerType = CActor::TYPE_CAN_PICK_UP;
// Data of cause 34.
constexpr int kSagReached = 1;
constexpr int kReturned   = 2;

// Turning a platform on sends it on along its path past any pause node.
void TurnOnAndGo(CActor& platform)
{
    platform.TurnOn();
    if (CPathFollower* follower = CPathFollower::Find(platform))
        follower->SetPauseNode(-1);
}
} // namespace

// Maps each tag to its field by offset from the start of CResponseSettings, so the table only fits
// an object of that struct. The row with the null tag closes it.
const CProperty CPlatformBehaviour::CResponseSettings::m_MemberProperties[] = {
    {"mr", CProperty::TYPE_INT, offsetof(CResponseSettings, m_EmbarkResponse), nullptr},
    {"dr", CProperty::TYPE_INT, offsetof(CResponseSettings, m_DisembarkResponse), nullptr},
    {"md", CProperty::TYPE_FLOAT, offsetof(CResponseSettings, m_EmbarkDelay), nullptr},
    {"dd", CProperty::TYPE_FLOAT, offsetof(CResponseSettings, m_DisembarkDelay), nullptr},
    {"mc", CProperty::TYPE_INT, offsetof(CResponseSettings, m_EmbarkFlags), nullptr},
    {"dc", CProperty::TYPE_INT, offsetof(CResponseSettings, m_DisembarkFlags), nullptr},
    {nullptr, 0, 0, nullptr},
};

bool CPlatformBehaviour::CResponseSettings::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, m_MemberProperties);
}

CPlatformBehaviour* CPlatformBehaviour::AddPlatformBehaviour(CActor& actor)
{
    return actor.FindOrAddBehaviour<CPlatformBehaviour>(KIND_UPDATED, CActor::STATE_HAS_PLATFORM);
}

CPlatformBehaviour* CPlatformBehaviour::Find(const CActor& actor)
{
    return actor.FindPresentBehaviour<CPlatformBehaviour>(KIND_UPDATED, CActor::STATE_HAS_PLATFORM);
}

void CPlatformBehaviour::SetSagKind(SagType kind)
{
    m_Sag.m_Kind = kind;
    // CSagInfo::Update divides by the sag time, so zero becomes one second. The return time needs
    // no such default, because the returning state is entered only when it is not zero.
    if (m_Sag.m_SagTime == 0.0f)
        m_Sag.m_SagTime = 1.0f;
}

void CPlatformBehaviour::SetSagContactSpeed(float speed)
{
    m_Sag.m_ContactSpeed = speed;
    // A locked platform stays up whatever its load. If the platform is not at rest yet,
    // CSagInfo::Update locks it once it is unloaded and back at the top.
    if (speed > 0.0f && m_Sag.m_State == CSagInfo::STATE_REST)
        m_Sag.m_State = CSagInfo::STATE_LOCKED;
}

void CPlatformBehaviour::Begin(CActor& platform)
{
    m_ResetPosition = platform.m_Position;
    m_BasePosition  = platform.m_Position;
    platform.GetRotations(&m_ResetRotation);
    m_HoldOnReset = (platform.m_PublicSettings & CActor::PUBLIC_HELD) ? 1 : 0;
}

bool CPlatformBehaviour::SagWasReached() const
{
    // Only the full amount counts: with an amount of 2 and a full load of 100, a load of 50
    // settles at depth 1 and never reports. The overshoot phase does not count either.
    return m_Sag.m_Kind != 0 && m_Sag.m_Current >= m_Sag.m_Amount && m_Sag.m_State == CSagInfo::STATE_SETTLED;
}

bool CPlatformBehaviour::HasReturned() const
{
    // This is also true of a platform that has not sagged yet, so Update compares the answer
    // before and after its step.
    return m_Sag.m_Kind != 0 && m_Sag.m_Current == 0.0f && m_Sag.m_State == CSagInfo::STATE_REST;
}

void CPlatformBehaviour::CSagInfo::Update(float load, float dt)
{
    // Holding ends only when a return time is set; with zero the platform stays down until the
    // load changes.
    if (m_State == STATE_HOLDING && m_ReturnTime != 0.0f)
    {
        m_HoldTimer -= dt;
        if (m_HoldTimer <= 0.0f)
        {
            m_HoldTimer = 0.0f;
            m_State     = STATE_RETURNING;
        }
    }

    float target = 0.0f;
    if (m_State != STATE_LOCKED && load > 0.0f)
    {
        // The depth grows with the load up to the full amount: amount 2, full load 100 and load 50
        // give 1, and load 300 gives 2. Without a full load, any weight brings the whole amount.
        if (m_FullLoad > 0.0f)
        {
            float f = load / m_FullLoad;
            target  = m_Amount * (f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f);
        }
        else
            target = m_Amount;
    }

    // A new target depth starts a new motion, unless the platform is already holding at just that
    // depth. The second case lets a platform whose amount is 0 leave rest when loaded, so that it
    // can still dip by its overshoot and come back.
    bool transition = (target != m_Target && !(m_State == STATE_HOLDING && target == m_Current)) ||
                      (load > 0.0f && target == 0.0f && m_State == STATE_REST);
    if (transition)
    {
        // Each motion starts from a standstill, which matters for the accelerating kind. Going
        // down may overshoot first; going up waits through the hold time first.
        m_Speed = 0.0f;
        if (m_Current <= target)
        {
            m_State     = m_Overshoot != 0.0f ? STATE_OVERSHOOT : STATE_SETTLED;
            m_HoldTimer = 0.0f;
        }
        else
        {
            m_State     = STATE_HOLDING;
            m_HoldTimer = m_HoldTime;
        }
        m_Target = target;
    }

    float goal = target;
    // Overshoot aims past the target. Once that depth is reached the state becomes settled, and
    // the next update heads back to the target itself.
    if (m_State == STATE_OVERSHOOT)
        goal = target + m_Overshoot;
    else if (m_State == STATE_HOLDING)
        goal = m_Current;
    else if (m_State == STATE_LOCKED)
        goal = 0.0f;

    float diff = goal - m_Current;
    if (diff == 0.0f)
    {
        m_Speed = 0.0f;
        if (m_State != STATE_LOCKED && m_State != STATE_HOLDING)
            m_State = STATE_SETTLED;
        // A settled platform comes to rest only when the load is gone. It locks again only at the
        // top, and only if a contact speed is set.
        if (m_State == STATE_SETTLED && load == 0.0f)
            m_State = (m_ContactSpeed > 0.0f && goal == 0.0f) ? STATE_LOCKED : STATE_REST;
        return;
    }
    float time = m_State == STATE_RETURNING ? m_ReturnTime : m_SagTime;
    // The rate is based on the full travel even for a partial load. Amount 2 without overshoot
    // over 1 second gives 2 units per second at constant speed; the accelerating kind gains 2
    // units per second each second and covers only about 1 unit in that time.
    float rate = (m_Amount + m_Overshoot) / time;
    if (m_Kind == SAG_CONSTANT)
        m_Speed = rate;
    else if (m_Kind == SAG_ACCELERATING)
        m_Speed += rate * dt;
    float step = m_Speed * dt;
    // The last step is cut to the distance left so the goal is not passed. A speed of zero jumps
    // the whole way.
    if (m_Speed == 0.0f || step >= (diff < 0.0f ? -diff : diff))
        step = diff;
    else if (diff < 0.0f)
        step = -step;
    m_Current += step;
}

void CPlatformBehaviour::Update(CActor& platform, float dt)
{
    // Both answers are taken before the sag moves, so that the cause is raised only in the update
    // where one of them turns true.
    bool wasReached  = SagWasReached();
    bool hadReturned = HasReturned();
    if (m_Sag.m_Kind != 0)
    {
        float load = 0.0f;
        // The link to the next passenger lives in that passenger's own carrier, which everyone on
        // the list must have. Passengers without physics weigh nothing.
        if (CActorCarrier* carrier = CActorCarrier::Find(platform))
            for (CActor* p = carrier->m_pFirstPassenger; p; p = CActorCarrier::Find(*p)->m_pNextPassenger)
                if (p->m_pPhysics)
                    load += p->m_pPhysics->m_Mass;
        m_Sag.Update(load, dt);
    }
    if (m_EmbarkTimer > 0.0f)
    {
        m_EmbarkTimer -= dt;
        if (m_EmbarkTimer <= 0.0f)
        {
            // The timer is cleared before the response runs, because a blocked reset sets it again
            // for the retry.
            m_EmbarkTimer = 0.0f;
            EmbarkResponse(platform);
        }
    }
    if (m_DisembarkTimer > 0.0f)
    {
        m_DisembarkTimer -= dt;
        if (m_DisembarkTimer <= 0.0f)
        {
            m_DisembarkTimer = 0.0f;
            DisembarkResponse(platform);
        }
    }
    // A platform on a path sags through its follower, not its movement.
    if (m_Sag.m_Kind != 0 && !CPathFollower::Find(platform))
        platform.m_Movement.y += (m_BasePosition.y - m_Sag.m_Current) - platform.m_Position.y;
    // The step above closes the gap to the sagged height: base 10, sag 1.5 and height 9 add -0.5.
    // At most one of the two bits is set, since one needs the settled state and the other needs
    // rest.
    int flags = 0;
    if (SagWasReached() && !wasReached)
        flags |= kSagReached;
    if (HasReturned() && !hadReturned)
        flags |= kReturned;
    if (flags)
        platform.HandleCause(CAUSE_PLATFORM, nullptr, &flags);
}

bool CPlatformBehaviour::ResetResponse(CActor& platform)
{
    // Nothing is changed when the reset is refused, so the caller can simply try again later.
    if (!PlatformCanBeReset(platform))
        return false;
    if (m_AddedLooseSetting == 1)
    {
        platform.m_PublicSettings &= ~kLooseSetting;
        m_AddedLooseSetting = 0;
    }
    platform.Reset();
    return true;
}

void CPlatformBehaviour::EmbarkResponse(CActor& platform)
{
    switch (m_Responses.m_EmbarkResponse)
    {
    case 1:
        TurnOnAndGo(platform);
        break;
    case 2:
        platform.TurnOff();
        break;
    case 3:
        platform.Release();
        // A platform that already has the loose setting gets 0 here, and ResetResponse then leaves
        // the bit in place.
        m_AddedLooseSetting = (platform.m_PublicSettings & kLooseSetting) ? 0 : 1;
        if (m_AddedLooseSetting)
            platform.m_PublicSettings |= kLooseSetting;
        break;
    case 4:
        // The retry uses the ordinary embark timer, so a cancel from the other side stops it too.
        if (!ResetResponse(platform))
            m_EmbarkTimer = kResetRetry;
        break;
    default:
        break;
    }
}

void CPlatformBehaviour::DisembarkResponse(CActor& platform)
{
    switch (m_Responses.m_DisembarkResponse)
    {
    case 1:
        platform.TurnOff();
        break;
    case 2:
        TurnOnAndGo(platform);
        break;
    case 3:
        // Makes the first node of the path the pause node; a platform without a path ignores this
        // response.
        if (CPathFollower* follower = CPathFollower::Find(platform))
            follower->SetPauseNode(follower->FirstNode());
        break;
    case 4:
        platform.Release();
        if (m_AddedLooseSetting == 1)
            platform.m_PublicSettings |= kLooseSetting;
        break;
    case 5:
        if (!ResetResponse(platform))
            m_DisembarkTimer = kResetRetry;
        break;
    default:
        break;
    }
}

// A player stepping on or off: respond now, or start (or keep) the delay;
// flag 2 cancels the other side's pending response, flag 1 restarts a
// pending delay.
void CPlatformBehaviour::Respond(CActor& platform, CActor* passenger, bool embark)
{
    s32    response = embark ? m_Responses.m_EmbarkResponse : m_Responses.m_DisembarkResponse;
    s32    flags    = embark ? m_Responses.m_EmbarkFlags : m_Responses.m_DisembarkFlags;
    float  delay    = embark ? m_Responses.m_EmbarkDelay : m_Responses.m_DisembarkDelay;
    float& timer    = embark ? m_EmbarkTimer : m_DisembarkTimer;
    float& other    = embark ? m_DisembarkTimer : m_EmbarkTimer;
    // A side with no response returns before the cancel below, so its flag 2 has no effect.
    if (!passenger || !(passenger->m_TypeFlags & kPlayerType) || response == 0)
        return;
    if (other > 0.0f && (flags & 2))
        other = 0.0f;
    if (delay > 0.0f)
    {
        // With a delay of 2 and 0.5 seconds still pending, another step on keeps the 0.5, or goes
        // back to 2 if flag 1 is set.
        if (!(timer > 0.0f && !(flags & 1)))
            timer = delay;
    }
    else if (embark)
        EmbarkResponse(platform);
    else
        DisembarkResponse(platform);
}

void CPlatformBehaviour::HandlePassengerEmbarks(CActor& platform, CActor* passenger)
{
    // A locked platform only logs here; the response still follows.
    if (m_Sag.m_State == CSagInfo::STATE_LOCKED)
        GameServices::LogWarning("locked sagging platform '%s' needs code support - remind Quill!", platform.IdText());
    Respond(platform, passenger, true);
}

void CPlatformBehaviour::HandlePassengerDisembarks(CActor& platform, CActor* passenger)
{
    Respond(platform, passenger, false);
}

void CPlatformBehaviour::HandleReset(CActor& platform)
{
    platform.SetPosition(m_ResetPosition);
    if (m_HoldOnReset == 1)
        platform.Hold(-1.0f);
}

// A platform cannot be reset into a visible player: its box at its initial
// place must miss every player's sphere.
bool PlatformCanBeReset(CActor& platform)
{
    const vector3* bounds = platform.Bounds();
    if (!bounds)
        return true;
    CActorInitialValues* initial = CActorInitialValues::Find(platform);
    if (!initial)
    {
        GameServices::LogWarning("Reset platform needs public setting 'Remember initial values': %s",
                                 platform.IdText());
        initial = CActorInitialValues::AddInitialValues(platform);
    }
    Intersection::CBox box;
    // Bounds hold the centre and the full size: centre height 1 and size 2 span 0 to 2.
    box.m_Min         = bounds[0] - bounds[1] * 0.5f;
    box.m_Max         = bounds[0] + bounds[1] * 0.5f;
    const vector3 was = platform.m_Position;
    // The platform is moved for the test only, so that LocalPosition measures players from the
    // initial place. Every path from here must reach the SetPosition that puts it back, which is
    // why the loop ends through its condition and not by returning.
    platform.SetPosition(initial->m_SavedPosition);
    bool          answer = true;
    const CLevel* level  = platform.m_pLevel;
    // Only a visible platform that collides can block a reset; otherwise the loop is skipped.
    const bool    solid =
        (platform.m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_COLLIDES)) == CActor::PUBLIC_COLLIDES;
    for (int i = 0; answer && solid && level && i < level->PlayerCount(); ++i)
    {
        const CActor* player = level->Player(i);
        if (!player || player->IsHidden())
            continue;
        sphere s;
        s.Center = platform.LocalPosition(player->m_Position);
        // The box is in the platform's own units, so the radius is scaled down as well: 0.5 at
        // scale 2 becomes 0.25. The x scale stands for all axes.
        s.Radius = player->m_BoundingRadius / platform.m_Scale.x;
        if (box.Intersects(s))
            answer = false;
    }
    platform.SetPosition(was);
    return answer;
}
