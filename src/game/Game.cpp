/*
 * Drives the game frame by frame around a stack of levels whose last element is the top one.
 * DoUpdate measures and limits the frame time, then Update removes finished levels, loads a
 * requested one and updates the stack from the top down; Render draws it from the bottom up. Level
 * changes are deferred: popping or removing marks a level dead and PushLevelSoon fills a single
 * request slot, and a later Update acts on both. The constructor builds the services, and Begin
 * must follow it to supply the settings and data files.
 */
#include "game/Game.h"

#include "actors/ActorInstanceValues.h"
#include "actors/ActorTypeList.h"
#include "animation/UncompressedAnimation.h"
#include "audio/SoundManager.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "base/x_time.h"
#include "data/GameServices.h"
#include "data/TreeFileManager.h"
#include "data/resources/TextureResourceManager.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "data/text/TextGroups.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "game/CorvaneMemory.h"
#include "game/DebugToolServices.h"
#include "game/GameControllers.h"
#include "game/GameDebug.h"
#include "game/GameProfiling.h"
#include "game/GameSettings.h"
#include "game/Histories.h"
#include "game/HostInfo.h"
#include "game/MemoryUnitManager.h"
#include "game/PreCacheManager.h"
#include "game/app.h"
#include "game/level/Level.h"
#include "ps2render/effects/FogManager.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "render/MaterialManager.h"
#include "render/MaterialProfiler.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <algorithm>

CGame* g_Game = nullptr;

namespace
{
// The lower layers' run-time warnings go to the game's log (printed when no
// game is running).
void ReportWarning(const char* text) { GameServices::LogWarning("%s", text); }
} // namespace

CGame::CGame(const char* name)
{
    // Installed before the services are built, so a warning raised while building them already
    // reaches the log.
    x_SetWarningReport(ReportWarning);
    m_pHostInfo            = new CHostInfo;
    m_pControllers         = new CGameControllers;
    m_GameName             = name ? name : "";
    m_pTextGroups          = new CTextGroups;
    m_pFonts               = new CFonts;
    m_pPreCacheManager     = new CPreCacheManager(nullptr);
    m_pTreeFileManager     = new CTreeFileManager;
    m_pSoundManager        = new CSoundManager;
    m_Language             = m_pHostInfo->m_DefaultLanguage;
    m_pActorTypeList       = &g_ActorTypeList;
    m_pActorInstanceValues = new CActorInstanceValues;
    m_PreviousLevelName.reserve(500);
    m_LevelStack.reserve(10);
    m_StandbyLevels.reserve(10);
    m_FingeredLevelFileName.reserve(100);
    CEventCounter::SetupAll();
    CEventTimer::SetupAll();
    CMaterialProfiler::Install();
    m_pDebugMessages     = new CDebugMessages;
    m_pMemoryUnitManager = new CMemoryUnitManager;
    m_pAutomatedTest     = DebugToolServices::MakeAutomatedTest();
    // The channels of the game's actors reach their levels' values.
    ActorChannels::SetLevelStateSource(&CLevel::ChannelState);
}

