// Paths and graphs read from level text, and the printed warnings.
#pragma once

#include "data/PlainTextFileParser.h"
#include "support/PrintCapture.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <memory>
#include <string>

namespace WorldTest
{
using ::PrintCapture;

// The first "Path" block of the text.
inline std::unique_ptr<CPath> ReadPath(const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        if (parser == "Path")
            return std::unique_ptr<CPath>(CPath::CreateByParsing(parser));
    return nullptr;
}

inline std::unique_ptr<CNavData> ReadNavData(const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        if (parser == "NavData")
            return std::unique_ptr<CNavData>(CNavData::CreateByParsing(parser));
    return nullptr;
}

// Level text of a path through points on x with segment times and stops.
inline std::string PathText(const char* type, const std::vector<float>& xs, const std::vector<float>& times,
                            const std::vector<float>& stops = {}, const std::string& extra = "")
{
    std::string t = "*Path = \"P\"\n{\n\t*Type = \"" + std::string(type) + "\"\n" + extra;
    for (size_t i = 0; i < xs.size(); i++)
    {
        t += "\t*p_no = 1\n\t{\n\t\t*p_po = { " + std::to_string(xs[i]) +
             ", 0, 0 }\n\t\t*Time = " + std::to_string(times[i]) + "\n";
        if (i < stops.size())
            t += "\t\t*p_st = " + std::to_string(stops[i]) + "\n";
        t += "\t}\n";
    }
    return t + "}\n";
}
} // namespace WorldTest
