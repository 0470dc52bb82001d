// Fixtures that bring the heap up and down around each test.
#pragma once

#include "base/x_memory.h"

#include <gtest/gtest.h>

inline x_MemoryHandlerTable DefaultHandlers()
{
    static const x_MemoryHandlerTable s_Defaults = MemoryHandlers;
    return s_Defaults;
}

inline x_HeapState HeapState()
{
    x_HeapState s;
    x_GetHeapState(s);
    return s;
}

// Through an integer: the header lies before the object the compiler knows of.
inline x_MemBlock* Header(const void* p) { return reinterpret_cast<x_MemBlock*>(reinterpret_cast<uintptr_t>(p) - 32); }

// The whole heap as the program starts it.
class Heap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DefaultHandlers();
        x_MemoryInit();
    }
    void TearDown() override
    {
        MemoryHandlers = DefaultHandlers();
        x_MemoryKill();
    }
};

// A heap whose initial block is used up, so that every request lands in a
// small donated block whose layout the test controls.
class SmallHeap : public Heap
{
protected:
    static constexpr int kDonationBytes = 256 * 1024;

    void SetUp() override
    {
        Heap::SetUp();
        m_Hog = x_fn_hmalloc_top(x_LargestBlockFree() - 32, 4, "", 0);
        ASSERT_NE(m_Hog, nullptr);
        ASSERT_EQ(x_TotalMemoryFree(), 0);
        x_DonateBlock(Donation(), kDonationBytes);
        ASSERT_EQ(x_TotalMemoryFree(), kDonationBytes);
    }

    // The initial system block goes back to the system only when empty.
    void TearDown() override
    {
        x_free(m_Hog);
        Heap::TearDown();
    }

    // The heap links its blocks by 32-bit address, so the donation lies in
    // the engine's arena; page-aligned so that every alignment test has a
    // known start. Like any donation it outlives the heap it was given to.
    struct alignas(4096) DonatedBytes
    {
        u8 bytes[kDonationBytes];
    };
    static u8* Donation() { return HOST_ArenaStatic<DonatedBytes>().bytes; }
    static int Off(const void* p) { return (int)((const u8*)p - Donation()); }

    // Bottom or top request of the default alignment.
    void* Bottom(int size) { return x_fn_hmalloc(size, 4, "", 0); }
    void* Top(int size) { return x_fn_hmalloc_top(size, 4, "", 0); }

    void* m_Hog = nullptr;
};
