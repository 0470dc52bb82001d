// datatool save: saved games printed through the game's unpacking, and blobs
// written from readable lists for load tests.

#include "datatool/Command.h"
#include "lib/SavedGameTool.h"
#include "lib/ToolsCommon.h"

#include <cstdio>

namespace
{
// Prints a saved game as text, or packs a readable list into a saved-game blob. Both forms need
// the disc data directory, which is handed to the library along with the input. The input is read
// once for either form, and a blob is written only after packing has succeeded.
int Save(const std::vector<std::string>& args)
{
    // The option's position is fixed: DISC is args[3] for dump, but args[4] for pack, because the
    // output path comes before "--data" there.
    const bool dump = args.size() == 4 && args[0] == "dump" && args[2] == "--data";
    const bool pack = args.size() == 5 && args[0] == "pack" && args[3] == "--data";
    if (!dump && !pack)
        return DatatoolUsage("save dump FILE --data DISC | save pack LIST.txt OUT --data DISC");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[1], bytes))
        return DatatoolError("cannot read %s", args[1].c_str());
    std::string error;
    if (dump)
    {
        std::string out;
        if (!SAVE_Dump(bytes, args[3], out, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    std::vector<unsigned char> blob;
    if (!SAVE_Pack(std::string(bytes.begin(), bytes.end()), args[4], blob, error))
        return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
    if (!TOOLS_WriteFile(args[2], blob.data(), blob.size()))
        return DatatoolError("cannot write %s", args[2].c_str());
    return 0;
}

DatatoolCommand
    s_Save("save", "dump FILE --data DISC | pack LIST.txt OUT --data DISC    saved games", Save,
           "save dump FILE --data DISC      print a saved game read with the disc's histories\n"
           "save pack LIST.txt OUT --data DISC   write a bare saved-game blob from a list (name, history items)\n");
} // namespace
