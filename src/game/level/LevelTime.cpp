// The level's time of day and its clock causes, the performance groups and
// cinemas that play in it, the expensive-task queue, and the camera and
// microphone a menu level gets from its screen proxy.
#include "actors/engine/Microphone.h"
#include "base/CSchizoRotation.h"
#include "base/EventTimer.h"
#include "cameras/Camera.h"
#include "data/GameServices.h"
#include "debug/DebugEventTimers.h"
#include "engine/PS2_Engine.h"
#include "game/Game.h"
#include "game/cinema/Cinema.h"
#include "game/cinema/PerformanceGroups.h"
#include "game/level/Level.h"

#include <algorithm>
#include <cmath>

namespace
{
// A file name as the level compares it: the data file name with '\'
// separators.
x_std::string NormalizedDataFileName(const char* fileName)
{
    x_std::string name = GameServices::DataFileName(fileName);
    CGame::NormalizePath(name);
    return name;
}

// Into 0 to 1, where 1 (a whole day) stays 1.
float WrappedFraction(float f)
{
    if (f >= 0.0f && f <= 1.0f)
        return f;
    const float wrapped = f - std::floor(f);
    return wrapped == 0.0f && f > 1.0f ? 1.0f : wrapped;
}
} // namespace

ActorChannels::CLevelChannelState* CLevel::ChannelState(const CLevel* level)
{
    return level ? &const_cast<CLevel*>(level)->m_State : nullptr;
}

// ---- Time of day --------------------------------------------------------------------

void CLevel::SetClockFractionOfDay(float fraction)
{
    // A value that is not a number or endless names no time of day.
    if (!std::isfinite(fraction))
        return;
    CGeneralClock& clock = m_State.m_Clock;
    const int      spm = clock.m_SecondsPerMinute, mph = clock.m_MinutesPerHour, hpd = clock.m_HoursPerDay;
    if (spm <= 0 || mph <= 0 || hpd <= 0)
        return;
    const float f       = WrappedFraction(fraction);
    const int   day     = hpd * mph * spm;
    const float exact   = f * float(day);
    const int   target  = int(exact);
    const int   current = int(clock.m_Time.m_Seconds) + spm * (clock.m_Time.m_Minutes + mph * clock.m_Time.m_Hours);
    if (target != current)
    {
        int  diff      = target - current;
        bool backwards = diff < 0;
        if (backwards)
            diff = -diff;
        // The shorter way round the day.
        if (diff > day / 2)
        {
            diff      = day - diff;
            backwards = !backwards;
        }
        // Minute by minute, so that every minute passed is told.
        for (int minutes = diff / spm; minutes > 0; --minutes)
        {
            const CGeneralClockTime previous = clock.m_Time;
            clock.AddMinutes(backwards ? -1 : 1);
            TriggerClockEvents(&previous);
        }
        if (const int seconds = diff % spm)
        {
            const CGeneralClockTime previous = clock.m_Time;
            if (clock.AddSeconds(float(backwards ? -seconds : seconds)) >= CGeneralClock::CHANGED_MINUTES)
                TriggerClockEvents(&previous);
        }
    }
    clock.SetSeconds(float(int(clock.m_Time.m_Seconds)) + (exact - float(target)));
}

void CLevel::TriggerClockEvents(const CGeneralClockTime* previous)
{
    // By index: a cause may take actors off the list.
    for (size_t i = 0; i < m_TimeOfDayActors.size(); ++i)
    {
        CActor* actor = m_TimeOfDayActors[i];
        actor->HandleCause(CAUSE_TIME_OF_DAY, nullptr, previous);
        actor->HandleCause(CAUSE_TIME_OF_DAY_RANGE, nullptr, previous);
    }
}

// ---- Performance groups ------------------------------------------------------------

void CLevel::PlayPerformanceGroup(const char* fileName)
{
    const int index = fileName ? m_pPerformanceGroups->FindFileName(NormalizedDataFileName(fileName).c_str()) : -1;
    if (index < 0)
        GameServices::LogWarning("Performance group not found: '%s'", fileName ? fileName : "");
    else if (!m_pPerformanceGroups->PlayGroup(index, *this))
        GameServices::LogWarning("Could not play group: '%s'", fileName);
}

void CLevel::StopPerformanceGroup(const char* fileName)
{
    const int index = fileName ? m_pPerformanceGroups->FindFileName(NormalizedDataFileName(fileName).c_str()) : -1;
    if (index < 0)
        GameServices::LogWarning("Performance group not found: '%s'", fileName ? fileName : "");
    else
        m_pPerformanceGroups->StopGroup(index);
}

void CLevel::UpdatePerformanceGroups(float dt) { m_pPerformanceGroups->Update(dt); }

// ---- Cinemas -----------------------------------------------------------------------------

CCinema* CLevel::FindCinema(const char* dataFileName) const
{
    for (CCinema* cinema : m_Cinemas)
        if (cinema->m_Name == dataFileName)
            return cinema;
    return nullptr;
}

void CLevel::PlayCinema(const char* fileName, CActor* starter)
{
    if (!fileName || !*fileName)
    {
        GameServices::LogWarning("Bad cinema filename: '%s'", fileName ? fileName : "");
        return;
    }
    const x_std::string name = NormalizedDataFileName(fileName);
    if (FindCinema(name.c_str()))
    {
        GameServices::LogWarning("Cinema already playing: '%s'", name.c_str());
        return;
    }
    // A cinema whose script did not load is still listed: it ends at its
    // first update.
    CCinema* cinema = new CCinema;
    cinema->Load(name.c_str(), this, starter);
    m_Cinemas.push_back(cinema);
}

