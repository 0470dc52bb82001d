// The memory bar drawn through the GS over a hand-made block list, and the
// game levels that carry it.
#include "actors/engine/MemoryBar.h"

#include "../engine/EngineFixture.h"
#include "base/x_memory.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/level/Level.h"
#include "lib/FontWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "support/ArenaBuffer.h"
#include "support/FontManagers.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{
// Fixture for reading the bar back as pixels. Render mode stays open from SetUp to TearDown; Draw
// closes it to flip the page and opens it again, so the calls stay paired however often a test
// draws.
class MemoryBarPixels : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        // The tests write m_MemoryBarHighlight in these global settings, so a copy is kept for
        // TearDown to put back.
        m_Saved = DebugSettings::Performance;
        ENG_BeginRenderMode();
    }
    void TearDown() override
    {
        ENG_EndRenderMode();
        DebugSettings::Performance = m_Saved;
        ActiveEngine::TearDown();
    }
    // Four 1 KB blocks in address order: used, free, free, used.
    void MakeBlocks(u16 firstSnapshot)
    {
        // 1 marks a free block. The two free ones are neighbours, so a test can tell one merged
        // segment from two.
        const u16 state[4] = {0, 1, 1, 0};
        for (int i = 0; i < 4; ++i)
        {
            x_MemBlock& b = m_Blocks[(size_t)i];
            // Each region starts where the one before ends: 0x100000, 0x100400, 0x100800,
            // 0x100C00.
            b.RegionStart.SetAddress(0x100000u + 1024u * (u32)i);
            b.RegionSize = 1024;
            b.FreeFlag   = state[i];
            b.AddrNext   = i < 3 ? &m_Blocks[(size_t)i + 1] : nullptr;
        }
        // Only the first block carries the snapshot value. The highlight test expects blue for 0
        // and yellow for 1.
        m_Blocks[0].Reserved = (u8)firstSnapshot;
    }
    // The bar over a black screen; returns the buffer drawn into.
    int Draw(CMemoryBar& bar)
    {
        const color black(0, 0, 0, 255);
        // The screen is cleared to black without a texture first, so that a lit pixel can only
        // come from the bar.
        DRAW_SetMode(0x05555533);
        DRAW_SetTexture(nullptr);
        DRAW_Rectangle(0, 0, 0, 640, 448, black, black, black, black);
        DRAW_SetMode(0x05553333);
        bar.RenderBackground();
        // 4096 is the sum of the four blocks, so each takes a quarter of the bar's length.
        bar.RenderBlocks(m_Blocks.data(), 4096);
        // The buffer's number is taken before the page flip, while it still names the one just
        // drawn into.
        const int drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_EndRenderMode();
        ENG_PageFlip();
        ENG_BeginRenderMode();
        return drawn;
    }
    // Each channel lit or not: the draw colours come out at the GS's half
    // scale.
    static unsigned Rgb(int buffer, int x, int y)
    {
        const unsigned p = Pixel(buffer, x, y), r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
        // A full channel of 255 reads back near 127, well over the threshold of 60, and becomes
        // 0xFF. The results can then be compared exactly with the colour constants.
        return (r > 60 ? 0xFFu : 0u) | (g > 60 ? 0xFF00u : 0u) | (b > 60 ? 0xFF0000u : 0u);
    }

    DebugSettings::CPerformanceSettings m_Saved;
    ArenaBuffer<x_MemBlock>             m_Blocks{4};
};

// Red is in the low byte, as Rgb packs it, so yellow is red plus green: 0x00FFFF.
const unsigned kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kBlack = 0;

TEST_F(MemoryBarPixels, FreeRunsAreOneGreenSegmentOverTheRedBar)
{
    CMemoryBar bar;
    EXPECT_FLOAT_EQ(bar.m_BarLength, 608.0f);
    EXPECT_FLOAT_EQ(bar.m_BarHeight, 22.4f);
    EXPECT_EQ(DebugSettings::Performance.m_MemoryBarY, 395);
    EXPECT_EQ(DebugSettings::Performance.m_MemoryBarHighlight, -1);
    MakeBlocks(0);
    const int buffer = Draw(bar);
    // 608 pixels for 4 KB: each block is 152 pixels from x 16.
    const int y = 405;
    // The block edges fall at x 16, 168, 320, 472 and 624. The samples lie close to both sides of
    // each; 318 and 322 straddle the border of the two free blocks and must both be green.
    struct Case
    {
        int      x;
        unsigned rgb;
    } cases[] = {
        {10, kBlack},  {20, kRed},    {160, kRed}, {172, kGreen}, {318, kGreen},
        {322, kGreen}, {470, kGreen}, {476, kRed}, {620, kRed},   {630, kBlack},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rgb(buffer, c.x, y), c.rgb) << "x " << c.x;
    // The bar runs from y 395 to 417.4, so 393 is above it, 415 inside and 419 below.
    EXPECT_EQ(Rgb(buffer, 320, 393), kBlack);
    EXPECT_EQ(Rgb(buffer, 320, 415), kGreen);
    EXPECT_EQ(Rgb(buffer, 320, 419), kBlack);
}

TEST_F(MemoryBarPixels, TheHighlightedBlockIsBlueOrYellowWhenUnchanged)
{
    for (u16 snapshot : {0, 1})
    {
        SCOPED_TRACE(snapshot);
        CMemoryBar bar;
        // Highlights count from 1: this is the first block, x 16 to 168, which holds the sample at
        // 90. The one at 400 is in the free run and keeps its green.
        DebugSettings::Performance.m_MemoryBarHighlight = 1;
        MakeBlocks(snapshot);
        const int buffer = Draw(bar);
        EXPECT_EQ(Rgb(buffer, 90, 405), snapshot ? kYellow : kBlue);
        EXPECT_EQ(Rgb(buffer, 400, 405), kGreen);
    }
}

