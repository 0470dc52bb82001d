/*
 * Builds PS2 DMA chains in the two display lists, DList for VIF1 and GifList for the GIF, and
 * checks their bytes, their backward links and what they do when the simulated DMA sends them. A
 * packet is reserved, its tag is written and then chained, and the payload follows; AddDMAEnd
 * closes both lists. Each list has two halves that Switch alternates. Microcode uploads go into
 * DList as REF tags, and the last test sends both lists as a DMAMAN task and reads the pixels
 * back.
 */
#include "../host/GifRecorder.h"
#include "base/x_memory.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/vif.h"
#include "host/vu.h"
#include "support/ArenaBuffer.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
class DisplayLists : public ::testing::Test
{
protected:
    // The memory system must be up before the lists allocate their blocks. The microcode table is
    // global and outlives a test, so it is emptied here, and -1 says that no program is active.
    void SetUp() override
    {
        x_MemoryInit();
        HOST_DmaResetAll();
        DList.Init(0x1000);
        GifList.Init(0x400);
        s_MCodeCount  = 0;
        s_MCodeActive = -1;
        std::memset(s_MCode, 0, sizeof(s_MCode));
    }
    // The lists free their blocks before the memory system goes away.
    void TearDown() override
    {
        DList.Kill();
        GifList.Kill();
        HOST_DmaResetAll();
        x_MemoryKill();
    }

    // A register packet: CNT tag, NOP NOP NOP DIRECT 2, GIF tag, one A+D write.
    static void AddRegisterPacket(display_list& l, u32 reg, u64 value)
    {
        // Four quadwords: the tag and the three it counts. The tag has to be written before
        // ChainTag, because assigning the whole quadword afterwards would wipe out the link.
        Quad* q = reinterpret_cast<Quad*>(l.Reserve(64));
        q[0]    = DmaTag(DMA_TAG_CNT, 3);
        l.ChainTag(reinterpret_cast<_sceDmaTag*>(q));
        // DIRECT takes the last word, so its data starts on the next quadword. Its count of 2
        // covers the GIF tag and one register write.
        q[1] = Quad{{0, 0, 0, VifCode(0x50, 0, 2)}};
        q[2] = GifTag(1, true, 0, 1, 0xE);
        q[3] = AD(reg, value);
    }

    // The frame's tags, newest first, through the bytes 8-11 links.
    static std::vector<u8> TagIdsBackwards(const display_list& l)
    {
        std::vector<u8> ids;
        // The walk ends at the first tag of the current half, whose link is null. Switch clears
        // m_LastTag, so links do not reach into the previous frame.
        for (const _sceDmaTag* t = l.m_LastTag; t; t = t->link)
            ids.push_back(t->id);
        return ids;
    }
};

// A microcode packet: MPG of one instruction at ADDRESS, padded to a quadword.
// Trivial, so that it can live in arena memory where DMA reads it.
struct alignas(16) MicroPacket
{
    u32  w[8];
    void Set(u32 address)
    {
        // The leading NOP puts MPG in the second word, so that the instruction starts on an 8-byte
        // boundary. The address counts 8-byte instructions, and the trailing zeros are NOPs that
        // fill the second quadword.
        const u32 words[8] = {0, VifCode(0x4A, 1, address), 0xC0DE0000 | address, 0x12345678, 0, 0, 0, 0};
        std::memcpy(w, words, sizeof(w));
    }
};
} // namespace

TEST_F(DisplayLists, HalvesAlternateInWholeAlignedBlocks)
{
    EXPECT_EQ(HOST_Addr(DList.m_FirstHalf) % 64, 0u);
    EXPECT_EQ(DList.m_SecondHalf - DList.m_FirstHalf, 0x1000);
    EXPECT_GE(DList.m_FirstHalf, (u8*)DList.m_Block);
    // The block has 64 spare bytes for each half, which leaves room to align the start.
    EXPECT_LE(DList.m_SecondHalf + 0x1000, (u8*)DList.m_Block + (0x1000 + 64) * 2);
    EXPECT_EQ(DList.m_Cursor, DList.m_FirstHalf);

    std::vector<u8*> halves;
    for (int frame = 0; frame < 3; ++frame)
    {
        halves.push_back(DList.m_CurrentHalf);
        // Gives the half a last tag, so that the check below really sees Switch clear it.
        DList.AddTag(DMA_TAG_CNT, 0, nullptr);
        DList.Switch();
        EXPECT_EQ(DList.m_Cursor, DList.m_CurrentHalf);
        EXPECT_EQ(DList.m_LastTag, nullptr);
    }
    EXPECT_EQ(halves, (std::vector<u8*>{DList.m_FirstHalf, DList.m_SecondHalf, DList.m_FirstHalf}));

    // A size that is not a multiple of 64 still gives two halves that do not overlap.
    display_list odd{};
    odd.Init(100);
    EXPECT_GE(odd.m_SecondHalf - odd.m_FirstHalf, 100);
    EXPECT_LE(odd.m_SecondHalf + 100, (u8*)odd.m_Block + (100 + 64) * 2);
    odd.Kill();
    EXPECT_EQ(odd.m_Block, nullptr);
    EXPECT_EQ(odd.m_Cursor, nullptr);
    EXPECT_EQ(odd.m_Size, 0);
}

