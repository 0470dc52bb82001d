/*
 * Lays out a host folder as a disc with invented sector numbers and serves reads from it. A scan
 * collects the regular files, sorts them by key and gives them consecutive sector runs; the
 * searches by name and by sector are binary searches that depend on this order. Lookups and reads
 * first check that the index matches the configured root, and a rescan invalidates entry pointers
 * handed out earlier. One file descriptor stays open between reads, tied to a position in the
 * index.
 */
#include "host/machine/cdvd_disc.h"

#include "host/host.h"
#include "host/hostpath.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Disc
{
    host::string                root;
    bool                        scanned = false;
    host::vector<HostDiscEntry> files; // by key, then by the exact spelling
    // The file last read stays open: sequential reads touch one file.
    int lastFile = -1;
    int lastFd   = -1;
};

Disc s_Disc;

// Changes ASCII letters only, whatever the locale, so index keys and searched names are folded
// alike.
void Upper(host::string& s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
}

void CloseCached()
{
    if (s_Disc.lastFd >= 0)
        close(s_Disc.lastFd);
    s_Disc.lastFd   = -1;
    s_Disc.lastFile = -1;
}

// Adds the regular files under DIR (REL from the root) to the index. Links
// are skipped so that nothing outside the folder is reached; folders that
// cannot be read are left out.
void ScanFolder(const host::string& dir, const host::string& rel)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    host::string path, relPath;
    while (const dirent* ent = readdir(d))
    {
        const std::string_view name = ent->d_name;
        if (name == "." || name == "..")
            continue;
        path = dir;
        // The configured root may already end in '/'.
        if (path.back() != '/')
            path += '/';
        path += name;
        relPath = rel;
        if (!relPath.empty())
            relPath += '/';
        relPath += name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ScanFolder(path, relPath);
        else if (S_ISREG(st.st_mode) && (unsigned long long)st.st_size <= 0x7FFFFFFFu)
        {
            HostDiscEntry e;
            e.hostPath = path;
            e.key      = relPath;
            Upper(e.key);
            // The size test above keeps this within 31 bits, so rounding up to whole sectors
            // cannot overflow a u32.
            e.size = (u32)st.st_size;
            e.lsn  = 0;
            s_Disc.files.push_back(std::move(e));
        }
    }
    closedir(d);
}

void Scan()
{
    // Must come before the list changes: lastFile is a position in it and would otherwise name a
    // different file.
    CloseCached();
    s_Disc.files.clear();
    s_Disc.root    = HOST_Config().discRoot;
    // Set even for an empty root, so that EnsureScanned does not scan again on each call.
    s_Disc.scanned = true;
    if (s_Disc.root.empty())
        return;

    ScanFolder(s_Disc.root, host::string());
    // A stable layout: by upper-case path, then by the exact spelling.
    std::sort(s_Disc.files.begin(), s_Disc.files.end(),
              [](const HostDiscEntry& a, const HostDiscEntry& b)
              { return a.key != b.key ? a.key < b.key : a.hostPath < b.hostPath; });
    u32 lsn = kHostDiscFirstSector;
    for (HostDiscEntry& e : s_Disc.files)
    {
        e.lsn = lsn;
        // Rounds up: 5000 bytes at sector 32 take 3 sectors, and the next file starts at 35. An
        // empty file takes none and shares its number with the next one.
        lsn += (e.size + kHostDiscSectorBytes - 1) / kHostDiscSectorBytes;
    }
}

void EnsureScanned()
{
    if (!s_Disc.scanned || s_Disc.root != HOST_Config().discRoot)
        Scan();
}

// "\DATA\FILE.EXT;1" -> "DATA/FILE.EXT"; "\README.;1" -> "README".
bool KeyOf(const char* name, host::string& key)
{
    // Only whether HOST_MapName accepts the name counts; the mapped path itself is not used.
    host::string mapped;
    if (!name || !HOST_MapName(".", name, mapped))
        return false;
    std::string_view rel  = HOST_SkipDevice(name);
    size_t           semi = rel.rfind(';');
    if (semi != std::string_view::npos)
        rel = rel.substr(0, semi);
    key.clear();
    // Both slash kinds separate components; empty ones and "." are dropped, so "\\DATA\.\A"
    // becomes "DATA/A".
    size_t i = 0;
    while (i <= rel.size())
    {
        size_t                 j    = rel.find_first_of("/\\", i);
        const std::string_view comp = rel.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (!comp.empty() && comp != ".")
        {
            if (!key.empty())
                key += '/';
            key += comp;
        }
        if (j == std::string_view::npos)
            break;
        i = j + 1;
    }
    // A name without an extension is spelt with a bare '.' on the disc.
    if (!key.empty() && key.back() == '.')
        key.pop_back();
    Upper(key);
    return !key.empty();
}

