// Weak references to objects that may be destroyed while others still name
// them. The object carries the anchor of a ring (safe_ptr_base, its first
// base); every safe_ptr naming it is linked into that ring, and the object's
// destruction sets each member's target to null.
#pragma once

// One ring node {next, previous}.
struct safe_ptr_links
{
    safe_ptr_links* m_pNext;
    safe_ptr_links* m_pPrevious;
};

template <class T> class safe_ptr;

template <class T> class safe_ptr_base : public safe_ptr_links
{
public:
    safe_ptr_base()
    {
        m_pNext     = this;
        m_pPrevious = this;
    }
    // Null every member's target without unlinking: their own destruction
    // then finds a null target and touches nothing.
    ~safe_ptr_base()
    {
        for (safe_ptr_links* n = m_pNext; n != this;)
        {
            safe_ptr_links* next                    = n->m_pNext;
            static_cast<safe_ptr<T>*>(n)->m_pTarget = nullptr;
            n                                       = next;
        }
        m_pNext = m_pPrevious = this;
    }

    safe_ptr_base(const safe_ptr_base&)            = delete;
    safe_ptr_base& operator=(const safe_ptr_base&) = delete;

    // Whether no safe pointer names the object.
    bool IsRingEmpty() const { return m_pNext == this; }
};

template <class T> class safe_ptr : public safe_ptr_links
{
public:
    safe_ptr() : m_pTarget(nullptr) { m_pNext = m_pPrevious = nullptr; }
    safe_ptr(T* target) : m_pTarget(nullptr) { Link(target); }
    safe_ptr(const safe_ptr& other) : m_pTarget(nullptr) { Link(other.m_pTarget); }
    ~safe_ptr() { Unlink(); }

    safe_ptr& operator=(T* target)
    {
        if (target != m_pTarget)
        {
            Unlink();
            Link(target);
        }
        return *this;
    }
    safe_ptr& operator=(const safe_ptr& other) { return *this = other.m_pTarget; }

    T* get() const { return m_pTarget; }
    T* operator->() const { return m_pTarget; }
    T& operator*() const { return *m_pTarget; }
       operator T*() const { return m_pTarget; }

private:
    friend class safe_ptr_base<T>;

    // Linked directly after the target's anchor.
    void Link(T* target)
    {
        m_pTarget = target;
        if (!target)
        {
            m_pNext = m_pPrevious = nullptr;
            return;
        }
        safe_ptr_links* anchor       = static_cast<safe_ptr_base<T>*>(target);
        m_pPrevious                  = anchor;
        m_pNext                      = anchor->m_pNext;
        anchor->m_pNext->m_pPrevious = this;
        anchor->m_pNext              = this;
    }
    // Only a pointer with a live target is in a ring.
    void Unlink()
    {
        if (!m_pTarget)
            return;
        m_pPrevious->m_pNext = m_pNext;
        m_pNext->m_pPrevious = m_pPrevious;
        m_pNext = m_pPrevious = nullptr;
        m_pTarget             = nullptr;
    }

    T* m_pTarget;
};
