// The debug font's packets and pixels, and the double-buffered text grid.
#include "EngineFixture.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "engine/debug/E_Text.h"
#include "engine/debug/PS2_Font.h"

#include <algorithm>
#include <string>

namespace
{
class DebugText : public ActiveEngine
{
protected:
    // The lit pixels of a frame buffer area as rows of '#' and '.'.
    static std::string Ink(int buffer, int x0, int y0, int w, int h)
    {
        std::string s;
        for (int y = y0; y < y0 + h; y++)
        {
            for (int x = x0; x < x0 + w; x++)
                s += (Pixel(buffer, x, y) & 0xFFFFFF) ? '#' : '.';
            s += '\n';
        }
        return s;
    }

    // The bounding box of lit pixels in an area: left, top, right, bottom
    // (inclusive), all -1 when nothing is lit.
    struct Box
    {
        int l = -1, t = -1, r = -1, b = -1;
    };
    static Box Lit(int buffer, int x0, int y0, int w, int h)
    {
        Box box;
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                if (Pixel(buffer, x, y) & 0xFFFFFF)
                {
                    box.l = box.l < 0 || x < box.l ? x : box.l;
                    box.r = x > box.r ? x : box.r;
                    box.t = box.t < 0 ? y : box.t;
                    box.b = y;
                }
        return box;
    }

    // Draws through the debug font in a pass of its own and shows it.
    template <typename F> int Show(F f)
    {
        ENG_BeginRenderMode();
        FONT_BeginRender();
        f();
        FONT_EndRender();
        ENG_EndRenderMode();
        const int drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_PageFlip();
        return drawn;
    }
};
} // namespace

TEST_F(DebugText, EveryGlyphIsItsArtDoubled)
{
    // Each art pixel is 2 x 2 screen pixels, from one pixel below y, the
    // glyph's first inked column at x.
    const auto at = [](int code) { return std::make_pair(20 + (code - 32) % 16 * 16, 20 + (code - 32) / 16 * 24); };
    const int  b  = Show(
        [&]
        {
            for (int code = 33; code <= 126; code++)
            {
                const char text[2] = {(char)code, 0};
                FONT_RenderColorText(at(code).first, at(code).second, text, 0, color(255, 255, 255, 255));
            }
        });
    for (int code = 33; code <= 126; code++)
    {
        const char* art = FONT_GlyphArt(code);
        int         lo  = 5;
        for (int i = 0; i < 48; i++)
            if (art[i] == '#')
                lo = std::min(lo, i % 6);
        std::string want;
        for (int y = 0; y < 16; y++)
        {
            for (int x = 0; x < 12; x++)
            {
                const int c = x / 2 + lo;
                want += c < 5 && art[(y / 2) * 6 + c] == '#' ? '#' : '.';
            }
            want += '\n';
        }
        EXPECT_EQ(Ink(b, at(code).first, at(code).second + 1, 12, 16), want) << (char)code;
    }
    const Box all = Lit(b, 0, 0, 640, 448);
    EXPECT_EQ(all.t, 21);
}

TEST_F(DebugText, AlignmentExtentsAndSkippedCharacters)
{
    f32 w = 0, h = 0;
    FONT_GetTextExtent("AM", &w, &h);
    EXPECT_EQ(w, 24.0f); // (10 + 2) each
    EXPECT_EQ(h, 20.0f);
    FONT_GetTextExtent("A\nAM\n\n", &w, &h);
    EXPECT_EQ(w, 24.0f);
    EXPECT_EQ(h, 40.0f); // lines up to the last one with a glyph
    FONT_GetTextExtent("", &w, &h);
    EXPECT_EQ(w + h, 0.0f);

    // Right-aligned lines end at x; centred ones straddle it; code 250
    // draws nothing and does not move.
    const int b = Show(
        []
        {
            FONT_RenderColorScaleText(300, 100, "AM\nA\xFA", 0, color(255, 255, 255, 255), 1, 1, FONT_RIGHT_ALIGN);
            FONT_RenderColorScaleText(300, 200, "AM", 0, color(255, 255, 255, 255), 1, 1, FONT_CENTER);
        });
    const Box l1 = Lit(b, 200, 95, 150, 22), l2 = Lit(b, 200, 117, 150, 22), c = Lit(b, 200, 195, 150, 30);
    EXPECT_EQ(l1.l, 276);
    EXPECT_EQ(l2.l, 288);
    EXPECT_EQ(l2.t, l1.t + 19);
    EXPECT_EQ(c.l, 288);
    EXPECT_EQ(l1.r, 297); // the advance leaves two pixels before x
    EXPECT_EQ(l2.r, 297);
}

