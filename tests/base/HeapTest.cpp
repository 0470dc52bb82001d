/*
 * Tests the engine heap through its public calls and through the block headers it keeps in memory.
 * A block is a 32-byte header followed by the request rounded up to 16 bytes, so 1000 bytes take
 * 32 + 1008 = 1040, and the expected offsets and sizes below build on that sum. Small cases pin
 * down exact addresses, splits and merges, growth cases first use up the initial block, and a
 * random trace compares the heap's choice with a plain scan of the block list. Heap state is
 * global, so the exact counts and addresses hold only when a test starts on an empty heap.
 */
#include "HeapFixture.h"

#include <algorithm>
#include <cstring>

namespace
{
// The engine address, as the heap's own records hold it.
u32 Addr(const void* p) { return HOST_Addr(p); }
// Counts from RegionStart, not from the header: a top block that kept front waste starts its
// region below its header.
u8* End(const x_MemBlock* b) { return b->RegionStart + b->RegionSize; }

TEST_F(Heap, StartsWithOneLargeFreeBlock)
{
    void* low;
    void* high;
    x_GetHeapBounds(low, high);
    x_MemBlock* head = x_GetMemBlockHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(low, head);
    EXPECT_EQ(head->AddrNext, nullptr);
    EXPECT_EQ(head->FreeFlag, 1);
    // The bounds are compared as engine addresses, and their distance is the whole region, header
    // included. The free totals below count the header's 32 bytes too.
    EXPECT_EQ(Addr(high) - Addr(low), (u32)head->RegionSize);
    EXPECT_GE(head->RegionSize, 27070719 - 31);
    EXPECT_EQ(x_TotalMemoryFree(), head->RegionSize);
    EXPECT_EQ(x_LargestBlockFree(), head->RegionSize);
    EXPECT_EQ(x_TotalMemory(), 0);

    x_HeapState s = HeapState();
    EXPECT_EQ(s.NDonations, 1);
    EXPECT_EQ(s.SysBlocksInUse, 1);
    EXPECT_TRUE(s.AllowGrowth);
    EXPECT_EQ(s.HighMemHead, 0u);
    EXPECT_EQ(s.LowMemTail, 0u);
}

TEST_F(Heap, SizeZeroGivesTheSpecialPointerAndFreeingItChangesNothing)
{
    int   freeBefore = x_TotalMemoryFree();
    // The plain, top and handle-taking calls and new[] must agree on the same marker address. It
    // belongs to no block, so x_free has to recognise it before it looks for a header in front of
    // it.
    void* results[]  = {x_fn_malloc(0, "", 0), x_fn_malloc_top(0, "", 0), x_fn_hmalloc(0, 7, "", 0),
                        x_fn_hmalloc_top(0, 4, "", 0), new char[0]};
    for (void* p : results)
    {
        EXPECT_EQ(HOST_Addr(p), 0xFFFFFFF0u);
        x_free(p);
    }
    x_free(nullptr);
    delete[](char*) nullptr;
    // Neither the zero-size requests nor the frees of the marker and of null may move the
    // counters.
    EXPECT_EQ(x_TotalAllocatedBlocks(), 0);
    EXPECT_EQ(x_TotalFreedBlocks(), 0);
    EXPECT_EQ(x_TotalMemoryFree(), freeBefore);
}

TEST_F(Heap, NegativeSizeIsRefused)
{
    EXPECT_EQ(x_fn_malloc(-16, "", 0), nullptr);
    // Rounding would hide this size: (-1 + 15) & ~15 is 0, so the sign has to be tested on the
    // size as passed in.
    EXPECT_EQ(x_fn_hmalloc_top(-1, 4, "", 0), nullptr);
    EXPECT_EQ(x_TotalAllocatedBlocks(), 0);
}

TEST_F(Heap, MallocPlacesBelow64KiBAtTheBottomAndFromThereAtTheTop)
{
    void* low;
    void* high;
    x_GetHeapBounds(low, high);

    // Both sizes round up to 65536, so the choice between bottom and top depends on the size
    // before rounding.
    u8* a = (u8*)x_fn_malloc(65535, "", 0);
    u8* t = (u8*)x_fn_malloc(65536, "", 0);
    u8* n = new u8[100000]; // new always takes the bottom
    EXPECT_EQ(a, (u8*)low + 32);
    EXPECT_EQ(t + 65536, (u8*)high);
    // The rounded 65536 bytes of a and the 32-byte header of n lie between the two pointers.
    EXPECT_EQ(n, a + 65536 + 32);
    EXPECT_EQ(Header(a)->TopFlag, 0);
    EXPECT_EQ(Header(t)->TopFlag, 1);
    EXPECT_EQ(Header(n)->TopFlag, 0);
    EXPECT_EQ(Header(n)->RequestedSize, 100000);

    u8* top = (u8*)x_fn_malloc_top(16, "", 0);
    // The 16 bytes end exactly where the header of t begins, 32 bytes below t.
    EXPECT_EQ(top + 16, t - 32);
    // The alignment is passed as an exponent: 7 means 1 << 7 = 128 bytes.
    EXPECT_EQ(Addr(x_fn_malloc_aligned(65536, 7, "", 0)) % 128, 0u);

    EXPECT_EQ(x_TotalAllocatedBlocks(), 5);
}

TEST_F(Heap, HighMemHeadAndLowMemTailFollowAllocationsAndFrees)
{
    u8* a  = (u8*)x_fn_malloc(1000, "", 0);
    u8* b  = (u8*)x_fn_malloc(2000, "", 0);
    u8* t1 = (u8*)x_fn_malloc_top(1000, "", 0);
    u8* t2 = (u8*)x_fn_malloc_top(1000, "", 0);
    // Right after an allocation the tail is the last requested byte and the head is the user
    // address. After a free both are worked out again from a neighbour's region start, which gives
    // a value 32 lower for the same block. The checks below rely on this difference, so the two
    // formulas are not interchangeable.
    EXPECT_EQ(HeapState().LowMemTail, Addr(b) + 2000 - 1);
    EXPECT_EQ(HeapState().HighMemHead, Addr(t2));

    // The next lower bottom block: its region start + its requested size - 1.
    x_free(b);
    EXPECT_EQ(HeapState().LowMemTail, Addr(a) - 32 + 1000 - 1);
    x_free(a);
    // With no bottom block left the tail goes back to 0, and so does the head below once the last
    // top block is gone.
    EXPECT_EQ(HeapState().LowMemTail, 0u);

    // The next higher top block: its region start.
    x_free(t2);
    EXPECT_EQ(HeapState().HighMemHead, Addr(t1) - 32);
    x_free(t1);
    EXPECT_EQ(HeapState().HighMemHead, 0u);
    EXPECT_EQ(x_TotalMemory(), 0);
}

TEST_F(Heap, TopRequestThatWouldCrossBelowBottomBlocksIsServedFromTheBottom)
{
    // A live top block is needed here, because the rule under test applies only while HighMemHead
    // is not 0.
    u8* t    = (u8*)x_fn_malloc_top(1000, "", 0);
    u8* a    = (u8*)x_fn_hmalloc(1000, 4, "", 0);
    u8* hole = (u8*)x_fn_hmalloc(2000, 4, "", 0);
    // Leaves 512 free bytes between the bottom and top blocks. The later request needs 32 + 1504 =
    // 1536, so it cannot go there.
    u8* fill = (u8*)x_fn_hmalloc(x_LargestBlockFree() - 32 - 512, 4, "", 0);
    ASSERT_TRUE(t && a && hole && fill);
    x_free(hole);

    // Only the hole fits, and it lies below the bottom allocations.
    u8* p = (u8*)x_fn_malloc_top(1500, "", 0);
    // Carved from the hole's top end, p would be hole + 2000 - 1504 = hole + 496. Getting hole
    // itself shows that the bottom search served the request.
    EXPECT_EQ(p, hole);
    EXPECT_EQ(Header(p)->TopFlag, 0);

    for (void* q : {(void*)t, (void*)a, (void*)fill, (void*)p})
        x_free(q);
}

TEST_F(SmallHeap, BottomTakesTheLowestFittingAddressNotTheBestFit)
{
    u8* a  = (u8*)Bottom(1000); // region 1040 at 0
    // The s blocks stay allocated between the holes. Without them the freed neighbours would merge
    // into one hole and the offsets below would not hold.
    u8* s1 = (u8*)Bottom(100);  // region 144 at 1040
    u8* b  = (u8*)Bottom(200);  // region 240 at 1184
    u8* s2 = (u8*)Bottom(100);  // region 144 at 1424
    u8* c  = (u8*)Bottom(5000); // region 5008 + 32 at 1568
    u8* s3 = (u8*)Bottom(100);
    ASSERT_EQ(Off(a), 32);
    ASSERT_EQ(Off(c), 1568 + 32);
    x_free(c);
    x_free(b);
    x_free(a);

    // 150 bytes need 32 + 160 = 192. The hole of b would leave 48 bytes and the hole of a leaves
    // 848, yet the lower address wins. The next request needs 4032, which neither of those can
    // hold, so it moves on to the 5040 bytes of c.
    EXPECT_EQ(Off(Bottom(150)), 32);                // a's hole, though b's fits better
    EXPECT_EQ(Off(Bottom(4000)), 1568 + 32);        // c's hole, the lowest that is big enough
    EXPECT_EQ(Off(Top(100)), kDonationBytes - 112); // the highest fitting address
    (void)s1;
    (void)s2;
    (void)s3;
}

TEST_F(SmallHeap, CarvingSplitsOffWasteOfAtLeast32BytesAndKeepsLess)
{
    struct Case
    {
        int  holeRequest; // the block freed to make a hole of known size
        int  request;
        // True when the rest is smaller than a header and so cannot become a block of its own.
        bool rearKept;
    };
    const Case cases[] = {
        {100, 96, true},  // hole 144: 144 - 32 - 96 = 16 stays inside
        {100, 80, false}, // 144 - 32 - 80 = 32 becomes a free block
    };
    for (const Case& c : cases)
    {
        u8* hole  = (u8*)Bottom(c.holeRequest);
        // Keeps the freed hole from merging with the free space above it, so that its size stays
        // 144.
        u8* fence = (u8*)Bottom(16);
        x_free(hole);
        u8* p = (u8*)Bottom(c.request);
        ASSERT_EQ(p, hole) << c.request;
        x_MemBlock* h = Header(p);
        EXPECT_EQ(h->RequestedSize, c.request);
        EXPECT_EQ(h->RegionStart, (u8*)h);
        if (c.rearKept)
        {
            EXPECT_EQ(h->RegionSize, 144);
            EXPECT_EQ(h->AddrNext, Header(fence));
        }
        else
        {
            // For the request of 80 the block shrinks to 112 bytes, and the 32 left over become a
            // free block that is nothing but a header.
            EXPECT_EQ(h->RegionSize, 32 + c.request);
            // Fatal on purpose: if the next block were the fence, the two checks below would
            // describe the wrong block.
            ASSERT_NE(h->AddrNext, Header(fence));
            EXPECT_EQ(h->AddrNext->FreeFlag, 1);
            EXPECT_EQ(h->AddrNext->RegionSize, 144 - 32 - c.request);
        }
        // Both frees are needed before the next case, which expects its hole at the bottom of an
        // empty heap again.
        x_free(p);
        x_free(fence);
    }
}

TEST_F(SmallHeap, TopCarvingKeepsFrontWasteUnder32BytesInsideTheBlock)
{
    struct Case
    {
        // 16 is too little for a header, while 32 is just enough for a free block without any
        // body.
        int  slack; // free bytes beyond header and request
        bool frontKept;
    };
    for (const Case& c : {Case{16, true}, Case{32, false}})
    {
        u8* fence = (u8*)Bottom(64);
        int tail  = x_LargestBlockFree();
        // The request is a multiple of 16, so rounding adds nothing and exactly slack bytes remain
        // in front of the header.
        u8* p     = (u8*)Top(tail - 32 - c.slack);
        ASSERT_NE(p, nullptr);
        x_MemBlock* h = Header(p);
        EXPECT_EQ(h->TopFlag, 1);
        EXPECT_EQ(End(h), Donation() + kDonationBytes);
        if (c.frontKept)
        {
            EXPECT_EQ(h->RegionStart, (u8*)h - c.slack);
            // The region covers the whole tail, waste included. A free that gave back only header
            // and request would lose 16 bytes on each round.
            EXPECT_EQ(h->RegionSize, tail);
            EXPECT_EQ(x_TotalMemoryFree(), 0);
        }
        else
        {
            EXPECT_EQ(h->RegionStart, (u8*)h);
            EXPECT_EQ(h->AddrPrev->FreeFlag, 1);
            EXPECT_EQ(h->AddrPrev->RegionSize, c.slack);
        }
        // Freeing gives the kept front waste back as well.
        x_free(p);
        x_free(fence);
        EXPECT_EQ(x_TotalMemoryFree(), kDonationBytes);
    }
}

TEST_F(SmallHeap, AlignedRequests)
{
    u8* p = (u8*)x_fn_hmalloc(100, 7, "", 0);
    // The header takes the first 32 bytes, so the lowest user address on a 128-byte boundary is
    // offset 128. The header then sits at 96, and the 96 bytes below it are enough for a free
    // block.
    EXPECT_EQ(Off(p), 128);
    EXPECT_EQ(Header(p)->RegionStart, (u8*)Header(p));
    EXPECT_EQ(Header(p)->AddrPrev->RegionSize, 96); // front waste split off

    // Top: only a block whose end minus the rounded size is aligned qualifies.
    u8* t = (u8*)x_fn_hmalloc_top(128, 7, "", 0);
    EXPECT_EQ(Off(t), kDonationBytes - 128);
    // The free block now ends 160 bytes below the donation's end, at the header of t. Taking 112
    // more gives 272, which is not a multiple of 128, and the top search does not slide down to an
    // aligned address. The request therefore falls back to the bottom.
    u8* u = (u8*)x_fn_hmalloc_top(100, 7, "", 0); // end - 112 is not aligned
    EXPECT_EQ(Header(u)->TopFlag, 0);
    EXPECT_EQ(Addr(u) % 128, 0u);
}

TEST_F(SmallHeap, FreeingNeighboursInAnyOrderLeavesOneBlock)
{
    // The order {0, 2, 1} frees the middle block last, so a single free has to join with both
    // neighbours. The others join upwards, downwards or one side at a time.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}};
    for (const auto& order : orders)
    {
        u8* blocks[3] = {(u8*)Bottom(1000), (u8*)Bottom(2000), (u8*)Bottom(300)};
        // Separates the three blocks from the free tail, so the merged size is exactly 1040 + 2032
        // + 336 = 3408.
        u8* fence     = (u8*)Bottom(16);
        for (int i : order)
            x_free(blocks[i]);
        x_MemBlock* merged = Header(blocks[0]);
        EXPECT_EQ(merged->FreeFlag, 1) << order[0] << order[1] << order[2];
        EXPECT_EQ(merged->RegionSize, 1040 + 2032 + 336) << order[0] << order[1] << order[2];
        EXPECT_EQ(merged->AddrNext, Header(fence));
        x_free(fence);
        EXPECT_EQ(x_LargestBlockFree(), kDonationBytes);
    }
    EXPECT_EQ(x_TotalMemoryFree(), kDonationBytes);
}

// Growth tests: the initial block is used up first.
TEST_F(Heap, GrowthAddsASystemBlockOf1MiBOrTheRequestPlus128)
{
    // Asking for the largest free size less one header leaves nothing, so the next request has to
    // grow the heap.
    void* hog = x_fn_hmalloc(x_LargestBlockFree() - 32, 4, "", 0);
    ASSERT_EQ(x_TotalMemoryFree(), 0);
    struct Case
    {
        int size;
        int blockBytes;
    };
    const Case cases[] = {{1000, 1 << 20}, {3 << 20, (3 << 20) + 128}};
    void*      blocks[2];
    // Starts at 1 because the initial block already takes a slot.
    int        slots = 1;
    for (const Case& c : cases)
    {
        // The rest of an earlier growth is still free here. What was donated is therefore the rise
        // in free bytes plus the region p took out of the new block.
        int   freeBefore = x_TotalMemoryFree();
        void* p          = x_fn_hmalloc(c.size, 4, "", 0);
        ASSERT_NE(p, nullptr);
        // Donated bytes lose at most 16 to the 16-byte rounding of both ends.
        int donated       = x_TotalMemoryFree() - freeBefore + Header(p)->RegionSize;
        blocks[slots - 1] = p;
        slots++;
        EXPECT_EQ(HeapState().SysBlocksInUse, slots) << c.size;
        EXPECT_EQ(HeapState().NDonations, slots) << c.size;
        EXPECT_LE(donated, c.blockBytes) << c.size;
        EXPECT_GE(donated, c.blockBytes - 16) << c.size;
    }
    for (int i = 0; i < slots - 1; i++)
        x_free(blocks[i]);
    x_free(hog);
}

TEST_F(Heap, GrowthStopsWhenAll32SlotsAreUsed)
{
    void* hog = x_fn_hmalloc(x_LargestBlockFree() - 32, 4, "", 0);
    // Each request needs a fresh 1 MiB block: two do not fit in one.
    static void* blocks[31];
    for (int i = 0; i < 31; i++)
    {
        // Together with the initial block these 31 growths fill the 32 slots.
        blocks[i] = x_fn_hmalloc(768 * 1024, 4, "", 0);
        ASSERT_NE(blocks[i], nullptr) << i;
    }
    EXPECT_EQ(HeapState().SysBlocksInUse, 32);
    // Each grown block has about 256 KiB left, too little for this request, and no slot is free,
    // so both ends return null instead of growing. The same leftovers serve the small request
    // below.
    EXPECT_EQ(x_fn_hmalloc(768 * 1024, 4, "", 0), nullptr);
    EXPECT_EQ(x_fn_malloc_top(768 * 1024, "", 0), nullptr);
    EXPECT_EQ(HeapState().NDonations, 32);
    void* small = x_fn_hmalloc(1000, 4, "", 0); // what still fits is served
    EXPECT_NE(small, nullptr);
    x_free(small);
    for (void* p : blocks)
        x_free(p);
    x_free(hog);
}

TEST_F(Heap, DonatedBlocksUnder1024UsableBytesAreIgnored)
{
    // Donated memory is linked by 32-bit address and outlives the heap.
    struct Buffer
    {
        u8 bytes[4096];
    };
    u8* buffer = HOST_ArenaStatic<Buffer>().bytes;
    struct Case
    {
        int offset;
        int bytes;
        int added;
    };
    // Usable bytes are counted after rounding. In the first case the end goes down to 1008, which
    // is below the limit. In the last the start goes up to 16 and the end stays at 1040, which
    // leaves exactly 1024.
    const Case cases[] = {
        {0, 1023, 0},
        {0, 1024, 1024},
        {8, 1031, 0}, // start rounds up to 16, end down to 1024: 1008 usable
        {8, 1032, 1024},
    };
    for (const Case& c : cases)
    {
        // Restarting drops the block donated by the previous case, so each case measures its own
        // bytes.
        x_MemoryKill();
        x_MemoryInit();
        int before = x_TotalMemoryFree();
        x_DonateBlock(buffer + c.offset, c.bytes);
        EXPECT_EQ(x_TotalMemoryFree() - before, c.added) << c.offset << " " << c.bytes;
        // Holds for the accepted blocks as well: a block donated from outside is not counted here.
        EXPECT_EQ(HeapState().NDonations, 1);
    }
}

TEST_F(Heap, MemStepVisitsAllocatedBlocksInAddressOrder)
{
    void*        address;
    int          size;
    unsigned int seq;
    u8*          a = (u8*)x_fn_malloc(100, "", 0);
    u8*          t = (u8*)x_fn_malloc_top(1000, "", 0);
    u8*          b = (u8*)x_fn_malloc(200, "", 0);

    ASSERT_TRUE(x_MemStep_FirstAlloc(address, size, seq));
    EXPECT_EQ(address, a);
    // The reported size is the region's, 32 + 112 for a request of 100.
    EXPECT_EQ(size, 144);
    EXPECT_EQ(seq, 0xFFFFFFFFu);
    // The same variable is the place to go on from and the result. The order follows addresses: b
    // comes before t although it was allocated later.
    ASSERT_TRUE(x_MemStep_NextAlloc(address, address, size, seq));
    EXPECT_EQ(address, b);
    EXPECT_EQ(size, 240);
    ASSERT_TRUE(x_MemStep_NextAlloc(address, address, size, seq));
    EXPECT_EQ(address, t);
    EXPECT_FALSE(x_MemStep_NextAlloc(address, address, size, seq));
    // Past the last block the step returns false and clears all three results.
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(seq, 0u);

    x_free(a);
    x_free(b);
    x_free(t);
    EXPECT_FALSE(x_MemStep_FirstAlloc(address, size, seq));
    EXPECT_EQ(x_GetHeapNextSequenceCount(), 0u);
}

// The pointer last returned by the handler, overwritten by each call. A test has to compare it
// before the next new.
void* s_Allocated = nullptr;
int   s_AllocateCalls;
int   s_FreeCalls;

void* CountingAllocate(unsigned int size)
{
    s_AllocateCalls++;
    // Hands the work to the default allocator, so the heap's own counters still move along with
    // this count.
    return s_Allocated = DefaultAllocateFunction(size);
}

void CountingFree(void* p)
{
    s_FreeCalls++;
    x_free(p);
}

TEST_F(Heap, NewAndDeleteJumpThroughTheHandlerSlots)
{
    s_AllocateCalls = s_FreeCalls = 0;
    MemoryHandlers.Allocate       = CountingAllocate;
    MemoryHandlers.Free           = CountingFree;

    int* one = new int(3);
    EXPECT_EQ((void*)one, s_Allocated);
    int* many = new int[300];
    EXPECT_EQ((void*)many, s_Allocated);
    EXPECT_EQ(s_AllocateCalls, 2);
    EXPECT_EQ(x_TotalAllocatedBlocks(), 2); // no pools yet: both from the heap
    delete one;
    delete[] many;
    EXPECT_EQ(s_FreeCalls, 2);
    EXPECT_EQ(x_TotalFreedBlocks(), 2);
    // The slots are global. Left in place, the counting handlers would also serve the code that
    // runs after this test.
    MemoryHandlers = DefaultHandlers();
}

TEST(HeapLifetime, WorksBeforeInitAndAfterKillAndRestartsEmpty)
{
    // This test uses no fixture, because it has to run code before the heap starts and after it
    // ends.
    int* early = new int(5); // static initialisers and the test runner allocate here
    x_MemoryInit();
    int* inside = new int(7);
    // Counts inside alone: early was allocated before the heap existed.
    EXPECT_EQ(x_TotalAllocatedBlocks(), 1);
    delete early; // back to the system allocator, not into the heap
    EXPECT_EQ(x_TotalFreedBlocks(), 0);
    x_MemoryKill();

    // An object that outlived its heap stays readable; deleting it is harmless.
    EXPECT_EQ(*inside, 7);
    delete inside;
    int* late = new int(9);
    EXPECT_EQ(*late, 9);
    delete late;

    x_MemoryInit();
    EXPECT_EQ(x_TotalAllocatedBlocks(), 0);
    EXPECT_EQ(x_TotalMemory(), 0);
    ASSERT_NE(x_GetMemBlockHead(), nullptr);
    EXPECT_EQ(x_GetMemBlockHead()->AddrNext, nullptr);
    x_MemoryKill();
    EXPECT_EQ(x_GetMemBlockHead(), nullptr);
}

// The indexed search must pick the very block that a scan of every free
// block picks. A random trace of mixed requests checks it against such a scan.
struct HeapExpected
{
    // Stays null when no free block fits.
    u8* p = nullptr;
};

HeapExpected ScanBottom(int size, int alignExp)
{
    u32          align = 1u << alignExp;
    u32          r     = ((u32)size + 15) & ~15u;
    HeapExpected best;
    for (x_MemBlock* b = x_GetMemBlockHead(); b; b = b->AddrNext)
    {
        // Both size tests are needed. For a region of 16 the unsigned 16 - 32 wraps to 0xFFFFFFF0
        // and passes the first one, so the second has to reject it.
        if (!b->FreeFlag || (u32)b->RegionSize - 32 < r || b->RegionSize < 32)
            continue;
        u32 p = (Addr(b) + 32 + align - 1) & ~(align - 1);
        // Alignment can use up room that the size test counted. A 240-byte block on a 128-byte
        // boundary has 208 bytes behind its header, but at alignment 128 the data starts at 128
        // and only 112 remain.
        if (p + r <= Addr(End(b)) && (!best.p || p < Addr(best.p)))
            best.p = HOST_Ptr<u8>(p);
    }
    return best;
}

HeapExpected ScanTop(int size, int alignExp)
{
    u32          align = 1u << alignExp;
    u32          r     = ((u32)size + 15) & ~15u;
    HeapExpected best;
    for (x_MemBlock* b = x_GetMemBlockHead(); b; b = b->AddrNext)
    {
        if (!b->FreeFlag || b->RegionSize < 32 || (u32)b->RegionSize - 32 < r)
            continue;
        // A block has just one candidate, its end less the rounded size. If that address is not
        // aligned, the block is passed over.
        u32 p = Addr(End(b)) - r;
        if ((p & (align - 1)) == 0 && (!best.p || p > Addr(best.p)))
            best.p = HOST_Ptr<u8>(p);
    }
    // The best top address is given up when it lies at or below both the bottom tail and the
    // lowest top block. With a tail of 5000 and a head of 9000, a candidate at 3000 goes to the
    // bottom search. With a head of 0 it stands.
    x_HeapState s = HeapState();
    if (best.p && s.LowMemTail >= Addr(best.p) && s.HighMemHead && s.HighMemHead >= Addr(best.p))
        return ScanBottom(size, alignExp);
    return best.p ? best : ScanBottom(size, alignExp);
}

// Walks the list and checks its links, order, alignment, merging and totals. A failed ASSERT
// leaves only this function, so the caller has to ask for a fatal failure itself.
void CheckChain()
{
    int         freeBytes = 0, usedBytes = 0, largest = 0;
    x_MemBlock* prev = nullptr;
    for (x_MemBlock* b = x_GetMemBlockHead(); b; prev = b, b = b->AddrNext)
    {
        ASSERT_EQ(b->AddrPrev, prev);
        ASSERT_EQ(Addr(b->RegionStart) % 16, 0u);
        ASSERT_EQ(b->RegionSize % 16, 0);
        if (prev)
        {
            // Less or equal, since separately donated blocks may have gaps between them but must
            // not overlap.
            ASSERT_LE(Addr(End(prev)), Addr(b->RegionStart));
        }
        if (b->FreeFlag)
        {
            ASSERT_FALSE(prev && prev->FreeFlag && End(prev) == b->RegionStart) << "unmerged neighbours";
            freeBytes += b->RegionSize;
            largest = std::max(largest, b->RegionSize);
        }
        else
            usedBytes += b->RegionSize;
    }
    ASSERT_EQ(freeBytes, x_TotalMemoryFree());
    ASSERT_EQ(usedBytes, x_TotalMemory());
    ASSERT_EQ(largest, x_LargestBlockFree());
}

TEST_F(SmallHeap, IndexedSearchPicksTheSameBlockAsAFullScan)
{
    // A fixed seed makes the trace repeatable, so a reported step number leads to the same state
    // again.
    u32  rng  = 12345;
    auto next = [&rng](u32 n)
    {
        rng = rng * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat after short periods in a generator that works modulo
        // a power of two.
        return (rng >> 8) % n;
    };
    static void* live[4000];
    size_t       count = 0;
    for (int step = 0; step < 4000; step++)
    {
        if (count > 8 && next(100) < 45)
        {
            size_t i = next((u32)count);
            x_free(live[i]);
            // Fills the gap with the last pointer, so live[0] to live[count - 1] stay valid. A
            // step adds at most one pointer, so 4000 entries are enough.
            live[i] = live[--count];
        }
        else
        {
            // A quarter of the sizes range up to 8000 and the rest up to 600. About one request in
            // five draws an alignment of 16 to 128 bytes, the others use 16.
            int          size     = 1 + (int)(next(4) == 0 ? next(8000) : next(600));
            int          alignExp = next(5) == 0 ? 4 + (int)next(4) : 4;
            bool         top      = next(3) == 0;
            // Has to run before the allocation, which changes the very list and marks the scan
            // reads.
            HeapExpected e        = top ? ScanTop(size, alignExp) : ScanBottom(size, alignExp);
            if (!e.p)
                continue; // would grow the heap
            u8* p = (u8*)(top ? x_fn_hmalloc_top(size, alignExp, "", 0) : x_fn_hmalloc(size, alignExp, "", 0));
            ASSERT_EQ(p, e.p) << "step " << step;
            live[count++] = p;
        }
        CheckChain();
        if (HasFatalFailure())
            return;
    }
    while (count > 0)
        x_free(live[--count]);
    EXPECT_EQ(x_TotalMemoryFree(), kDonationBytes);
}
} // namespace

