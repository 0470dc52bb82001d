/*
 * Sends hand-built DMA chains over the GIF and VIF1 channels and checks which blocks reached the
 * GIF, and in which order. Each block writes its own number to one register, so the values held by
 * the recorder spell out the path taken through the tags. Chains and their data live in arena
 * buffers because tags hold 32-bit addresses. A transfer runs inside sceDmaSend, so results can be
 * checked right after it, unless the channel was stopped by an error or is held by a masked path
 * 3. Channel state is reset around each test, but the handler counters are plain globals that
 * tests clear themselves.
 */
#include "host/dma.h"

#include "GifRecorder.h"
#include "host/vif.h"
#include "support/ArenaBuffer.h"

#include <gtest/gtest.h>

namespace
{
const u32 kMarkReg = 0x50; // any register will do: the value tells the block apart

// A two-quadword GIF packet that writes VALUE to kMarkReg: the trace shows
// which blocks of a chain were sent, and in which order.
struct Block
{
    Quad q[2];
};
// The first quadword is a GIF tag with NLOOP 1, EOP and a single A+D descriptor, the second the
// register write. With EOP set, each block is a whole packet and can be sent in any order.
Block MakeBlock(u32 value) { return Block{{GifTag(1, true, 0, 1, 0xE), AD(kMarkReg, value)}}; }

// Copies a block into the chain itself, for tags whose data follows them. REF, REFS and REFE tags
// point at a block elsewhere instead.
void Put(Quad* at, const Block& b)
{
    at[0] = b.q[0];
    at[1] = b.q[1];
}

class DmaTest : public ::testing::Test
{
protected:
    void        SetUp() override { HOST_DmaResetAll(); }
    void        TearDown() override { HOST_DmaResetAll(); }
    // Installs itself as the GIF's sink when constructed, before SetUp runs; the reset there
    // leaves it in place.
    GifRecorder rec;
    sceDmaChan* gif  = sceDmaGetChan(SCE_DMA_GIF);
    sceDmaChan* vif1 = sceDmaGetChan(SCE_DMA_VIF1);
};

// Indexed by channel number, 1 for VIF1 and 2 for GIF, so the handler must not be added for a
// channel above 2.
int s_Calls[3];
int CountingHandler(int ch)
{
    ++s_Calls[ch];
    return 0;
}
} // namespace

