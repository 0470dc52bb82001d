// The particle renderer's packets in the display list, and what they draw
// when the chain runs through DMA into the particle program.
#include "ps2render/particles/ParticleRenderHelper.h"

#include "Vu1Harness.h"
#include "engine/EngineFixture.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "host/GsTestUtil.h"
#include "ps2render/vu1/VuParticleCode.h"
#include "support/ScopedGlobals.h"

#include <vector>

namespace
{
using Helper = CParticleRenderHelper;

// Runs the helper without an engine: the display list and the displacement packet's memory belong
// to the fixture. The tests read packets as quadwords: 0 is the DMA tag, 1 holds the VIF codes, 2
// the command, 4 to 7 the matrix, 9 the GIF tag called tag B. Records start at 10, and a quadword
// with the MSCAL that starts the program follows the last one.
class ParticleHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DList.Init(0x10000);
        m_Helper.m_pDisplacementPacket = m_Displacement;
        // -1 stands for no registered program; with it, activation leaves the list alone.
        m_Helper.m_MicroCode           = -1;
    }
    void TearDown() override { DList.Kill(); }

    // The packet at P: its quadwords.
    static const VuQword* At(const u8* p) { return reinterpret_cast<const VuQword*>(p); }
    // NUM of the UNPACK code, in quadwords. The field has eight bits, so a count of 256 would read
    // as 0.
    static u32            UnpackCount(const VuQword* packet) { return packet[1].w >> 16 & 0xFF; }
    static u32            Nloop(const VuQword& tag) { return tag.x & 0x7FFF; }
    // PRIM sits at bits 47 to 57 of a GIF tag, which is bit 15 of its second word.
    static u32            Prim(const VuQword& tag) { return tag.y >> 15 & 0x7FF; }
    // Adds N copies of one unit square. Only three corners are passed; the helper derives the
    // fourth as p0 + p2 - p1 = (0, 1, 1). The three numbers after the colour are v, u and the
    // cell's size, with v first.
    void                  Add(int n, color c = color(200, 100, 50, 255))
    {
        for (int i = 0; i < n; ++i)
        {
            vector3 p0(0, 0, 1), p1(1, 0, 1), p2(1, 1, 1);
            m_Helper.AddParticle(p0, p1, p2, c, 0.25f, 0.5f, 0.125f);
        }
    }

    Helper m_Helper;
    // Aligned because it is read as quadwords and copied into the DMA chain.
    alignas(16) u8 m_Displacement[Helper::DISPLACEMENT_BYTES];
    ScopedGlobal<int> m_SelfIllum{g_bSelfIllum, 0};
    ScopedGlobal<int> m_Untextured{g_bUntextured, 0};
};
} // namespace

