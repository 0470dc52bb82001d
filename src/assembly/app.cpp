#include "game/app.h"

#include "animation/UncompressedAnimation.h"
#include "assembly/CorvaneGame.h"
#include "base/AUX_Bitmap.h"
#include "base/CToolsConnection.h"
#include "base/NetConnection.h"
#include "base/debug/RealTimeProfiler.h"
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_time.h"
#include "data/TreeFileManager.h"
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/ResourceSystem.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "data/text/TextGroups.h"
#include "debug/DebugSettings.h"
#include "devtools/AutomatedTest.h"
#include "devtools/FakeJoystickInput.h"
#include "engine/PS2_Engine.h"
#include "engine/PS2_Main.h"
#include "engine/debug/E_Text.h"
#include "engine/debug/PS2Perf.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"
#include "engine/input/InputManager.h"
#include "game/CorvaneMemory.h"
#include "game/Game.h"
#include "game/GameDebug.h"
#include "game/GameFactory.h"
#include "game/GameProfiling.h"
#include "game/level/Level.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/picture.h"
#include "host/window.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"
#include "ps2render/System.h"
#include "ps2render/meshes/MeshLoader.h"
#include "render/RenderManager.h"
#include "rules/CorvaneStats.h"

#include <cstdarg>

CMemoryViewer g_MemView(600, 3, -1, -1);
int           g_MaxDList = 0;

