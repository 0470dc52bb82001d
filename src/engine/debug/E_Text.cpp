#include "engine/debug/E_Text.h"

void TEXT_PrintStringAt(const char*, int, int) {}
void TEXT_InitModule(int, int, int, int, int, int, text_render_fn) {}
void TEXT_KillModule() {}
void TEXT_SwitchBuffers() {}
void TEXT_RenderAllText() {}
