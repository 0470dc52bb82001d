// The command table and its dispatch, shared by the program and the tests
// that run commands in-process.

#include "datatool/Command.h"

#include <cstdarg>
#include <cstdio>

namespace
{
std::vector<DatatoolCommand*>& Commands()
{
    // A static inside the function is built on first use, so commands defined as statics in other
    // sources can register whatever order their initialisers run in.
    static std::vector<DatatoolCommand*> s_Commands;
    return s_Commands;
}

void ListCommands(FILE* to)
{
    // The stream is the caller's choice: stdout when help was asked for, stderr after a wrong
    // command line.
    std::fprintf(to, "usage: datatool COMMAND [ARGS...]   (datatool help COMMAND: its forms and options)\n"
                     "exit codes: 0 done, 1 bad or unreadable data, 2 wrong command line\ncommands:\n");
    for (const DatatoolCommand* c : Commands())
        std::fprintf(to, "  %s %s\n", c->name, c->usage);
}

const DatatoolCommand* Find(const std::string& name)
{
    // Names must match exactly; if two commands share one, the first registered wins.
    for (const DatatoolCommand* c : Commands())
        if (name == c->name)
            return c;
    return nullptr;
}

int Report(int code, const char* lead, const char* format, va_list args)
{
    std::fprintf(stderr, "datatool: %s", lead);
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    // The code is handed back so that a command can print and return in a single statement.
    return code;
}

// "help" lists the commands; "help NAME" prints one command's forms and
// options on stdout.
int Help(const std::vector<std::string>& args)
{
    // args[0] is the help word itself, because DatatoolRun passes the whole list here without
    // removing it.
    if (args.size() < 2)
    {
        ListCommands(stdout);
        return 0;
    }
    const DatatoolCommand* c = Find(args[1]);
    if (!c)
        return DatatoolBadArgument("no command %s (datatool help lists them)", args[1].c_str());
    std::printf("datatool %s %s\n", c->name, c->usage);
    if (c->help)
        std::printf("\n%s", c->help);
    return 0;
}
} // namespace

DatatoolCommand::DatatoolCommand(const char* n, const char* u, DatatoolFn f, const char* h)
    : name(n), usage(u), fn(f), help(h)
{
    // Keeps the address and not a copy, so the command object has to live as long as the program
    // runs commands.
    Commands().push_back(this);
}

int DatatoolError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int code = Report(1, "", format, args);
    va_end(args);
    return code;
}

int DatatoolUsage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int code = Report(2, "usage: ", format, args);
    va_end(args);
    return code;
}

int DatatoolBadArgument(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int code = Report(2, "", format, args);
    va_end(args);
    return code;
}

int DatatoolRun(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        ListCommands(stderr);
        return 2;
    }
    // Looked at before the table, so a command registered as "help" would not be reached.
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h")
        return Help(args);
    // The command's own name is dropped, so the command sees its arguments from index 0.
    if (const DatatoolCommand* c = Find(args[0]))
        return c->fn(std::vector<std::string>(args.begin() + 1, args.end()));
    std::fprintf(stderr, "datatool: unknown command: %s\n", args[0].c_str());
    ListCommands(stderr);
    return 2;
}