TEST_F(DisplayLists, EndTagsCarryTheInterruptAndLinkBackwards)
{
    AddRegisterPacket(DList, 0x40, 1);
    AddDMAEnd();
    const u8* end      = DList.m_Cursor - 16;
    // 0xF0 is the END id with the interrupt bit. The link in bytes 8-11 is the address of the CNT
    // tag, which lies at the start of the half.
    u8        want[16] = {0, 0, 0, 0xF0, 0, 0, 0, 0};
    u32       link     = HOST_Addr(DList.m_CurrentHalf);
    std::memcpy(want + 8, &link, 4);
    EXPECT_EQ(0, std::memcmp(end, want, 16)) << "END tag bytes";
    EXPECT_EQ(TagIdsBackwards(DList), (std::vector<u8>{0xF0, DMA_TAG_CNT}));
    EXPECT_EQ(TagIdsBackwards(GifList), (std::vector<u8>{0xF0}));
    // The GIF list holds nothing but its END tag, so there is no earlier tag to link to.
    EXPECT_EQ(GifList.m_LastTag->link, nullptr);
    EXPECT_EQ((DList.m_Cursor - DList.m_CurrentHalf) % 16, 0);
}

TEST_F(DisplayLists, CalledSublistIsSentAndTheListGoesOn)
{
    ArenaBuffer<Quad> sub(4);
    // 56 bytes hold three whole quadwords, so the RET tag counts 3.
    display_list::BuildSublistDmaRet(reinterpret_cast<_sceDmaTag*>(sub.data()), 3 * 16 + 8); // rounds down
    sub[1] = Quad{{0, 0, 0, VifCode(0x50, 0, 2)}};
    sub[2] = GifTag(1, true, 0, 1, 0xE);
    sub[3] = AD(0x41, 2);
    EXPECT_EQ(sub[0].w[0], 3u | (u32)DMA_TAG_RET << 24);
    EXPECT_EQ(sub[0].w[1] | sub[0].w[2] | sub[0].w[3], 0u);

    AddRegisterPacket(DList, 0x40, 1);
    DList.LinkDmaCall(reinterpret_cast<_sceDmaTag*>(sub.data()));
    EXPECT_EQ(DList.m_LastCall, DList.m_LastTag);
    AddRegisterPacket(DList, 0x42, 3);
    AddDMAEnd();
    DList.LinkDmaSetLast(nullptr);
    EXPECT_EQ(DList.m_LastCall, nullptr);

    GifRecorder rec;
    sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), DList.m_CurrentHalf);
    // The sublist's write comes between the other two: CALL jumps to the sublist, and RET comes
    // back to the tag after the call.
    EXPECT_EQ(rec.writes, (std::vector<GsWrite>{{0x40, 1}, {0x41, 2}, {0x42, 3}}));
    EXPECT_EQ(TagIdsBackwards(DList), (std::vector<u8>{0xF0, DMA_TAG_CNT, DMA_TAG_CALL, DMA_TAG_CNT}));
}

TEST_F(DisplayLists, OverflowStopsWithAMessage)
{
    // 0xFF0 bytes and then 16 fill the half to the last byte, which is still allowed. The
    // overflowing calls run in the child process of EXPECT_DEATH, so they do not change the lists
    // here.
    DList.Reserve(0x1000 - 16);
    DList.Reserve(16); // exactly full
    EXPECT_EQ(DList.BytesFree(), 0u);
    EXPECT_DEATH(DList.Reserve(16), "display list overflow");
    EXPECT_DEATH(GifList.Reserve(8), "not whole quadwords");
}

