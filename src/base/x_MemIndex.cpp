// The heap's free-block index: a treap keyed by header address, each node
// knowing the largest region size in its subtree, so that the lowest (or
// highest) fitting block is found without scanning every free block. Nodes
// live in one array of system memory, never on the heap they describe.

#include "base/x_MemIndex.h"

#include <cstdlib>

namespace
{
struct FreeNode
{
    x_MemBlock* Block;
    u32         Size;
    u32         MaxSize;
    u32         Prio;
    s32         Left;
    s32         Right;
};

FreeNode* s_Nodes    = nullptr;
s32       s_NodeCap  = 0;
s32       s_NodeUsed = 0;
s32       s_NodeFree = -1;
s32       s_Root     = -1;
u32       s_PrioSeed = 0x12345678u;

u32 NextPrio()
{
    s_PrioSeed ^= s_PrioSeed << 13;
    s_PrioSeed ^= s_PrioSeed >> 17;
    s_PrioSeed ^= s_PrioSeed << 5;
    return s_PrioSeed;
}

inline u32 MaxOf(s32 n) { return n < 0 ? 0 : s_Nodes[n].MaxSize; }

inline void Update(s32 n)
{
    FreeNode& x = s_Nodes[n];
    u32       m = x.Size;
    u32       l = MaxOf(x.Left);
    u32       r = MaxOf(x.Right);
    x.MaxSize   = m > l ? (m > r ? m : r) : (l > r ? l : r);
}

s32 NewNode(x_MemBlock* block)
{
    s32 n;
    if (s_NodeFree >= 0)
    {
        n          = s_NodeFree;
        s_NodeFree = s_Nodes[n].Left;
    }
    else
    {
        if (s_NodeUsed == s_NodeCap)
        {
            s32       cap   = s_NodeCap ? s_NodeCap * 2 : 1024;
            FreeNode* nodes = (FreeNode*)std::realloc(s_Nodes, sizeof(FreeNode) * cap);
            if (!nodes)
                return -1;
            s_Nodes   = nodes;
            s_NodeCap = cap;
        }
        n = s_NodeUsed++;
    }
    s_Nodes[n] = {block, (u32)block->RegionSize, (u32)block->RegionSize, NextPrio(), -1, -1};
    return n;
}

void DeleteNode(s32 n)
{
    s_Nodes[n].Left = s_NodeFree;
    s_NodeFree      = n;
}

inline uintptr_t Key(s32 n) { return (uintptr_t)s_Nodes[n].Block; }

s32 RotateRight(s32 t)
{
    s32 l            = s_Nodes[t].Left;
    s_Nodes[t].Left  = s_Nodes[l].Right;
    s_Nodes[l].Right = t;
    Update(t);
    Update(l);
    return l;
}

s32 RotateLeft(s32 t)
{
    s32 r            = s_Nodes[t].Right;
    s_Nodes[t].Right = s_Nodes[r].Left;
    s_Nodes[r].Left  = t;
    Update(t);
    Update(r);
    return r;
}

s32 InsertAt(s32 t, s32 n)
{
    if (t < 0)
        return n;
    if (Key(n) < Key(t))
    {
        s32 l           = InsertAt(s_Nodes[t].Left, n);
        s_Nodes[t].Left = l;
        if (s_Nodes[l].Prio > s_Nodes[t].Prio)
            return RotateRight(t);
    }
    else
    {
        s32 r            = InsertAt(s_Nodes[t].Right, n);
        s_Nodes[t].Right = r;
        if (s_Nodes[r].Prio > s_Nodes[t].Prio)
            return RotateLeft(t);
    }
    Update(t);
    return t;
}

// Joins two treaps whose keys are all lower in a than in b.
s32 Merge(s32 a, s32 b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    if (s_Nodes[a].Prio > s_Nodes[b].Prio)
    {
        s_Nodes[a].Right = Merge(s_Nodes[a].Right, b);
        Update(a);
        return a;
    }
    s_Nodes[b].Left = Merge(a, s_Nodes[b].Left);
    Update(b);
    return b;
}

s32 EraseAt(s32 t, uintptr_t key)
{
    if (t < 0)
        return -1;
    uintptr_t k = Key(t);
    if (k == key)
    {
        s32 joined = Merge(s_Nodes[t].Left, s_Nodes[t].Right);
        DeleteNode(t);
        return joined;
    }
    if (key < k)
        s_Nodes[t].Left = EraseAt(s_Nodes[t].Left, key);
    else
        s_Nodes[t].Right = EraseAt(s_Nodes[t].Right, key);
    Update(t);
    return t;
}

// Points the node keyed key at block (same place in address order among the
// free blocks) and takes its current size.
bool ReplaceAt(s32 t, uintptr_t key, x_MemBlock* block)
{
    if (t < 0)
        return false;
    uintptr_t k = Key(t);
    if (k == key)
    {
        s_Nodes[t].Block = block;
        s_Nodes[t].Size  = (u32)block->RegionSize;
    }
    else if (!ReplaceAt(key < k ? s_Nodes[t].Left : s_Nodes[t].Right, key, block))
        return false;
    Update(t);
    return true;
}

// The common operations walk down once, remember the path and repair the
// subtree maxima on the way back up, stopping where nothing changes. A path
// deeper than the buffer (practically never with random priorities) takes the
// recursive forms above.
const s32 kMaxPath = 96;

inline s32& ChildLink(s32 parent, uintptr_t key)
{
    if (parent < 0)
        return s_Root;
    return key < Key(parent) ? s_Nodes[parent].Left : s_Nodes[parent].Right;
}

void RepairUp(const s32* path, s32 depth)
{
    while (depth > 0)
    {
        s32 u      = path[--depth];
        u32 before = s_Nodes[u].MaxSize;
        Update(u);
        if (s_Nodes[u].MaxSize == before)
            return;
    }
}

// Lowest-addressed block of at least need bytes that passes fits().
template <typename Fits> x_MemBlock* FindLowest(s32 t, u32 need, Fits& fits)
{
    if (t < 0 || s_Nodes[t].MaxSize < need)
        return nullptr;
    if (x_MemBlock* b = FindLowest(s_Nodes[t].Left, need, fits))
        return b;
    if (s_Nodes[t].Size >= need && fits(s_Nodes[t].Block))
        return s_Nodes[t].Block;
    return FindLowest(s_Nodes[t].Right, need, fits);
}

template <typename Fits> x_MemBlock* FindHighest(s32 t, u32 need, Fits& fits)
{
    if (t < 0 || s_Nodes[t].MaxSize < need)
        return nullptr;
    if (x_MemBlock* b = FindHighest(s_Nodes[t].Right, need, fits))
        return b;
    if (s_Nodes[t].Size >= need && fits(s_Nodes[t].Block))
        return s_Nodes[t].Block;
    return FindHighest(s_Nodes[t].Left, need, fits);
}

} // namespace

