// Transform-information packets: their layout, the prebuilt flag packets and
// what the microcode keeps of them once they have run.
#include "Vu1Harness.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "support/ScopedGlobals.h"

namespace
{
// Checks transform packets at three depths: the constant tables they are built from, the words and
// sizes the builders return, and the VU memory left after the microcode has run them. Tests set
// fields and send flags on a manager of their own, build a packet, then Feed it and read the
// resident blocks back. VU memory carries over from one Feed to the next within a test, so the
// order of feeds matters. Matrices are plain uniform scales with an optional x translation in row
// 3, which keeps each expected product a single multiplication.
matrix4 Scale(float s, float tx = 0)
{
    matrix4 m;
    m.Identity();
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    m.m[3][0]                         = tx;
    return m;
}

// A manager with its own state, so that tests do not share g_TransInfo.
struct Manager : CPS2TransInfoManager
{
    Manager() { Setup(); }
};

// An UNPACK word keeps its row count in bits 16 to 23 and its address in bits 0 to 9: 0x6C04C00A
// is 4 rows to address 10.
u32 Count(const VuQword& header) { return (header.w >> 16) & 0xFF; }
u32 Address(const VuQword& header) { return header.w & 0x3FF; }
} // namespace

TEST(TransformInfo, WireTablesNameTheBlocksAndCommands)
{
    // Pairs of row count and address. The blocks abut: 10 + 8 = 18, 18 + 7 = 25, and so on up to
    // 52. Rows 2 and 3, like 11 and 12, are a short and a long form of a block at one address.
    const u32 headers[14][2] = {{0, 0},  {1, 9},  {4, 10}, {8, 10}, {7, 18}, {4, 25}, {3, 29},
                                {3, 32}, {3, 35}, {6, 38}, {0, 0},  {4, 44}, {8, 44}, {7, 52}};
    for (int i = 0; i < 14; ++i)
    {
        // 0x14 is the VIF's MSCAL code, so this row has no UNPACK fields and its {0, 0} above is
        // not read.
        if (i == 10)
        {
            EXPECT_EQ(kVifCommands[i].x, 0x14000000u) << "row 10 starts the program";
            continue;
        }
        EXPECT_EQ(kVifCommands[i].z, 0x01000101u) << i;
        EXPECT_EQ(kVifCommands[i].w & 0xFF00C000u, 0x6C00C000u) << i << ": UNPACK V4-32, FLG and USN";
        EXPECT_EQ(Count(kVifCommands[i]), headers[i][0]) << i;
        EXPECT_EQ(Address(kVifCommands[i]), headers[i][1]) << i;
    }
    // The index works as four bits: 1 removes 0x1, 2 adds 0x20, 4 removes 0x800 and 8 adds 0x1000.
    // Index 6 therefore gives 0x21.
    const u32 args[16] = {0x801,  0x800,  0x821,  0x820,  0x1,    0x0,    0x21,   0x20,
                          0x1801, 0x1800, 0x1821, 0x1820, 0x1001, 0x1000, 0x1021, 0x1020};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(kCmdArray[20 + i].z, args[i]) << i;
    EXPECT_EQ(kCmdArray[36].x, (u32)COMMAND_SET_FRUSTUM_INFO);
    EXPECT_EQ(kCmdArray[36].y, 52u);
}

