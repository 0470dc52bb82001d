// The VU1 particle program on the host VU1: what its packets draw on the GS
// model's pixels, and what it refuses.
#include "ps2render/vu1/VuParticleCode.h"

#include "Vu1Harness.h"
#include "host/GifRecorder.h"
#include "host/GsTestUtil.h"

#include <cmath>
#include <cstring>

namespace
{
// World to screen: pixel = 4 world + 8, w = 1.
const float kScreen[16] = {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 8, 8, 10, 1};
const u32   kFlat       = gst::kPrimTriFan | gst::kIip; // untextured, unblended
const u32   kListFlat   = gst::kPrimTri | gst::kIip;
const u32   kStripFlat  = gst::kPrimTriStrip | gst::kIip;

class VuParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_DmaResetAll();
        gst::SetupDraw();
        VU1_ResetParticleCodeStats();
        VU1_RegisterParticleProgram();
        Feed(VU1_particle_code(), VU_PARTICLE_CODE_BYTES);
        Feed({VuQword{0, VIF_Stcycl(1, 1), VIF_Base(PART_MEM_INPUT), VIF_Offset(PART_MEM_INPUT_HALF)}});
    }
    void TearDown() override { HOST_DmaResetAll(); }

    // One particle packet: command, count, the matrix, tags A and B, records.
    static void Packet(u32 command, u32 count, const float m[16], VuQword tagA, VuQword tagB,
                       const std::vector<VuQword>& records)
    {
        std::vector<VuQword> b = {VU_Command(command, count, 2), VU_Command(PARTICLE_FINISHED)};
        for (int r = 0; r < 4; ++r)
            b.push_back(VU_Qword(m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]));
        b.push_back(tagA);
        b.push_back(tagB);
        b.insert(b.end(), records.begin(), records.end());
        RunVu(b);
    }
    // A normal record of an axis-aligned square from (x, y) of side s.
    static void Square(std::vector<VuQword>& r, float x, float y, float s, VuQword colour, float u = 0, float v = 0,
                       float size = 1)
    {
        r.push_back(colour);
        r.push_back(VU_Qword(x, y, 1.0f, v));
        r.push_back(VU_Qword(x + s, y, 1.0f, u));
        r.push_back(VU_Qword(x + s, y + s, 1.0f, size));
    }
    static void Normal(u32 count, const std::vector<VuQword>& records, u32 prim = kFlat)
    {
        Packet(PARTICLE_NORMAL_PACKET, count, kScreen, VU_GifTag(0, false, true, prim, 0, 3, 0x512),
               VU_GifTag(4, true, true, prim, 0, 3, 0x512), records);
    }
    // Matrices one (world to clip) and two (clip to screen), as the transform packet sends them.
    static void ClipMatrices(const float one[16], const float two[16])
    {
        std::vector<VuQword> b = {
            VU_Command(PARTICLE_SET_RUNTIME_FLAGS, 4), VU_Command(PARTICLE_SET_TRANS_MATRIX_ONE, 5),
            VU_Command(PARTICLE_SET_TRANS_MATRIX_TWO, 9), VU_Command(PARTICLE_FINISHED), VU_Qword(0u)};
        for (int r = 0; r < 4; ++r)
            b.push_back(VU_Qword(one[4 * r], one[4 * r + 1], one[4 * r + 2], one[4 * r + 3]));
        for (int r = 0; r < 4; ++r)
            b.push_back(VU_Qword(two[4 * r], two[4 * r + 1], two[4 * r + 2], two[4 * r + 3]));
        RunVu(b);
    }
    // Sets up a W x H grid of zero pairs but for the points given as
    // {index, du, dv}.
    struct GridPair
    {
        u32   point;
        float du, dv;
    };
    static void Grid(u32 w, u32 h, const std::vector<GridPair>& moved)
    {
        std::vector<float> pairs(2 * w * h + 2, 0.0f);
        for (const GridPair& g : moved)
        {
            pairs[2 * g.point]     = g.du;
            pairs[2 * g.point + 1] = g.dv;
        }
        std::vector<VuQword> b = {VU_Command(PARTICLE_DISPLACEMENT_SETUP, 0, 2), VU_Command(PARTICLE_FINISHED),
                                  VU_Qword((float)w, (float)h, 1.0f / (float)(w - 1), 1.0f / (float)(h - 1))};
        for (u32 i = 0; i < w * h; i += 2)
            b.push_back(VU_Qword(pairs[2 * i], pairs[2 * i + 1], pairs[2 * i + 2], pairs[2 * i + 3]));
        RunVu(b);
    }
    // A displacement record of the square from (x, y) of side s, with axes
    // X = (xx, xy) and Y = (yx, yy).
    static void Displaced(std::vector<VuQword>& r, float x, float y, float s, float xx, float xy, float yx, float yy)
    {
        r.push_back(VuQword{128, 128, 128, 128});
        r.push_back(VU_Qword(x, y, 1.0f, 1.0f));
        r.push_back(VU_Qword(x + s, y, 1.0f, 1.0f));
        r.push_back(VU_Qword(x + s, y + s, 1.0f, 1.0f));
        r.push_back(VU_Qword(xx, xy, yx, yy));
    }
    // A displacement packet whose tag B counts NLOOP vertices of PRIM.
    static void Displace(u32 count, const std::vector<VuQword>& records, u32 nloop, u32 prim)
    {
        Packet(PARTICLE_DISPLACE_PACKET, count, kScreen,
               VU_GifTag(0, false, true, gst::kPrimTriStrip | gst::kIip | gst::kAbe, 0, 3, 0x512),
               VU_GifTag(nloop, true, true, prim, 0, 3, 0x6512), records);
    }
    static void Triangle(std::vector<VuQword>& r, const float p[3][3], VuQword colour)
    {
        for (int i = 0; i < 3; ++i)
        {
            r.push_back(VU_Qword(0.0f, 0.0f, 1.0f, 1.0f));
            r.push_back(colour);
            r.push_back(VU_Qword(p[i][0], p[i][1], p[i][2], 1.0f));
        }
    }
};
} // namespace

