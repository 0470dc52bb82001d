// datatool txm IN OUT: compiles a message file into a message group (.txm).
// datatool txm dump IN: prints a message group through the engine's reader.

#include "datatool/Command.h"
#include "lib/TextWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>

namespace
{
// The first argument picks the mode: the word dump makes the second argument the input, while
// anything else is itself the input and the second is the output. Both forms take exactly two
// arguments, so one count check serves both.
int Txm(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return DatatoolUsage("txm IN OUT | txm dump IN");
    const std::string&         inName = args[0] == "dump" ? args[1] : args[0];
    std::vector<unsigned char> in, out;
    if (!TOOLS_ReadFile(inName, in))
        return DatatoolError("cannot read %s", inName.c_str());
    std::string error;
    if (args[0] == "dump")
    {
        std::string text;
        if (!TOOLS_DumpMessages(in, text, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    // The string is built from the whole byte range, so its length comes from the vector and not
    // from a terminating zero.
    if (!TOOLS_CompileMessages(std::string(in.begin(), in.end()), out, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    // Reached after a successful compile, so a message file with an error leaves an existing OUT
    // as it was.
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    return 0;
}

DatatoolCommand s_Txm("txm", "IN OUT | dump IN    compile a message file into a message group, or print one", Txm,
                      "txm IN.msg OUT.txm              compile a message file into a message group\n"
                      "txm dump IN                     print a message group\n");
} // namespace
