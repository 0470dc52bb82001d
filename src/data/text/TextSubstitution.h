// Replaces a marker in a message with the current value of a history item
// (a persistent game variable), as the game's widgets display it.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CTextFileParser;
struct CProperty;

class CTextSubstitution
{
public:
    enum
    {
        BUFFER_SIZE = 1001, // each result holds at most 1000 characters
    };

    CTextSubstitution() {}

    // Reads the current property when it is one of the five; true then.
    bool        ParseProperty(CTextFileParser& parser);
    static bool IsStartedBy(const CTextFileParser& parser);
    static bool IsProperty(const CTextFileParser& parser);

    // The text with this substitution applied: the text itself, a shared
    // buffer that the next substitution overwrites, or the empty text.
    const char*        Apply(const char* text) const;
    static const char* Apply(const std::vector<CTextSubstitution*>& list, const char* text);

    s32           m_Kind = 0; // 0 leaves the text, 1 inserts a history item's value
    x_std::string m_Marker;
    x_std::string m_HistoryFile;
    s32           m_Item  = 0; // from 1
    u8            m_Clone = 0; // added to the history's number

    static const CProperty m_MemberProperties[];
};
