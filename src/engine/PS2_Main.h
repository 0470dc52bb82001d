// Boot: the engine settings record, system module loading, the host print
// handler and the boot-up image.
#pragma once

#include "base/x_types.h"

struct engine_settings
{
    s32 tvMode; // PS2TvMode; 1 asks for mode 1, anything else mode 0
    s32 secondWord;
    u8  flag;          // nothing reads it
    s32 frameLockMode; // FrameLockType
};

struct IRXFile
{
    const char* fileName;
    const char* args;
    s32         argLength;
};

extern u32             g_PS2_RestartCodeOnApplicationQuit;
extern IRXFile         g_IRX_Files[5];
extern engine_settings g_EngineSettings;

void             ENG_OverrideSettings(engine_settings* settings);
engine_settings* ENG_GetOverrideSettings();
void             PS2_Prep3rdPartyDirectory(const char* name);
const char*      PS2_Get3rdPartyDirectory();
int              FixSlashes(char* path);
int              PS2_LoadIRX(const char* path, int argLength, const char* args);
int              LoadSystemIRXFiles();
void             PS2_Print(const char* text);
void             PrintBootUpImage();
// Stops and resets the VIF1 and GIF paths; all queued DMA tasks count as done.
void PS2_ResetVifAndGs();

// Gives the settings record the values its static initialisation gives on the
// console, which there arrive only after the boot-up image (see main).
void PS2_ApplyStaticEngineSettings();
