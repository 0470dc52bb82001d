// Precache lists (.pcl): written from a readable list, printed through the
// game's own list reader.
#pragma once

#include <string>

// Each line of TEXT is one entry ('#' starts a comment):
//   NAME [T]                 a resource file
//   sound ID [T]             a sound: the audio object ID
//   pak NAME                 a PAK file, then its files, one a line
//     FILE [T]
//   end
// T marks the entry for streaming.
bool PCL_Write(const std::string& text, std::string& out, std::string& error);

// The list's entries as the game reads them, one a line.
bool PCL_Dump(const std::string& path, std::string& out, std::string& error);