TEST(TransformInfo, PrebuiltFlagPacketsSetTheirFlagsThroughTheMicrocode)
{
    Manager m;
    struct Case
    {
        // The slot does not follow the flag bits: portal off moves slot 3 to 11 while the flags
        // drop from 0x1821 to 0x821, and all four off is slot 12, not 0.
        int clip, shadow, pointLight, portal, index;
        u32 flags;
    } cases[] = {{1, 1, 1, 1, 3, 0x1821}, {1, 1, 1, 0, 11, 0x821}, {0, 0, 0, 0, 12, 0}, {1, 0, 0, 1, 6, 0x1001}};
    for (const Case& c : cases)
    {
        _sceDmaTag* tag = m.GetSetClipAndShadowPacket(c.clip, c.shadow, c.pointLight, c.portal);
        ASSERT_EQ(tag, m.m_clipShadowPackets[c.index]);
        EXPECT_EQ(tag->id, DMA_TAG_RET);
        EXPECT_EQ(tag->qwc, 3);
        // The three qwords start right after the tag; the first is the unpack header, so the
        // command is q[1].
        const VuQword* q = reinterpret_cast<const VuQword*>(tag + 1);
        EXPECT_EQ(q[1].x, (u32)COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH);
        EXPECT_EQ(q[1].z, c.flags) << c.index;
    }
    EXPECT_EQ(reinterpret_cast<const VuQword*>(m.GetSetCollectingShadowsPacket(1) + 1)[1].x,
              (u32)COMMAND_SET_COLLECTINGSHADOWS_TRUE_AND_FINISH);
    EXPECT_EQ(reinterpret_cast<const VuQword*>(m.GetSetCollectingShadowsPacket(0) + 1)[1].x,
              (u32)COMMAND_SET_COLLECTINGSHADOWS_FALSE_AND_FINISH);
    // Setup twice keeps the packets.
    _sceDmaTag* first = m.m_clipShadowPackets[0];
    m.Setup();
    EXPECT_EQ(m.m_clipShadowPackets[0], first);
}

class TransformInfoVu : public Vu1Test
{
};

TEST_F(TransformInfoVu, FlagPacketsRunAndSetTheFlags)
{
    Manager m;
    // Bits already set must survive: 0x42 | 0x1821 = 0x1863.
    VuMem(VU_MEM_FLAGS).x = 0x42;
    Feed(m.GetSetClipAndShadowPacket(1, 1, 1, 1) + 1, 48);
    EXPECT_EQ(VuMem(VU_MEM_FLAGS).x, 0x1863u);
    Feed(m.GetSetCollectingShadowsPacket(1) + 1, 48);
    EXPECT_EQ(VuMem(VU_MEM_FLAGS).x, 0x1063u);
    m.m_runtimeFlags = 0x104;
    u8 buf[80];
    EXPECT_EQ(m.BuildRenderFlagsData(buf), 80);
    Feed(buf, 80);
    // The render flags replace only some bits: 0x1063 loses 0x2 and gains 0x104, giving 0x1165,
    // while the bits from the flag packets stay.
    EXPECT_EQ(VuMem(VU_MEM_FLAGS).x, 0x1061u | 0x104u);
    m.m_uvTrans[0] = vector4(0.5f, 0.25f, 0, 0);
    u8 uv[128];
    EXPECT_EQ(m.BuildUVTransInfoData(uv), 128);
    Feed(uv, 128);
    EXPECT_EQ(VuF(VU_MEM_UVTRANS, 1), 0.25f);
}

