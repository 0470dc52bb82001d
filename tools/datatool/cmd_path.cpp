// datatool path / nav: level-text "Path" and "NavData" blocks from OBJ
// polylines and edges, and dumps that read them through the engine.

#include "datatool/Command.h"
#include "lib/PathNavWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Serves both the path and the nav command, with the flag choosing the usage text, the argument
// limit and the writer. A dump reads a level text and prints what PATHNAV_Dump makes of it;
// otherwise an OBJ is read, converted in memory and written out. The output file is not touched
// until conversion has succeeded, so a bad OBJ leaves an earlier output as it was.
int Run(const std::vector<std::string>& args, bool nav)
{
    std::string                out, error;
    std::vector<unsigned char> bytes;
    if (args.size() == 2 && args[0] == "dump")
    {
        if (!TOOLS_ReadFile(args[1], bytes))
            return DatatoolError("cannot read %s", args[1].c_str());
        if (!PATHNAV_Dump(std::string(bytes.begin(), bytes.end()), out, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    // Only paths take a third argument, the speed, so nav stops at two.
    if (args.size() < 2 || args.size() > (nav ? 2u : 3u))
        return DatatoolUsage(nav ? "nav OBJ OUT.txt | nav dump LEVEL.txt"
                                 : "path OBJ OUT.txt [SPEED] | path dump LEVEL.txt");
    if (!TOOLS_ReadFile(args[0], bytes))
        return DatatoolError("cannot read %s", args[0].c_str());
    const std::string text(bytes.begin(), bytes.end());
    // With no speed argument, 0 goes to the path writer; nav ignores the value.
    const float       speed = args.size() == 3 ? std::strtof(args[2].c_str(), nullptr) : 0.0f;
    if (!(nav ? PATHNAV_WriteNav(text, out, error) : PATHNAV_WritePaths(text, speed, out, error)))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    return 0;
}

// A command handler receives just the argument list, so these two wrappers supply the flag that
// Run needs.
int Path(const std::vector<std::string>& args) { return Run(args, false); }
int Nav(const std::vector<std::string>& args) { return Run(args, true); }

DatatoolCommand s_Path("path", "OBJ OUT.txt [SPEED] | dump LEVEL.txt    level paths from polylines", Path,
                       "path OBJ OUT.txt [SPEED]        write a level-text Path block for each polyline of an OBJ\n"
                       "path dump LEVEL.txt             print the paths a level text holds as the engine reads them\n");
DatatoolCommand s_Nav("nav", "OBJ OUT.txt | dump LEVEL.txt    a navigation graph from edges", Nav,
                      "nav OBJ OUT.txt                 write a navigation graph from an OBJ's edges\n"
                      "nav dump LEVEL.txt              print the navigation graph a level text holds\n");
} // namespace
