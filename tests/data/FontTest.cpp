// Game fonts: loading (standard and wide), their textures as materials of
// the material manager, the shared print queue, measuring, font lists, and
// printed text in pixels.
#include "data/text/Font.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "data/text/Fonts.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/level/Level.h"
#include "lib/FontWriter.h"
#include "lib/IffWriter.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "render/MaterialProfiler.h"
#include "support/Files.h"
#include "support/FontManagers.h"
#include "support/RecordingFogManager.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Printed;
std::string              Printed()
{
    std::string all;
    for (const std::string& s : g_Printed)
        all += s;
    return all;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

template <typename T> void Put(std::vector<u8>& out, const T& v)
{
    out.insert(out.end(), (const u8*)&v, (const u8*)&v + sizeof(T));
}

// A 64 x 16 sheet: 'A' a white 8 x 10 block, 'B' a white 6 x 10 block with
// a red top row, '?' a 4 x 10 block.
ImagePixels Sheet()
{
    ImagePixels s;
    s.width  = 64;
    s.height = 16;
    s.pixels.assign(64 * 16, color(0, 0, 0, 0));
    const auto fill = [&](int x0, int w, color c)
    {
        for (int y = 0; y < 10; y++)
            for (int x = x0; x < x0 + w; x++)
                s.pixels[(size_t)y * 64 + x] = c;
    };
    fill(0, 8, color(255, 255, 255, 255));
    fill(16, 6, color(255, 255, 255, 255));
    for (int x = 16; x < 22; x++)
        s.pixels[(size_t)x] = color(255, 0, 0, 255);
    fill(32, 4, color(255, 255, 255, 255));
    return s;
}

// A wide-character font of 200 glyphs: record i has code CODES(i) on page
// i % 2; the pages name missing textures (one with an overlong name).
std::vector<u8> WideFont(bool withQuestionMark, const std::string& page0 = "$/a.tex")
{
    TOOLS_IffFile f;
    TOOLS_IffNode form;
    form.tag  = "Font";
    form.form = true;
    std::vector<u8> wdht, uv, uni;
    for (int i = 0; i < 200; i++)
    {
        Put(wdht, (f32)(i + 1));
        Put(wdht, 12.0f);
        for (int k = 0; k < 4; k++)
            Put(uv, 0.0f);
    }
    Put(uni, 3.0f);
    for (int i = 0; i < 200; i++)
    {
        u16 code = (u16)(0x4E00 + i);
        if (i == 5)
            code = withQuestionMark ? 63 : 64;
        if (i == 10)
            code = 10;
        if (i == 65)
            code = 'A';
        Put(uni, code);
        Put(uni, (u8)(i == 9 ? 7 : i % 2)); // record 9 names a page beyond the count
        Put(uni, (u8)0);
    }
    Put(uni, (u16)2);
    const std::string names[2] = {page0, std::string(600, 'x')};
    for (const std::string& n : names)
    {
        Put(uni, (u16)(n.size() + 1));
        uni.insert(uni.end(), n.begin(), n.end());
        uni.push_back(0);
    }
    for (auto& c : {std::make_pair("WDHT", wdht), std::make_pair("UV", uv), std::make_pair("UNI", uni)})
    {
        TOOLS_IffNode n;
        n.tag  = c.first;
        n.data = c.second;
        form.children.push_back(n);
    }
    f.roots.push_back(form);
    std::vector<u8> out;
    TOOLS_WriteIff(f, out);
    return out;
}

class Fonts : public ActiveEngine
{
protected:
    void SetUp() override
    {
        HOST_Config().hostRoot = m_Dir.Path();
        ActiveEngine::SetUp();
        HOST_Config().hostRoot = m_Dir.Path();
        g_Printed.clear();
        x_SetPrintCapture([](const char* t) { g_Printed.push_back(t); });
        m_Managers.emplace();
        std::vector<unsigned char>         font, texture;
        std::string                        error;
        const std::vector<TOOLS_FontGlyph> glyphs = {{'A', 0, 0, 8, 10}, {'B', 16, 0, 6, 10}, {'?', 32, 0, 4, 10}};
        ASSERT_TRUE(TOOLS_BuildFont(Sheet(), glyphs, "$/Data/Fonts/t.tex", font, texture, error)) << error;
        WriteFile(m_Dir / "data/fonts/t.fnt", font);
        WriteFile(m_Dir / "data/fonts/t.texx", texture); // textures are read under their name and "x"
        WriteFile(m_Dir / "data/fonts/wide.fnt", WideFont(true));
        WriteFile(m_Dir / "data/fonts/noq.fnt", WideFont(false));
        WriteFile(m_Dir / "data/fonts/drawn.fnt", WideFont(true, "$/Data/Fonts/t.tex"));
        CFont::Install();
    }
    void TearDown() override
    {
        m_Fonts.clear();
        m_Managers.reset();
        CFont::Remove();
        x_SetPrintCapture(nullptr);
        ActiveEngine::TearDown();
    }
    // Draws the queued text of LEVEL and shows it; returns the buffer.
    int Show(const CLevel* level = nullptr)
    {
        ENG_BeginRenderMode();
        CFont::Render(level, 1);
        ENG_EndRenderMode();
        const int drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_PageFlip();
        return drawn;
    }
    // Lit columns of row Y from X0 to X1 as '#' and '.'.
    static std::string Row(int b, int y, int x0, int x1)
    {
        std::string s;
        for (int x = x0; x < x1; x++)
            s += (Pixel(b, x, y) & 0xFFFFFF) ? '#' : '.';
        return s;
    }
    // A font on the heap, as the game's font list keeps them: the print
    // queue holds fonts by their 32-bit addresses.
    CFont& Font(const char* name = nullptr)
    {
        m_Fonts.emplace_back(name ? new CFont(name) : new CFont);
        return *m_Fonts.back();
    }
    // Flips twice and updates the material manager: what fonts released is
    // deleted then.
    void FlushReleased()
    {
        for (int i = 0; i < 2; i++)
            Show();
        m_Managers->Materials().Update();
    }

    TempDir                             m_Dir;
    std::optional<FontManagers>         m_Managers;
    std::vector<std::unique_ptr<CFont>> m_Fonts;
};
} // namespace

