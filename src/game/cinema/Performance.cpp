/*
 * Records an actor's movement into a compact stream and plays it back on an actor of the same
 * name. While recording, each update takes a snapshot when one is due and adds it either as a full
 * synchronisation or as a sample within the tolerances. Playback first brings the performer to the
 * opening snapshot, waits out the start delay, then blends from target to target with collision.
 * The performer's settings are saved and changed at the start and given back by StopPlaying, which
 * End and Abort both go through before they act on the actor.
 */
#include "game/cinema/Performance.h"

#include "actors/Actor.h"
#include "actors/ActorMode.h"
#include "actors/ActorTimers.h"
#include "base/x_stdio.h"
#include "collision/BasicPhysics.h"
#include "collision/physics/GroundStepper.h"
#include "data/GameServices.h"
#include "data/TextFile.h"
#include "debug/DebugI.h"
#include "debug/DebugSettings.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/cinema/PerformanceGroup.h"
#include "game/level/Level.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Maps the names in the text file to members by byte offset. "Time" is the recorded length,
// m_Length, and not the playback clock m_Time. The 14 entries are 13 properties and the closing
// null one, so a new property also changes the array size in the header. "Size" is absent because
// ParseProperty handles it itself.
const CProperty        CPerformance::MemberProperties[14] = {
           {"Start", CProperty::TYPE_FLOAT, int(offsetof(CPerformance, m_Start)), nullptr},
           {"Time", CProperty::TYPE_FLOAT, int(offsetof(CPerformance, m_Length)), nullptr},
           {"Sample", CProperty::TYPE_FLOAT, int(offsetof(CPerformance, m_Sample)), nullptr},
           {"Meters", CProperty::TYPE_FLOAT, int(offsetof(CPerformance, m_Meters)), nullptr},
           {"Degrees", CProperty::TYPE_FLOAT, int(offsetof(CPerformance, m_Degrees)), nullptr},
           {"Rate", CProperty::TYPE_FLOAT, int(offsetof(CPerformance, m_Rate)), nullptr},
           {"BeginWith", CProperty::TYPE_INT, int(offsetof(CPerformance, m_BeginWith)), nullptr},
           {"BeginMode", CProperty::TYPE_STRING, int(offsetof(CPerformance, m_BeginMode)), nullptr},
           {"EndWith", CProperty::TYPE_INT, int(offsetof(CPerformance, m_EndWith)), nullptr},
           {"EndMode", CProperty::TYPE_STRING, int(offsetof(CPerformance, m_EndMode)), nullptr},
           {"AbortWith", CProperty::TYPE_INT, int(offsetof(CPerformance, m_AbortWith)), nullptr},
           {"AbortMode", CProperty::TYPE_STRING, int(offsetof(CPerformance, m_AbortMode)), nullptr},
           {"Fall", CProperty::TYPE_FLOAT, int(offsetof(CPerformance, m_Fall)), nullptr},
           {nullptr, CProperty::TYPE_NONE, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
const float kTwoPi        = 6.2831853f;
const float kOneDegree    = 0.017453292f;
// So large that subtracting a frame time leaves a float unchanged, so the countdown does not run
// out by itself and a button press has to end the wait.
const float kWaitForInput = 1e30f;

// The debug switch that shows recording and playing progress.
bool ShowProgress() { return DebugSettings::Miscellaneous.m_DisplayProgress; }

void ShowText(const char* text, const void* key)
{
    if (g_Game)
        g_Game->DisplaySE(text, 0.0f, key);
}

radian3 Angles(const CActor& actor)
{
    radian3 r;
    actor.GetRotations(&r);
    return r;
}
} // namespace

CPerformance::CPerformance(const char* name) : m_Name(name ? name : "") {}

CPerformance::~CPerformance()
{
    // A performer is never left with the settings of a performance that is gone.
    StopPlaying();
}

// ---- Reading and saving --------------------------------------------------------------------

CPerformance* CPerformance::CreateByParsing(CTextFileParser& parser)
{
    // The caller owns the returned object; a group takes it over through Add.
    CPerformance* performance = new CPerformance(parser.Value());
    CDebugI::Print(0, "Loading performance '%s'...\n", performance->Name());
    const int depth = parser.Indentation();
    // Records indented deeper than the performance belong to it. The loop stops on the first one
    // that is not deeper without consuming it, so the caller must not call GetNext again before
    // looking at it.
    while (parser.GetNext() && !parser.IsDone() && parser.Indentation() > depth)
    {
        if (performance->ParseProperty(parser))
            continue;
        // Only a compiled record holds the bytes; saved text is compiled by
        // the tools first.
        if (parser == "Stream" && parser.IsCompiled())
            performance->m_Stream.Read(parser);
        else if (parser == "Stream")
            parser.NoteFailure("Performance stream in text");
        else
            parser.NoteFailure("Performance property");
    }
    return performance;
}

bool CPerformance::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    int size = 0;
    if (parser.Get("Size", &size))
    {
        // A size is only a reservation: a corrupt one reserves nothing huge.
        if (size > 0 && size <= 0x100000)
            m_Stream.Reserve(size);
        // A size outside the range still counts as a known property. It only goes unreserved and
        // is not noted as a failure.
        return true;
    }
    return false;
}

