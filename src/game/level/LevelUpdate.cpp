// One level update: clean-up, timing, the clock of the day, then the actors
// in three passes (negative update orders listed by the previous update,
// order 0 in listing order, positive orders ascending), then the services.
#include "audio/Sounds.h"
#include "base/x_math.h"
#include "base/x_time.h"
#include "cameras/Camera.h"
#include "collision/octree/CollisionOctree.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "particles/ParticleContainer.h"
#include "ps2render/effects/BlurEffect.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "render/MaterialManager.h"
#include "world/NavData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
bool  HasHideTimer(const CActor& a) { return (a.m_PrivateFlags & CActor::PRIVATE_HIDE_TIMER) != 0; }
bool  NeverUpdates(const CActor& a) { return (a.m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES) != 0; }
bool  WantsUpdateStatus(const CActor& a) { return (a.m_PrivateFlags & CActor::PRIVATE_WANTS_UPDATE_STATUS) != 0; }
// A time source of 3 or more falls back to entry 0, so the index stays inside the three entries
// that SetupTiming fills.
float TimeFor(const CActor& a, const float* times) { return times[a.m_TimeSource < 3 ? a.m_TimeSource : 0]; }

const CGameSettings::CActorDeferredUpdate& DeferredSettings()
{
    // Static, because the function returns a reference that has to outlive the call. It serves
    // when there is no game or no settings.
    static const CGameSettings::CActorDeferredUpdate defaults;
    return g_Game && g_Game->m_pSettings ? g_Game->m_pSettings->m_ActorDeferredUpdate : defaults;
}

// The actor cost page (unless frozen), an open update-time listing range, or an actor cost print.
bool ActorUpdateCostsWanted()
{
    const DebugSettings::CActorCostProfileSettings& c = DebugSettings::ActorCostProfile;
    const DebugSettings::CPerformanceSettings&      p = DebugSettings::Performance;
    return (c.m_Show > 0 && !c.m_Freeze) || p.m_ListUpdateTimesMin < p.m_ListUpdateTimesMax ||
           p.m_PrintActorCosts != DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_NONE;
}
} // namespace

// Order matters here: pending work and clean-up come first, then SetupTiming, whose results feed
// everything below. The clock runs before the actors, so they update after the time-of-day causes
// of this step have gone out.
void CLevel::Update(float dt)
{
    // The material vector is the wind that cloth blows in.
    if (g_pMaterialManager)
        g_pMaterialManager->m_Wind = m_State.m_MaterialVector;
    // A face mask a query left set ends here.
    CollisionOctree::SetNonCollidingFaceFlags(0);
    if (m_PendingReload && !m_Dead)
    {
        // Cleared before the call, so a reload asked for while reloading is not wiped out here.
        m_PendingReload = false;
        Reload(1);
    }
    // Zeroed before the early return, so a level that is not loaded reports no elapsed time rather
    // than that of its last full update.
    m_ScaledFrameTime = m_RealFrameTime = 0.0f;
    if (!IsLoadedOrEmpty())
        return;
    DoCleanUpAndInitialUpdateManagement();

    float       times[3];
    const float scaled        = SetupTiming(dt, times);
    const float particleScale = m_State.m_ParticleTimeScale;
    // The sign of the scale picks the time base. Zero or more scales the level's time; a negative
    // value scales real time by its magnitude, so particles ignore slow motion. With dt 0.02 and a
    // scale of -0.5 they get 0.01.
    m_ParticleTime            = particleScale >= 0.0f ? scaled * particleScale : dt * -particleScale;
    m_LevelTime += scaled;
    m_ScaledFrameTime = scaled;
    m_RealFrameTime   = dt;
    UpdateClock(scaled);
    UpdateActors(times);
    if (m_pNavData)
        m_pNavData->Update(scaled, this);
    UpdatePerformanceGroups(scaled);
    UpdateCinemas(scaled);
    UpdateExpensiveTasks(scaled);
    if (m_pParticles)
        m_pParticles->Update(m_ParticleTime);
    // Given real time, so slowing the level does not slow the fog.
    m_Properties.m_Fog.Update(dt);
    if (m_pSounds)
        m_pSounds->Update(this);
    if (m_pBlurEffect)
        m_pBlurEffect->Update(scaled);
    ++m_FrameCount;
}

