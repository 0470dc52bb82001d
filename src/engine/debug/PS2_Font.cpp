/*
 * Builds a proportional debug font in memory and turns strings into textured sprites for the GS.
 * FONT_InitModule paints the character art into an 8-bit texture, writes a table of glyph
 * rectangles and advances, and has the font read that table back. Drawing is a bracketed batch:
 * BeginRender reserves a packet header, each RenderText call appends 80 bytes per character behind
 * it and raises m_Count, and EndRender fills the header in from that count. Text sent outside the
 * bracket is dropped, and nothing else may reserve display list memory inside it, because the
 * characters must follow the header without a gap.
 */
#include "engine/debug/PS2_Font.h"

#include "base/x_memory.h"
#include "base/x_printf.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "host/arena.h"

#include <cmath>
#include <cstring>

// Owned by FONT_InitModule and FONT_KillModule. It is null before the first and after the second,
// and the FONT_ drawing functions then do nothing.
font* debugFont        = nullptr;
color DefaultFontColor = color(255, 255, 255, 255);

namespace
{
// Indexed by character code minus 32. Each string holds eight rows of five columns with one
// separating space, so row r, column c is at r * 6 + c. The eighth row is used by descenders such
// as g, j and p.
const char* const s_GlyphArt[95] = {
    "..... ..... ..... ..... ..... ..... ..... .....", // space
    "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.. .....", // !
    ".#.#. .#.#. ..... ..... ..... ..... ..... .....", // "
    ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#. .....", // #
    "..#.. .#### #.#.. .###. ..#.# ####. ..#.. .....", // $
    "##..# ##..# ...#. ..#.. .#... #..## #..## .....", // %
    ".##.. #..#. #.#.. .#... #.#.# #..#. .##.# .....", // &
    "..#.. ..#.. ..... ..... ..... ..... ..... .....", // '
    "...#. ..#.. .#... .#... .#... ..#.. ...#. .....", // (
    ".#... ..#.. ...#. ...#. ...#. ..#.. .#... .....", // )
    "..... ..#.. #.#.# .###. #.#.# ..#.. ..... .....", // *
    "..... ..#.. ..#.. ##### ..#.. ..#.. ..... .....", // +
    "..... ..... ..... ..... ..... ..#.. ..#.. .#...", // ,
    "..... ..... ..... ##### ..... ..... ..... .....", // -
    "..... ..... ..... ..... ..... ..... ..#.. .....", // .
    "....# ...#. ...#. ..#.. .#... .#... #.... .....", // /
    ".###. #...# #..## #.#.# ##..# #...# .###. .....", // 0
    "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###. .....", // 1
    ".###. #...# ....# ...#. ..#.. .#... ##### .....", // 2
    "####. ....# ....# .###. ....# ....# ####. .....", // 3
    "...#. ..##. .#.#. #..#. ##### ...#. ...#. .....", // 4
    "##### #.... ####. ....# ....# #...# .###. .....", // 5
    "..##. .#... #.... ####. #...# #...# .###. .....", // 6
    "##### ....# ...#. ..#.. .#... .#... .#... .....", // 7
    ".###. #...# #...# .###. #...# #...# .###. .....", // 8
    ".###. #...# #...# .#### ....# ...#. .##.. .....", // 9
    "..... ..... ..#.. ..... ..... ..#.. ..... .....", // :
    "..... ..... ..#.. ..... ..... ..#.. ..#.. .#...", // ;
    "...#. ..#.. .#... #.... .#... ..#.. ...#. .....", // <
    "..... ..... ##### ..... ##### ..... ..... .....", // =
    ".#... ..#.. ...#. ....# ...#. ..#.. .#... .....", // >
    ".###. #...# ....# ...#. ..#.. ..... ..#.. .....", // ?
    ".###. #...# #.### #.#.# #.### #.... .###. .....", // @
    ".###. #...# #...# ##### #...# #...# #...# .....", // A
    "####. #...# #...# ####. #...# #...# ####. .....", // B
    ".###. #...# #.... #.... #.... #...# .###. .....", // C
    "###.. #..#. #...# #...# #...# #..#. ###.. .....", // D
    "##### #.... #.... ####. #.... #.... ##### .....", // E
    "##### #.... #.... ####. #.... #.... #.... .....", // F
    ".###. #...# #.... #.### #...# #...# .#### .....", // G
    "#...# #...# #...# ##### #...# #...# #...# .....", // H
    ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###. .....", // I
    "..### ...#. ...#. ...#. ...#. #..#. .##.. .....", // J
    "#...# #..#. #.#.. ##... #.#.. #..#. #...# .....", // K
    "#.... #.... #.... #.... #.... #.... ##### .....", // L
    "#...# ##.## #.#.# #.#.# #...# #...# #...# .....", // M
    "#...# #...# ##..# #.#.# #..## #...# #...# .....", // N
    ".###. #...# #...# #...# #...# #...# .###. .....", // O
    "####. #...# #...# ####. #.... #.... #.... .....", // P
    ".###. #...# #...# #...# #.#.# #..#. .##.# .....", // Q
    "####. #...# #...# ####. #.#.. #..#. #...# .....", // R
    ".#### #.... #.... .###. ....# ....# ####. .....", // S
    "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. .....", // T
    "#...# #...# #...# #...# #...# #...# .###. .....", // U
    "#...# #...# #...# #...# #...# .#.#. ..#.. .....", // V
    "#...# #...# #...# #.#.# #.#.# #.#.# .#.#. .....", // W
    "#...# #...# .#.#. ..#.. .#.#. #...# #...# .....", // X
    "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.. .....", // Y
    "##### ....# ...#. ..#.. .#... #.... ##### .....", // Z
    ".###. .#... .#... .#... .#... .#... .###. .....", // [
    "#.... .#... .#... ..#.. ...#. ...#. ....# .....", // backslash
    ".###. ...#. ...#. ...#. ...#. ...#. .###. .....", // ]
    "..#.. .#.#. #...# ..... ..... ..... ..... .....", // ^
    "..... ..... ..... ..... ..... ..... ##### .....", // _
    ".#... ..#.. ..... ..... ..... ..... ..... .....", // `
    "..... ..... .###. ....# .#### #...# .#### .....", // a
    "#.... #.... #.##. ##..# #...# #...# ####. .....", // b
    "..... ..... .###. #.... #.... #...# .###. .....", // c
    "....# ....# .##.# #..## #...# #...# .#### .....", // d
    "..... ..... .###. #...# ##### #.... .###. .....", // e
    "..##. .#..# .#... ###.. .#... .#... .#... .....", // f
    "..... ..... .#### #...# #...# .#### ....# .###.", // g
    "#.... #.... #.##. ##..# #...# #...# #...# .....", // h
    "..#.. ..... .##.. ..#.. ..#.. ..#.. .###. .....", // i
    "...#. ..... ..##. ...#. ...#. ...#. #..#. .##..", // j
    "#.... #.... #..#. #.#.. ##... #.#.. #..#. .....", // k
    ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###. .....", // l
    "..... ..... ##.#. #.#.# #.#.# #...# #...# .....", // m
    "..... ..... #.##. ##..# #...# #...# #...# .....", // n
    "..... ..... .###. #...# #...# #...# .###. .....", // o
    "..... ..... ####. #...# #...# ####. #.... #....", // p
    "..... ..... .##.# #..## #...# .#### ....# ....#", // q
    "..... ..... #.##. ##..# #.... #.... #.... .....", // r
    "..... ..... .###. #.... .###. ....# ####. .....", // s
    ".#... .#... ###.. .#... .#... .#..# ..##. .....", // t
    "..... ..... #...# #...# #...# #..## .##.# .....", // u
    "..... ..... #...# #...# #...# .#.#. ..#.. .....", // v
    "..... ..... #...# #...# #.#.# #.#.# .#.#. .....", // w
    "..... ..... #...# .#.#. ..#.. .#.#. #...# .....", // x
    "..... ..... #...# #...# #...# .#### ....# .###.", // y
    "..... ..... ##### ...#. ..#.. .#... ##### .....", // z
    "...## ..#.. ..#.. .#... ..#.. ..#.. ...## .....", // {
    "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. .....", // |
    "##... ..#.. ..#.. ...#. ..#.. ..#.. ##... .....", // }
    "..... ..... .#... #.#.# ...#. ..... ..... .....", // ~
};

// Built-in layout: glyph art doubled to 10 x 16 pixels in cells of 12 x 20
// (21 to a row, from (1, 1)), one 19-pixel line. A sprite covers one pixel more than the
// glyph's width and the line's height, so the rectangles take in one blank
// texel more each way and map texels to pixels one to one; they start half a
// texel early so that bilinear filtering samples texel centres.
constexpr f32 kTexels = 256.0f;
enum
{
    kTexSize    = 256,
    kFirst      = 32,
    kLast       = 224,
    // Counted from kFirst, so the table has entries for codes 32 to 255. Codes above 126 have no
    // art and get zero width and advance.
    kCount      = 224,
    kLine       = 19,
    kCellWidth  = 12,
    kCellHeight = 20,
    kPerRow     = 21,
    kFontScale  = 2,
    kArtWidth   = 5,
    kArtHeight  = 8,
    kSpace      = 6, // advance of a blank glyph
};

// The character GIF tag: sprites, textured, blended, UV; RGBAQ UV XYZ2 UV XYZ2.
sceGifTag s_GIFTAG_Chars;

// In the engine's memory: the texels and palette go out by DMA.
u8 (&s_Texels)[kTexSize * kTexSize] = HOST_ArenaStatic<u8[kTexSize * kTexSize]>();
u32 (&s_Palette)[256]               = HOST_ArenaStatic<u32[256]>();
// Seven header words, then six words (24 bytes) per glyph. ReadGlyphData copies the glyphs as one
// packed array, so this stride has to equal sizeof(glyph).
u32 (&s_GlyphData)[7 + kCount * 6]  = HOST_ArenaStatic<u32[7 + kCount * 6]>();

// Draws the art into the texels and writes the glyph data in its stored
// form (version 4), as the program carries them.
void BuildBuiltInFont()
{
    // The name is a reference to an array, so sizeof gives the full 65,536 bytes and not the size
    // of a pointer.
    std::memset(s_Texels, 0, sizeof(s_Texels));
    u32* d = s_GlyphData;
    d[0]   = font::GLYPH_VERSION;
    d[1]   = kLine;
    d[2]   = kTexSize;
    d[3]   = kTexSize;
    // ReadGlyphData does not read this word.
    d[4]   = 32;
    // ReadGlyphData takes these as bytes 20 and 21, which relies on little-endian order: 32 lands
    // in byte 20 and 224 in byte 21.
    d[5]   = kFirst | kLast << 8;
    d[6]   = kCount;
    for (s32 i = 0; i < kCount; i++)
    {
        // Art starts one row below the top of its cell's line, leaving the blank row that the
        // sprite's extra texel takes in. For 'A', i is 33, which is column 12 of row 1, so cx =
        // 145 and cy = 22.
        const s32   cx = (i % kPerRow) * kCellWidth + 1, cy = (i / kPerRow) * kCellHeight + 2;
        const char* a  = FONT_GlyphArt(kFirst + i);
        // lo and hi close in on the columns that hold ink, which makes the font proportional. They
        // start crossed, so a glyph without ink still has hi < lo after the loops.
        s32         lo = kArtWidth, hi = -1;
        for (s32 r = 0; a && r < kArtHeight; r++)
            for (s32 c = 0; c < kArtWidth; c++)
                if (a[r * (kArtWidth + 1) + c] == '#')
                {
                    lo = c < lo ? c : lo;
                    hi = c > hi ? c : hi;
                    // k runs over a 2 x 2 block, k / 2 giving the row and k % 2 the column, so one
                    // '#' sets four texels.
                    for (s32 k = 0; k < kFontScale * kFontScale; k++)
                        s_Texels[(cy + r * kFontScale + k / kFontScale) * kTexSize + cx + c * kFontScale +
                                 k % kFontScale] = 255;
                }
        font::glyph g = {};
        if (hi >= lo)
        {
            // For 'A', lo = 0 and hi = 4 give u from 144.5 to 155.5 texels, a width of 10 and an
            // advance of 12. For '!', only column 2 has ink, so the width is 2 and the advance 4.
            g.u0      = (cx + lo * kFontScale - 0.5f) / kTexels;
            g.u1      = (cx + (hi + 1) * kFontScale + 0.5f) / kTexels;
            g.width   = (s16)((hi - lo + 1) * kFontScale);
            g.advance = (s16)(g.width + kFontScale);
        }
        else
        {
            // RenderText emits a sprite for blank glyphs too. With equal u on both sides it
            // samples only empty texels, so a space moves the pen by 6 and shows nothing.
            g.u0 = g.u1 = (f32)cx / kTexels;
            g.advance   = a ? kSpace : 0;
        }
        // The span is the same for each glyph in a row of cells and is 20 texels high: for 'A',
        // from 20.5 to 40.5. The art of the next row of cells begins at 42, so it does not bleed
        // in.
        g.v0 = (cy - 1.5f) / kTexels;
        g.v1 = (cy - 0.5f + (f32)kLine) / kTexels;
        std::memcpy(d + 7 + i * 6, &g, sizeof(g));
    }
    // Entry i is (i, i, i, i), stored in the GS's block order.
    x_bitmap pal;
    // A temporary 16 x 16 bitmap laid over the font's own storage, there only so that x_bitmap's
    // palette code can write s_Palette. The entries stay in s_Palette for the font to use.
    pal.SetupBitmap(x_bitmap::FMT_P8_ABGR_8888, 16, 16, 16, 16, 0, 256, s_Texels, 0, 1024, s_Palette, 256, 0);
    pal.m_Flags |= XBMP_CLUT_SWIZZLED;
    x_bitmap::SetPixelFormat(pal, pal, 0, 0, 0);
    // Texel 255 thus becomes opaque white and texel 0 transparent black, which leaves the tint to
    // the vertex colour.
    for (s32 i = 0; i < 256; i++)
        x_bitmap::SetClutColor(i, color((u8)i, (u8)i, (u8)i, (u8)i));
    pal.Reset();
}

// Returns null for a code outside the font's range or past its table. After Destroy the count is
// 0, so each code gives null. Callers cast to u8 first, since a signed char above 127 would
// otherwise be negative.
const font::glyph* Glyph(const font& f, u8 ch)
{
    return ch >= f.m_FirstChar && ch <= f.m_LastChar && ch - f.m_FirstChar < f.m_GlyphCount
               ? &f.m_pGlyphs[ch - f.m_FirstChar]
               : nullptr;
}

// Width of the line starting at TEXT (up to '\n' or the end), unscaled.
f32 LineWidth(const font& f, const char* text)
{
    // Characters without a glyph add nothing, just as RenderText skips them without moving the
    // pen.
    f32 w = 0;
    for (; *text && *text != '\n'; ++text)
        if (const font::glyph* g = Glyph(f, (u8)*text))
            w += g->left + g->advance;
    return w;
}
} // namespace