namespace
{
s32 s_bQuitting                   = 0;
f64 s_TimeLastSpentInMainLoop     = 0.0;
f64 s_TimeLastSpentInGameUpdate   = 0.0;
f64 s_TimeLastSpentInGameRender   = 0.0;
u8  TracePoint_CallBogusFunction2 = 0;

// The overlay chooses a section's colour itself for these bytes.
const color s_AutoColour(0, 1, 2, 3);

// The game's screenshot command: the shown frame as BMP and TGA files.
void SaveScreenshot()
{
    x_bitmap shot;
    if (!ENG_Screenshot(shot))
        return;
    // The disc layers serve every name; screenshots go to the development
    // host, so the host defaults are put in front while they are written.
    const x_IOHandlers saved = x_IOHandlers::Current();
    x_IOHandlers{}.Install();
    AUXBMP_SaveBitmap(shot, "screenshot.bmp");
    AUXBMP_SaveBitmap(shot, "screenshot.tga");
    saved.Install();
}

// What the game prints while it starts is shown on the host's console, so
// that a missing or wrong game file explains itself; a line repeated at once
// is shown once.
x_PrintCaptureFn s_PreviousCapture = nullptr;

void EchoStartupPrint(const char* text)
{
    static x_std::string s_Last;
    if (s_PreviousCapture)
        s_PreviousCapture(text);
    if (s_Last == text)
        return;
    s_Last = text;
    PS2_Print(text);
}

// The levels on the stack, bottom first, for the run summary.
void NoteLevelsOnStack()
{
    x_std::string line = "levels:";
    if (!g_Game || g_Game->m_LevelStack.empty())
        line += " none";
    for (CLevel* level : g_Game ? g_Game->m_LevelStack : std::vector<CLevel*>())
    {
        line += " ";
        line += level->FileName();
        if (level->m_LoadState != LEVEL_LOADED)
            line += " (not loaded)";
        int actors = 0;
        level->ForEachActor([&](CActor*) { ++actors; });
        char text[48];
        x_sprintf(text, " (%i actors, %i updates)", actors, level->m_FrameCount);
        line += text;
    }
    HOST_NoteRunSummary(line.c_str());
}

// The soak test's loads, as 1-based numbers of the game file's level list.
void NoteSoakLoads()
{
    if (HOST_Config().soakInterval < 0 || !g_Game || !g_Game->m_pAutomatedTest)
        return;
    const std::vector<int>& loads = g_Game->m_pAutomatedTest->m_LoadLog;
    char                    text[32];
    x_sprintf(text, "soak: %i loaded:", (int)loads.size());
    x_std::string line = text;
    for (int index : loads)
    {
        x_sprintf(text, " %i", index + 1);
        line += text;
    }
    HOST_NoteRunSummary(line.c_str());
}

// The game's statistics: kills, shots that hit and counter kills.
void NoteGameStatistics()
{
    const CCorvaneStats* stats = g_CorvaneGame ? g_CorvaneGame->m_pStats : nullptr;
    if (!stats)
        return;
    char line[96];
    x_sprintf(line, "statistics: kills %i, shots hit %i, counter kills %i", stats->Kills(), stats->ShotsHit(),
              stats->CounterKills());
    HOST_NoteRunSummary(line);
}

// The command line's test tools: the soak test's switches and the game's
// scripted input, in place before the first frame.
void StartCommandLineTestTools()
{
    const HostConfig& cfg = HOST_Config();
    if (cfg.soakInterval >= 0)
    {
        CAutomatedTest::m_LevelLoadInterval            = cfg.soakInterval;
        CAutomatedTest::m_VariationInLevelLoadInterval = cfg.soakVariation;
        CAutomatedTest::m_LevelSelection               = (CAutomatedTest::LevelSelectionType)cfg.soakOrder;
        CAutomatedTest::m_IsOn                         = 1;
    }
    if (cfg.soakInputOn)
    {
        for (int k = 0; k < CAutomatedTest::BUTTON_COUNT; ++k)
            CAutomatedTest::m_ButtonSimulations[k] = cfg.soakInput[k];
        CAutomatedTest::m_SimulateInput = 1;
    }
    if (!cfg.buttonScript.empty() && g_Game)
        g_Game->m_FakeJoystickInputs.push_back(new CFakeJoystickInput(cfg.buttonScript.c_str()));
}

// The particle statistics, as the statistics page would show them, of the
// level on the stack with the most live particles: its budget, the oldest
// particle, the most frequent definitions and the pool's bar.
void NoteParticleStatistics()
{
    CLevel*          level  = nullptr;
    CParticleSystem* system = nullptr;
    for (CLevel* l : g_Game ? g_Game->m_LevelStack : std::vector<CLevel*>())
    {
        CParticleSystem* s = l->m_pParticles ? l->m_pParticles->m_pParticleSystem : nullptr;
        if (s && (!system || s->m_ParticleCount > system->m_ParticleCount))
            level = l, system = s;
    }
    if (!system)
        return;
    system->DePro_UpdateDebugAndProfileInformation();
    char head[160];
    x_sprintf(head, "particles: %s: budget %d, %d live, %d simple", level->FileName(), system->m_MaxParticles,
              system->m_ParticleCount, system->m_SimpleParticleCount);
    HOST_NoteRunSummary(head);
    DebugSettings::CParticleProfileSettings shown;
    shown.m_AgeList          = 1;
    shown.m_CountList        = 3;
    shown.m_EmitterCountList = 3;
    shown.m_Totals           = 1;
    shown.m_MemoryStats      = 1;
    GameProfiling::ParticleStatisticsLines(
        *system, shown,
        [](const char* line, void*)
        {
            x_std::string text = "particles: ";
            text += line;
            HOST_NoteRunSummary(text.c_str());
        },
        nullptr);
}

// Each frame shows a line of debug text on the engine's debug text grid; the
// sample line is a widget of the Begin level.
void ShowDebugTextLine(int frame)
{
    if (!DebugTextOverlaysShow())
        return;
    char line[64];
    x_sprintf(line, "debug text: frame %d", frame);
    TEXT_PrintStringAt(line, 1, 25);
}

// The frames a run counts are the pictures it shows: a loading screen's
// flip during an update is one of them.
bool RunFramesSpent(int framesShown)
{
    const int frames = HOST_Config().frames;
    return frames >= 0 && framesShown >= frames;
}

// A run ends after the frames it was asked for or on a request from outside.
void CheckHostQuit(int framesShown)
{
    if (RunFramesSpent(framesShown) || HOST_QuitRequested())
        APP_SetQuitFlag();
}
} // namespace

