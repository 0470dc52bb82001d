/*
 * Maps font names to integer ids, which are indexes into m_Fonts. Adding a font first searches the
 * loaded ones, so a repeated name gets its existing id, and otherwise appends a new CFont. Index 0
 * stays null, which lets 0 mean "no font". The list owns its fonts until UnloadAll.
 */
#include "data/text/Fonts.h"

#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"

#include <cstring>

namespace
{
// Notes of the debug print, which prints nothing in this build.
void FontNote(const char*, ...) {}

// '/' to '\' (the game's path normalisation).
x_std::string Normalized(const char* name)
{
    x_std::string s(name);
    for (char& c : s)
        c = c == '/' ? '\\' : c;
    return s;
}
} // namespace

CFonts::~CFonts() { UnloadAll(); }

s32 CFonts::Add(const char* name, s32 wantedId)
{
    if (!name || !*name)
        return 0;
    const x_std::string s     = Normalized(name);
    const s32           found = FindFontId(s.c_str(), 0);
    if (found)
        return found;
    if (!_STDIO_FileExists(GameServices::DataFileName(s.c_str())))
    {
        GameServices::LogWarning("Unable to load font: %s", name);
        // A missing file yields id 1 rather than 0, so the caller gets the slot where real ids
        // start.
        return 1;
    }
    // wantedId is a minimum: on an empty list, 5 pads indexes 0 to 4 with null and the font gets
    // 5; with 7 entries already there it gets 7.
    while (m_Fonts.empty() || (s32)m_Fonts.size() < wantedId)
        m_Fonts.push_back(nullptr);
    const s32 id = (s32)m_Fonts.size();
    m_Fonts.push_back(new CFont(s.c_str()));
    FontNote("Loaded font %d: %s\n", id, s.c_str());
    return id;
}

s32 CFonts::FindFontId(const char* name, s32 defaultId) const
{
    if (!name || !*name)
        return defaultId;
    char buffer[256];
    x_strncpy(buffer, name, 255);
    buffer[255] = 0;
    for (char* c = buffer; *c; ++c)
        *c = *c == '/' ? '\\' : *c;
    if (m_Fonts.size() < 2)
        return defaultId;
    for (size_t i = 1; i < m_Fonts.size(); i++)
        if (m_Fonts[i] && !x_stricmp(m_Fonts[i]->m_Name.c_str(), buffer))
            return (s32)i;
    return defaultId;
}

void CFonts::AddListedFonts(const char* indexFile)
{
    CPlainTextFileParser parser;
    if (!parser.Load(GameServices::DataFileName(indexFile)))
    {
        GameServices::ReportSeriousError("Unable to load text fonts from '%s'", indexFile);
        return;
    }
    x_std::string name;
    while (parser.GetNext(&name))
    {
        // With -1 no padding is requested, so new fonts take consecutive ids in list order.
        Add(name.c_str(), -1);
        FontNote("Added font: %s\n", name.c_str());
    }
}

void CFonts::UnloadAll()
{
    for (size_t i = m_Fonts.size(); i-- > 0;)
        delete m_Fonts[i];
    m_Fonts.clear();
}
