// The development aids that work on the running game as a whole: frame
// stepping and time scaling from controller 1, quick reload keeping the
// players where they were, screenshots, slow-frame and glitch counts, the
// frame-rate text and the level-stack display.
#include "game/GameDebug.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorJoystick.h"
#include "audio/AudioDriver.h"
#include "base/AUX_Bitmap.h"
#include "base/x_bitmap.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "base/x_time.h"
#include "cameras/Camera.h"
#include "cameras/CameraBehavior.h"
#include "data/TreeFileManager.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/input/InputManager.h"
#include "game/DebugToolServices.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/GameProfiling.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "render/AlphaManager.h"
#include "render/MaterialProfiler.h"

#include <cstring>

namespace
{
using CPlatformJoystick::BUTTON_DOWN;
using CPlatformJoystick::BUTTON_L1;
using CPlatformJoystick::BUTTON_L2;
using CPlatformJoystick::BUTTON_LEFT;
using CPlatformJoystick::BUTTON_R1;
using CPlatformJoystick::BUTTON_R2;
using CPlatformJoystick::BUTTON_RIGHT;
using CPlatformJoystick::BUTTON_UP;

constexpr u32   kDpad            = BUTTON_UP | BUTTON_RIGHT | BUTTON_DOWN | BUTTON_LEFT;
constexpr u32   kShoulders       = BUTTON_L1 | BUTTON_L2 | BUTTON_R1 | BUTTON_R2;
// Seconds for which the stepping buttons stay ignored after a d-pad and shoulder combination.
constexpr float kIgnoreStepping  = 0.3f;
constexpr float kFirstRepeat     = 0.3f;
constexpr int   kResetEveryFrame = 200;
// Slow frames in a row after which the run is closed and reported.
constexpr int   kGlitchLimit     = 30;
constexpr int   kAverageSamples  = 20;
constexpr int   kFpsSamples      = 20;

// Keys of the game's own debug messages.
const char s_TimeScaleKey = 0, s_CaptureKey = 0, s_GlitchKey = 0, s_NarrativeKey = 0, s_FpsKey = 0, s_LanguageKey = 0,
           s_AudioKey = 0;

// "Audio info": the driver's database and its sounds, or that it is not running.
void AudioSummary(char* text, int size)
{
    const AudioDriver* driver = AudioDriver::DriverPointer;
    if (!driver)
    {
        SummaryAppend(text, text + size, "Audio: no driver");
        return;
    }
    int registered = 0, sounding = 0;
    driver->CountShells(registered, sounding);
    SummaryAppend(text, text + size, "Audio: %i objects, %i sounds, %i voiced", (int)driver->m_ObjectCount, registered,
                  sounding);
}

// Controller 1's state.
const CInputManager::CDeviceState& Controller1() { return CInputManager::m_joystick[0]; }

// The address of the key identifies the message; the value stored there does not matter, which is
// why the key variables can all be 0. Without a message service the text is dropped.
void AddMessage(CGame& game, CDebugMessages::PlaceType place, float seconds, const void* key, const char* text)
{
    if (game.m_pDebugMessages)
        game.m_pDebugMessages->Add(key, place, seconds, text);
}

// Snaps a time scale lying within 0.001 of 1.0 or 0.1 to it exactly.
float Distance(float a, float b) { return a > b ? a - b : b - a; }

float SnapTimeScale(float s)
{
    // Repeated steps of 0.1 and 0.01 leave rounding errors, and ScaledTime compares with 1.0 and
    // 0.1 to choose its step size. At 0.9999 a coarse step up would stop at 1.0 and look like no
    // change at all; snapped to 1.0 first, it goes on to 2.0.
    if (Distance(s, 1.0f) <= 0.001f)
        return 1.0f;
    if (Distance(s, 0.1f) <= 0.001f)
        return 0.1f;
    return s;
}

float Max(float a, float b) { return a > b ? a : b; }
float Min(float a, float b) { return a < b ? a : b; }

// The time scale after one step of the action (1 fine up, 2 coarse up, 3
// fine down, 4 coarse down).
float ScaledTime(int action, float s)
{
    // The step shrinks with the scale: 0.01 below 0.1, then 0.1, and 1.0 above 1.0 for the coarse
    // actions. Coarse steps stop at 0.1 and 1.0 on the way instead of jumping across: 2.5 goes
    // down to 1.5, 1.0, 0.9, and 0.95 goes up to 1.0, 2.0. Fine steps stop at 0.1 but pass 1.0
    // freely. The scale does not step down below 0.01, so time never reaches a standstill or runs
    // backwards this way.
    switch (action)
    {
    case 4:
        if (s <= 0.1f)
            return Max(s - 0.01f, 0.01f);
        return s <= 1.0f ? Max(s - 0.1f, 0.1f) : Max(s - 1.0f, 1.0f);
    case 3:
        return s <= 0.1f ? Max(s - 0.01f, 0.01f) : Max(s - 0.1f, 0.1f);
    case 2:
        if (s < 0.1f)
            return Min(s + 0.01f, 0.1f);
        return s < 1.0f ? Min(s + 0.1f, 1.0f) : s + 1.0f;
    case 1:
        return s < 0.1f ? Min(s + 0.01f, 0.1f) : s + 0.1f;
    default:
        return s;
    }
}
} // namespace

