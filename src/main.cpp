// The program's entry: boots the platform, runs the game, shuts down.

#include "base/x_stdio.h"
#include "debug/DebugSettingNames.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/PS2_Engine.h"
#include "engine/PS2_Main.h"
#include "engine/debug/E_Text.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/app.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/picture.h"

int main(int argc, char** argv)
{
    if (HOST_HelpAsked(argc, argv))
    {
        HOST_PrintHelp();
        return 0;
    }
    HOST_SetDebugSetter(DebugSettings::SetByName);
    if (!HOST_ParseCommandLine(argc, argv))
        return 2;
    // The GS's packets are taken on a thread of their own while the game
    // goes on (with more than one drawing thread).
    HOST_GsSetFrontThread(true);
    HOST_StartRunOutputs();
    // A quit request during start-up ends the run in order once the frame
    // loop begins, so the files written as the run goes are finished too.
    HOST_WatchQuitRequests();

    static bool s_StaticsDone = false;
    int         code          = 0;
    do
    {
        ENG_OverrideSettings(ENG_GetOverrideSettings());
        PS2FRAMEBUFF_Initialize(ENG_GetOverrideSettings()->tvMode == 1 ? 1 : 0);
        s_Frame = 0;
        PrintBootUpImage();
        // The console's runtime start runs the static initialisers here, once.
        if (!s_StaticsDone)
        {
            PS2_ApplyStaticEngineSettings();
            s_StaticsDone = true;
        }
        x_Init();
        BrenInitialize();
        x_SetPrintHandlers(PS2_Print, TEXT_PrintStringAt);
        PS2_DVD_InitModule();
        PS2_VRAM_ReserveRawTextureList(10);
        PS2_Prep3rdPartyDirectory("SCE");
        LoadSystemIRXFiles();
        InitMultistreamInterface();
        code = BrenMain(argc, argv);
        PS2_DVD_KillModule();
        // Written every run, so a log left by an earlier run is never taken for this one's.
        CRunTimeWarningsDebugMenu::WriteLog("warnings.txt");
        x_Kill();
    } while (g_PS2_RestartCodeOnApplicationQuit && code == 0 && !HOST_QuitRequested());
    HOST_WriteRunOutputs();
    HOST_SetRunWarnings(CRunTimeWarningsDebugMenu::StoredThisRun());
    HOST_PrintRunSummary();
    return code;
}
