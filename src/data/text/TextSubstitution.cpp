/*
 * Puts current history values into message text, for one substitution or for a list in order. A
 * single substitution finds its history and item, prints the value and builds the result in one
 * static buffer; a list gathers its result in a second one, feeding each output to the next
 * substitution. Results in these buffers last only until the next call that writes them, so
 * callers that keep one must copy it. A failed lookup gives the empty text, not the original.
 */
#include "data/text/TextSubstitution.h"

#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"

#include <cstddef>
#include <cstring>

// The entry with a null name ends the table. Each offset must name a member whose type fits the
// entry's type, since values are stored through it.
const CProperty CTextSubstitution::m_MemberProperties[] = {
    {"w_sb", CProperty::TYPE_ENUM, (int)offsetof(CTextSubstitution, m_Kind), nullptr},
    {"w_sm", CProperty::TYPE_STRING, (int)offsetof(CTextSubstitution, m_Marker), nullptr},
    {"w_sf", CProperty::TYPE_STRING, (int)offsetof(CTextSubstitution, m_HistoryFile), nullptr},
    {"w_si", CProperty::TYPE_U32, (int)offsetof(CTextSubstitution, m_Item), nullptr},
    {"w_cv", CProperty::TYPE_U8, (int)offsetof(CTextSubstitution, m_Clone), nullptr},
    {nullptr, 0, 0, nullptr},
};

namespace
{
// The buffers are separate because a list's text in s_List is the input while the single Apply
// writes s_Single.
char s_Single[CTextSubstitution::BUFFER_SIZE];
char s_List[CTextSubstitution::BUFFER_SIZE];

// Appends to a result buffer, cutting at its last character.
struct Builder
{
    char* out;
    u32   used = 0;
    void  Add(const char* text, u32 n)
    {
        // Stopping at 1000 characters keeps the last byte free for the terminator; longer text is
        // cut silently.
        for (u32 i = 0; i < n && used < CTextSubstitution::BUFFER_SIZE - 1; i++)
            out[used++] = text[i];
        out[used] = 0;
    }
    void Add(const char* text) { Add(text, (u32)std::strlen(text)); }
};

// The text with its first integer conversion ("%i" or "%d") replaced by the
// value and "%%" by '%'. The text itself is never handed to a formatter, so
// other conversions in it stay as written.
void FormatOneInteger(Builder& b, const char* text, const char* number)
{
    // With the value 5, "%i of %i %%" becomes "5 of %i %": only the first conversion is replaced.
    bool used = false;
    for (const char* p = text; *p; ++p)
    {
        if (p[0] == '%' && p[1] == '%')
        {
            b.Add("%", 1);
            ++p;
        }
        else if (!used && p[0] == '%' && (p[1] == 'i' || p[1] == 'd'))
        {
            b.Add(number);
            used = true;
            ++p;
        }
        else
            b.Add(p, 1);
    }
}
} // namespace

bool CTextSubstitution::ParseProperty(CTextFileParser& parser) { return parser.GetProperty(this, m_MemberProperties); }

bool CTextSubstitution::IsStartedBy(const CTextFileParser& parser)
{
    const char* value = parser.Value();
    // A missing value also counts as a start; only the exact text "0" does not.
    return !x_stricmp(parser.Name(), "w_sb") && !(value && !std::strcmp(value, "0"));
}

bool CTextSubstitution::IsProperty(const CTextFileParser& parser)
{
    return parser.FindProperty(m_MemberProperties) != nullptr;
}

const char* CTextSubstitution::Apply(const char* text) const
{
    if (!text)
        return nullptr;
    if (m_Kind == 0)
        return text;
    if (m_Kind != 1)
        return "";
    s16 number = 0;
    s32 count  = 0;
    if (!GameServices::FindHistory(m_HistoryFile.c_str(), number, count))
    {
        GameServices::LogWarning("Text message substitution used unrecognized history file '%s'",
                                 m_HistoryFile.c_str());
        return "";
    }
    if (m_Item < 1 || m_Item > count)
    {
        GameServices::LogWarning("History Text message substitution  used unrecognized history item %i in %s.", m_Item,
                                 m_HistoryFile.c_str());
        return "";
    }
    s32 value = 0;
    // The history's number forms the upper half of the identifier and the item the lower: history
    // 2, item 3 gives 0x00020003.
    if (!GameServices::HistoryItemValue((u32)(u16)number << 16 | (u16)m_Item, m_Clone, value))
        return "";
    char digits[16];
    x_sprintf(digits, "%i", value);

    // The text may be the single buffer itself (a list applies to its copy).
    char source[BUFFER_SIZE];
    // The copy must come before s_Single is emptied below, or a text already in that buffer would
    // be lost. The explicit terminator covers text that fills the whole copy.
    x_strncpy(source, text, BUFFER_SIZE);
    source[BUFFER_SIZE - 1] = 0;
    Builder b{s_Single};
    s_Single[0] = 0;
    // Without a marker the value replaces an integer conversion; with one it replaces the marker's
    // first occurrence. Marker "#" and value 42 turn "Score: # pts" into "Score: 42 pts".
    if (m_Marker.empty())
    {
        FormatOneInteger(b, source, digits);
        return s_Single;
    }
    const char* at = x_strstr(source, m_Marker.c_str());
    if (!at)
    {
        GameServices::LogWarning("Could not find marker '%s' in text '%s'", m_Marker.c_str(), source);
        return "";
    }
    b.Add(source, (u32)(at - source));
    b.Add(digits);
    b.Add(at + m_Marker.length());
    return s_Single;
}

const char* CTextSubstitution::Apply(const std::vector<CTextSubstitution*>& list, const char* text)
{
    if (list.empty() || !text || !*text)
        return text;
    if (list.size() == 1)
        return list[0] ? list[0]->Apply(text) : text;
    Builder b{s_List};
    b.Add(text);
    for (const CTextSubstitution* s : list)
    {
        if (!s)
            continue;
        const char* result = s->Apply(s_List);
        // A substitution of kind 0 returns s_List itself, so nothing needs copying. Otherwise the
        // new builder starts again at the front and replaces the text. After a failure the text is
        // empty, and no later substitution can fill it, as there is no marker or conversion left
        // to find.
        if (result != s_List)
        {
            Builder again{s_List};
            again.Add(result ? result : "");
        }
    }
    return s_List;
}
