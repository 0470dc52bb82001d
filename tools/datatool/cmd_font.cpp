// datatool font SHEET GLYPHS OUT.fnt TEXTURE --texture-name NAME: builds a
// font file and its texture from a glyph sheet picture and a glyph list.
// datatool font sheet OUT.png OUT.glyphs [--scale N]: draws the sheet of the
// engine's built-in glyph art and writes its glyph list.
// datatool font dump IN.fnt: prints a font file through the engine's reader.

#include "datatool/Command.h"
#include "lib/FontWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Serves three jobs behind one command word. Font looks at the first argument and hands the whole
// list on, so in FontDump and Sheet args[0] is still the subcommand and the file names start at
// args[1]. Input is held in memory and converted by the TOOLS_ functions before an output is
// written, and a failing step ends the job with the result of DatatoolError. The s_Font object at
// the end ties the word "font" to the function Font.
int FontDump(const std::vector<std::string>& args)
{
    std::vector<unsigned char> in;
    if (!TOOLS_ReadFile(args[1], in))
        return DatatoolError("cannot read %s", args[1].c_str());
    std::string text, error;
    if (!TOOLS_DumpFont(in, text, error))
        return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
    std::fputs(text.c_str(), stdout);
    return 0;
}

int Sheet(const std::vector<std::string>& args)
{
    // Stays 2 when just the two file names follow "sheet". atoi gives 0 for text that is no
    // number, and TOOLS_DrawGlyphSheet gets the value as it is.
    int scale = 2;
    if (args.size() == 5 && args[3] == "--scale")
        scale = std::atoi(args[4].c_str());
    else if (args.size() != 3)
        return DatatoolUsage("font sheet OUT.png OUT.glyphs [--scale N]");
    ImagePixels                  sheet;
    std::vector<TOOLS_FontGlyph> glyphs;
    std::string                  error;
    if (!TOOLS_DrawGlyphSheet(scale, sheet, glyphs, error))
        return DatatoolError("%s", error.c_str());
    if (!IMG_WritePng(args[1], sheet))
        return DatatoolError("cannot write %s", args[1].c_str());
    const std::string list = TOOLS_GlyphListText(glyphs);
    if (!TOOLS_WriteFile(args[2], list.data(), list.size()))
        return DatatoolError("cannot write %s", args[2].c_str());
    return 0;
}

int Font(const std::vector<std::string>& args)
{
    // "dump" needs exactly one file name, otherwise the line falls through to the six-argument
    // check, while "sheet" claims any line that starts with it.
    if (args.size() == 2 && args[0] == "dump")
        return FontDump(args);
    if (!args.empty() && args[0] == "sheet")
        return Sheet(args);
    if (args.size() != 6 || args[4] != "--texture-name")
        return DatatoolUsage("font SHEET GLYPHS OUT.fnt TEXTURE --texture-name NAME | font sheet OUT.png "
                             "OUT.glyphs [--scale N] | font dump IN.fnt");
    ImagePixels                  sheet;
    std::vector<unsigned char>   list, font, texture;
    std::vector<TOOLS_FontGlyph> glyphs;
    std::string                  error;
    if (!IMG_ReadPicture(args[0], sheet, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    if (!TOOLS_ReadFile(args[1], list))
        return DatatoolError("cannot read %s", args[1].c_str());
    // The parser has to fill glyphs before TOOLS_BuildFont matches them to the sheet; || stops at
    // the first failure, so error holds that step's message.
    if (!TOOLS_ParseGlyphList(std::string(list.begin(), list.end()), glyphs, error) ||
        !TOOLS_BuildFont(sheet, glyphs, args[5], font, texture, error))
        return DatatoolError("%s", error.c_str());
    if (!TOOLS_WriteFile(args[2], font.data(), font.size()) ||
        !TOOLS_WriteFile(args[3], texture.data(), texture.size()))
        return DatatoolError("cannot write %s or %s", args[2].c_str(), args[3].c_str());
    return 0;
}

// The usage text repeats the one in Font, so a changed option belongs in both.
DatatoolCommand
    s_Font("font",
           "SHEET GLYPHS OUT.fnt TEXTURE --texture-name NAME | sheet OUT.png OUT.glyphs [--scale N] | "
           "dump IN.fnt    build, draw or print fonts",
           Font,
           "font sheet OUT.png OUT.glyphs   draw the built-in glyph sheet and its glyph list\n"
           "  --scale N                     the sheet's scale\n"
           "font SHEET GLYPHS OUT.fnt TEXTURE --texture-name NAME   build a font and its texture from a sheet\n"
           "font dump IN.fnt                print a font through the engine's reader\n");
} // namespace
