/*
 * Exercises the per-frame scratch allocator through its global functions. The fixture starts the
 * memory layer and then the module with sections of 0x20000 bytes, and stops them in reverse
 * order. Allocations move a top upward through the current section, markers save and restore that
 * top, and SMEM_Toggle changes to the other section and starts it empty. Expected positions follow
 * from steps of 32 bytes, so the tests compare pointer differences instead of absolute addresses.
 */
#include "base/x_memory.h"
#include "engine/gfx/SMEM.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
class ScratchMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x_MemoryInit();
        SMEM_InitModule(0x20000);
    }
    void TearDown() override
    {
        SMEM_KillModule();
        x_MemoryKill();
    }
};
} // namespace

TEST_F(ScratchMemory, SectionSizeIsRoundedToSixteen)
{
    // SetUp has already started the module, so it is stopped before starting again with an uneven
    // size. 100 rounds up to 112, and a push returns the bytes left, here the whole section.
    SMEM_KillModule();
    SMEM_InitModule(100);
    EXPECT_EQ(SMEM_StackPushMarker(), 112);
    SMEM_StackPopToMarker();
    EXPECT_NE(SMEM_StackAlloc(64), nullptr);
    EXPECT_NE(SMEM_StackAlloc(32), nullptr);
    EXPECT_EQ(SMEM_StackAlloc(1), nullptr) << "96 + 32 passes 112";
}

TEST_F(ScratchMemory, AllocationsTakeWholeThirtyTwoByteSteps)
{
    u8* a = (u8*)SMEM_StackAlloc(1);
    u8* b = (u8*)SMEM_StackAlloc(1);
    u8* c = (u8*)SMEM_StackAlloc(33);
    u8* d = (u8*)SMEM_StackAlloc(0);
    EXPECT_EQ(b - a, 32);
    EXPECT_EQ(c - b, 32);
    EXPECT_EQ(d - c, 64);
    EXPECT_EQ(SMEM_StackAlloc(-5), nullptr);
    EXPECT_EQ((u8*)SMEM_StackAlloc(1), d) << "a size of 0 takes no room, a negative one fails";
}

TEST_F(ScratchMemory, AFullSectionFailsUntilPopOrRestart)
{
    EXPECT_EQ(SMEM_StackAlloc(131072), nullptr) << "the new top may not reach the end";
    EXPECT_EQ(SMEM_StackAlloc(1), nullptr) << "the top stays advanced";
    // Two toggles lead back to the same section with its top reset. 131040 then fits because the
    // new top stays 32 bytes below the end.
    SMEM_Toggle();
    SMEM_Toggle();
    EXPECT_NE(SMEM_StackAlloc(131040), nullptr);

    SMEM_Toggle();
    // The marker is stored before the oversized request so that the pop can undo the advanced top.
    SMEM_StackPushMarker();
    EXPECT_EQ(SMEM_StackAlloc(0x7FFFFFF0), nullptr) << "no wrap round the address space";
    EXPECT_EQ(SMEM_StackAlloc(32), nullptr);
    SMEM_StackPopToMarker();
    EXPECT_NE(SMEM_StackAlloc(32), nullptr);
}

TEST_F(ScratchMemory, SavePointsNest)
{
    void* first = SMEM_StackAlloc(32);
    EXPECT_EQ(SMEM_StackPushMarker(), 0x20000 - 32);
    void* a = SMEM_StackAlloc(64);
    // This inner marker holds offset 96 (32 + 64), so b starts there after the pop; the outer one
    // holds 32, which is where a began.
    SMEM_StackPushMarker();
    SMEM_StackAlloc(96);
    SMEM_StackPopToMarker();
    void* b = SMEM_StackAlloc(64);
    EXPECT_EQ((u8*)b - (u8*)a, 64);
    SMEM_StackPopToMarker();
    EXPECT_EQ(SMEM_StackAlloc(64), a);
    EXPECT_EQ((u8*)a - (u8*)first, 32);

    // A pop without a push goes back to the section start.
    SMEM_StackPopToMarker();
    EXPECT_EQ(SMEM_StackAlloc(32), first);
}

TEST_F(ScratchMemory, DataLastsThisFrameAndTheNext)
{
    u8* n0 = (u8*)SMEM_StackAlloc(64);
    std::memset(n0, 0xAB, 64);
    SMEM_Toggle();
    u8* n1 = (u8*)SMEM_StackAlloc(64);
    std::memset(n1, 0xCD, 64);
    EXPECT_TRUE(n1 + 64 <= n0 || n0 + 64 <= n1) << "the next frame uses the other section";
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(n0[i], 0xAB);
    SMEM_Toggle();
    EXPECT_EQ(SMEM_StackAlloc(64), n0) << "two frames later the section is reused";
}

TEST_F(ScratchMemory, SavePointMisuseStops)
{
    for (int i = 0; i < 15; ++i)
        SMEM_StackPushMarker();
    // EXPECT_DEATH runs its statement in a child process, so the failing push leaves this
    // process's markers as they were.
    EXPECT_DEATH(SMEM_StackPushMarker(), "more than 15 save points");
    SMEM_Toggle();
    SMEM_StackPopToMarker(); // unmatched: index -1, top at the section start
    EXPECT_DEATH(SMEM_StackPopToMarker(), "never pushed");
    SMEM_StackPushMarker(); // stores into save point 0 again
    SMEM_StackPopToMarker();
}

// A module killed (its sections freed) hands out nothing until it starts again.
TEST_F(ScratchMemory, NothingComesOutOfAKilledModule)
{
    ASSERT_NE(SMEM_StackAlloc(32), nullptr);
    SMEM_KillModule();
    EXPECT_EQ(SMEM_StackAlloc(32), nullptr);
    SMEM_StackPushMarker();
    EXPECT_EQ(SMEM_StackAlloc(0), nullptr);
    SMEM_StackPopToMarker();
    SMEM_InitModule(0x20000);
    EXPECT_NE(SMEM_StackAlloc(32), nullptr);
}
