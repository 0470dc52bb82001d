/*
 * Draws a debug bar of the main heap with its lines of text. Render goes to RenderMainHeap, which
 * paints the red background first and then lets RenderBlocks walk the allocator's block list and
 * paint the free runs over it. Snapshot marks the blocks present at that moment, and the colour of
 * the highlighted block later tells whether its mark is still there. The bar's height on screen
 * and the highlighted block come from DebugSettings, and the constructor resets both.
 */
#include "actors/engine/MemoryBar.h"

#include "base/x_memory.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/Game.h"

#include <cstdio>

namespace
{
const color kBarRed(255, 0, 0, 255);
const color kBarGreen(0, 255, 0, 255);
const color kBarBlue(0, 0, 255, 255);
const color kBarYellow(255, 255, 0, 255);
const color kBarWhite(255, 255, 255, 255);

void PrintBarText(float x, float y, const char* text, color c)
{
    const CFont* font = g_Game && g_Game->m_pFonts ? g_Game->m_pFonts->Font(2) : nullptr;
    if (font)
        font->PrintString(x, y, text, c, 1.0f, 1.0f, 0, 0, 0, 0, nullptr);
}
} // namespace

CMemoryBar::CMemoryBar()
{
    int width = 0, height = 0;
    ENG_GetResolution(width, height);
    DebugSettings::Performance.m_MemoryBarY         = 395;
    DebugSettings::Performance.m_MemoryBarHighlight = -1;
    // LEFT, 16 pixels, stays free on both sides: a screen 640 wide gives a bar of 608.
    m_BarLength                                     = (float)width - 32.0f;
    m_ScreenHeight                                  = (float)height;
    m_BarHeight                                     = m_ScreenHeight / 20.0f;
    SetRenderOrder(127);
    SetDebugName("Memory bar");
}

CMemoryBar::~CMemoryBar() = default;

void CMemoryBar::Update(float dt) { CActor::Update(dt); }

void CMemoryBar::Render()
{
    if (!DebugSettings::Performance.m_MemoryBars)
        return;
    RenderMainHeap();
    RenderResourceHeap();
}

void CMemoryBar::RenderMainHeap()
{
    CActor::Render();
    // The draw mode is put back afterwards, so that the bar's mode does not carry over to whatever
    // is drawn next.
    const u32 saved = s_DrawMode;
    DRAW_SetMode(0x05553333);
    DRAW_SetTexture(nullptr);
    RenderBackground();
    RenderMemory();
    DRAW_SetMode(saved);
}

void CMemoryBar::RenderBackground()
{
    const float y = (float)DebugSettings::Performance.m_MemoryBarY;
    DRAW_Rectangle(LEFT, y, 0.0f, m_BarLength, m_BarHeight, kBarRed, kBarRed, kBarRed, kBarRed);
}

int CMemoryBar::RenderMemoryBar(int total, int start, int size, color c, float yOffset)
{
    if (total <= 0)
        return (int)LEFT;
    // With a bar of 608, a block of 4 at 8 out of 32 starts at 16 + 152 = 168 and is 76 wide.
    const float x     = LEFT + m_BarLength * (float)start / (float)total;
    float       width = m_BarLength * (float)size / (float)total;
    if (width < 1.0f)
        width = 1.0f;
    const float y = (float)DebugSettings::Performance.m_MemoryBarY + yOffset;
    DRAW_Rectangle(x, y, 0.0f, width, m_BarHeight, c, c, c, c);
    return (int)x;
}

void CMemoryBar::RenderMemory() { RenderBlocks(x_GetMemBlockHead(), x_TotalMemoryFree() + x_TotalMemory()); }

void CMemoryBar::RenderBlocks(const x_MemBlock* head, int total)
{
    const int         highlight = DebugSettings::Performance.m_MemoryBarHighlight;
    int               offset = 0, run = 0, runStart = 0, count = 0, largest = 0;
    const x_MemBlock* chosen       = nullptr;
    int               chosenOffset = 0;
    for (const x_MemBlock* b = head; b; b = b->AddrNext)
    {
        if (run == 0)
            runStart = offset;
        run += b->RegionSize;
        const x_MemBlock* next = b->AddrNext;
        // Blocks join one run only when they touch in memory and have the same free flag. Free
        // blocks of 100 and 50 followed by a used one of 30 give a single green segment of 150.
        const bool continues   = next && next->RegionStart.Address() == b->RegionStart.Address() + (u32)b->RegionSize &&
                               next->FreeFlag == b->FreeFlag;
        if (!continues)
        {
            if (b->FreeFlag != 0)
                RenderMemoryBar(total, runStart, run, kBarGreen, 0.0f);
            run = 0;
        }
        // The count starts at 1, so a highlight of -1 matches no block.
        if (++count == highlight)
        {
            chosen       = b;
            chosenOffset = offset;
        }
        if (b->RegionSize > largest)
            largest = b->RegionSize;
        // Only block sizes are summed, so a gap between two regions takes no room on the bar.
        offset += b->RegionSize;
    }

    char        text[96];
    const float y = (float)DebugSettings::Performance.m_MemoryBarY;
    std::snprintf(text, sizeof text, "Total Ram:%dk - Frags:%d - Largest:%dk", offset / 1024, count, largest / 1024);
    PrintBarText(LEFT, y + m_BarHeight + 2.0f, text, kBarWhite);
    // The chosen block waits until the walk is over, so that no green run is painted over it.
    if (chosen)
    {
        // The snapshot flag: the heap clears it when it allocates or frees
        // the block.
        const bool unchanged = chosen->Reserved != 0;
        RenderMemoryBar(total, chosenOffset, chosen->RegionSize, unchanged ? kBarYellow : kBarBlue, 0.0f);
        std::snprintf(text, sizeof text, "0x%8.8x+%d", (unsigned)chosen->RegionStart.Address(), chosen->RegionSize);
        PrintBarText(LEFT, y - 16.0f, text, unchanged ? kBarYellow : kBarWhite);
    }
}

void CMemoryBar::Snapshot()
{
    for (x_MemBlock* b = x_GetMemBlockHead(); b; b = b->AddrNext)
        b->Reserved = 1;
}
