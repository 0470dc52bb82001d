// Packer of tree-file archives: entries keyed by the CRC-32 of the cleaned
// name, exactly as the tree-file manager looks them up, sorted by that key.
#pragma once

#include "base/x_types.h"

#include <string>
#include <vector>

struct TOOLS_TreeEntry
{
    std::string     name; // the full name the game asks for (after "$/" expansion)
    std::vector<u8> data;
};

// The key of a name: CRC-32 of the cleaned name.
u32 TOOLS_TreeNameHash(const std::string& name);
// The full name of a data file "$/rel" under a data path, as the game forms it.
std::string TOOLS_TreeGameName(const std::string& relative, const std::string& dataPath = "");
// Fails on two names with one key (only the first could ever be found).
bool TOOLS_BuildTree(const std::vector<TOOLS_TreeEntry>& entries, std::vector<u8>& out, std::string& error);
