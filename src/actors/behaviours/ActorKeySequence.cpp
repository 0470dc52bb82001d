/*
 * Records keys as space-separated text and detects when the latest ones equal a trigger.
 * AddToSequence appends keys, then CheckTriggerSequence drops the oldest until no more remain than
 * the trigger has, and compares word by word. The counts are kept beside the texts, so a change to
 * either text must update its count too.
 */
#include "actors/behaviours/ActorKeySequence.h"

#include "actors/Actor.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"

const char  CActorKeySequence::m_IdPlaceholder = 0;
const void* CActorKeySequence::m_Id            = &CActorKeySequence::m_IdPlaceholder;

namespace
{
const char* SkipSpaces(const char* s)
{
    while (*s == ' ')
        s++;
    return s;
}
} // namespace

// key points into the text and has no terminator, so it lasts only as long as that string is
// unchanged. From "  up down" it gives "up" with length 2 and leaves the cursor at "down".
bool FindNextKey(CKey& key, const char*& cursor)
{
    key    = {nullptr, 0};
    cursor = SkipSpaces(cursor);
    if (!*cursor)
        return false;
    key.start = cursor;
    while (*cursor && *cursor != ' ')
    {
        cursor++;
        key.length++;
    }
    cursor = SkipSpaces(cursor);
    return true;
}

int KeyCount(const char* text)
{
    if (!text)
        return 0;
    int  n = 0;
    CKey key;
    while (FindNextKey(key, text))
        n++;
    return n;
}

void RemoveFirstKey(x_std::string& text)
{
    const char* cursor = text.c_str();
    CKey        key;
    if (!FindNextKey(key, cursor))
        return;
    text = x_std::string(text, x_std::string::size_type(cursor - text.c_str()));
}

CActorKeySequence* CActorKeySequence::AddKeySequence(CActor& actor)
{
    return actor.FindOrAddBehaviour<CActorKeySequence>(KIND_RECORD);
}

int CActorKeySequence::SetSequence(const char* keys)
{
    m_Sequence = keys ? keys : "";
    m_KeyCount = KeyCount(keys);
    return m_KeyCount;
}

int CActorKeySequence::SetTriggerSequence(const char* keys)
{
    m_TriggerSequence = keys ? keys : "";
    m_TriggerKeyCount = KeyCount(keys);
    return m_TriggerKeyCount;
}

bool CActorKeySequence::AddToSequence(const char* keys)
{
    if (!keys)
        return false;
    // The space keeps the last old key apart from the first new one; a leading space does no harm,
    // as FindNextKey skips it.
    m_Sequence += " ";
    m_Sequence += keys;
    m_KeyCount += KeyCount(keys);
    int previous = m_Matched;
    m_Matched    = CheckTriggerSequence();
    // With trigger "a" and no match yet, adding "a" twice gives true, then false.
    return m_Matched == 1 && previous != 1;
}

void CActorKeySequence::AddToTriggerSequence(const char* keys)
{
    if (!keys)
        return;
    m_TriggerSequence += " ";
    m_TriggerSequence += keys;
    m_TriggerKeyCount += KeyCount(keys);
}

int CActorKeySequence::CheckTriggerSequence()
{
    if (m_Mode != 1)
        return 0;
    while (m_KeyCount > m_TriggerKeyCount)
    {
        RemoveFirstKey(m_Sequence);
        m_KeyCount--;
    }
    // An empty trigger has just emptied the recorded text as well, and those equal counts of 0
    // must not pass as a match.
    if (m_KeyCount != m_TriggerKeyCount || m_TriggerKeyCount == 0)
        return 0;
    const char* recorded = m_Sequence.c_str();
    const char* trigger  = m_TriggerSequence.c_str();
    CKey        a, b;
    // Lengths are compared first, or "up" would match the start of "upper". The key counts are
    // equal here, so both texts run out together.
    while (FindNextKey(a, recorded) && FindNextKey(b, trigger))
        if (a.length != b.length || x_strnicmp(a.start, b.start, a.length) != 0)
            return 0;
    return 1;
}

char* CActorKeySequence::Summarize(char* buffer, int size) const
{
    return SummaryAppend(buffer, buffer + size, "Key seq[ <%s> trig: <%s> ]", m_Sequence.c_str(),
                         m_TriggerSequence.c_str());
}
