// datatool tree pack OUT.tre --root DIR [--data-path P] FILES...: packs files
//   (or whole folders) under DIR into an archive; each is keyed by the name
//   the game asks for, "$/" + its path under DIR expanded under the data path.
// datatool tree list TRE [NAMES...]: prints the directory; names given are
//   matched to their entries.
// datatool tree extract TRE NAME OUT [--mount INNER]...: reads NAME through
//   the tree-file manager with TRE (then each INNER archive) mounted.

#include "base/x_stdio.h"
#include "data/TreeFile.h"
#include "data/TreeFileManager.h"
#include "datatool/Command.h"
#include "host/host.h"
#include "lib/ToolsCommon.h"
#include "lib/TreeWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace stdfs = std::filesystem;

namespace
{
int TreePack(const std::vector<std::string>& args)
{
    TOOLS_PackSources sources;
    if (TOOLS_ParsePackArgs(args, sources) <= 0)
        return DatatoolUsage("tree pack OUT.tre --root DIR [--data-path P] FILES...");
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<TOOLS_TreeEntry>                     entries;
    std::vector<u8>                                  image;
    std::string                                      error;
    if (!TOOLS_CollectPackFiles(sources, found, error) || !TOOLS_ReadPackEntries(found, entries, error) ||
        !TOOLS_BuildTree(entries, image, error))
        return DatatoolError("%s", error.c_str());
    if (!TOOLS_WriteFile(sources.out, image.data(), image.size()))
        return DatatoolError("cannot write %s", sources.out.c_str());
    std::printf("%s: %u files, %u bytes\n", sources.out.c_str(), (unsigned)entries.size(), (unsigned)image.size());
    return 0;
}

int List(const std::vector<std::string>& args)
{
    if (args.empty())
        return DatatoolUsage("tree list TRE [NAMES...]");
    std::vector<u8> image;
    if (!TOOLS_ReadFile(args[0], image) || image.size() > 0xFFFFFFFFu)
        return DatatoolError("cannot read %s", args[0].c_str());
    CTreeFile tree(image.data(), (u32)image.size());
    if (!tree.GetNumFiles() && image.size() >= 4 && (image[0] | image[1] | image[2] | image[3]))
        return DatatoolError("%s: damaged directory", args[0].c_str());
    std::map<u32, std::string> names;
    for (size_t i = 1; i < args.size(); ++i)
        names[TOOLS_TreeNameHash(args[i])] = args[i];
    std::printf("%d files\n", tree.GetNumFiles());
    for (int i = 0; i < tree.GetNumFiles(); ++i)
    {
        const CFileEntry& e = tree.GetEntry(i);
        auto              n = names.find(e.m_NameHash);
        std::printf("%08x %10u %10u %s\n", e.m_NameHash, e.m_Offset, e.m_Length,
                    n == names.end() ? "" : n->second.c_str());
    }
    return 0;
}

// Why NAME cannot be mounted through the installed file handlers; empty
// when it can. An inner archive is looked for in those mounted before it.
std::string Unmountable(const std::string& name, bool inner)
{
    CTreeFile tree(name.c_str());
    if (!tree.GetHandle())
        return inner ? "not in the archives mounted before it" : "cannot be opened";
    if (tree.GetNumFiles())
        return "";
    // No entries: an empty archive, or a directory the reader refused.
    u32 count = 0;
    int bytes = 0;
    if (unsigned int* h = _STDIO_Open(name.c_str(), "rb"))
    {
        bytes = _STDIO_FileLength(h);
        _STDIO_Read(h, (unsigned char*)&count, 4);
        _STDIO_Close(h);
    }
    return bytes < 4 || count ? "its directory is damaged" : "";
}

int Extract(const std::vector<std::string>& args)
{
    std::vector<std::string> plain, mounts;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--mount" && i + 1 < args.size())
            mounts.push_back(args[++i]);
        else
            plain.push_back(args[i]);
    }
    if (plain.size() != 3)
        return DatatoolUsage("tree extract TRE NAME OUT [--mount INNER]...");
    const stdfs::path archive(plain[0]);
    HOST_Config().hostRoot = archive.has_parent_path() ? archive.parent_path().string() : ".";
    std::vector<u8> data;
    bool            found = false;
    std::string     why, unusable;
    {
        CTreeFileManager manager;
        why = Unmountable(archive.filename().string(), false);
        if (!why.empty())
            unusable = plain[0];
        else
            manager.MountTree(archive.filename().string().c_str(), false);
        // Only what the archives hold: no loose files from the folder.
        CTreeFileManager::SetFileExistsBehavior(false);
        for (size_t i = 0; i < mounts.size() && why.empty(); ++i)
        {
            why = Unmountable(mounts[i], true);
            if (!why.empty())
                unusable = mounts[i];
            else
                manager.MountTree(mounts[i].c_str(), false);
        }
        unsigned int* h = why.empty() ? _STDIO_Open(plain[1].c_str(), "rb") : nullptr;
        if (h)
        {
            found = true;
            data.resize((size_t)std::max(0, _STDIO_FileLength(h)));
            const int got = _STDIO_Read(h, data.data(), (int)data.size());
            data.resize(got > 0 ? (size_t)got : 0);
            _STDIO_Close(h);
        }
        CTreeFileManager::SetFileExistsBehavior(true);
        manager.UnmountAll();
    }
    if (!why.empty())
        return DatatoolError("cannot mount %s: %s", unusable.c_str(), why.c_str());
    if (!found)
        return DatatoolError("%s is not in %s", plain[1].c_str(), plain[0].c_str());
    if (!TOOLS_WriteFile(plain[2], data.empty() ? (const void*)"" : data.data(), data.size()))
        return DatatoolError("cannot write %s", plain[2].c_str());
    return 0;
}

int Tree(const std::vector<std::string>& args)
{
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (!args.empty() && args[0] == "pack")
        return TreePack(rest);
    if (!args.empty() && args[0] == "list")
        return List(rest);
    if (!args.empty() && args[0] == "extract")
        return Extract(rest);
    return DatatoolUsage("tree pack|list|extract ...");
}

DatatoolCommand s_Tree("tree",
                       "pack OUT.tre --root DIR [--data-path P] FILES... | list TRE [NAMES...] | extract TRE NAME OUT "
                       "[--mount INNER]...    tree-file archives",
                       Tree,
                       "tree pack OUT.tre --root DIR FILES...   pack files (relative to DIR) into a tree-file archive\n"
                       "  --data-path P                 the data path the keys are made under\n"
                       "tree list TRE [NAMES...]        list an archive's files through the engine's reader\n"
                       "tree extract TRE NAME OUT       copy one file out of an archive\n"
                       "  --mount INNER                 mount an archive held inside first (may repeat)\n");
} // namespace