void BrenInitialize() { HandleFirstChanceGameInitialization(); }

void APP_ClearQuitFlag() { s_bQuitting = 0; }

void APP_SetQuitFlag() { s_bQuitting = 1; }

int APP_Quitting() { return s_bQuitting; }

float APP_TimeLastSpentInMainLoop() { return (float)s_TimeLastSpentInMainLoop; }

float APP_TimeLastSpentInGameUpdate() { return (float)s_TimeLastSpentInGameUpdate; }

float APP_TimeLastSpentInGameRender() { return (float)s_TimeLastSpentInGameRender; }

void TracePoint_BogusFunction1() {}

void TracePoint_BogusFunction2() {}

void APP_GameWarningCallback(char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (g_Game)
        g_Game->LogWarningV(format, args);
    va_end(args);
}

void DoPs2TvSettingAdjustments()
{
    const DebugSettings::CRenderSettings& r = DebugSettings::Rendering;
    PS2FRAMEBUFF_ChangeTvMode(r.m_ProgressiveScan ? PS2_TV_480P : PS2_TV_NTSC);
    if (r.m_AdjustTvSettings)
    {
        PS2FRAMEBUFF_SetFullscreenAA(r.m_FullScreenAntiAlias);
        PS2FRAMEBUFF_AdjustTvScreen(r.m_HorizontalScale, r.m_VerticalScale, r.m_HorizontalPosition,
                                    r.m_VerticalPosition, r.m_Width, r.m_Height);
    }
    else
    {
        PS2FRAMEBUFF_SetFullscreenAA(1);
        PS2FRAMEBUFF_ResetTvScreen();
    }
}

