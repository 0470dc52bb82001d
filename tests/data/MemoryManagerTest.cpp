/*
 * Checks the two key-based memory managers: the defragmenting one as exact node layouts of a
 * 1000-byte heap, the main-heap one by its keys, retries and size stack. Requests that don't fit
 * reach the callbacks below, which report back through globals. Those globals outlive a test, so
 * each check resets the ones it reads just before the request it measures.
 */
#include "ResourceFixture.h"
#include "base/x_memory.h"
#include "data/resources/DefraggingMemoryManager.h"
#include "data/resources/MainHeapMemMgr.h"
#include "host/arena.h"

#include <cstring>

namespace
{
// One heap node with its address turned into an offset from the heap start, so expected layouts
// can be written as plain numbers.
struct Layout
{
    bool         used;
    unsigned int offset, size;
};

std::vector<Layout> LayoutOf(const CDefraggingMemoryManager& m)
{
    std::vector<Layout> out;
    // The nodes keep the manager's own order, so comparing two layouts also checks how the nodes
    // are sorted.
    for (const CAllocNode* n : m.GetNodes())
        out.push_back(Layout{n->m_Used != 0, (unsigned)(n->m_Address - m.GetHeap()), n->m_Size});
    return out;
}

// EXPECT_EQ on two vectors of Layout needs this operator for the elements.
bool operator==(const Layout& a, const Layout& b)
{
    return a.used == b.used && a.offset == b.offset && a.size == b.size;
}

std::vector<std::string> g_HeapPrinted;
// Stores a copy of the text, so the printed buffer may be reused after the call.
void                     CaptureHeap(const char* text) { g_HeapPrinted.push_back(text); }

int  g_Calls = 0;
void FreesNothing(CMemoryManager&, void*, unsigned int) { g_Calls++; }

// Frees one block of its list per call while it has any.
std::vector<unsigned int> g_Victims;
void                      FreesOne(CMemoryManager& m, void*, unsigned int)
{
    g_Calls++;
    if (!g_Victims.empty())
    {
        // Victims go from the back of the list: the one allocated last is freed first.
        m.FreeMemory(g_Victims.back());
        g_Victims.pop_back();
    }
}
} // namespace

TEST(DefraggingMemory, AllocationsComeFromTheTopAndCompactionMovesThemUp)
{
    CDefraggingMemoryManager m(1000, nullptr, nullptr, false);
    const unsigned int       a = m.AllocateMemory(300, "a", 1);
    const unsigned int       b = m.AllocateMemory(200, "b", 2);
    // 1000 - 300 = 700 for a, then 700 - 200 = 500 for b.
    EXPECT_EQ((u8*)m.LookUp(a) - m.GetHeap(), 700);
    EXPECT_EQ((u8*)m.LookUp(b) - m.GetHeap(), 500);
    std::memset(m.LookUp(b), 0x5A, 200);
    m.FreeMemory(a);
    // The two free ranges stay separate nodes because b lies between them.
    EXPECT_EQ(LayoutOf(m), (std::vector<Layout>{{false, 0, 500}, {true, 500, 200}, {false, 700, 300}}));
    // b moves from 500 to 800, and the free 500 and 300 bytes join into 800. A second pass finds
    // nothing to move and gives 0.
    EXPECT_EQ(m.Defragment(), 1);
    EXPECT_EQ(LayoutOf(m), (std::vector<Layout>{{false, 0, 800}, {true, 800, 200}}));
    // The key still finds the block, and its bytes moved with it.
    EXPECT_EQ((u8*)m.LookUp(b) - m.GetHeap(), 800);
    EXPECT_EQ(((u8*)m.LookUp(b))[199], 0x5A);
    EXPECT_EQ(m.Defragment(), 0);
    EXPECT_EQ(m.GetUsedSize(), 200u);
}

TEST(DefraggingMemory, BestFitTakesTheSmallestFreeBlockThatFits)
{
    CDefraggingMemoryManager m(1000, nullptr, nullptr, false);
    // Free blocks of 100 (low) and 64 (between used blocks).
    const unsigned int hold1 = m.AllocateMemory(100, nullptr, 0); // 900..1000
    const unsigned int gap   = m.AllocateMemory(64, nullptr, 0);  // 836..900
    const unsigned int hold2 = m.AllocateMemory(736, nullptr, 0); // 100..836
    m.FreeMemory(gap);
    EXPECT_EQ(LayoutOf(m).size(), 4u);
    // Both the 100-byte and the 64-byte block could serve this request. Taking the larger one
    // would split it and leave a fifth node of 36 bytes.
    const unsigned int got = m.AllocateMemory(64, nullptr, 0);
    EXPECT_EQ((u8*)m.LookUp(got) - m.GetHeap(), 836); // exactly the 64-byte block, no new node
    EXPECT_EQ(LayoutOf(m).size(), 4u);
    (void)hold1;
    (void)hold2;
}

