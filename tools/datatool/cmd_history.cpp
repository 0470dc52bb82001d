// datatool history: history files (.hst) from readable lists of item texts,
// and a check of the history index and files under a data folder.

#include "datatool/Command.h"
#include "lib/HistoryWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>

namespace
{
// Turns a text list into a history file, or checks a data folder's history, and maps each failure
// to a datatool error. Both uses take exactly two arguments, and "check" in first place decides
// between them, so a list file of that name needs a path such as ./check.
int History(const std::vector<std::string>& args)
{
    std::string out, error;
    if (args.size() == 2 && args[0] == "check")
    {
        const bool ok = HST_Check(args[1], out, error);
        // Printed before the result is tested, so the report also appears when the check fails.
        std::fputs(out.c_str(), stdout);
        if (!ok)
            return DatatoolError("%s", error.c_str());
        return 0;
    }
    if (args.size() != 2)
        return DatatoolUsage("history LIST.txt OUT.hst | history check DATA_FOLDER");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[0], bytes))
        return DatatoolError("cannot read %s", args[0].c_str());
    // The output file is not touched until the whole list has been converted.
    if (!HST_Write(std::string(bytes.begin(), bytes.end()), out, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    return 0;
}

DatatoolCommand
    s_History("history", "LIST.txt OUT.hst | check DATA_FOLDER    history files", History,
              "history LIST.txt OUT.hst        write a history file from a list of texts\n"
              "history check DATA_FOLDER       load the history index and its files as the game does and report\n");
} // namespace
