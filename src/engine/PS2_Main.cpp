#include "engine/PS2_Main.h"

#include "base/x_printf.h"
#include "debug/DebugSettings.h"
#include "engine/DMAMAN.h"
#include "engine/PS2_Engine.h"
#include "host/dma.h"
#include "host/iop.h"
#include "host/memcard.h"

#include <cstdio>
#include <cstring>

u32 g_PS2_RestartCodeOnApplicationQuit = 0;

// Zero until PS2_ApplyStaticEngineSettings: on the console the record's
// initial values arrive with the static initialisers, after the boot image.
engine_settings g_EngineSettings = {0, 0, 0, 0};

IRXFile g_IRX_Files[5] = {
    {"SIO2MAN.IRX", nullptr, 0}, {"MCMAN.IRX", nullptr, 0},   {"MCSERV.IRX", nullptr, 0},
    {"PADMAN.IRX", nullptr, 0},  {"CDVDSTM.IRX", nullptr, 0},
};

namespace
{
const char* s_3rdPartyDirectory = nullptr;
}

void PS2_ApplyStaticEngineSettings()
{
    g_EngineSettings.tvMode        = 0;
    g_EngineSettings.secondWord    = 1;
    g_EngineSettings.flag          = 0;
    g_EngineSettings.frameLockMode = 1;
}

void ENG_OverrideSettings(engine_settings* settings)
{
    settings->tvMode                          = 0;
    settings->secondWord                      = 0;
    DebugSettings::Rendering.m_EngineOverride = settings->secondWord;
}

engine_settings* ENG_GetOverrideSettings() { return &g_EngineSettings; }

void PS2_Prep3rdPartyDirectory(const char* name) { s_3rdPartyDirectory = name; }

const char* PS2_Get3rdPartyDirectory() { return s_3rdPartyDirectory; }

int FixSlashes(char* path)
{
    int n = 0;
    for (; path[n]; ++n)
        if (path[n] == '/')
            path[n] = '\\';
    return n;
}

int PS2_LoadIRX(const char* path, int argLength, const char* args)
{
    char fixed[256];
    std::snprintf(fixed, sizeof(fixed), "%s", path);
    FixSlashes(fixed);
    int result = sceSifLoadModule(fixed, argLength, args);
    while (result < 0)
    {
        const char* text;
        switch (result)
        {
        case -65536:
            text = "Binding to the IOP module failed in %s [%08X (%ld)]\n";
            break;
        case -65537:
            text = "RPC to the IOP failed in module %s [%08X (%ld)]\n";
            break;
        case -65540:
            text = "The IOP module version does not match in %s [%08X (%ld)]\n";
            break;
        default:
            text = "Can't load module %s [%08X (%ld)]\n";
            break;
        }
        x_printf(text, fixed, result, (long)result);
        result = sceSifLoadModule(fixed, argLength, args);
    }
    return result;
}

int LoadSystemIRXFiles()
{
    sceSifInitRpc(0);
    for (const IRXFile& row : g_IRX_Files)
    {
        char path[256];
        std::snprintf(path, sizeof(path), "cdrom0:\\%s\\%s", "SYSTEM", row.fileName);
        PS2_LoadIRX(path, row.argLength, row.args);
    }
    if (sceMcInit() != 0)
    {
        x_printf("Could not init mc\n");
        return 0;
    }
    return 1;
}

// The text is printed as it stands, never used as a format.
void PS2_Print(const char* text) { std::printf("%s", text ? text : ""); }

void PrintBootUpImage()
{
    // The picture itself reaches the screen once the graphics layer exists;
    // the frame-lock sequence is kept so the boot leaves the lock as it must.
    ENG_SetFrameLock(0);
    ENG_SetFrameLock(ENG_GetOverrideSettings()->frameLockMode);
}

void PS2_ResetVifAndGs()
{
    HOST_WriteRegister(D1_CHCR, 5);    // from memory, chain mode, stopped
    HOST_WriteRegister(VIF1_FBRST, 9); // reset the VIF and cancel a stall
    HOST_WriteRegister(D2_CHCR, 5);
    HOST_WriteRegister(GIF_CTRL, 1); // reset the GIF
    DMAMAN_ForceTasksFinished();
}
