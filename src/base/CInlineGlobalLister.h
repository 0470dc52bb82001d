// An intrusive list of every live object of a class: the class derives from
// CInlineGlobalLister<itself>, each object holds one link, and the class one
// head. A new object goes to the front; a destroyed one unlinks itself.
#pragma once

template <class T> class CInlineGlobalLister
{
public:
    CInlineGlobalLister() : m_pNextListed(m_Front) { m_Front = this; }
    ~CInlineGlobalLister()
    {
        // An object that is not in the list is left alone.
        for (CInlineGlobalLister** link = &m_Front; *link; link = &(*link)->m_pNextListed)
            if (*link == this)
            {
                *link = m_pNextListed;
                break;
            }
    }
    CInlineGlobalLister(const CInlineGlobalLister&)            = delete;
    CInlineGlobalLister& operator=(const CInlineGlobalLister&) = delete;

    static T* Front() { return m_Front ? static_cast<T*>(m_Front) : nullptr; }
    T*        NextListed() const { return m_pNextListed ? static_cast<T*>(m_pNextListed) : nullptr; }

private:
    CInlineGlobalLister*               m_pNextListed;
    static inline CInlineGlobalLister* m_Front = nullptr;
};