TEST_F(ParticleHelperTest, AFullBatchClosesAndTheNextParticleStartsANewPacket)
{
    struct Case
    {
        Helper::RENDER_METHOD method;
        int                   perPacket, record;
        u32                   command, secondCount, tagBLoop, prim;
    };
    const Case cases[] = {
        {Helper::RENDER_METHOD_CLIPPED, 8, 18, PARTICLE_SLOW_PACKET_CLIPPED, 2, 48, 0x5B},
        {Helper::RENDER_METHOD_NORMAL, 37, 4, PARTICLE_NORMAL_PACKET, 1, 4, 0x5D},
        // Added as a normal particle, a displacement one is a five-quadword
        // record with no axes; tag B counts the grid's strip (none set up).
        {Helper::RENDER_METHOD_DISPLACEMENT, 30, 5, PARTICLE_DISPLACE_PACKET, 1, 0, 0x1C},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        DList.Init(0x10000);
        m_Helper.m_RenderMethod = c.method;
        u8* const start         = DList.m_Cursor;
        m_Helper.OpenParticleBuffer();
        // One particle more than fits, so the helper has to close the full packet and open another
        // in the middle of adding.
        Add(c.perPacket + 1);
        m_Helper.CloseParticleBuffer();

        const VuQword* first = At(start);
        // Eight header quadwords are unpacked ahead of the records: 8 x 18 + 8 = 152 for the
        // clipped batch. The DMA count is two more, 154, for the VIF codes before the data and the
        // MSCAL after it.
        const u32      n     = (u32)(c.record * c.perPacket + 8);
        EXPECT_EQ(UnpackCount(first), n); // 152 clipped, 156 normal
        EXPECT_EQ(first[1].z, VIF_Stcycl(1, 1));
        EXPECT_EQ(first[0].x & 0xFFFF, n + 2);
        EXPECT_EQ(first[0].x >> 24, (u32)DMA_TAG_CNT);
        EXPECT_EQ(first[2].x, c.command);
        // Clipped packets count triangles, two for each particle, so 8 particles give 16. The
        // other methods count particles.
        EXPECT_EQ(first[2].y, c.method == Helper::RENDER_METHOD_CLIPPED ? 16u : (u32)c.perPacket);
        EXPECT_EQ(first[2].z, 2u);
        EXPECT_EQ(first[3].x, (u32)PARTICLE_FINISHED);
        // For clipped particles tag B covers the whole batch, 8 x 6 = 48 vertices. For normal ones
        // it stays at one quad's 4, however many are in the packet.
        EXPECT_EQ(Nloop(first[9]), c.tagBLoop);
        EXPECT_EQ(Prim(first[9]), c.prim);
        EXPECT_EQ(first[n + 2].x, VIF_Mscal(0));

        const VuQword* second = first + n + 3;
        EXPECT_EQ(second[2].y, c.secondCount);
        EXPECT_EQ(UnpackCount(second), (u32)c.record + 8);
        // The second tag links back to the first.
        EXPECT_EQ((const _sceDmaTag*)reinterpret_cast<const _sceDmaTag*>(second)->link,
                  reinterpret_cast<const _sceDmaTag*>(first));
        // 10 quadwords up to the first record, the single record, and one for the MSCAL.
        EXPECT_EQ(DList.m_Cursor, reinterpret_cast<const u8*>(second + c.record + 11));
        EXPECT_EQ(m_Helper.m_pOpenBuffer, nullptr);
    }
}

TEST_F(ParticleHelperTest, EmptyBuffersAndUnchangedMethodsCostNothing)
{
    m_Helper.m_RenderMethod = Helper::RENDER_METHOD_NORMAL;
    u8* const start         = DList.m_Cursor;
    m_Helper.OpenParticleBuffer();
    // Opening claims the header's room at once, before it is known whether a particle will come.
    EXPECT_EQ(DList.m_Cursor, start + Helper::HEADER_BYTES);
    m_Helper.RenderMethod(Helper::RENDER_METHOD_NORMAL);
    EXPECT_EQ(m_Helper.m_pOpenBuffer, start);
    EXPECT_EQ(DList.m_Cursor, start + Helper::HEADER_BYTES);
    // A real change of method closes the empty buffer and opens one for the new method. As the
    // empty one hands its room back, the final close ends at the start again.
    m_Helper.RenderMethod(Helper::RENDER_METHOD_CLIPPED);
    m_Helper.CloseParticleBuffer();
    EXPECT_EQ(DList.m_Cursor, start);
    EXPECT_EQ(m_Helper.m_RenderMethod, Helper::RENDER_METHOD_CLIPPED);
    m_Helper.CloseParticleBuffer(); // closed already: nothing
    EXPECT_EQ(DList.m_Cursor, start);
}

