// A datatool command registers itself with a static DatatoolCommand, so each
// data format's commands live in a file of their own.
#pragma once

#include <string>
#include <vector>

typedef int (*DatatoolFn)(const std::vector<std::string>& args);

struct DatatoolCommand
{
    DatatoolCommand(const char* name, const char* usage, DatatoolFn fn);
    const char* name;
    const char* usage;
    DatatoolFn  fn;
};

// Prints "datatool: ..." to stderr; returns 1 for use as an exit code.
int DatatoolError(const char* format, ...);

// Runs "COMMAND ARGS..." and returns its exit code: 0 done, 1 failed, 2 bad
// usage.
int DatatoolRun(const std::vector<std::string>& args);
