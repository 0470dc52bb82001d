// The game's bitmap fonts, loaded from chunked font files (FORM "Font": WDHT
// glyph sizes, UV texture rectangles, then a Txtr texture name, or for
// fonts of 193 glyphs and more a UNI chunk mapping 16-bit codes to glyphs
// on several texture pages). Printing queues the text in one shared buffer;
// Render draws a level's queued entries as textured 2D triangles.
//
// Narrow text is bytes; a narrow string whose first byte is 0xFF carries a
// wide string (16-bit codes) after it.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "engine/gfx/view.h"
#include "host/arena.h"

#include <vector>

class CLevel;
class Iff;

class CFont
{
public:
    enum
    {
        STRING_BUFFER_SIZE = 2048,
        ENTRY_STEP         = 192,
        CONVERSION_CODES   = 264, // narrow text widened for wide fonts, with its 0
        WIDE_GLYPH_MINIMUM = 193,
        BATCH_GLYPHS       = 64,
        GLYPH_LINE         = 65,   // 'A': its height is the line height
        GLYPH_MISSING      = 63,   // '?'
        MAX_GLYPH_SIZE     = 1024, // pixels, the largest texture page
        TEXTURE_NAME_SIZE  = 512,
        PAGE_NAME_SIZE     = 520,
    };

    // Flags of CPrintParameters.
    enum
    {
        PRINT_COLOR        = 0x01,
        PRINT_LENGTH       = 0x02,
        PRINT_SCALE        = 0x04,
        PRINT_CLIP         = 0x08,
        PRINT_VIEW         = 0x10,
        PRINT_LEVEL        = 0x20,
        PRINT_SECOND_COLOR = 0x40,
        PRINT_WIDE         = 0x80, // the text is wide without the 0xFF prefix
    };

    struct CEntry
    {
        addr32<const CFont>  font;
        f32                  x, y;
        u32                  start; // of the text in the string buffer
        color                color1, color2;
        f32                  scaleX, scaleY;
        s32                  clipTop, clipBottom, clipLeft, clipRight; // all 0: whole screen
        addr32<const CLevel> level;
        u32                  unused;
        s32                  pending;
        s32                  mirror;
    };
    static_assert(sizeof(CEntry) == 64, "one queue entry is 16 words");

    struct CPrintParameters
    {
        u32           flags = 0;
        f32           x = 0, y = 0;
        s32           length = 0;
        color         color1 = color(255, 255, 255, 255);
        f32           scaleX = 1, scaleY = 1;
        s32           clipTop = 0, clipBottom = 0, clipLeft = 0, clipRight = 0;
        const view*   pView  = nullptr;
        const CLevel* level  = nullptr;
        color         color2 = color(255, 255, 255, 255);
        u32           unused = 0;
        s32           mirror = 0;
    };

    struct CRect
    {
        f32 left, top, right, bottom;
    };
    struct CSize
    {
        f32 width, height;
    };
    struct CWideRecord
    {
        u16 code;
        u8  page;
        u8  unused;
    };
    struct CWideMapEntry
    {
        u16 glyph;
        u8  material; // low byte of the page's material id
        u8  unused;
    };

    CFont() { Initialize(); }
    explicit CFont(const char* name);
    virtual ~CFont() { Destroy(); }
    CFont(const CFont&)            = delete;
    CFont& operator=(const CFont&) = delete;

    void Initialize();
    void Destroy();
    // Loads a font file by its game data name; false when it cannot be read.
    bool Load(const char* name);
    // Reads the font from an open chunked file; without LOADTEXTURES the
    // texture names are read but no texture is loaded.
    bool Load(Iff& iff, bool loadTextures);
    void LoadUni(Iff* iff, bool loadTextures = true);
    void DestoryUni();
    u16  FindUnicode(u16 code, s32* material) const;

    // Printing (queued until Render).
    void PrintString(f32 x, f32 y, const char* text, f32 sx, f32 sy, s32 left, s32 top, s32 right, s32 bottom) const;
    void PrintString(f32 x, f32 y, const char* text, color c, f32 sx, f32 sy, s32 left, s32 top, s32 right, s32 bottom,
                     const color* second) const;
    void PrintString(f32 x, f32 y, const char* text, color c, s32 count, f32 sx, f32 sy, s32 left, s32 top, s32 right,
                     s32 bottom, const color* second) const;
    void PrintString(const view& v, f32 x, f32 y, const char* text, f32 sx, f32 sy, s32 left, s32 top, s32 right,
                     s32 bottom, const color* c1, const color* c2) const;
    void PrintString(const char* text, const CPrintParameters& p) const;

    // Measuring, in screen units before any view scaling.
    f32  Width(const char* text) const;
    f32  Width(const char* text, s32 count) const;
    f32  Width(const u16* text) const;
    f32  Width(const u16* text, s32 count) const;
    void GetSize(const char* text, f32& width, f32& height) const;
    void GetSize(const u16* text, f32& width, f32& height) const;
    void GetSize(const char* text, f32& width, f32& height, f32 sx, f32 sy) const;
    void GetSize(const u16* text, f32& width, f32& height, f32 sx, f32 sy) const;
    void GetSize(const char* text, const view& v, f32& width, f32& height) const;
    void GetSize(const char* text, const view& v, f32& width, f32& height, f32 sx, f32 sy) const;

    // Class-wide: the shared buffer and queue.
    static void Install();
    static void Remove();
    static void Render(const CLevel* level, s32 flush);
    static void BufferPrint(const CFont* font, const char* text, const CPrintParameters& p);
    static void BufferPrint(const CFont* font, const u16* text, const CPrintParameters& p);
    static s32  AsciiToUnicode(const char* text, u16* out);

    void ActualPrint(const CEntry& entry, s32 textBytes, s32& currentMaterial) const;

    bool IsWide() const { return m_pWideRecords != nullptr; }
    s32  GlyphCount() const { return m_GlyphCount; }

    u16            m_PageCount;
    CWideRecord*   m_pWideRecords;
    CWideMapEntry* m_pWideMap;
    f32            m_WideYOffset;
    x_std::string  m_Name;
    s32*           m_pPageMaterials;
    s32            m_Material;
    s32            m_GlyphCount;
    CRect*         m_pRects;
    CSize*         m_pSizes;
    color          m_Color;
    color          m_SecondColor;
    x_std::string  m_TextureName; // Txtr's or page 0's, as read
    x_std::string  m_LoadError;   // why the last load failed, empty after one that did not

    static view                m_view;
    static u8*                 m_stringBuffer;
    static s32                 m_stringBufferOffset;
    static std::vector<CEntry> m_entryList;
    static s32                 m_entryListOffset;
    static s32                 m_CurrentClipLeft, m_CurrentClipTop, m_CurrentClipRight, m_CurrentClipBottom;

private:
    // Glyph choice for drawing and measuring; -1 when the font has no glyph
    // to stand in.
    s32  DrawGlyph(s32 glyph) const;
    s32  MeasureGlyph(s32 glyph) const;
    f32  LineHeight() const;
    s32  WideGlyph(u16 code) const { return m_pWideMap ? (s32)m_pWideMap[code].glyph : (s32)GLYPH_MISSING; }
    s32  LoadTexture(const char* name) const;
    s32  PageMaterial(u8 low) const;
    void Queue(const char* text, CPrintParameters p) const;
    void GetWideSize(const void* text, f32& width, f32& height) const;
};
