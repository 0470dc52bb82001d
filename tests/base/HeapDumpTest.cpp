/*
 * Builds a small heap layout with known block sizes, dumps it, and compares HeapDump.txt with a
 * text assembled from the same sizes and addresses. The layout has two blocks at the bottom, one
 * at the top and a single free region between them. The comparison is exact, so a change to the
 * dump's spacing, wording or row order has to be made here too.
 */
#include "HeapFixture.h"
#include "base/x_stdio.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "support/Files.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string Row(const char* flags, const void* start, int size, int used, bool isFree, int index)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s | 0x%8.8X | %7d | %7d | %s | %2d |\n", flags, HOST_Addr(start), size, used,
                  isFree ? "FFFFFFFF" : "AAAAAAAA", index);
    return line;
}

void HookPrint(void (*print)(const char*)) { print("hook line\n"); }

class HeapDump : public Heap
{
protected:
    void SetUp() override
    {
        // The dump is read back from this directory, so the configuration is set before the heap
        // comes up and is reset only after the heap is down.
        HOST_Config().hostRoot = m_Dir.Path();
        HOST_Config().outDir   = m_Dir.Path();
        Heap::SetUp();
    }
    void TearDown() override
    {
        Heap::TearDown();
        HOST_ResetConfig();
    }
    TempDir m_Dir;
};

TEST_F(HeapDump, WritesTheHeapTable)
{
    void* lowP;
    void* highP;
    x_GetHeapBounds(lowP, highP);
    u8* low  = (u8*)lowP;
    u8* high = (u8*)highP;

    // A region is the request plus a 32-byte header, rounded up to 16: 100 + 32 = 132 becomes 144,
    // and 200 + 32 = 232 becomes 240.
    void* a = x_fn_malloc(100, "", 0);        // region 144 at low
    u8*   b = (u8*)x_fn_malloc(200, "", 0);   // region 240 at low + 144
    u8*   t = (u8*)x_fn_malloc(70000, "", 0); // top: region 70032 at the end
    x_free(a);
    u8* c = (u8*)x_fn_malloc(96, "", 0); // a's hole: 16 bytes of rear waste stay inside
    ASSERT_EQ(c, low + 32);
    ASSERT_EQ(t + 70000, high);
    // Freeing the highest bottom block leaves LowMemTail at the next one's
    // region start + requested size - 1, whatever the file layer allocates.
    x_free(x_fn_malloc(50, "", 0));

    // What the three regions leave over is one piece, so it serves as both the total and the
    // largest free size below.
    int bigFree             = (int)(high - low) - 144 - 240 - 70032;
    // The hook's line is expected first in the file. Heap::TearDown restores the handler table
    // afterwards.
    MemoryHandlers.HeapDump = HookPrint;
    x_DumpHeapInfo2();

    const std::string dashes93(93, '-');
    const std::string dashes94(94, '-');
    std::string       expected = "hook line\n"
                                 "\n"
                                 "H: HighMem B: Break   F: Front waste   R: Rear waste   HI: Heap Index\n" +
                           dashes93 + "\n\n" + "Total Allocated Memory : " + std::to_string(144 + 240 + 70032) + " \n" +
                           "Total Free Memory      : " + std::to_string(bigFree) + " \n" +
                           "Largest Free Memory      : " + std::to_string(bigFree) + " \n" + "\n" +
                           "                       /----------------------------------\\\n"
                           "                       |       BLOCKS IN GLOBAL HEAP      |\n" +
                           dashes94 + "\n" +
                           "HBFR |  Address   |  BSize  |  USize  |  State   | HI | SeqNum | LNum | FileName\n" +
                           dashes94 + "\n";
    // R marks the rear waste: 96 + 32 = 128 bytes used in a region of 144.
    expected += Row(".B.R", low, 144, 96, false, 0);
    expected += Row("....", b - 32, 240, 200, false, 0);
    expected += Row("....", b - 32 + 240, bigFree, 0, true, 20);
    expected += Row("H...", t - 32, 70032, 70000, false, 1);
    expected += dashes93 + "\n";
    // Waste is region size less requested size, header included: 144 - 96, 240 - 200 and 70032 -
    // 70000.
    expected += "\nTotal wasted space = " + std::to_string(48 + 40 + 32) + " bytes\n";
    expected += "HighMemHead = " + std::to_string(HOST_Addr(t)) + "\n";
    expected += "LowMemTail  = " + std::to_string(HOST_Addr(b) - 32 + 200 - 1) + "\n";
    for (const char* name : {"tiny  ", "small ", "medium", "large "})
        expected += std::string("Total ") + name + " block alloc overflows (did not get accelerated) = 0\n";
    for (const char* name : {"tiny  ", "small ", "medium", "large "})
        expected += std::string("Current ") + name + " blocks allocated = 0\n\n";

    EXPECT_EQ(ReadAll(m_Dir / "HeapDump.txt"), expected);
    x_free(b);
    x_free(c);
    x_free(t);
}
} // namespace