TEST_F(DmaTest, ChainWalksEveryTagKindWithTwoCallLevels)
{
    ArenaBuffer<Quad>  chain(64), sub1Buf(8), sub2Buf(8);
    ArenaBuffer<Block> refC, refsD;
    refC[0]  = MakeBlock(3);
    refsD[0] = MakeBlock(4);

    Quad* sub1 = sub1Buf.data();
    Quad* sub2 = sub2Buf.data();

    Quad* t = chain.data();
    t[0]    = DmaTag(DMA_TAG_CNT, 2);
    Put(t + 1, MakeBlock(1));
    // NEXT sends the two quadwords behind it and then jumps to t + 9, so block 99 must not show up
    // in the trace.
    t[3] = DmaTag(DMA_TAG_NEXT, 2, t + 9);
    Put(t + 4, MakeBlock(2));
    t[6] = DmaTag(DMA_TAG_CNT, 2); // skipped by the NEXT
    Put(t + 7, MakeBlock(99));
    // The data of REF and REFS lies elsewhere, so the next tag is the very next quadword.
    t[9]  = DmaTag(DMA_TAG_REF, 2, refC.data());
    t[10] = DmaTag(DMA_TAG_REFS, 2, refsD.data());
    // CALL sends block 5 before it jumps, and the return address is the tag after that data,
    // t[14]. sub1 calls sub2 at once, whose RET sends 6 and goes back to sub1[1]; that RET sends 7
    // and returns to t[14], giving 5, 6, 7, 9.
    t[11] = DmaTag(DMA_TAG_CALL, 2, sub1);
    Put(t + 12, MakeBlock(5));
    t[14] = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 2);
    Put(t + 15, MakeBlock(9));

    sub1[0] = DmaTag(DMA_TAG_CALL, 0, sub2);
    sub1[1] = DmaTag(DMA_TAG_RET, 2);
    Put(sub1 + 2, MakeBlock(7));
    sub2[0] = DmaTag(DMA_TAG_RET, 2);
    Put(sub2 + 1, MakeBlock(6));

    ASSERT_EQ(sceDmaSend(gif, chain.data()), 0);
    EXPECT_EQ(rec.ValuesOf(kMarkReg), (std::vector<u64>{1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_FALSE(HOST_DmaBusy(SCE_DMA_GIF));
    EXPECT_EQ(HOST_DmaErrors(), 0);
    EXPECT_EQ(sceDmaSync(gif, 0, 0), 0);
}

TEST_F(DmaTest, RefeAndOuterRetEndTheChain)
{
    ArenaBuffer<Block> data;
    data[0] = MakeBlock(1);
    ArenaBuffer<Quad> a(4), b(8);
    a[0] = DmaTag(DMA_TAG_REFE, 2, data.data());
    a[1] = DmaTag(DMA_TAG_CNT, 2); // never read
    // With no CALL to return from, RET sends its own data and ends the chain, so block 99 stays
    // unsent.
    b[0] = DmaTag(DMA_TAG_RET, 2);
    Put(&b[1], MakeBlock(2));
    b[3] = DmaTag(DMA_TAG_CNT, 2);
    Put(&b[4], MakeBlock(99));

    sceDmaSend(gif, a.data());
    sceDmaSend(gif, b.data());
    EXPECT_EQ(rec.ValuesOf(kMarkReg), (std::vector<u64>{1, 2}));
}

TEST_F(DmaTest, ThirdCallLevelStopsTheChannelWithoutInterrupt)
{
    ArenaBuffer<Quad> top(4), s1(2), s2(2), s3(4);
    top[0]     = DmaTag(DMA_TAG_CALL, 0, s1.data());
    s1[0]      = DmaTag(DMA_TAG_CALL, 0, s2.data());
    s2[0]      = DmaTag(DMA_TAG_CALL, 0, s3.data());
    s3[0]      = DmaTag(DMA_TAG_END, 0);
    s_Calls[2] = 0;
    // The handler is added and enabled so that a count of zero shows that no interrupt was raised,
    // not that it was masked.
    AddDmacHandler(SCE_DMA_GIF, CountingHandler, 0);
    EnableDmac(SCE_DMA_GIF);

    testing::internal::CaptureStderr();
    sceDmaSend(gif, top.data());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("deeper than 2"), std::string::npos);
    EXPECT_EQ(HOST_DmaErrors(), 1);
    EXPECT_TRUE(HOST_DmaBusy(SCE_DMA_GIF));
    EXPECT_EQ(s_Calls[2], 0);
    EXPECT_EQ(sceDmaSend(gif, top.data()), -1) << "a stopped channel stays busy";

    // What the page flip's time-out does: stop the channel.
    HOST_WriteRegister(D2_CHCR, 5);
    EXPECT_FALSE(HOST_DmaBusy(SCE_DMA_GIF));
}

TEST_F(DmaTest, SixteenBitQwcAndNormalModeSend)
{
    // QWC 0xFFFF in a tag whose upper bits are set: only 16 bits count.
    ArenaBuffer<Quad> big(0x10000 + 1);
    Quad*             p = big.data();
    ASSERT_EQ(HOST_Addr(p) % 16, 0u);
    // The two packets fill the transfer exactly: 1 + 0x7FFF + 1 + 0x7FFE quadwords make 0xFFFF. A
    // wrong count would leave path 3 inside a packet or change the image size.
    p[0]      = GifTag(0x7FFF, false, 2, 0, 0); // IMAGE with the largest NLOOP
    p[0x8000] = GifTag(0x7FFE, true, 2, 0, 0);
    ArenaBuffer<Quad> tag;
    tag[0] = DmaTag(DMA_TAG_REFE, 0xFFFF, p);
    tag[0].w[0] |= 0x00FF0000; // bits 16-23 are not part of QWC
    sceDmaSend(gif, tag.data());
    EXPECT_EQ(rec.image.size(), (0x7FFFu + 0x7FFE) * 16);
    EXPECT_TRUE(HOST_GifPathIdle(3));

    rec.image.clear();
    ArenaBuffer<Block> nb;
    nb[0] = MakeBlock(42);
    // Normal mode takes no tag: the address points straight at the data and the count is in
    // quadwords.
    sceDmaSendN(gif, nb.data(), 2);
    EXPECT_EQ(rec.ValuesOf(kMarkReg), (std::vector<u64>{42}));
}

TEST_F(DmaTest, EndInterruptRunsHandlersOnlyWhenTheChannelIsEnabled)
{
    ArenaBuffer<Quad> end;
    end[0]     = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 0);
    s_Calls[1] = s_Calls[2] = 0;
    int id                  = AddDmacHandler(SCE_DMA_GIF, CountingHandler, 0);

    sceDmaSend(gif, end.data());
    EXPECT_EQ(s_Calls[2], 0);
    EXPECT_TRUE(HOST_ReadRegister(D_STAT) & (1u << 2)) << "status bit set even while masked";

    // Channel 2 has status bit 2 and mask bit 18, which is 16 + 2. Writing 1 clears a status bit
    // but flips a mask bit, so a second write of the latter would mask the channel again.
    HOST_WriteRegister(D_STAT, 1u << 2);  // clear the status
    HOST_WriteRegister(D_STAT, 1u << 18); // toggle the mask on
    EXPECT_TRUE(HOST_ReadRegister(D_STAT) & (1u << 18));
    sceDmaSend(gif, end.data());
    EXPECT_EQ(s_Calls[2], 1);
    EXPECT_EQ(s_Calls[1], 0);

    RemoveDmacHandler(SCE_DMA_GIF, id);
    sceDmaSend(gif, end.data());
    EXPECT_EQ(s_Calls[2], 1);
}

