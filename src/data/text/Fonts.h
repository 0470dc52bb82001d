// The game's list of loaded fonts, filled from a font index file.
#pragma once

#include "base/x_types.h"
#include "data/text/Font.h"

#include <vector>

// The game's fonts, by small ids from 1; slot 0 is always empty.
class CFonts
{
public:
    CFonts() { m_Fonts.push_back(nullptr); }
    ~CFonts();
    CFonts(const CFonts&)            = delete;
    CFonts& operator=(const CFonts&) = delete;

    s32    Add(const char* name, s32 wantedId);
    s32    FindFontId(const char* name, s32 defaultId) const;
    void   AddListedFonts(const char* indexFile);
    void   UnloadAll();
    CFont* Font(s32 id) const { return id >= 0 && id < (s32)m_Fonts.size() ? m_Fonts[id] : nullptr; }

    std::vector<CFont*> m_Fonts;
};
