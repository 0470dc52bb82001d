// The languages the game's text and fonts come in.
#pragma once

#include "base/x_types.h"

namespace Languages
{
enum LanguageType : s32
{
    NONE = 0,
    AMERICAN,
    BRITISH,
    FRENCH,
    GERMAN,
    JAPANESE,
    SPANISH,
    ITALIAN,
    KOREAN,
    COUNT,
};

struct LanguageInfo
{
    LanguageType type;
    const char*  name;
    const char*  folder;    // of the language's text; null for none
    const char*  fontIndex; // the font index file of the language
};

const LanguageInfo& Info(LanguageType language);
} // namespace Languages