// Fills the three times that an actor's m_TimeSource chooses from and returns the level's own
// scaled time. A warp duration of 0 means no warp, a positive one counts down in real time, and a
// negative one is left alone and so lasts until something else changes it.
float CLevel::SetupTiming(float dt, float* times)
{
    float& duration = m_TimeWarp.m_Duration;
    if (duration == 0.0f)
    {
        const float scaled = dt * m_State.m_TimeScale;
        times[0]           = scaled;
        times[1]           = dt;
        times[2]           = dt;
        return scaled;
    }
    const float scaled = dt * m_TimeWarp.m_OtherFactor;
    // Stopped at exactly 0, since falling below would turn a finished warp into an endless one.
    // The step that reaches 0 is still warped: with 0.01 left and dt 0.02, the next update is the
    // first normal one.
    if (duration > 0.0f)
        duration = std::max(duration - dt, 0.0f);
    times[0] = scaled * m_State.m_TimeScale;
    times[1] = dt * m_TimeWarp.m_CameraFactor;
    times[2] = dt;
    return scaled;
}

void CLevel::CleanUp()
{
    // Done before any actor is listed, so the passes of this update do not pick up actors removed
    // here.
    RemoveEndingActors();
    m_LastUpdateActors.clear();
}

void CLevel::DoCleanUpAndInitialUpdateManagement()
{
    CleanUp();
    m_Fragments.Update();
    if (m_WasJustMovedOffStandby)
    {
        m_WasJustMovedOffStandby    = false;
        // Static, so the address handed to the links stays valid after this block.
        static const int offStandby = LEVEL_CAUSE_OFF_STANDBY;
        TriggerLinks(CAUSE_LEVEL, nullptr, &offStandby);
    }
}

void CLevel::UpdateClock(float scaled)
{
    CGeneralClock&          clock    = m_State.m_Clock;
    // Copied before the clock moves, because the causes are given the time the step began at.
    // Unlike SetClockFractionOfDay, which tells of each minute, this tells once for the whole
    // step, however many minutes it spans.
    const CGeneralClockTime previous = clock.m_Time;
    if (clock.Update(scaled * m_State.m_ClockFactor) >= CGeneralClock::CHANGED_MINUTES)
        TriggerClockEvents(&previous);
    if (DebugSettings::Time.m_ShowClock && IsGameLevel() && g_Game)
    {
        const CGeneralClockTime& t = clock.m_Time;
        char                     text[64];
        std::snprintf(text, sizeof(text), "%02i:%02i:%05.2f (day %i)", t.m_Hours, t.m_Minutes, double(t.m_Seconds),
                      t.m_Days);
        g_Game->DisplayNE(text, 0.0f, this);
    }
}

// Runs the three passes and then tells actors that have dropped out. The list is made before the
// first pass, so an actor spawned by any pass waits for the next listing. UpdateActor moves each
// actor that wants its status from last frame's list to this frame's; whoever remains in the old
// list was not served.
void CLevel::UpdateActors(float* times)
{
    m_UpdatingActors                 = true;
    const std::vector<CActor*>& list = ListUpdatingActors();
    m_UpdatedThisFrame.clear();
    // Fills slot 0, so that an m_UpdateListIndex of 0 can mean "not listed".
    m_UpdatedThisFrame.push_back(nullptr);
    UpdateFirstActors(times);
    UpdateRegularActors(times, list);
    UpdateLastActors(times);
    m_UpdatingActors = false;
    for (CActor* a : m_UpdatedLastFrame)
        if (a)
            DoNotUpdateActor(*a);
    // A swap keeps each position, so the indexes stored in the actors stay right for the next
    // update.
    m_UpdatedLastFrame.swap(m_UpdatedThisFrame);
}

const std::vector<CActor*>& CLevel::ListUpdatingActors() const
{
    std::vector<CActor*>& list = SharedStaticActorList;
    list.clear();
    vector3 point;
    // With no grids, or no point to measure from, every top actor is considered instead.
    if (m_UpdateGrids.HasGrids() && FindUpdateReferencePoint(point))
    {
        // The grids write straight into the shared buffer.
        list.resize(SHARED_LIST_SIZE);
        CQuickVectorOver<CActor*> out(list.data(), SHARED_LIST_SIZE);
        m_UpdateGrids.ListUpdatingActors(out, point);
        list.resize(size_t(out.size()));
    }
    else
        ListAllUpdatingActors(list);
    return list;
}