TEST_F(Fonts, LoadsAndMeasures)
{
    CFont f("$/Data/Fonts/t.fnt");
    ASSERT_EQ(f.GlyphCount(), 'B' + 1);
    EXPECT_FALSE(f.IsWide());
    EXPECT_GE(f.m_Material, 0);
    EXPECT_STREQ(f.m_TextureName.c_str(), "$/Data/Fonts/t.tex");
    EXPECT_EQ(Printed().find("past bounds"), std::string::npos) << "every chunk read within its length";
    f32 w, h;
    f.GetSize("A\nBB", w, h);
    EXPECT_EQ(w, 12.0f);
    EXPECT_EQ(h, 20.0f);
    f.GetSize("", w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 10.0f);
    f.GetSize("AB", w, h, 2, 3);
    EXPECT_EQ(w, 28.0f);
    EXPECT_EQ(h, 30.0f);
    EXPECT_EQ(f.Width("ABz"), 18.0f); // 'z' is beyond the font: measured as '?'
    EXPECT_EQ(f.Width("ABA", 2), 14.0f);
    view half;
    half.SetViewport(0, 0, 320, 224);
    f.GetSize("AB", half, w, h);
    EXPECT_EQ(w, 7.0f);
    EXPECT_EQ(h, 5.0f);

    // The same file read by the dump keeps the texture unloaded.
    std::string                text, error;
    std::vector<unsigned char> bytes = ReadBytes(m_Dir / "data/fonts/t.fnt");
    ASSERT_TRUE(TOOLS_DumpFont(bytes, text, error)) << error;
    EXPECT_NE(text.find("glyphs 67, texture \"$/Data/Fonts/t.tex\""), std::string::npos) << text;
}