TEST_F(ParticleHelperTest, RecordsCarryTheCornersCellAndColourOfTheirMethod)
{
    for (int selfIllum = 0; selfIllum < 2; ++selfIllum)
    {
        SCOPED_TRACE(selfIllum);
        g_bSelfIllum = selfIllum;
        DList.Init(0x10000);
        u8* const start         = DList.m_Cursor;
        m_Helper.m_RenderMethod = Helper::RENDER_METHOD_CLIPPED;
        m_Helper.OpenParticleBuffer();
        Add(1);
        // The switch closes the clipped packet and opens a normal one right behind it, so both
        // records can be read from one list.
        m_Helper.RenderMethod(Helper::RENDER_METHOD_NORMAL);
        Add(1);
        m_Helper.CloseParticleBuffer();

        // A clipped vertex takes three quadwords: texture coordinates, colour, position. Vertex 5
        // is therefore at 12 to 14, and its position is (0, 0) + (1, 1) - (1, 0) = (0, 1).
        const VuQword* clipped = At(start) + 10;
        // Vertex 5 is p3 = p0 + p2 - p1 at (u, v); vertex 1 p0 at (u, v + size).
        EXPECT_EQ(VU_Float(clipped[12].x), 0.5f);
        EXPECT_EQ(VU_Float(clipped[12].y), 0.25f);
        EXPECT_EQ(VU_Float(clipped[14].x), 0.0f);
        EXPECT_EQ(VU_Float(clipped[14].y), 1.0f);
        EXPECT_EQ(VU_Float(clipped[0].y), 0.375f);
        EXPECT_EQ(VU_Float(clipped[3].x), 0.625f);
        const VuQword full = selfIllum ? VuQword{128, 128, 128, 128} : VuQword{200, 100, 50, 255};
        EXPECT_EQ(std::memcmp(&clipped[1], &full, 16), 0);

        const VuQword* normal = clipped + 18 + 1 + 10; // MSCAL, the next header
        // Normal particles carry half the colour, rounded down, so 255 becomes 127.
        // Self-illumination replaces the colour with 128 in both methods, and that value is not
        // halved.
        const VuQword  half   = selfIllum ? VuQword{128, 128, 128, 128} : VuQword{100, 50, 25, 127};
        EXPECT_EQ(std::memcmp(&normal[0], &half, 16), 0);
        EXPECT_EQ(VU_Float(normal[1].w), 0.25f); // v
        EXPECT_EQ(VU_Float(normal[2].w), 0.5f);  // u
        EXPECT_EQ(VU_Float(normal[3].w), 0.125f);
        EXPECT_EQ(VU_Float(normal[2].x), 1.0f);
    }
}