// ---- Players ----------------------------------------------------------------

bool QuickReloadRequested(const CLevel* level)
{
    // Each condition also guards the next: a null level, a missing player 1 or a player without a
    // joystick ends in false.
    const CActor* player = level && DebugSettings::Miscellaneous.m_QuickReload ? level->FindPlayerN(1) : nullptr;
    const CActorJoystick* joystick = player ? CActorJoystick::FindJoystick(*player) : nullptr;
    return joystick && joystick->m_Active && joystick->m_Usage == CActorJoystick::USAGE_ONE &&
           (CInputManager::m_joystick[joystick->m_Joystick & 7].m_buttonsJustDown & BUTTON_LEFT);
}

int CGame::FindLevelWithPlayers() const
{
    for (size_t i = 0; i < m_LevelStack.size(); ++i)
        if (m_LevelStack[i]->PlayerCount() > 0)
            return (int)i;
    return -1;
}

// Deleting null does nothing, so this may be called with nothing saved. The zero count is what
// tells the restore that there is nothing to put back.
void CGame::FreePlayerPositionsAndOrientations()
{
    delete[] m_pSavedPlayerPositions;
    delete[] m_pSavedPlayerOrientations;
    m_pSavedPlayerPositions    = nullptr;
    m_pSavedPlayerOrientations = nullptr;
    m_SavedPlayerCount         = 0;
}

void CGame::SavePlayerPositionsAndOrientations()
{
    // Dropping the earlier save first avoids leaking its arrays, and leaves no stale positions
    // behind when the stack has no level with players.
    FreePlayerPositionsAndOrientations();
    const int index = FindLevelWithPlayers();
    if (index < 0)
        return;
    const CLevel& level        = *m_LevelStack[(size_t)index];
    m_SavedPlayerCount         = level.PlayerCount();
    m_pSavedPlayerPositions    = new vector3[(size_t)m_SavedPlayerCount];
    m_pSavedPlayerOrientations = new radian3[(size_t)m_SavedPlayerCount];
    // Players are numbered from 1 and the arrays from 0, so player i + 1 uses slot i here and in
    // the restore.
    for (int i = 0; i < m_SavedPlayerCount; ++i)
    {
        if (const CActor* player = level.FindPlayerN(i + 1))
        {
            m_pSavedPlayerPositions[i]    = player->m_Position;
            m_pSavedPlayerOrientations[i] = player->m_Orientation;
        }
    }
}

void CGame::RestorePlayerPositionsAndOrientations()
{
    // When no level has players yet, this returns without freeing, so the save survives until a
    // later call finds some. That matters because the default HandleNewLevel calls this for levels
    // that may hold no players.
    const int index = FindLevelWithPlayers();
    if (m_SavedPlayerCount <= 0 || index < 0)
        return;
    const CLevel& level = *m_LevelStack[(size_t)index];
    const int     count = level.PlayerCount();
    // The player count may differ from the saved one, so the smaller rules: with 3 saved and 2
    // present, only the first two are moved.
    for (int i = 0; i < count && i < m_SavedPlayerCount; ++i)
    {
        if (CActor* player = level.FindPlayerN(i + 1))
        {
            player->SetPosition(m_pSavedPlayerPositions[i]);
            player->SetOrientation(m_pSavedPlayerOrientations[i]);
        }
    }
    // A save is used once; otherwise the next new level would also have its players moved to these
    // places.
    FreePlayerPositionsAndOrientations();
}

void CGame::RestartLevel(const char* secondName)
{
    // This has to come before PopLevels, since the save looks for players on the level stack.
    if (DebugSettings::Miscellaneous.m_QuickReload)
        SavePlayerPositionsAndOrientations();
    PopLevels();
    CLevelCreationInfo request;
    request.m_FileName   = m_PreviousLevelName;
    request.m_SecondName = secondName ? secondName : "";
    PushLevelSoon(request);
}

// ---- Frame stepping and time scaling -------------------------------------------

bool CGame::DebugManageFrameStepping(float dt)
{
    // The sign of m_FrameStepTimer is the mode: below zero the game runs freely, at zero or above
    // it stands still between steps. As the timer is held at 0 while stepping is off, switching it
    // on pauses a level whose kind is not 0 at once.
    static float s_IgnoreStepping = 0.0f;
    CLevel*      top              = TopLevel();
    if (!top || !DebugSettings::SingleStep.m_Enabled)
    {
        m_FrameStepTimer = 0.0f;
        return true;
    }
    s_IgnoreStepping -= dt;
    const u32 held = Controller1().m_buttonsDown;
    const u32 just = Controller1().m_buttonsJustDown;
    // A top level of kind 0 is not stepped. The timer keeps its value, so the earlier mode returns
    // with the next level of another kind.
    if (top->m_Properties.m_LevelKind == 0)
        return true;
    // A d-pad button held with a shoulder button is taken as some other command. Stepping ignores
    // the buttons during it and for 0.3 seconds afterwards, so letting go of the shoulder first
    // does not step or resume the game by accident.
    if ((held & kDpad) && (held & kShoulders))
    {
        s_IgnoreStepping = kIgnoreStepping;
        return m_FrameStepTimer < 0.0f;
    }
    if (s_IgnoreStepping > 0.0f)
        return m_FrameStepTimer < 0.0f;
    // Runs one update and leaves the timer at 0, so the next frame is paused again. Pressed while
    // the game runs freely, it therefore also pauses it.
    if (just & BUTTON_DOWN)
    {
        m_FrameStepTimer = 0.0f;
        return true;
    }
    // Holding right steps repeatedly at the set rate. At 4 steps a second the timer starts at
    // 0.25; with frames of 0.1 seconds it goes to 0.15, 0.05 and -0.05, and the third frame
    // updates. A rate of 0 or less re-arms it with 0, so every frame updates while the button is
    // held.
    if (held & BUTTON_RIGHT)
    {
        m_FrameStepTimer -= dt;
        if (m_FrameStepTimer > 0.0f)
            return false;
        const float fps  = DebugSettings::SingleStep.m_Fps;
        m_FrameStepTimer = fps > 0.0f ? 1.0f / fps : 0.0f;
        return true;
    }
    // Switches between paused (0) and free running (-1). The new state applies to this frame
    // already.
    if (just & BUTTON_UP)
    {
        m_FrameStepTimer = m_FrameStepTimer < 0.0f ? 0.0f : -1.0f;
        return m_FrameStepTimer < 0.0f;
    }
    return m_FrameStepTimer < 0.0f;
}