void CPerformance::Save(CTextFile& file) const
{
    file.BeginToken("Performance", Name());
    // Written ahead of the stream, so that on loading the space is reserved before the bytes
    // arrive.
    file.Token("Size", m_Stream.Size());
    file.Token("Start", m_Start);
    file.Token("Time", m_Length);
    file.Token("Sample", m_Sample);
    file.Token("Rate", m_Rate);
    file.Token("BeginMode", m_BeginMode.c_str());
    file.Token("EndMode", m_EndMode.c_str());
    file.Token("AbortMode", m_AbortMode.c_str());
    file.Token("Degrees", m_Degrees);
    file.Token("Meters", m_Meters);
    file.Token("Fall", m_Fall);
    file.Token("BeginWith", m_BeginWith);
    file.Token("EndWith", m_EndWith);
    file.Token("AbortWith", m_AbortWith);
    file.BeginToken("Stream");
    m_Stream.Write(file);
    file.EndToken();
    file.EndToken();
}

// ---- Recording -----------------------------------------------------------------------------

void CPerformance::SetRecordStartCondition(const char* prompt, CJoystick joystick, unsigned int mask,
                                           const CPerformanceGroup* group)
{
    // The condition serves one recording: StopRecording clears the mask and the group again. A
    // mask of 0 means recording starts at once. The group is only pointed to, so it must outlive
    // the recording.
    m_Prompt     = prompt ? prompt : "";
    m_Joystick   = joystick;
    m_ButtonMask = mask;
    m_pGroup     = group;
}

void CPerformance::StartRecording(CActor* actor)
{
    m_Performer = actor;
    // Recording replaces whatever the stream held. With both countdowns at 0, the first
    // AdvanceRecording finds a sample and a synchronisation due.
    m_Stream.Resize(0);
    m_Stream.SetIndex(0);
    m_Recording       = 1;
    m_Length          = 0.0f;
    m_Wait            = 0.0f;
    m_SyncCountdown   = 0.0f;
    m_SampleCountdown = 0.0f;
    if (m_ButtonMask)
        m_Wait = kWaitForInput;
    StartRecordingIfNoLongerWaiting();
}

void CPerformance::StartRecordingIfNoLongerWaiting()
{
    // The cast turns a negative joystick number into a huge one, so the single test against 8
    // keeps both ends of the array index in range. Any one button of the mask is enough to start.
    const unsigned joystick = unsigned(m_Joystick.Number());
    if (m_Wait > 0.0f && joystick < 8 && (CInputManager::m_joystick[joystick].m_buttonsDown & m_ButtonMask))
        m_Wait = 0.0f;
    if (m_Wait > 0.0f)
        return;
    // The first record: a full synchronisation.
    AdvanceRecording(0.0f);
    // The start is the group's clock at this moment. If the others had played for 4 seconds,
    // m_Start becomes 4 and StartPlaying later waits those 4 seconds, which keeps the actors in
    // step.
    if (m_pGroup)
        m_Start = m_pGroup->m_Time;
}

