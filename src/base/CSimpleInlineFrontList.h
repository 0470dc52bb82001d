// An intrusive doubly linked list addressed by a reference to its head: the
// element carries the link record (a base with m_pNext and m_pPrevious), so
// adding and erasing are constant time and allocate nothing.
#pragma once

template <class T, class Links> struct CSimpleInlineFrontList
{
    static T* next(T* x) { return static_cast<Links*>(x)->m_pNext; }

    static void push_front(T*& head, T* x)
    {
        Links& links = *x;
        if (head)
            static_cast<Links&>(*head).m_pPrevious = x;
        links.m_pNext     = head;
        links.m_pPrevious = nullptr;
        head              = x;
    }

    // The erased element's own links are left as they were.
    static void erase(T*& head, T* x)
    {
        Links& links = *x;
        if (head == x)
            head = links.m_pNext;
        else
            static_cast<Links&>(*links.m_pPrevious).m_pNext = links.m_pNext;
        if (links.m_pNext)
            static_cast<Links&>(*links.m_pNext).m_pPrevious = links.m_pPrevious;
    }
};