TEST_F(DebugText, PassHeaders)
{
    ENG_BeginRenderMode();
    FONT_BeginRender();
    const u8* empty = (const u8*)DList.m_Cursor - 48;
    FONT_EndRender();
    EXPECT_EQ(*(const u16*)empty, 2);
    EXPECT_EQ(empty[3], 0x10); // CNT
    EXPECT_EQ(*(const u32*)(empty + 28), 0x50000001u);
    EXPECT_EQ(*(const u64*)(empty + 32) & 0x7FFF, 0u);
    EXPECT_EQ((*(const u64*)(empty + 32) >> 47) & 0x7FF, 0x156u);

    FONT_BeginRender();
    const u8* two = (const u8*)DList.m_Cursor - 48;
    FONT_RenderText(10, 10, "A\xFA\nB", 0);
    FONT_EndRender();
    EXPECT_EQ(*(const u16*)two, 12);
    EXPECT_EQ(*(const u32*)(two + 28), 0x5000000Bu);
    EXPECT_EQ(*(const u64*)(two + 32) & 0x7FFF, 2u);
    ENG_EndRenderMode();
}

TEST_F(DebugText, GlyphDataOfAnotherVersionDrawsNothing)
{
    static std::string printed;
    printed.clear();
    x_SetPrintCapture([](const char* t) { printed += t; });
    u32  data[7] = {3, 19, 256, 256, 32, 32 | 224 << 8, 224};
    font f;
    f.ReadGlyphData(data);
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(printed, "Font: Incorrect version number on font glyph data!\n");
    EXPECT_EQ(f.m_GlyphCount, 0);
    f32 w = 1, h = 1;
    f.GetTextExtent("ABC", &w, &h);
    EXPECT_EQ(w + h, 0.0f);
}

TEST_F(DebugText, GridPositions)
{
    EXPECT_EQ(TEXT_GetColumns(), 76);
    EXPECT_EQ(TEXT_GetRows(), 52);
    TEXT_PrintStringAt("pq\nrs", 3, 5);
    TEXT_PrintStringAt("\bb", 5, 7);
    TEXT_PrintStringAt("\r\rxyz", 74, 9); // cut at the right edge
    TEXT_PrintStringAt("no", 76, 10);     // starts beyond the grid
    TEXT_PrintStringAt("up\nlow", 0, -1); // above the grid, then row 0
    TEXT_PrintStringAt("last\nnever", 0, 51);
    EXPECT_STREQ(TEXT_GetRow(0, 5) + 3, "pq");
    EXPECT_STREQ(TEXT_GetRow(0, 6) + 3, "rs");
    EXPECT_EQ(TEXT_GetRow(0, 6)[2], 0);
    EXPECT_STREQ(TEXT_GetRow(0, 7) + 5, "   b"); // spaces to column 8
    EXPECT_STREQ(TEXT_GetRow(0, 9) + 74, "xy");
    EXPECT_STREQ(TEXT_GetRow(0, 10), "");
    EXPECT_STREQ(TEXT_GetRow(0, 0), "low");
    EXPECT_STREQ(TEXT_GetRow(0, 51), "last");
}

TEST_F(DebugText, GridTextShowsOneFrameLate)
{
    // Printed during frame N, drawn at the flip that ends frame N + 1, gone
    // at the one after.
    x_SetPrintHandlers(nullptr, TEXT_PrintStringAt);
    _STDIO_PrintAt("HI", 2, 3);
    int shown = PS2FRAMEBUFF_GetOddEven();
    ENG_PageFlip();
    EXPECT_EQ(Lit(shown, 0, 0, 640, 448).l, -1);
    EXPECT_STREQ(TEXT_GetRow(1, 3) + 2, "HI");
    shown = PS2FRAMEBUFF_GetOddEven();
    ENG_PageFlip();
    const Box hi = Lit(shown, 0, 0, 640, 448);
    EXPECT_EQ(hi.l, 16 + 2 * 16);
    EXPECT_EQ(hi.t, 16 + 3 * 16 + 1);
    shown = PS2FRAMEBUFF_GetOddEven();
    ENG_PageFlip();
    EXPECT_EQ(Lit(shown, 0, 0, 640, 448).l, -1);
    x_SetPrintHandlers(nullptr, nullptr);
}
