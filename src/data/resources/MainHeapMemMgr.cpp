#include "data/resources/MainHeapMemMgr.h"

#include "base/x_memory.h"
#include "base/x_printf.h"

CMainHeapMemMgr::~CMainHeapMemMgr()
{
    m_Callback = nullptr;
    m_User     = nullptr;
}

unsigned int CMainHeapMemMgr::AllocateMemory(unsigned int size, const char* tag, int line)
{
    for (;;)
    {
        // Sizes the heap's signed count cannot hold never fit.
        void* p = (s32)size < 0 ? nullptr : x_fn_malloc((int)size, tag, line);
        if (p)
            return HOST_Addr(p);
        if (!m_Callback)
            return 0;
        // A callback that frees nothing would be called for ever: blocks
        // given back through this manager or straight to the heap tell
        // whether it did anything.
        const unsigned int ownBefore  = m_Frees;
        const s32          heapBefore = x_TotalFreedBlocks();
        m_Callback(*this, m_User, size);
        if (m_Frees == ownBefore && x_TotalFreedBlocks() == heapBefore)
            return 0;
    }
}

void CMainHeapMemMgr::FreeMemory(unsigned int key)
{
    if (!key)
        return;
    x_free(HOST_Ptr(key));
    m_Frees++;
}

void CMainHeapMemMgr::Report() const
{
    x_printf("***** Heap report requested, but not supported with Main Heap Memory Manager. *****\n");
}
