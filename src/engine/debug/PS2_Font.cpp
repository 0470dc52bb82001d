#include "engine/debug/PS2_Font.h"

int  FONT_InitModule() { return 1; }
void FONT_KillModule() {}
void FONT_BeginRender() {}
void FONT_EndRender() {}
void FONT_RenderColorText(int, int, const char*, int, color) {}