TEST_F(VuParticleTest, NormalQuadsLandWhereTheMatrixPutsThemWithTheFourthCornerCompleted)
{
    std::vector<VuQword> r;
    Square(r, 0, 0, 2, VuQword{100, 0, 0, 127}); // pixels 8-16
    Square(r, 8, 8, 2, VuQword{0, 90, 0, 127});  // pixels 40-48
    // A parallelogram leaning right: p3 = p0 + p2 - p1 is (1, 12), so the
    // top-left corner region is covered and the bottom-right one is not.
    r.push_back(VuQword{0, 0, 80, 127});
    r.push_back(VU_Qword(0.0f, 10.0f, 1.0f, 0.0f));
    r.push_back(VU_Qword(3.0f, 10.0f, 1.0f, 0.0f));
    r.push_back(VU_Qword(4.0f, 12.0f, 1.0f, 1.0f));
    Normal(3, r);

    EXPECT_EQ(gst::Px(12, 12), 0x7F000064u);
    EXPECT_EQ(gst::Px(44, 44), 0x7F005A00u);
    EXPECT_EQ(gst::Px(18, 12), 0u);
    EXPECT_EQ(gst::Px(12, 18), 0u);
    EXPECT_EQ(gst::Px(13, 54), 0x7F500000u); // near p3 = (12, 56)
    EXPECT_EQ(gst::Px(22, 49), 0u);          // under p2's side, right of p1
    EXPECT_EQ(VU1_ParticleCodeStats().quads, 3u);
    EXPECT_EQ(VU1_ParticleCodeStats().kicks, 1u);
}

TEST_F(VuParticleTest, AFullBatchIsKickedInSeveralPacketsAndEveryQuadIsDrawn)
{
    std::vector<VuQword> r;
    for (u32 i = 0; i < 37; ++i)
        Square(r, (float)(i % 7) * 2.0f - 1.0f, (float)(i / 7) * 2.0f - 1.5f, 1.0f, VuQword{i + 1, 0, 0, 127});
    Normal(37, r);

    for (u32 i = 0; i < 37; ++i)
    {
        const unsigned x = (i % 7) * 8 + 6, y = (i / 7) * 8 + 4;
        EXPECT_EQ(gst::Px(x, y) & 0xFF, i + 1) << "particle " << i;
    }
    EXPECT_EQ(VU1_ParticleCodeStats().quads, 37u);
    EXPECT_EQ(VU1_ParticleCodeStats().kicks, 4u); // eleven quads a kick
}