void CLevel::ListAllUpdatingActors(std::vector<CActor*>& list) const
{
    if (list.capacity() < SHARED_LIST_SIZE)
        list.reserve(SHARED_LIST_SIZE);
    for (CActor* a = m_TopActors.first(); a; a = CTopActors::next(a))
    {
        // An actor with a hide timer is listed even while hidden, because the regular pass is what
        // runs that timer down.
        if ((a->IsHidden() || NeverUpdates(*a)) && !HasHideTimer(*a))
            continue;
        if (list.size() >= SHARED_LIST_SIZE)
        {
            if (g_Game)
                g_Game->LogWarning("Too many updating actors - limit is %i", (int)SHARED_LIST_SIZE);
            continue;
        }
        list.push_back(a);
    }
}

// Takes the first camera that is not hidden, then player 0. On failure the point is zeroed and
// must not be used as a place.
bool CLevel::FindUpdateReferencePoint(vector3& point) const
{
    for (CCamera* camera : m_Cameras)
        if (!camera->IsHidden())
        {
            point = camera->m_Position;
            return true;
        }
    if (const CActor* player = Player(0))
    {
        point = player->m_Position;
        return true;
    }
    point.Zero();
    return false;
}

void CLevel::UpdateRegularActors(float* times, const std::vector<CActor*>& list)
{
    // Indexed: an update may spawn actors, but the shared list is not
    // rebuilt until the next listing.
    for (size_t i = 0; i < list.size(); ++i)
    {
        CActor& a = *list[i];
        if (HasHideTimer(a))
        {
            // The actor gets no normal update in this step, even if the timer runs out here.
            a.UpdateHideTimer(TimeFor(a, times));
            continue;
        }
        // Tested again because an actor updated earlier in this pass may have hidden this one
        // since the listing.
        if (a.IsHidden())
            continue;
        if (a.m_UpdateOrder < 0)
        {
            InsertByUpdateOrder(m_FirstUpdateActors, &a);
            continue;
        }
        if (a.m_UpdateOrder > 0)
        {
            InsertByUpdateOrder(m_LastUpdateActors, &a);
            continue;
        }
        if (NeverUpdates(a))
            continue;
        UpdateActor(a, times);
        // An order that turned negative during the update is listed at once. Left to the next
        // regular pass, the actor would only be listed for the update after that and miss one.
        if (a.m_UpdateOrder < 0)
            InsertByUpdateOrder(m_FirstUpdateActors, &a);
    }
}

void CLevel::UpdateFirstActors(float* times)
{
    std::vector<CActor*> list;
    // The member is emptied first, so entries added from here on are kept for the next update.
    list.swap(m_FirstUpdateActors);
    for (CActor* a : list)
    {
        if (HasHideTimer(*a))
            a->UpdateHideTimer(TimeFor(*a, times));
        else if (!a->IsHidden() && !NeverUpdates(*a))
            UpdateActor(*a, times);
    }
}

void CLevel::UpdateLastActors(float* times)
{
    // Entries stay in the list while it runs so that removing an actor takes
    // it out; walked by index.
    for (size_t i = 0; i < m_LastUpdateActors.size(); ++i)
    {
        CActor* a = m_LastUpdateActors[i];
        if (HasHideTimer(*a))
            a->UpdateHideTimer(TimeFor(*a, times));
        else if (!a->IsHidden() && !NeverUpdates(*a))
            UpdateActor(*a, times);
    }
    m_LastUpdateActors.clear();
}

void CLevel::InsertByUpdateOrder(std::vector<CActor*>& list, CActor* actor)
{
    if (actor->IsHidden())
        return;
    // Needs a list already sorted by order. The upper bound puts equal orders in order of arrival:
    // a second -5 added to -5, -2 goes between them.
    auto at = std::upper_bound(list.begin(), list.end(), actor,
                               [](const CActor* a, const CActor* b) { return a->m_UpdateOrder < b->m_UpdateOrder; });
    list.insert(at, actor);
}

