/*
 * Builds the text of a history file from plain lines, and checks an existing history set by
 * loading it with the game's CHistories. Writing works on strings alone. Checking points the host
 * root at the data, collects what is printed during loading in s_Warnings, and succeeds only if
 * that stays empty.
 */
#include "lib/HistoryWriter.h"

#include "base/x_printf.h"
#include "game/Histories.h"
#include "host/host.h"

#include <sstream>

namespace
{
std::string s_Warnings;
void        CaptureWarnings(const char* text) { s_Warnings += text; }
} // namespace

bool HST_Write(const std::string& text, std::string& out, std::string& error)
{
    std::istringstream in(text);
    std::string        line, body;
    int                key = 0, number = 0;
    while (std::getline(in, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // The line goes between quotes unescaped, so a quote in it would end the value early.
        if (line.find('"') != std::string::npos)
            return error = "line " + std::to_string(number) + ": a text cannot hold '\"'", false;
        // Keys count only the kept lines: the title gets 0 and the first item 1.
        body += "*Key = " + std::to_string(key++) + "\n*Value = \"" + line + "\"\n";
    }
    if (key == 0)
        return error = "no texts", false;
    out = "; history file\n" + body;
    return true;
}

bool HST_Check(const std::string& dataRoot, std::string& out, std::string& error)
{
    HOST_Config().hostRoot = dataRoot.c_str();
    s_Warnings.clear();
    // The capture spans only the loading, so the listing below cannot add warnings.
    x_SetPrintCapture(CaptureWarnings);
    CHistories histories("$\\Data\\History\\history.txt");
    x_SetPrintCapture(nullptr);
    std::ostringstream s;
    for (const CHistory* h : histories.m_List)
    {
        s << "history " << h->m_Number << " " << h->m_FileName.c_str() << "  (" << h->Count() << " items)\n";
        for (int i = 1; i <= h->Count(); ++i)
            s << "  " << i << " \"" << h->ItemName(i) << "\"" << (h->ItemSaveFlagSet(i) ? " save" : "")
              << (h->ItemPersistentFlagSet(i) ? " persistent" : "") << " default " << h->GetItemDefaultValue(i) << "\n";
    }
    out   = s.str();
    error = s_Warnings;
    return s_Warnings.empty();
}
