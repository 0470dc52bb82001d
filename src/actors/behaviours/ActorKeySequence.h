// A recorded sequence of keys and a trigger sequence. Keys are words of text
// separated by spaces, compared ignoring case; the recorded sequence keeps
// only the latest keys, as many as the trigger has.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_string.h"

struct CKey
{
    const char* start;
    int         length;
};

// Keys in text; 0 for null or blank text.
int KeyCount(const char* text);
// The key at or after cursor (spaces skipped); the cursor ends past the
// spaces that follow it. False when only spaces remain.
bool FindNextKey(CKey& key, const char*& cursor);
// Drops the first key and the spaces after it; blank text stays as it is.
void RemoveFirstKey(x_std::string& text);

class CActorKeySequence : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorKeySequence() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}

    static CActorKeySequence* AddKeySequence(CActor& actor);

    // Replace the recorded or trigger text (null empties it); return its key count.
    int SetSequence(const char* keys);
    int SetTriggerSequence(const char* keys);
    // Appends keys and checks; true only for a new match.
    bool AddToSequence(const char* keys);
    void AddToTriggerSequence(const char* keys);
    // 1 when the latest keys equal the trigger (mode 1 only).
    int   CheckTriggerSequence();
    char* Summarize(char* buffer, int size) const override;

    int           m_Mode = 1;
    x_std::string m_TriggerSequence;
    x_std::string m_Sequence;
    int           m_TriggerKeyCount = 0;
    int           m_KeyCount        = 0;
    int           m_Matched         = 0;
};
