// Debug text screen: a double-buffered grid of character cells drawn once per
// frame in a render pass of its own. The grid arrives with the debug font;
// these are its entry points.
#pragma once

#include "base/x_math.h"

typedef void (*text_render_fn)(int x, int y, const char* text, int large, color c);

void TEXT_PrintStringAt(const char* text, int x, int y);
void TEXT_InitModule(int screenWidth, int screenHeight, int cellWidth, int cellHeight, int indentX, int indentY,
                     text_render_fn render);
void TEXT_KillModule();
void TEXT_SwitchBuffers();
void TEXT_RenderAllText();
