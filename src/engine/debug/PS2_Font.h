// The engine's debug font. The font itself arrives with the debug text; these
// are its entry points.
#pragma once

#include "base/x_math.h"

int  FONT_InitModule();
void FONT_KillModule();
void FONT_BeginRender();
void FONT_EndRender();
void FONT_RenderColorText(int x, int y, const char* text, int large, color c);
