// Visibility sets written by the project's writer from readable text, read
// through the engine's reader; their statistics and the level keeping them.
#include "render/Visibility.h"

#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "debug/DebugSettings.h"
#include "host/host.h"
#include "lib/PvsWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// A parse failure is recorded with its message but does not stop the caller, which then gets the
// bytes of whatever TOOLS_ParsePvsText left in the file structure.
std::vector<u8> Pvs(const std::string& text)
{
    TOOLS_PvsFile file;
    std::string   error;
    EXPECT_TRUE(TOOLS_ParsePvsText(text, file, error)) << error;
    std::vector<u8> out;
    TOOLS_WritePvs(file, out);
    return out;
}

int Load(CVisibility& set, const std::string& text)
{
    // The image is freed when Load returns, so the later checks on the set run without it.
    const std::vector<u8> bytes = Pvs(text);
    return set.LoadImage("test.pvsx", bytes.data(), int(bytes.size()));
}

// The two-space indent makes these lines belong to a node written at column 0.
const char* const kLeaf = "  samples 5\n  bits 0f a0 ff\n";

// A chain of DEPTH nested nodes, the last a leaf.
std::string Chain(int depth)
{
    std::string text;
    // Depth is expressed by indent alone: Chain(2) gives a node at column 0, a node at column 2,
    // and the leaf's samples and bits at column 4.
    for (int i = 0; i < depth; ++i)
        text += std::string(size_t(2 * i), ' ') + "node 0 0 0 1 1 1\n";
    text += std::string(size_t(2 * depth), ' ') + "samples 1\n" + std::string(size_t(2 * depth), ' ') + "bits 01\n";
    return text;
}
} // namespace

TEST(Visibility, FilesAsATable)
{
    struct Case
    {
        const char* name;
        std::string text;
        int         valid;
    };
    // The two chains pin the depth limit from both sides: 32 nested nodes load, and one more is
    // refused.
    const Case cases[] = {
        {"no root", "time 7\n", 0},
        {"leaf root", "time 7\nnode -1 -2 -3 4 5 6\n" + std::string(kLeaf), 1},
        {"no time", "node 0 0 0 1 1 1\n" + std::string(kLeaf), 1},
        {"leaf without samples", "node 0 0 0 1 1 1\n  bits 01\n", 0},
        {"leaf without bits", "node 0 0 0 1 1 1\n  samples 1\n", 0},
        {"inner node ignores its own leaf chunks", "node 0 0 0 1 1 1\n  node 0 0 0 1 1 1\n    samples 2\n    bits 00\n",
         1},
        {"empty bits", "node 0 0 0 1 1 1\n  samples 1\n  bits\n", 1},
        {"32 levels", Chain(32), 1},
        {"33 levels", Chain(33), 0},
    };
    for (const Case& c : cases)
    {
        // A new set for each case keeps a refused file from passing on the state of an earlier
        // accepted one.
        CVisibility set;
        EXPECT_EQ(Load(set, c.text) != 0, c.valid != 0) << c.name;
        EXPECT_EQ(set.isValid() != 0, c.valid != 0) << c.name;
    }

    CVisibility set;
    ASSERT_TRUE(Load(set, "time 7\nnode -1 -2 -3 4 5 6\n" + std::string(kLeaf)));
    EXPECT_EQ(set.TimeStamp(), 7u);
    const CVisibility::COctreeNode* root = set.Root();
    ASSERT_NE(root, nullptr);
    const float box[6] = {-1, -2, -3, 4, 5, 6};
    // Comparing raw bytes is exact here because the small whole numbers have exact float forms and
    // none is a negative zero.
    EXPECT_EQ(std::memcmp(root->m_Box, box, sizeof box), 0);
    EXPECT_EQ(root->m_SampleCount, 5u);
    // 3 bytes: 24 bits, the bytes as stored.
    ASSERT_EQ(root->m_Bits.m_NumBits, 24);
    EXPECT_EQ(root->m_Bits.m_pData[0], 0x0F);
    EXPECT_EQ(root->m_Bits.m_pData[1], 0xA0);
    EXPECT_EQ(root->m_Bits.m_pData[2], 0xFF);
    for (const CVisibility::COctreeNode* c : root->m_pChildren)
        EXPECT_EQ(c, nullptr);
}

