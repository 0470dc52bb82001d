// The engine's debug font: proportional text from a 256 x 256 8-bit texture
// and a glyph table built into the program, one textured sprite per
// character straight into the display list. The performance overlay and the
// debug text screen draw with it.
#pragma once

#include "base/x_bitmap.h"
#include "base/x_math.h"
#include "base/x_types.h"

// Flags of the render functions.
enum
{
    FONT_RIGHT_ALIGN     = 0x1, // each line ends at x
    FONT_CENTER          = 0x2, // each line is centred on x
    FONT_CENTER_VERTICAL = 0x4, // the text is centred on y
};

struct char_header; // the 48-byte packet header of a pass of characters

class font : public x_bitmap
{
public:
    // One glyph record of the built-in data (24 bytes).
    struct glyph
    {
        f32 u0, v0, u1, v1; // the glyph's rectangle, fractions of the texture
        s16 left;           // pixels
        s16 width;
        s16 advance;
        s16 unused;
    };
    static_assert(sizeof(glyph) == 24, "stored layout");

    enum
    {
        GLYPH_VERSION = 4,
    };

    font();
    ~font();
    void Destroy();

    s32  Create(u8* texels, u32* glyphData);
    void ReadGlyphData(u32* glyphData);
    void GetTextExtent(const char* text, f32* width, f32* height) const;
    void BeginRender();
    void EndRender();
    void Print(const char* text, s32 x, s32 y, color c, u32 flags);
    void PrintScale(const char* text, s32 x, s32 y, color c, f32 sx, f32 sy, u32 flags);
    void RenderText(const char* text, s32 x, s32 y, color c, u32 flags, f32 sx, f32 sy);

    s32    m_LineHeight    = 36;
    s32    m_TextureWidth  = 64;
    s32    m_TextureHeight = 64;
    u16    m_FirstChar     = 0;
    u16    m_LastChar      = 0;
    s32    m_GlyphCount    = 0;
    glyph* m_pGlyphs       = nullptr;

    // Render-pass state: the reserved header and the characters since.
    u8* m_pHeader = nullptr;
    s32 m_Count   = 0;
};

void BuildCharHeader(char_header* header, s32 count);

extern font* debugFont;
extern color DefaultFontColor;

s32  FONT_InitModule();
void FONT_KillModule();
void FONT_GetTextExtent(const char* text, f32* width, f32* height);
void FONT_BeginRender();
void FONT_EndRender();
void FONT_RenderText(s32 x, s32 y, const char* text, s32 large);
void FONT_RenderColorText(s32 x, s32 y, const char* text, s32 large, color c);
void FONT_RenderColorScaleText(s32 x, s32 y, const char* text, s32 large, color c, f32 sx, f32 sy, u32 flags);

// The built-in glyphs as this project draws them: 5 x 8 pixels, eight rows
// of '#' (ink) and '.' separated by spaces, baseline under row 7; null for
// codes outside 32 to 126.
const char* FONT_GlyphArt(s32 code);