TEST_F(DmaTest, TagInterruptWithTieStopsAfterThatTag)
{
    ArenaBuffer<Quad> c(8);
    c[0] = DmaTag(DMA_TAG_CNT | DMA_TAG_IRQ, 2);
    Put(&c[1], MakeBlock(1));
    c[3] = DmaTag(DMA_TAG_END, 2);
    Put(&c[4], MakeBlock(2));

    // sceDmaSend keeps the TIE bit found in chcr, so it has to be set before the send. The first
    // send yields 1 and 2; the second stops after the CNT tag that asks for an interrupt and
    // yields only 1.
    gif->chcr = 0; // TIE off: the request is ignored
    sceDmaSend(gif, c.data());
    gif->chcr = DMA_CHCR_TIE;
    sceDmaSend(gif, c.data());
    EXPECT_EQ(rec.ValuesOf(kMarkReg), (std::vector<u64>{1, 2, 1}));
}

TEST_F(DmaTest, TagTransferSendsTheUpperHalfToTheVifOnlyWhenOn)
{
    ArenaBuffer<Quad> c;
    // The tag carries no data, so the two VIF codes in its upper half can arrive only by tag
    // transfer. The first sets the mark to 0x1234; the second splits 0x0402 into CL 2, the low
    // byte, and WL 4, the high one.
    c[0] = DmaTag(DMA_TAG_END, 0, nullptr, VifCode(0x07, 0, 0x1234), VifCode(0x01, 0, 0x0402));

    vif1->chcr = 0;
    sceDmaSend(vif1, c.data());
    EXPECT_EQ(HOST_Vif1().mark, 0u);

    vif1->chcr = DMA_CHCR_TTE;
    sceDmaSend(vif1, c.data());
    EXPECT_EQ(HOST_Vif1().mark, 0x1234u);
    EXPECT_EQ(HOST_Vif1().cl, 2u);
    EXPECT_EQ(HOST_Vif1().wl, 4u);
}

