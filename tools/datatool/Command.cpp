// The command table and its dispatch, shared by the program and the tests
// that run commands in-process.

#include "datatool/Command.h"

#include <cstdarg>
#include <cstdio>

namespace
{
std::vector<DatatoolCommand*>& Commands()
{
    static std::vector<DatatoolCommand*> s_Commands;
    return s_Commands;
}

void Usage()
{
    std::fprintf(stderr, "usage: datatool COMMAND [ARGS...]\ncommands:\n");
    for (const DatatoolCommand* c : Commands())
        std::fprintf(stderr, "  %s %s\n", c->name, c->usage);
}
} // namespace

DatatoolCommand::DatatoolCommand(const char* n, const char* u, DatatoolFn f) : name(n), usage(u), fn(f)
{
    Commands().push_back(this);
}

int DatatoolError(const char* format, ...)
{
    std::fprintf(stderr, "datatool: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    return 1;
}

int DatatoolRun(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        Usage();
        return 2;
    }
    for (const DatatoolCommand* c : Commands())
        if (args[0] == c->name)
            return c->fn(std::vector<std::string>(args.begin() + 1, args.end()));
    std::fprintf(stderr, "datatool: unknown command: %s\n", args[0].c_str());
    Usage();
    return 2;
}