void CPerformance::AdvanceRecording(float dt)
{
    CActor* actor = m_Performer.get();
    if (!actor)
        return;
    if (m_Wait > 0.0f)
    {
        m_Wait -= dt;
        if (m_Wait > 0.0f)
        {
            ShowText(m_Prompt.c_str(), this);
            // If the button is down, this takes the first record with a step of 0. The return then
            // keeps the current frame's time out of the recording.
            StartRecordingIfNoLongerWaiting();
            return;
        }
        dt     = -m_Wait;
        m_Wait = 0.0f;
        StartRecordingIfNoLongerWaiting();
    }
    m_Length += dt;
    m_SampleCountdown -= dt;
    m_SyncCountdown -= dt;
    if (m_SampleCountdown <= 0.0f)
    {
        // Carrying the overshoot keeps samples on an even grid. With a sample time of 0.0333, a
        // countdown of 0.01 and a step of 0.03, the overshoot is 0.02 and the next sample is due
        // in 0.0133. The blend weight is then 0.0333 / 0.0533, about 0.62. The very first sample
        // has no overshoot, so it never blends with a previous snapshot that does not exist yet.
        const float overshoot = -m_SampleCountdown;
        m_SampleCountdown     = m_Sample - overshoot;
        CPerformanceSnapShot snapShot;
        snapShot.Get(*actor);
        // Pulled back to where the actor was at the sample instant.
        if (overshoot > 0.01f)
            m_Stream.PreviousSnapShot().Blend(snapShot, m_Sample / (overshoot + m_Sample));
        // Looked at only when a sample is due, so synchronisations fall on sample instants. The
        // tolerances given to AddSample are handed to GetSnapShot again in playback, and Save
        // stores them with the stream.
        if (m_SyncCountdown <= 0.0f)
        {
            m_Stream.AddSynchronization(snapShot, nullptr);
            m_SyncCountdown = m_SyncInterval;
        }
        else
            m_Stream.AddSample(snapShot, m_Meters, m_Degrees);
    }
    // Blinks during the first five seconds: at 2.3 s the fraction 0.3 shows the word, at 2.7 s it
    // is blanked.
    if (m_Length < 5.0f)
        ShowText(m_Length - float(int(m_Length)) <= 0.5f ? "Recording" : " ", &m_Length);
    if (ShowProgress())
    {
        char text[128];
        x_sprintf(text, "Recording %s %4.1f KB %4.1fs", Name(), double(m_Stream.Size()) / 1024.0, double(m_Length));
        ShowText(text, &m_Stream);
    }
}

void CPerformance::StopRecording()
{
    if (!m_Recording)
        return;
    // The last sample may be nearly a whole interval old, so the final state is added in full. If
    // the actor is gone, the stream simply keeps what it has.
    if (CActor* actor = m_Performer.get())
    {
        CPerformanceSnapShot snapShot;
        snapShot.Get(*actor);
        m_Stream.AddSynchronization(snapShot, nullptr);
    }
    m_Performer  = nullptr;
    m_Recording  = 0;
    m_ButtonMask = 0;
    m_pGroup     = nullptr;
}

// ---- Playing -------------------------------------------------------------------------------

bool CPerformance::StartPlaying(CLevel& level)
{
    CActor* actor = level.FindActor(Name());
    if (!actor)
    {
        GameServices::LogWarning("Unable to find actor matching performance '%s'", Name());
        return false;
    }
    StartPlaying(actor);
    return true;
}