TEST_F(Fonts, TexturesAreMaterialsOfTheManagers)
{
    CRecordingFogManager       fog;
    ScopedGlobal<CFogManager*> installedFog(g_pFogManager, &fog);
    CMaterialManager&          m     = m_Managers->Materials();
    CFont&                     a     = Font("$/Data/Fonts/t.fnt");
    CFont&                     b     = Font("$/Data/Fonts/t.fnt");
    const int                  first = a.m_Material, second = b.m_Material;
    ASSERT_NE(m.GetMaterial(first), nullptr);
    ASSERT_NE(m.GetMaterial(second), nullptr);
    EXPECT_NE(first, second); // loaded unshared
    EXPECT_EQ(CMaterialProfiler::GetMaterialGroupType(first), CMaterialProfiler::GROUP_FONT);
    EXPECT_EQ(CMaterialProfiler::GetMaterialGroupType(second), CMaterialProfiler::GROUP_FONT);
    EXPECT_EQ(CMaterialProfiler::CurrentGroupType(), CMaterialProfiler::GROUP_NONE);
    // One texture for both, from the stored image under the name and "x".
    const int texture = m.GetMaterial(first)->GetTextureIndex(0);
    EXPECT_EQ(m.GetMaterial(second)->GetTextureIndex(0), texture);
    const x_bitmap* bitmap = m.GetTextureFromMaterial(first, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->m_Width, 64);

    // Drawn through the render manager's activation, with the fog off.
    a.PrintString(100, 50, "A", 1, 1, 0, 0, 0, 0);
    const int drawn = Show();
    EXPECT_EQ(fog.m_Deactivations, 1);
    EXPECT_EQ(Row(drawn, 55, 98, 110), "..########..");

    // A released font's material goes two flips later; the texture stays
    // while the other font holds it, and goes with the last.
    m_Fonts.pop_back();
    EXPECT_NE(m.GetMaterial(second), nullptr);
    FlushReleased();
    EXPECT_EQ(m.GetMaterial(second), nullptr);
    EXPECT_NE(m.GetTexture(texture), nullptr);
    m_Fonts.clear();
    FlushReleased();
    EXPECT_EQ(m.GetMaterial(first), nullptr);
    EXPECT_EQ(m.GetTexture(texture), nullptr);

    // The managers own what a font still holds when they go; the font's
    // release afterwards finds no manager and does nothing.
    Font("$/Data/Fonts/t.fnt");
    m_Managers.reset();
    m_Fonts.clear();
}

TEST_F(Fonts, DamagedChunksAreReadWithinBounds)
{
    // A UV chunk shorter than the glyph count needs, no texture name, a
    // WDHT of odd length: read as far as they go.
    TOOLS_IffFile file;
    std::string   error;
    ASSERT_TRUE(TOOLS_ParseIffText("form Font\nchunk WDHT f32 8 10 8\nchunk UV f32 0 0 1\nend\n", "", file, error));
    std::vector<u8> bytes;
    TOOLS_WriteIff(file, bytes);
    Iff iff;
    ASSERT_TRUE(iff.open("x", bytes.data(), (int)bytes.size()));
    CFont& f = Font();
    ASSERT_TRUE(f.Load(iff, true));
    EXPECT_EQ(f.GlyphCount(), 1);
    EXPECT_EQ(f.m_pRects[0].right, 1.0f);
    EXPECT_EQ(f.m_pRects[0].bottom, 0.0f);
    EXPECT_EQ(f.m_Material, -1);
    EXPECT_EQ(Printed().find("past bounds"), std::string::npos) << Printed();
    // Nothing to stand in for missing characters: they are skipped.
    f.PrintString(0, 0, "ABC", 1, 1, 0, 0, 0, 0);
    Show();
    EXPECT_NE(Printed().find("Unprintable character 'x41'"), std::string::npos);
}

