// The frames a button script plays on controller 0, read through the game's
// own script reader at 60 Hz.
#pragma once

#include <string>

// Appends one line per frame (the four button values and the four masks)
// to OUT, at most MAXFRAMES frames. Returns false, with ERROR naming the
// first character the reader skipped, when the script strays from the
// grammar; the frames are dumped either way.
bool ButtonScriptDump(const std::string& script, int maxFrames, std::string& out, std::string& error);
