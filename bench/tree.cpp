// Archive lookups: 10,000 names found in one directory by hash, and through
// the tree-file manager's name cleaning and newest-first search.
#include "base/x_stdio.h"
#include "data/TreeFile.h"
#include "data/TreeFileManager.h"
#include "host/host.h"
#include "lib/ToolsCommon.h"
#include "lib/TreeWriter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const int kNames = 10000;

// The stored spelling is lower case with backslashes: archive 0 and i = 7 give
// data\levels\level0\object7.geo. The archive number in the path keeps names from different
// archives distinct.
std::vector<std::string> Names(int archive)
{
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("data\\levels\\level" + std::to_string(archive) + "\\object" + std::to_string(i) + ".geo");
    return names;
}

// Each entry holds four bytes of filler, since only the lookup of names is timed and the contents
// are not read.
std::vector<u8> Archive(const std::vector<std::string>& names)
{
    std::vector<TOOLS_TreeEntry> entries;
    for (const std::string& n : names)
        entries.push_back(TOOLS_TreeEntry{n, std::vector<u8>(4, 1)});
    std::vector<u8> out;
    std::string     error;
    TOOLS_BuildTree(entries, out, error);
    return out;
}

void FindFileByName(benchmark::State& state)
{
    const std::vector<std::string> names = Names(0);
    const std::vector<u8>          image = Archive(names);
    // The tree is built over the image's bytes; the image is declared before it and so outlives
    // it.
    CTreeFile                      tree(image.data(), (u32)image.size());
    for (auto _ : state)
        for (const std::string& n : names)
            benchmark::DoNotOptimize(tree.FindFileByName(n.c_str()));
    state.SetItemsProcessed(state.iterations() * kNames);
}

// Four archives mounted; the names asked for lie in the oldest, in the
// spelling callers use (mixed case, forward slashes).
void ManagerResolve(benchmark::State& state)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array, and
    // afterwards it holds the real path.
    char dir[] = "/tmp/corvane-bench-XXXXXX";
    if (!mkdtemp(dir))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    HOST_Config().hostRoot = dir;
    for (int a = 0; a < 4; ++a)
    {
        const std::vector<u8> image = Archive(Names(a));
        TOOLS_WriteFile(std::string(dir) + "/a" + std::to_string(a) + ".tre", image.data(), image.size());
    }
    std::vector<std::string> asked;
    for (int i = 0; i < kNames; ++i)
        asked.push_back("Data/Levels/Level0/Object" + std::to_string(i) + ".GEO");
    {
        // The inner block ends the manager's life before the archive files are deleted.
        CTreeFileManager manager;
        // a0.tre is mounted first and is therefore the oldest. A newest-first search goes through
        // a3, a2 and a1 without a match before it reaches the names asked for.
        for (int a = 0; a < 4; ++a)
            manager.MountTree(("a" + std::to_string(a) + ".tre").c_str(), false);
        for (auto _ : state)
            for (const std::string& n : asked)
            {
                // The call receives all three by address and may change them, so they are set
                // afresh for each name.
                const char* name   = n.c_str();
                int         length = -1, offset = 0;
                benchmark::DoNotOptimize(_STDIO_ResolveFile(&name, &length, &offset));
            }
        manager.UnmountAll();
    }
    // rmdir removes only an empty folder, so the four archives go first.
    for (int a = 0; a < 4; ++a)
        std::remove((std::string(dir) + "/a" + std::to_string(a) + ".tre").c_str());
    rmdir(dir);
    state.SetItemsProcessed(state.iterations() * kNames);
}
} // namespace

BENCHMARK(FindFileByName);
BENCHMARK(ManagerResolve);
