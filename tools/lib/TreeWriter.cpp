#include "lib/TreeWriter.h"

#include "base/x_crc32.h"
#include "data/TreeFileManager.h"
#include "game/Game.h"

#include <algorithm>
#include <cstdio>

u32 TOOLS_TreeNameHash(const std::string& name)
{
    std::vector<char> cleaned(name.size() + 1);
    CTreeFileManager::CleanFileName(name.c_str(), cleaned.data());
    return x_crc32((const unsigned char*)cleaned.data(), (unsigned int)std::char_traits<char>::length(cleaned.data()),
                   0);
}

std::string TOOLS_TreeGameName(const std::string& relative, const std::string& dataPath)
{
    CGame game;
    game.SetDataPath(dataPath.c_str());
    return game.DataFileName(("$/" + relative).c_str());
}

bool TOOLS_BuildTree(const std::vector<TOOLS_TreeEntry>& entries, std::vector<u8>& out, std::string& error)
{
    struct Keyed
    {
        u32                    hash;
        const TOOLS_TreeEntry* entry;
    };
    std::vector<Keyed> keyed;
    for (const TOOLS_TreeEntry& e : entries)
        keyed.push_back(Keyed{TOOLS_TreeNameHash(e.name), &e});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.hash < b.hash; });
    for (size_t i = 1; i < keyed.size(); ++i)
    {
        if (keyed[i].hash == keyed[i - 1].hash)
        {
            error = "\"" + keyed[i - 1].entry->name + "\" and \"" + keyed[i].entry->name + "\" share one key";
            return false;
        }
    }
    auto put = [&](size_t at, u32 v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = (u8)(v >> (8 * i));
    };
    out.assign(4 + 16 * keyed.size(), 0);
    put(0, (u32)keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i)
    {
        // File data start on 16-byte boundaries.
        out.resize((out.size() + 15) & ~(size_t)15, 0);
        const std::vector<u8>& data = keyed[i].entry->data;
        if (out.size() + data.size() > 0xFFFFFFFFu)
        {
            error = "archive too large";
            return false;
        }
        put(4 + 16 * i, (u32)out.size());
        put(8 + 16 * i, (u32)data.size());
        put(12 + 16 * i, keyed[i].hash);
        out.insert(out.end(), data.begin(), data.end());
    }
    return true;
}