void CPerformance::StartPlaying(CActor* actor)
{
    if (!actor)
        return;
    m_Performer = actor;
    m_Stream.SetIndex(0);
    m_Playing     = 1;
    m_Time        = 0.0f;
    m_Wait        = m_Start;
    m_BlockedTime = 0.0f;
    m_Reached     = 0;
    // Must come before Put, SetMode and ChangePerformerSettings, or the altered values would be
    // restored later. A restart from End or Abort runs StopPlaying first, so the actor's own
    // settings are back before they are saved again.
    SavePerformerSettings(*actor);
    m_InPlace         = 0;
    m_Facing          = 0;
    m_SampleCountdown = 0.0f;
    m_Target          = CPerformanceSnapShot();
    if (m_Stream.GetSnapShot(m_Target, m_Meters, m_Degrees))
    {
        // Case 0 places the actor on the first snapshot at once. The other cases leave m_InPlace
        // and m_Facing at 0, which makes AdvancePlaying walk it there, case 2 in its begin mode.
        switch (m_BeginWith)
        {
        case 0:
            m_InPlace = m_Facing = 1;
            m_Target.Put(*actor);
            break;
        case 2:
            actor->SetMode(m_BeginMode.c_str());
            break;
        default: // walks to the first sample
            break;
        }
    }
    else
    {
        // Nothing recorded: the performance ends at its first update rather
        // than walking its performer to the origin.
        m_InPlace = m_Facing = m_Reached = 1;
        m_Stream.SetIndex(m_Stream.Size());
    }
    ChangePerformerSettings(*actor, true);
}

void CPerformance::StopPlaying()
{
    // The guard lets End, Abort, the destructor and the group all call this freely; a second call
    // would otherwise put back outdated settings.
    if (!m_Playing)
        return;
    if (CActor* actor = m_Performer.get())
        RestorePerformerSettings(*actor);
    m_Performer = nullptr;
    m_Playing   = 0;
}

void CPerformance::End()
{
    // Fetched first, because StopPlaying clears m_Performer.
    CActor* actor = m_Performer.get();
    StopPlaying();
    if (!actor)
        return;
    switch (m_EndWith)
    {
    case 0:
    {
        // The mode is read before SetMode(0) changes it; going through 0 makes the actor enter its
        // current mode anew.
        const int mode = actor->m_pMode ? actor->m_pMode->m_CurrentId : 0;
        actor->SetMode(0);
        actor->SetMode(mode);
        break;
    }
    case 1:
        // Looping sets m_Playing again, so AdvancePlaying returns 0 and the group raises no ended
        // cause.
        StartPlaying(actor);
        break;
    case 2:
        actor->SetMode(0);
        actor->SetMode(m_EndMode.c_str());
        break;
    case 3:
        actor->End();
        break;
    default:
        break;
    }
}

void CPerformance::Abort()
{
    CActor* actor = m_Performer.get();
    StopPlaying();
    if (!actor)
        return;
    // The numbers differ from those of m_EndWith: here 2 starts over, 3 sets a mode and 4 ends the
    // actor. With 0 or 1 the performance just stops.
    switch (m_AbortWith)
    {
    case 2:
        StartPlaying(actor);
        break;
    case 3:
        actor->SetMode(0);
        actor->SetMode(m_AbortMode.c_str());
        break;
    case 4:
        actor->End();
        break;
    default:
        break;
    }
}

int CPerformance::Update(float dt)
{
    if (!m_Performer.get())
    {
        // A performer that is gone ends what it took part in.
        m_Playing = m_Recording = 0;
        return 1;
    }
    if (m_Recording)
    {
        AdvanceRecording(dt);
        return 0;
    }
    if (m_Playing)
        return AdvancePlaying(dt);
    return 0;
}

bool CPerformance::NextTarget()
{
    if (m_Stream.GetSnapShot(m_Target, m_Meters, m_Degrees))
        return true;
    // Moving to the end and marking the target reached meets the end condition in AdvancePlaying,
    // so the next update finishes the performance.
    m_Stream.SetIndex(m_Stream.Size());
    m_Reached = 1;
    return false;
}