// A failed open leaves the cache empty, so the next read of that file tries again.
int FdFor(int index)
{
    if (s_Disc.lastFile == index && s_Disc.lastFd >= 0)
        return s_Disc.lastFd;
    CloseCached();
    int fd = open(s_Disc.files[index].hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        s_Disc.lastFd   = fd;
        s_Disc.lastFile = index;
    }
    return fd;
}

// Fills all BYTES of DEST. For a 5000-byte file, 2048 bytes from offset 4096 are 904 from the file
// and 1144 zeros.
void ReadIndex(int index, u32 offset, u8* dest, u32 bytes)
{
    const HostDiscEntry& e     = s_Disc.files[index];
    u32                  avail = offset < e.size ? e.size - offset : 0;
    u32                  n     = std::min(avail, bytes);
    u32                  got   = 0;
    int                  fd    = n ? FdFor(index) : -1;
    while (fd >= 0 && got < n)
    {
        // pread takes its own offset, so the shared descriptor needs no seek. Short reads go round
        // again; an error or early end leaves the rest to the memset.
        ssize_t r = pread(fd, dest + got, n - got, (off_t)(offset + got));
        if (r <= 0)
            break;
        got += (u32)r;
    }
    std::memset(dest + got, 0, bytes - got);
}
} // namespace

void HostDisc_Rescan() { Scan(); }

// The result points into the index and holds only until the next scan.
const HostDiscEntry* HostDisc_Find(const char* name)
{
    EnsureScanned();
    host::string key;
    if (!KeyOf(name, key))
        return nullptr;
    // Where two spellings differ only in case, the first in order wins.
    auto it = std::lower_bound(s_Disc.files.begin(), s_Disc.files.end(), key,
                               [](const HostDiscEntry& e, const host::string& k) { return e.key < k; });
    return it == s_Disc.files.end() || it->key != key ? nullptr : &*it;
}

void HostDisc_ReadFile(const HostDiscEntry& entry, u32 offset, void* dest, u32 bytes)
{
    EnsureScanned();
    // The position comes from the entry's address, so ENTRY must be the index's own element and
    // not a copy.
    int index = (int)(&entry - s_Disc.files.data());
    if (index < 0 || index >= (int)s_Disc.files.size())
    {
        std::memset(dest, 0, bytes);
        return;
    }
    ReadIndex(index, offset, (u8*)dest, bytes);
}

void HostDisc_ReadSectors(u32 lsn, u32 sectors, void* dest)
{
    EnsureScanned();
    u8* out = (u8*)dest;
    std::memset(out, 0, (size_t)sectors * kHostDiscSectorBytes);
    // The first file whose range ends after LSN.
    auto      it        = std::upper_bound(s_Disc.files.begin(), s_Disc.files.end(), lsn,
                                           [](u32 s, const HostDiscEntry& e)
                                           { return s < e.lsn + (e.size + kHostDiscSectorBytes - 1) / kHostDiscSectorBytes; });
    // 64 bits, so that a range near the top of the u32 numbers does not wrap.
    const u64 endSector = (u64)lsn + sectors;
    for (; it != s_Disc.files.end() && it->lsn < endSector; ++it)
    {
        const u64 fileSectors = (it->size + kHostDiscSectorBytes - 1) / kHostDiscSectorBytes;
        const u64 from        = std::max<u64>(lsn, it->lsn);
        const u64 to          = std::min<u64>(endSector, it->lsn + fileSectors);
        // Empty files inside the range end up here, with FROM equal to TO.
        if (from >= to)
            continue;
        // For the 5000-byte file at 32, reading 2 sectors from 34 takes file offset 4096 into the
        // start of OUT; the file at 35 then lands at OUT + 2048.
        ReadIndex((int)(it - s_Disc.files.begin()), (u32)((from - it->lsn) * kHostDiscSectorBytes),
                  out + (from - lsn) * kHostDiscSectorBytes, (u32)((to - from) * kHostDiscSectorBytes));
    }
}
