// The folder a fuzz target writes its files into: made once, set as the host
// and out folders, removed at exit. Without one the target stops rather than
// work in a shared folder.
#pragma once

#include "host/host.h"
#include "lib/TempDir.h"

#include <cstdlib>
#include <string>

inline const std::string& FuzzFolder()
{
    static TempDir     s_Dir;
    static std::string s_Folder;
    if (s_Folder.empty())
    {
        if (s_Dir.Path().empty())
            std::abort();
        s_Folder               = s_Dir.Path();
        HOST_Config().hostRoot = s_Folder;
        HOST_Config().outDir   = s_Folder;
    }
    return s_Folder;
}