CGame::~CGame()
{
    CMaterialProfiler::Remove();
    // PopLevels only marks the stacked levels dead; RemoveDeadLevels deletes them. Both run before
    // the services go, because DeleteLevel still uses the type list and the sound manager.
    PopLevels();
    RemoveDeadLevels();
    // PopLevels does not touch standby levels, so they are deleted directly. Each leaves the list
    // before its deletion, so the list never holds a deleted level.
    while (!m_StandbyLevels.empty())
    {
        CLevel* level = m_StandbyLevels.back();
        m_StandbyLevels.pop_back();
        DeleteLevel(level, false, false, false);
    }
    for (CAsynchronousPendingLevel& record : m_AsynchronousPendingLevels)
        if (record.m_pLevel)
            DeleteLevel(record.m_pLevel, false, false, false);
    // The records still point at the levels just deleted, so they are dropped at once.
    m_AsynchronousPendingLevels.clear();
    m_pSoundManager->ShutDown();
    delete m_pPreCacheManager;
    m_pPreCacheManager = nullptr;
    delete m_pTreeFileManager;
    m_pTreeFileManager = nullptr;
    delete m_pDebugMessages;
    delete m_pControllers;
    delete m_pSoundManager;
    delete m_pTextGroups;
    delete m_pHistories;
    delete m_pMemoryUnitManager;
    delete m_pFonts;
    delete m_pActorInstanceValues;
    FreePlayerPositionsAndOrientations();
    for (CFakeJoystickInput* input : m_FakeJoystickInputs)
        DebugToolServices::DeleteFakeJoystickInput(input);
    DebugToolServices::DeleteAutomatedTest(m_pAutomatedTest);
    delete m_pSettings;
    delete m_pHostInfo;
    ActorChannels::SetLevelStateSource(nullptr);
}

const char* CGame::Version() const { return __DATE__ " " __TIME__; }

// Takes ownership of the settings, and null means default ones. When the file system cannot be set
// up it returns early with m_GameFileLoaded false, leaving fonts, text, sound and memory units
// without their data.
void CGame::Begin(CGameSettings* settings)
{
    if (!settings)
        settings = new CGameSettings;
    // Handing in the object already held must not delete it, since it is used again just below.
    if (m_pSettings != settings)
        delete m_pSettings;
    m_pSettings = settings;
    m_pSettings->m_RenderSettings.Apply();
    m_pActorInstanceValues->Reserve(m_pSettings->m_InstanceValueReservation[0],
                                    m_pSettings->m_InstanceValueReservation[1]);
    // Comes before the file system is set up, so a repeated Begin drops the earlier level names.
    // Levels on the stack are only marked dead here and go in a later Update.
    Empty();
    m_GameFileLoaded = InitializeFileSystem();
    // Nothing below can work without the data path and the level list.
    if (!m_GameFileLoaded)
        return;
    if (g_pMaterialManager)
        g_pMaterialManager->FinishInitialization();
    m_pFonts->AddListedFonts(Languages::Info(m_Language).fontIndex);
    InitializeHistory();
    m_pTextGroups->AddListedGroups("$/Data/Text/TextIndex.txt");
    m_pTextGroups->LoadAllGroups();

    // Counts the trees found, which decides how many stree names the sound manager gets after it
    // is initialized: with sound0 to sound3 present the count is 4, giving stree0 to stree3.
    int soundTrees = 0;
    for (int n = 0; n < 9; ++n)
    {
        char name[64];
        x_sprintf(name, "$/data\\sound\\sound%d.tre", n);
        const x_std::string file = MakeDataFileName(name);
        if (_STDIO_FileExists(file.c_str()))
        {
            m_pTreeFileManager->MountTree(DataFileName(file.c_str()), false, 0, nullptr);
            ++soundTrees;
        }
        else
            LogWarning("Sound tree file does not exist");
    }
    const x_std::string database = MakeDataFileName("$/data\\sound\\sound.ad6");
    m_pSoundManager->InitializeHelperAppPath(database.c_str());
    m_pSoundManager->Initialize(database.c_str());
    for (int n = 0; n < soundTrees; ++n)
    {
        char name[64];
        x_sprintf(name, "$/stree%d.tre", n);
        m_pSoundManager->InitializePS2TreeFile(DataFileName(name));
    }
    m_pMemoryUnitManager->Initialize(DataFileName("$/Data\\memcard\\memcard.mcf"));
}

// Limits a step to a tenth of a second of real time, whatever the time scale. At scale 1 a frame
// of 0.5 s becomes 0.1; at scale 0.5 the same frame arrives as 0.25 and becomes 0.05. Zero or
// negative time gives 0.
float CGame::AdjustedUpdateTime(float frameTime) const
{
    if (frameTime <= 0.0f)
        return 0.0f;
    return std::min(frameTime, 0.1f * DebugSettings::Time.m_TimeScale);
}