TEST_F(TransformInfoVu, FullPacketLeavesTheProductsAndBlocksResident)
{
    Manager m;
    // With the first clip matrix this gives 2 * 3 = 6 on the diagonal and 5 * 3 = 15 in the
    // translation. The second clip matrix arrives unmultiplied, as 7.
    m.m_localToWorld = Scale(2.0f, 5.0f);
    m.SetClipInfo(Scale(3.0f), Scale(7.0f));
    m.m_runtimeFlags         = 0x6;
    m.m_sendClipMatrices     = 1;
    m.m_sendLighting         = 1;
    m.m_sendShadow           = 1;
    m.m_sendUVSpecular       = 1;
    // The 99s would show up in VU memory if the unused fourth light were sent; the fifth entry is
    // the specular vector.
    const vector4 lights[5]  = {vector4(1, 2, 3, 0), vector4(4, 5, 6, 0), vector4(7, 8, 9, 0), vector4(99, 99, 99, 99),
                                vector4(0.1f, 0.2f, 0.3f, 0)};
    const vector4 colours[4] = {vector4(10, 0, 0, 0), vector4(0, 20, 0, 0), vector4(0, 0, 30, 0), vector4(5, 5, 5, 0)};
    m.SetLightInfo(lights, colours);
    PS2ShadowInfo s;
    s.m_shadowMatrix.Identity();
    s.m_shadowTexScaleU  = 0.25f;
    s.m_shadowTexScaleV  = 0.75f;
    s.m_shadowLightDir   = vector3(0, -1, 0);
    s.m_shadowDepthFar   = 100.0f;
    s.m_shadowDepthScale = 2.0f;
    m.SetShadow(4, s);
    m.m_worldToLocal = Scale(0.5f);
    m.SetLevelAmbientMultiplier(vector3(0.5f, 0.6f, 0.7f));

    alignas(16) u8 buf[CPS2TransInfoManager::FULL_PACKET_MAX_BYTES];
    int            size = m.BuildTransInfo(buf);
    // Header, 7 commands, flags (2), clip matrices (9), lighting (8), UV specular (4), shadow (7), MSCAL.
    EXPECT_EQ(size, (1 + 7 + 2 + 9 + 8 + 4 + 7 + 1) * 16);
    Feed(buf, size);
    EXPECT_EQ(VuMem(VU_MEM_FLAGS).x, 0x6u);
    EXPECT_EQ(VuF(VU_MEM_MATRIX_ONE, 0), 6.0f) << "local-to-world times world-to-clip";
    EXPECT_EQ(VuF(VU_MEM_MATRIX_ONE + 3, 0), 15.0f);
    EXPECT_EQ(VuF(VU_MEM_MATRIX_TWO, 0), 7.0f);
    EXPECT_EQ(VuF(VU_MEM_LIGHTING + 2, 2), 9.0f) << "lights[3] is skipped";
    EXPECT_EQ(VuF(VU_MEM_LIGHTING + 6, 0), 5.0f);
    EXPECT_EQ(VuF(VU_MEM_UV_SPECULAR + 1, 0), 0.2f) << "the specular vector in the rows' x";
    EXPECT_EQ(VuF(VU_MEM_SHADOW_INFO, 0), 2.0f);
    // The fourth column of the shadow matrix rows carries scalars: U scale, 0.5, depth scale, and
    // far depth less 64.
    EXPECT_EQ(VuF(VU_MEM_SHADOW_INFO, 3), 0.25f);
    EXPECT_EQ(VuF(VU_MEM_SHADOW_INFO + 1, 3), 0.5f) << "the full packet sends 0.5, not the V scale";
    EXPECT_EQ(VuF(VU_MEM_SHADOW_INFO + 2, 3), 2.0f);
    EXPECT_EQ(VuF(VU_MEM_SHADOW_INFO + 3, 3), 100.0f - 64.0f);
    EXPECT_EQ(VuF(VU_MEM_SHADOW_INFO + 4, 1), 0.6f);
    // World-to-local scales by 0.5 and the result is not normalised again, so -1 arrives as -0.5.
    EXPECT_EQ(VuF(VU_MEM_SHADOW_INFO + 5, 1), -0.5f) << "the light direction in object space";
    EXPECT_EQ(VuMem(VU_MEM_SHADOW_INFO + 5).w, 0xBEBEBEBEu);

    // The per-instance packet carries the collecting-shadow matrices and the V scale.
    m.SetShadow(3, s);
    EXPECT_EQ(m.m_shadowZOffset, 100.0f);
    EXPECT_EQ(m.m_shadowZScale, -2.0f);
    // This relies on SetShadow(3) having run first; the ordinary world-to-clip matrix keeps its 3.
    m.SetClipInfo(Scale(4.0f), Scale(8.0f)); // into the shadow slots in mode 3
    EXPECT_EQ(m.m_worldToClip.m[0][0], 3.0f);
    m.m_sendLighting      = 0;
    m.m_sendUVSpecular    = 0;
    // The packet holds both matrix sets and the microcode picks by this resident flag, so it must
    // be set before the Feed: 2 * 4 = 8.
    VuMem(VU_MEM_FLAGS).x = VU_FLAG_COLLECTING_SHADOW;
    alignas(16) u8 inst[CPS2TransInfoManager::PER_INSTANCE_MAX_BYTES];
    size = m.BuildPerInstanceTransInfo(inst);
    EXPECT_EQ(size, (1 + 6 + 9 + 9 + 7 + 1) * 16);
    Feed(inst, size);
    EXPECT_EQ(VuF(VU_MEM_MATRIX_ONE, 0), 8.0f) << "while collecting, the shadow's clip matrices win";
    EXPECT_EQ(VuF(VU_MEM_SHADOW_INFO + 1, 3), 0.75f);
}