// Updates the camera side of a level without updating its other actors. Actors flagged as camera
// behaviours go first with a time of 0, so they react to the current state without advancing; the
// cameras then follow with the time given. Null and hidden cameras are skipped.
void DebugUpdateCameras(CLevel& level, float dt)
{
    DebugEventTimers::ActorExternalUpdateTimer.Start();
    level.ForEachTopActorDeep(
        [](CActor* a)
        {
            if (a->m_PrivateFlags & CCameraBehavior::PRIVATE_CAMERA_BEHAVIOR)
                a->Update(0.0f);
        });
    for (int i = 0; i < level.CameraCount(); ++i)
        if (CCamera* camera = level.Camera(i))
            if (!camera->IsHidden())
                camera->Update(dt);
    DebugEventTimers::ActorExternalUpdateTimer.TrueEnd();
}

// Turns held button combinations into time-scale steps: a new combination acts at once, then
// repeats at shrinking intervals for as long as it is held. The statics carry the repeat state
// from frame to frame, so this expects one call per frame.
void CGame::DebugManageTimeScaling(float dt)
{
    static float s_TimeBetweenChecks = kFirstRepeat;
    static float s_TimeToNextCheck   = -1.0f;
    static bool  s_First             = true;
    static int   s_PreviousAction    = 0;
    if (s_First)
    {
        s_TimeToNextCheck = s_TimeBetweenChecks;
        s_First           = false;
    }

    const u32 held   = Controller1().m_buttonsDown;
    u32       chosen = 0;
    int       action = 0;
    for (int i = 0; i < 4 && m_pSettings; ++i)
    {
        const u32 mask = m_pSettings->m_TimeScaleButtons[i];
        // A later combination replaces an earlier match only if it contains all of its buttons, so
        // the more specific one wins. If one mask is Up and another Up with L1, holding both
        // buttons picks the second whichever comes first in the table. Empty masks are skipped,
        // since they would match at any time.
        if (mask && (held & mask) == mask && (mask & chosen) == chosen)
        {
            chosen = mask;
            action = i + 1;
        }
    }

    s_TimeToNextCheck -= dt;
    // Any change, including a release, falls through to the step below without waiting, and sets
    // the delay before the first repeat back to 0.3 seconds.
    if (action != s_PreviousAction)
    {
        s_TimeBetweenChecks = kFirstRepeat;
        s_TimeToNextCheck   = kFirstRepeat;
    }
    else if (s_TimeToNextCheck <= 0.0f)
    {
        // The wait is set before the interval shrinks, so the shorter interval applies from the
        // repeat after this one. With the small cut further down, the waits run 0.3, about 0.3,
        // 0.269, 0.242 and so on, which makes a long hold speed up.
        s_TimeToNextCheck = s_TimeBetweenChecks;
        s_TimeBetweenChecks *= 0.9f;
    }
    else
        return;

    s_PreviousAction                = action;
    DebugSettings::Time.m_TimeScale = ScaledTime(action, SnapTimeScale(DebugSettings::Time.m_TimeScale));
    // With no action the scale is at most snapped. Resetting the interval keeps an idle stretch
    // from shrinking it, and no message is shown.
    if (action == 0)
    {
        s_TimeBetweenChecks = kFirstRepeat;
        return;
    }
    s_TimeBetweenChecks *= 0.999f;
    if (m_pDebugMessages)
        m_pDebugMessages->Addf(&s_TimeScaleKey, CDebugMessages::PLACE_BOTTOM_LEFT, 0.8f, "Time scale: %6.2f",
                               (double)DebugSettings::Time.m_TimeScale);
}

// ---- Slow frames, glitches and timers -------------------------------------------