void CGame::DoUpdate()
{
    // Remembered before Update refreshes the controllers, so the comparison further down can tell
    // whether one was plugged in or pulled out during this frame.
    const u32 connected = m_pControllers->m_connectedMask;
    DebugEventTimers::UpdateTimer.Start();

    const u64 ticks     = x_GetTimerTicks();
    // Zero in m_LastTimerTicks means there is no earlier reading to measure from. Pushing or
    // removing a stacked level sets it to zero, so the next frame has a length of 0 rather than
    // including the loading time.
    const u64 elapsed   = m_LastTimerTicks ? ticks - m_LastTimerTicks : 0;
    const f32 realTime  = (f32)((f64)elapsed * g_sOneOverTimerTicksPerSecond);
    f32       frameTime = realTime * DebugSettings::Time.m_TimeScale;
    m_LastTimerTicks    = ticks;
    if (frameTime < 0.0f)
        frameTime = 0.0f;
    // Needs the time before the limit is applied; afterwards a very long frame would look like a
    // tenth of a second.
    CountSlowFrames(frameTime);
    frameTime   = AdjustedUpdateTime(frameTime);
    m_FrameTime = frameTime;

    DebugEventTimers::MaterialManagerUpdateTimer.Start();
    if (g_pMaterialManager)
        g_pMaterialManager->Update();
    DebugEventTimers::MaterialManagerUpdateTimer.TrueEnd();
    // Takes the unscaled time, so the speed at which the scale is adjusted does not depend on the
    // scale itself.
    if (DebugSettings::Time.m_ControllerTimeScaling && TopLevel() && TopLevel()->m_Properties.m_LevelKind)
        DebugManageTimeScaling(realTime);
    if (m_pDebugMessages)
    {
        DebugEventTimers::DebugUpdateTimer.Start();
        m_pDebugMessages->Update(frameTime);
        DebugEventTimers::DebugUpdateTimer.TrueEnd();
    }
    UpdateFakeJoystickInputs(frameTime);
    Update(frameTime);
    ManageDebugAndProfilingInfo();

    if (m_pControllers->m_connectedMask != connected)
        HandleChangeInConnectedControllers(connected, m_pControllers->m_connectedMask);
    DebugEventTimers::UpdateTimer.TrueEnd();
    PeriodicallyResetPerformanceTimers();

    // With nothing on the stack and nothing requested, the listed levels decide: none is an error,
    // one is requested directly, and two or more bring up the debug front end. A request made here
    // is loaded by the next Update.
    if (m_LevelStack.empty() && !HasPendingLevelChange())
    {
        if (m_PrelistedLevels.empty())
            ReportSeriousError("Game.txt did not list any levels.");
        else if (m_PrelistedLevels.size() >= 2)
            LoadDebugFrontEndLevel();
        else
            PushLevelSoon(m_PrelistedLevels[0].c_str(), false, false);
    }
    _STDIO_Synchronize();
}

