/*
 * Turns a sheet image and a list of glyph rectangles into two byte arrays, a chunked font and its
 * stored texture, and can list a loaded font as text. The rectangles come from a parsed text list
 * or from drawing the built-in glyph art at a chosen scale; a short description runs the drawing
 * and the building in one go. A glyph's code is its index in the font's tables, so sizes and
 * texture coordinates must stay in step. The functions share no state and report failure by
 * returning false with a message in the error string.
 */
#include "lib/FontWriter.h"

#include "base/Iff.h"
#include "data/text/Font.h"
#include "engine/debug/PS2_Font.h"
#include "lib/IffWriter.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
// Appends the object's bytes as they lie in memory, so T must be a plain value without pointers,
// and the output takes the host's byte order.
template <typename T> void FontPut(std::vector<u8>& out, const T& v)
{
    const u8* p = (const u8*)&v;
    out.insert(out.end(), p, p + sizeof(T));
}

TOOLS_IffNode FontChunk(const char* tag, std::vector<u8> data)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.data = std::move(data);
    return n;
}
} // namespace

// Appends to the output without clearing it, so glyphs from lines before a bad one remain there
// when this returns false.
bool TOOLS_ParseGlyphList(const std::string& text, std::vector<TOOLS_FontGlyph>& out, std::string& error)
{
    std::istringstream in(text);
    std::string        line;
    for (int n = 1; std::getline(in, line); n++)
    {
        // A '#' starts a comment unless it stands between single quotes, which lets '#' itself be
        // named as a glyph. Only the first '#' is examined.
        const size_t hash = line.find('#');
        if (hash != std::string::npos &&
            !(hash > 0 && line[hash - 1] == '\'' && hash + 1 < line.size() && line[hash + 1] == '\''))
            line.resize(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        TOOLS_FontGlyph g{};
        char            quoted = 0;
        int             used   = 0;
        // The quoted form is tried first: 'A' 0 0 5 8 gives code 65. A plain number fails at the
        // quote mark and falls through to the numeric form. The %n conversion does not count
        // towards the 5.
        if (std::sscanf(line.c_str(), " '%c' %d %d %d %d %n", &quoted, &g.x, &g.y, &g.w, &g.h, &used) == 5)
            g.code = (unsigned char)quoted;
        else if (std::sscanf(line.c_str(), " %d %d %d %d %d %n", &g.code, &g.x, &g.y, &g.w, &g.h, &used) != 5)
        {
            error = "line " + std::to_string(n) + ": expected CODE X Y W H";
            return false;
        }
        if (g.code < 0 || g.code >= CFont::WIDE_GLYPH_MINIMUM - 1 || g.w < 0 || g.h < 0 || g.x < 0 || g.y < 0)
        {
            error = "line " + std::to_string(n) + ": code from 0 to 191 and a rectangle inside the sheet";
            return false;
        }
        out.push_back(g);
    }
    return true;
}

// Writes codes as numbers, so a space, a quote or '#' needs no quoting, and TOOLS_ParseGlyphList
// can read the text back, skipping the heading as a comment.
std::string TOOLS_GlyphListText(const std::vector<TOOLS_FontGlyph>& glyphs)
{
    std::string out = "# code x y w h\n";
    for (const TOOLS_FontGlyph& g : glyphs)
        out += std::to_string(g.code) + " " + std::to_string(g.x) + " " + std::to_string(g.y) + " " +
               std::to_string(g.w) + " " + std::to_string(g.h) + "\n";
    return out;
}

// Expects non-negative codes and rectangles, which TOOLS_ParseGlyphList enforces; here only the
// right and bottom edges are checked against the sheet.
bool TOOLS_BuildFont(const ImagePixels& sheet, const std::vector<TOOLS_FontGlyph>& glyphs,
                     const std::string& textureName, std::vector<unsigned char>& font,
                     std::vector<unsigned char>& texture, std::string& error)
{
    if (glyphs.empty() || sheet.width <= 0 || sheet.height <= 0)
    {
        error = "no glyphs or an empty sheet";
        return false;
    }
    // The comparison is strict because a terminating zero is added to the name in its chunk.
    if (textureName.size() >= CFont::TEXTURE_NAME_SIZE)
    {
        error = "texture name longer than 511 characters";
        return false;
    }
    int count = 0;
    for (const TOOLS_FontGlyph& g : glyphs)
    {
        if (g.x + g.w > sheet.width || g.y + g.h > sheet.height)
        {
            error = "glyph " + std::to_string(g.code) + " leaves the sheet";
            return false;
        }
        // The tables run from code 0 to the highest code used: the built-in glyphs 32 to 126 need
        // 127 entries.
        count = g.code + 1 > count ? g.code + 1 : count;
    }
    // Codes without a glyph keep a zero size, which TOOLS_DumpFont takes as absent. If a code
    // occurs twice, the later glyph wins.
    std::vector<CFont::CSize> sizes((size_t)count, CFont::CSize{0, 0});
    std::vector<CFont::CRect> rects((size_t)count, CFont::CRect{0, 0, 0, 0});
    for (const TOOLS_FontGlyph& g : glyphs)
    {
        sizes[(size_t)g.code] = CFont::CSize{(f32)g.w, (f32)g.h};
        // Edges are stored as fractions of the sheet: x 8 and width 7 on a 256-pixel sheet give
        // 0.03125 to 0.05859. The f32 cast prevents integer division, which would give 0.
        rects[(size_t)g.code] = CFont::CRect{(f32)g.x / sheet.width, (f32)g.y / sheet.height,
                                             (f32)(g.x + g.w) / sheet.width, (f32)(g.y + g.h) / sheet.height};
    }
    TOOLS_IffFile file;
    TOOLS_IffNode form;
    form.tag  = "Font";
    form.form = true;
    std::vector<u8> wdht, uv, txtr(textureName.begin(), textureName.end());
    for (const CFont::CSize& s : sizes)
        FontPut(wdht, s);
    for (const CFont::CRect& r : rects)
        FontPut(uv, r);
    txtr.push_back(0);
    form.children.push_back(FontChunk("WDHT", wdht));
    form.children.push_back(FontChunk("UV", uv));
    form.children.push_back(FontChunk("Txtr", txtr));
    file.roots.push_back(form);
    TOOLS_WriteIff(file, font);

    ImageOptions options;
    options.format = x_bitmap::FMT_32_ABGR_8888;
    // The font bytes are already filled at this point, so a false result here does not mean that
    // the font output is empty.
    return IMG_BuildStored(sheet, options, texture, error);
}

bool TOOLS_DrawGlyphSheet(int scale, ImagePixels& sheet, std::vector<TOOLS_FontGlyph>& glyphs, std::string& error)
{
    // The limit keeps all 95 glyphs on the sheet. Scale 3 gives 14 cells a row and 7 rows of 27
    // pixels, 189 in all; scale 4 would give 11 a row and 9 rows of 35, 315 against 256.
    if (scale < 1 || scale > 3)
    {
        error = "scale from 1 to 3";
        return false;
    }
    // A cell holds the 5 by 8 art at scale, a one-pixel outline on each side and one spare pixel
    // that separates neighbours.
    const int size = 256, cellW = 5 * scale + 3, cellH = 8 * scale + 3, perRow = size / cellW;
    sheet.width  = size;
    sheet.height = size;
    sheet.pixels.assign((size_t)size * size, color(0, 0, 0, 0));
    glyphs.clear();
    for (int code = 32; code <= 126; code++)
    {
        const int   i = code - 32, cx = (i % perRow) * cellW, cy = (i / perRow) * cellH;
        const char* a   = FONT_GlyphArt(code);
        auto        ink = [&](int x, int y) // art pixel at sheet pixel (x, y) of the cell's inside
        {
            // The outline test asks for pixels just outside the art. Without this guard -1 / scale
            // would round to 0 at scales above 1 and repeat the edge pixel.
            if (x < 0 || y < 0 || x >= 5 * scale || y >= 8 * scale)
                return false;
            // Art rows are 6 characters apart, of which the first 5 are pixels.
            return a[(y / scale) * 6 + x / scale] == '#';
        };
        // Finds the rightmost inked column, so narrow glyphs get narrower rectangles. Empty
        // columns on the left are kept.
        int width = 0;
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 5; c++)
                if (a[r * 6 + c] == '#')
                    width = c + 1 > width ? c + 1 : width;
        // Glyph rectangles take the outline in; blanks advance by half a cell.
        const int w = width ? width * scale + 2 : 3 * scale;
        for (int y = 0; y < 8 * scale + 2; y++)
            for (int x = 0; x < w; x++)
            {
                // Shifts the art by one pixel right and down, leaving room for the outline at the
                // top and left.
                const int ax = x - 1, ay = y - 1;
                color&    px = sheet.pixels[(size_t)(cy + y) * size + cx + x];
                if (ink(ax, ay))
                    px = color(255, 255, 255, 255);
                else
                    for (int d = 0; d < 9; d++)
                        if (ink(ax + d % 3 - 1, ay + d / 3 - 1))
                            px = color(0, 0, 0, 255);
            }
        glyphs.push_back(TOOLS_FontGlyph{code, cx, cy, w, 8 * scale + 2});
    }
    return true;
}

