// The memory manager over the base library's heap: a key is the block's
// address. A failed allocation calls the out-of-memory callback and tries
// again for as long as the callback frees something.
#pragma once

#include "data/resources/MemoryManager.h"
#include "host/arena.h"

class CMainHeapMemMgr : public CMemoryManager
{
public:
    CMainHeapMemMgr(MemoryManagerCallback callback, void* user) : m_Callback(callback), m_User(user) {}
    ~CMainHeapMemMgr() override;

    unsigned int AllocateMemory(unsigned int size, const char* tag, int line) override;
    void         FreeMemory(unsigned int key) override;
    int          Defragment() override { return 0; }
    void*        LookUp(unsigned int key) const override { return HOST_Ptr(key); }
    void         Report() const override;

private:
    MemoryManagerCallback m_Callback;
    void*                 m_User;
    unsigned int          m_Frees = 0;
};
