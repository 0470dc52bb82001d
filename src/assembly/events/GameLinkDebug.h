// The debug lines the game's link events write about what they change.
#pragma once

// A line through the debug print, only while the game-link debug switch is on.
void PrintGameLinkDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
