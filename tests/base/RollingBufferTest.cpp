/*
 * Exercises a ring of bytes whose blocks are handed out at the head and released in order at the
 * tail, each under a 16-bit id. The constructor takes the number of records, the byte size,
 * optional memory, the first id and the id limit. Tests with their own array can check exact
 * offsets, including the wrap to the start and the case where head meets tail.
 */
#include "base/CRollingBuffer.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace
{
u8* P(void* p) { return static_cast<u8*>(p); }
} // namespace

TEST(RollingBuffer, OwnedRingIsAlignedAndEmpty)
{
    CRollingBuffer r(4, 1000, nullptr, 0, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.GetStart()) % 64, 0u);
    EXPECT_EQ(r.GetEnd() - r.GetStart(), 1000);
    EXPECT_EQ(r.GetHead(), r.GetStart());
    EXPECT_EQ(r.GetTail(), r.GetEnd());
}

TEST(RollingBuffer, WrapsToTheStartOnceTheOldestIsCollected)
{
    u8             mem[100];
    CRollingBuffer r(8, 100, mem, 1, 1000);
    u16            a = 0, b = 0, c = 0;
    EXPECT_EQ(P(r.Alloc(40, &a)), mem);
    EXPECT_EQ(P(r.Alloc(40, &b)), mem + 40);
    // 80 of 100 bytes are taken, so 40 more do not fit. The failure is counted but uses up no id:
    // the next success gets 3.
    EXPECT_EQ(r.Alloc(40, &c), nullptr);
    EXPECT_EQ(r.GetFailedAllocations(), 1u);
    EXPECT_EQ(r.GetFailedBytes(), 40u);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);

    r.GarbageCollect(a);
    EXPECT_EQ(r.GetFailedBytes(), 0u);
    EXPECT_EQ(r.GetTail(), mem + 40);
    // Only 20 bytes remain behind the head at 80, so the block goes to the 40 bytes just released
    // at the start. The head then stands at 40, on the tail.
    EXPECT_EQ(P(r.Alloc(40, &c)), mem);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(r.GetLiveAllocations(), 2u);
    EXPECT_EQ(r.Alloc(1, nullptr), nullptr) << "full: head meets tail";

    // Collecting c also releases the older b. The empty ring resets head and tail, so all 100
    // bytes can be taken in one piece.
    r.GarbageCollect(c);
    EXPECT_EQ(r.GetLiveAllocations(), 0u);
    EXPECT_EQ(r.GetHead(), mem);
    EXPECT_EQ(r.GetTail(), mem + 100);
    EXPECT_EQ(P(r.Alloc(100, nullptr)), mem);
}

// Filling the ring exactly to its end wraps the head to the start; the ring
// is then full, not empty.
TEST(RollingBuffer, ExactlyFullRingRefusesMore)
{
    u8             mem[100];
    CRollingBuffer r(8, 100, mem, 0, 10);
    u16            a, b;
    ASSERT_EQ(P(r.Alloc(60, &a)), mem);
    ASSERT_EQ(P(r.Alloc(40, &b)), mem + 60);
    EXPECT_EQ(r.GetHead(), mem);
    EXPECT_EQ(r.Alloc(10, nullptr), nullptr);
    r.GarbageCollect(a);
    EXPECT_EQ(P(r.Alloc(60, nullptr)), mem);
}

TEST(RollingBuffer, IdsWrapFromTheLimitToTheFirst)
{
    u8             mem[64];
    // The limit itself is never handed out: the ids run 0x8000, 0x8001, 0x8002 and then start
    // over.
    CRollingBuffer r(4, 64, mem, 0x8000, 0x8003);
    u16            ids[5];
    for (u16& id : ids)
    {
        ASSERT_NE(r.Alloc(1, &id), nullptr);
        r.GarbageCollect(id);
    }
    EXPECT_EQ(ids[0], 0x8000);
    EXPECT_EQ(ids[2], 0x8002);
    EXPECT_EQ(ids[3], 0x8000);
    EXPECT_EQ(ids[4], 0x8001);
}

TEST(RollingBuffer, RunningOutOfRecordsLeavesTheRingAlone)
{
    u8             mem[100];
    CRollingBuffer r(2, 100, mem, 0, 100);
    u16            a;
    ASSERT_NE(r.Alloc(10, &a), nullptr);
    ASSERT_NE(r.Alloc(10, nullptr), nullptr);
    EXPECT_EQ(r.AllocAllocation(), nullptr);
    u8* head = r.GetHead();
    EXPECT_EQ(r.Alloc(10, nullptr), nullptr);
    EXPECT_EQ(r.GetHead(), head);
    EXPECT_EQ(r.GetLiveAllocations(), 2u);
    r.GarbageCollect(a);
    // One of the two records is still live, yet the Alloc below succeeds, so AllocAllocation finds
    // a free record without holding it.
    EXPECT_NE(r.AllocAllocation(), nullptr);
    EXPECT_EQ(P(r.Alloc(10, nullptr)), mem + 20);
}

TEST(RollingBuffer, UnknownIdReleasesNothing)
{
    u8             mem[100];
    CRollingBuffer r(4, 100, mem, 0, 100);
    u16            a, b;
    r.Alloc(30, &a);
    r.Alloc(30, &b);
    r.GarbageCollect(77);
    EXPECT_EQ(r.GetLiveAllocations(), 2u);
    EXPECT_EQ(r.GetTail(), mem);
    r.GarbageCollect(b);
    EXPECT_EQ(r.GetLiveAllocations(), 0u);
}
