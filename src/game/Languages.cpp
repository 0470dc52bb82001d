/*
 * Looks up a language's name, text folder and font index in one constant table.
 */
#include "game/Languages.h"

namespace
{
const char s_Fonts[] = "$/Data/Fonts/FontIndex.txt";

// Rows must stand in LanguageType order, because Info indexes by the enum value and does not
// compare the type field.
const Languages::LanguageInfo s_Languages[Languages::COUNT] = {
    {Languages::NONE, "None", nullptr, s_Fonts},
    {Languages::AMERICAN, "American", "American", s_Fonts},
    {Languages::BRITISH, "British", "British", s_Fonts},
    {Languages::FRENCH, "French", "French", s_Fonts},
    {Languages::GERMAN, "German", "German", s_Fonts},
    {Languages::JAPANESE, "Japanese", "Japanese", "$/Data/Fonts/Japanese/FontIndex.txt"},
    {Languages::SPANISH, "Spanish", "Spanish", s_Fonts},
    {Languages::ITALIAN, "Italian", "Italian", s_Fonts},
    {Languages::KOREAN, "Korean", "Korean", "$/Data/Fonts/Korean/FontIndex.txt"},
};
} // namespace

// A value outside the table gives the record of no language rather than
// reading past it.
const Languages::LanguageInfo& Languages::Info(LanguageType language)
{
    // The unsigned cast makes a negative value huge, so one comparison covers both ends.
    return s_Languages[(unsigned)language < COUNT ? language : NONE];
}