// Finds the node keyed key; path receives its ancestors. -2: path too deep.
s32 Descend(uintptr_t key, s32* path, s32& depth)
{
    depth = 0;
    s32 t = s_Root;
    while (t >= 0)
    {
        uintptr_t k = Key(t);
        if (k == key)
            return t;
        if (depth == kMaxPath)
            return -2;
        path[depth++] = t;
        t             = key < k ? s_Nodes[t].Left : s_Nodes[t].Right;
    }
    return -1;
}

void MemIndex::Insert(x_MemBlock* block)
{
    s32 n = NewNode(block);
    if (n < 0)
        return; // out of system memory: the block stays out of reach of the search
    uintptr_t key = (uintptr_t)block;
    s32       path[kMaxPath];
    s32       depth = 0;
    s32       t     = s_Root;
    while (t >= 0)
    {
        if (depth == kMaxPath)
        {
            s_Root = InsertAt(s_Root, n);
            return;
        }
        path[depth++] = t;
        t             = key < Key(t) ? s_Nodes[t].Left : s_Nodes[t].Right;
    }
    ChildLink(depth ? path[depth - 1] : -1, key) = n;
    // Rotate the new node up while it outranks its parent.
    while (depth > 0 && s_Nodes[n].Prio > s_Nodes[path[depth - 1]].Prio)
    {
        s32 parent = path[--depth];
        s32 up     = s_Nodes[parent].Left == n ? RotateRight(parent) : RotateLeft(parent);
        ChildLink(depth ? path[depth - 1] : -1, key) = up;
    }
    RepairUp(path, depth);
}

void MemIndex::Erase(x_MemBlock* block)
{
    uintptr_t key = (uintptr_t)block;
    s32       path[kMaxPath];
    s32       depth;
    s32       t = Descend(key, path, depth);
    if (t == -2)
    {
        s_Root = EraseAt(s_Root, key);
        return;
    }
    if (t < 0)
        return;
    ChildLink(depth ? path[depth - 1] : -1, key) = Merge(s_Nodes[t].Left, s_Nodes[t].Right);
    DeleteNode(t);
    RepairUp(path, depth);
}

// Gives the node of old to block, which takes old's place among the free
// blocks, with block's current size.
void MemIndex::Replace(x_MemBlock* old, x_MemBlock* block)
{
    s32 path[kMaxPath];
    s32 depth;
    s32 t = Descend((uintptr_t)old, path, depth);
    if (t == -2)
    {
        if (!ReplaceAt(s_Root, (uintptr_t)old, block))
            MemIndex::Insert(block);
        return;
    }
    if (t < 0)
    {
        MemIndex::Insert(block);
        return;
    }
    s_Nodes[t].Block = block;
    s_Nodes[t].Size  = (u32)block->RegionSize;
    path[depth++]    = t;
    RepairUp(path, depth);
}

void MemIndex::Reset()
{
    s_Root     = -1;
    s_NodeUsed = 0;
    s_NodeFree = -1;
}

// The same when every block of the size fits (16-byte alignment): one walk
// down the tree.
x_MemBlock* MemIndex::FindLowestAny(u32 need)
{
    s32 t = s_Root;
    if (MaxOf(t) < need)
        return nullptr;
    for (;;)
    {
        const FreeNode& x = s_Nodes[t];
        if (MaxOf(x.Left) >= need)
            t = x.Left;
        else if (x.Size >= need)
            return x.Block;
        else
            t = x.Right;
    }
}

x_MemBlock* MemIndex::FindHighestAny(u32 need)
{
    s32 t = s_Root;
    if (MaxOf(t) < need)
        return nullptr;
    for (;;)
    {
        const FreeNode& x = s_Nodes[t];
        if (MaxOf(x.Right) >= need)
            t = x.Right;
        else if (x.Size >= need)
            return x.Block;
        else
            t = x.Left;
    }
}

x_MemBlock* MemIndex::FindLowest(u32 need, FitTest fits, void* context)
{
    const auto test = [&](x_MemBlock* b) { return fits(context, b); };
    return ::FindLowest(s_Root, need, test);
}

x_MemBlock* MemIndex::FindHighest(u32 need, FitTest fits, void* context)
{
    const auto test = [&](x_MemBlock* b) { return fits(context, b); };
    return ::FindHighest(s_Root, need, test);
}

u32 MemIndex::LargestSize() { return MaxOf(s_Root); }