// Removal of old levels comes first, then loading, then the level updates, so a newly pushed level
// gets its first update in the same frame. While frame stepping holds the game, only the early
// part and the type list and narrative run.
void CGame::Update(float frameTime)
{
    // Started when idle and ended at once, the timer measures frame to frame.
    if (DebugEventTimers::FpsTimer.m_Nesting == 0)
        DebugEventTimers::FpsTimer.Start();
    DebugEventTimers::FpsTimer.TrueEnd();
    if (QuickReloadRequested(TopLevel()))
        RestartLevel(nullptr);
    RemoveEmptyLevels();
    RemoveDeadLevels();

    if (m_LanguageChanged)
    {
        m_LanguageChanged = 0;
        m_pTextGroups->UnloadAllGroups();
        m_pTextGroups->LoadAllGroups();
        m_pFonts->UnloadAll();
        m_pFonts->AddListedFonts(Languages::Info(m_Language).fontIndex);
    }

    // Read after the removals above, so it does not point at a level deleted in this frame.
    CLevel*    top      = TopLevel();
    const bool stepping = DebugManageFrameStepping(frameTime);
    // Dividing by the time scale undoes the multiplication in DoUpdate, so cameras move at full
    // speed: at scale 0.5 a 0.04 s frame arrives as 0.02 and is turned back into 0.04.
    if (!stepping && DebugSettings::SingleStep.m_FullSpeedCameras && top)
        DebugUpdateCameras(*top, frameTime / DebugSettings::Time.m_TimeScale);
    if (top)
        DebugGiveLevelAView(*top);
    if (g_pMaterialManager)
        g_pMaterialManager->m_LightingViewer =
            DebugSettings::Rendering.m_LightingViewer && top && top->m_Properties.m_LevelKind;
    if (m_LoadingScreenUp)
        UpdateLoadingScreen(LOADING_SCREEN_PHASE_1);
    // A held frame stops here: game time, sound, controllers and requested level loads all wait
    // until the next step is let through.
    if (!stepping)
    {
        m_pActorTypeList->Update();
        UpdateNarrative();
        return;
    }

    m_GameTime += frameTime;
    DebugEventTimers::AudioUpdateTimer.Start();
    m_pSoundManager->Tick();
    DebugEventTimers::AudioUpdateTimer.TrueEnd();
    m_pControllers->Update(frameTime);

    MovePendingLevelsToStandby();
    TriggerCausesForLevelsFinishedLoading();
    if (!m_AsynchronousPendingLevels.empty())
        UpdateAsynchronousPendingLevels();

    if (HasPendingLevelChange())
    {
        g_MemView.AddSequenceDelimiter(x_GetHeapNextSequenceCount());
        // A copy is needed because PushLevel reads its request by reference while m_PushRequest is
        // cleared and may be filled again.
        const CLevelCreationInfo request = m_PushRequest;
        // A push asked for while this one loads becomes the next request.
        m_PushRequest.m_FileName.clear();
        PushLevel(request);
    }
    m_pMemoryUnitManager->Update();

    // Goes from the top down and turns false below the first level that lacks
    // LEVEL_ALLOWS_OTHERS_TO_UPDATE. With A, B and C stacked and C on top, a B without the flag
    // still updates, but A gets DoNotUpdate. A level that is itself held back can still block
    // those below it.
    bool othersMayUpdate = true;
    for (int i = (int)m_LevelStack.size() - 1; i >= 0; --i)
    {
        CLevel* level = m_LevelStack[i];
        if (!level->IsPendingStandby() && othersMayUpdate && !(level->m_Status & LEVEL_NOT_UPDATED))
        {
            // A level of kind 0 runs in real time whatever the debug time scale.
            const f32 levelTime =
                level->m_Properties.m_LevelKind ? frameTime : frameTime / DebugSettings::Time.m_TimeScale;
            // Holds this level's clock with the coming step already added, for the material
            // manager and anything asking during the update. It returns to 0 afterwards, so one
            // level's time does not carry over to the next.
            m_LevelTime = levelTime + level->m_LevelTime;
            if (g_pMaterialManager)
                g_pMaterialManager->m_CurrentTime = m_LevelTime;
            DebugEventTimers::LevelUpdateTimer.Start();
            level->PreUpdate(levelTime);
            level->Update(levelTime);
            DebugEventTimers::LevelUpdateTimer.TrueEnd();
            m_LevelTime = 0.0f;
        }
        else
            level->DoNotUpdate();
        othersMayUpdate = othersMayUpdate && (level->m_Status & LEVEL_ALLOWS_OTHERS_TO_UPDATE);
    }
    ++m_FrameCount;
    if (g_pMaterialManager)
        g_pMaterialManager->m_FrameNumber = m_FrameCount;
    // After the levels, so a change it asks for loads in the next update.
    if (m_pAutomatedTest)
        DebugToolServices::UpdateAutomatedTest(*m_pAutomatedTest, frameTime);
    m_pActorTypeList->Update();
    UpdateNarrative();
}

