// GS context packets: their sizes, the instance-alpha rules, context 3, and
// the registers the microcode then sends in front of a pass.
#include "ps2render/ContextInfo.h"

#include "Vu1Harness.h"
#include "engine/gfx/display_list.h"

namespace
{
// The blend is (source - destination) * C + destination; `c` picks C, where 0 is source alpha and
// 2 is the constant `fix`, with 128 standing for 1.0.
PS2RenderSettings Blend(u8 c, u8 fix)
{
    PS2RenderSettings s{};
    s.blendA   = 0;
    s.blendB   = 1;
    s.blendC   = c;
    s.blendD   = 1;
    s.blendFix = fix;
    s.clampS   = 1;
    s.clampT   = 0;
    return s;
}

u64 Data(const VuQword& q) { return VU_Low64(q); }
// FIX is bits 32-39 of ALPHA and C is bits 4-5; the reference that RefOf reads is bits 4-11 of
// TEST.
u64 FixOf(u64 alpha) { return (alpha >> 32) & 255; }
u64 CoOf(u64 alpha) { return (alpha >> 4) & 3; }
u64 RefOf(u64 test) { return (test >> 4) & 255; }
} // namespace

TEST(ContextInfo, PacketSizesAndRefusals)
{
    CPS2ContextInfoManager c;
    alignas(16) VuQword    buf[64];
    EXPECT_EQ(c.BuildBasicContextSwitchInfo(buf, 0), 5 * 16) << "header, end, GIF tag, MSCAL and the tag's qword";
    EXPECT_EQ(buf[3].w, VU_MscalLast().w);
    // Each context adds one command and a ten-qword block to the fixed five, so two contexts take
    // 27 qwords.
    EXPECT_EQ(c.BuildBasicContextSwitchInfo(buf, 2), (11 * 2 + 5) * 16);
    EXPECT_EQ(c.BuildPerInstanceChanges(buf, 3), (5 * 3 + 3) * 16);
    EXPECT_EQ(c.BuildPerInstanceChanges(buf, 0), 3 * 16);
    EXPECT_EQ(c.GetMaxPerInstanceDataSize(0), 3 * 16);
    // A refused count returns size 0, unlike a count of 0, which still yields a valid packet.
    EXPECT_EQ(c.BuildBasicContextSwitchInfo(buf, 5), 0);
    EXPECT_EQ(c.BuildPerInstanceChanges(buf, -1), 0);
    EXPECT_FALSE(c.SetNContexts(5));
    EXPECT_TRUE(c.SetNContexts(4));
    // Contexts outside 0-3 change nothing.
    c.SetPunchRef(4, 9);
    c.SetAlphaTest(-1, 1);
    c.SetRenderSettings(7, Blend(0, 1));
    EXPECT_EQ(c.m_changed, 0);
    EXPECT_EQ(c.m_alphaTest[0], 6u);
}

TEST(ContextInfo, ChangeMarks)
{
    CPS2ContextInfoManager c;
    c.SetInstanceAlpha(1.0f);
    EXPECT_EQ(c.m_changed, 1) << "instance alpha always marks";
    // Cleared by hand so that the next check sees only what the next setter did.
    c.m_changed = 0;
    c.SetPunchRef(0, 0);
    EXPECT_EQ(c.m_changed, 0) << "an unchanged reference does not";
    c.SetPunchRef(0, 5);
    EXPECT_EQ(c.m_changed, 1);
    c.m_changed = 0;
    // A new manager already has depth testing and filling on, so only switching the fill off is a
    // change.
    c.SetZBuffOnOff(1);
    EXPECT_EQ(c.m_changed, 0);
    c.SetZFillOnOff(0);
    EXPECT_EQ(c.m_changed, 1);
    alignas(16) VuQword buf[32];
    c.BuildPerInstanceChanges(buf, 1);
    EXPECT_EQ(c.m_changed, 0);
}

// FIX is scaled by the instance alpha and truncated: 128 * 0.5 gives 64 and 128 * 0.995 gives 127.
// Once scaled, C must become 2, or the GS would ignore FIX. In these rows the basic packet's
// reference is half its FIX less one: 64 gives 31.
TEST(ContextInfo, InstanceAlphaRulesOfBothPackets)
{
    struct Case
    {
        const char* name;
        float       alpha;
        u64         basicC, basicFix, ref, instC, instFix;
    } cases[] = {
        {"opaque", 1.0f, 0, 128, 63, 0, 128},
        {"half", 0.5f, 2, 64, 31, 2, 64},
        {"0.995: opaque to the basic packet only", 0.995f, 0, 128, 63, 2, 127},
    };
    for (const Case& k : cases)
    {
        CPS2ContextInfoManager c;
        c.SetRenderSettings(0, Blend(0, 128));
        c.SetInstanceAlpha(k.alpha);
        alignas(16) VuQword basic[64], inst[32];
        c.BuildBasicContextSwitchInfo(basic, 1);
        // Context 0's block follows header, command, end, GIF tag and its VIF qword.
        EXPECT_EQ(CoOf(Data(basic[5])), k.basicC) << k.name;
        EXPECT_EQ(FixOf(Data(basic[5])), k.basicFix) << k.name;
        EXPECT_EQ(RefOf(Data(basic[6])), k.ref) << k.name;
        EXPECT_EQ(c.m_punchRef[0], (s32)k.ref) << k.name;
        c.BuildPerInstanceChanges(inst, 1);
        EXPECT_EQ(CoOf(Data(inst[3])), k.instC) << k.name;
        EXPECT_EQ(FixOf(Data(inst[3])), k.instFix) << k.name;
        EXPECT_EQ(Data(inst[6]), Data(inst[4]) | 0xC000) << k.name << ": TEST with DATE and DATM";
    }
}

