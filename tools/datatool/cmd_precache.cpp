// datatool precache: precache lists (.pcl) from readable lists, and their dump.

#include "datatool/Command.h"
#include "lib/PreCacheWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>

namespace
{
// Writes a precache list from readable text, or prints an existing one, depending on whether the
// first of two arguments is "dump". Conversion happens in memory and the output file is written
// last, so a list that fails to convert leaves an existing file alone.
int Precache(const std::vector<std::string>& args)
{
    std::string out, error;
    if (args.size() == 2 && args[0] == "dump")
    {
        // The dump takes a path rather than bytes, so opening the file and reporting a failure to
        // do so are left to PCL_Dump.
        if (!PCL_Dump(args[1], out, error))
            return DatatoolError("%s", error.c_str());
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    if (args.size() != 2)
        return DatatoolUsage("precache LIST.txt OUT.pcl | precache dump FILE.pcl");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[0], bytes))
        return DatatoolError("cannot read %s", args[0].c_str());
    if (!PCL_Write(std::string(bytes.begin(), bytes.end()), out, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    return 0;
}

DatatoolCommand s_Precache("precache", "LIST.txt OUT.pcl | dump FILE.pcl    precache lists", Precache,
                           "precache LIST.txt OUT.pcl       write a precache list from a readable one\n"
                           "precache dump FILE.pcl          print a precache list\n");
} // namespace