TEST_F(MemoryBarPixels, ASegmentBelowAPixelIsDrawnOnePixelWide)
{
    CMemoryBar  bar;
    const color black(0, 0, 0, 255), green(0, 255, 0, 255);
    DRAW_SetMode(0x05555533);
    DRAW_SetTexture(nullptr);
    DRAW_Rectangle(0, 0, 0, 640, 448, black, black, black, black);
    DRAW_SetMode(0x05553333);
    // Halfway into 1 MB is 304 of the 608 pixels, plus the left edge of 16: 320. The 16 bytes
    // themselves come to less than a hundredth of a pixel.
    EXPECT_EQ(bar.RenderMemoryBar(1 << 20, 1 << 19, 16, green, 0.0f), 320);
    const int drawn = PS2FRAMEBUFF_GetOddEven();
    ENG_EndRenderMode();
    ENG_PageFlip();
    ENG_BeginRenderMode();
    EXPECT_EQ(Rgb(drawn, 320, 405), kGreen);
    EXPECT_EQ(Rgb(drawn, 322, 405), kBlack);
}

// The summary under the bar and the highlighted block's text above it, in
// the game's font 2.
TEST_F(MemoryBarPixels, TheSummaryAndTheHighlightTexts)
{
    TempDir dir;
    HOST_Config().hostRoot = dir.Path();
    std::vector<unsigned char> font, texture;
    std::string                textureName, error;
    ASSERT_TRUE(TOOLS_BuildFontFromDescription("sheet builtin 2\ntexture $/Data/Fonts/t.tex\n", font, texture,
                                               textureName, error))
        << error;
    std::filesystem::create_directories(dir / "data/fonts");
    ASSERT_TRUE(TOOLS_WriteFile(dir / "data/fonts/t.fnt", font.data(), font.size()));
    ASSERT_TRUE(TOOLS_WriteFile(dir / "data/fonts/t.texx", texture.data(), texture.size()));
    // Held in an optional so that the managers can be destroyed by hand, after the game's scope
    // ends and before CFont::Remove.
    std::optional<FontManagers> managers;
    managers.emplace();
    CFont::Install();
    {
        CTestGame  game;
        ScopedGame installed{game};
        ASSERT_EQ(game.m_pFonts->Add("$/Data/Fonts/t.fnt", 2), 2);
        CMemoryBar bar;
        // No highlight queues no second text. Highlight 2 names the second block in white;
        // highlight 1 with snapshot 1 names the first in yellow.
        struct Case
        {
            int         highlight;
            u16         snapshot;
            const char* text;
            color       c;
        } cases[] = {
            {-1, 0, nullptr, color()},
            {2, 0, "0x00100400+1024", color(255, 255, 255, 255)},
            {1, 1, "0x00100000+1024", color(255, 255, 0, 255)},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.highlight);
            DebugSettings::Performance.m_MemoryBarHighlight = c.highlight;
            MakeBlocks(c.snapshot);
            m_Blocks[3].RegionSize = 1536; // the largest, 1.5 KB: 1k
            // Empties the text queue, so that entries 0 and 1 below belong to this pass.
            CFont::Render(nullptr, 1);
            // The total is 3 * 1024 + 1536 = 4608 bytes, 4.5 KB, which the summary cuts to 4k.
            bar.RenderBlocks(m_Blocks.data(), 4608);
            ASSERT_EQ(CFont::m_entryListOffset, c.text ? 2 : 1);
            const CFont::CEntry& summary = CFont::m_entryList[0];
            // The queue keeps the texts one after another.
            EXPECT_EQ(std::string((const char*)(CFont::m_stringBuffer + summary.start)).substr(0, 35),
                      "Total Ram:4k - Frags:4 - Largest:1k");
            EXPECT_FLOAT_EQ(summary.x, 16.0f);
            EXPECT_FLOAT_EQ(summary.y, 395.0f + 22.4f + 2.0f);
            EXPECT_EQ(summary.color1.g, 255);
            if (!c.text)
                continue;
            const CFont::CEntry& chosen = CFont::m_entryList[1];
            EXPECT_EQ(std::string((const char*)(CFont::m_stringBuffer + chosen.start)).substr(0, 15), c.text);
            EXPECT_FLOAT_EQ(chosen.y, 379.0f);
            // Blue alone tells the two colours apart: 255 in white, 0 in yellow.
            EXPECT_EQ(chosen.color1.b, c.c.b);
        }
        // The last texts are flushed while the game and its fonts still exist.
        CFont::Render(nullptr, 1);
    }
    managers.reset();
    CFont::Remove();
}

TEST_F(MemoryBarPixels, GameLevelsCarryOneBarAndOtherLevelsNone)
{
    CTestGame  game;
    ScopedGame installed{game};
    for (int kind : {1, 2, 0})
    {
        SCOPED_TRACE(kind);
        CLevel level;
        // The kind has to be set before FinalizeLevelLoad, which decides by it whether the level
        // gets a bar.
        level.m_Properties.m_LevelKind = kind;
        level.FinalizeLevelLoad();
        int bars = 0;
        for (CLevel::CDeepIterator it(level); it.Actor(); ++it)
            bars += dynamic_cast<CMemoryBar*>(it.Actor()) != nullptr;
        EXPECT_EQ(bars, kind == 1 ? 1 : 0);
    }
}
} // namespace
