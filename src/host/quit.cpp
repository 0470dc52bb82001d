// How a run stops early: quit requests from outside and the reason printed
// when the program cannot go on.
#include "host/host.h"

#include <csignal>
#include <cstdio>

namespace
{
volatile std::sig_atomic_t s_QuitRequested = 0;

void OnQuitSignal(int) { s_QuitRequested = 1; }
} // namespace

void HOST_WatchQuitRequests()
{
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
}

bool HOST_QuitRequested() { return s_QuitRequested != 0; }

void HOST_RequestQuit() { s_QuitRequested = 1; }

void HOST_ClearQuitRequest() { s_QuitRequested = 0; }

void HOST_PrintError(const char* text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "corvane: %s\n", text ? text : "");
}
