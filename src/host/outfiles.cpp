#include "host/outfiles.h"

#include "host/allocator.h"

namespace
{
host::vector<host::string> s_Files;
} // namespace

void HOST_NoteFileWritten(std::string_view path)
{
    for (const host::string& f : s_Files)
        if (std::string_view(f) == path)
            return;
    s_Files.emplace_back(path);
}

int HOST_FilesWritten() { return (int)s_Files.size(); }

void HOST_ForgetFilesWritten() { s_Files.clear(); }