void CGame::CountSlowFrames(float dt)
{
    // Counts taken against different limits cannot be mixed, so a changed setting starts both from
    // zero. A threshold of 0 or less switches the counting off.
    const s32 threshold = DebugSettings::Fps.m_SlowFrameThreshold;
    if (threshold != m_SlowFrameThreshold)
    {
        m_SlowFrameThreshold = threshold;
        m_SlowFrames = m_FramesCounted = 0;
    }
    if (threshold <= 0)
        return;
    ++m_FramesCounted;
    // The threshold is in milliseconds and dt in seconds: 40 becomes 0.04, and a frame of exactly
    // that length is not counted as slow.
    if (dt > (float)threshold / 1000.0f)
        ++m_SlowFrames;
}

void CGame::PeriodicallyResetPerformanceTimers()
{
    static int s_Frames = 0;
    // The timers gather over 200 calls before they are cleared, so the figures stay averages over
    // a fair stretch.
    if (++s_Frames % kResetEveryFrame != 0)
        return;
    DebugEventTimers::UpdateTimer.ResetHierarchy();
    DebugEventTimers::RenderTimer.ResetHierarchy();
    DebugEventTimers::MiscellaneousFrameTimers.ResetHierarchy();
}

// Treats a run of frames at least 1.5 times as long as the recent average as one glitch, and
// reports it when the run ends. The average comes from windows of 20 frames and stays in force
// until the next window replaces it.
void CheckForAndReportGlitches(float dt)
{
    static int   s_Glitches    = 0;
    static float s_Excess      = 0.0f;
    static float s_Average     = 0.0f;
    static float s_SampleTime  = 0.0f;
    static int   s_SampleCount = 0;

    // The average is 0 until the first window is full, so nothing counts as a glitch before then.
    // After 30 slow frames in a row the other branch is taken, which reports the run and starts
    // over.
    if (s_Average > 0.0f && dt >= 1.5f * s_Average && s_Glitches < kGlitchLimit)
    {
        ++s_Glitches;
        s_Excess += dt - s_Average;
    }
    else
    {
        // Reports the mean excess over the average. Two frames of 0.05 against an average of 0.02
        // leave an excess of 0.06, shown as 2 frames and +150%.
        if (s_Glitches > 0 && g_Game && g_Game->m_pDebugMessages)
            g_Game->m_pDebugMessages->Addf(&s_GlitchKey, CDebugMessages::PLACE_BOTTOM_LEFT, 2.0f,
                                           "%i frame glitch +%i%%", s_Glitches,
                                           (int)(100.0f * s_Excess / s_Average / (float)s_Glitches));
        s_Glitches = 0;
        s_Excess   = 0.0f;
    }
    // A full window is not adopted in the middle of a short glitch, which would move the yardstick
    // while it is being used. Once a run passes 20 frames the window is taken anyway, so the
    // average can follow a lasting change of frame rate. The frame that adopts a window is not
    // sampled itself.
    if (s_SampleCount == kAverageSamples && (s_Glitches == 0 || s_Glitches > kAverageSamples))
    {
        s_Average     = s_SampleTime / (float)s_SampleCount;
        s_SampleTime  = 0.0f;
        s_SampleCount = 0;
    }
    else if (s_SampleCount < kAverageSamples)
    {
        ++s_SampleCount;
        s_SampleTime += dt;
    }
}

// ---- Profiling pages and periodic prints -----------------------------------------------

namespace
{
constexpr float kPrintInAFewFrames = 0.05f;
constexpr float kPrintInASecond    = 2.0f;
constexpr float kPrintRepeatEvery  = 4.0f;

// A page whose cost shows under the debug update timer.
void Timed(void (*page)())
{
    DebugEventTimers::DebugUpdateTimer.Start();
    page();
    DebugEventTimers::DebugUpdateTimer.TrueEnd();
}

// Covers the stack only; actors of standby levels are not visited.
template <class F> void ForEachStackActor(const CGame& game, F f)
{
    for (const CLevel* level : game.m_LevelStack)
        level->ForEachTopActorDeep(f);
}

// Counts one print down: when the countdown has run out it is re-armed by
// the setting and the actors' figures the print reads are cleared. True
// when the countdown runs out this frame.
template <class F> bool CountDownPrint(const CGame& game, float& countdown, s32 setting, F clear)
{
    // The first call arms the countdown and clears the figures, and later calls count it down.
    // With setting 1 and frames of 0.02 seconds, the values after arming at 0.05 are 0.03, 0.01
    // and -0.01, so the fourth call returns true. What the print then reads was gathered after the
    // clearing, not before the request.
    if (countdown <= 0.0f)
    {
        if (setting == 1)
            countdown = kPrintInAFewFrames;
        else if (setting == 2)
            countdown = kPrintInASecond;
        else if (setting == 3)
            countdown = kPrintRepeatEvery;
        ForEachStackActor(game, clear);
    }
    else
        countdown -= game.m_FrameTime;
    return countdown <= 0.0f;
}

// For prints that cover actors whether they were drawn or not.
void ClearNothing(CActor*) {}
// Removes flags left from before the countdown, so that they do not count as drawn in the
// rendered-only prints.
void ClearDrawn(CActor* a) { a->m_PrivateFlags &= ~CActor::PRIVATE_DRAWN; }

// A triangle-count print: once, then its setting goes back to none.
template <class F> void ManageOnePrint(const CGame& game, float& countdown, s32& setting, F clear, void (*print)())
{
    if (CountDownPrint(game, countdown, setting, clear))
    {
        // With the setting back at none, the next pass of ManageDebugAndProfilingInfo clears the
        // countdown and skips this print.
        setting = DebugSettings::CPerformanceSettings::PRINT_TRIANGLES_NONE;
        print();
    }
}

bool ParticleProfileActive()
{
    const DebugSettings::CParticleProfileSettings& p = DebugSettings::ParticleProfileSettings;
    // The two allocation settings use -1 for off, so 0 there counts as a request.
    return p.m_AgeList || p.m_CountList || p.m_Totals || p.m_MemoryStats || p.m_ParticleAllocations != -1 ||
           p.m_EmitterAllocations != -1 || p.m_EmitterCountList;
}
} // namespace