void CGame::ClearDepthBuffer() { ENG_FillZBufferArea(0, 1.0f); }

void CGame::Render()
{
    GameProfiling::ClearRenderCounters();
    DebugEventTimers::RenderTimer.Start();
    // Finds the highest level that does not let others render; whatever lies below it is skipped.
    // With A, B and C stacked and only B lacking the flag, B is drawn and then C over it. When
    // every level has the flag, drawing starts at the bottom.
    int first = 0;
    for (int i = (int)m_LevelStack.size() - 1; i >= 0; --i)
        if (!(m_LevelStack[i]->m_Status & LEVEL_ALLOWS_OTHERS_TO_RENDER))
        {
            first = i;
            break;
        }
    for (int i = first; i < (int)m_LevelStack.size(); ++i)
    {
        CLevel* level     = m_LevelStack[i];
        m_pRenderingLevel = level;
        if (g_pMaterialManager)
            g_pMaterialManager->m_CurrentLevelNumber = level->m_Properties.m_LevelNumber;
        // Without a clear, the depth left by the levels beneath could hide parts of this one. The
        // first level drawn has none beneath it and needs no clear.
        if (i != first && !(level->m_Status & LEVEL_KEEP_DEPTH_BUFFER))
            ClearDepthBuffer();
        m_LevelTime = level->m_LevelTime;
        if (!(level->m_Status & LEVEL_NOT_RENDERED))
        {
            DebugPrepareLevelDrawing(*level);
            level->Render();
            DebugRenderLevelView(*level);
            // A video tied to this level is drawn over the level's picture but under its text,
            // which follows.
            if (g_pStreamingVideoManager && g_pStreamingVideoManager->GetLevel() == level &&
                !g_pStreamingVideoManager->IsBackgroundRender())
                g_pStreamingVideoManager->Update();
            CFont::Render(level, 0);
        }
        m_pRenderingLevel = nullptr;
        m_LevelTime       = 0.0f;
    }
    if (g_pFogManager)
        g_pFogManager->Deactivate();
    if (m_LoadingScreenUp)
        RenderLoadingScreen();
    // A video that belongs to no level comes after all the levels and the loading screen, so it
    // appears on top of them.
    if (g_pStreamingVideoManager && !g_pStreamingVideoManager->GetLevel() &&
        !g_pStreamingVideoManager->IsBackgroundRender())
        g_pStreamingVideoManager->Update();
    if (m_pDebugMessages && !DebugSettings::ScreenCapture.m_HideDebugText)
        m_pDebugMessages->Render();
    if (DebugSettings::Show.m_ScreenSafeRegion)
        DrawSafeRegion();
    DebugEventTimers::RenderTimer.TrueEnd();
    GameProfiling::UpdateRenderCounters();
}

// There is one slot, so a second request before the next load replaces the first. The level is
// loaded from Update, not here, which lets a level ask for its successor during its own update.
void CGame::PushLevelSoon(const CLevelCreationInfo& request)
{
    if (HasPendingLevelChange())
        LogWarning("Request to load level %s will override pending request %s", request.m_FileName.c_str(),
                   m_PushRequest.m_FileName.c_str());
    m_PushRequest = request;
}

// Starts from a default request, so options set by an earlier one do not linger. A null name
// becomes an empty string, and an earlier pending request is replaced without the warning.
void CGame::PushLevelSoon(const char* fileName, bool allowsOthersToRender, bool allowsOthersToUpdate)
{
    m_PushRequest                        = CLevelCreationInfo();
    m_PushRequest.m_FileName             = fileName ? fileName : "";
    m_PushRequest.m_AllowsOthersToRender = allowsOthersToRender;
    m_PushRequest.m_AllowsOthersToUpdate = allowsOthersToUpdate;
    ChangeToDataFileName(m_PushRequest.m_FileName);
}

