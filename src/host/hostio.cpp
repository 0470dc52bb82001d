/*
 * Serves file calls by turning names into host paths with HOST_MapName and passing descriptors
 * straight to the POSIX calls. A read-only open tries the host root first and then the output
 * folder; other opens go to the output folder alone. The descriptor sceOpen returns is the
 * system's own, so the other functions hand it on without a table, and the caller must close it
 * with sceClose.
 */
#include "host/hostio.h"

#include "host/host.h"
#include "host/hostpath.h"
#include "host/outfiles.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// An unset folder means the working folder.
std::string_view RootOr(const host::string& root)
{
    return root.empty() ? std::string_view(".") : std::string_view(root);
}
} // namespace

int sceOpen(const char* name, int flags, ...)
{
    const HostConfig& cfg   = HOST_Config();
    const bool        write = (flags & 3) != SCE_RDONLY;
    host::string      path;

    // The kit's flag values are not the host's, so each is translated on its own.
    int oflags = 0;
    switch (flags & 3)
    {
    case SCE_WRONLY:
        oflags = O_WRONLY;
        break;
    case SCE_RDWR:
        oflags = O_RDWR;
        break;
    default:
        oflags = O_RDONLY;
        break;
    }
    if (flags & SCE_APPEND)
        oflags |= O_APPEND;
    if (flags & SCE_CREAT)
        oflags |= O_CREAT;
    if (flags & SCE_TRUNC)
        oflags |= O_TRUNC;
    // Keeps the descriptor from passing to a program started with exec.
    oflags |= O_CLOEXEC;

    if (!write)
    {
        if (HOST_MapName(RootOr(cfg.hostRoot), name, path))
        {
            int fd = open(path.c_str(), oflags);
            if (fd >= 0)
                return fd;
        }
    }
    if (!HOST_MapName(RootOr(cfg.outDir), name, path))
        return -1;
    // A file the game writes into a folder of its own (a saved performance
    // group under Data/Perf) gets that folder inside the out folder; a
    // missing out folder stays missing.
    if (oflags & O_CREAT)
    {
        std::error_code ignored;
        if (std::filesystem::is_directory(std::string(RootOr(cfg.outDir)), ignored))
            std::filesystem::create_directories(std::filesystem::path(path.c_str()).parent_path(), ignored);
    }
    int fd = open(path.c_str(), oflags, 0644);
    if (fd < 0)
        return -1;
    HOST_NoteFileWritten(path);
    return fd;
}

int sceClose(int fd) { return close(fd); }

// Repeats short reads until the request is filled or the file ends: asking for 100 bytes with 60
// left returns 60. An error after some bytes returns the count so far; -1 means nothing was read.
int sceRead(int fd, void* buffer, int bytes)
{
    if (bytes <= 0)
        return 0;
    int total = 0;
    while (total < bytes)
    {
        ssize_t n = read(fd, (char*)buffer + total, (size_t)(bytes - total));
        if (n < 0)
            return total ? total : -1;
        if (n == 0)
            break;
        total += (int)n;
    }
    return total;
}

// A partial write continues from where it stopped, with the same return rule as sceRead.
int sceWrite(int fd, const void* buffer, int bytes)
{
    if (bytes <= 0)
        return 0;
    int total = 0;
    while (total < bytes)
    {
        ssize_t n = write(fd, (const char*)buffer + total, (size_t)(bytes - total));
        if (n <= 0)
            return total ? total : -1;
        total += (int)n;
    }
    return total;
}

int sceLseek(int fd, int offset, int whence)
{
    int   w = whence == SCE_SEEK_END ? SEEK_END : whence == SCE_SEEK_CUR ? SEEK_CUR : SEEK_SET;
    off_t r = lseek(fd, offset, w);
    return r < 0 ? -1 : (int)r;
}
