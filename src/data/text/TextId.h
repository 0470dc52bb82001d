// Text identifiers (group number << 16 | message number) as objects hold
// them, and the text helpers beside them: escape sequences and named
// character entities in the font encoding, and the plain characters that
// fonts draw for accented ones they lack.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

class CTextFileParser;

struct SymbolEntity
{
    const char* name;
    s32         length;
    u8          code;  // in the font encoding
    char        plain; // what a font without the code draws
};

enum
{
    SYMBOL_ENTITY_COUNT = 42,
};

// Sorted by name in byte order (upper-case names first).
extern const SymbolEntity SymbolEntities[SYMBOL_ENTITY_COUNT];

// The entity at P ("&name;"); P moves past the ';'. Null, P unchanged, when
// there is none.
const SymbolEntity* FindSymbolEntity(const char*& p);
void                InitializeNormalCharacters();

class CTextId
{
public:
    CTextId() {}

    void SetTextId(u32 id)
    {
        m_Id     = id;
        m_Group  = (s16)(id >> 16);
        m_Number = (u16)id;
    }
    void SetNumber(u16 number)
    {
        m_Number = number;
        Rebuild();
    }
    // Reads the parser's current property when it is the group tag (a group
    // file name) or the number tag; true when the name was one of them.
    bool ParseProperty(CTextFileParser& parser, const char* groupTag, const char* numberTag);

    u32 Id() const { return m_Id; }

    // "\n" and "\T" (either case) become line feed and tab, "\x" becomes x,
    // "&name;" becomes the entity's byte.
    static void TranslateEscapeSequences(x_std::string& text);
    static char NormalCharacter(char code);

    u32 m_Id     = 0;
    s16 m_Group  = 0;
    u16 m_Number = 0;

private:
    void Rebuild() { m_Id = (u32)(u16)m_Group << 16 | m_Number; }
};