TEST_F(VuParticleTest, TheTextureCellIsLaidUprightWithItsLowVAtTheThirdCorner)
{
    // 2 x 2 texels: (0,0) red, (1,0) green, (0,1) blue, (1,1) white.
    const unsigned texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    gst::Upload(64, 1, GS_PSMCT32, 0, 0, 2, 2, texels, sizeof(texels));
    gst::Reg(GS_TEX0_1, gst::Tex0(64, 1, GS_PSMCT32, 1, 1, 1, 1)); // decal
    gst::Reg(GS_TEX1_1, 0);
    gst::Reg(GS_CLAMP_1, 0);
    std::vector<VuQword> r;
    Square(r, 0, 0, 12, VuQword{64, 64, 64, 64}); // pixels 8-56, the whole texture
    Normal(1, r, kFlat | gst::kTme);

    EXPECT_EQ(gst::Px(12, 12), 0xFFFF0000u); // p0: (u, v + size)
    EXPECT_EQ(gst::Px(52, 12), 0xFFFFFFFFu); // p1: (u + size, v + size)
    EXPECT_EQ(gst::Px(52, 52), 0xFF00FF00u); // p2: (u + size, v)
    EXPECT_EQ(gst::Px(12, 52), 0xFF0000FFu); // p3: (u, v)
}

TEST_F(VuParticleTest, NormalQuadsBehindTheEyeOrOffTheGsRangeAreDroppedWhole)
{
    const float          behind[16] = {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, -1, 8, 8, 10, 1}; // w = 1 - z
    std::vector<VuQword> r;
    Square(r, 0, 0, 2, VuQword{100, 0, 0, 127}); // z = 1: w = 0
    Packet(PARTICLE_NORMAL_PACKET, 1, behind, VU_GifTag(0, false, true, kFlat, 0, 3, 0x512),
           VU_GifTag(4, true, true, kFlat, 0, 3, 0x512), r);
    r.clear();
    Square(r, -3000, 0, 2, VuQword{100, 0, 0, 127}); // x far left of the GS range
    Normal(1, r);

    EXPECT_EQ(gst::CountPx(0), 64 * 64);
    EXPECT_EQ(VU1_ParticleCodeStats().culled, 2u);
    EXPECT_EQ(VU1_ParticleCodeStats().kicks, 0u);
}

TEST_F(VuParticleTest, ClippedTrianglesAreCutAtTheNearPlaneAndTheirColoursHalved)
{
    const float one[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float two[16] = {30, 0, 0, 0, 0, 30, 0, 0, 0, 0, 100, 0, 32, 32, 200, 1};
    ClipMatrices(one, two);
    const float inside[3][3]  = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}};
    const float across[3][3]  = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, -3}};
    const float outside[3][3] = {{2, 2, 0}, {3, 2, 0}, {2, 3, 0}};
    const float id[16]        = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const auto  tags          = [](u32 tris)
    {
        return std::pair{VU_GifTag(0, true, true, gst::kPrimTriFan | gst::kIip, 0, 3, 0x512),
                         VU_GifTag(3 * tris, true, true, kListFlat, 0, 3, 0x512)};
    };

    std::vector<VuQword> r;
    Triangle(r, inside, VuQword{200, 0, 0, 254});
    Triangle(r, outside, VuQword{200, 0, 0, 254});
    auto t = tags(2);
    Packet(PARTICLE_SLOW_PACKET_CLIPPED, 2, id, t.first, t.second, r);
    EXPECT_EQ(gst::Px(32, 22), 0x7F000064u);
    EXPECT_EQ(gst::Px(32, 35), 0x7F000064u);
    EXPECT_EQ(VU1_ParticleCodeStats().triangles, 1u);

    gst::SetupDraw();
    r.clear();
    Triangle(r, across, VuQword{200, 0, 0, 254});
    t = tags(1);
    Packet(PARTICLE_SLOW_PACKET_CLIPPED, 1, id, t.first, t.second, r);
    // Cut where the edges to the far vertex meet z = -w: y = 32 + 30 (-1/6) = 27.
    EXPECT_NE(gst::Px(32, 22), 0u);
    EXPECT_EQ(gst::Px(32, 30), 0u);
    EXPECT_EQ(gst::Px(32, 40), 0u);
}

