// datatool image IN OUT --format NAME [--mips N] [--swizzle-clut]: writes the
// stored texture form of a PNG or TGA picture.
// datatool image dump IN [OUT.png] [--level N]: shows a stored image's header
// and writes a level back as PNG through the engine's reader (alpha stored on
// the GS's scale back on a picture's).

#include "datatool/Command.h"
#include "lib/ImageWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Writes stored textures from pictures and shows or decodes stored ones. Image handles the command
// line and hands over to ImageDump when the first word is "dump". Building goes from picture to
// ImagePixels to stored bytes to file; dumping goes from file to a checked header, and on to
// ImagePixels and a PNG if an output name was given. In both, options may stand anywhere among the
// file names, which are taken in order, input first.
int ImageDump(const std::vector<std::string>& args)
{
    std::string in, png;
    int         level = 0;
    // Starts at 1 because args[0] is the word "dump".
    for (size_t i = 1; i < args.size(); i++)
    {
        if (args[i] == "--level" && i + 1 < args.size())
        {
            // The increment consumes the option's value, so the message below finds the rejected
            // text at args[i] and the loop goes on behind it.
            if (!TOOLS_ParseInt(args[++i], 0, IMG_MAX_MIPS, level))
                return DatatoolError("--level takes a mip level from 0 to %d, not %s", IMG_MAX_MIPS, args[i].c_str());
        }
        else if (in.empty())
            in = args[i];
        else if (png.empty())
            png = args[i];
        else
            return DatatoolUsage("image dump IN [OUT.png] [--level N]");
    }
    if (in.empty())
        return DatatoolUsage("image dump IN [OUT.png] [--level N]");
    std::vector<unsigned char> file;
    if (!TOOLS_ReadFile(in, file))
        return DatatoolError("cannot read %s", in.c_str());
    // Has to pass before the copy below, which reads a full header from the start of the file and
    // takes the pixels to follow it directly.
    if (!x_bitmap::CheckStoredImage(file.data(), (s32)file.size()))
        return DatatoolError("%s: not a whole stored image", in.c_str());
    x_bitmap header;
    // A copy is used so that its data pointer can be set without altering the file bytes, which
    // IMG_DecodeStored reads again later.
    std::memcpy((void*)&header, file.data(), sizeof(x_bitmap));
    // Points into the file buffer, so the header does not own these pixels and is usable only
    // while file is alive.
    header.m_pData = file.data() + sizeof(x_bitmap);
    std::printf("%s", IMG_Describe(header).c_str());
    // Kept aside before the header is reset, because the alpha step after decoding still needs it.
    const int format = header.m_Format;
    header.Reset();
    // Without an output name the header is all that is shown, and a given --level has no effect.
    if (png.empty())
        return 0;
    ImagePixels pixels;
    std::string error;
    if (!IMG_DecodeStored(file, level, pixels, error))
        return DatatoolError("%s: %s", in.c_str(), error.c_str());
    // A picture's alpha runs to 255.
    if (IMG_AlphaOnGsScale(format))
        for (color& c : pixels.pixels)
            c.a = IMG_AlphaFromGs(c.a);
    if (!IMG_WritePng(png, pixels))
        return DatatoolError("cannot write %s", png.c_str());
    return 0;
}

int Image(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "dump")
        return ImageDump(args);
    std::string  in, out;
    ImageOptions opt;
    // Marks the format as not given. The check after the loop rejects a negative value, so
    // --format is required and no default is chosen silently.
    opt.format = -1;
    for (size_t i = 0; i < args.size(); i++)
    {
        if (args[i] == "--format" && i + 1 < args.size())
        {
            opt.format = IMG_FormatByName(args[++i]);
            if (opt.format < 0)
                return DatatoolBadArgument("unknown format %s", args[i].c_str());
        }
        else if (args[i] == "--mips" && i + 1 < args.size())
        {
            // For "--mips 3 in.png out", the increment moves to "3" and the next pass takes in.png
            // as the input.
            if (!TOOLS_ParseInt(args[++i], 0, IMG_MAX_MIPS, opt.mips))
                return DatatoolError("--mips takes a count from 0 to %d, not %s", IMG_MAX_MIPS, args[i].c_str());
        }
        else if (args[i] == "--swizzle-clut")
            opt.swizzleClut = true;
        else if (in.empty())
            in = args[i];
        else if (out.empty())
            out = args[i];
        else
            return DatatoolBadArgument("unexpected argument %s", args[i].c_str());
    }
    if (in.empty() || out.empty() || opt.format < 0)
        return DatatoolUsage("image IN OUT --format NAME [--mips N] [--swizzle-clut]");
    ImagePixels                src;
    std::string                error;
    std::vector<unsigned char> stored;
    // The second call runs only if the picture was read, so error holds the message of whichever
    // step failed first.
    if (!IMG_ReadPicture(in, src, error) || !IMG_BuildStored(src, opt, stored, error))
        return DatatoolError("%s", error.c_str());
    if (!TOOLS_WriteFile(out, stored.data(), stored.size()))
        return DatatoolError("cannot write %s", out.c_str());
    return 0;
}

DatatoolCommand
    s_Image("image",
            "IN OUT --format NAME [--mips N] [--swizzle-clut]    stored texture from a PNG or TGA picture\n"
            "  image dump IN [OUT.png] [--level N]    show a stored texture; write a level as PNG",
            Image,
            "image IN OUT --format NAME      write the stored image of a PNG or TGA picture in a pixel format\n"
            "  --mips N                      also N smaller levels (0 to 15)\n"
            "  --swizzle-clut                store an 8-bit palette in the GS's block order\n"
            "image dump IN [OUT.png]         print a stored image's header; write a level back as PNG\n"
            "  --level N                     the level to write (default 0)\n");
} // namespace
