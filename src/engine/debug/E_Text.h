// Debug text screen: a double-buffered grid of character cells. Text is put
// into the input grid by cell position during a frame and drawn from the
// output grid (the one written during the previous frame) by the page flip,
// after which the grids swap and the new input grid is cleared.
#pragma once

#include "base/x_math.h"

typedef void (*text_render_fn)(int x, int y, const char* text, int large, color c);

void TEXT_PrintStringAt(const char* text, int column, int row);
void TEXT_InitModule(int screenWidth, int screenHeight, int cellWidth, int cellHeight, int indentX, int indentY,
                     text_render_fn render);
void TEXT_KillModule();
void TEXT_SwitchBuffers();
void TEXT_RenderAllText();
void RenderTextBuffer(const char* grid, int width, int height, int large);

// The grid's size in cells (0 before TEXT_InitModule) and a row of the input
// or output grid, for inspection.
int         TEXT_GetColumns();
int         TEXT_GetRows();
const char* TEXT_GetRow(int output, int row);
