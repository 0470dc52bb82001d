// A memory manager over one fixed block of its own: best-fit allocation cut
// from the top end of a free block, neighbouring free blocks merged, and a
// compaction step that moves allocations upward. A key is the address of
// the block's node, which stays valid while the block itself may move.
#pragma once

#include "data/resources/MemoryManager.h"
#include "host/arena.h"

#include <list>

typedef void* (*MemoryMoveFunction)(void* destination, const void* source, unsigned int bytes);

struct CAllocNode
{
    unsigned int       m_Size;
    u8*                m_Address;
    MemoryMoveFunction m_Move; // null for free blocks
    const char*        m_Tag;
    int                m_Line;
    unsigned int       m_Used;
};

class CDefraggingMemoryManager : public CMemoryManager
{
public:
    CDefraggingMemoryManager(unsigned int size, MemoryManagerCallback callback, void* user, bool defragmentOnDemand);
    ~CDefraggingMemoryManager() override;

    // 0 when the request can never fit, or when the callback frees nothing.
    unsigned int AllocateMemory(unsigned int size, const char* tag, int line) override;
    void         FreeMemory(unsigned int key) override;
    int          Defragment() override;
    void*        LookUp(unsigned int key) const override { return key ? ConvertToNode(key)->m_Address : nullptr; }
    void         Report() const override;

    unsigned int                  GetTotalSize() const { return m_TotalSize; }
    unsigned int                  GetUsedSize() const { return m_UsedSize; }
    const u8*                     GetHeap() const { return m_pHeap; }
    const std::list<CAllocNode*>& GetNodes() const { return m_Nodes; }

private:
    typedef std::list<CAllocNode*>::iterator Position;

    Position            FindBestFit(unsigned int size);
    Position            SplitNode(Position at, unsigned int size, const char* tag, int line);
    Position            MakeBlockFree(Position at);
    Position            CombineNodes(Position lower, Position upper);
    static unsigned int ConvertToKey(Position at) { return HOST_Addr(*at); }
    static CAllocNode*  ConvertToNode(unsigned int key) { return HOST_Ptr<CAllocNode>(key); }
    Position            ConvertToIterator(unsigned int key);
    void                CheckHeap() const;
    unsigned int        Allocate(Position at, unsigned int size, const char* tag, int line);

    std::list<CAllocNode*> m_Nodes;
    u8*                    m_pHeap;
    unsigned int           m_TotalSize;
    MemoryManagerCallback  m_Callback;
    void*                  m_User;
    unsigned int           m_UsedSize;
    bool                   m_DefragmentOnDemand;
};
