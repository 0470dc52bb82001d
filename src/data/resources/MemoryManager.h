// Memory managers: blocks handed out under opaque keys, turned into addresses
// only when asked, so that a manager may move its blocks. Each manager also
// carries a stack of byte counters with which a loader adds up what one
// resource allocates (push 0, add every allocation to the top, pop the total).
#pragma once

#include "base/x_types.h"

#include <list>
#include <stack>

class CMemoryManager;

// (manager, user value, bytes wanted): frees what it can of the manager.
typedef void (*MemoryManagerCallback)(CMemoryManager& manager, void* user, unsigned int bytes);

class CMemoryManager
{
public:
    CMemoryManager()                                 = default;
    CMemoryManager(const CMemoryManager&)            = delete;
    CMemoryManager& operator=(const CMemoryManager&) = delete;
    virtual ~CMemoryManager();

    // 0 only on failure.
    virtual unsigned int AllocateMemory(unsigned int size, const char* tag, int line) = 0;
    virtual void         FreeMemory(unsigned int key)                                 = 0;
    // Nonzero when the layout changed.
    virtual int   Defragment()                   = 0;
    virtual void* LookUp(unsigned int key) const = 0;
    virtual void  Report() const                 = 0;

    // The size stack; AddToTop does nothing while it is empty.
    void         PushSize(unsigned int value) { m_SizeStack.push(value); }
    unsigned int PopSize();
    bool         SizeStackEmpty() const { return m_SizeStack.empty(); }
    void         AddToTop(unsigned int bytes)
    {
        if (!m_SizeStack.empty())
            m_SizeStack.top() += bytes;
    }
    unsigned int SizeStackDepth() const { return (unsigned int)m_SizeStack.size(); }

protected:
    std::stack<unsigned int, std::list<unsigned int>> m_SizeStack;
};
