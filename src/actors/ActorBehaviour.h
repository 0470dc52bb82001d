// The base of the small objects that give an actor optional state and
// per-frame logic. An actor keeps its behaviours in four singly linked lists,
// one per kind, each in ascending priority. A behaviour class is identified by
// the address of its static placeholder: every concrete class declares
//     static const char  m_IdPlaceholder;
//     static const void* m_Id;   // = &m_IdPlaceholder
// and passes m_Id to the base constructor.
#pragma once

#include "base/x_types.h"

class CActor;
class CCamera;

// Appends formatted text at p into a buffer whose last byte is before end,
// cutting what does not fit; returns where the terminator now stands. A p
// at or past end writes nothing.
char* SummaryAppend(char* p, const char* end, const char* format, ...) __attribute__((format(printf, 3, 4)));

class CActorBehaviour
{
public:
    enum BehaviourKindType : s32
    {
        KIND_UPDATED  = 0, // walked by the actor's update
        KIND_RENDERED = 1, // walked by the actor's render
        KIND_UNUSED   = 2,
        KIND_RECORD   = 3, // looked up by identity only
        KIND_COUNT    = 4,
    };

    CActorBehaviour(BehaviourKindType kind, const void* id, signed char priority);
    virtual ~CActorBehaviour() {}

    virtual void Render(CActor&, CCamera&, float) const {}
    virtual void Update(CActor&, float) {}
    virtual void HandleOn(CActor&) {}
    virtual void HandleOff(CActor&) {}
    virtual void HandleReset(CActor&) {}
    // Writes the behaviour's summary into buffer (size bytes, terminator
    // included), cut to fit; returns the terminating NUL.
    virtual char* Summarize(char* buffer, int size) const
    {
        if (size > 0)
            *buffer = 0;
        return buffer;
    }

    // Marks the behaviour ended; the next walk of its list deletes it.
    void EndBehaviour() { m_Flags |= FLAG_ENDED; }
    bool HasEnded() const { return (m_Flags & FLAG_ENDED) != 0; }

    const void*       Id() const { return m_pId; }
    CActorBehaviour*  Next() const { return m_pNext; }
    BehaviourKindType Kind() const { return BehaviourKindType(m_Kind); }
    signed char       Priority() const { return m_Priority; }

    // Links this behaviour before the first one of greater or equal priority.
    void InsertIntoList(CActorBehaviour*& head);
    // Unlinks this behaviour; false (list unchanged) when it is not there.
    bool RemoveFromList(CActorBehaviour*& head);
    // Unlinks and returns the first behaviour with that id, or null.
    static CActorBehaviour* RemoveFromList(CActorBehaviour*& head, const void* id);
    // The first behaviour with that id, or null.
    static CActorBehaviour* FindInList(CActorBehaviour* head, const void* id);
    // Deletes every behaviour of the list, leaving it empty.
    static void ClearList(CActorBehaviour*& head);

    static void TurnOnBehaviours(CActor& actor, CActorBehaviour* head);
    static void TurnOffBehaviours(CActor& actor, CActorBehaviour* head);
    static void ResetBehaviours(CActor& actor, CActorBehaviour* head);

private:
    enum
    {
        FLAG_ENDED = 1,
    };

    const void*      m_pId;
    CActorBehaviour* m_pNext;
    u8               m_Kind;
    s8               m_Priority;
    u8               m_Flags;
};