void CLevel::UpdateActor(CActor& a, float* times)
{
    if (a.m_pLevel != this)
        return;
    // Read before the index is reset below, which would make every actor look new.
    const bool newly = WantsUpdateStatus(a) && a.m_UpdateListIndex == 0;
    if (a.m_UpdateListIndex)
    {
        // Emptying the old slot keeps UpdateActors from reporting this actor as no longer updated.
        if (a.m_UpdateListIndex < m_UpdatedLastFrame.size())
            m_UpdatedLastFrame[a.m_UpdateListIndex] = nullptr;
        a.m_UpdateListIndex = 0;
    }

    // The cost pages and prints read each actor's update time of this frame.
    const bool timed = ActorUpdateCostsWanted();
    const u64  start = timed ? x_GetTimerTicks() : 0;
    if (a.m_DeferredUpdate == 0)
        a.Update(TimeFor(a, times));
    else
    {
        // Far from every camera an actor is updated less often.
        const CGameSettings::CActorDeferredUpdate& s        = DeferredSettings();
        // The longest possible wait to start from; each visible camera can only shorten it, so the
        // one needing the actor most decides.
        float                                      interval = s.m_LongestDelay * s.m_BehindScale;
        bool                                       any      = false;
        for (auto it = m_Cameras.rbegin(); it != m_Cameras.rend(); ++it)
        {
            const CCamera& camera = **it;
            if (camera.IsHidden())
                continue;
            any                  = true;
            // Inside the inner distance the shortest delay holds, and from there to
            // m_UpdateDistance it grows evenly to the longest. With m_UpdateDistance 100 and
            // m_DeferredUpdate 51, inner is 80 and the band 20, so at distance 90 the delay is
            // halfway.
            const float inner    = a.m_UpdateDistance * (1.0f - a.m_DeferredUpdate / 255.0f);
            vector3     d        = camera.m_Position - a.m_Position;
            const float distance = d.Length();
            const float excess   = distance - inner;
            const float band     = a.m_UpdateDistance - inner;
            float       i;
            if (excess <= 0.0f)
                i = s.m_ShortestDelay;
            else if (excess < band)
                i = s.m_ShortestDelay + (s.m_LongestDelay - s.m_ShortestDelay) * excess / band;
            else
                i = s.m_LongestDelay;
            // Within three radii the view direction is ignored, since a part of the actor may show
            // though its centre is out of view.
            if (distance > 3.0f * a.m_BoundingRadius)
            {
                if (d.LengthSquared() < 1e-7f)
                    d *= 1e6f;
                d.Normalize();
                const vector3 f       = camera.ForwardInWorld();
                // Here d points from the actor to the camera, so dead ahead gives a dot product of
                // -1 and 0, square to the side gives pi, and right behind gives 2 pi. The
                // settings' angles are compared on this scale.
                const float   offAxis = X_PI * (1.0f + f.Dot(d));
                if (offAxis > s.m_TransitionAngle)
                    i *= s.m_BehindScale;
                else if (offAxis > s.m_ViewConeAngle)
                    i *= s.m_TransitionScale;
                i = std::min(i, s.m_ElapsedTimeMax);
            }
            interval = std::min(interval, i);
        }
        if (!any)
            interval = s.m_ShortestDelay;
        a.m_UpdateInterval = interval;
        // An actor that is not yet due still passes through the listing below, so waiting does not
        // count as having stopped updating.
        if (m_LevelTime >= a.m_LastUpdateTime + interval)
        {
            // Hands over all the level time since the last update, up to a limit that keeps a long
            // wait from becoming one huge step.
            a.Update(std::min(m_LevelTime - a.m_LastUpdateTime, s.m_ElapsedTimeMax));
            a.m_LastUpdateTime = m_LevelTime;
        }
    }
    // Ticks times 1000 over ticks per second gives milliseconds.
    if (timed)
        a.m_UpdateCost = float(double(float(x_GetTimerTicks() - start) * 1000.0f) * g_sOneOverTimerTicksPerSecond);

    if (newly)
        a.HandleChangeInUpdateStatus(1);
    // Tested afresh, because the update may have changed the flag or moved the actor to another
    // level.
    if (WantsUpdateStatus(a) && a.m_pLevel == this)
    {
        a.m_UpdateListIndex = (u16)m_UpdatedThisFrame.size();
        m_UpdatedThisFrame.push_back(&a);
    }
}

void CLevel::DoNotUpdateActor(CActor& a)
{
    a.m_UpdateCost = 0.0f;
    // An actor now in another level keeps its index, which no longer refers to this level's lists.
    if (a.m_pLevel == this)
    {
        a.m_UpdateListIndex = 0;
        a.HandleChangeInUpdateStatus(0);
    }
}

void CLevel::HandleEndOfVideoStream()
{
    if (CStreamingVideoManager* video = g_pStreamingVideoManager)
    {
        video->m_pEndOfStreamCallback = nullptr;
        video->m_pCallbackData        = nullptr;
        // Cleared only when it is this level, so another handler set meanwhile stays in place.
        if (video->m_pEndOfStreamHandler == this)
            video->m_pEndOfStreamHandler = nullptr;
    }
    TriggerLinks(CAUSE_END_OF_VIDEO_STREAM, nullptr, nullptr);
}
