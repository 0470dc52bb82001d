#include "host/machine/cdvd_disc.h"

#include "host/host.h"
#include "host/hostpath.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Disc
{
    std::string                          root;
    bool                                 scanned = false;
    std::vector<HostDiscEntry>           files; // by sector
    std::unordered_map<std::string, int> byKey;
    // The file last read stays open: sequential reads touch one file.
    int lastFile = -1;
    int lastFd   = -1;
};

Disc s_Disc;

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

void CloseCached()
{
    if (s_Disc.lastFd >= 0)
        close(s_Disc.lastFd);
    s_Disc.lastFd   = -1;
    s_Disc.lastFile = -1;
}

void Scan()
{
    CloseCached();
    s_Disc.files.clear();
    s_Disc.byKey.clear();
    s_Disc.root    = HOST_Config().discRoot;
    s_Disc.scanned = true;
    if (s_Disc.root.empty())
        return;

    std::error_code                  ec;
    fs::recursive_directory_iterator it(s_Disc.root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec))
    {
        // Links are skipped so that nothing outside the folder is reached.
        const fs::file_status st = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(st))
            continue;
        const uintmax_t size = it->file_size(ec);
        if (ec || size > 0x7FFFFFFFu)
            continue;
        HostDiscEntry e;
        e.hostPath = it->path().string();
        e.key      = Upper(fs::relative(it->path(), s_Disc.root, ec).generic_string());
        e.size     = (u32)size;
        e.lsn      = 0;
        if (!ec)
            s_Disc.files.push_back(std::move(e));
    }
    // A stable layout: by upper-case path, then by the exact spelling.
    std::sort(s_Disc.files.begin(), s_Disc.files.end(),
              [](const HostDiscEntry& a, const HostDiscEntry& b)
              { return a.key != b.key ? a.key < b.key : a.hostPath < b.hostPath; });
    u32 lsn = kHostDiscFirstSector;
    for (size_t i = 0; i < s_Disc.files.size(); ++i)
    {
        HostDiscEntry& e = s_Disc.files[i];
        e.lsn            = lsn;
        lsn += (e.size + kHostDiscSectorBytes - 1) / kHostDiscSectorBytes;
        s_Disc.byKey.emplace(e.key, (int)i); // the first spelling wins
    }
}

void EnsureScanned()
{
    if (!s_Disc.scanned || s_Disc.root != HOST_Config().discRoot)
        Scan();
}

// "\DATA\FILE.EXT;1" -> "DATA/FILE.EXT"; "\README.;1" -> "README".
bool KeyOf(const char* name, std::string& key)
{
    std::string mapped;
    if (!name || !HOST_MapName(".", name, mapped))
        return false;
    std::string rel = HOST_SkipDevice(name);
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    size_t semi = rel.rfind(';');
    if (semi != std::string::npos)
        rel.erase(semi);
    key.clear();
    size_t i = 0;
    while (i <= rel.size())
    {
        size_t      j    = rel.find('/', i);
        std::string comp = rel.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (!comp.empty() && comp != ".")
        {
            if (!key.empty())
                key += '/';
            key += comp;
        }
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    // A name without an extension is spelt with a bare '.' on the disc.
    if (!key.empty() && key.back() == '.')
        key.pop_back();
    key = Upper(key);
    return !key.empty();
}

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

void ReadIndex(int index, u32 offset, u8* dest, u32 bytes)
{
    const HostDiscEntry& e     = s_Disc.files[index];
    u32                  avail = offset < e.size ? e.size - offset : 0;
    u32                  n     = std::min(avail, bytes);
    u32                  got   = 0;
    int                  fd    = n ? FdFor(index) : -1;
    while (fd >= 0 && got < n)
    {
        ssize_t r = pread(fd, dest + got, n - got, (off_t)(offset + got));
        if (r <= 0)
            break;
        got += (u32)r;
    }
    std::memset(dest + got, 0, bytes - got);
}
} // namespace

void HostDisc_Rescan() { Scan(); }

const HostDiscEntry* HostDisc_Find(const char* name)
{
    EnsureScanned();
    std::string key;
    if (!KeyOf(name, key))
        return nullptr;
    auto it = s_Disc.byKey.find(key);
    return it == s_Disc.byKey.end() ? nullptr : &s_Disc.files[it->second];
}

void HostDisc_ReadFile(const HostDiscEntry& entry, u32 offset, void* dest, u32 bytes)
{
    EnsureScanned();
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
    const u64 endSector = (u64)lsn + sectors;
    for (; it != s_Disc.files.end() && it->lsn < endSector; ++it)
    {
        const u64 fileSectors = (it->size + kHostDiscSectorBytes - 1) / kHostDiscSectorBytes;
        const u64 from        = std::max<u64>(lsn, it->lsn);
        const u64 to          = std::min<u64>(endSector, it->lsn + fileSectors);
        if (from >= to)
            continue;
        ReadIndex((int)(it - s_Disc.files.begin()), (u32)((from - it->lsn) * kHostDiscSectorBytes),
                  out + (from - lsn) * kHostDiscSectorBytes, (u32)((to - from) * kHostDiscSectorBytes));
    }
}
