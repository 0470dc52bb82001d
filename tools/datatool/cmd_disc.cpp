// datatool disc SRC OUT: builds a disc folder from the readable sample sources.

#include "datatool/Command.h"
#include "lib/MemCardWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
int Disc(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return DatatoolError("usage: disc SRC OUT");
    std::error_code ec;
    const fs::path  src = args[0], out = args[1];
    if (!fs::is_directory(src, ec))
        return DatatoolError("no such folder: %s", src.c_str());
    // Only a folder this command made before is emptied: a marker file says so.
    const fs::path marker = out / ".datatool-disc";
    if (fs::exists(out, ec) && !fs::is_empty(out, ec) && !fs::exists(marker, ec))
        return DatatoolError("%s exists and was not made by 'datatool disc'; not replacing it", out.c_str());
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (!ec)
    {
        FILE* f = std::fopen(marker.c_str(), "w");
        if (f)
            std::fclose(f);
    }
    if (ec)
        return DatatoolError("cannot make %s: %s", out.c_str(), ec.message().c_str());
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(src, ec))
    {
        const fs::path    rel  = fs::relative(e.path(), src, ec);
        const std::string name = e.path().filename().string();
        if (e.is_directory())
            fs::create_directories(out / rel, ec);
        else if (name.size() > 8 && name.ends_with(".mcf.txt")) // built, not copied
        {
            std::vector<unsigned char> bytes;
            std::string                error;
            if (!MCF_BuildFile(e.path().string(), bytes, error))
                return DatatoolError("%s", error.c_str());
            const fs::path dest = out / rel.parent_path() / name.substr(0, name.size() - 4);
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (e.is_regular_file())
            fs::copy_file(e.path(), out / rel, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return DatatoolError("cannot copy %s: %s", e.path().c_str(), ec.message().c_str());
    }
    return 0;
}

DatatoolCommand s_Disc("disc", "SRC OUT    build the disc folder OUT from the sample sources in SRC", Disc);
} // namespace