TEST(DefraggingMemory, ReportListsTheNodes)
{
    g_HeapPrinted.clear();
    x_SetPrintCapture(CaptureHeap);
    {
        CDefraggingMemoryManager m(1000, nullptr, nullptr, false);
        m.Report();
    }
    // Ends the capture so that output of later tests doesn't land in the list.
    x_SetPrintCapture(nullptr);
    ASSERT_GE(g_HeapPrinted.size(), 4u);
    EXPECT_EQ(g_HeapPrinted[1], "Heap status: 1000/1000 or 0.000 full.\n");
    EXPECT_EQ(g_HeapPrinted[2].substr(0, 6), "[FREE]");
    EXPECT_NE(g_HeapPrinted[2].find("File((null))"), std::string::npos);
}

TEST(DefraggingMemory, OutOfMemoryCallbacksThatFreeNothingEndTheRequest)
{
    // Without defragmentation on demand: a callback that frees blocks lets
    // the request through; one that frees nothing fails it.
    {
        CDefraggingMemoryManager m(1000, FreesOne, nullptr, false);
        // These two blocks fill the heap, at 500 and then at 0.
        g_Victims = {m.AllocateMemory(500, nullptr, 0), m.AllocateMemory(500, nullptr, 0)};
        g_Calls   = 0;
        // The first callback leaves just 500 bytes free, too few for 900, so a second call is
        // needed; then the whole heap is one free block.
        EXPECT_NE(m.AllocateMemory(900, nullptr, 0), 0u);
        EXPECT_EQ(g_Calls, 2);
        EXPECT_EQ(m.AllocateMemory(200, nullptr, 0), 0u); // nothing left to free
        EXPECT_EQ(g_Calls, 3);
    }
    {
        CDefraggingMemoryManager m(1000, FreesNothing, nullptr, true);
        m.AllocateMemory(600, nullptr, 0);
        g_Calls = 0;
        // Only 400 bytes are free, so compaction can't help, and the callback is asked once before
        // the request fails.
        EXPECT_EQ(m.AllocateMemory(500, nullptr, 0), 0u);
        EXPECT_EQ(g_Calls, 1);
    }
    {
        // With it: enough free bytes in two pieces are gathered by compaction.
        CDefraggingMemoryManager m(1000, FreesNothing, nullptr, true);
        const unsigned int       a = m.AllocateMemory(300, nullptr, 0);
        m.AllocateMemory(200, nullptr, 0);
        m.FreeMemory(a);
        g_Calls = 0;
        // Free are 500 bytes below the used block and 300 above it. Compaction makes 800 in one
        // piece, so the callback isn't needed.
        EXPECT_NE(m.AllocateMemory(700, nullptr, 0), 0u);
        EXPECT_EQ(g_Calls, 0);
        EXPECT_EQ(m.AllocateMemory(1001, nullptr, 0), 0u); // never fits
    }
}

TEST(MainHeapMemory, KeysAreAddressesAndACallbackThatFreesNothingStopsTheRetry)
{
    x_MemoryInit();
    CMainHeapMemMgr    m(FreesNothing, nullptr);
    const unsigned int k = m.AllocateMemory(100, "t", 1);
    ASSERT_NE(k, 0u);
    EXPECT_EQ(m.LookUp(k), HOST_Ptr(k));
    // A key is the block's address, so moving a block would break its key; there is nothing to
    // compact.
    EXPECT_EQ(m.Defragment(), 0);
    m.FreeMemory(k);
    m.FreeMemory(0);
    g_Calls = 0;
    // This size still fits a signed int, so the request gets as far as the callback; it frees
    // nothing, and there is no second try.
    EXPECT_EQ(m.AllocateMemory(0x7FFFFFF0u, nullptr, 0), 0u);
    EXPECT_EQ(g_Calls, 1);
    EXPECT_EQ(m.AllocateMemory(0x80000000u, nullptr, 0), 0u); // no signed size holds it

    CMainHeapMemMgr bare(nullptr, nullptr);
    // With no callback to ask, the request fails at once.
    EXPECT_EQ(bare.AllocateMemory(0x7FFFFFF0u, nullptr, 0), 0u);

    // The size stack adds up what one load allocates.
    m.AddToTop(5); // nothing pushed: ignored
    m.PushSize(0);
    m.PushSize(0);
    m.AddToTop(7);
    // The 7 went to the upper entry alone. Popping it doesn't add it to the entry below, which
    // later gives just its own 3.
    EXPECT_EQ(m.PopSize(), 7u);
    m.AddToTop(3);
    EXPECT_EQ(m.PopSize(), 3u);
    EXPECT_TRUE(m.SizeStackEmpty());
    x_MemoryKill();
}
