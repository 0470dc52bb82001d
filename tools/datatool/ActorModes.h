// datatool actor modes CLASS: the mode and state tables of an actor class of
// the built program, row by row; fails on a repeated id or name.
#pragma once

#include <string>
#include <vector>

struct CActorModeInfo;

// ARGS is {CLASS}. 0 printed, 1 a repeated id or name or an unknown class, 2
// bad usage.
int ActorModes(const std::vector<std::string>& args);
// Prints one class's tables (either may be null); 1 on a repeated id or name
// within a table, with an error naming it.
int ActorModesPrint(const char* className, const CActorModeInfo* modes, const CActorModeInfo* states);