TEST_F(ParticleHelperTest, ADisplacementRecordCarriesCornersAndAxesAndAlwaysTextures)
{
    g_bUntextured           = 1; // left by an untextured material of an earlier pass
    m_Helper.m_RenderMethod = Helper::RENDER_METHOD_DISPLACEMENT;
    u8* const start         = DList.m_Cursor;
    m_Helper.OpenParticleBuffer();
    m_Helper.AddDisplacementParticle(vector3(1, 2, 3), vector3(4, 5, 6), vector3(7, 8, 9), vector2(0.5f, 0.0f),
                                     vector2(0.0f, 0.25f));
    m_Helper.CloseParticleBuffer();

    const VuQword* q      = At(start);
    const VuQword  colour = {128, 128, 128, 128};
    EXPECT_EQ(UnpackCount(q), 5u + 8u);
    EXPECT_EQ(std::memcmp(&q[10], &colour, 16), 0);
    // The three corners get w = 1; the last quadword packs both axes, the first in x and y, the
    // second in z and w.
    const float want[4][4] = {{1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 9, 1}, {0.5f, 0.0f, 0.0f, 0.25f}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(VU_Float((&q[11 + r].x)[c]), want[r][c]) << r << c;
    EXPECT_EQ(Prim(q[9]), 0x1Cu); // the copied frame is looked up all the same
}

TEST_F(ParticleHelperTest, DisplacementPacketsAreSizedByTheirGrid)
{
    struct Case
    {
        int w, h, d, size, vertices;
    };
    // d is the grid's bytes, 8 for each pair, rounded up to a quadword: 3 x 3 takes 72, so 80. The
    // packet adds 96 around it. The strip has 2w(h - 1) - (h - 2) vertices: 20 x 8 - 7 = 153 for
    // 10 x 9.
    const Case cases[] = {{10, 9, 720, 816, 153}, {8, 8, 512, 608, 106}, {3, 3, 80, 176, 11}};
    float      pairs[2 * 10 * 9];
    for (int i = 0; i < 180; ++i)
        pairs[i] = (float)i;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        m_Helper.SetupVU1DisplacementInfo(c.w, c.h, pairs);
        EXPECT_EQ(m_Helper.m_DisplacementPacketSize, c.size);
        EXPECT_EQ(m_Helper.m_DisplacementVertexCount, c.vertices);
        const VuQword* q = At(m_Displacement);
        EXPECT_EQ(q[0].x & 0xFFFF, (u32)(c.d + 80) / 16);
        EXPECT_EQ(UnpackCount(q), (u32)c.d / 16 + 3);
        EXPECT_EQ(q[2].x, (u32)PARTICLE_DISPLACEMENT_SETUP);
        EXPECT_EQ(q[2].z, 2u);
        EXPECT_EQ(VU_Float(q[4].x), (float)c.w);
        // The step between rows, which needs at least two of them.
        EXPECT_EQ(VU_Float(q[4].w), 1.0f / (float)(c.h - 1));
        // Two pairs share a quadword, so z is the first number of the second pair.
        EXPECT_EQ(VU_Float(q[5].z), 2.0f);
        EXPECT_EQ(q[(c.d + 80) / 16].x, VIF_Mscal(0));
    }
    // A grid past the buffer's 296 pairs prepares nothing.
    m_Helper.SetupVU1DisplacementInfo(20, 20, pairs);
    // The product is 2^40, whose low 32 bits are all zero, so a size check on a plain int product
    // could let it through. The refusal must also come before any copying, as the array holds only
    // 180 floats.
    m_Helper.SetupVU1DisplacementInfo(1 << 20, 1 << 20, pairs);
    m_Helper.SetupVU1DisplacementInfo(1, 5, pairs);
    // Still the size of the 3 x 3 grid, the last one accepted.
    EXPECT_EQ(m_Helper.m_DisplacementPacketSize, 176);

    // Sent between two buffers: the packet, linked into the chain, and a fresh buffer.
    m_Helper.m_RenderMethod = Helper::RENDER_METHOD_DISPLACEMENT;
    u8* const start         = DList.m_Cursor;
    m_Helper.OpenParticleBuffer();
    // The open buffer is empty, so closing it gives its room back and the packet lands at the
    // start.
    m_Helper.SendVU1DisplacementInfo();
    // Bytes 4 to 15 are left out of the comparison because linking the copy into the chain may
    // change its tag.
    EXPECT_EQ(std::memcmp(start, m_Displacement, 4), 0);
    EXPECT_EQ(std::memcmp(start + 16, m_Displacement + 16, 160), 0);
    // The fresh buffer is already open, yet the last tag is still the displacement packet's: a
    // buffer joins the chain only when it is closed.
    EXPECT_EQ(DList.m_LastTag, reinterpret_cast<_sceDmaTag*>(start));
    EXPECT_EQ(m_Helper.m_pOpenBuffer, start + 176);

    // 296 pairs fill the buffer to its last byte; 297 do not fit.
    std::vector<float> many(2 * 297, 0.5f);
    m_Helper.SetupVU1DisplacementInfo(37, 8, many.data());
    EXPECT_EQ(m_Helper.m_DisplacementPacketSize, (int)Helper::DISPLACEMENT_BYTES);
    EXPECT_EQ(At(m_Displacement)[(Helper::DISPLACEMENT_BYTES - 16) / 16].x, VIF_Mscal(0));
    // 297 pairs take 2376 bytes, rounded up to 2384, one quadword more than 296 pairs need. The
    // refusal leaves the earlier packet and its vertex count in place.
    m_Helper.SetupVU1DisplacementInfo(27, 11, many.data());
    EXPECT_EQ(m_Helper.m_DisplacementVertexCount, 37 * 14 - 6); // still the 37 x 8 grid's
}

TEST_F(ParticleHelperTest, ActivationWithoutAProgramSendsNothing)
{
    u8* const start = DList.m_Cursor;
    m_Helper.ActivateParticleMicroCode();
    EXPECT_EQ(DList.m_Cursor, start);
}

