// Font files (FORM "Font" with WDHT, UV and Txtr chunks) and their textures
// from a glyph sheet picture and a glyph list; the glyph sheet of the
// engine's built-in glyph art; and a dump through the engine's reader.
//
// Glyph list, one glyph a line ('#' starts a comment): CODE X Y W H, the
// character code (a number, or a character in single quotes) and its
// rectangle in the sheet in pixels.
#pragma once

#include "lib/ImageWriter.h"

#include <string>
#include <vector>

struct TOOLS_FontGlyph
{
    int code;
    int x, y, w, h;
};

bool        TOOLS_ParseGlyphList(const std::string& text, std::vector<TOOLS_FontGlyph>& out, std::string& error);
std::string TOOLS_GlyphListText(const std::vector<TOOLS_FontGlyph>& glyphs);

// The font file naming TEXTURENAME (a game data name such as
// "$/Data/Fonts/x.bmp", read by the game from "x.bmpx") and that texture: the sheet as a stored 32-bit image.
// Glyph index = character code, so codes run from 0 to 191.
bool TOOLS_BuildFont(const ImagePixels& sheet, const std::vector<TOOLS_FontGlyph>& glyphs,
                     const std::string& textureName, std::vector<unsigned char>& font,
                     std::vector<unsigned char>& texture, std::string& error);

// The engine's built-in glyph art at SCALE pixels per art pixel, white with a
// one-pixel black outline, on a transparent 256 x 256 sheet.
bool TOOLS_DrawGlyphSheet(int scale, ImagePixels& sheet, std::vector<TOOLS_FontGlyph>& glyphs, std::string& error);

// A font from a description, one statement a line ('#' starts a comment):
//   sheet builtin SCALE    the built-in glyph art's sheet at that scale
//   texture NAME           the game data name of the texture
// Gives the font file, the texture and the texture's name.
bool TOOLS_BuildFontFromDescription(const std::string& text, std::vector<unsigned char>& font,
                                    std::vector<unsigned char>& texture, std::string& textureName, std::string& error);

// The font file as read by the engine (sizes, rectangles, texture names).
bool TOOLS_DumpFont(const std::vector<unsigned char>& file, std::string& out, std::string& error);
