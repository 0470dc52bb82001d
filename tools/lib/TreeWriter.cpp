/*
 * Builds a tree-file archive in memory from files on disk. The arguments become a
 * TOOLS_PackSources, which is resolved to sorted pairs of game name and path; these are read into
 * entries, and TOOLS_BuildTree lays the entries out as an index sorted by key, followed by their
 * data. Each step takes what the one before it gives, and the functions keep no state between
 * calls.
 */
#include "lib/TreeWriter.h"

#include "base/x_crc32.h"
#include "data/TreeFileManager.h"
#include "game/Game.h"
#include "lib/ToolsCommon.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

u32 TOOLS_TreeNameHash(const std::string& name)
{
    // Room for the name and its terminator: this relies on CleanFileName never making a name
    // longer.
    std::vector<char> cleaned(name.size() + 1);
    CTreeFileManager::CleanFileName(name.c_str(), cleaned.data());
    // Only the text up to the terminator is hashed; the rest of the buffer would change the key of
    // a name that cleaning shortened.
    return x_crc32((const unsigned char*)cleaned.data(), (unsigned int)std::char_traits<char>::length(cleaned.data()),
                   0);
}

std::string TOOLS_TreeGameName(const std::string& relative, const std::string& dataPath)
{
    // The data path as the game stores it: lower case, "." for none, and
    // none for one too long to keep.
    std::string path = dataPath == "." || dataPath.size() >= 260 ? "" : dataPath;
    // tolower needs a value in the unsigned char range, hence the cast for bytes above 127.
    for (char& c : path)
        c = (char)std::tolower((unsigned char)c);
    char name[CGame::DATA_FILE_NAME_SIZE];
    CGame::GetDataFileName(("$/" + relative).c_str(), path.c_str(), name);
    return name;
}

bool TOOLS_BuildTree(const std::vector<TOOLS_TreeEntry>& entries, std::vector<u8>& out, std::string& error)
{
    struct Keyed
    {
        u32                    hash;
        // Points into the caller's entries, so the file data is not copied for sorting.
        const TOOLS_TreeEntry* entry;
    };
    std::vector<Keyed> keyed;
    for (const TOOLS_TreeEntry& e : entries)
        keyed.push_back(Keyed{TOOLS_TreeNameHash(e.name), &e});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.hash < b.hash; });
    // Sorting has put equal keys side by side, so comparing neighbours finds every clash. The
    // stable sort keeps the two names in the order they were given.
    for (size_t i = 1; i < keyed.size(); ++i)
    {
        if (keyed[i].hash == keyed[i - 1].hash)
        {
            error = "\"" + keyed[i - 1].entry->name + "\" and \"" + keyed[i].entry->name + "\" share one key";
            return false;
        }
    }
    // Overwrites four bytes already in out, low byte first. It goes through the vector each time,
    // as growing out may move its storage.
    auto put = [&](size_t at, u32 v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = (u8)(v >> (8 * i));
    };
    // The count, then 16 bytes per entry: offset, size, key and a word left at zero. Two entries
    // take 4 + 32 = 36 bytes, so the first data starts at 48.
    out.assign(4 + 16 * keyed.size(), 0);
    put(0, (u32)keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i)
    {
        // File data start on 16-byte boundaries.
        out.resize((out.size() + 15) & ~(size_t)15, 0);
        const std::vector<u8>& data = keyed[i].entry->data;
        // Offsets and sizes are stored in 32 bits, so the end of the data is tested before the
        // casts below could cut it.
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

int TOOLS_ParsePackArgs(const std::vector<std::string>& args, TOOLS_PackSources& sources,
                        const TOOLS_PackOption& option)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        // The command's own options are tried first. The loop's ++i still runs afterwards, so the
        // callback must leave i on the last argument it used.
        const int taken = option ? option(args, i) : 0;
        if (taken < 0)
            return -1;
        if (taken)
            continue;
        if (args[i] == "--root" && i + 1 < args.size())
            sources.root = args[++i];
        else if (args[i] == "--data-path" && i + 1 < args.size())
            sources.dataPath = args[++i];
        else if (sources.out.empty())
            sources.out = args[i];
        else
            sources.files.push_back(args[i]);
    }
    // 1 when there is an output name and at least one source, 0 when either is missing; -1 comes
    // only from the callback.
    return sources.out.empty() || sources.files.empty() ? 0 : 1;
}

bool TOOLS_CollectPackFiles(const TOOLS_PackSources&                          sources,
                            std::vector<std::pair<std::string, std::string>>& namesAndPaths, std::string& error)
{
    namespace stdfs = std::filesystem;
    char      text[512];
    // One character less than the buffer can hold beside its terminator, so that a name filling it
    // can be told from one that fits.
    const int most = CGame::DATA_FILE_NAME_SIZE - 2;
    // The game keeps a data path only when it fits its name buffer.
    if ((int)sources.dataPath.size() > most)
    {
        std::snprintf(text, sizeof(text), "--data-path is %u characters; the game takes at most %d",
                      (unsigned)sources.dataPath.size(), most);
        error = text;
        return false;
    }
    std::vector<std::string> relative;
    std::error_code          ec;
    for (const std::string& f : sources.files)
    {
        // A relative name is taken under the root; an absolute one as it is.
        const stdfs::path path = stdfs::path(sources.root) / f;
        std::string       rel;
        // Also sets rel, which the single-file branch below stores. A missing path skips this test
        // and gets the "no such file" message instead.
        if (stdfs::exists(path, ec) && !TOOLS_UnderRoot(sources.root, path, rel))
        {
            error = f + " lies outside --root " + sources.root;
            return false;
        }
        if (stdfs::is_directory(path, ec))
        {
            for (const stdfs::directory_entry& e : stdfs::recursive_directory_iterator(path, ec))
                if (e.is_regular_file() && TOOLS_UnderRoot(sources.root, e.path(), rel))
                    relative.push_back(rel);
        }
        else if (stdfs::is_regular_file(path, ec))
            relative.push_back(rel);
        else
        {
            error = "no such file: " + path.string();
            return false;
        }
    }
    // Directory iteration has no fixed order; sorting makes the list the same on each run. A file
    // given twice stays twice, and TOOLS_BuildTree then refuses it for the shared key.
    std::sort(relative.begin(), relative.end());
    for (const std::string& rel : relative)
    {
        const std::string name = TOOLS_TreeGameName(rel, sources.dataPath);
        // A name that fills the game's buffer may have been cut: it could not
        // be asked for again.
        if ((int)name.size() > most)
        {
            std::snprintf(text, sizeof(text), ": its game name is longer than %d characters", most);
            error = rel + text;
            return false;
        }
        namesAndPaths.emplace_back(name, (stdfs::path(sources.root) / rel).string());
    }
    return true;
}

bool TOOLS_ReadPackEntries(const std::vector<std::pair<std::string, std::string>>& namesAndPaths,
                           std::vector<TOOLS_TreeEntry>& entries, std::string& error, const TOOLS_PackReader& read)
{
    for (const auto& f : namesAndPaths)
    {
        TOOLS_TreeEntry e;
        e.name = f.first;
        if (read ? !read(f.second, e.data, error) : !TOOLS_ReadFile(f.second, e.data))
        {
            // A reader reports its own error; TOOLS_ReadFile gives none, so the message is made
            // here. Entries read before the failure stay in the list.
            if (!read)
                error = "cannot read " + f.second;
            return false;
        }
        entries.push_back(std::move(e));
    }
    return true;
}