void CGame::ManagePrintingOfActorCosts()
{
    float& s_Countdown = m_PrintCountdowns[0];
    s32&   setting     = DebugSettings::Performance.m_PrintActorCosts;
    if (!CountDownPrint(*this, s_Countdown, setting, [](CActor* a) { a->m_UpdateCost = 0.0f; }))
        return;
    // A repeating print keeps its setting, so the next call finds the countdown run out, clears
    // the costs and arms another four seconds. Any other setting prints once and is switched off.
    if (setting == DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_REPEAT)
    {
        GameProfiling::DebugPrintAllActorCosts();
        // The next report is taken with the other deferral mode.
        DebugSettings::ActorDeferredUpdate.m_MayDefer = !DebugSettings::ActorDeferredUpdate.m_MayDefer;
    }
    else
    {
        setting = DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_NONE;
        GameProfiling::DebugPrintAllActorCosts();
    }
}

void CGame::ManagePrintingOfAllActorTriangleCounts()
{
    float& s_Countdown = m_PrintCountdowns[1];
    ManageOnePrint(*this, s_Countdown, DebugSettings::Performance.m_PrintAllActorTriangles, ClearNothing,
                   GameProfiling::DebugPrintAllActorTriangleCounts);
}

void CGame::ManagePrintingOfAllStaticMeshActorTriangleCounts()
{
    float& s_Countdown = m_PrintCountdowns[2];
    ManageOnePrint(*this, s_Countdown, DebugSettings::Performance.m_PrintAllStaticMeshTriangles, ClearNothing,
                   GameProfiling::DebugPrintAllStaticMeshActorTriangleCounts);
}

void CGame::ManagePrintingOfAllDynamicMeshActorTriangleCounts()
{
    float& s_Countdown = m_PrintCountdowns[3];
    ManageOnePrint(*this, s_Countdown, DebugSettings::Performance.m_PrintAllDynamicMeshTriangles, ClearNothing,
                   GameProfiling::DebugPrintAllDynamicMeshActorTriangleCounts);
}

void CGame::ManagePrintingOfAllRenderedActorTriangleCounts()
{
    float& s_Countdown = m_PrintCountdowns[4];
    ManageOnePrint(*this, s_Countdown, DebugSettings::Performance.m_PrintRenderedActorTriangles, ClearDrawn,
                   GameProfiling::DebugPrintAllRenderedActorTriangleCounts);
}

void CGame::ManagePrintingOfRenderedStaticMeshActorTriangleCounts()
{
    float& s_Countdown = m_PrintCountdowns[5];
    ManageOnePrint(*this, s_Countdown, DebugSettings::Performance.m_PrintRenderedStaticMeshTriangles, ClearDrawn,
                   GameProfiling::DebugPrintRenderedStaticMeshActorTriangleCounts);
}

void CGame::ManagePrintingOfRenderedDynamicMeshActorTriangleCounts()
{
    float& s_Countdown = m_PrintCountdowns[6];
    ManageOnePrint(*this, s_Countdown, DebugSettings::Performance.m_PrintRenderedDynamicMeshTriangles, ClearDrawn,
                   GameProfiling::DebugPrintRenderedDynamicMeshActorTriangleCounts);
}

