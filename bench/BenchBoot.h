// What the whole-game benches share: the source tree, the sample's disc
// built once, and booting the game in this process as the program's main
// does.
#pragma once

#include "base/x_stdio.h"
#include "datatool/Command.h"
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
#include "lib/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The source tree: CORVANE_SOURCE_DIR, else the working folder.
inline std::string SourceDir()
{
    const char* s = std::getenv("CORVANE_SOURCE_DIR");
    return s ? s : ".";
}

// A folder holding the sample's disc ("disc"), built by datatool on first
// use.
inline const TempDir& Disc()
{
    static TempDir dir;
    static bool    built = DatatoolRun({"disc", SourceDir() + "/sample", dir / "disc"}) == 0;
    if (!built)
        std::fprintf(stderr, "datatool disc failed\n");
    return dir;
}

// Boots the game on the command line ARGS, with HOOK called at each frame
// shown. False when the command line is refused; otherwise the game has
// run to its end.
inline bool BenchBootGame(std::vector<std::string> args, void (*hook)(int frame))
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!HOST_ParseCommandLine(static_cast<int>(args.size()), argv.data()))
        return false;
    HOST_GsSetFrontThread(true);
    HOST_SetFrameShownHook(hook);
    ENG_OverrideSettings(ENG_GetOverrideSettings());
    PS2FRAMEBUFF_Initialize(ENG_GetOverrideSettings()->tvMode == 1 ? 1 : 0);
    PS2_ApplyStaticEngineSettings();
    x_Init();
    BrenInitialize();
    x_SetPrintHandlers(PS2_Print, TEXT_PrintStringAt);
    PS2_DVD_InitModule();
    PS2_VRAM_ReserveRawTextureList(10);
    PS2_Prep3rdPartyDirectory("SCE");
    LoadSystemIRXFiles();
    InitMultistreamInterface();
    BrenMain(static_cast<int>(args.size()), argv.data());
    return true;
}
