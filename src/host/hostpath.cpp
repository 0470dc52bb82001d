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

bool HOST_MapName(const std::string& root, const char* name, std::string& out)
{
    if (!name)
        return false;
    std::string rel = HOST_SkipDevice(name);
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    size_t semi = rel.rfind(';');
    if (semi != std::string::npos)
        rel.erase(semi);

    // A leading separator means "from the root" on the console; it never
    // means the host's own root.
    size_t start = 0;
    while (start < rel.size() && rel[start] == '/')
        ++start;
    if (start == rel.size())
        return false;

    std::string joined = root;
    size_t      i      = start;
    while (i <= rel.size())
    {
        size_t      j    = rel.find('/', i);
        std::string comp = rel.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (comp == "..")
            return false;
        if (comp.find(':') != std::string::npos)
            return false;
        if (!comp.empty() && comp != ".")
        {
            joined += '/';
            joined += comp;
        }
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    out = joined;
    return true;
}
