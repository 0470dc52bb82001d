// datatool mcf: the memory-card resource file, the console's icon model file
// and a saved game's icon record.

#include "datatool/Command.h"
#include "lib/MemCardWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstring>

namespace
{
// Builds memory-card resource files and icon models from text, and prints such files back. Mcf
// chooses by the first word and the number of arguments; for a dump it also looks at the file's
// first bytes to pick one of three readers. Builds collect the whole result in memory and write it
// only after the builder has succeeded.
bool ReadText(const std::string& path, std::string& text)
{
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(path, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

int Mcf(const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[0] == "dump")
    {
        std::vector<unsigned char> bytes;
        if (!TOOLS_ReadFile(args[1], bytes))
            return DatatoolError("cannot read %s", args[1].c_str());
        std::string out, error;
        bool        ok;
        // The length is tested first, so a file under 4 bytes is never compared and goes to the
        // resource reader.
        if (bytes.size() >= 4 && !std::memcmp(bytes.data(), "PS2D", 4))
            ok = MCF_DumpIconSys(bytes, out, error);
        else if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0)
            ok = MCF_DumpIcon(bytes, out, error);
        else
            ok = MCF_DumpResource(args[1], out, error);
        if (!ok)
            return DatatoolError("%s", error.c_str());
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    if (args.size() == 3 && (args[0] == "build" || args[0] == "icon"))
    {
        std::string text, error;
        // Both builds read the text here, so an unreadable source gives the same error. Only the
        // icon build uses the contents, as MCF_BuildFile is given the path.
        if (!ReadText(args[1], text))
            return DatatoolError("cannot read %s", args[1].c_str());
        std::vector<unsigned char> out;
        if (args[0] == "icon")
        {
            // The icon builder sees only text, so the file name is added to its error here; the
            // MCF_BuildFile error is passed on as it stands.
            if (!MCF_BuildIcon(text, out, error))
                return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        }
        else if (!MCF_BuildFile(args[1], out, error))
            return DatatoolError("%s", error.c_str());
        if (!TOOLS_WriteFile(args[2], out.data(), out.size()))
            return DatatoolError("cannot write %s", args[2].c_str());
        return 0;
    }
    // Reached by an unknown word as well as by a known one with the wrong number of arguments,
    // such as "build" without an output.
    return DatatoolUsage("mcf build SRC.txt OUT.mcf | mcf icon SRC.txt OUT.ico | mcf dump FILE");
}

DatatoolCommand s_Mcf("mcf",
                      "build SRC OUT | icon SRC OUT | dump FILE    memory-card resource file, icon model, icon record",
                      Mcf,
                      "mcf build SRC OUT               write the memory-card resource file from its text\n"
                      "mcf icon SRC OUT                write an icon model from its text\n"
                      "mcf dump FILE                   print a memory-card resource file through the game's reader\n");
} // namespace
