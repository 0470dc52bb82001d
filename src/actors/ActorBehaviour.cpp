/*
 * Maintains the intrusive lists of behaviours and passes on, off and reset events along them. Each
 * node carries its own link, so a behaviour can be in one list at a time, and the functions that
 * change a list take its head by reference. Both removals only unlink and leave deletion to the
 * caller, while ClearList deletes.
 */
#include "actors/ActorBehaviour.h"

#include "base/x_printf.h"

#include <cstdarg>

char* SummaryAppend(char* p, const char* end, const char* format, ...)
{
    // A full buffer returns p unchanged, so calls can be chained without testing the space left
    // each time.
    if (!p || p >= end)
        return p;
    va_list args;
    va_start(args, format);
    const int n = x_vsnprintf(p, int(end - p), format, args);
    va_end(args);
    return p + n;
}

CActorBehaviour::CActorBehaviour(BehaviourKindType kind, const void* id, signed char priority)
    : m_pId(id), m_pNext(nullptr), m_Kind(u8(kind)), m_Priority(priority), m_Flags(0)
{
}

void CActorBehaviour::InsertIntoList(CActorBehaviour*& head)
{
    // link is the address of the pointer to patch, so inserting at the head needs no special case.
    // Adding priority 0 to -1, 0, 5 gives -1, new 0, old 0, 5.
    CActorBehaviour** link = &head;
    while (*link && (*link)->m_Priority < m_Priority)
        link = &(*link)->m_pNext;
    m_pNext = *link;
    *link   = this;
}

bool CActorBehaviour::RemoveFromList(CActorBehaviour*& head)
{
    for (CActorBehaviour** link = &head; *link; link = &(*link)->m_pNext)
        if (*link == this)
        {
            *link   = m_pNext;
            m_pNext = nullptr;
            return true;
        }
    return false;
}

CActorBehaviour* CActorBehaviour::RemoveFromList(CActorBehaviour*& head, const void* id)
{
    for (CActorBehaviour** link = &head; *link; link = &(*link)->m_pNext)
        if ((*link)->m_pId == id)
        {
            CActorBehaviour* found = *link;
            *link                  = found->m_pNext;
            found->m_pNext         = nullptr;
            return found;
        }
    return nullptr;
}

CActorBehaviour* CActorBehaviour::FindInList(CActorBehaviour* head, const void* id)
{
    for (CActorBehaviour* b = head; b; b = b->m_pNext)
        if (b->m_pId == id)
            return b;
    return nullptr;
}

void CActorBehaviour::ClearList(CActorBehaviour*& head)
{
    while (head)
    {
        // The head moves on before the delete, since the link lives inside the deleted object.
        CActorBehaviour* b = head;
        head               = b->m_pNext;
        delete b;
    }
}

// The successor is read after each call: a handler may add behaviours.
void CActorBehaviour::TurnOnBehaviours(CActor& actor, CActorBehaviour* head)
{
    for (CActorBehaviour* b = head; b; b = b->m_pNext)
        b->HandleOn(actor);
}

void CActorBehaviour::TurnOffBehaviours(CActor& actor, CActorBehaviour* head)
{
    for (CActorBehaviour* b = head; b; b = b->m_pNext)
        b->HandleOff(actor);
}

void CActorBehaviour::ResetBehaviours(CActor& actor, CActorBehaviour* head)
{
    for (CActorBehaviour* b = head; b; b = b->m_pNext)
        b->HandleReset(actor);
}
