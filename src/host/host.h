// Host run configuration: where the disc, the "host:" files and the output
// live, how many frames to run and whether time advances in fixed steps.
#pragma once

#include "host/allocator.h"

struct HostConfig
{
    host::string discRoot;          // folder that stands for the game disc
    host::string hostRoot;          // folder behind "host:" names (reads)
    host::string outDir;            // folder for everything the run writes
    host::string cardsRoot;         // memory cards: card0/ and card1/ inside; empty: outDir
    int          frames    = -1;    // stop after this many frames; -1 runs on
    bool         fixedStep = false; // each frame advances time by exactly 1/60 s
    int          shotEvery = 0;     // write the shown picture every N frames
    host::string inputScript;       // pad script for headless runs
    int          gsThreads = 0;     // software GS drawing threads; 0: the machine's default
    host::string gameFile;          // the disc's game file read at start-up; empty: "Game.txt"
    bool         window = false;    // show the run in a window, played from the keyboard and controllers
    bool         mute   = false;    // a windowed run without the sound device

    // The test tools: the soak test (interval -1: off; order 0 sequential,
    // 1 reverse, 2 random, 3 shuffled; a simulation kind per button) and
    // the game's scripted input from the first frame.
    int          soakInterval  = -1;
    int          soakVariation = 0;
    int          soakOrder     = 0;
    bool         soakInputOn   = false;
    int          soakInput[9]  = {2, 0, 2, 0, 7, 7, 7, 7, 0};
    host::string buttonScript;
};

// Checks (apply false) or sets (apply true) one debug setting named on the
// command line ("--debug-set NAME=VALUE"); false for an unknown name or a bad
// value. The program's entry registers it before parsing, since the settings
// live above the host.
typedef bool (*HostDebugSetter)(const char* name, const char* value, bool apply);
void HOST_SetDebugSetter(HostDebugSetter setter);

HostConfig& HOST_Config();

// "--help" or "-h" anywhere on the line: the program prints HOST_PrintHelp's
// list of options on stdout and exits with 0.
bool HOST_HelpAsked(int argc, char** argv);
void HOST_PrintHelp();

// The GS threads a run configured so draws with when `--gs-threads` is not
// given: with shots on, one processor is left to their writers.
unsigned HOST_DefaultGsThreads(const HostConfig& cfg);

// Parses the program's options into HOST_Config(). On a bad command line
// prints a one-line reason and the usage to stderr and returns false.
bool HOST_ParseCommandLine(int argc, char** argv);

// Starts the files the host writes as the run goes ("audio.wav") in the
// output folder.
void HOST_StartRunOutputs();
// Writes what the host recorded during the run (vibration, the contact sheet
// "frames.png" of the dumped pictures) into the output folder and finishes
// the files written as it went.
void HOST_WriteRunOutputs();

// A request from outside to end the run (SIGINT or SIGTERM), watched from
// HOST_WatchQuitRequests on; the game ends its frame loop on it and shuts down
// in order.
void HOST_WatchQuitRequests();
bool HOST_QuitRequested();
void HOST_RequestQuit();
void HOST_ClearQuitRequest();

// Prints a reason the program cannot go on to stderr.
void HOST_PrintError(const char* text);

// The size in bytes of the console's program image (the same in every build).
int HOST_CodeSize();

// A button-script file's lines joined by spaces, everything from a "#" to
// the end of its line dropped; false when it cannot be read.
bool HOST_ReadButtonScript(const char* path, host::string& script);

// Restores the defaults (used by tests).
void HOST_ResetConfig();
