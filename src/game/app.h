// Game entry: the first-chance initialisation, the main loop and what the
// shell measures of each frame.
#pragma once

#include "base/CMemoryViewer.h"

void BrenInitialize();
// Runs the game until the quit flag is set; returns 0, or 1 when the game
// could not start (its game file could not be read).
int BrenMain(int argc, char** argv);

void  APP_ClearQuitFlag();
void  APP_SetQuitFlag();
int   APP_Quitting();
float APP_TimeLastSpentInMainLoop();
float APP_TimeLastSpentInGameUpdate();
float APP_TimeLastSpentInGameRender();

// The game shell's per-frame TV set-up from the rendering debug settings.
void DoPs2TvSettingAdjustments();
// The resource system's warnings, passed to the game's warning log.
void APP_GameWarningCallback(char* format, ...);
// Fixed places for a debugger's breakpoints.
void TracePoint_BogusFunction1();
void TracePoint_BogusFunction2();

extern CMemoryViewer g_MemView;
extern int           g_MaxDList;