const char* FONT_GlyphArt(s32 code) { return code >= 32 && code <= 126 ? s_GlyphArt[code - 32] : nullptr; }

// Three quadwords: the DMA tag, the VIF codes and the GIF tag. The characters' register data
// follows directly.
struct char_header
{
    u32       words[8];
    sceGifTag tag;
};
static_assert(sizeof(char_header) == 48, "packet header");

font::font() {}

font::~font() { Destroy(); }

void font::Destroy()
{
    // Unregistering comes before Reset, while the bitmap still describes what was registered.
    if (m_pData)
        VRAM_UnRegister(*this);
    Reset();
    delete[] m_pGlyphs;
    m_pGlyphs    = nullptr;
    m_GlyphCount = 0;
    m_FirstChar = m_LastChar = 0;
}

// The palette is the shared s_Palette whatever texels are passed in. The GIF tag is set here with
// a loop count of 0, which BuildCharHeader replaces for each batch, so a font must have been
// created before anything is drawn.
s32 font::Create(u8* texels, u32* glyphData)
{
    SetupBitmap(FMT_P8_ABGR_8888, kTexSize, kTexSize, kTexSize, kTexSize, 0, kTexSize * kTexSize, texels, 0, 1024,
                s_Palette, 256, 0);
    m_Flags |= XBMP_CLUT_SWIZZLED;
    VRAM_Register(*this);
    s_GIFTAG_Chars.tag  = PS2_GifTagLow(0, true, GIF_FLG_PACKED, 5, true, 0x156);
    s_GIFTAG_Chars.regs = 0x53531; // RGBAQ, UV, XYZ2, UV, XYZ2
    ReadGlyphData(glyphData);
    return 1;
}