int CPerformance::AdvancePlaying(float dt)
{
    CActor* actor = m_Performer.get();
    // Until the performer stands on the first snapshot and faces the right way, neither the start
    // delay nor the playback time runs.
    if (!(m_InPlace && m_Facing))
    {
        if (MoveToTarget(dt))
        {
            m_Target.Put(*actor);
            // Applied again after Put, so that the playback settings have the last word over
            // anything it set.
            ChangePerformerSettings(*actor, true);
        }
        else
            actor->UpdateDuringPerformance(dt);
        return 0;
    }
    const bool exhausted = !m_Stream.CanRead(1);
    if ((exhausted || !m_Playing) && m_Reached)
    {
        End();
        // End may have started the performance over, in which case it is not finished.
        return m_Playing ? 0 : 1;
    }

    // A group has already applied its own rate to dt, so the two multiply: 2 in the group and 0.5
    // here play at normal speed.
    float step = dt * m_Rate;
    if (m_Wait > 0.0f)
    {
        m_Wait -= step;
        if (m_Wait > 0.0f)
            return 0;
        // The time beyond the delay is played at once: with 0.01 left and a step of 0.03, playback
        // begins with 0.02.
        step   = -m_Wait;
        m_Wait = 0.0f;
    }

    m_Time += step;
    float remaining      = step;
    float blocked        = 0.0f;
    m_Reached            = Blend(*actor, remaining, blocked, m_Target, m_SampleCountdown) ? 1 : 0;
    const float consumed = step - remaining;
    // When blocked, the whole step counts as blocked and the time to the target stands still. With
    // a step of 0.0167 and 0.0333 to go, blocked and consumed are both 0.0167 and cancel out,
    // leaving 0.0333 for the next try.
    if (!m_Reached && blocked > 0.0f)
    {
        blocked += remaining;
        remaining = 0.0f;
    }
    m_SampleCountdown = m_Reached ? 0.0f : std::max(blocked + m_SampleCountdown - consumed, 0.0f);
    if (m_SampleCountdown <= 0.0f)
        m_SampleCountdown = m_Sample;

    // Uses up the samples that fit into the step. A step of 0.05 reaches a target 0.0333 away,
    // then spends the other 0.0167 on the next one, leaving its countdown at about 0.0166. A
    // target is read even with no time left, so the next update has one. Each pass reads a record
    // or jumps to the end, so the loop terminates.
    while (m_Reached && m_Stream.CanRead(1))
    {
        m_SampleCountdown = m_Sample;
        m_Reached         = 0;
        if (NextTarget() && remaining > 0.0f)
        {
            const float before = remaining;
            m_Reached          = Blend(*actor, remaining, blocked, m_Target, m_SampleCountdown) ? 1 : 0;
            m_SampleCountdown  = std::max(m_Sample - (before - blocked - remaining), 0.0f);
        }
    }

    // Adds up over the whole playback and is not reset when the way clears, so m_Fall limits the
    // total blocked time, not one single hold-up.
    m_BlockedTime += blocked;
    actor->AddPhysics();
    if (actor->m_pPhysics)
        actor->m_pPhysics->m_Velocity.Zero();
    actor->UpdateDuringPerformance(step);

    // With 0 the performer stays held until the obstacle is gone; with 1 Blend ignores obstacles,
    // so nothing is blocked.
    if (m_BlockedTime >= m_Fall && m_AbortWith != 0 && m_AbortWith != 1)
        Abort();

    if (ShowProgress())
    {
        char text[128];
        // No time recorded or a rate of 0 shows 0 % rather than dividing by it.
        const double done =
            m_Length != 0.0f && m_Rate != 0.0f ? 100.0 * double((m_Time - m_Start) / m_Rate) / double(m_Length) : 0.0;
        const int n = x_sprintf(text, "%s %4.1f%%", Name(), done);
        if (m_BlockedTime > 0.0f && n > 0 && n < int(sizeof(text)))
            x_sprintf(text + n, " -%5.3f", double(m_BlockedTime));
        ShowText(text, this);
    }
    return 0;
}

