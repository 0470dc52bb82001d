// Shared helpers of the data writers.
#include "lib/ToolsCommon.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool TOOLS_ReadFile(const std::string& path, std::vector<unsigned char>& out)
{
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t        n;
    // fread gives 0 both at the end and on an error, so ferror decides the result afterwards.
    // After a failed read out keeps the bytes that did arrive.
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool TOOLS_WriteFile(const std::string& path, const void* data, size_t bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    // Buffered bytes may only reach the disk in fclose, so its result counts too. It stands first
    // in the && so that the file is closed even after a short write.
    ok      = (std::fclose(f) == 0) && ok;
    return ok;
}

bool TOOLS_ParseInt(const std::string& text, int lo, int hi, int& out)
{
    // strtol would skip leading blanks and stop at an embedded null, so both are refused
    // beforehand.
    if (text.empty() || text.size() != std::strlen(text.c_str()) || std::isspace((unsigned char)text[0]))
        return false;
    char* end    = nullptr;
    errno        = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || errno || v < lo || v > hi)
        return false;
    out = (int)v;
    return true;
}

bool TOOLS_UnderRoot(const std::filesystem::path& root, const std::filesystem::path& file, std::string& relative)
{
    std::error_code             ec;
    const std::filesystem::path r   = std::filesystem::absolute(root, ec).lexically_normal();
    const std::filesystem::path f   = std::filesystem::absolute(file, ec).lexically_normal();
    const std::filesystem::path rel = f.lexically_relative(r);
    // The first path element is compared whole: "../a" is outside, but a file called "..a" is not.
    if (ec || rel.empty() || *rel.begin() == "..")
        return false;
    relative = rel.generic_string();
    return true;
}
