/*
 * Converts the escapes and named entities of message text into single bytes of the font encoding,
 * and reads text identifiers from property files. One entity table serves two purposes: a binary
 * search by name for translation, and a 256-entry map from codes to plain characters, built on
 * first use. Identifier parsing looks the group's file name up in the game's list, so the groups
 * must be listed before objects that refer to them are read.
 */
#include "data/text/TextId.h"

#include "base/x_numparse.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "data/text/TextGroups.h"

// The binary search relies on byte order by name, and each length must equal that of its name,
// since it also tells how much text to skip or erase.
const SymbolEntity SymbolEntities[SYMBOL_ENTITY_COUNT] = {
    {"Aacute", 6, 0xA6, 'A'}, {"Agrave", 6, 0xA7, 'A'}, {"Auml", 4, 0x8E, 'A'},   {"Ccedil", 6, 0x86, 'C'},
    {"Eacute", 6, 0x90, 'E'}, {"Egrave", 6, 0xA9, 'E'}, {"Iacute", 6, 0xAA, 'I'}, {"Igrave", 6, 0xAB, 'I'},
    {"Iuml", 4, 0xAC, 'I'},   {"Ntilde", 6, 0xA5, 'N'}, {"Oacute", 6, 0x9D, 'O'}, {"Ograve", 6, 0x9E, 'O'},
    {"Ouml", 4, 0x99, 'O'},   {"Uacute", 6, 0x9B, 'U'}, {"Ucirc", 5, 0x98, 'U'},  {"Ugrave", 6, 0x9C, 'U'},
    {"Uuml", 4, 0x9A, 'U'},   {"aacute", 6, 0xA0, 'a'}, {"acirc", 5, 0x83, 'a'},  {"agrave", 6, 0x85, 'a'},
    {"auml", 4, 0x84, 'a'},   {"ccedil", 6, 0x87, 'c'}, {"eacute", 6, 0x82, 'e'}, {"ecirc", 5, 0x88, 'e'},
    {"egrave", 6, 0x8A, 'e'}, {"iacute", 6, 0xA1, 'i'}, {"icirc", 5, 0x8C, 'i'},  {"iexcl", 5, 0xAD, '!'},
    {"igrave", 6, 0x8D, 'i'}, {"iquest", 6, 0xA8, '?'}, {"iuml", 4, 0x8B, 'i'},   {"ntilde", 6, 0xA4, 'n'},
    {"oacute", 6, 0xA2, 'o'}, {"ocirc", 5, 0x93, 'o'},  {"ograve", 6, 0x95, 'o'}, {"ouml", 4, 0x94, 'o'},
    {"quot", 4, 0x22, '"'},   {"szlig", 5, 0xAF, 'S'},  {"uacute", 6, 0xA3, 'u'}, {"ucirc", 5, 0x97, 'u'},
    {"ugrave", 6, 0x96, 'u'}, {"uuml", 4, 0x81, 'u'},
};

namespace
{
char s_NormalCharacters[256];
bool s_NormalCharactersBuilt = false;
} // namespace

const SymbolEntity* FindSymbolEntity(const char*& p)
{
    if (!p || *p != '&')
        return nullptr;
    const char* name = p + 1;
    int         low = 0, high = SYMBOL_ENTITY_COUNT - 1;
    // No name in the table begins another, so a match over an entry's length settles the search.
    // "&quote;" matches "quot", finds 'e' where ';' must stand, and is no entity.
    while (low <= high)
    {
        const int           middle = (low + high) / 2;
        const SymbolEntity& e      = SymbolEntities[middle];
        const int           c      = x_strncmp(name, e.name, e.length);
        if (c < 0)
            high = middle - 1;
        else if (c > 0)
            low = middle + 1;
        else
        {
            if (name[e.length] != ';')
                return nullptr;
            p = name + e.length + 1;
            return &e;
        }
    }
    return nullptr;
}

void InitializeNormalCharacters()
{
    // Printable ASCII maps to itself and everything else to a space, until the entities overwrite
    // their codes: 0x82 becomes 'e'. The order of the two loops matters, as the first would wipe
    // out the second.
    for (int i = 0; i < 256; i++)
        s_NormalCharacters[i] = i >= 32 && i <= 126 ? (char)i : ' ';
    for (const SymbolEntity& e : SymbolEntities)
        s_NormalCharacters[e.code] = e.plain;
    s_NormalCharactersBuilt = true;
}

char CTextId::NormalCharacter(char code)
{
    if (!s_NormalCharactersBuilt)
        InitializeNormalCharacters();
    // The cast keeps codes from 128 up from becoming negative indexes where char is signed.
    return s_NormalCharacters[(u8)code];
}

void CTextId::TranslateEscapeSequences(x_std::string& s)
{
    for (u32 i = 0; i < s.length(); i++)
    {
        if (s[i] == '\\' && i < s.length() - 1)
        {
            // The character after the backslash takes its place, and the loop then steps past it.
            // Two backslashes and an 'n' thus give one backslash and an 'n', not a line feed, and
            // an escaped '&' starts no entity. A backslash at the very end stays.
            s.erase(i, 1);
            if (s[i] == 'T' || s[i] == 't')
                s[i] = '\t';
            else if (s[i] == 'N' || s[i] == 'n')
                s[i] = '\n';
        }
        else if (s[i] == '&')
        {
            const char*         p = s.c_str() + i;
            const SymbolEntity* e = FindSymbolEntity(p);
            if (e)
            {
                // The name and its ';' go, and the '&' becomes the code: "&eacute;" loses 7 of its
                // 8 characters and ends as the byte 0x82.
                s.erase(i + 1, (u32)(e->length + 1));
                s[i] = (char)e->code;
            }
        }
    }
}

bool CTextId::ParseProperty(CTextFileParser& parser, const char* groupTag, const char* numberTag)
{
    if (parser == groupTag)
    {
        const char* value = parser.Value();
        if (!value || !*value)
            return true;
        const CTextGroups* groups = GameServices::TextGroups();
        const CTextGroup*  group  = groups ? groups->Find(value) : nullptr;
        m_Group                   = group ? group->m_Number : 0;
        if (m_Group == 0)
            GameServices::LogWarning("Widget property - text message file not found: %s", value);
        else
            Rebuild();
        return true;
    }
    if (parser == numberTag)
    {
        const char* value  = parser.Value();
        int         number = 0;
        if (value && *value)
            number = x_atoi(value);
        else if (!parser.Get(&number))
            number = 0;
        // Only the low 16 bits are kept. The tags may come in either order, as the identifier is
        // rebuilt from both fields: group 2 and number 5 give 0x00020005.
        m_Number = (u16)number;
        Rebuild();
        return true;
    }
    return false;
}
