/*
 * Collects debug text in a grid of characters and draws it through the callback given at the
 * start. TEXT_PrintStringAt writes to the input grid and TEXT_RenderAllText reads the output grid,
 * so text can be drawn once TEXT_SwitchBuffers has exchanged the two. Nested starts are counted:
 * the first allocates the grids and the last stop frees them.
 */
#include "engine/debug/E_Text.h"

#include "base/x_memory.h"
#include "base/x_stdio.h"

#include <cstring>

namespace
{
int            s_InitCount = 0;
int            s_CellWidth, s_CellHeight, s_IndentX, s_IndentY;
int            s_Columns = 0, s_Rows = 0;
char*          s_Grids[2] = {nullptr, nullptr}; // (columns + 1) x rows each
int            s_Input = 0, s_Output = 1;
text_render_fn s_Render     = nullptr;
color          s_PrintColor = color(255, 255, 255, 255);

// The extra cell is not written after clearing, so each row ends in a zero.
int  Pitch() { return s_Columns + 1; }
void Clear(char* grid)
{
    if (grid)
        std::memset(grid, 0, (size_t)(Pitch() * s_Rows));
}
} // namespace

void TEXT_InitModule(int screenWidth, int screenHeight, int cellWidth, int cellHeight, int indentX, int indentY,
                     text_render_fn render)
{
    if (s_InitCount++ > 0)
        return;
    s_CellWidth  = cellWidth;
    s_CellHeight = cellHeight;
    s_IndentX    = indentX;
    s_IndentY    = indentY;
    // A grid cell is half a font cell: width 640, indent 16 and cell width 16 give (640 - 32) / 8
    // = 76 columns. Cell sizes must be at least 2.
    s_Columns    = (screenWidth - 2 * indentX) / (cellWidth / 2);
    s_Rows       = (screenHeight - 2 * indentY) / (cellHeight / 2);
    for (char*& g : s_Grids)
    {
        g = (char*)x_fn_malloc(Pitch() * s_Rows, __FILE__, __LINE__);
        Clear(g);
    }
    s_Render = render;
    s_Input  = 0;
    s_Output = 1;
}

void TEXT_KillModule()
{
    if (s_InitCount == 0 || --s_InitCount > 0)
        return;
    for (char*& g : s_Grids)
    {
        x_free(g);
        g = nullptr;
    }
    s_Columns = s_Rows = 0;
    s_Render           = nullptr;
    x_SetPrintHandlers(nullptr, nullptr);
}

void TEXT_PrintStringAt(const char* text, int column, int row)
{
    // Text past the right or bottom edge is dropped; a negative column or row counts on without
    // writing until it enters the grid.
    if (!text || !s_Grids[s_Input] || column >= s_Columns)
        return;
    char* grid = s_Grids[s_Input];
    int   col = column, r = row;
    for (const char* p = text; *p && r < s_Rows; ++p)
    {
        if (*p == '\n')
        {
            ++r;
            col = column;
        }
        else if (*p == '\r')
            continue;
        else if (*p == 8)
        {
            // Fills with spaces up to the next multiple of 8, at least one: from column 3 it
            // writes 3 to 7 and goes on at 8.
            do
            {
                if (col >= 0 && col < s_Columns && r >= 0)
                    grid[r * Pitch() + col] = ' ';
                ++col;
            } while (col % 8 != 0);
        }
        else
        {
            if (col >= 0 && col < s_Columns && r >= 0)
                grid[r * Pitch() + col] = *p;
            ++col;
        }
    }
}

void TEXT_SwitchBuffers()
{
    const int t = s_Input;
    s_Input     = s_Output;
    s_Output    = t;
    Clear(s_Grids[s_Input]);
}

void TEXT_RenderAllText()
{
    if (s_Grids[s_Output])
        RenderTextBuffer(s_Grids[s_Output], s_Columns, s_Rows, 0);
}

void RenderTextBuffer(const char* grid, int width, int height, int large)
{
    if (!grid || !s_Render)
        return;
    const int pw = large ? s_CellWidth * 2 : s_CellWidth, ph = large ? s_CellHeight * 2 : s_CellHeight;
    for (int r = 0; r < height; r++)
    {
        const char* row = grid + r * (width + 1);
        for (int c = 0; c < width;)
        {
            if (!row[c])
            {
                ++c;
                continue;
            }
            // Draws a run of filled cells with one call: the callback gets a pointer into the row,
            // and the zero cell after the run ends the string.
            s_Render(s_IndentX + c * pw, s_IndentY + r * ph, row + c, large, s_PrintColor);
            while (c < width && row[c])
                ++c;
        }
    }
}

int TEXT_GetColumns() { return s_Columns; }
int TEXT_GetRows() { return s_Rows; }

const char* TEXT_GetRow(int output, int row)
{
    const char* g = s_Grids[output ? s_Output : s_Input];
    return g && row >= 0 && row < s_Rows ? g + row * Pitch() : nullptr;
}
