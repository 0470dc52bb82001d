/*
 * Carves blocks out of one fixed heap, tracked by a list of nodes in address order that cover it
 * without gaps. Allocation takes the smallest free node that is big enough; freeing merges a node
 * with its free neighbours. When space runs short the callback is asked to free some, and with
 * m_DefragmentOnDemand scattered blocks are slid together. Sliding changes a block's address but
 * keeps its node, so a raw address into the heap must not be kept across an allocation.
 */
#include "data/resources/DefraggingMemoryManager.h"

#include "base/x_memfuncs.h"
#include "base/x_printf.h"

namespace
{
// Sizes this large are never chosen by the best fit.
const unsigned int kNeverFits = 1000000000u;

void* MoveBlock(void* destination, const void* source, unsigned int bytes)
{
    return x_memmove(destination, source, (s32)bytes);
}
} // namespace

CDefraggingMemoryManager::CDefraggingMemoryManager(unsigned int size, MemoryManagerCallback callback, void* user,
                                                   bool defragmentOnDemand)
    : m_pHeap(new u8[size ? size : 1]), m_TotalSize(size), m_Callback(callback), m_User(user), m_UsedSize(0),
      m_DefragmentOnDemand(defragmentOnDemand)
{
    // One free node spans the whole heap; later splits and merges keep the node sizes adding up to
    // m_TotalSize.
    m_Nodes.push_back(new CAllocNode{size, m_pHeap, nullptr, nullptr, 0, 0});
}

CDefraggingMemoryManager::~CDefraggingMemoryManager()
{
    // Must run while the nodes still exist; blocks not yet freed show up as USED in the dump.
    Report();
    for (CAllocNode* n : m_Nodes)
        delete n;
    m_Nodes.clear();
    delete[] m_pHeap;
    m_Callback = nullptr;
    m_User     = nullptr;
}

CDefraggingMemoryManager::Position CDefraggingMemoryManager::FindBestFit(unsigned int size)
{
    Position best = m_Nodes.end();
    for (Position it = m_Nodes.begin(); it != m_Nodes.end(); ++it)
    {
        const CAllocNode* n = *it;
        if (n->m_Used || n->m_Size < size || n->m_Size >= kNeverFits)
            continue;
        if (best == m_Nodes.end() || n->m_Size < (*best)->m_Size)
            best = it;
    }
    return best;
}

CDefraggingMemoryManager::Position CDefraggingMemoryManager::SplitNode(Position at, unsigned int size, const char* tag,
                                                                       int line)
{
    CAllocNode* chosen = *at;
    if (chosen->m_Size == size)
    {
        chosen->m_Move = MoveBlock;
        chosen->m_Tag  = tag;
        chosen->m_Line = line;
        chosen->m_Used = 1;
        return at;
    }
    // Cut from the top end: free space collects at low addresses.
    chosen->m_Size -= size;
    // A request for 30 from a free node of 100 at offset 0 leaves 70 free and puts the block at
    // offset 70. Inserting after the shrunken node preserves address order.
    CAllocNode* made = new CAllocNode{size, chosen->m_Address + chosen->m_Size, MoveBlock, tag, line, 1};
    return m_Nodes.insert(std::next(at), made);
}

unsigned int CDefraggingMemoryManager::Allocate(Position at, unsigned int size, const char* tag, int line)
{
    Position made = SplitNode(at, size, tag, line);
    m_UsedSize += size;
    return ConvertToKey(made);
}

unsigned int CDefraggingMemoryManager::AllocateMemory(unsigned int size, const char* tag, int line)
{
    // A block larger than the whole area never fits, and no callback can
    // change that.
    if (size > m_TotalSize || size >= kNeverFits)
        return 0;
    if (m_DefragmentOnDemand)
    {
        // With 100 bytes, 90 used and 30 wanted, the callback is asked for the missing 20. If it
        // leaves m_UsedSize no lower, the attempt ends rather than looping forever.
        while (m_TotalSize - m_UsedSize < size)
        {
            const unsigned int used = m_UsedSize;
            if (m_Callback)
                m_Callback(*this, m_User, size - (m_TotalSize - m_UsedSize));
            if (!m_Callback || m_UsedSize >= used)
                return 0;
        }
        // Enough bytes are free by now, perhaps scattered. Each Defragment joins two free nodes,
        // so at worst one node ends up holding all the free space.
        for (;;)
        {
            Position fit = FindBestFit(size);
            if (fit != m_Nodes.end())
                return Allocate(fit, size, tag, line);
            if (!Defragment())
                return 0;
        }
    }
    // Nothing is compacted here, so the callback gets the full size, not the shortfall. The search
    // restarts after each call because freeing can merge and delete nodes.
    for (;;)
    {
        Position fit = FindBestFit(size);
        if (fit != m_Nodes.end())
            return Allocate(fit, size, tag, line);
        const unsigned int used = m_UsedSize;
        if (m_Callback)
            m_Callback(*this, m_User, size);
        if (!m_Callback || m_UsedSize >= used)
            return 0;
    }
}

