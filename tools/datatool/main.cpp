// datatool: builds and inspects the game's data files.

#include "datatool/Command.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        Usage();
        return 2;
    }
    for (const DatatoolCommand* c : Commands())
        if (!std::strcmp(c->name, argv[1]))
            return c->fn(std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "datatool: unknown command: %s\n", argv[1]);
    Usage();
    return 2;
}
