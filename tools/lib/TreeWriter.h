// Packer of tree-file archives: entries keyed by the CRC-32 of the cleaned
// name, exactly as the tree-file manager looks them up, sorted by that key.
#pragma once

#include "base/x_types.h"

#include <functional>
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

// The sources of an archive or PAK: "OUT --root DIR [--data-path P] FILES...".
struct TOOLS_PackSources
{
    std::string              out;
    std::string              root = ".";
    std::string              dataPath;
    std::vector<std::string> files;
};
// Reads the command line; OPTION may take options of the command's own (it
// is given the arguments and the index, advances it past what it took and
// returns 1, returns 0 for an argument it does not know, -1 on a bad value).
typedef std::function<int(const std::vector<std::string>&, size_t&)> TOOLS_PackOption;
int TOOLS_ParsePackArgs(const std::vector<std::string>& args, TOOLS_PackSources& sources,
                        const TOOLS_PackOption& option = nullptr);
// The files named (folders taken whole), sorted, each as {the name the game
// asks for, its path}. Files must lie under the root, and the data path and
// every name must fit the game's name buffer.
bool TOOLS_CollectPackFiles(const TOOLS_PackSources&                          sources,
                            std::vector<std::pair<std::string, std::string>>& namesAndPaths, std::string& error);
// Entries of those files; READ turns a file into its entry's bytes (the
// file's bytes when null).
typedef std::function<bool(const std::string& path, std::vector<u8>& data, std::string& error)> TOOLS_PackReader;
bool TOOLS_ReadPackEntries(const std::vector<std::pair<std::string, std::string>>& namesAndPaths,
                           std::vector<TOOLS_TreeEntry>& entries, std::string& error,
                           const TOOLS_PackReader& read = nullptr);
