// datatool perf compile GROUP.txt OUT
// datatool perf dump FILE

#include "datatool/Command.h"
#include "lib/PerfWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <string>

namespace
{
// Compiles a performance group from text, or prints one back as text. Both directions read the
// whole file into memory and pass it to the library, which returns its result and an error message
// through reference arguments. Compiling writes the output only after success, while dumping
// prints whatever was decoded even when the reader stopped early.
int Perf(const std::vector<std::string>& args)
{
    if (args.size() == 3 && args[0] == "compile")
    {
        std::vector<unsigned char> in, out;
        if (!TOOLS_ReadFile(args[1], in))
            return DatatoolError("cannot read %s", args[1].c_str());
        std::string error;
        if (!PERF_Compile(std::string(in.begin(), in.end()), out, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        if (!TOOLS_WriteFile(args[2], out.data(), out.size()))
            return DatatoolError("cannot write %s", args[2].c_str());
        return 0;
    }
    if (args.size() == 2 && args[0] == "dump")
    {
        std::vector<unsigned char> in;
        if (!TOOLS_ReadFile(args[1], in))
            return DatatoolError("cannot read %s", args[1].c_str());
        std::string text, error;
        // A false result still leaves the text decoded so far, so it is printed before the failure
        // is reported.
        const bool  whole = PERF_Dump(in, text, error);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Pushes buffered output out first, so the partial dump comes ahead of the error message.
        std::fflush(stdout);
        if (!whole)
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        return 0;
    }
    return DatatoolUsage("perf compile GROUP.txt OUT | perf dump FILE");
}

DatatoolCommand s_Perf("perf", "compile GROUP.txt OUT | dump FILE    compile or print performance groups", Perf,
                       "perf compile GROUP.txt OUT      compile a saved performance group\n"
                       "perf dump FILE                  print a performance group through the engine's reader\n");
} // namespace