TEST(Visibility, NineChildrenKeepTheFirstEight)
{
    std::string text = "node 0 0 0 9 9 9\n";
    // Child i carries i in its box, sample count and bits, so a misplaced child shows in three
    // ways. The "bits 0" prefix gives a two-digit byte only while i is a single digit.
    for (int i = 0; i < 9; ++i)
        text += "  node " + std::to_string(i) + " 0 0 1 1 1\n    samples " + std::to_string(i) + "\n    bits 0" +
                std::to_string(i) + "\n";
    CVisibility set;
    ASSERT_TRUE(Load(set, text));
    const CVisibility::COctreeNode* root = set.Root();
    EXPECT_EQ(root->m_SampleCount, 0u);
    EXPECT_EQ(root->m_Bits.m_NumBits, 0);
    // The children keep their file order, slot i holding child i. The ninth is dropped without
    // failing the load.
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_NE(root->m_pChildren[i], nullptr) << i;
        EXPECT_EQ(root->m_pChildren[i]->m_Box[0], float(i));
        EXPECT_EQ(root->m_pChildren[i]->m_SampleCount, u32(i));
        EXPECT_EQ(root->m_pChildren[i]->m_Bits.m_pData[0], i);
    }
    // The dump prints what the reader kept.
    std::string dump;
    TOOLS_DumpPvs(set, dump);
    EXPECT_NE(dump.find("  node (7 0 0)-(1 1 1)\n    samples 7, 8 bits: 07\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("(8 0 0)"), std::string::npos) << dump;
}

TEST(Visibility, ABitsLengthBeyondTheFileIsRefusedBeforeAllocating)
{
    std::vector<u8> bytes = Pvs("time 1\nnode 0 0 0 1 1 1\n" + std::string(kLeaf));
    // The node table's "BITS" entry (tag first character highest), its size
    // field made a gigabyte.
    const u8 tag[4] = {'S', 'T', 'I', 'B'};
    // Zero stands for not found. The loop runs on after a match, so the last entry in the file is
    // patched, and the i + 24 bound keeps the four size bytes at offsets 20 to 23 inside the
    // buffer.
    size_t   at     = 0;
    for (size_t i = 0; i + 24 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], tag, 4) == 0)
            at = i;
    ASSERT_NE(at, 0u);
    // The value is still positive as a signed 32-bit number, so a test for negative sizes alone
    // would not catch it.
    const u32 huge = 0x40000000;
    std::memcpy(&bytes[at + 20], &huge, 4);

    // Files from a host folder, as the disc would give them.
    TempDir dir;
    // With the host root on the temporary folder, the bare name "long.pvsx" leads to the file
    // written below.
    HOST_Config().hostRoot = dir.Path();
    x_Init();
    const std::string path = dir.Path() + "/long.pvsx";
    ASSERT_TRUE(TOOLS_WriteFile(path, bytes.data(), bytes.size()));
    // The constructor has no result to return, so a failed read shows only in isValid.
    CVisibility fromFile("long.pvsx");
    EXPECT_EQ(fromFile.isValid(), 0);
    CVisibility fromImage;
    EXPECT_EQ(fromImage.LoadImage("long.pvsx", bytes.data(), int(bytes.size())), 0);

    // The same file unpatched reads from disc.
    const std::vector<u8> whole = Pvs("time 1\nnode 0 0 0 1 1 1\n" + std::string(kLeaf));
    // The good file replaces the patched one under the same name, so this passes only if the next
    // constructor reads the disc again. It also shows that the size field alone caused the
    // refusal.
    ASSERT_TRUE(TOOLS_WriteFile(path, whole.data(), whole.size()));
    CVisibility good("long.pvsx");
    EXPECT_EQ(good.isValid(), 1);
    EXPECT_EQ(good.Root()->m_Bits.m_NumBits, 24);
    CVisibility missing("none.pvsx");
    EXPECT_EQ(missing.isValid(), 0);
    x_Kill();
    HOST_ResetConfig();
}

namespace
{
struct PrintedLine
{
    int         x, y;
    std::string text;
};
// The capture lambda captures nothing, so its lines are collected here, outside the test. They
// outlive one run, which is why the test clears them first.
std::vector<PrintedLine> s_Lines;
} // namespace

TEST(Visibility, StatisticsPrintOnlyWithPVSInfoAndAlwaysClearTheCounts)
{
    s_Lines.clear();
    x_SetPrintXYCapture([](int x, int y, const char* text) { s_Lines.push_back({x, y, text}); });
    CVisibility        set;
    ScopedGlobal<bool> off(DebugSettings::Show.m_PvsInfo, false);
    set.m_DrawnCount  = 3;
    set.m_CulledCount = 4;
    set.DrawPVSStats();
    EXPECT_TRUE(s_Lines.empty());
    // The counts go back to zero even when nothing is printed. Otherwise they would pile up while
    // the display is off and give false totals once it is switched on.
    EXPECT_EQ(set.m_DrawnCount, 0);
    EXPECT_EQ(set.m_CulledCount, 0);

    ScopedGlobal<bool> on(DebugSettings::Show.m_PvsInfo, true);
    ScopedGlobal<s32>  samples(g_NODESAMPLES, 9);
    // The counts are set again because the silent call cleared them. The total printed is drawn
    // plus culled, 3 + 4 = 7.
    set.m_DrawnCount        = 3;
    set.m_CulledCount       = 4;
    set.m_CameraPosition[0] = 1.5f;
    set.m_CameraPosition[2] = -2.25f;
    set.DrawPVSStats();
    // The capture is removed before the checks, since a failing ASSERT leaves the function at once
    // and would keep it installed for later tests.
    x_SetPrintXYCapture(nullptr);
    const PrintedLine want[] = {{2, 13, "(1.50,0.00,-2.25)"},
                                {2, 14, "Camera position is invalid"},
                                {2, 15, "3 of 7 drawn"},
                                {2, 16, "location had 9 samples"}};
    ASSERT_EQ(s_Lines.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s_Lines[i].x, want[i].x);
        EXPECT_EQ(s_Lines[i].y, want[i].y);
        EXPECT_EQ(s_Lines[i].text, want[i].text);
    }
    EXPECT_EQ(set.m_DrawnCount, 0);
    EXPECT_EQ(set.m_CulledCount, 0);
}
