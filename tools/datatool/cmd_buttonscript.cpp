// datatool buttonscript dump: the frames a button script (the game's
// scripted controller input, as --button-script hands it over) plays.

#include "datatool/Command.h"
#include "host/host.h"
#include "lib/ButtonScriptDump.h"

#include <cstdio>

namespace
{
// Ten minutes of frames at 60 Hz.
const int kMaxFrames = 36000;

int ButtonScript(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[0] != "dump")
        return DatatoolUsage("buttonscript dump FILE");
    host::string text;
    if (!HOST_ReadButtonScript(args[1].c_str(), text))
        return DatatoolError("cannot read %s", args[1].c_str());
    std::string out, error;
    const bool  clean = ButtonScriptDump(std::string(text.c_str()), kMaxFrames, out, error);
    std::fputs(out.c_str(), stdout);
    if (!clean)
        return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
    return 0;
}

DatatoolCommand
    s_ButtonScript("buttonscript", "dump FILE    the frames a button script plays on controller 0", ButtonScript,
                   "buttonscript dump FILE          print the frames a button script plays on controller 0\n");
} // namespace
