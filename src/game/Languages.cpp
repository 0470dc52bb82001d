#include "game/Languages.h"

namespace
{
const Languages::LanguageInfo s_Languages[Languages::COUNT] = {
    {Languages::NONE, "None", nullptr, nullptr},
    {Languages::AMERICAN, "American", "American", "$/Data/Fonts/FontIndex.txt"},
    {Languages::BRITISH, "British", "British", "$/Data/Fonts/FontIndex.txt"},
    {Languages::FRENCH, "French", "French", "$/Data/Fonts/FontIndex.txt"},
    {Languages::GERMAN, "German", "German", "$/Data/Fonts/FontIndex.txt"},
    {Languages::JAPANESE, "Japanese", "Japanese", "$/Data/Fonts/FontIndex.txt"},
    {Languages::SPANISH, "Spanish", "Spanish", "$/Data/Fonts/FontIndex.txt"},
    {Languages::ITALIAN, "Italian", "Italian", "$/Data/Fonts/FontIndex.txt"},
    {Languages::KOREAN, "Korean", "Korean", "$/Data/Fonts/FontIndex.txt"},
};
} // namespace

const Languages::LanguageInfo& Languages::Info(LanguageType language)
{
    return s_Languages[(unsigned)language < COUNT ? language : NONE];
}
