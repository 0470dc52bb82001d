// Saved games: a blob written from a readable list, and a saved game (a card
// folder's data file or a bare blob) printed value by value, both through
// the game's own packing with the histories of a built disc.
#pragma once

#include <string>
#include <vector>

// The data of a card's saved-game file (28-byte header, checksum checked) or
// a bare 1600-byte blob, as the blob; false with ERROR otherwise.
bool SAVE_ExtractBlob(const std::vector<unsigned char>& file, std::vector<unsigned char>& blob, std::string& error);

// Prints the save name, where the values start and every value as
// "History item = value", unpacking with the histories of DISC.
bool SAVE_Dump(const std::vector<unsigned char>& file, const std::string& disc, std::string& out, std::string& error);

// LIST: "name LEVEL" once, then lines "History.hst ITEM = VALUE" (other items
// keep their defaults); '#' starts a comment. Writes the 1600-byte blob.
bool SAVE_Pack(const std::string& list, const std::string& disc, std::vector<unsigned char>& blob, std::string& error);
