/*
 * Starts the memory system, sets up its pools, shuts it down and checks what each step leaves
 * behind. Initialization makes four block pools and, of the three handlers compared, replaces
 * Shutdown alone; after x_MemoryKill the heap dump is in the temporary folder. The handler table
 * and the host configuration are global, so the test puts both back at the end.
 */
#include "game/CorvaneMemory.h"

#include "base/x_SmallBlockAllocator.h"
#include "base/x_memory.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "support/Files.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
TEST(CorvaneMemory, FirstChanceSetUpMakesThePoolsAndShutDownDumpsTheHeap)
{
    TempDir dir;
    HOST_Config().hostRoot              = dir.Path();
    HOST_Config().outDir                = dir.Path();
    const x_MemoryHandlerTable defaults = MemoryHandlers;

    x_MemoryInit();
    HandleFirstChanceGameInitialization();
    const CSmallBlockAllocator* pools[4]  = {gkTinyBlockAllocator, gkSmallBlockAllocator, gkMediumBlockAllocator,
                                             gkLargeBlockAllocator};
    const unsigned              counts[4] = {2800, 18000, 15000, 13000};
    const unsigned              sizes[4]  = {4, 32, 64, 128};
    for (int i = 0; i < 4; i++)
    {
        ASSERT_NE(pools[i], nullptr) << i;
        EXPECT_EQ(pools[i]->BlockSize(), sizes[i]) << i;
        EXPECT_EQ(pools[i]->Bytes(), counts[i] * sizes[i]) << i;
    }
    EXPECT_EQ(MemoryHandlers.Shutdown, TerminateGameAllocator);
    EXPECT_EQ(MemoryHandlers.Allocate, defaults.Allocate);
    EXPECT_EQ(MemoryHandlers.Free, defaults.Free);

    x_MemoryKill();
    std::string dump = ReadAll(dir / "HeapDump.txt");
    EXPECT_NE(dump.find("BLOCKS IN GLOBAL HEAP"), std::string::npos);
    // The four pool buffers are the first blocks of the heap.
    EXPECT_NE(dump.find("|   11232 |   11200 | AAAAAAAA |  0 |"), std::string::npos) << dump;
    // 13000 blocks of 128 bytes make 1664000, and 2800 of 4 make 11200; the first column is 32
    // larger in both rows.
    EXPECT_NE(dump.find("| 1664032 | 1664000 | AAAAAAAA |  0 |"), std::string::npos) << dump;
    EXPECT_EQ(gkTinyBlockAllocator, nullptr);

    MemoryHandlers = defaults;
    HOST_ResetConfig();
}
} // namespace