CDefraggingMemoryManager::Position CDefraggingMemoryManager::ConvertToIterator(unsigned int key)
{
    for (Position it = m_Nodes.begin(); it != m_Nodes.end(); ++it)
        if (ConvertToKey(it) == key)
            return it;
    return m_Nodes.end();
}

CDefraggingMemoryManager::Position CDefraggingMemoryManager::CombineNodes(Position lower, Position upper)
{
    CAllocNode* lo = *lower;
    lo->m_Size += (*upper)->m_Size;
    lo->m_Move = nullptr;
    lo->m_Tag  = nullptr;
    lo->m_Line = 0;
    lo->m_Used = 0;
    delete *upper;
    m_Nodes.erase(upper);
    return lower;
}

// Expects a node already marked free. A free lower neighbour absorbs it and erases the position
// passed in, so go on only with the returned one.
CDefraggingMemoryManager::Position CDefraggingMemoryManager::MakeBlockFree(Position at)
{
    if (at != m_Nodes.begin())
    {
        Position before = std::prev(at);
        if (!(*before)->m_Used)
            at = CombineNodes(before, at);
    }
    Position after = std::next(at);
    if (after != m_Nodes.end() && !(*after)->m_Used)
        at = CombineNodes(at, after);
    return at;
}

void CDefraggingMemoryManager::FreeMemory(unsigned int key)
{
    // Only keys of this manager's allocated blocks; anything else is left alone.
    Position at = key ? ConvertToIterator(key) : m_Nodes.end();
    if (at == m_Nodes.end() || !(*at)->m_Used)
        return;
    CAllocNode* n = *at;
    // Subtracted before merging, since a merge changes the node's size or deletes it.
    m_UsedSize -= n->m_Size;
    n->m_Move = nullptr;
    n->m_Tag  = nullptr;
    n->m_Line = 0;
    n->m_Used = 0;
    MakeBlockFree(at);
}

// Performs one step: takes the highest free node f and the next free one below, g, and slides the
// used blocks between them up by f's size. Free 10, used 20, free 5 becomes free 15, used 20.
// Returns 0 when fewer than two free nodes exist.
int CDefraggingMemoryManager::Defragment()
{
    if (m_Nodes.empty())
        return 0;
    Position f = m_Nodes.end();
    for (Position it = std::prev(m_Nodes.end());; --it)
    {
        if (!(*it)->m_Used)
        {
            f = it;
            break;
        }
        if (it == m_Nodes.begin())
            break;
    }
    if (f == m_Nodes.end() || f == m_Nodes.begin())
        return 0;
    Position g = m_Nodes.end();
    for (Position it = std::prev(f);; --it)
    {
        if (!(*it)->m_Used)
        {
            g = it;
            break;
        }
        if (it == m_Nodes.begin())
            break;
    }
    if (g == m_Nodes.end())
        return 0;
    const unsigned int shift = (*f)->m_Size;
    (*g)->m_Size += shift;
    // Highest block first, so each moves into space already vacated and none overwrites a
    // neighbour still waiting to move.
    for (Position it = std::prev(f); it != g; --it)
    {
        CAllocNode* n  = *it;
        u8*         to = n->m_Address + shift;
        if (n->m_Move)
            n->m_Move(to, n->m_Address, n->m_Size);
        n->m_Address = to;
    }
    delete *f;
    m_Nodes.erase(f);
    MakeBlockFree(g);
    return 1;
}

void CDefraggingMemoryManager::CheckHeap() const
{
    const u8* expect = m_pHeap;
    for (const CAllocNode* n : m_Nodes)
    {
        if (n->m_Address != expect)
            x_printf("Heap node at %p expected at %p\n", (const void*)n->m_Address, (const void*)expect);
        expect = n->m_Address + n->m_Size;
    }
}

void CDefraggingMemoryManager::Report() const
{
    CheckHeap();
    x_printf("-----HEAP DUMP BEGIN-----\n");
    const unsigned int free = m_TotalSize - m_UsedSize;
    // The first figure counts free bytes while the percentage is the used share: 25 free of 100
    // prints 25/100 and 75.000.
    x_printf("Heap status: %d/%d or %5.3f full.\n", (int)free, (int)m_TotalSize,
             m_TotalSize ? 100.0f * (1.0f - (float)free / (float)m_TotalSize) : 0.0f);
    for (const CAllocNode* n : m_Nodes)
        x_printf("[%4s]-Addr(%8X)-Size(%10d)-Fn(%p)-Line(%4d)-File(%s)\n", n->m_Used ? "USED" : "FREE",
                 HOST_Addr(n->m_Address), (int)n->m_Size, reinterpret_cast<const void*>(n->m_Move), n->m_Line,
                 n->m_Tag ? n->m_Tag : "(null)");
    x_printf("------HEAP DUMP END------\n");
}