CLevel* CGame::CreateLevel(const char*) { return new CLevel; }

// Looks for the level on standby, then on the stack, and creates one only when neither has it.
// Only a created level is loaded here; a reused one keeps its contents unless the request asks for
// a reload, which is just marked as pending.
CLevel* CGame::PushLevel(const CLevelCreationInfo& request)
{
    FlushMemory();
    x_std::string name = request.m_FileName;
    ChangeToDataFileName(name);

    CLevel* level = nullptr;
    bool    push  = false;
    bool    isNew = false;
    for (auto it = m_StandbyLevels.begin(); it != m_StandbyLevels.end(); ++it)
        if ((*it)->m_FileName == name)
        {
            level = *it;
            // Erasing invalidates the iterator, so the level is taken out of it beforehand and the
            // loop is left straight after.
            m_StandbyLevels.erase(it);
            level->SetWasJustMovedOffStandby(true);
            if (request.m_Reload)
                level->SetPendingReload(true);
            push = true;
            break;
        }
    // A level already on the stack moves to the top instead of being loaded twice. Since push
    // stays false, it keeps its existing settings for letting others render and update.
    if (!level && (level = FindLevelByFileName(name.c_str())) != nullptr)
    {
        const int index = LevelIndex(level);
        if (index >= 0)
        {
            m_LevelStack.erase(m_LevelStack.begin() + index);
            m_LevelStack.push_back(level);
            if (request.m_Reload)
                level->SetPendingReload(true);
        }
    }
    if (!level)
    {
        // Read before the level is created, so that the level's own allocations are counted after
        // this number.
        const u32 sequence                = (u32)x_TotalAllocatedBlocks();
        level                             = CreateLevel(name.c_str());
        level->m_MemorySequenceId         = sequence;
        level->m_OriginatingLevelHashedId = request.m_OriginatingLevelHashedId;
        push = isNew = true;
    }
    level->m_SecondName = request.m_SecondName;
    if (push)
        PushLevel(level, request.m_AllowsOthersToRender, request.m_AllowsOthersToUpdate);
    level->SetIsPortalTarget(request.m_PortalTarget);
    level->SetRendered(request.m_Rendered);
    level->SetUpdated(request.m_Updated);

    // Both moves apply only while the level is on top. With A and B stacked and L pushed, swapping
    // gives A, L, B and moving to the bottom gives L, A, B; if both are asked for, the swap wins.
    const size_t n = m_LevelStack.size();
    if (request.m_SwapWithLevelBelow && n >= 2 && m_LevelStack[n - 1] == level)
        std::swap(m_LevelStack[n - 1], m_LevelStack[n - 2]);
    else if (request.m_MoveToBottom && n && m_LevelStack[n - 1] == level)
    {
        m_LevelStack.pop_back();
        m_LevelStack.insert(m_LevelStack.begin(), level);
    }

    if (isNew)
    {
        if (request.m_LoadingScreen)
        {
            InitializeLoadingScreen();
            UpdateLoadingScreen(LOADING_SCREEN_PHASE_1);
        }
        // Loading waits until the level has its flags and its final place in the stack, so code
        // that runs during the load sees the stack as it will stay.
        level->Load(name.c_str());
        DestroyLoadingScreen();
    }
    // The second argument is 1 until one push has completed, and 0 from then on.
    HandleNewLevel(*level, m_ALevelWasPushed ? 0 : 1);
    m_ALevelWasPushed = true;
    return level;
}

