// datatool pvs DESC OUT.pvsx: writes a visibility set from its nested text
// description. datatool pvs dump FILE: prints it through the engine's reader.

#include "datatool/Command.h"
#include "lib/PvsWriter.h"
#include "lib/ToolsCommon.h"
#include "render/Visibility.h"

#include <cstdio>

namespace
{
// Prints a visibility set, or builds one from a text description. Dumping loads the bytes into a
// CVisibility, so the printed text comes from the loaded object and not from the raw file.
// Building goes from text to a TOOLS_PvsFile, then to bytes, then to disk, and stops at the first
// step that fails.
int PvsDump(const std::string& path)
{
    std::vector<u8> bytes;
    if (!TOOLS_ReadFile(path, bytes))
        return DatatoolError("cannot read %s", path.c_str());
    CVisibility set;
    // The path goes along with the bytes, and a rejected image ends the command before any text is
    // produced.
    if (!set.LoadImage(path.c_str(), bytes.data(), (int)bytes.size()))
        return DatatoolError("%s: not a valid visibility set", path.c_str());
    std::string text;
    TOOLS_DumpPvs(set, text);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

int PvsCommand(const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[0] == "dump")
        return PvsDump(args[1]);
    if (args.size() != 2)
        return DatatoolUsage("pvs DESC OUT.pvsx | pvs dump FILE");
    std::vector<u8> text;
    if (!TOOLS_ReadFile(args[0], text))
        return DatatoolError("cannot read %s", args[0].c_str());
    TOOLS_PvsFile file;
    std::string   error;
    if (!TOOLS_ParsePvsText(std::string(text.begin(), text.end()), file, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    std::vector<u8> out;
    // Parsing is the step that can reject the description; serialising reports no failure, so the
    // next check is on the file write.
    TOOLS_WritePvs(file, out);
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    return 0;
}

DatatoolCommand s_Pvs("pvs", "DESC OUT.pvsx | dump FILE    write a visibility set from its description, or print one",
                      PvsCommand,
                      "pvs DESC OUT.pvsx               write a visibility set from its description\n"
                      "pvs dump FILE                   print a visibility set\n");
} // namespace
