/*
 * Runs a turn on yaw, pitch or both from values fixed at construction and an elapsed clock. The
 * constructor stores the point, the starting angles and, for each axis whose flag is set, a target
 * angle and a rate. Update then either re-aims at the target on each call or carries out the fixed
 * turn toward the stored angles, using CAxisStep wherever a step is taken from the current angle.
 * Both ways write the angles back once at the end, where the tests for ending the behaviour also
 * stand.
 */
#include "actors/behaviours/TurnBehaviour.h"

#include "actors/Actor.h"
#include "base/x_math.h"

const char  CTurnBehaviour::m_IdPlaceholder = 0;
const void* CTurnBehaviour::m_Id            = &CTurnBehaviour::m_IdPlaceholder;

namespace
{

// One axis of a turn this update.
struct CAxisStep
{
    bool  lastStep; // time is up and no speed was given: land on the target
    float speed;    // radians per second, 0 for none
    float time;     // 0 when not timed
    float elapsed;
    float dt;

    // The angle after a tracking step toward target; done when a speed turn
    // without time has (almost) arrived.
    float Track(float angle, float target, bool& done) const
    {
        if (lastStep)
            return target;
        float diff = x_MinAngleDiff(target, angle);
        if (speed != 0.0f)
        {
            // The step is the remaining difference, held to what the speed allows: at 2 radians
            // per second and a dt of 0.1 it is at most 0.2, while a remaining 0.05 is covered
            // whole.
            float step = x_ClampMagnitude(diff, speed * dt);
            if (time == 0.0f && (step < 0.0f ? -step : step) <= 0.001f)
                done = true;
            return angle + step;
        }
        // Elapsed already includes dt, so the divisor is the time that was left before this
        // update. With time 1 and dt 0.25, the first step takes a quarter of the difference and
        // the second a third of the rest, which keeps the pace even for a still target.
        return angle + diff * dt / (dt + time - elapsed);
    }
};
} // namespace

CTurnBehaviour::CTurnBehaviour(const CTurnInfo& info, CActor* turner, CActor* target)
    : CActorBehaviour(KIND_UPDATED, m_Id, 0), m_Info(info), m_Turner(turner), m_Target(target)
{
    m_Point = m_Info.PositionToTurnTowards(*turner, target);
    turner->GetRotations(&m_StartAngles);
    // A fixed turn's rate: the speed, or the whole turn over the time.
    auto rate = [this](float target, float start)
    {
        if (m_Info.m_Speed > 0.0f)
            return m_Info.m_Speed;
        // The shortest difference spread over the time: 1 radian over 2 seconds gives 0.5, so
        // start plus rate times elapsed meets the target as time runs out.
        return m_Info.m_Time > 0.0f ? x_MinAngleDiff(target, start) / m_Info.m_Time : 0.0f;
    };
    if (m_Info.m_Flags & CTurnInfo::FLAG_YAW)
    {
        m_TargetYaw = turner->WorldYawTo(m_Point);
        m_YawRate   = rate(m_TargetYaw, m_StartAngles.yaw);
    }
    if (m_Info.m_Flags & CTurnInfo::FLAG_PITCH)
    {
        m_TargetPitch = turner->WorldPitchTo(m_Point);
        m_PitchRate   = rate(m_TargetPitch, m_StartAngles.pitch);
    }
}

void CTurnBehaviour::Update(CActor&, float dt)
{
    m_Elapsed += dt;
    CActor* turner = m_Turner;
    if (!turner)
    {
        EndBehaviour();
        return;
    }
    const float time       = m_Info.m_Time;
    const bool  timed      = time > 0.0f;
    const bool  speedGiven = m_Info.m_Speed != 0.0f;
    const bool  timeUp     = timed && m_Elapsed >= time;
    CAxisStep   step{timeUp && !speedGiven, m_Info.m_Speed, time, m_Elapsed, dt};

    // The turn works on angles.
    radian3 a;
    turner->GetRotations(&a);
    turner->SetRotations(a);

    const bool yawOn   = (m_Info.m_Flags & CTurnInfo::FLAG_YAW) != 0;
    const bool pitchOn = (m_Info.m_Flags & CTurnInfo::FLAG_PITCH) != 0;
    // An axis that is switched off counts as done from the start, so the final test waits only for
    // the axes in use.
    bool       yawDone = !yawOn, pitchDone = !pitchOn;
    switch (m_Info.m_Kind)
    {
    case CMotionInfo::KIND_TRACK:
    {
        // Without a target, m_Point keeps its last value and the turn carries on toward that
        // point.
        if (const CActor* target = m_Target)
            m_Point = m_Info.PositionToTurnTowards(*turner, target);
        const vector3& p = turner->m_Position;
        if (yawOn)
        {
            // Yaw 0 faces -Z, hence the half turn taken off: a point straight along -Z gives atan2
            // = pi and a yaw of 0.
            m_TargetYaw = x_atan2(m_Point.x - p.x, m_Point.z - p.z) - X_PI;
            a.yaw       = step.Track(a.yaw, m_TargetYaw, yawDone);
        }
        if (pitchOn)
        {
            m_TargetPitch = turner->WorldPitchTo(m_Point);
            vector3 forward(-x_sin(a.yaw), 0.0f, -x_cos(a.yaw));
            // With yaw off the actor cannot face a point behind it, so the pitch goes over the top
            // instead: 0.3 becomes pi - 0.3.
            if (!yawOn && Dot(m_Point - p, forward) < 0.0f)
                m_TargetPitch = X_PI - m_TargetPitch;
            a.pitch = step.Track(a.pitch, m_TargetPitch, pitchDone);
        }
        break;
    }
    case CMotionInfo::KIND_START_POSITION:
    case CMotionInfo::KIND_INITIAL_POSITION:
        if (yawOn)
        {
            // A speed turn steps from the current angle. A timed one is worked out afresh from the
            // start angle, so rounding does not build up.
            if (speedGiven)
                a.yaw = step.Track(a.yaw, m_TargetYaw, yawDone);
            else
                a.yaw = timeUp ? m_TargetYaw : m_StartAngles.yaw + m_YawRate * m_Elapsed;
        }
        if (pitchOn)
        {
            if (speedGiven)
                a.pitch = step.Track(a.pitch, m_TargetPitch, pitchDone);
            else
                a.pitch = timeUp ? m_TargetPitch : m_StartAngles.pitch + m_PitchRate * m_Elapsed;
        }
        break;
    // Other kinds leave the angles alone and only wait for the time to run out.
    default:
        if (timeUp)
            EndBehaviour();
        return;
    }
    turner->SetRotations(a);
    // Time ends the turn even if a speed-driven axis has not arrived.
    if (timeUp || (yawDone && pitchDone))
        EndBehaviour();
}