// Null puts a new, unloaded level on the stack. Clearing the dead and standby marks matters for a
// reused level, which the next Update could otherwise remove again.
CLevel* CGame::PushLevel(CLevel* level, bool allowsOthersToRender, bool allowsOthersToUpdate)
{
    if (!level)
        level = CreateLevel(nullptr);
    m_LevelStack.push_back(level);
    level->SetAllowsOthersToRender(allowsOthersToRender);
    level->SetAllowsOthersToUpdate(allowsOthersToUpdate);
    level->SetDead(false);
    level->SetPendingStandby(false);
    // The time spent loading does not reach the simulation.
    m_LastTimerTicks = 0;
    return level;
}

// Only marks the top level; a later Update deletes it. A level can therefore pop itself from
// within its own update without being destroyed while its code is running.
void CGame::PopLevel()
{
    if (!m_LevelStack.empty())
        m_LevelStack.back()->SetDead(true);
}

void CGame::PopLevels()
{
    for (CLevel* level : m_LevelStack)
        level->SetDead(true);
}

void CGame::RemoveLevel(CLevel* level)
{
    if (level)
        level->SetDead(true);
}

void CGame::RemoveLevelsExcept(CLevel* keep)
{
    for (CLevel* level : m_LevelStack)
        if (level != keep)
            level->SetDead(true);
}

// Index 0 is the bottom of the stack. A level on standby is not searched for and gives -1.
int CGame::LevelIndex(const CLevel* level) const
{
    for (size_t i = 0; i < m_LevelStack.size(); ++i)
        if (m_LevelStack[i] == level)
            return (int)i;
    return -1;
}

// Walks down from the top for a live level whose kind shares a bit with typeMask, so a level of
// kind 0 never matches. A level's own blocking flags count only after it has been tested: they
// hide those below it, not itself. Dead levels are passed over but still block.
CLevel* CGame::TopmostLevel(unsigned int typeMask, bool mustBeUpdated, bool mustBeRendered) const
{
    bool updateBlocked = false;
    bool renderBlocked = false;
    for (int i = (int)m_LevelStack.size() - 1; i >= 0; --i)
    {
        CLevel*   level = m_LevelStack[i];
        const u32 s     = level->m_Status;
        if (!level->IsDead() && (level->m_Properties.m_LevelKind & typeMask) &&
            (!mustBeUpdated || (!(s & LEVEL_NOT_UPDATED) && !updateBlocked)) &&
            (!mustBeRendered || (!(s & LEVEL_NOT_RENDERED) && !renderBlocked)))
            return level;
        updateBlocked = updateBlocked || !(s & LEVEL_ALLOWS_OTHERS_TO_UPDATE);
        renderBlocked = renderBlocked || !(s & LEVEL_ALLOWS_OTHERS_TO_RENDER);
    }
    return nullptr;
}

// Prefers the stack, from the top down, over standby. Unlike the search by file name, it can
// return a level already marked dead.
CLevel* CGame::FindLevel(unsigned int hashedId) const
{
    for (auto it = m_LevelStack.rbegin(); it != m_LevelStack.rend(); ++it)
        if ((*it)->m_HashedId == hashedId)
            return *it;
    for (auto it = m_StandbyLevels.rbegin(); it != m_StandbyLevels.rend(); ++it)
        if ((*it)->m_HashedId == hashedId)
            return *it;
    return nullptr;
}

// Skips dead levels, so asking for a level that is on its way out leads PushLevel to create a
// fresh one.
CLevel* CGame::FindLevelByFileName(const char* fileName) const
{
    if (!fileName)
        return nullptr;
    for (auto it = m_LevelStack.rbegin(); it != m_LevelStack.rend(); ++it)
        if (!(*it)->IsDead() && x_stricmp((*it)->FileName(), fileName) == 0)
            return *it;
    for (auto it = m_StandbyLevels.rbegin(); it != m_StandbyLevels.rend(); ++it)
        if (!(*it)->IsDead() && x_stricmp((*it)->FileName(), fileName) == 0)
            return *it;
    return nullptr;
}

