// datatool iff DESC OUT: writes a chunked IFF file from its text description.
// datatool iff dump FILE: prints the file's forms and chunks through the
// engine's reader.

#include "base/Iff.h"
#include "datatool/Command.h"
#include "lib/IffWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <filesystem>

namespace
{
// Converts between chunked files and text. IffCommand picks the direction: "dump" loads a file and
// prints its tree through IffDump, and any other pair of arguments is parsed as a description into
// a TOOLS_IffFile and then written out as bytes. Each step stops the command with an error if it
// fails, so the output is written only from a description that parsed completely.
int IffDump(const std::string& path)
{
    std::vector<u8> bytes;
    if (!TOOLS_ReadFile(path, bytes))
        return DatatoolError("cannot read %s", path.c_str());
    // Declared after bytes, so the buffer it is opened on outlives the reader.
    Iff iff;
    if (!iff.open(path.c_str(), bytes.data(), (int)bytes.size()))
        return DatatoolError("%s: not a chunked file (bad node table)", path.c_str());
    std::string text, error;
    const bool  whole = TOOLS_DumpIff(iff, text, error);
    // What was read is printed even if the dump stopped early, which shows how far the file could
    // be followed.
    std::printf("%d nodes, length %d\n%s", iff.GetNodeCount(), iff.fileLength(), text.c_str());
    // Flushed so that the tree comes out ahead of an error message on another stream.
    std::fflush(stdout);
    if (!whole)
        return DatatoolError("%s: %s", path.c_str(), error.c_str());
    return 0;
}

int IffCommand(const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[0] == "dump")
        return IffDump(args[1]);
    if (args.size() != 2)
        return DatatoolUsage("iff DESC OUT | iff dump FILE");
    std::vector<u8> text;
    if (!TOOLS_ReadFile(args[0], text))
        return DatatoolError("cannot read %s", args[0].c_str());
    TOOLS_IffFile     file;
    std::string       error;
    // The parser also gets the description's own folder: "maps/a.txt" gives "maps", and a bare
    // "a.txt" gives an empty string.
    const std::string dir = std::filesystem::path(args[0]).parent_path().string();
    if (!TOOLS_ParseIffText(std::string(text.begin(), text.end()), dir, file, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    std::vector<u8> out;
    TOOLS_WriteIff(file, out);
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    return 0;
}

DatatoolCommand s_Iff("iff", "DESC OUT | dump FILE    write a chunked file from its description, or print one",
                      IffCommand,
                      "iff DESC OUT                    write a chunked file from its text description\n"
                      "iff dump FILE                   print a chunked file's forms and chunks\n");
} // namespace