TEST_F(DisplayLists, MicrocodeIsUploadedOnlyWhenAnotherWasActive)
{
    ArenaBuffer<MicroPacket> packets(2);
    MicroPacket&             a = packets[0];
    MicroPacket&             b = packets[1];
    a.Set(0x10);
    b.Set(0x20);
    int ia = PS2_RegisterMicroCode("StaticMesh", &a, &a + 1, &a.w[2]);
    int ib = PS2_RegisterMicroCode("VU1_particle_code", &b, &b + 1, &b.w[2]);
    EXPECT_EQ(ia, 0);
    EXPECT_EQ(ib, 1);
    // A program is recognised by its packet address: registering the same packet under another
    // name returns the old index and keeps the first name.
    EXPECT_EQ(PS2_RegisterMicroCode("Another name", &a, &a + 1, nullptr), 0);
    EXPECT_STREQ(s_MCode[0].name, "StaticMesh");
    EXPECT_EQ(s_MCodeCount, 2);

    PS2_ActivateMicroCode(ia);
    // Repeating the active program adds nothing. The one REF tag points at the packet, whose 32
    // bytes make a count of 2.
    PS2_ActivateMicroCode(ia);
    EXPECT_EQ(TagIdsBackwards(DList).size(), 1u);
    const _sceDmaTag* ref = DList.m_LastTag;
    EXPECT_EQ(ref->id, DMA_TAG_REF);
    EXPECT_EQ(ref->qwc, 2);
    EXPECT_EQ(ref->addr, &a);

    // The choice survives a page flip; A, B, A gives three uploads in all.
    DList.Switch();
    PS2_ActivateMicroCode(ia);
    EXPECT_TRUE(TagIdsBackwards(DList).empty());
    PS2_ActivateMicroCode(ib);
    PS2_ActivateMicroCode(ia);
    EXPECT_EQ(TagIdsBackwards(DList), (std::vector<u8>{DMA_TAG_REF, DMA_TAG_REF}));
    EXPECT_EQ(DList.m_LastCall, nullptr);

    // Sent, the packets' MPG codes load the programs where they name.
    AddDMAEnd();
    sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), DList.m_CurrentHalf);
    // The first upload lies in the half that was switched away, so sending the current half loads
    // just b and then a.
    ASSERT_EQ(HOST_Vif1MpgLoads().size(), 2u);
    EXPECT_EQ(HOST_Vif1MpgLoads()[0].address, 0x20u);
    EXPECT_EQ(HOST_Vif1MpgLoads()[1].address, 0x10u);
    u32 code;
    // Instruction address 0x10 is byte 0x80 of VU1 program memory.
    std::memcpy(&code, HOST_Vu1().micro + 0x10 * 8, 4);
    EXPECT_EQ(code, 0xC0DE0010u);
}

TEST_F(DisplayLists, MicrocodeNamesAreCutAndTheTableIsBounded)
{
    ArenaBuffer<MicroPacket> p(17);
    for (u32 i = 0; i < 17; ++i)
        p[i].Set(i);
    // The stored name keeps 31 characters and the terminating zero.
    PS2_RegisterMicroCode("a name that is much longer than thirty-one characters", &p[0], &p[1], nullptr);
    EXPECT_EQ(std::strlen(s_MCode[0].name), 31u);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(PS2_RegisterMicroCode("x", &p[i], &p[i + 1], nullptr), i);
    // Indices 0 to 15 are taken by now. The end pointer is written as &p[16] + 1 because the
    // buffer has no element 17 to index.
    EXPECT_DEATH(PS2_RegisterMicroCode("seventeenth", &p[16], &p[16] + 1, nullptr), "microcode table full");
    EXPECT_DEATH(PS2_ActivateMicroCode(16), "activated");
}

namespace
{
// Appends a register packet of A+D writes to the list.
void AddRegisters(display_list& l, const std::vector<std::pair<u32, u64>>& regs)
{
    u32   n = (u32)regs.size();
    // Three quadwords go ahead of the writes: the DMA tag, the VIF codes and the GIF tag. For nine
    // registers that is 12 reserved, a DMA count of 11 and a DIRECT count of 10.
    Quad* q = reinterpret_cast<Quad*>(l.Reserve((n + 3) * 16));
    q[0]    = DmaTag(DMA_TAG_CNT, n + 2);
    l.ChainTag(reinterpret_cast<_sceDmaTag*>(q));
    q[1] = Quad{{0, 0, VifCode(0x11), VifCode(0x50, 0, n + 1)}};
    q[2] = GifTag(n, true, 0, 1, 0xE);
    for (u32 i = 0; i < n; ++i)
        q[3 + i] = AD(regs[i].first, regs[i].second);
}

// GS positions have four fraction bits, with y in the upper half: pixel (24, 16) becomes 384 | 256
// << 16.
u64 Xy(u32 x, u32 y) { return (x * 16) | ((u64)(y * 16) << 16); }
} // namespace