// Copies the glyphs, so the source need not outlive the call, and frees an earlier table first. On
// a version mismatch the line height and texture size have already been taken over, while the
// character range and glyph table stay as they were.
void font::ReadGlyphData(u32* data)
{
    m_LineHeight    = (s32)data[1];
    m_TextureWidth  = (s32)data[2];
    m_TextureHeight = (s32)data[3];
    if (data[0] != GLYPH_VERSION)
    {
        x_printf("Font: Incorrect version number on font glyph data!\n");
        return;
    }
    const u8* bytes = (const u8*)data;
    m_FirstChar     = bytes[20];
    // The last code, inclusive.
    m_LastChar      = bytes[21];
    m_GlyphCount    = (s32)data[6];
    delete[] m_pGlyphs;
    m_pGlyphs = new glyph[m_GlyphCount > 0 ? m_GlyphCount : 0];
    if (m_GlyphCount > 0)
        std::memcpy((void*)m_pGlyphs, bytes + 28, (size_t)m_GlyphCount * sizeof(glyph));
}

// Width is that of the widest line. Height counts lines up to the last one holding a glyph, so
// trailing newlines add nothing but blank lines in between do: with a line height of 19, "A\n\n"
// is 20 high and "A\n\nB" is 60. A space counts as a glyph. Null or empty text gives 0 for both,
// and either output pointer may be null.
void font::GetTextExtent(const char* text, f32* width, f32* height) const
{
    f32 w     = 0;
    s32 lines = 0, line = 1;
    // The loop body consumes one line and its newline. LineWidth stops at the newline, so each
    // pass measures just the line at p.
    for (const char* p = text; p && *p;)
    {
        const f32 lw = LineWidth(*this, p);
        w            = lw > w ? lw : w;
        for (; *p && *p != '\n'; ++p)
            if (Glyph(*this, (u8)*p))
                lines = line;
        if (*p == '\n')
        {
            ++p;
            ++line;
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = (f32)((m_LineHeight + 1) * lines);
}

void font::BeginRender()
{
    // Activated before the header is reserved, so that anything this adds to the display list
    // comes ahead of the text packet and not inside it.
    VRAM_Activate(*this);
    m_Count   = 0;
    // Only the space is taken here. The sizes in the header depend on the number of characters,
    // which is known in EndRender.
    m_pHeader = DList.Reserve(sizeof(char_header));
}

// Sizes are in quadwords, five per character. The DMA count adds the VIF and GIF tag quadwords,
// the DIRECT count only the GIF tag: three characters give 17, 16 and a loop count of 3. The DMA
// count has 16 bits, so a batch must stay within 13,106 characters or it wraps. A count of 0 gives
// a well-formed packet that draws nothing.
void BuildCharHeader(char_header* header, s32 count)
{
    u32* w = header->words;
    w[0]   = (u32)((5 * count + 2) & 0xFFFF) | (u32)DMA_TAG_CNT << 24;
    w[1]   = 0;
    DList.ChainTag((_sceDmaTag*)header);
    w[2] = w[3] = 0;
    // The NOPs push DIRECT into the last word of its quadword, so its data starts on the 16-byte
    // boundary that DIRECT requires.
    w[4] = w[5] = w[6] = VIF_NOP;
    w[7]               = VIF_DIRECT | (u32)((5 * count + 1) & 0xFFFF);
    // The low 15 bits of a GIF tag are the loop count. The mask keeps the end-of-packet bit just
    // above them and the rest of the template.
    header->tag.tag    = (s_GIFTAG_Chars.tag & ~0x7FFFull) | (u64)(count & 0x7FFF);
    header->tag.regs   = s_GIFTAG_Chars.regs;
}

void font::EndRender()
{
    if (!m_pHeader)
        return;
    BuildCharHeader((char_header*)m_pHeader, m_Count);
    // Closes the batch: text printed after this is dropped, and a second EndRender returns early.
    m_pHeader = nullptr;
}

void font::Print(const char* text, s32 x, s32 y, color c, u32 flags) { RenderText(text, x, y, c, flags, 1, 1); }

void font::PrintScale(const char* text, s32 x, s32 y, color c, f32 sx, f32 sy, u32 flags)
{
    RenderText(text, x, y, c, flags, sx, sy);
}

void font::RenderText(const char* text, s32 x, s32 y, color c, u32 flags, f32 sx, f32 sy)
{
    if (!text || !m_pHeader)
        return;
    f32 Y = (f32)y;
    // Centres the whole block, not each line, on y. One line is 20 high, so y = 100 starts it at
    // 90. Rounding down keeps the text on whole pixels.
    if (flags & FONT_CENTER_VERTICAL)
    {
        f32 h;
        GetTextExtent(text, nullptr, &h);
        Y = std::floor(y - h / 2);
    }
    // In GS texture modulation 128 stands for 1.0, so the 0 to 255 range is halved and 255 becomes
    // 127, close to the texture's full value.
    const u32 r = c.r / 2u, g = c.g / 2u, b = c.b / 2u, a = c.a / 2u;
    f32       X         = (f32)x;
    bool      lineStart = true;
    for (const char* p = text; *p; ++p)
    {
        // Alignment is worked out anew for each line, because centring and right alignment depend
        // on that line's own width. FONT_CENTER wins if both flags are set.
        if (lineStart)
        {
            lineStart = false;
            if (flags & FONT_CENTER)
                X = std::floor(x - LineWidth(*this, p) / 2);
            else if (flags & FONT_RIGHT_ALIGN)
                X = std::floor(x - LineWidth(*this, p));
            else
                X = (f32)x;
        }
        if (*p == '\n')
        {
            X = (f32)x;
            Y += m_LineHeight * sy;
            lineStart = true;
            continue;
        }
        const glyph* gl = Glyph(*this, (u8)*p);
        if (!gl)
            continue;
        // The sprite is one pixel wider and taller than the scaled glyph, matching the extra texel
        // in its rectangle. At scale 1 an 'A' with left = 100 runs from 99.5 to 110.5, 11 pixels
        // for 11 texels.
        const f32 left = X + gl->left, right = left - 0.5f + 1 + gl->width * sx;
        const f32 top = Y - 0.5f, bottom = top + 1 + m_LineHeight * sy;
        X      = left + gl->advance * sx;
        // Five quadwords in the order the GIF tag names them: colour, then UV and position for the
        // top left corner, then UV and position for the bottom right.
        u32* q = (u32*)DList.Reserve(80);
        q[0]   = r;
        q[1]   = g;
        q[2]   = b;
        q[3]   = a;
        // UV is fixed point with four fraction bits, and the half texel is kept: 144.5 becomes
        // 2312.
        q[4]   = (u32)(s32)(16 * gl->u0 * m_TextureWidth);
        q[5]   = (u32)(s32)(16 * gl->v0 * m_TextureHeight);
        q[6] = q[7] = 0;
        // The cast comes before the multiplication, so positions drop to whole pixels before
        // conversion to sixteenths. With left = 100, 1827.5 becomes 1827 and the right edge of an
        // 'A' 1838, still 11 pixels apart.
        q[8]        = (u32)((s32)(1728 + left - 0.5f) * 16);
        q[9]        = (u32)((s32)(1824 + top) * 16);
        q[10]       = 0x800000;
        q[11]       = 0;
        q[12]       = (u32)(s32)(16 * gl->u1 * m_TextureWidth);
        q[13]       = (u32)(s32)(16 * gl->v1 * m_TextureHeight);
        q[14] = q[15] = 0;
        q[16]         = (u32)((s32)(1728 + right) * 16);
        q[17]         = (u32)((s32)(1824 + bottom) * 16);
        q[18]         = 0x800000;
        q[19]         = 0;
        ++m_Count;
    }
}

// The texels and glyph table must be built before Create, which reads the table at once.
s32 FONT_InitModule()
{
    BuildBuiltInFont();
    debugFont = new font;
    return debugFont->Create(s_Texels, s_GlyphData);
}

void FONT_KillModule()
{
    delete debugFont;
    debugFont = nullptr;
}

// Without a font the outputs are left untouched, so a caller that may run before FONT_InitModule
// has to set them itself.
void FONT_GetTextExtent(const char* text, f32* width, f32* height)
{
    if (debugFont)
        debugFont->GetTextExtent(text, width, height);
}

void FONT_BeginRender()
{
    if (debugFont)
        debugFont->BeginRender();
}

void FONT_EndRender()
{
    if (debugFont)
        debugFont->EndRender();
}

void FONT_RenderText(s32 x, s32 y, const char* text, s32 large)
{
    FONT_RenderColorText(x, y, text, large, DefaultFontColor);
}

void FONT_RenderColorText(s32 x, s32 y, const char* text, s32 large, color c)
{
    if (!debugFont)
        return;
    if (large)
        debugFont->PrintScale(text, x, y, c, 2, 2, 0);
    else
        debugFont->Print(text, x, y, c, 0);
}

// large doubles the given scales and does not replace them, so sx = 1.5 with large set draws at 3.
void FONT_RenderColorScaleText(s32 x, s32 y, const char* text, s32 large, color c, f32 sx, f32 sy, u32 flags)
{
    if (debugFont)
        debugFont->PrintScale(text, x, y, c, large ? sx * 2 : sx, large ? sy * 2 : sy, flags);
}
