/*
 * Writes a precache list from a simple line format and prints an existing list in much the same
 * format. PCL_Write reads one item a line, with a pak line opening a group that runs to its end
 * line, and gathers the result in body until the input has passed. PCL_Dump loads a list with the
 * plain-text parser, has CPreCacheManager parse it and prints the items it ends up with.
 */
#include "lib/PreCacheWriter.h"

#include "data/PlainTextFileParser.h"
#include "game/PreCacheManager.h"
#include "host/host.h"

#include <sstream>
#include <vector>

namespace
{
bool PreCacheFail(std::string& error, int line, const std::string& why)
{
    error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// Entry puts a value between quotes without escaping it, so one that is empty or holds a quote is
// refused.
bool Quotable(const std::string& s) { return !s.empty() && s.find('"') == std::string::npos; }

std::string Entry(const char* property, const std::string& value, bool stream)
{
    return std::string("*") + property + " = \"" + value + "\"\n*ST = \"" + (stream ? "T" : "F") + "\"\n";
}
} // namespace

bool PCL_Write(const std::string& text, std::string& out, std::string& error)
{
    std::istringstream       in(text);
    std::string              line;
    std::string              body;
    std::string              pakName;
    std::vector<std::string> pakFiles;
    bool                     inPak  = false;
    int                      number = 0;
    while (std::getline(in, line))
    {
        ++number;
        // The cut comes before the words are split, so a "#" inside a name also ends the line.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream       words(line);
        std::vector<std::string> w;
        std::string              word;
        while (words >> word)
            w.push_back(word);
        if (w.empty())
            continue;
        const bool stream = w.back() == "T";
        if (stream)
            w.pop_back();
        if (inPak)
        {
            if (w.size() == 1 && w[0] == "end" && !stream)
            {
                // The files wait in pakFiles until here because their count goes into the PRSL
                // line ahead of them. Two files in a pak named a give *PRSL[2] = "a", then an SI
                // and an ST line for each.
                body += "*PRSL[" + std::to_string(pakFiles.size()) + "] = \"" + pakName + "\"\n";
                for (const std::string& f : pakFiles)
                    body += f;
                inPak = false;
            }
            else if (w.size() == 1 && Quotable(w[0]))
                pakFiles.push_back(Entry("SI", w[0], stream));
            else
                return PreCacheFail(error, number, "expected a PAK's file or end");
        }
        else if (w[0] == "pak" && w.size() == 2 && !stream && Quotable(w[1]))
        {
            inPak   = true;
            pakName = w[1];
            pakFiles.clear();
        }
        else if (w[0] == "sound" && w.size() == 2 && w[1].find_first_not_of("0123456789") == std::string::npos)
            body += Entry("SITEM", w[1] + " *sound", stream);
        else if (w.size() == 1 && Quotable(w[0]) && w[0] != "end")
            body += Entry("PR", w[0], stream);
        else
            return PreCacheFail(error, number, "expected NAME [T], sound ID [T] or pak NAME");
    }
    if (inPak)
        return PreCacheFail(error, number, "pak without end");
    // Set only once all lines have passed, so a failure leaves out as it was.
    out = "; precache list\n*PF = 1\n" + body;
    return true;
}

bool PCL_Dump(const std::string& path, std::string& out, std::string& error)
{
    const size_t slash        = path.rfind('/');
    // Load gets just the file's name, so its directory is made the host root first. That setting
    // stays in place after the call.
    HOST_Config().hostRoot    = slash == std::string::npos ? "." : path.substr(0, slash).c_str();
    const std::string    name = slash == std::string::npos ? path : path.substr(slash + 1);
    CPlainTextFileParser parser;
    if (!parser.Load(name.c_str()))
        return error = "cannot read " + path, false;
    CPreCacheManager manager(nullptr);
    // The manager's own reader, for this one list.
    if (!manager.ParseInputPCL(parser))
        return error = "malformed precache list " + path, false;
    std::ostringstream s;
    for (const CPreCacheManager::t_PreCacheItem& item : manager.List(0))
    {
        s << (item.m_IsPak     ? "pak "
              : item.m_IsSound ? "sound "
                               : "")
          << item.m_Name.c_str() << (item.m_Stream ? " T" : "") << "  (type "
          << CPreCacheManager::GetResourceTypeFromFileName(item.m_Name) << ")\n";
        // m_PakFiles and m_PakStream run in parallel, one flag for each file.
        for (size_t i = 0; i < item.m_PakFiles.size(); ++i)
            s << "  " << item.m_PakFiles[i].c_str() << (item.m_PakStream[i] ? " T" : "") << "\n";
    }
    out = s.str();
    return true;
}