// The display list's chain through DMA: the program uploaded and activated,
// then two packets of 38 particles, each quad where the matrix puts it.
TEST_F(ParticleHelperTest, TheChainDrawsEveryParticleThroughTheProgram)
{
    HOST_DmaResetAll();
    gst::SetupDraw();
    VU1_ResetParticleCodeStats();
    ScopedGlobal<s32> noneActive(s_MCodeActive, -1);
    // Must come before activation, which sends nothing while the program's number is -1.
    m_Helper.RegisterParticleMicroCode();
    ASSERT_GE(m_Helper.m_MicroCode, 0);
    g_bUntextured = 1;

    u8* const start = DList.m_Cursor;
    m_Helper.ActivateParticleMicroCode();
    m_Helper.m_RenderMethod = Helper::RENDER_METHOD_NORMAL;
    u8* const packet        = DList.m_Cursor;
    m_Helper.OpenParticleBuffer();
    // 38 is one more than a normal packet holds, so the program has to run twice.
    for (int i = 0; i < 38; ++i)
    {
        // 1 x 1 squares on a grid of 8-pixel cells: pixel = 4 world + 8.
        const float x = (float)(i % 7) * 2.0f - 1.0f, y = (float)(i / 7) * 2.0f - 1.5f;
        vector3     p0(x, y, 1), p1(x + 1, y, 1), p2(x + 1, y + 1, 1);
        // The red value is halved on its way into the record, so particle i draws i + 1. Each
        // square has its own value and none is 0, so a missing or misplaced one shows.
        color       c((u8)(2 * i + 2), 0, 0, 255);
        m_Helper.AddParticle(p0, p1, p2, c, 0, 0, 1);
    }
    m_Helper.CloseParticleBuffer();
    // The world-to-screen matrix of both packets, as a view would give it.
    const float screen[16] = {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 8, 8, 10, 1};
    VuQword*    first      = reinterpret_cast<VuQword*>(packet);
    // The second packet starts 37 records of four quadwords plus 11 later. Both matrices are
    // filled in by hand, since this test sends no transform information, and that must happen
    // before the DMA starts.
    for (VuQword* q : {first, first + 37 * 4 + 11})
        for (int r = 0; r < 4; ++r)
            q[4 + r] = VU_Qword(screen[4 * r], screen[4 * r + 1], screen[4 * r + 2], screen[4 * r + 3]);
    DList.AddTag(DMA_TAG_END, 0, nullptr);
    sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), start);

    EXPECT_EQ(VU1_ParticleCodeStats().runs, 2u);
    EXPECT_EQ(VU1_ParticleCodeStats().badCommands, 0u);
    EXPECT_EQ(VU1_ParticleCodeStats().quads, 38u);
    for (u32 i = 0; i < 38; ++i)
    {
        // The middle of the 4 x 4 pixel square: particle 0 spans 4 to 8 across and 2 to 6 down,
        // and is sampled at (6, 4).
        const unsigned x = (i % 7) * 8 + 6, y = (i / 7) * 8 + 4;
        EXPECT_EQ(gst::Px(x, y) & 0xFF, i + 1) << "particle " << i;
    }
    HOST_DmaResetAll();
}

// The transform information through the transform manager's packet, in an
// engine whose view gives the matrices: the particle program keeps
// world-to-clip and clip-to-screen, and the GS gets its clamps.
class ParticleHelperEngine : public ActiveEngine
{
};

TEST_F(ParticleHelperEngine, TransformInformationReachesTheProgramAndTheGs)
{
    ScopedGlobal<s32> noneActive(s_MCodeActive, -1);
    // A mesh renderer's frustum block, left on.
    ScopedGlobal<u8> frustumOn(g_TransInfo.m_sendFrustum, 1);
    Helper           helper;
    helper.RegisterParticleMicroCode();
    u8* const start = DList.m_Cursor;
    // The program goes into the chain first, because it is what receives the transform packet
    // behind it.
    helper.ActivateParticleMicroCode();
    helper.SendTransInfo();
    VU1_ResetParticleCodeStats();
    HOST_GsTraceStart();
    SendFrom(start);
    HOST_GsTraceStop();

    EXPECT_EQ(VU1_ParticleCodeStats().runs, 1u);
    EXPECT_EQ(VU1_ParticleCodeStats().badCommands, 0u);
    matrix4 w2c, c2s;
    ENG_GetW2C(w2c);
    ENG_GetC2S(c2s);
    // Guards the comparison below: matrices of zeros would match memory that was never written.
    ASSERT_NE(w2c.m[0][0], 0.0f);
    ASSERT_NE(c2s.m[3][0], 0.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_FLOAT_EQ(VuF(PART_MEM_MATRIX_ONE + r, c), w2c.m[r][c]) << r << c;
            EXPECT_FLOAT_EQ(VuF(PART_MEM_MATRIX_TWO + r, c), c2s.m[r][c]) << r << c;
        }
    // The leftover frustum flag has to be off again after sending.
    EXPECT_EQ(g_TransInfo.m_sendFrustum, 0);
    int clamps = 0;
    for (const HostGsTraceEntry& e : HOST_GsTrace())
        clamps += (e.addr == GS_CLAMP_1 || e.addr == GS_CLAMP_2) && e.data == 5;
    EXPECT_EQ(clamps, 2);
}