TEST_F(DmaTest, MaskedPath3HoldsGifDataUntilTheVifListUnmasks)
{
    // GIF list: one packet, then END with interrupt.
    ArenaBuffer<Quad> g(8);
    g[0] = DmaTag(DMA_TAG_CNT, 2);
    Put(&g[1], MakeBlock(3));
    g[3] = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 0);
    // VIF1 list: a DIRECT packet, then MSKPATH3 off, then another DIRECT.
    ArenaBuffer<Quad> v(16);
    v[0] = DmaTag(DMA_TAG_CNT, 3);
    // The code sits in the last word so that its two quadwords of data start at the next quadword.
    v[1] = Quad{{0, 0, 0, VifCode(0x50, 0, 2)}};
    Put(&v[2], MakeBlock(1));
    v[4] = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 4);
    // Its four quadwords are the codes in v[5], block 2 and the zero quadword v[8], which the VIF
    // reads as NOPs.
    v[5] = Quad{{VifCode(0x06, 0, 0), 0, 0, VifCode(0x51, 0, 2)}};
    Put(&v[6], MakeBlock(2));
    v[8] = Quad{{0, 0, 0, 0}};

    s_Calls[1] = s_Calls[2] = 0;
    AddDmacHandler(SCE_DMA_VIF1, CountingHandler, 0);
    AddDmacHandler(SCE_DMA_GIF, CountingHandler, 0);
    EnableDmac(SCE_DMA_VIF1);
    EnableDmac(SCE_DMA_GIF);

    Quad mask = Quad{{VifCode(0x06, 0, 0x8000), 0, 0, 0}};
    // Masks path 3 through the FIFO, before either list is sent, so the GIF list meets the mask
    // from its start.
    HOST_WriteFifo(VIF1_FIFO, &mask);
    EXPECT_TRUE(HOST_Vif1().path3Masked);

    sceDmaSend(gif, g.data());
    EXPECT_TRUE(rec.writes.empty());
    EXPECT_TRUE(HOST_DmaBusy(SCE_DMA_GIF));
    EXPECT_EQ(s_Calls[2], 0);
    EXPECT_EQ(sceDmaSync(gif, 1, 0), 1);

    sceDmaSend(vif1, v.data());
    // Block 1 goes out while path 3 is still masked. The unmask in v[5] then lets the held GIF
    // list send 3 and finish before the VIF reaches the code in the same quadword that sends 2.
    EXPECT_EQ(rec.ValuesOf(kMarkReg), (std::vector<u64>{1, 3, 2}));
    EXPECT_EQ(s_Calls[1], 1);
    EXPECT_EQ(s_Calls[2], 1);
    EXPECT_FALSE(HOST_DmaBusy(SCE_DMA_GIF));
}

TEST_F(DmaTest, EmptyGifListEndsEvenWhilePath3IsMasked)
{
    ArenaBuffer<Quad> g;
    // The mask holds back data, and this list has none, so the channel can end without waiting for
    // an unmask.
    g[0]      = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 0);
    Quad mask = Quad{{VifCode(0x06, 0, 0x8000), 0, 0, 0}};
    HOST_WriteFifo(VIF1_FIFO, &mask);
    sceDmaSend(gif, g.data());
    EXPECT_FALSE(HOST_DmaBusy(SCE_DMA_GIF));
}

namespace
{
std::vector<int> s_Order;
int              s_Depth = 0;
// Logs the channel times ten plus the nesting depth, then sends again until three calls are
// logged. Nested calls would give 21, 22, 23; calls run one after another give 21 three times.
int              ResendingHandler(int ch)
{
    ++s_Depth;
    s_Order.push_back(ch * 10 + s_Depth);
    ArenaBuffer<Quad> end;
    end[0] = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 0);
    if (s_Order.size() < 3)
        sceDmaSend(sceDmaGetChan(ch), end.data());
    --s_Depth;
    return 0;
}
} // namespace

TEST_F(DmaTest, InterruptsRaisedInsideAHandlerWaitUntilItReturns)
{
    ArenaBuffer<Quad> end;
    end[0] = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 0);
    s_Order.clear();
    AddDmacHandler(SCE_DMA_GIF, ResendingHandler, 0);
    EnableDmac(SCE_DMA_GIF);
    sceDmaSend(gif, end.data());
    EXPECT_EQ(s_Order, (std::vector<int>{21, 21, 21})) << "handlers never nest";
}

TEST_F(DmaTest, BadChainsAreRefusedNotFollowed)
{
    ArenaBuffer<Quad> loop, nullRef;
    // The tag jumps to itself and moves no data, so the walk has to give up by itself.
    loop[0]    = DmaTag(DMA_TAG_NEXT, 0, loop.data());
    nullRef[0] = DmaTag(DMA_TAG_REF, 4, nullptr);
    testing::internal::CaptureStderr();
    sceDmaSend(gif, loop.data());
    // The failed chain leaves the channel busy, and a send on a busy channel is refused. Stopping
    // it here lets the second chain be read and report its own error.
    HOST_WriteRegister(D2_CHCR, 5);
    sceDmaSend(gif, nullRef.data());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(HOST_DmaErrors(), 2);
    EXPECT_NE(err.find("does not end"), std::string::npos);
    EXPECT_NE(err.find("address 0"), std::string::npos);
}
