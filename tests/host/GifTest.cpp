#include "GifRecorder.h"
#include "GsTestUtil.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/vif.h"
#include "host/vu.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
class GifTest : public ::testing::Test
{
protected:
    void        SetUp() override { HOST_DmaResetAll(); }
    void        TearDown() override { HOST_DmaResetAll(); }
    void        Send(int path, const std::vector<Quad>& q) { HOST_GifFeed(path, q.data(), (unsigned)q.size()); }
    GifRecorder rec;
};

u32 F(float f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

TEST_F(GifTest, PackedDecodesEachRegisterKind)
{
    // Descriptors: ST, RGBAQ, UV, XYZF2, XYZ2, FOG, A+D, NOP, TEX0_1, PRIM.
    u64 regs = 0x2ull | 0x1ull << 4 | 0x3ull << 8 | 0x4ull << 12 | 0x5ull << 16 | 0xAull << 20 | 0xEull << 24 |
               0xFull << 28 | 0x6ull << 32 | 0x0ull << 36;
    std::vector<Quad> p = {
        GifTag(2, true, 0, 10, regs, true, 0x15E),
        // loop 1
        Quad{{F(0.5f), F(0.25f), F(2.0f), 0}},     // ST, Q = 2
        Quad{{0x1FF, 0x02, 0x03, 0x80}},           // RGBAQ: only the low bytes count
        Quad{{0x12345, 0x7FFF, 0, 0}},             // UV: 14 bits each
        Quad{{0x1234, 0x5678, 0xABCDEF0, 0x0F70}}, // XYZF2: Z bits 4-27, F bits 4-11
        Quad{{0x10, 0x20, 0xDEADBEEF, 0x8000}},    // XYZ2 with ADC: XYZ3
        Quad{{0, 0, 0, 0xAB0}},                    // FOG
        AD(0x4C, 0x1122334455667788ull),           // A+D
        Quad{{1, 2, 3, 4}},                        // NOP
        Quad{{0x89ABCDEF, 0x01234567, 9, 9}},      // TEX0_1: low 64 bits
        Quad{{0xFFFF, 0, 0, 0}},                   // PRIM: 11 bits
        // loop 2: only the first two matter here
        Quad{{F(1.f), F(1.f), F(4.0f), 0}},
        Quad{{1, 2, 3, 4}},
        Quad{{0, 0, 0, 0}},
        Quad{{0, 0, 0, 0x8000 | 0x10}}, // XYZF2 with ADC: XYZF3
        Quad{{0, 0, 0, 0}},
        Quad{{0, 0, 0, 0}},
        AD(0x3F, 0),
        Quad{{0, 0, 0, 0}},
        Quad{{0, 0, 0, 0}},
        Quad{{0, 0, 0, 0}},
    };
    Send(2, p);
    ASSERT_GE(rec.writes.size(), 14u);
    std::vector<GsWrite> want = {
        {0x00, 0x15E},
        {0x02, (u64)F(0.25f) << 32 | F(0.5f)},
        {0x01, (u64)F(2.0f) << 32 | 0x800302FFull}, // R 0xFF, G 2, B 3, A 0x80, Q from the ST
        {0x03, 0x2345 | 0x3FFFull << 16},
        {0x04, 0x1234 | 0x5678ull << 16 | 0xABCDEFull << 32 | 0xF7ull << 56},
        {0x0D, 0x10 | 0x20ull << 16 | 0xDEADBEEFull << 32},
        {0x0A, 0xABull << 56},
        {0x4C, 0x1122334455667788ull},
        {0x06, 0x0123456789ABCDEFull},
        {0x00, 0x7FF},
        {0x02, (u64)F(1.f) << 32 | F(1.f)},
        {0x01, (u64)F(4.0f) << 32 | 0x04030201},
        {0x03, 0},
        {0x0C, 0x01ull << 56},
    };
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(rec.writes[i], want[i]) << "write " << i << " reg " << want[i].reg;
    EXPECT_TRUE(HOST_GifPathIdle(2));
}

TEST_F(GifTest, RegListPacksTwoRegistersPerQuadwordWithPadding)
{
    // NLOOP 1 over three registers: three 64-bit values and one of padding.
    // A+D and NOP descriptors write nothing in this mode.
    std::vector<Quad> p = {
        GifTag(1, false, 1, 4, 0x06 | 0x0E << 4 | 0x08 << 8 | 0x0F << 12),
        Quad{{1, 0, 2, 0}},
        Quad{{3, 0, 4, 0}},
        // NREG 0 means 16 registers: NLOOP 1 takes 8 quadwords.
        GifTag(1, true, 1, 0, 0x4444444444444444ull),
    };
    for (u32 i = 0; i < 8; ++i)
        p.push_back(Quad{{i * 2, 0, i * 2 + 1, 0}});
    Send(3, p);
    ASSERT_EQ(rec.writes.size(), 2u + 16u);
    EXPECT_EQ(rec.writes[0], (GsWrite{0x06, 1}));
    EXPECT_EQ(rec.writes[1], (GsWrite{0x08, 3}));
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(rec.writes[2 + i], (GsWrite{0x04, i}));
    EXPECT_TRUE(HOST_GifPathIdle(3));
}

TEST_F(GifTest, ImageDataPassesThroughAcrossFeeds)
{
    std::vector<Quad> head = {GifTag(3, true, 2, 0, 0), Quad{{1, 2, 3, 4}}};
    std::vector<Quad> rest = {Quad{{5, 6, 7, 8}}, Quad{{9, 10, 11, 12}}, GifTag(0, true, 0, 1, 0xE)};
    Send(3, head);
    EXPECT_FALSE(HOST_GifPathIdle(3));
    Send(3, rest);
    ASSERT_EQ(rec.image.size(), 48u);
    u32 w[12];
    std::memcpy(w, rec.image.data(), 48);
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(w[i], i + 1);
    EXPECT_TRUE(rec.writes.empty()) << "the NLOOP 0 tag writes nothing";
    EXPECT_TRUE(HOST_GifPathIdle(3));
}

TEST_F(GifTest, PathsKeepTheirOwnPacketState)
{
    // Path 2 is in the middle of an A+D packet while path 3 sends one of its own.
    std::vector<Quad> p2a = {GifTag(2, true, 0, 1, 0xE), AD(0x40, 1)};
    std::vector<Quad> p3  = {GifTag(1, true, 0, 1, 0xE), AD(0x41, 2)};
    std::vector<Quad> p2b = {AD(0x42, 3)};
    Send(2, p2a);
    Send(3, p3);
    Send(2, p2b);
    EXPECT_EQ(rec.writes, (std::vector<GsWrite>{{0x40, 1}, {0x41, 2}, {0x42, 3}}));
}

TEST_F(GifTest, ResetDropsAHalfDoneTag)
{
    Send(2, {GifTag(2, true, 0, 1, 0xE), AD(0x40, 1)});
    HOST_WriteRegister(GIF_CTRL, 1);
    EXPECT_TRUE(HOST_GifPathIdle(2));
    Send(2, {GifTag(1, true, 0, 1, 0xE), AD(0x41, 2)});
    EXPECT_EQ(rec.writes, (std::vector<GsWrite>{{0x40, 1}, {0x41, 2}}));
}

TEST_F(GifTest, EveryTagStartsWithQOfOne)
{
    Send(2, {GifTag(1, true, 0, 1, 0x2), Quad{{0, 0, F(3.0f), 0}}});
    Send(2, {GifTag(1, true, 0, 1, 0x1), Quad{{1, 1, 1, 1}}});
    EXPECT_EQ(rec.ValuesOf(0x01), (std::vector<u64>{(u64)F(1.0f) << 32 | 0x01010101}));
}

TEST(GifToGs, WithoutASinkWritesReachTheGsModel)
{
    HOST_DmaResetAll();
    HOST_GsReset();
    HOST_GsTraceStart();
    std::vector<Quad> p = {GifTag(1, true, 0, 1, 0xE), AD(GS_TEXFLUSH, 7)};
    HOST_GifFeed(3, p.data(), 2);
    HOST_GsTraceStop();
    ASSERT_EQ(HOST_GsTrace().size(), 1u);
    EXPECT_EQ(HOST_GsTrace()[0].addr, (unsigned)GS_TEXFLUSH);
    EXPECT_EQ(HOST_GsTrace()[0].data, 7u);
}

namespace
{
// Random PACKED tags of the usual shapes (A+D; ST, RGBAQ, XYZ2; UV, RGBAQ,
// XYZ2, some with stray descriptors above NREG) mixed with other PACKED,
// REGLIST and IMAGE tags; only the last has EOP.
std::vector<Quad> RandomPackets(u32& seed)
{
    auto next = [&]()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // Registers an A+D may name here without starting a transfer.
    const u32         safe[] = {GS_RGBAQ, GS_ST, GS_UV, GS_XYZ2, GS_FOGCOL, GS_SCISSOR_1, GS_ALPHA_1, GS_TEST_1};
    std::vector<Quad> q;
    const int         tags = 1 + next() % 8;
    for (int t = 0; t < tags; ++t)
    {
        const bool eop   = t + 1 == tags;
        const u32  nloop = next() % 7;
        switch (next() % 6)
        {
        case 0:
        case 1:
            q.push_back(GifTag(nloop, eop, 0, 1, 0xE));
            for (u32 i = 0; i < nloop; ++i)
                q.push_back(AD(safe[next() % 8], (u64)next() << 32 | next()));
            break;
        case 2:
        case 3:
        case 4:
        {
            static const u64 regs[] = {0x512, 0x513, 0x6512, 0xE513, 0x4512};
            const u64        r      = regs[next() % 5];
            const u32        nreg   = r == 0x4512 ? 4 : 3;
            q.push_back(GifTag(nloop, eop, 0, nreg, r, next() & 1, next() & 0x7F));
            for (u32 i = 0; i < nloop * nreg; ++i)
                q.push_back(Quad{{next(), next(), next(), next()}});
            break;
        }
        default:
        {
            const u32 flg = 1 + next() % 2; // REGLIST of FOGCOL and ALPHA_1, or IMAGE
            q.push_back(GifTag(nloop, eop, flg, 2, GS_ALPHA_1 << 4 | GS_FOGCOL));
            for (u32 i = 0; i < nloop; ++i)
                q.push_back(Quad{{next(), next(), next(), next()}});
            break;
        }
        }
    }
    return q;
}
} // namespace

// Whole loops of the usual tags go another way than single descriptors: the
// writes, to a sink or to the GS model, are the same either way, also when a
// feed ends inside a loop and when an XGKICK packet ends at its last tag.
TEST(GifPackedLoops, WriteWhatSingleDescriptorsWrite)
{
    u32 seed = 99;
    HOST_GsReset();
    HOST_GsSetDrawing(false);
    for (int round = 0; round < 150; ++round)
    {
        HOST_DmaResetAll();
        const std::vector<Quad> packets = RandomPackets(seed);
        std::vector<u32>        cuts;
        for (size_t at = 0; at < packets.size();)
        {
            const u32 n = 1 + (seed = seed * 1664525u + 1013904223u) % 9;
            cuts.push_back(n);
            at += n;
        }
        std::vector<GsWrite> sent[2], traced[2], kicked[2];
        for (int plain = 0; plain < 2; ++plain)
        {
            HOST_GifSetPlainPacked(plain == 1);
            {
                GifRecorder rec;
                size_t      at = 0;
                for (u32 n : cuts)
                {
                    const u32 take = (u32)std::min<size_t>(n, packets.size() - at);
                    HOST_GifFeed(2, packets.data() + at, take);
                    at += take;
                }
                sent[plain] = rec.writes;

                // The same as one packet from VU1 memory, with more tags after it.
                rec.writes.clear();
                Quad* mem = reinterpret_cast<Quad*>(HOST_Vu1().data);
                std::memcpy(mem + 600, packets.data(), packets.size() * sizeof(Quad));
                mem[600 + packets.size()]     = GifTag(1, true, 0, 1, 0xE);
                mem[600 + packets.size() + 1] = AD(GS_FOGCOL, 5);
                HOST_VuXgkick(600);
                kicked[plain] = rec.writes;
            }
            HOST_GsTraceStart(); // the writes made, whatever state the GS is in
            HOST_GifFeed(3, packets.data(), (unsigned)packets.size());
            HOST_GsTraceStop();
            for (const HostGsTraceEntry& e : HOST_GsTrace())
                traced[plain].push_back({e.addr, e.data});
        }
        HOST_GifSetPlainPacked(false);
        ASSERT_EQ(sent[0], sent[1]) << "round " << round;
        ASSERT_EQ(kicked[0], kicked[1]) << "round " << round;
        ASSERT_EQ(traced[0], traced[1]) << "round " << round;
        ASSERT_FALSE(sent[0].empty() && packets.size() > 8) << "round " << round;
    }
    HOST_GsSetDrawing(true);
    HOST_GsReset();
}

// Whole A+D and vertex loops go to the GS model's own runs of writes, not
// register by register: the texture set by A+D, then textured, shaded
// primitives of every kind (ST with Q, or UV), with vertices that do not
// kick, over two tags the vertex queue carries across, draw what single
// descriptors draw and leave the same current vertex and queue for the
// A+D kicks after them.
TEST(GifPackedLoops, LoopsDrawWhatSingleDescriptorsDraw)
{
    u32 texels[64];
    for (u32 i = 0; i < 64; ++i)
        texels[i] = 0x80000000u | (i * 0x00030507u);
    struct Corner
    {
        float x, y;
        u32   r, g, b;
        bool  noKick;
    };
    const Corner corners[] = {{3.5f, 2.25f, 200, 10, 90, false},   {50.75f, 6.5f, 30, 250, 40, false},
                              {8.0f, 40.5f, 120, 120, 255, false}, {60.0f, 30.0f, 0, 60, 200, true},
                              {40.25f, 61.0f, 255, 255, 0, false}, {20.0f, 50.0f, 90, 0, 30, true},
                              {30.5f, 12.0f, 10, 200, 200, false}};
    const u32    types[]   = {gst::kPrimPoint,    gst::kPrimLine,   gst::kPrimLineStrip, gst::kPrimTri,
                              gst::kPrimTriStrip, gst::kPrimTriFan, gst::kPrimSprite,    7u};
    for (const u32 type : types)
        for (const bool uv : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << (uv ? " UV" : " ST"));
            std::vector<unsigned> frames[2];
            for (int plain = 0; plain < 2; ++plain)
            {
                HOST_DmaResetAll();
                gst::SetupDraw();
                gst::Upload(128, 1, GS_PSMCT32, 0, 0, 8, 8, texels, sizeof texels);
                const u32         prim = type | gst::kIip | gst::kTme | (uv ? gst::kFst : 0u);
                const u64         regs = uv ? 0x513 : 0x512;
                std::vector<Quad> q{GifTag(2, false, 0, 1, 0xE),
                                    AD(GS_TEX0_1, gst::Tex0(128, 1, GS_PSMCT32, 3, 3, 1, 0)), AD(GS_TEX1_1, 0),
                                    GifTag(4, false, 0, 3, regs, true, prim)};
                for (int i = 0; i < 7; ++i)
                {
                    if (i == 4)
                        q.push_back(GifTag(3, false, 0, 3, regs)); // no PRIM: the queue goes on
                    const Corner& c = corners[i];
                    const float   w = 1.0f + 0.25f * static_cast<float>(i); // Q varies: perspective
                    if (uv)
                        q.push_back(Quad{{static_cast<u32>(i * 24), static_cast<u32>((6 - i) * 14), 0, 0}});
                    else
                        q.push_back(Quad{
                            {F(0.15f * static_cast<float>(i) * w), F(0.1f * static_cast<float>(7 - i) * w), F(w), 0}});
                    q.push_back(Quad{{c.r, c.g, c.b, 0x80}});
                    q.push_back(
                        Quad{{static_cast<u32>(c.x * 16), static_cast<u32>(c.y * 16), 0, c.noKick ? 0x8000u : 0u}});
                }
                // Kicks with the colour, coordinates and Q the loops left.
                q.push_back(GifTag(2, true, 0, 1, 0xE));
                q.push_back(AD(GS_XYZ2, 44 * 16 | (u64)(36 * 16) << 16));
                q.push_back(AD(GS_XYZ2, 12 * 16 | (u64)(22 * 16) << 16));
                HOST_GifSetPlainPacked(plain == 1);
                HOST_GifFeed(2, q.data(), static_cast<unsigned>(q.size()));
                HOST_GifSetPlainPacked(false);
                frames[plain] = gst::Pixels64();
            }
            const auto drawn = std::count_if(frames[0].begin(), frames[0].end(), [](unsigned v) { return v != 0; });
            if (type == gst::kPrimTriStrip)
            {
                EXPECT_GT(drawn, 500);
            }
            EXPECT_EQ(drawn == 0, type == 7u); // reserved: nothing drawn
            EXPECT_EQ(frames[0], frames[1]);
        }
    HOST_GsReset();
}