// ZTST 2 passes on greater or equal and 1 passes always; ZMSK 1 blocks depth writes. The last case
// shows that switching the buffer off masks writes even with the fill on.
TEST(ContextInfo, ZSwitchesAndContextThree)
{
    struct Case
    {
        int zBuff, zFill;
        u64 ztst, zmsk;
    } cases[] = {{1, 1, 2, 0}, {1, 0, 2, 1}, {0, 1, 1, 1}};
    for (const Case& k : cases)
    {
        CPS2ContextInfoManager c;
        c.SetZBuffOnOff(k.zBuff);
        c.SetZFillOnOff(k.zFill);
        alignas(16) VuQword b[64];
        c.BuildBasicContextSwitchInfo(b, 4);
        for (int i = 0; i < 4; ++i)
        {
            const VuQword* block = b + 7 + 10 * i; // header, 4 commands, end, GIF tag; VIF qword first
            EXPECT_EQ(block[0].w, VIF_UnpackV4_32(9, 6 + 10 * i)) << i;
            EXPECT_EQ((Data(block[2]) >> 17) & 3, k.ztst) << i;
            EXPECT_EQ((Data(block[3]) >> 32) & 1, i == 3 ? 1u : k.zmsk) << i << ": context 3 never writes Z";
            EXPECT_EQ(Data(block[3]) & 0x1FF, 280u);
        }
        const VuQword* three = b + 7 + 30;
        EXPECT_EQ(Data(three[6]), 0x121u);
        u64 tex0 = Data(three[7]);
        // TBP0 counts 64-word blocks and the depth base 2048-word pages, so 4480 is page 140, half
        // of the depth buffer's 280.
        EXPECT_EQ(tex0 & 0x3FFF, 4480u) << "the other frame buffer";
        // Width and height are stored as powers of two: 9 and 8 mean 512 by 256.
        EXPECT_EQ((tex0 >> 26) & 15, 9u);
        EXPECT_EQ((tex0 >> 30) & 15, 8u);
    }
}

class ContextInfoVu : public Vu1Test
{
};

TEST_F(ContextInfoVu, ResidentBlocksReachTheGsInFrontOfEachPass)
{
    GifRecorder            rec;
    CPS2ContextInfoManager c;
    c.SetNContexts(2);
    c.SetRenderSettings(0, Blend(0, 128));
    c.SetRenderSettings(1, Blend(2, 80));
    alignas(16) VuQword b[64];
    // The returned size includes a DMA tag that the buffer doesn't hold, so 26 of the 27 qwords
    // are fed.
    Feed(b, c.BuildBasicContextSwitchInfo(b, 2) - 16);
    // A kick with context 1's block (offset 11).
    SetState(0);
    // Offsets count qwords from the start of this batch: the kick's tag is at 3 and the vertices
    // start at 6, after the index qword. Adding a command shifts both.
    std::vector<VuQword> g = {VU_Command(COMMAND_TRANSFORM, 3, 6),
                              VU_Command(COMMAND_KICK, 11, 3, VU_MEM_STQ),
                              VU_Command(COMMAND_FINISHED),
                              VU_GifTag(3, true, true, 0x5B, 0, 3, 0x512),
                              VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512),
                              VuQword{0, 1, 2, 0}};
    for (u32 i = 0; i < 3; ++i)
        PutVertex(g, 0, 0, VuQword{1, 1, 1, 1}, 10.0f * i, 10, 1, i);
    // Drops whatever the context upload recorded, so that index 0 is the pass's first write.
    rec.writes.clear();
    RunVu(g);
    ASSERT_GE(rec.writes.size(), 9u);
    EXPECT_EQ(rec.writes[0].reg, REG_ALPHA);
    EXPECT_EQ(FixOf(rec.writes[0].data), 80u);
    EXPECT_EQ(rec.writes[3], (GsWrite{0x08, 1})) << "CLAMP";

    // The per-instance override; in a portal's far side it takes the DATE test.
    c.SetInstanceAlpha(0.5f);
    alignas(16) VuQword inst[32];
    Feed(inst, c.BuildPerInstanceChanges(inst, 2));
    // Context 1's FIX of 80 is halved to 40 in the resident block, which starts at offset 11 with
    // ALPHA, then TEST.
    EXPECT_EQ(FixOf(VU_Low64(VuMem(VU_MEM_CONTEXT_TAG + 11))), 40u);
    EXPECT_EQ(VU_Low64(VuMem(VU_MEM_CONTEXT_TAG + 12)) & 0xC000, 0u);
    // The flag has to be set before the feed, because the choice between the packet's two TEST
    // values is made as it is processed.
    VuMem(VU_MEM_FLAGS).x = VU_FLAG_PORTAL_FAR_SIDE;
    Feed(inst, c.BuildPerInstanceChanges(inst, 2));
    EXPECT_EQ(VU_Low64(VuMem(VU_MEM_CONTEXT_TAG + 12)) & 0xC000, 0xC000u);
}

TEST(ContextInfo, SendReservesTheBasicPacketInTheDisplayList)
{
    DList.Init(0x1000);
    CPS2ContextInfoManager c;
    c.SetNContexts(1);
    u8* start = DList.m_Cursor;
    c.SendBasicContextSwitchInfo(0);
    // One context takes 11 + 5 = 16 qwords including the tag, whose own count leaves itself out
    // and so is 15.
    EXPECT_EQ(DList.m_Cursor, start + 16 * 16);
    const _sceDmaTag* tag = reinterpret_cast<const _sceDmaTag*>(start);
    EXPECT_EQ(tag->id, DMA_TAG_CNT);
    EXPECT_EQ(tag->qwc, 15);
    DList.Kill();
}
