#include "HeapFixture.h"
#include "base/x_SmallBlockAllocator.h"
#include "support/ArenaBuffer.h"

#include <cstring>

namespace
{
bool Inside(const CSmallBlockAllocator* pool, const void* p)
{
    return pool && (const u8*)p >= (const u8*)pool->Buffer() &&
           (const u8*)p < (const u8*)pool->Buffer() + pool->Bytes();
}

CSmallBlockAllocator* const* kPools[4] = {&gkTinyBlockAllocator, &gkSmallBlockAllocator, &gkMediumBlockAllocator,
                                          &gkLargeBlockAllocator};

class Pools : public Heap
{
protected:
    void SetUp() override
    {
        Heap::SetUp();
        x_SmallBlockInit(3, 8, 4, 4, 4, 32, 64, 128);
    }
};

// The test runner allocates too (traces, messages), so pool use is measured
// around each single request.
TEST_F(Pools, EachRequestGoesToTheFirstPoolLargeEnough)
{
    struct Case
    {
        unsigned size;
        int      pool; // -1: the heap
    };
    const Case cases[] = {{1, 0}, {4, 0}, {5, 1}, {32, 1}, {33, 2}, {64, 2}, {100, 3}, {128, 3}, {129, -1}};
    for (const Case& c : cases)
    {
        unsigned inUse[4];
        for (int i = 0; i < 4; i++)
            inUse[i] = (*kPools[i])->InUse();
        int   allocs = x_TotalAllocatedBlocks();
        char* p      = new char[c.size];
        for (int i = 0; i < 4; i++)
        {
            EXPECT_EQ(Inside(*kPools[i], p), i == c.pool) << c.size << " pool " << i;
            EXPECT_EQ((*kPools[i])->InUse(), inUse[i] + (i == c.pool)) << c.size << " pool " << i;
        }
        EXPECT_EQ(x_TotalAllocatedBlocks(), allocs + (c.pool < 0 ? 1 : 0)) << c.size;
        delete[] p;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ((*kPools[i])->InUse(), inUse[i]) << c.size << " pool " << i;
    }
}

// Each pool object is made after the pools before it, so it goes to the first
// of those large enough. It holds host pointers: too large for the 32-byte
// pool natively, so only the large pool's object finds one (the medium pool).
static_assert(sizeof(CSmallBlockAllocator) > 32 && sizeof(CSmallBlockAllocator) <= 64);

TEST_F(Pools, OnlyTheLargePoolObjectLivesInAPool)
{
    for (CSmallBlockAllocator* pool : {gkTinyBlockAllocator, gkSmallBlockAllocator, gkMediumBlockAllocator})
    {
        for (auto other : kPools)
            EXPECT_FALSE(Inside(*other, pool));
        EXPECT_EQ(Header(pool)->RequestedSize, (s32)sizeof(CSmallBlockAllocator)); // a heap block
    }
    EXPECT_TRUE(Inside(gkMediumBlockAllocator, gkLargeBlockAllocator));
    EXPECT_EQ(HOST_Addr(gkSmallBlockAllocator->Buffer()) % 16, 0u);

    // Killing them in reverse order returns everything to the heap.
    x_SmallBlockKill();
    for (auto pool : kPools)
        EXPECT_EQ(*pool, nullptr);
    EXPECT_EQ(x_TotalMemory(), 0);
    EXPECT_EQ(x_TotalAllocatedBlocks(), x_TotalFreedBlocks());
}

TEST_F(Pools, AnEmptyPoolSendsTheRequestToTheHeapAndCountsAnOverflow)
{
    static char* taken[64];
    for (int i = 0; i < 4; i++)
    {
        CSmallBlockAllocator* pool  = *kPools[i];
        int                   count = 0;
        while (pool->FreeCount() > 0)
            taken[count++] = new char[pool->BlockSize()];

        x_HeapState before    = HeapState();
        unsigned    nextInUse = i < 3 ? (*kPools[i + 1])->InUse() : 0;
        int         allocs    = x_TotalAllocatedBlocks();
        char*       p         = new char[pool->BlockSize()];
        x_HeapState after     = HeapState();

        EXPECT_FALSE(Inside(pool, p)) << i;
        EXPECT_EQ(x_TotalAllocatedBlocks(), allocs + 1) << i; // the heap, not the next pool
        if (i < 3)
        {
            EXPECT_EQ((*kPools[i + 1])->InUse(), nextInUse) << i;
        }
        const s32 grew[4] = {after.TinyBlockOverflows - before.TinyBlockOverflows,
                             after.SmallBlockOverflows - before.SmallBlockOverflows,
                             after.MediumBlockOverflows - before.MediumBlockOverflows,
                             after.LargeBlockOverflows - before.LargeBlockOverflows};
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(grew[j], j == i ? 1 : 0) << i << " counter " << j;

        delete[] p;
        while (count > 0)
            delete[] taken[--count];
    }
}

// new[] of objects with a destructor puts their count before them, and the
// sanitizer marks that word unaddressable: freeing must not trip over it, and
// the block's next owner gets all of it.
TEST_F(Pools, AnArrayWithADestructorGoesBackWhole)
{
    struct Counted
    {
        ~Counted() { ++value; }
        int value = 0;
    };
    Counted* a = new Counted[2];
    ASSERT_TRUE(Inside(gkSmallBlockAllocator, a) || Inside(gkTinyBlockAllocator, a) ||
                Inside(gkMediumBlockAllocator, a));
    delete[] a;
    for (int i = 0; i < 4; i++)
    {
        char* p = new char[(*kPools[i])->BlockSize()];
        std::memset(p, 0x5A, (*kPools[i])->BlockSize());
        delete[] p;
    }
}

TEST(SmallBlockAllocator, HandsOutBlocksInAddressOrderAndTakesBackOnlyItsOwn)
{
    ArenaBuffer<u8>      memory(4 * 32 + 32);
    u8*                  buffer = memory.data();
    CSmallBlockAllocator pool(buffer, 4 * 32, 32);
    EXPECT_EQ(pool.FreeCount(), 4u);
    EXPECT_EQ(pool.Allocate(33), nullptr);
    void* a = pool.Allocate(32);
    void* b = pool.Allocate(1);
    void* c = pool.Allocate(16);
    EXPECT_EQ(a, buffer);
    EXPECT_EQ(b, buffer + 32);
    EXPECT_EQ(c, buffer + 64);

    EXPECT_FALSE(pool.Free(buffer + 128)); // one past the last block
    EXPECT_FALSE(pool.Free(buffer - 16));
    EXPECT_TRUE(pool.Free(b));
    EXPECT_TRUE(pool.Free(a));
    EXPECT_EQ(pool.Allocate(8), a); // last freed, first reused
    EXPECT_EQ(pool.InUse(), 2u);
    EXPECT_EQ(pool.PeakInUse(), 3u);
    EXPECT_EQ(pool.FreeCount(), 2u);

    EXPECT_NE(pool.Allocate(4), nullptr);
    EXPECT_NE(pool.Allocate(4), nullptr);
    EXPECT_EQ(pool.Allocate(4), nullptr);
}

TEST(SmallBlockAllocator, BufferTooSmallForOneBlockGivesAnEmptyPool)
{
    ArenaBuffer<u8>      buffer(16);
    CSmallBlockAllocator pool(buffer.data(), 16, 32);
    EXPECT_EQ(pool.Allocate(4), nullptr);
    EXPECT_FALSE(pool.Free(buffer.data()));
}

// The free list is threaded as 32-bit addresses: a 4-byte block holds its
// link, and a block's neighbours stay untouched.
TEST(SmallBlockAllocator, FourByteBlocksHoldTheirLink)
{
    ArenaBuffer<u32>     buffer(5);
    CSmallBlockAllocator pool(buffer.data(), 4 * 4, 4);
    ASSERT_EQ(pool.FreeCount(), 4u);
    u32* blocks[4];
    for (int i = 0; i < 4; i++)
    {
        blocks[i] = (u32*)pool.Allocate(4);
        ASSERT_EQ(blocks[i], buffer.data() + i);
        *blocks[i] = 0xA0A0A0A0u + i;
    }
    EXPECT_EQ(pool.Allocate(1), nullptr);
    EXPECT_TRUE(pool.Free(blocks[2]));
    EXPECT_TRUE(pool.Free(blocks[0]));
    EXPECT_EQ(buffer[1], 0xA0A0A0A1u);
    EXPECT_EQ(buffer[3], 0xA0A0A0A3u);
    EXPECT_EQ(buffer[4], 0u); // past the pool
    EXPECT_EQ(pool.Allocate(4), blocks[0]);
    EXPECT_EQ(pool.Allocate(4), blocks[2]);
    EXPECT_EQ(pool.Allocate(4), nullptr);
}

TEST(HeapLifetime, PoolBlocksStillHandedOutAtKillStayHarmless)
{
    x_MemoryInit();
    x_SmallBlockInit(4, 4, 4, 4, 4, 32, 64, 128);
    int* kept = new int(11);
    ASSERT_TRUE(Inside(gkTinyBlockAllocator, kept));
    x_MemoryKill();
    EXPECT_EQ(gkTinyBlockAllocator, nullptr);
    EXPECT_EQ(*kept, 11);
    delete kept;
}
} // namespace