// Shows or prints whatever the debug settings ask for, once per frame. One-shot requests are
// cleared here after they are served, and the settings that live in other systems (particle time
// scale, tree file debug level, language) are passed on from here. The order matters where a page
// reads figures that a later line resets.
void CGame::ManageDebugAndProfilingInfo()
{
    const int detail = DebugSettings::Fps.m_Detail;
    if (detail > 0)
    {
        CEventTimer& timer   = DebugEventTimers::FpsTimer;
        // The rate is an average over the timer's frames: 20 frames in 0.4 seconds show as 50.0.
        // The zero check covers a timer that has just been restarted.
        const double seconds = (double)timer.m_Total * g_sOneOverTimerTicksPerSecond;
        char         text[64];
        char*        p = SummaryAppend(text, text + sizeof(text), "fps:%5.1f",
                                seconds > 0.0 ? (double)timer.m_Count / seconds : 0.0);
        // Detail 1 shows the average rate, 2 adds the engine's own figure and 3 also watches for
        // glitches.
        if (detail >= 3)
            CheckForAndReportGlitches(m_FrameTime);
        // Restarted only after the text was built from it, so the average covers recent frames and
        // not the whole session.
        if (timer.m_Count >= kFpsSamples)
            timer.Restart();
        if (detail >= 2)
            SummaryAppend(p, text + sizeof(text), "/%5.1f", (double)ENG_GetFPS());
        AddMessage(*this, CDebugMessages::PLACE_BOTTOM_RIGHT, 0.0f, &s_FpsKey, text);
    }
    if (DebugSettings::Miscellaneous.m_AudioInfo)
    {
        char text[96];
        AudioSummary(text, sizeof(text));
        AddMessage(*this, CDebugMessages::PLACE_TOP_RIGHT, 0.0f, &s_AudioKey, text);
    }

    DebugSettings::CPerformanceSettings& p = DebugSettings::Performance;
    if (p.m_UpdateDetails || p.m_RenderDetails || p.m_InitDetails)
        GameProfiling::DebugDisplayAndManageProfileTimers();
    if (p.m_SupportSystems)
        Timed(GameProfiling::DebugDisplaySupportSystemPerformance);
    if (p.m_Counters)
        Timed(GameProfiling::DebugDisplayAndManageProfileCounters);
    if (p.m_CollisionCounts)
        Timed(GameProfiling::DebugDisplayCollisionStatistics);
    if (p.m_Rendering)
        Timed(GameProfiling::DebugDisplayRenderCounts);
    // Done before the actor cost page further down, so a reset shows on that page in the same
    // frame.
    if (DebugSettings::ActorCostProfile.m_Reset)
        DebugSettings::ActorCostProfile.Reset();

    const CLevel* top        = TopLevel();
    const bool    timedLevel = top && top->m_Properties.m_LevelKind != 0;
    // A print switched off forgets its countdown: the next request starts afresh.
    const s32 prints[] = {p.m_PrintActorCosts,
                          p.m_PrintAllActorTriangles,
                          p.m_PrintAllStaticMeshTriangles,
                          p.m_PrintAllDynamicMeshTriangles,
                          p.m_PrintRenderedActorTriangles,
                          p.m_PrintRenderedStaticMeshTriangles,
                          p.m_PrintRenderedDynamicMeshTriangles};
    // The settings are listed in the order of the countdown indexes used by the managing methods,
    // from 0 for actor costs to 6 for rendered dynamic meshes. The two orders must stay the same,
    // or switching one print off would clear another's countdown.
    for (int i = 0; i < 7; ++i)
        if (!prints[i])
            m_PrintCountdowns[i] = 0.0f;
    // While the top level is missing or of kind 0, a requested print is neither counted down nor
    // dropped; it goes on when a level of another kind is on top.
    if (timedLevel)
    {
        if (p.m_PrintActorCosts)
            ManagePrintingOfActorCosts();
        if (p.m_PrintAllActorTriangles)
            ManagePrintingOfAllActorTriangleCounts();
        if (p.m_PrintAllStaticMeshTriangles)
            ManagePrintingOfAllStaticMeshActorTriangleCounts();
        if (p.m_PrintAllDynamicMeshTriangles)
            ManagePrintingOfAllDynamicMeshActorTriangleCounts();
        if (p.m_PrintRenderedActorTriangles)
            ManagePrintingOfAllRenderedActorTriangleCounts();
        if (p.m_PrintRenderedStaticMeshTriangles)
            ManagePrintingOfRenderedStaticMeshActorTriangleCounts();
        if (p.m_PrintRenderedDynamicMeshTriangles)
            ManagePrintingOfRenderedDynamicMeshActorTriangleCounts();
    }

    if (DebugSettings::ActorCostProfile.m_Show)
        Timed(GameProfiling::DebugDisplayActorCostProfile);
    if (p.m_ResourcePaging)
        Timed(GameProfiling::DebugDisplayResourcePagingPerformance);
    if (p.m_StatisticsKind != DebugSettings::CPerformanceSettings::STATISTICS_NONE && timedLevel)
        Timed(GameProfiling::DebugDisplayGeneralStatistics);
    if (DebugSettings::MaterialCostProfile.m_Reset)
        DebugSettings::MaterialCostProfile.Reset();
    if (DebugSettings::MaterialCostProfile.m_Show)
        Timed(GameProfiling::DebugDisplayMaterialCostProfile);
    // A single request: the flag is cleared once the page was shown, or it would come up again
    // every frame.
    if (p.m_PrintOctreeSizes)
    {
        Timed(GameProfiling::DebugDisplayOctreeMemoryUsage);
        p.m_PrintOctreeSizes = false;
    }
    // The material prints wait a frame, so that a whole frame's rendered
    // materials are counted when they print.
    static int s_LoadedMaterialsLatch = 0, s_RenderedMaterialsLatch = 0;
    // The frame that sees the request only sets the latch; the next one prints and clears both
    // latch and request. The rendered-material print below works the same way.
    if (s_LoadedMaterialsLatch)
    {
        Timed(GameProfiling::DebugDisplayLoadedMaterialInformation);
        s_LoadedMaterialsLatch   = 0;
        p.m_PrintLoadedMaterials = false;
    }
    else if (p.m_PrintLoadedMaterials)
        s_LoadedMaterialsLatch = 1;
    if (s_RenderedMaterialsLatch)
    {
        Timed(GameProfiling::DebugDisplayRenderedMaterialInformation);
        s_RenderedMaterialsLatch   = 0;
        p.m_PrintRenderedMaterials = false;
    }
    else if (p.m_PrintRenderedMaterials)
        s_RenderedMaterialsLatch = 1;
    if (DebugSettings::MaterialCostProfile.m_ByGroup)
        Timed(GameProfiling::DebugDisplayMaterialsByGroup);
    // Has to follow the material pages above, which read these figures. Clearing them on each pass
    // is also what lets a latched print see the materials of one frame only.
    CMaterialProfiler::ResetAllMaterialProfileInformation();

    // If the top level is not of the game kind, this stays null and the particle systems below
    // keep their time scale.
    CLevel*             game      = top && (top->m_Properties.m_LevelKind & LEVEL_KIND_GAME)
                                        ? TopmostLevel(LEVEL_KIND_GAME, false, false)
                                        : nullptr;
    CParticleContainer* particles = game ? game->m_pParticles : nullptr;
    if (CParticleSystem* system = particles ? particles->m_pParticleSystem : nullptr)
    {
        if (ParticleProfileActive())
        {
            // Brings the figures up to date before the page shows them.
            system->DePro_UpdateDebugAndProfileInformation();
            GameProfiling::DebugDisplayParticleStatistics();
        }
        // Written each frame whether or not profiling is on, so the debug setting overrides any
        // other value given to the time scale.
        system->m_TimeScale = DebugSettings::ParticleProfileSettings.m_TimeScale;
        if (CParticleSystem* postEffects = particles->GetPostEffectParticleSystem())
            postEffects->m_TimeScale = DebugSettings::ParticleProfileSettings.m_TimeScale;
    }

    CTreeFileManager::SetDebugLevel(DebugSettings::Miscellaneous.m_TreeFileDebugLevel);
    // A null language name is shown as an empty string, since a null argument for %s is not
    // defined. The switch itself happens at the next update, so the message is queued before the
    // texts and fonts change.
    if (DebugSettings::LocalizationSettings.Changed())
    {
        char text[128];
        SummaryAppend(text, text + sizeof(text), "Language is now: '%s'",
                      DebugSettings::LocalizationSettings.m_LanguageName
                          ? DebugSettings::LocalizationSettings.m_LanguageName
                          : "");
        AddMessage(*this, CDebugMessages::PLACE_BOTTOM_RIGHT, 5.0f, &s_LanguageKey, text);
        SetLanguage((Languages::LanguageType)DebugSettings::LocalizationSettings.m_Language);
    }
}

