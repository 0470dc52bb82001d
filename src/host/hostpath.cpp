#include "host/hostpath.h"

#include <cstring>

const char* HOST_SkipDevice(const char* name)
{
    const char* colon = std::strchr(name, ':');
    if (!colon)
        return name;
    // A device prefix is a run of letters and digits before the colon.
    for (const char* p = name; p < colon; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
            return name;
    return colon + 1;
}

bool HOST_MapName(std::string_view root, const char* name, host::string& out)
{
    if (!name)
        return false;
    std::string_view rel = HOST_SkipDevice(name);
    // A development host's drive ("Y:\" after "host:") is the same folder.
    if (rel.size() >= 3 && rel[1] == ':' && (rel[2] == '\\' || rel[2] == '/') &&
        ((rel[0] >= 'a' && rel[0] <= 'z') || (rel[0] >= 'A' && rel[0] <= 'Z')))
        rel.remove_prefix(2);
    size_t semi = rel.rfind(';');
    if (semi != std::string_view::npos)
        rel = rel.substr(0, semi);

    // A leading separator means "from the root" on the console; it never
    // means the host's own root.
    size_t start = 0;
    while (start < rel.size() && (rel[start] == '/' || rel[start] == '\\'))
        ++start;
    if (start == rel.size())
        return false;

    host::string joined(root);
    size_t       i = start;
    while (i <= rel.size())
    {
        size_t                 j    = rel.find_first_of("/\\", i);
        const std::string_view comp = rel.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (comp == "..")
            return false;
        if (comp.find(':') != std::string_view::npos)
            return false;
        if (!comp.empty() && comp != ".")
        {
            joined += '/';
            joined += comp;
        }
        if (j == std::string_view::npos)
            break;
        i = j + 1;
    }
    out = std::move(joined);
    return true;
}