// Lines may come in any order, and a repeated setting replaces the earlier one. Drawing and
// building start only when both settings are present.
bool TOOLS_BuildFontFromDescription(const std::string& text, std::vector<unsigned char>& font,
                                    std::vector<unsigned char>& texture, std::string& textureName, std::string& error)
{
    std::istringstream in(text);
    std::string        line;
    int                scale = 0;
    textureName.clear();
    for (int n = 1; std::getline(in, line); n++)
    {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string        word, value;
        if (!(words >> word))
            continue;
        // Only the form of the line is judged here; a scale out of range, such as 7, is refused
        // later by TOOLS_DrawGlyphSheet.
        if (word == "sheet" && words >> value && value == "builtin" && words >> scale)
            continue;
        if (word == "texture" && words >> textureName)
            continue;
        error = "line " + std::to_string(n) + ": expected 'sheet builtin SCALE' or 'texture NAME'";
        return false;
    }
    // Scale 0 doubles as the mark for a missing sheet line, so an explicit 0 ends here too.
    if (!scale || textureName.empty())
    {
        error = "a font description needs 'sheet builtin SCALE' and 'texture NAME'";
        return false;
    }
    ImagePixels                  sheet;
    std::vector<TOOLS_FontGlyph> glyphs;
    return TOOLS_DrawGlyphSheet(scale, sheet, glyphs, error) &&
           TOOLS_BuildFont(sheet, glyphs, textureName, font, texture, error);
}

bool TOOLS_DumpFont(const std::vector<unsigned char>& file, std::string& out, std::string& error)
{
    Iff iff;
    if (!iff.open("font", file.data(), (int)file.size()))
    {
        error = "not a chunked file";
        return false;
    }
    CFont font;
    if (!font.Load(iff, false))
    {
        error = font.m_LoadError.c_str();
        return false;
    }
    char line[160];
    std::snprintf(line, sizeof(line), "glyphs %d%s, texture \"%s\"\n", font.GlyphCount(),
                  font.IsWide() ? " (wide)" : "", font.m_TextureName.c_str());
    out = line;
    for (int i = 0; i < font.GlyphCount(); i++)
    {
        const CFont::CSize& s = font.m_pSizes[i];
        const CFont::CRect& r = font.m_pRects[i];
        if (s.width == 0 && s.height == 0)
            continue;
        std::snprintf(line, sizeof(line), "%3d %c  %5.1f x %5.1f  uv %.4f %.4f %.4f %.4f\n", i,
                      i >= 32 && i < 127 ? i : ' ', s.width, s.height, r.left, r.top, r.right, r.bottom);
        out += line;
    }
    return true;
}
