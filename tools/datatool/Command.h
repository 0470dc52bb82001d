// A datatool command registers itself with a static DatatoolCommand, so each
// data format's commands live in a file of their own.
#pragma once

#include <string>
#include <vector>

typedef int (*DatatoolFn)(const std::vector<std::string>& args);

// `usage` is one line, "FORMS    what it does"; `help` (optional) gives each
// form and option a line of its own for "datatool help NAME".
struct DatatoolCommand
{
    DatatoolCommand(const char* name, const char* usage, DatatoolFn fn, const char* help = nullptr);
    const char* name;
    const char* usage;
    DatatoolFn  fn;
    const char* help;
};

// Prints "datatool: ..." to stderr; returns 1 for use as an exit code: the
// data could not be read or written.
int DatatoolError(const char* format, ...);
// Prints "datatool: usage: ..." to stderr; returns 2: the command line itself
// is wrong.
int DatatoolUsage(const char* format, ...);
// Prints "datatool: ..." to stderr; returns 2, for a wrong option or argument.
int DatatoolBadArgument(const char* format, ...);

// Runs "COMMAND ARGS..." and returns its exit code: 0 done, 1 failed, 2 bad
// usage.
int DatatoolRun(const std::vector<std::string>& args);