TEST_F(VuParticleTest, TheDisplacementStripCoversItsQuadAndMovesEachLookupByItsPair)
{
    // A 3 x 3 grid whose centre point's pair is (0.5, 0.25); the record's
    // axes are X = (0.1, 0.02), Y = (0.03, 0.2).
    Grid(3, 3, {{4, 0.5f, 0.25f}});
    std::vector<VuQword> r;
    Displaced(r, 0, 0, 12, 0.1f, 0.02f, 0.03f, 0.2f); // pixels 8-56
    Displace(1, r, 11, kStripFlat);

    EXPECT_EQ(gst::CountPx(0x80808080u), 48 * 48); // the quad, whole, and nothing else
    EXPECT_EQ(gst::Px(8, 8), 0x80808080u);
    EXPECT_EQ(gst::Px(55, 55), 0x80808080u);
    EXPECT_EQ(VU1_ParticleCodeStats().displaceVertices, 11u);
    EXPECT_EQ(VU1_ParticleCodeStats().movedLookups, 2u); // the centre, twice
    EXPECT_EQ(VU1_ParticleCodeStats().kicks, 1u);

    // The lookups: each point's place on the screen as a fraction of the
    // copied frame, the centre's (32, 32) moved by 0.5 X + 0.25 Y. Grid row 0
    // lies along the quad's top edge (p3-p2, pixel row 56).
    gst::SetupDraw();
    GifRecorder gif;
    Displace(1, r, 11, kStripFlat);
    const auto st = gif.ValuesOf(REG_ST), xyz = gif.ValuesOf(REG_XYZ2);
    ASSERT_EQ(st.size(), 11u);
    ASSERT_EQ(xyz.size(), 11u);
    auto s = [&](size_t i) { return VU_Float((u32)st[i]); };
    auto t = [&](size_t i) { return VU_Float((u32)(st[i] >> 32)); };
    EXPECT_EQ(xyz[0] & 0xFFFF, 8u * 16);
    EXPECT_EQ(xyz[0] >> 16 & 0xFFFF, 56u * 16);
    EXPECT_FLOAT_EQ(s(0), (8.0f - 1728.0f) / 640.0f);
    EXPECT_FLOAT_EQ(t(0), (56.0f - 1824.0f) / 448.0f);
    for (const size_t centre : {3u, 7u}) // the snake passes the centre twice
    {
        EXPECT_EQ(xyz[centre] & 0xFFFFFFFF, (32u * 16) | (32u * 16) << 16) << centre;
        EXPECT_FLOAT_EQ(s(centre), (32.0f - 1728.0f) / 640.0f + 0.5f * 0.1f + 0.25f * 0.03f) << centre;
        EXPECT_FLOAT_EQ(t(centre), (32.0f - 1824.0f) / 448.0f + 0.5f * 0.02f + 0.25f * 0.2f) << centre;
    }
    // The second band runs back from the corner (2, 1) the first ended on.
    EXPECT_EQ(xyz[5] & 0xFFFFFFFF, (56u * 16) | (32u * 16) << 16);
    EXPECT_EQ(xyz[6] & 0xFFFFFFFF, (56u * 16) | (8u * 16) << 16);
    EXPECT_EQ(xyz[10] & 0xFFFFFFFF, (8u * 16) | (8u * 16) << 16);
}

