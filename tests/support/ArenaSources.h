// What every arena rig builds from the sample's readable sources and never
// changes: the texts with lines left out, and the yard's geometry, built from
// its recipe once per test program. Plain string work in place of regular
// expressions: those take seconds a file in the sanitised build.
#pragma once

#include "base/x_types.h"
#include "lib/GeomWriter.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline std::string ArenaSourcePath(const std::string& path)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(source ? source : ".") + "/sample/" + path;
}

// The file's text; empty when it cannot be read.
inline std::string ArenaSourceText(const std::string& path)
{
    std::ifstream     in(ArenaSourcePath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text without the lines that hold any of the needles.
inline std::string WithoutLinesHolding(const std::string& text, std::initializer_list<std::string_view> needles)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        size_t end = text.find('\n', at);
        end        = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        bool                   drop = false;
        for (std::string_view needle : needles)
            drop = drop || line.find(needle) != std::string_view::npos;
        if (!drop)
            out.append(line);
        at = end;
    }
    return out;
}

// The text without each block that starts with the line opening and runs to
// the first line after it that is exactly closing.
inline std::string WithoutBlocks(const std::string& text, const std::string& opening, const std::string& closing)
{
    std::string out = text;
    for (size_t at = out.find(opening); at != std::string::npos; at = out.find(opening, at))
    {
        const size_t end = out.find("\n" + closing + "\n", at + opening.size());
        if (end == std::string::npos)
            break;
        out.erase(at, end + closing.size() + 2 - at);
    }
    return out;
}

// The player's instances without their script: no cinematic and no goto,
// so it stands where it begins.
inline std::string ArenaPlayerWithoutScript(const std::string& text)
{
    return WithoutLinesHolding(WithoutBlocks(text, "\t*Link = \"cinematic\"\n\t{", "\t}"), {"\"goto\""});
}

// The arena level's type with only the instance files named (as "Nav.ati"),
// under the name given: a rig whose program reads the level's type with
// other instance files too needs a name of its own.
inline std::string ArenaLevelWith(const std::string& text, std::initializer_list<std::string_view> instanceFiles,
                                  const std::string& name = "Arena.atr")
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        size_t end = text.find('\n', at);
        end        = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        bool                   keep = line.find("ActorInstances") == std::string_view::npos;
        for (std::string_view file : instanceFiles)
            keep = keep || line.find("/" + std::string(file) + "\"") != std::string_view::npos;
        if (keep)
            out.append(line);
        at = end;
    }
    const std::string own = "Arena/" + name;
    for (size_t at = out.find("Arena/Arena.atr"); at != std::string::npos; at = out.find("Arena/Arena.atr", at))
    {
        out.replace(at, 15, own);
        at += own.size();
    }
    return out;
}

// The yard's geometry file; error says why it is empty.
inline const std::vector<u8>& ArenaYardGeometry(std::string& error)
{
    static std::string           built;
    static const std::vector<u8> yard = []
    {
        std::vector<u8> bytes;
        if (!TOOLS_GeometryFromRecipe(ArenaSourcePath("Data/Levels/Arena/Arena.geom.txt"), bytes, built))
            bytes.clear();
        return bytes;
    }();
    error = built;
    return yard;
}