void CLevel::StopCinema(const char* fileName)
{
    if (!fileName || !*fileName)
    {
        GameServices::LogWarning("Bad cinema filename: '%s'", fileName ? fileName : "");
        return;
    }
    CCinema* cinema = FindCinema(NormalizedDataFileName(fileName).c_str());
    if (!cinema)
        return;
    m_Cinemas.erase(std::find(m_Cinemas.begin(), m_Cinemas.end(), cinema));
    cinema->m_RemainingTime = 0.0f;
    cinema->HandleFinishedPlaying();
    delete cinema;
}

void CLevel::UpdateCinemas(float dt)
{
    if (m_Cinemas.empty())
        return;
    DebugEventTimers::CinemaUpdateTimer.Start();
    // The causes of a finishing cinema may stop or start others: each one
    // listed now is served only while it is still listed.
    const std::vector<CCinema*> playing = m_Cinemas;
    for (CCinema* cinema : playing)
    {
        auto it = std::find(m_Cinemas.begin(), m_Cinemas.end(), cinema);
        if (it == m_Cinemas.end())
            continue;
        cinema->Update(dt);
        it = std::find(m_Cinemas.begin(), m_Cinemas.end(), cinema);
        if (it != m_Cinemas.end() && cinema->m_RemainingTime <= 0.0f)
        {
            m_Cinemas.erase(it);
            delete cinema;
        }
    }
    DebugEventTimers::CinemaUpdateTimer.TrueEnd();
}

void CLevel::DeleteCinemas()
{
    while (!m_Cinemas.empty())
    {
        CCinema* cinema = m_Cinemas.back();
        m_Cinemas.pop_back();
        delete cinema;
    }
}

// ---- Expensive tasks ---------------------------------------------------------------------

void CLevel::CTaskInfo::CleanUp()
{
    if (m_DeleteWhenDone)
        delete m_pTask;
    m_pTask = nullptr;
}

void CLevel::AddExpensiveTask(CTask* task, CActor* owner, bool deleteWhenDone)
{
    if (!task)
        return;
    CTaskInfo info;
    info.m_pTask          = task;
    info.m_Owner          = owner;
    info.m_HasOwner       = owner != nullptr;
    info.m_DeleteWhenDone = deleteWhenDone;
    m_Tasks.push_back(info);
}

void CLevel::UpdateExpensiveTasks(float dt)
{
    if (m_Tasks.empty())
        return;
    DebugEventTimers::MiscellaneousLevelUpdateTimer.Start();
    CTask*     task     = m_Tasks.front().m_pTask;
    const bool orphaned = m_Tasks.front().m_HasOwner && !m_Tasks.front().m_Owner.get();
    if (!orphaned && task->m_Done == 0)
        task->Update(dt);
    // The update may have queued tasks or emptied the queue.
    if (!m_Tasks.empty() && m_Tasks.front().m_pTask == task && (orphaned || task->m_Done))
    {
        m_Tasks.front().CleanUp();
        m_Tasks.erase(m_Tasks.begin());
    }
    DebugEventTimers::MiscellaneousLevelUpdateTimer.TrueEnd();
}

void CLevel::DeleteExpensiveTasks()
{
    while (!m_Tasks.empty())
    {
        m_Tasks.back().CleanUp();
        m_Tasks.pop_back();
    }
}

// ---- Menu camera and microphone ---------------------------------------------------

CCamera* CLevel::AddMenuCamera()
{
    CCamera* camera = new CCamera;
    SpawnActor(camera, nullptr);
    const CActor* proxy = m_ScreenProxy.get();
    if (!proxy)
    {
        GameServices::LogWarning("No screen proxy in menu level: %s", FileName());
        return camera;
    }
    // The proxy's width fills the view's width from ten widths away, so the
    // angle is the same for every width.
    const float width       = proxy->m_Scale.x;
    const float distance    = 10.0f * width;
    const float half        = std::atan(0.5f / 10.0f);
    int         screenWidth = 0, screenHeight = 0;
    ENG_GetResolution(screenWidth, screenHeight);
    view v;
    v.SetViewport(0, 0, screenWidth, screenHeight);
    v.SetZLimits(1.0f, 1000.0f + distance);
    v.SetXFOV(2.0f * half);
    camera->m_View = v;
    camera->SetLookAtPoint(proxy->UnscaledWorldPosition(vector3(0.0f, 0.0f, distance)),
                           proxy->UnscaledWorldPosition(vector3(0.0f, 0.0f, 0.0f)));
    return camera;
}

CMicrophone* CLevel::AddMenuMicrophone()
{
    CMicrophone* microphone = new CMicrophone;
    microphone->SetDebugName("[Microphone]");
    SetMicrophone(microphone);
    SpawnActor(microphone, nullptr);
    if (const CActor* proxy = m_ScreenProxy.get())
    {
        microphone->SetPosition(proxy->m_Position);
        const CActor::CRotation& r = proxy->m_Rotation;
        microphone->SetRotations(r.m_UsesQuaternion ? CSchizoRotation::BuildAngles(r.m_Quaternion) : r.m_Angles);
    }
    return microphone;
}