TEST_F(VuParticleTest, ALongStripGoesInPiecesThatCarryItOn)
{
    // The 10 x 9 grid's 153 vertices: 49 a piece, each later piece starting
    // with the two before it. Tag B's count past the grid's is held to it;
    // a smaller one draws only that much of the strip.
    struct Case
    {
        u32 nloop, vertices, kicks, sent;
    };
    const Case cases[] = {{153, 153, 4, 159}, {0x7FFF, 153, 4, 159}, {20, 20, 1, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nloop);
        gst::SetupDraw();
        VU1_ResetParticleCodeStats();
        Grid(10, 9, {});
        std::vector<VuQword> r;
        Displaced(r, 0, 0, 12, 0, 0, 0, 0);
        GifRecorder gif;
        Displace(1, r, c.nloop, kStripFlat);
        EXPECT_EQ(VU1_ParticleCodeStats().displaceVertices, c.vertices);
        EXPECT_EQ(VU1_ParticleCodeStats().kicks, c.kicks);
        EXPECT_EQ(gif.ValuesOf(REG_XYZ2).size(), c.sent);
    }
    // Drawn, the pieces leave no gap in the quad.
    gst::SetupDraw();
    Grid(10, 9, {});
    std::vector<VuQword> r;
    Displaced(r, 0, 0, 12, 0, 0, 0, 0);
    Displace(1, r, 153, kStripFlat);
    EXPECT_EQ(gst::CountPx(0x80808080u), 48 * 48);
    Displaced(r, -3000, 0, 2, 0, 0, 0, 0); // a second quad off the GS's range
    gst::SetupDraw();
    VU1_ResetParticleCodeStats();
    Displace(2, r, 153, kStripFlat);
    EXPECT_EQ(VU1_ParticleCodeStats().culled, 1u);
    EXPECT_EQ(VU1_ParticleCodeStats().quads, 1u);
}

TEST_F(VuParticleTest, ADisplacePacketWithoutAGridTheSetUpWouldTakeDrawsNothing)
{
    // What another program left where the grid's size is kept: two columns
    // and a billion rows would kick for ever, a NaN size is no size.
    for (const float rows : {1.0e9f, std::nanf("")})
    {
        const float stale[4] = {2.0f, rows, 1.0f, 1.0e-9f};
        std::memcpy(HOST_Vu1().data + PART_MEM_GRID_PARAMS * 16, stale, sizeof stale);
        std::vector<VuQword> r;
        Displaced(r, 0, 0, 12, 0, 0, 0, 0);
        Displace(1, r, 0x7FFF, kStripFlat);
        EXPECT_EQ(VU1_ParticleCodeStats().kicks, 0u) << rows;
        EXPECT_EQ(gst::Px(12, 12), 0u) << rows;
    }
}

TEST_F(VuParticleTest, BadCommandsAndRecordsPastTheInputBufferStopWithoutDrawing)
{
    RunVu({VU_Command(PARTICLE_NORMAL_PACKET + 1, 1, 2), VU_Command(PARTICLE_FINISHED)});
    EXPECT_EQ(VU1_ParticleCodeStats().badCommands, 1u);
    RunVu({VU_Command(40, 1, 2), VU_Command(PARTICLE_FINISHED)});
    EXPECT_EQ(VU1_ParticleCodeStats().badCommands, 2u);

    // A count of 60 normal records: 38 fit behind the header, the rest are cut.
    std::vector<VuQword> r;
    for (int i = 0; i < 38; ++i)
        Square(r, -1.5f, -1.5f, 1.0f, VuQword{1, 1, 1, 1});
    Normal(60, r);
    EXPECT_EQ(VU1_ParticleCodeStats().cutRecords, 22u);
    EXPECT_EQ(VU1_ParticleCodeStats().quads, 38u);
}

TEST_F(VuParticleTest, TheTransformProgramAndTheParticleProgramShareAddressZeroByImage)
{
    VU1_RegisterTransformCode();
    const int            unknown = HOST_VuUnknownStarts();
    std::vector<VuQword> r;
    Square(r, 0, 0, 2, VuQword{100, 0, 0, 127});
    Normal(1, r);
    EXPECT_EQ(VU1_ParticleCodeStats().runs, 1u);

    // The transform image uploaded over it: the next start runs that program.
    Feed(VU1_TransformCodePacketStart(),
         (int)((u8*)VU1_TransformCodePacketEnd() - (u8*)VU1_TransformCodePacketStart()));
    VU1_ResetTransformCodeStats();
    RunVu({VU_Command(COMMAND_FINISHED)});
    EXPECT_EQ(VU1_TransformCodeStats().runs, 1u);
    EXPECT_EQ(VU1_ParticleCodeStats().runs, 1u);

    Feed(VU1_particle_code(), VU_PARTICLE_CODE_BYTES);
    Normal(1, r);
    EXPECT_EQ(VU1_ParticleCodeStats().runs, 2u);
    EXPECT_EQ(HOST_VuUnknownStarts(), unknown);
}