bool CPerformance::Blend(CActor& actor, float& remaining, float& blocked, const CPerformanceSnapShot& target,
                         float interval)
{
    // Within a millisecond counts as arriving. This also keeps tiny intervals away from the
    // division below.
    const bool    arrives = interval <= 0.001f || remaining >= interval - 0.001f;
    const vector3 start   = actor.m_Position;
    vector3       position;
    if (arrives)
    {
        position = target.m_Position;
        actor.SetRotations(target.m_Rotations);
    }
    else
    {
        // The interval is the time still left and the start is the current position, so repeated
        // partial steps follow one straight line: 0.0167 of 0.0333 covers half of what remains.
        const float f = remaining / interval;
        position      = start + (target.m_Position - start) * f;
        radian3 a     = Angles(actor);
        a.pitch += x_MinAngleDiff(target.m_Rotations.pitch, a.pitch) * f;
        a.yaw += x_MinAngleDiff(target.m_Rotations.yaw, a.yaw) * f;
        a.roll += x_MinAngleDiff(target.m_Rotations.roll, a.roll) * f;
        actor.SetRotations(a);
    }
    actor.Move(position - start, nullptr, false);
    // More than 0.01 units short of the wanted position means that collision stopped the move. The
    // actor then goes back to its start rather than keeping a partial move, and the time spent on
    // this target counts as blocked.
    if ((actor.m_Position - position).LengthSquared() > 0.0001f && m_AbortWith != 1)
    {
        blocked += arrives ? interval : remaining;
        actor.SetPosition(start);
        remaining = std::max(remaining - interval, 0.0f);
        return false;
    }
    // Removes the small error tolerated above so that it cannot build up, and with m_AbortWith 1
    // carries the actor past whatever stopped it.
    actor.SetPosition(position);
    if (arrives)
        actor.SetMode(int(target.m_Mode));
    remaining = std::max(remaining - interval, 0.0f);
    return arrives;
}

bool CPerformance::MoveToTarget(float dt)
{
    CActor& actor = *m_Performer.get();
    if (!m_InPlace)
    {
        // Needs a performer, which Update has checked. The walk is a straight line at up to 10
        // units per second, without collision: 0.333 units in a 0.0333 s frame. Within 0.02 it
        // snaps to the target, which also keeps the division away from a zero length.
        const vector3 d      = m_Target.m_Position - actor.m_Position;
        const float   length = d.Length();
        if (length > 0.02f)
            actor.SetPosition(actor.m_Position + d * (std::min(length, 10.0f * dt) / length));
        else
            m_InPlace = 1;
        if (m_InPlace)
            actor.SetPosition(m_Target.m_Position);
    }
    if (!m_Facing)
    {
        radian3     a      = Angles(actor);
        // Looks where it is going while it walks, and turns to the recorded yaw only once in
        // place. Turning is limited to one full circle per second, about 12 degrees in a 0.0333 s
        // frame.
        const float wanted = m_InPlace ? m_Target.m_Rotations.yaw : actor.WorldYawTo(m_Target.m_Position);
        float       diff   = x_MinAngleDiff(wanted, a.yaw);
        if (m_InPlace && std::fabs(diff) <= kOneDegree)
            m_Facing = 1;
        else
        {
            const float most = kTwoPi * dt;
            diff             = std::max(-most, std::min(diff, most));
            a.yaw += diff;
            actor.SetRotations(a);
        }
    }
    if (m_Facing)
    {
        radian3 a = Angles(actor);
        a.yaw     = m_Target.m_Rotations.yaw;
        actor.SetRotations(a);
    }
    return m_InPlace && m_Facing;
}

// ---- Cropping ------------------------------------------------------------------------------

