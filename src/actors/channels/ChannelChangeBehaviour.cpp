/*
 * Changes one channel of an actor over time, as a behaviour in the actor's updated list. Start
 * samples the channel and clears the running totals, so it has to come before the first Update.
 * Each Update that isn't paused advances the elapsed time, shapes it with a curve, and sets, adds
 * to or multiplies the channel through ActorChannels, then ends the behaviour once the duration is
 * used up. The static functions find running changes in the same list to end or pause them.
 */
#include "actors/channels/ChannelChangeBehaviour.h"

#include "actors/Actor.h"
#include "actors/channels/ActorChannels.h"
#include "base/x_math.h"
#include "data/GameServices.h"

// Only the address matters: it is the type tag that ForChanges compares before its static_cast.
const char  CChannelChangeBehaviour::m_IdPlaceholder = 0;
const void* CChannelChangeBehaviour::m_Id            = &CChannelChangeBehaviour::m_IdPlaceholder;

namespace
{
constexpr float kFinishMargin     = 0.001f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.295776f;

bool IsLocalMovementChannel(unsigned short channel) { return channel >= 248 && channel <= 250; }

// The curve's value at u (curves 0 to 3), or false for other curves.
bool Curve(int curve, float u, float& f)
{
    switch (curve)
    {
    case CChannelChangeBehaviour::CURVE_LINEAR:
        f = u;
        return true;
    case CChannelChangeBehaviour::CURVE_SMOOTH:
        f = 0.5f * (1.0f - x_cos(X_PI * u));
        return true;
    case CChannelChangeBehaviour::CURVE_EASE_IN:
        f = u * u;
        return true;
    case CChannelChangeBehaviour::CURVE_EASE_OUT:
        f = 1.0f - (u - 1.0f) * (u - 1.0f);
        return true;
    default:
        return false;
    }
}

// Channel 0 matches changes on every channel. Next() is read after f returns, so f must not free
// the behaviour.
template <class F> void ForChanges(CActor& actor, unsigned short channel, F f)
{
    for (CActorBehaviour* b = actor.m_Behaviours[CActorBehaviour::KIND_UPDATED]; b; b = b->Next())
        if (b->Id() == CChannelChangeBehaviour::m_Id)
        {
            CChannelChangeBehaviour* c = static_cast<CChannelChangeBehaviour*>(b);
            if (channel == 0 || c->m_Channel == channel)
                f(*c);
        }
}
} // namespace

// Rises from 0 to 1 in the first tenth of the duration, then swings around 1 with a shrinking sine
// and rests at 1.
float OscillatingReducingSine(float t, float duration, float amplitude)
{
    float t0 = 0.1f * duration;
    float s;
    if (t <= 0.0f)
        s = 1.0f;
    else if (t <= t0)
        s = x_cos((X_PI / 2.0f) * t / t0);
    else if (t < duration)
    {
        // Fits two and a half periods into the remaining time: for duration 2, t0 is 0.2 and a
        // period 0.72, and 1.8 / 0.72 = 2.5.
        float omega = 2.0f * X_PI / (2.0f * (duration - t0) / 5.0f);
        float a     = amplitude > 0.0f ? amplitude : 1.0f;
        s           = (-1.0f / omega) * x_sin(omega * (t - t0)) * 5.0f * a * (duration - t) / (duration - t0);
    }
    else
        s = 0.0f;
    return 1.0f - s;
}

CChannelChangeBehaviour::CChannelChangeBehaviour(unsigned short channel, float target, float duration,
                                                 ApplicationType application, CurveType curve, float curveParameter)
    : CActorBehaviour(KIND_UPDATED, m_Id, 0), m_Application(application), m_Channel(channel), m_Target(target),
      m_Duration(duration), m_Curve(curve), m_CurveParameter(curveParameter)
{
}

void CChannelChangeBehaviour::Start(CActor& actor)
{
    m_StartValue = ActorChannels::ChannelValue(actor, m_Channel);
    m_Applied    = 0.0f;
    m_Elapsed    = 0.0f;
    if (m_Application != APPLY_ADD && IsLocalMovementChannel(m_Channel))
        GameServices::LogWarning(
            "channel change on local channel must use action Add or results will be unpredictable on actor '%s'",
            actor.IdText());
}

void CChannelChangeBehaviour::Update(CActor& actor, float dt)
{
    if (m_Paused)
        return;
    m_Elapsed += dt;
    // A zero duration finishes on the first update. Past the end u may exceed 1, but set and add
    // then use m_Target, not the curve.
    bool  finished = m_Duration - m_Elapsed <= kFinishMargin;
    float u        = m_Duration != 0.0f ? m_Elapsed / m_Duration : 1.0f;
    float f        = 0.0f;
    bool  curved   = Curve(m_Curve, u, f);
    if (!curved && m_Curve == CURVE_OSCILLATING_REDUCING_SINE)
    {
        f      = OscillatingReducingSine(m_Elapsed, m_Duration, m_CurveParameter);
        curved = true;
    }
    switch (m_Application)
    {
    case APPLY_SET:
    {
        float value = m_Target;
        if (!finished)
        {
            float delta = m_Target - m_StartValue;
            // The range test comes first because IsAngle has no entries for extended ids. Angles
            // take the minimal difference: from 350 to 10 that is 20 degrees, not -340.
            if (m_Channel < ActorChannels::FIRST_EXTENDED_CHANNEL && ActorChannels::IsAngle[m_Channel] == 1)
                delta =
                    x_MinAngleDiff(m_Target * kRadiansPerDegree, m_StartValue * kRadiansPerDegree) * kDegreesPerRadian;
            value = curved ? m_StartValue + delta * f : 0.0f;
        }
        ActorChannels::SetChannel(actor, m_Channel, value);
        break;
    }
    case APPLY_ADD:
    {
        float total = finished ? m_Target : curved ? m_Target * f : 0.0f;
        // Adding only what is new since the last update keeps other writers' changes and makes the
        // steps sum to m_Target: 10 over four linear quarters adds 2.5 each time.
        float step  = total - m_Applied;
        m_Applied += step;
        ActorChannels::AddToChannel(actor, m_Channel, step);
        break;
    }
    case APPLY_MULTIPLY:
        ActorChannels::SetChannel(actor, m_Channel, ActorChannels::ChannelValue(actor, m_Channel) * m_Target);
        break;
    default:
        break;
    }
    if (finished)
        EndBehaviour();
}

// The channel keeps the value it has reached; the target isn't applied.
void CChannelChangeBehaviour::CancelChannelChanges(CActor& actor, unsigned short channel)
{
    ForChanges(actor, channel, [](CChannelChangeBehaviour& c) { c.EndBehaviour(); });
}

void CChannelChangeBehaviour::SetChannelChangesPaused(bool paused, CActor& actor, unsigned short channel)
{
    ForChanges(actor, channel, [paused](CChannelChangeBehaviour& c) { c.m_Paused = paused; });
}