TEST_F(DisplayLists, AFrameOfTasksDrawsIntoTheGs)
{
    HOST_GsReset();
    // The GIF list uploads an 8 x 8 block at block 0x100 on path 3.
    {
        Quad* q = reinterpret_cast<Quad*>(GifList.Reserve(16 * 24));
        q[0]    = DmaTag(DMA_TAG_CNT, 23);
        GifList.ChainTag(reinterpret_cast<_sceDmaTag*>(q));
        q[1] = GifTag(4, false, 0, 1, 0xE);
        q[2] = AD(GS_BITBLTBUF, (u64)0x100 << 32 | (u64)1 << 48);
        q[3] = AD(GS_TRXPOS, 0);
        q[4] = AD(GS_TRXREG, 8 | (u64)8 << 32);
        q[5] = AD(GS_TRXDIR, 0);
        q[6] = GifTag(16, true, 2, 0, 0);
        // Pixel i of the 8 x 8 block holds the value i, so the final loop detects a misplaced
        // pixel. Four 32-bit pixels fit in a quadword, which makes 16 of them.
        for (u32 i = 0; i < 16; ++i)
            q[7 + i] = Quad{{i * 4, i * 4 + 1, i * 4 + 2, i * 4 + 3}};
    }
    // The VIF1 list lets path 3 through, then draws a green sprite with A+D
    // writes and a red one with PACKED RGBAQ and XYZ2.
    {
        Quad* q = reinterpret_cast<Quad*>(DList.Reserve(32));
        q[0]    = DmaTag(DMA_TAG_CNT, 1);
        DList.ChainTag(reinterpret_cast<_sceDmaTag*>(q));
        q[1] = Quad{{VifCode(0x06, 0, 0), 0, 0, 0}};
    }
    AddRegisters(DList, {{GS_FRAME_1, 0 | 1 << 16},
                         {GS_ZBUF_1, 0x40 | (u64)1 << 32},
                         {GS_XYOFFSET_1, 0},
                         {GS_SCISSOR_1, 63 << 16 | (u64)63 << 48},
                         {GS_TEST_1, 3 << 16},
                         {GS_PRIM, 6},
                         {GS_RGBAQ, 0x8000FF00},
                         {GS_XYZ2, Xy(8, 8)},
                         {GS_XYZ2, Xy(24, 16)}});
    {
        Quad* q = reinterpret_cast<Quad*>(DList.Reserve(16 * 6));
        q[0]    = DmaTag(DMA_TAG_CNT, 5);
        DList.ChainTag(reinterpret_cast<_sceDmaTag*>(q));
        q[1] = Quad{{0, 0, 0, VifCode(0x50, 0, 4)}};
        // Each loop carries three registers: RGBAQ (1) and XYZ2 (5) twice. The primitive, 6 for a
        // sprite, comes from the tag itself.
        q[2] = GifTag(1, true, 0, 3, 0x1 | 0x5 << 4 | 0x5 << 8, true, 6);
        q[3] = Quad{{0xFF, 0, 0, 0x80}};
        q[4] = Quad{{32 * 16, 32 * 16, 0, 0}};
        q[5] = Quad{{40 * 16, 40 * 16, 0, 0}};
    }
    AddDMAEnd();

    DMAMAN_Init();
    DMAMAN_NewTask(DList.m_CurrentHalf, GifList.m_CurrentHalf);
    DMAMAN_HandlersOn();
    DMAMAN_ExecuteTasks();
    EXPECT_TRUE(DMAMAN_AreTasksFinished());
    DMAMAN_Kill();

    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT32, 10, 10) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT32, 23, 15) & 0xFFFFFF, 0x00FF00u);
    // A sprite's right and bottom edges are not drawn: x runs from 8 to 23, so column 24 keeps the
    // background.
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT32, 24, 10), 0u);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT32, 35, 35) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT32, 20, 35), 0u);
    for (u32 i = 0; i < 64; ++i)
        ASSERT_EQ(HOST_GsReadPixel(0x100, 1, GS_PSMCT32, i % 8, i / 8), i) << i;
}
