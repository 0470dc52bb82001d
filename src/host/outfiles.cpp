/*
 * Keeps a mutex-guarded list of distinct paths, compared as exact text.
 */
#include "host/outfiles.h"

#include "host/allocator.h"
#include "host/shotwriter.h"

#include <mutex>

namespace
{
// The shot writer notes its files from its own thread.
std::mutex                 s_FilesLock;
host::vector<host::string> s_Files;
} // namespace

void HOST_NoteFileWritten(std::string_view path)
{
    std::lock_guard<std::mutex> hold(s_FilesLock);
    for (const host::string& f : s_Files)
        if (std::string_view(f) == path)
            return;
    s_Files.emplace_back(path);
}

int HOST_FilesWritten()
{
    // Must precede the lock: the writer thread needs the same mutex to note its files, so waiting
    // while holding it could deadlock.
    HOST_FinishShots();
    std::lock_guard<std::mutex> hold(s_FilesLock);
    return (int)s_Files.size();
}

void HOST_ForgetFilesWritten()
{
    HOST_FinishShots();
    std::lock_guard<std::mutex> hold(s_FilesLock);
    s_Files.clear();
}
