/*
 * Keeps a memory card's contents in a host folder and answers the card operations with ordinary
 * file calls. A caller turns a card name into a relative path with McCardResolve, then passes that
 * path to the operations, which join it to the folder without checking it again. Free space is not
 * stored: McCardFreeClusters counts it from the files, and the caller hands the result to
 * McCardMkdir and McCardWrite. File contents and the card's own settings are replaced through a
 * temporary file and a rename.
 */
#include "host/machine/memcard_card.h"

#include "host/outfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kClusterBytes = 1024;
constexpr int kMaxName      = 31; // a card name fits 32 bytes with its 0

host::string Join(const host::string& folder, const host::string& rel)
{
    // An empty REL is the card's root, so the folder comes back without a trailing slash.
    return rel.empty() ? folder : folder + "/" + rel;
}

bool IsCardFolder(const host::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// SIZE is written only when the result is true.
bool IsFile(const host::string& path, long long* size = nullptr)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

// Rounds up: 0 bytes take 0 clusters, 1 and 1024 take 1, and 1025 take 2.
int Clusters(long long bytes) { return (int)((bytes + kClusterBytes - 1) / kClusterBytes); }

// Card-visible entries of a host folder (host names starting with '.' left out).
host::vector<host::string> Entries(const host::string& path)
{
    host::vector<host::string> names;
    DIR*                       d = opendir(path.c_str());
    // A folder that cannot be opened looks the same as an empty one.
    if (!d)
        return names;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

// An empty file gives true with nothing in OUT; one that cannot be opened gives false, which is
// how McCardWrite refuses to create files.
bool ReadWhole(const host::string& path, host::vector<unsigned char>& out)
{
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char chunk[4096];
    size_t        n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

// Writes DATA to a temporary name beside PATH, then renames it over PATH, so
// PATH holds the old or the new contents, never part of them.
bool WriteAtomic(const host::string& path, const void* data, size_t bytes)
{
    const size_t       slash = path.rfind('/');
    // "DIR/FILE" becomes "DIR/.tmp-FILE". The leading dot hides it from Entries, and staying in
    // the same folder keeps the rename within one file system.
    const host::string tmp   = path.substr(0, slash + 1) + ".tmp-" + path.substr(slash + 1);
    FILE*              f     = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    // Closing comes first in the test because it flushes buffered data and can fail by itself, and
    // because the file must be closed even after a short write.
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0)
    {
        std::remove(tmp.c_str());
        return false;
    }
    HOST_NoteFileWritten(path);
    return true;
}

// Times are in UTC. The C library counts months from 0 and years from 1900, hence the two offsets.
void FillTime(time_t t, sceMcStDateTime& out)
{
    struct tm tm;
    gmtime_r(&t, &tm);
    out.resv2 = 0;
    out.sec   = (u8)tm.tm_sec;
    out.min   = (u8)tm.tm_min;
    out.hour  = (u8)tm.tm_hour;
    out.day   = (u8)tm.tm_mday;
    out.month = (u8)(tm.tm_mon + 1);
    out.year  = (u16)(tm.tm_year + 1900);
}
} // namespace

bool McCardPresent(const host::string& folder) { return IsCardFolder(folder); }

// Without a ".card" file the defaults of McCardInfo stand. Unknown keys are skipped, and reading
// stops at the first pair that is not a word and a number.
McCardInfo McCardReadInfo(const host::string& folder)
{
    McCardInfo info;
    FILE*      f = std::fopen((folder + "/.card").c_str(), "r");
    if (!f)
        return info;
    char key[32];
    int  value;
    // The width 31 leaves room in KEY for the closing 0.
    while (std::fscanf(f, "%31s %d", key, &value) == 2)
    {
        if (!std::strcmp(key, "type"))
            info.type = value;
        else if (!std::strcmp(key, "clusters"))
            info.clusters = value < 0 ? 0 : value;
        else if (!std::strcmp(key, "formatted"))
            info.formatted = value != 0;
    }
    std::fclose(f);
    return info;
}

bool McCardWriteInfo(const host::string& folder, const McCardInfo& info)
{
    // The three lines take at most 50 characters even with the longest int values, so the text is
    // never cut.
    char text[96];
    int  n = std::snprintf(text, sizeof text, "type %d\nclusters %d\nformatted %d\n", info.type, info.clusters,
                          info.formatted ? 1 : 0);
    return WriteAtomic(folder + "/.card", text, (size_t)n);
}

// With 8000 clusters, one directory holding a 1500-byte file uses 1 + 2 and leaves 7997. A card
// holding more than its size reports 0, not a negative count.
int McCardFreeClusters(const host::string& folder, const McCardInfo& info)
{
    int used = 0;
    for (const host::string& name : Entries(folder))
    {
        const host::string path = folder + "/" + name;
        long long          size = 0;
        if (IsCardFolder(path))
        {
            ++used;
            for (const host::string& inner : Entries(path))
                if (IsFile(path + "/" + inner, &size))
                    used += Clusters(size);
        }
        else if (IsFile(path, &size))
            used += Clusters(size);
    }
    return used >= info.clusters ? 0 : info.clusters - used;
}

// In directory "SAVE", "icon" gives "SAVE/icon" and "/icon" gives "icon". Repeated and trailing
// slashes add no part. REL is left untouched when the name is refused.
bool McCardResolve(const host::string& cwd, const char* name, host::string& rel)
{
    if (!name)
        return false;
    host::vector<host::string> parts;
    if (*name != '/' && !cwd.empty())
        parts.push_back(cwd);
    const char* p = name;
    while (*p)
    {
        while (*p == '/')
            ++p;
        const char* end = p;
        while (*end && *end != '/')
            ++end;
        if (end > p)
        {
            const host::string comp(p, end);
            // Refusing a leading dot shuts out "." and ".." as well as the host's own files, so no
            // accepted part of NAME can climb out of the folder.
            if (comp.size() > kMaxName || comp[0] == '.' || comp.find_first_of("\\:") != host::string::npos)
                return false;
            for (unsigned char c : comp)
                if (c < 0x20 || c == 0x7F)
                    return false;
            parts.push_back(comp);
        }
        p = end;
    }
    // The current directory counts as a level: "A/B" from inside "SAVE" makes three parts and is
    // refused.
    if (parts.size() > 2)
        return false;
    rel = parts.empty() ? host::string() : parts.size() == 1 ? parts[0] : parts[0] + "/" + parts[1];
    return true;
}

int McCardMkdir(const host::string& folder, const host::string& rel, int freeClusters)
{
    // Directories exist only in the root, so a path with a slash is refused.
    if (rel.empty() || rel.find('/') != host::string::npos)
        return sceMcResNoEntry;
    const host::string path = Join(folder, rel);
    struct stat        st;
    // Anything already there, file or directory, blocks the name, and this is reported before a
    // full card is.
    if (stat(path.c_str(), &st) == 0)
        return sceMcResNoEntry;
    if (freeClusters < 1)
        return sceMcResFullDevice;
    return mkdir(path.c_str(), 0755) == 0 ? sceMcResSucceed : sceMcResNoEntry;
}

int McCardIsDir(const host::string& folder, const host::string& rel)
{
    return IsCardFolder(Join(folder, rel)) ? sceMcResSucceed : sceMcResNoEntry;
}

// Returns 1 with OUT filled or 0 with OUT zeroed, as a count of entries found.
int McCardStat(const host::string& folder, const host::string& rel, sceMcTblGetDir& out)
{
    std::memset(&out, 0, sizeof out);
    const host::string path = Join(folder, rel);
    struct stat        st;
    if (rel.empty() || stat(path.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
        return 0;
    FillTime(st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime, out.create);
    FillTime(st.st_mtime, out.modify);
    // For a directory the size field holds its number of visible entries.
    out.fileSizeByte = S_ISREG(st.st_mode) ? (u32)st.st_size : (u32)Entries(path).size();
    out.attrFile     = sceMcFileAttrReadable | sceMcFileAttrWriteable | sceMcFileAttrExists |
                   (S_ISDIR(st.st_mode) ? sceMcFileAttrSubdir : sceMcFileAttrFile);
    const size_t slash = rel.rfind('/');
    std::snprintf(out.entryName, sizeof out.entryName, "%s",
                  rel.c_str() + (slash == host::string::npos ? 0 : slash + 1));
    return 1;
}

int McCardCreate(const host::string& folder, const host::string& rel)
{
    const host::string path = Join(folder, rel);
    if (rel.empty() || IsCardFolder(path))
        return sceMcResNoEntry;
    // An existing file keeps its contents; creating it again simply succeeds.
    if (IsFile(path))
        return sceMcResSucceed;
    const size_t slash = rel.rfind('/');
    // A missing parent directory is an error and is not made on the way.
    if (slash != host::string::npos && !IsCardFolder(Join(folder, rel.substr(0, slash))))
        return sceMcResNoEntry;
    return WriteAtomic(path, "", 0) ? sceMcResSucceed : sceMcResNoEntry;
}

// Returns the bytes actually read: fewer than SIZE near the end of the file, and 0 past it or for
// a SIZE of 0 or less.
int McCardRead(const host::string& folder, const host::string& rel, int pos, void* buffer, int size)
{
    FILE* f = std::fopen(Join(folder, rel).c_str(), "rb");
    if (!f)
        return sceMcResNoEntry;
    int n = 0;
    if (size > 0 && std::fseek(f, pos, SEEK_SET) == 0)
        n = (int)std::fread(buffer, 1, (size_t)size, f);
    std::fclose(f);
    return n;
}

int McCardWrite(const host::string& folder, const host::string& rel, int pos, const void* data, int size,
                int freeClusters)
{
    const host::string          path = Join(folder, rel);
    host::vector<unsigned char> bytes;
    if (!ReadWhole(path, bytes))
        return sceMcResNoEntry;
    if (size <= 0)
        return 0;
    const size_t end = (size_t)pos + (size_t)size;
    // Only growth is charged. Adding 100 bytes to a 1000-byte file ends at 1100, which is 2
    // clusters against 1, so one free cluster is needed; overwriting inside the file needs none.
    if (Clusters((long long)end) - Clusters((long long)bytes.size()) > freeClusters)
        return sceMcResFullDevice;
    if (bytes.size() < end)
        bytes.resize(end);
    std::memcpy(bytes.data() + pos, data, (size_t)size);
    // If the host write fails, the old file is still whole and the card reports itself full.
    return WriteAtomic(path, bytes.data(), bytes.size()) ? size : sceMcResFullDevice;
}

int McCardDelete(const host::string& folder, const host::string& rel)
{
    const host::string path = Join(folder, rel);
    if (rel.empty())
        return sceMcResNoEntry;
    if (IsCardFolder(path))
    {
        // Only card-visible entries block the delete.
        if (!Entries(path).empty())
            return sceMcResNotEmpty;
        // Host leftovers (temporary files of an interrupted write) go with it.
        DIR* d = opendir(path.c_str());
        if (d)
        {
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    std::remove((path + "/" + e->d_name).c_str());
            closedir(d);
        }
        // rmdir takes only an empty folder, hence the clearing above.
        return rmdir(path.c_str()) == 0 ? sceMcResSucceed : sceMcResNoEntry;
    }
    if (IsFile(path))
        return std::remove(path.c_str()) == 0 ? sceMcResSucceed : sceMcResNoEntry;
    return sceMcResNoEntry;
}

int McCardRename(const host::string& folder, const host::string& rel, const host::string& name)
{
    const size_t slash  = rel.rfind('/');
    // Keeps the directory part with its slash, so "DIR/OLD" renamed to "NEW" becomes "DIR/NEW".
    host::string target = slash == host::string::npos ? host::string() : rel.substr(0, slash + 1);
    host::string checked;
    // The new name is one plain card name: no directories, nothing the card cannot hold.
    if (rel.empty() || name.find('/') != host::string::npos || !McCardResolve("", name.c_str(), checked) ||
        checked.empty())
        return sceMcResNoEntry;
    target += name;
    const host::string from = Join(folder, rel), to = Join(folder, target);
    struct stat        st;
    // The host's rename would silently replace an existing file, so a taken name is refused
    // beforehand.
    if (stat(from.c_str(), &st) != 0 || stat(to.c_str(), &st) == 0)
        return sceMcResNoEntry;
    return std::rename(from.c_str(), to.c_str()) == 0 ? sceMcResSucceed : sceMcResNoEntry;
}

int McCardFormat(const host::string& folder, McCardInfo& info)
{
    for (const host::string& name : Entries(folder))
    {
        const host::string path = folder + "/" + name;
        if (IsCardFolder(path))
        {
            // Files go first because McCardDelete refuses a directory that still has visible
            // entries.
            for (const host::string& inner : Entries(path))
                std::remove((path + "/" + inner).c_str());
            McCardDelete(folder, name);
        }
        else
            std::remove(path.c_str());
    }
    // The ".card" file is skipped by Entries and rewritten here, so type and size outlive the
    // format.
    info.formatted = true;
    return McCardWriteInfo(folder, info) ? sceMcResSucceed : sceMcResNoCard;
}
