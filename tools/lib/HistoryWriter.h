// History files (.hst): written from a readable list of item texts, and the
// game's history set printed through its own reader.
#pragma once

#include <string>

// TEXT holds one text a line: the history's title first, then its items in
// order ("Lives <3> (save)"). Empty lines and lines starting with '#' are
// skipped.
bool HST_Write(const std::string& text, std::string& out, std::string& error);

// Loads the history index "Data\History\history.txt" under DATA_ROOT as the
// game does and lists every history and item with its flags, default and
// value. False, with the warnings in ERROR, when the game would warn.
bool HST_Check(const std::string& dataRoot, std::string& out, std::string& error);