// ---- Scripted inputs and the debug front end ----------------------------------------------

void CGame::UpdateFakeJoystickInputs(float frameTime)
{
    // The index moves on only when nothing was erased, because erasing shifts the next input into
    // the same slot. The list owns its inputs, so an ended one is deleted before its pointer is
    // dropped.
    for (size_t i = 0; i < m_FakeJoystickInputs.size();)
    {
        CFakeJoystickInput* input = m_FakeJoystickInputs[i];
        if (DebugToolServices::UpdateFakeJoystickInput(*input, frameTime))
        {
            DebugToolServices::DeleteFakeJoystickInput(input);
            m_FakeJoystickInputs.erase(m_FakeJoystickInputs.begin() + (std::ptrdiff_t)i);
        }
        else
            ++i;
    }
}

void CGame::LoadDebugFrontEndLevel()
{
    PopLevels();
    CLevel* level                   = PushLevel((CLevel*)nullptr, false, false);
    level->m_Properties.m_FirstName = "Front end";
    // Controller 1 is chosen only when none is in use, so an earlier choice is kept and the menu
    // still has a controller to answer to.
    if (m_pControllers && m_pControllers->m_usedMask == 0)
        m_pControllers->SetUsed(CPlatformJoystick::JOYSTICK_0, 1);
    CCamera* camera = new CCamera;
    // The camera is both made the level's camera and spawned as one of its actors.
    level->SetCamera(camera);
    level->SpawnActor(camera, nullptr);
    DebugToolServices::SpawnFrontEndMenu(*level);
}

// ---- The level-stack display ------------------------------------------------------

const char* RightPart(const char* text, int n)
{
    if (!text)
        return "";
    const int length = (int)std::strlen(text);
    // Keeps the end of a long path, where the file name stands: the last 9 characters of
    // "levels/front.lvl" are "front.lvl". The result points into the given text and is valid only
    // as long as that is. A negative n gives the whole text.
    return n >= 0 && length > n ? text + (length - n) : text;
}

char* AddLevelStatus(char* out, const char* end, const CLevel& level)
{
    // For example, "[2p1c,u,d,nuo,ndo]" is a level with two players and one camera that is updated
    // and drawn, but lets no other level update or render.
    const u32 s = level.m_Status;
    return SummaryAppend(out, end, "[%ip%ic,%s,%s,%s,%s]", level.PlayerCount(), level.CameraCount(),
                         (s & LEVEL_NOT_UPDATED) ? "nu" : "u", (s & LEVEL_NOT_RENDERED) ? "nd" : "d",
                         (s & LEVEL_ALLOWS_OTHERS_TO_UPDATE) ? "uo" : "nuo",
                         (s & LEVEL_ALLOWS_OTHERS_TO_RENDER) ? "do" : "ndo");
}