void CPerformance::CropBeginning()
{
    CActor* actor = m_Performer.get();
    if (!m_Playing || !actor)
        return;
    m_Stream.CropBeginning();
    // The bytes left start relative to a state that is gone: a full
    // synchronisation of now goes first.
    CPerformanceStream   head;
    CPerformanceSnapShot snapShot;
    snapShot.Get(*actor);
    head.AddSynchronization(snapShot, nullptr);
    // The remaining bytes are copied out before the stream is replaced by the new head, then
    // appended behind it.
    const x_std::string rest = m_Stream.Data();
    m_Stream                 = head;
    for (char c : rest)
        m_Stream.AddByte(u8(c));
    m_Stream.SetIndex(0);
    // Must precede the reset of m_Time: a 10 second performance cut at 3 keeps 7.
    m_Length -= m_Time;
    m_Time = 0.0f;
}

void CPerformance::CropEnding()
{
    CActor* actor = m_Performer.get();
    if (!m_Playing || !actor)
        return;
    m_Stream.CropEnding();
    // The shortened stream closes with the actor's full current state, as StopRecording does.
    CPerformanceSnapShot snapShot;
    snapShot.Get(*actor);
    m_Stream.AddSynchronization(snapShot, nullptr);
    m_Length = m_Time;
}

// ---- Performer settings --------------------------------------------------------------------

void CPerformance::SavePerformerSettings(const CActor& actor)
{
    m_SavedModeUpdated   = actor.m_pMode ? actor.m_pMode->m_Updated : 1;
    m_SavedModeManaged   = actor.m_pMode ? actor.m_pMode->m_Managed : 1;
    m_SavedUpdatesItself = (actor.m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES) ? 0 : 1;
    m_SavedGravityEffect = actor.m_pPhysics ? actor.m_pPhysics->m_GravityEffect : 0.0f;
    m_SavedCollisionMask = actor.m_SolidMask;
    const CActorTimers* timers =
        static_cast<const CActorTimers*>(actor.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorTimers::m_Id));
    // Held for good (no time running) comes back as held for good, not released.
    const bool held             = (actor.m_PublicSettings & CActor::PUBLIC_HELD) != 0;
    // Time spent performing is not deducted: an actor with 2.5 seconds of hold left gets 2.5 again
    // afterwards.
    m_SavedHoldTime             = !held ? 0.0f : timers && timers->m_HoldTime > 0.0f ? timers->m_HoldTime : -1.0f;
    const CGroundStepper* steps = CGroundStepper::Find(actor);
    m_SavedStepper              = steps && steps->m_Stepping ? 1 : 0;
}

void CPerformance::RestorePerformerSettings(CActor& actor) const
{
    actor.SetModeUpdated(m_SavedModeUpdated);
    actor.SetModeIsManaged(m_SavedModeManaged);
    actor.SetNeverUpdates(m_SavedUpdatesItself ? 0 : 1);
    actor.SetGravityEffect(m_SavedGravityEffect);
    // Puts back the whole mask, so changes made to it during the performance are lost. The stepper
    // below is only ever switched on again, since ChangePerformerSettings only switches it off.
    actor.m_SolidMask = m_SavedCollisionMask;
    actor.Hold(m_SavedHoldTime);
    if (m_SavedStepper)
        if (CGroundStepper* steps = CGroundStepper::Find(actor))
            steps->m_Stepping = 1;
}

void CPerformance::ChangePerformerSettings(CActor& actor, bool full)
{
    // The actor stops updating itself because AdvancePlaying drives it through
    // UpdateDuringPerformance. Whatever is changed here needs a matching value in
    // SavePerformerSettings and RestorePerformerSettings.
    actor.SetModeUpdated(0);
    actor.SetNeverUpdates(1);
    if (!full)
        return;
    if (CGroundStepper* steps = CGroundStepper::Find(actor))
        steps->m_Stepping = 0;
    actor.SetGravityEffect(0.0f);
    actor.m_SolidMask &= ~u32(0x2);
}