int BrenMain(int, char**)
{
    APP_ClearQuitFlag();
    NetConnection::InitializeNetwork();
    g_ToolsConnection = new CToolsConnection;
    g_ToolsConnection->Initialize();
    PS2_PrepDListSize(0xE0000);
    PS2_PrepGifListSize(0x40000);
    ENG_Activate(640, 448, 1, 0x20000);

    view baseView;
    int  width, height;
    ENG_GetResolution(width, height);
    baseView.SetZLimits(0.25f, 10000.0f);
    baseView.SetViewport(0, 0, width, height);

    BeginGameAllocators();
    CSystem::Install();
    CInputManager::Install();
    CRealTimeProfiler::Install();
    CGameEngineResources::Install();
    InstallResourceManagers();
    g_Game = MakeGame();
    // The grid drawing is the running game's own: whoever runs the game
    // next in this process (another start, a level drawn on its own) finds
    // the settings as they were, not drawing into a display list now gone.
    const DebugSettings::CGridSettings grids = DebugSettings::Grids;
    SwitchOnSampleGridDrawing();
    ResourceSystem_SetWarningCallback(APP_GameWarningCallback);

    s_PreviousCapture = x_GetPrintCapture();
    x_SetPrintCapture(EchoStartupPrint);
    g_Game->Begin(nullptr);
    x_SetPrintCapture(s_PreviousCapture);
    int result = 0;
    if (!g_Game->GameFileLoaded())
    {
        HOST_PrintError("cannot start: the game file could not be read");
        APP_SetQuitFlag();
        result = 1;
    }

    StartCommandLineTestTools();
    CFont::Install();
    UncompressedAnimation::Install(32, 0x20000);
    g_MemView.SetMapMethod_OrderedAllocBlocks(x_MemStep_FirstAlloc, x_MemStep_NextAlloc);
    g_MemView.Update(1, 0);

    HOST_RunStart();
    HOST_WatchQuitRequests();
    const HostConfig& cfg        = HOST_Config();
    const int         startFrame = HOST_FrameNumber();
    int               framesRun  = 0;
    CheckHostQuit(0);
    while (!APP_Quitting())
    {
        CMeshLoader::Service();
        const f64 t0 = x_GetTime();
        PERF_Begin("CInputManager::Update", s_AutoColour);
        CInputManager::Update();
        PERF_End();
        g_ToolsConnection->Update();
        PERF_Begin("CSystem::Update", s_AutoColour);
        CSystem::Update();
        PERF_End();
        const f64 t1 = x_GetTime();

        if (CInputManager::m_joystick[0].m_buttonsJustDown & 0x400)
        {
            TracePoint_BogusFunction1();
            TracePoint_CallBogusFunction2 = 1;
        }
        g_Game->DoUpdate();
        s_TimeLastSpentInGameUpdate = x_GetTime() - t1;
        // A loading screen shown by the update may have been the last frame.
        if (RunFramesSpent(HOST_FrameNumber() - startFrame))
        {
            APP_SetQuitFlag();
            break;
        }

        PERF_Begin("g_MemView.Update", s_AutoColour);
        g_MemView.Update(1, 0);
        PERF_End();
        PERF_Begin("ENG_BeginRenderMode", s_AutoColour);
        ENG_BeginRenderMode();
        PERF_End();
        DoPs2TvSettingAdjustments();

        const f64 t2 = x_GetTime();
        PERF_Begin("BaseGame().Render", s_AutoColour);
        g_Game->Render();
        PERF_End();
        g_ToolsConnection->Update();
        s_TimeLastSpentInGameRender = x_GetTime() - t2;

        PERF_Begin("g_pRenderManager->HandleEndOfFrame", s_AutoColour);
        g_pRenderManager->HandleEndOfFrame();
        PERF_End();
        if (TracePoint_CallBogusFunction2)
        {
            TracePoint_BogusFunction2();
            TracePoint_CallBogusFunction2 = 0;
        }
        PERF_Begin("DebugInfo.ScreenOutput", s_AutoColour);
        PERF_End();
        PERF_Begin("g_MemView.Render", s_AutoColour);
        g_MemView.Render(1, 99999, 99999, 99999, 99999);
        PERF_End();
        ShowDebugTextLine(framesRun);
        PERF_Begin("CFont::Render", s_AutoColour);
        CFont::Render(nullptr, 1);
        PERF_End();
        ENG_EndRenderMode();
        ENG_SetActiveView(baseView);
        g_Game->SaveScreenShotIfRequested();
        // With pictures asked for, the last frame is also saved the game's way.
        if (cfg.shotEvery > 0 && HOST_FrameNumber() - startFrame == cfg.frames - 1)
            SaveScreenshot();

        const int used = (int)(DList.m_Cursor - DList.m_CurrentHalf);
        if (used > g_MaxDList)
            g_MaxDList = used;
        s_TimeLastSpentInMainLoop = x_GetTime() - t0;
        // The window's title names the level on top.
        if (HOST_WindowIsOpen())
            HOST_WindowSetLevel(g_Game->m_LevelStack.empty() ? "" : g_Game->m_LevelStack.back()->FileName());
        ENG_PageFlip();
        if (g_RealTimeProfiler)
        {
            g_RealTimeProfiler->PrintResults();
            g_RealTimeProfiler->Clear();
        }
        ++framesRun;
        CheckHostQuit(HOST_FrameNumber() - startFrame);
    }

    NoteLevelsOnStack();
    NoteSoakLoads();
    NoteGameStatistics();
    // The next game in this process starts with the soak test off.
    CAutomatedTest::ResetSettings();
    NoteParticleStatistics();
    CParticleSystemMemory::UseStaticBuffer(0);
    delete g_ToolsConnection;
    g_ToolsConnection = nullptr;
    NetConnection::ClosedownNetwork();
    g_Game->m_pTreeFileManager->UnmountAll();
    CFont::Remove();
    CRealTimeProfiler::Remove();
    CInputManager::Remove();
    g_Game = UnmakeGame();
    CMeshLoader::Service();
    CSystem::Remove();
    ENG_Deactivate();
    DebugSettings::Grids = grids;
    DebugFollowTheViewWithGridsAndCollision(false);
    APP_ClearQuitFlag();
    return result;
}