int CGame::ScreenWidth() const
{
    int w, h;
    ENG_GetResolution(w, h);
    return w;
}

int CGame::ScreenHeight() const
{
    int w, h;
    ENG_GetResolution(w, h);
    return h;
}

void CGame::RemoveEmptyLevels()
{
    // Runs backwards, so erasing an entry does not shift the ones still to be visited.
    for (int i = (int)m_LevelStack.size() - 1; i >= 0; --i)
    {
        CLevel* level = m_LevelStack[i];
        level->CleanUp();
        // The load state matters because a level in the middle of loading may have nothing in it
        // yet; it must not be removed for that.
        if (level->IsEmpty() && (level->m_LoadState == LEVEL_NOT_LOADED || level->m_LoadState == LEVEL_LOADED))
        {
            m_LevelStack.erase(m_LevelStack.begin() + i);
            DeleteLevel(level, true, false, false);
            m_LastTimerTicks = 0;
        }
    }
}

void CGame::RemoveDeadLevels()
{
    for (int i = (int)m_LevelStack.size() - 1; i >= 0; --i)
    {
        CLevel* level = m_LevelStack[i];
        if (level->IsDead())
        {
            m_LevelStack.erase(m_LevelStack.begin() + i);
            DeleteLevel(level, true, false, true);
            m_LastTimerTicks = 0;
        }
    }
    // Standby levels are removed without the sound clean-up and without restarting the frame
    // timer, unlike those on the stack.
    for (int i = (int)m_StandbyLevels.size() - 1; i >= 0; --i)
    {
        CLevel* level = m_StandbyLevels[i];
        if (level->IsDead())
        {
            m_StandbyLevels.erase(m_StandbyLevels.begin() + i);
            DeleteLevel(level, true, false, false);
        }
    }
}

void CGame::DeleteLevel(CLevel* level, bool flush, bool, bool soundCleanUp)
{
    // No display list may still refer to the level.
    ENG_WaitForGraphicsSynch();
    // The type list must let go of the level while the pointer is still valid; types left without
    // users can be dropped only once the level is gone.
    m_pActorTypeList->RemoveReferences(level);
    x_printf("Before deleting level: free memory=%8i  largest free block=%8i\n", x_TotalMemoryFree(),
             x_LargestBlockFree());
    delete level;
    m_pActorTypeList->DeleteUnusedTypes();
    FlushMemory();
    // Callers removing levels during play ask for this flush of materials and texture files; the
    // destructor does not when it deletes standby and pending levels.
    if (flush)
    {
        if (g_pMaterialManager)
            g_pMaterialManager->FlushKilledMaterials(2);
        if (gTextureResourceManager)
            gTextureResourceManager->FlushPakFiles();
    }
    if (soundCleanUp)
        m_pSoundManager->CleanupAfterLevelDeletion();
    x_printf("After deleting level: free memory=%8i  largest free block=%8i\n", x_TotalMemoryFree(),
             x_LargestBlockFree());
}

void CGame::FlushMemory()
{
    // The game allocator is optional, but the uncompressed animations are flushed either way.
    if (g_GameAllocator)
        g_GameAllocator->Flush();
    UncompressedAnimation::Flush();
}

// The listed names go at once, while the levels stay on the stack, marked dead, until
// RemoveDeadLevels runs.
void CGame::Empty()
{
    m_PrelistedLevels.clear();
    PopLevels();
}

// These five calls each hand back a new framework object and keep no record of it in the game.
CPath*     CGame::CreatePath() { return new CPath; }
CPathNode* CGame::CreatePathNode() { return new CPathNode; }
CNavData*  CGame::CreateNavigationData() { return new CNavData; }
CNavNode*  CGame::CreateNavigationNode() { return new CNavNode; }
CNavLink*  CGame::CreateNavigationLink() { return new CNavLink; }