// gcc names AddressSanitizer with a macro, clang only as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The call sits inside its own test because a preprocessor without __has_feature could not parse
// it in the same condition.
#define HEAP_TEST_ASAN 1
#endif
#endif

#ifdef HEAP_TEST_ASAN
#include <sanitizer/asan_interface.h>

namespace
{
// Under AddressSanitizer what the heap has not handed out stays unaddressable.
TEST_F(Heap, BytesNotHandedOutAreUnaddressable)
{
    u8* p = (u8*)x_fn_malloc(100, "", 0);
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 99));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 100)); // rounding to 16
    // The rounded request ends at p + 112 and the next header at p + 144, so p + 200 lies in the
    // free block's body.
    EXPECT_TRUE(__asan_address_is_poisoned(p + 200)); // free space after it
    x_free(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p)); // freed
}

// Every 8-byte granule of [p, end) is unaddressable (the heap's blocks are
// 16-byte aligned).
bool AllPoisoned(const u8* p, const u8* end)
{
    // One probe per granule is enough: AddressSanitizer lets a granule be addressable from its
    // start only, so a poisoned first byte means that all 8 are. An empty range counts as
    // poisoned.
    for (; p < end; p += 8)
        if (!__asan_address_is_poisoned(p))
            return false;
    return true;
}