TEST_F(Fonts, GlyphSizesOutsideATexturePageRefuseTheFont)
{
    for (const char* size : {"8 1e30", "1e10 10", "nan 10", "8 inf", "-1 10", "1025 10"})
    {
        SCOPED_TRACE(size);
        TOOLS_IffFile file;
        std::string   error;
        ASSERT_TRUE(
            TOOLS_ParseIffText(std::string("form Font\nchunk WDHT f32 8 10 ") + size + "\nend\n", "", file, error));
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        ASSERT_TRUE(iff.open("x", bytes.data(), (int)bytes.size()));
        CFont& f = Font();
        EXPECT_FALSE(f.Load(iff, false));
        EXPECT_EQ(f.GlyphCount(), 0);
        std::string text;
        EXPECT_FALSE(TOOLS_DumpFont(bytes, text, error));
        EXPECT_NE(error.find("glyph 1 is"), std::string::npos) << error;
    }
    // The largest page's size is still a glyph.
    TOOLS_IffFile file;
    std::string   error;
    ASSERT_TRUE(TOOLS_ParseIffText("form Font\nchunk WDHT f32 1024 1024 0 0\nend\n", "", file, error));
    std::vector<u8> bytes;
    TOOLS_WriteIff(file, bytes);
    std::string text;
    EXPECT_TRUE(TOOLS_DumpFont(bytes, text, error)) << error;
}

TEST_F(Fonts, WideFonts)
{
    CFont& f = Font("$/Data/Fonts/wide.fnt");
    ASSERT_TRUE(f.IsWide());
    EXPECT_EQ(f.m_PageCount, 2);
    EXPECT_EQ(f.m_WideYOffset, 3.0f);
    s32 material = 99;
    EXPECT_EQ(f.FindUnicode(0x4E01, &material), 1);
    EXPECT_EQ(material, -1); // its page's texture is missing
    EXPECT_EQ(f.FindUnicode(10, nullptr), 10);
    EXPECT_EQ(f.FindUnicode(0x1234, nullptr), 5); // as '?'
    EXPECT_EQ(f.m_pWideMap[0x4E02].glyph, 2);
    EXPECT_EQ(f.m_pWideMap[0x1234].glyph, 5);
    EXPECT_EQ(f.m_pWideMap[0x4E09].glyph, 9);

    // A narrow 0xE9 becomes 0xFFE9 and so '?'; wide widths add half a unit.
    const u16 wide[] = {0x4E00, 0x4E01, 0};
    EXPECT_EQ(f.Width(wide), 1.0f + 2.0f + 1.0f);
    EXPECT_EQ(f.m_pWideMap[0xFFE9].glyph, 5);
    f32 w, h;
    f.GetSize("\xFF\x01\x4E\x0A\x00\x00\x4E\x00", w, h); // odd-placed wide text with a line break
    EXPECT_EQ(w, 2.0f);
    EXPECT_EQ(h, 24.0f);
    u16 out[4];
    EXPECT_EQ(CFont::AsciiToUnicode("\xE9"
                                    "A",
                                    out),
              2);
    EXPECT_EQ(out[0], 0xFFE9);
    EXPECT_EQ(out[1], 'A');

    // Drawn: codes from 256 sit lower by the wide offset; page 1's glyphs
    // (no texture) switch the material and back. 300 black materials come
    // first: the page's material id is past 255, and the slot its low byte
    // names shows black.
    ImagePixels black;
    black.width  = 4;
    black.height = 4;
    black.pixels.assign(16, color(0, 0, 0, 255));
    std::vector<u8> stored;
    std::string     error;
    ASSERT_TRUE(IMG_BuildStored(black, ImageOptions{}, stored, error)) << error;
    WriteFile(m_Dir / "black.bmpx", stored);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(m_Managers->Materials().LoadImageFile("black.bmp", nullptr, nullptr, 0, -1), i);
    CFont& drawn = Font("$/Data/Fonts/drawn.fnt");
    ASSERT_EQ(drawn.m_Material, 300);
    const char text[] = "\xFF\x02\x4E\x41\x00\x04\x4E\x00"; // 0x4E02, 'A', 0x4E04
    drawn.PrintString(200, 200, text, 1, 1, 0, 0, 0, 0);
    drawn.PrintString(200, 300, "\x41", 1, 1, 0, 0, 0, 0); // narrow, widened
    const int b = Show();
    EXPECT_EQ(Row(b, 202, 198, 206), ".....###"); // glyph 2 (3 wide) starts lower than 'A'
    EXPECT_EQ(Row(b, 203, 198, 206), "..######");
    EXPECT_EQ(Row(b, 200, 203, 207), "####");     // 'A' at the line's top
    EXPECT_EQ(Row(b, 203, 268, 276), "######.."); // 'A' (66 wide) ends, glyph 4 (5 wide) follows
    EXPECT_EQ(Row(b, 300, 198, 204), "..####");

    // No '?' record: every code still finds an entry, without recursing.
    CFont& noq = Font("$/Data/Fonts/noq.fnt");
    ASSERT_TRUE(noq.IsWide());
    EXPECT_EQ(noq.FindUnicode(0x1234, nullptr), 63);
    EXPECT_EQ(noq.m_pWideMap[0x1234].glyph, 63);
}

