// datatool atl LIST OUT: writes an animated texture file from a readable list
// ("fps F", "mode N", "name TEXT", "frame FILE" lines).
// datatool atl dump IN: prints it through the engine's reader.

#include "base/Iff.h"
#include "datatool/Command.h"
#include "lib/MaterialWriter.h"
#include "lib/ToolsCommon.h"
#include "render/BaseTexture.h"

#include <cstdio>

namespace
{
int AtlDump(const std::vector<std::string>& args)
{
    // The word "dump" is still in args here, so the input is args[1] and the expected count is 2.
    if (args.size() != 2)
        return DatatoolUsage("atl dump IN");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[1], bytes) || bytes.empty())
        return DatatoolError("cannot read %s", args[1].c_str());
    Iff iff;
    if (!iff.open(args[1].c_str(), bytes.data(), int(bytes.size())))
        return DatatoolError("%s: not a chunked file", args[1].c_str());
    CBaseTexture::SAnimatedTextureFile atl;
    if (!CBaseTexture::ReadAnimatedTextureFile(iff, atl))
        return DatatoolError("%s: bad ATXT chunk", args[1].c_str());
    // A missing chunk is not an error: the line notes it, the fields are printed as the reader
    // left them, and the command still returns 0.
    if (!atl.m_HasChunk)
        std::printf("no FILE/MTRL/ATXT: no frames\n");
    std::printf("fps %g\nmode %d\nname %s\nframes %zu\n", double(atl.m_FramesPerSecond), atl.m_Mode, atl.m_Name.c_str(),
                atl.m_Frames.size());
    for (const std::string& f : atl.m_Frames)
        std::printf("frame %s\n", f.c_str());
    return 0;
}

int Atl(const std::vector<std::string>& args)
{
    // Tested before the argument count, so a list file cannot itself be called "dump" unless a
    // path such as "./dump" is given.
    if (!args.empty() && args[0] == "dump")
        return AtlDump(args);
    if (args.size() != 2)
        return DatatoolUsage("atl LIST OUT | atl dump IN");
    std::vector<unsigned char> text, out;
    if (!TOOLS_ReadFile(args[0], text))
        return DatatoolError("cannot read %s", args[0].c_str());
    TOOLS_AnimatedTexture atl;
    std::string           error;
    // All complaints about the list come from the parser. The writer below returns no status, so
    // it must be given only a list that parsed.
    if (!TOOLS_ParseAnimatedTextureList(std::string(text.begin(), text.end()), atl, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    TOOLS_WriteAnimatedTexture(atl, out);
    // Reached only with a finished image, so a list that fails to parse does not touch the output
    // file.
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    return 0;
}

DatatoolCommand
    s_Atl("atl", "LIST OUT | dump IN    write or print an animated texture file", Atl,
          "atl LIST OUT                    write an animated texture file from a list (fps, mode, name, frame lines)\n"
          "atl dump IN                     print an animated texture file through the engine's reader\n");
} // namespace
