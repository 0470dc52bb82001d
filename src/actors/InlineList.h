// A doubly linked list threaded through a base of its elements: Links is a
// base of T with members m_pNext and m_pPrevious, so an element joins and
// leaves the list without allocation. The list keeps {first, last, count}.
#pragma once

template <class T, class Links> class CInlineList
{
public:
    T*           first() const { return m_pFirst; }
    T*           last() const { return m_pLast; }
    unsigned int size() const { return m_Count; }
    bool         empty() const { return m_Count == 0; }

    static T* next(const T* t) { return static_cast<const Links*>(t)->m_pNext; }
    static T* previous(const T* t) { return static_cast<const Links*>(t)->m_pPrevious; }

    void push_back(T* t)
    {
        Links& l      = *static_cast<Links*>(t);
        l.m_pPrevious = m_pLast;
        l.m_pNext     = nullptr;
        if (m_pLast)
            static_cast<Links*>(m_pLast)->m_pNext = t;
        else
            m_pFirst = t;
        m_pLast = t;
        m_Count++;
    }

    // Unlinks t (an element of this list); deletes it when asked.
    void erase(T* t, bool deleteIt)
    {
        Links& l = *static_cast<Links*>(t);
        if (l.m_pPrevious)
            static_cast<Links*>(l.m_pPrevious)->m_pNext = l.m_pNext;
        else
            m_pFirst = l.m_pNext;
        if (l.m_pNext)
            static_cast<Links*>(l.m_pNext)->m_pPrevious = l.m_pPrevious;
        else
            m_pLast = l.m_pPrevious;
        l.m_pNext = l.m_pPrevious = nullptr;
        m_Count--;
        if (deleteIt)
            delete t;
    }

    void pop_back()
    {
        if (m_pLast)
            erase(m_pLast, false);
    }

private:
    T*           m_pFirst = nullptr;
    T*           m_pLast  = nullptr;
    unsigned int m_Count  = 0;
};