TEST_F(Fonts, TheSharedBufferAndQueue)
{
    CFont&            f    = Font("$/Data/Fonts/t.fnt");
    CFont&            wide = Font("$/Data/Fonts/wide.fnt");
    const std::string full(2048, 'A');
    f.PrintString(0, 0, full.c_str(), 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(CFont::m_stringBufferOffset, 2048);
    f.PrintString(0, 0, "A", 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(CFont::m_entryListOffset, 1);
    CFont::Render(nullptr, 1);
    EXPECT_EQ(CFont::m_stringBufferOffset, 0);

    // Wide text: a zero byte, a pad to an even offset, the codes.
    f.PrintString(0, 0, "A", 1, 1, 0, 0, 0, 0);      // offset 1
    const char codes[] = "\xFF\x00\x4E\x01\x4E\x00"; // two codes after the 0xFF byte, then 0
    wide.PrintString(codes, CFont::CPrintParameters{});
    EXPECT_EQ(CFont::m_stringBufferOffset, 1 + 1 + 2 * 2); // no pad needed at 2
    wide.PrintString(codes, CFont::CPrintParameters{});
    EXPECT_EQ(CFont::m_stringBufferOffset, 6 + 2 + 2 * 2);
    // Narrow text for a wide font is widened and cut to 263 codes.
    const std::string longText(400, 'A');
    wide.PrintString(0, 0, longText.c_str(), 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(CFont::m_stringBufferOffset, 12 + 2 + 2 * 263);
    // Wide text for a standard font is refused with a message.
    CFont::CPrintParameters p;
    p.flags             = CFont::PRINT_WIDE;
    const u16 aligned[] = {0x4E00, 0};
    f.PrintString((const char*)aligned, p);
    EXPECT_NE(Printed().find("CFont::BufferPrint - Cannot render wide text with standard font\n"), std::string::npos);
    CFont::Render(nullptr, 1);

    // The 192nd entry grows the queue to 384 first; all stay queued.
    for (int i = 0; i < 192; i++)
        f.PrintString((f32)i, 0, "B", 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(CFont::m_entryList.size(), 384u);
    EXPECT_EQ(CFont::m_entryListOffset, 192);
    EXPECT_EQ(CFont::m_entryList[191].x, 191.0f);
    EXPECT_EQ(CFont::m_entryList[192].start, 192u);
}

TEST_F(Fonts, PrintedTextInPixels)
{
    CFont&      f = Font("$/Data/Fonts/t.fnt");
    const color white(255, 255, 255, 255);
    f.PrintString(100, 50, "AB", white, 1, 1, 0, 0, 0, 0, nullptr);
    // Mirrored: B first at x, each glyph flipped (its red row stays on top).
    CFont::CPrintParameters m;
    m.flags  = CFont::PRINT_COLOR;
    m.color1 = white;
    m.x      = 100;
    m.y      = 80;
    m.mirror = 1;
    f.PrintString("AB", m);
    // Clipped to (100, 50, 200, 80): the glyph starting right of 200 is not
    // drawn but still advances.
    f.PrintString(190, 100, "AAA", white, 1, 1, 100, 50, 200, 130, nullptr);
    // A counted print and a line break.
    f.PrintString(300, 50, "AB\nBA", white, 4, 1, 1, 0, 0, 0, 0, nullptr);
    const int b = Show();
    // Glyphs advance by their widths: A (8) then B (6).
    EXPECT_EQ(Row(b, 55, 98, 118), "..##############....");
    EXPECT_EQ(Row(b, 85, 98, 118), "..##############....");
    // Mirrored, B's red top row comes first.
    const auto green = [&](int x) { return (Pixel(b, x, 80) >> 8) & 0xFF; };
    EXPECT_LT(green(102), green(110));
    // The second A starts inside the clip and is cut at its edge; the third
    // starts beyond it.
    EXPECT_EQ(Row(b, 105, 188, 216), "..##########................");
    EXPECT_EQ(Row(b, 55, 298, 316), "..##############..");
    EXPECT_EQ(Row(b, 65, 298, 316), "..######..........");
}

TEST_F(Fonts, LevelsColoursAndAlpha)
{
    CFont& f = Font("$/Data/Fonts/t.fnt");
    // On the heap, as levels are: queued entries hold its 32-bit address.
    const std::unique_ptr<CLevel> owned(new CLevel);
    CLevel&                       level = *owned;

    level.m_AlphaFactor = 0.5f;
    CFont::CPrintParameters p;
    p.flags  = CFont::PRINT_COLOR | CFont::PRINT_SECOND_COLOR | CFont::PRINT_LEVEL;
    p.x      = 40;
    p.y      = 40;
    p.color1 = color(255, 0, 0, 255);
    p.color2 = color(0, 0, 255, 255);
    p.level  = &level;
    f.PrintString("A", p);
    f.PrintString(80, 40, "A", 1, 1, 0, 0, 0, 0);

    // Without a level only the level-less entry is drawn; the level's waits.
    ENG_BeginRenderMode();
    CFont::Render(nullptr, 0);
    ENG_EndRenderMode();
    int b = PS2FRAMEBUFF_GetOddEven();
    ENG_PageFlip();
    EXPECT_EQ(Row(b, 45, 38, 50), "............");
    EXPECT_EQ(Row(b, 45, 80, 88), "########");
    EXPECT_EQ(CFont::m_entryList[0].pending, 1);
    b             = Show(&level);
    const u32 top = Pixel(b, 42, 40), bottom = Pixel(b, 42, 49);
    // The top vertices carry the colour, the bottom ones the second colour.
    EXPECT_GT(top & 0xFF, (top >> 16) & 0xFF);
    EXPECT_GT((bottom >> 16) & 0xFF, bottom & 0xFF);
    EXPECT_LT(top & 0xFF, 0xC0u); // half alpha over black
}

TEST_F(Fonts, FontLists)
{
    WriteFile(m_Dir / "data/fonts/index.txt",
              std::vector<unsigned char>{'"', '$', '/', 'D', 'a', 't',  'a', '/', 'F', 'o', 'n', 't', 's', '/', 't',
                                         '.', 'f', 'n', 't', '"', '\n', 'n', 'o', 'n', 'e', '.', 'f', 'n', 't', '\n'});
    CFonts fonts;
    EXPECT_EQ(fonts.Add("$/Data/Fonts/wide.fnt", 3), 3);
    EXPECT_EQ(fonts.m_Fonts.size(), 4u);
    EXPECT_EQ(fonts.Font(1), nullptr);
    EXPECT_EQ(fonts.FindFontId("$\\DATA\\fonts\\wide.fnt", 0), 3);
    EXPECT_EQ(fonts.FindFontId("other", 7), 7);
    fonts.AddListedFonts("$/Data/Fonts/index.txt");
    EXPECT_EQ(fonts.m_Fonts.size(), 5u);
    EXPECT_EQ(fonts.FindFontId("$/Data/Fonts/t.fnt", 0), 4);
    EXPECT_NE(Printed().find("Unable to load font: none.fnt"), std::string::npos);
    EXPECT_EQ(fonts.Add("$/Data/Fonts/t.fnt", 1), 4); // already listed
    EXPECT_EQ(fonts.Add("", 1), 0);
    fonts.AddListedFonts("$/missing.txt");
    EXPECT_NE(Printed().find("Unable to load text fonts from '$/missing.txt'"), std::string::npos);
    fonts.UnloadAll();
    EXPECT_TRUE(fonts.m_Fonts.empty());
}