// Carving pieces off free blocks (front pieces from alignment, rear pieces,
// the top end, holes refilled) leaves every free block's body unaddressable
// and every handed-out block's bytes addressable.
TEST_F(Heap, CarvedFreePiecesStayUnaddressable)
{
    u8* a    = (u8*)x_fn_hmalloc(1000, 4, "", 0);
    u8* hole = (u8*)x_fn_hmalloc(4000, 4, "", 0);
    u8* b    = (u8*)x_fn_hmalloc(300, 4, "", 0);
    u8* top  = (u8*)x_fn_hmalloc_top(500, 4, "", 0);
    x_free(hole);
    u8* in       = (u8*)x_fn_hmalloc(100, 4, "", 0);  // the hole's front: a rear piece stays
    // The exponent 10 asks for a 1024-byte boundary.
    u8* aligned  = (u8*)x_fn_hmalloc(200, 10, "", 0); // in the hole's rest, past a front piece
    u8* high     = (u8*)x_fn_hmalloc_top(64, 8, "", 0);
    u8* handed[] = {a, b, top, in, aligned, high};

    int freeBlocks = 0;
    for (x_MemBlock* m = x_GetMemBlockHead(); m; m = m->AddrNext)
        if (m->FreeFlag)
        {
            ++freeBlocks;
            // Starts behind the header, which this loop itself has to read.
            u8* body = (u8*)m + sizeof(x_MemBlock);
            EXPECT_TRUE(AllPoisoned(body, End(m))) << "free block at " << Addr(m);
        }
        else
        {
            u8* user = (u8*)m + sizeof(x_MemBlock);
            EXPECT_EQ(__asan_region_is_poisoned(user, size_t(m->RequestedSize)), nullptr);
        }
    // Guards against a walk that passes because it met hardly any free blocks.
    EXPECT_GE(freeBlocks, 3);
    for (u8* p : handed)
        x_free(p);
}
} // namespace
#endif
