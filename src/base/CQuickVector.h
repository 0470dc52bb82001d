// A vector whose room is fixed and lives inline (usually on the stack):
// appending to a full vector is refused, never reallocated. Functions take
// the room-less base so that vectors of any room can be passed.
#pragma once

template <class T> class CQuickVector
{
public:
    CQuickVector(const CQuickVector&)            = delete;
    CQuickVector& operator=(const CQuickVector&) = delete;

    T*       begin() { return m_pBegin; }
    T*       end() { return m_pEnd; }
    const T* begin() const { return m_pBegin; }
    const T* end() const { return m_pEnd; }
    int      size() const { return int(m_pEnd - m_pBegin); }
    int      capacity() const { return int(m_pCapacityEnd - m_pBegin); }
    bool     empty() const { return m_pEnd == m_pBegin; }
    bool     full() const { return m_pEnd == m_pCapacityEnd; }
    T&       operator[](int i) { return m_pBegin[i]; }
    const T& operator[](int i) const { return m_pBegin[i]; }
    void     clear() { m_pEnd = m_pBegin; }
    // False when there is no room.
    bool push_back(const T& v)
    {
        if (m_pEnd == m_pCapacityEnd)
            return false;
        *m_pEnd++ = v;
        return true;
    }
    void pop_back() { --m_pEnd; }
    // Overwrites entry i with the last one and shrinks by one.
    void RemoveBySwap(int i) { m_pBegin[i] = *--m_pEnd; }
    bool Has(const T& v) const
    {
        for (const T* p = m_pBegin; p != m_pEnd; ++p)
            if (*p == v)
                return true;
        return false;
    }

protected:
    CQuickVector(T* storage, int room) : m_pBegin(storage), m_pEnd(storage), m_pCapacityEnd(storage + room) {}

    T* m_pBegin;
    T* m_pEnd;
    T* m_pCapacityEnd;
};

template <class T, int N> class CQuickVectorN : public CQuickVector<T>
{
public:
    CQuickVectorN() : CQuickVector<T>(m_Storage, N) {}

private:
    T m_Storage[N];
};

// A vector over storage that someone else owns (a shared buffer).
template <class T> class CQuickVectorOver : public CQuickVector<T>
{
public:
    CQuickVectorOver(T* storage, int room) : CQuickVector<T>(storage, room) {}
};