// Commands and data share one unpack area. The wire table puts the flags at 9 and the matrices at
// 10, which matches the limits: nine commands fill 0 to 8, ten fill 0 to 9. A longer list would
// overwrite its data, so the builders return 0 and count the refusal.
TEST(TransformInfo, CommandListsThatWouldReachTheirDataAreRefused)
{
    Manager        m;
    alignas(16) u8 buf[CPS2TransInfoManager::PER_INSTANCE_MAX_BYTES + 64];
    EXPECT_EQ(m.BuildPerInstanceTransInfo(buf), 48) << "no send flag: header, end, MSCAL";
    m.m_sendMatrixOne = m.m_sendClipMatrices = m.m_sendLighting = m.m_sendUVTrans = m.m_sendEnvMap = 1;
    m.m_sendPostConstants = m.m_sendShadow = m.m_sendFrustum = m.m_sendUVSpecular = 1;
    EXPECT_EQ(m.BuildTransInfo(buf), 0);
    EXPECT_EQ(m.BuildPerInstanceTransInfo(buf), 0);
    EXPECT_EQ(m.m_refusedPackets, 2u);
    // Nine commands in the full list, ten in the per-instance one, still fit.
    m.m_sendMatrixOne = m.m_sendUVTrans = m.m_sendEnvMap = 0;
    m.m_sendPostConstants                                = 0;
    EXPECT_GT(m.BuildTransInfo(buf), 0);
    // The per-instance packet sends no flags row, which leaves it room for one command more.
    m.m_sendPostConstants = 1;
    EXPECT_GT(m.BuildPerInstanceTransInfo(buf), 0);
}

TEST_F(TransformInfoVu, SendAndActivateAppendToTheDisplayList)
{
    DList.Init(0x4000);
    Manager m;
    u8*     start        = DList.m_Cursor;
    m.m_sendClipMatrices = m.m_sendLighting = m.m_sendUVTrans = m.m_sendEnvMap = 1;
    m.m_sendPostConstants = m.m_sendShadow = m.m_sendFrustum = m.m_sendUVSpecular = 1;
    EXPECT_EQ(m.SendTransInfo(), 0);
    EXPECT_EQ(DList.m_Cursor, start) << "a refused packet gives its room back";
    m.m_sendEnvMap = m.m_sendPostConstants = m.m_sendUVSpecular = 0;
    int size                                                    = m.SendTransInfo();
    ASSERT_GT(size, 0);
    EXPECT_EQ(DList.m_Cursor, start + 16 + size);
    _sceDmaTag* tag = reinterpret_cast<_sceDmaTag*>(start);
    EXPECT_EQ(tag->qwc * 16, size);
    EXPECT_EQ(tag->id, DMA_TAG_CNT);
    EXPECT_EQ(DList.m_LastTag, tag);

    u8* before = DList.m_Cursor;
    m.ActivateMicroCode(-1);
    EXPECT_EQ(DList.m_Cursor, before);
    // With no program marked resident, the call has to append the upload whatever ran earlier.
    ScopedGlobal<s32> noneResident(s_MCodeActive, -1);
    m.ActivateMicroCode(m_Index);
    // The program's REF tag, then the boot packet behind its CNT tag of 13 qwords.
    tag = reinterpret_cast<_sceDmaTag*>(before);
    // A REF tag points at the program where it lies, so the list grows only by two tags and 13
    // qwords, 15 in all.
    EXPECT_EQ(tag->id, DMA_TAG_REF);
    EXPECT_EQ(tag[1].id, DMA_TAG_CNT);
    EXPECT_EQ(tag[1].qwc, 13);
    EXPECT_EQ(DList.m_Cursor, before + 16 * 15);
    DList.Kill();
}