// Builds one text from the parts that are switched on: the levels, the alpha triangles and the
// slow-frame count. SummaryAppend moves p along after each part, so p still equal to text means
// that nothing has been written yet; each part uses this to decide whether it needs a line break
// in front.
void CGame::UpdateNarrative()
{
    char        text[2048];
    const char* end = text + sizeof(text);
    char*       p   = text;
    *p              = 0;
    auto line       = [&](const CLevel& level)
    {
        p = SummaryAppend(p, end, "%s-- ", p == text ? "" : "\n");
        p = AddLevelStatus(p, end, level);
        p = SummaryAppend(p, end, " %s(%i tri)", RightPart(level.FileName(), 25), level.m_StaticMeshTriangles);
    };
    if (DebugSettings::Narrative.m_Levels)
    {
        // The stack is stored bottom first, so walking it backwards lists the top level first, as
        // a reader expects a stack to look.
        for (auto it = m_LevelStack.rbegin(); it != m_LevelStack.rend(); ++it)
            line(**it);
        if (!m_StandbyLevels.empty())
        {
            p = SummaryAppend(p, end, "%s--   Stand-by:", p == text ? "" : "\n");
            for (const CLevel* level : m_StandbyLevels)
                line(*level);
        }
    }
    // Kept for the whole run and not reset between levels.
    static int s_MostAlphaTriangles = 0;
    if (DebugSettings::Rendering.m_AlphaStats && g_pAlphaManager)
    {
        // The most the manager drew at once since the last look (its queue
        // is rewound after each draw), or what it holds when it never drew.
        CAlphaManager& alpha = *g_pAlphaManager;
        const int used = alpha.m_PeakTriangles > alpha.m_TriangleCount ? alpha.m_PeakTriangles : alpha.m_TriangleCount;
        // Cleared after reading, so each look reports the peak since the one before.
        alpha.m_PeakTriangles = 0;
        s_MostAlphaTriangles  = used > s_MostAlphaTriangles ? used : s_MostAlphaTriangles;
        p                     = SummaryAppend(p, end, "%sAlpha: %4i/%4i (max:%i)", p == text ? "" : "\n", used,
                                              (int)CAlphaManager::MAX_TRIANGLES, s_MostAlphaTriangles);
    }
    // The frame count is checked because it is the divisor. With 3 slow frames out of 200 the line
    // ends in 1.5%.
    if (m_SlowFrameThreshold > 0 && m_FramesCounted > 0)
        p = SummaryAppend(p, end, "%s%5i frames > %3ims out of %5i (%4.1f%%)", p == text ? "" : "\n", m_SlowFrames,
                          m_SlowFrameThreshold, m_FramesCounted, 100.0 * m_SlowFrames / m_FramesCounted);
    if (p != text)
        AddMessage(*this, CDebugMessages::PLACE_BOTTOM_LEFT, 0.0f, &s_NarrativeKey, text);
}

// ---- Screenshots ------------------------------------------------------------------

bool CGame::CheckForScreenShot() const
{
    const DebugSettings::CScreenCaptureSettings& c     = DebugSettings::ScreenCapture;
    // Either setting may be left at 0, and the other button then works alone. With both at 0 the
    // combination is empty and no screenshot is requested.
    const u32                                    combo = (u32)c.m_Button1 | (u32)c.m_Button2;
    // The setting counts from 1 and the array from 0, and values out of range are pulled in: 0
    // gives index 0, 3 gives 2 and 12 gives 7.
    const int controller                 = c.m_Controller < 1 ? 0 : c.m_Controller > 8 ? 7 : c.m_Controller - 1;
    const CInputManager::CDeviceState& d = CInputManager::m_joystick[controller];
    // All the buttons must be held and at least one must have gone down in this frame. So they can
    // be pressed in any order, and holding them takes one picture, not one per frame.
    return combo && (d.m_buttonsJustDown & combo) && (d.m_buttonsDown & combo) == combo;
}

void CGame::SaveScreenShotIfRequested()
{
    if (DebugSettings::ScreenCapture.m_Allow && CheckForScreenShot())
        SaveScreenShot();
}

void CGame::SaveScreenShot()
{
    static int s_CaptureNumber = 0;
    x_bitmap   shot;
    // A failed capture returns before the number is raised, so it leaves no gap in the file names.
    if (!ENG_Screenshot(shot))
    {
        DisplaySW("Screen capture failed", 5.0f, &s_CaptureKey);
        return;
    }
    char name[32];
    // The number is raised first, so a run begins with Shot0001.bmp. It starts again with each run
    // of the game, so later runs use the same names.
    x_sprintf(name, "%s%04i.bmp", "Shot", ++s_CaptureNumber);
    // The disc layers serve every name; screenshots go to the development
    // host, so the base library's defaults are put in front for the write.
    const x_IOHandlers saved = x_IOHandlers::Current();
    x_IOHandlers{}.Install();
    const bool written = AUXBMP_SaveBitmap(shot, name) != 0;
    // Put back before the result is looked at, so that both outcomes leave the disc layers in
    // place for the loads that follow.
    saved.Install();
    if (!written)
        DisplaySW("Screen capture could not be saved", 5.0f, &s_CaptureKey);
}

// Both grid settings are written before the call, so that level 1 and extents of 4 are in place
// when the following is switched on.
void SwitchOnSampleGridDrawing()
{
    DebugSettings::Grids.m_CollisionGridLevel = 1;
    DebugSettings::Grids.m_GridExtents        = 4;
    DebugFollowTheViewWithGridsAndCollision(true);
}
