#include "host/vif.h"

#include "GifRecorder.h"
#include "host/dma.h"
#include "host/vu.h"
#include "support/ArenaBuffer.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Builds a VIF1 word stream and feeds it as whole quadwords.
struct VifStream
{
    std::vector<u32> w;
    VifStream&       Code(u32 cmd, u32 num = 0, u32 imm = 0)
    {
        w.push_back(VifCode(cmd, num, imm));
        return *this;
    }
    VifStream& Word(u32 v)
    {
        w.push_back(v);
        return *this;
    }
    VifStream& Bytes(const std::vector<u8>& b)
    {
        std::vector<u8> p = b;
        while (p.size() % 4)
            p.push_back(0);
        for (size_t i = 0; i < p.size(); i += 4)
        {
            u32 v;
            std::memcpy(&v, &p[i], 4);
            w.push_back(v);
        }
        return *this;
    }
    VifStream& PadTo(u32 pos) // NOPs up to word position POS of a quadword
    {
        while (w.size() % 4 != pos)
            w.push_back(0);
        return *this;
    }
    // In two sends when SPLIT (quadwords) falls inside the stream.
    void Feed(size_t split = 0)
    {
        PadTo(0);
        std::vector<Quad> q(w.size() / 4);
        std::memcpy(q.data(), w.data(), w.size() * 4);
        split = split < q.size() ? split : 0;
        if (split)
            HOST_Vif1Feed(q.data(), (unsigned)split);
        HOST_Vif1Feed(q.data() + split, (unsigned)(q.size() - split));
    }
};

const u32* Vu(u32 qw) { return reinterpret_cast<const u32*>(HOST_Vu1().data) + qw * 4; }

std::vector<u32> VuQ(u32 qw) { return std::vector<u32>(Vu(qw), Vu(qw) + 4); }

class VifTest : public ::testing::Test
{
protected:
    void SetUp() override { HOST_DmaResetAll(); }
    void TearDown() override { HOST_DmaResetAll(); }
};

u32 UnpackCmd(u32 vn, u32 vl, bool masked = false) { return 0x60 | (masked ? 0x10 : 0) | (vn << 2) | vl; }
} // namespace

TEST_F(VifTest, UnpackFormats)
{
    struct Case
    {
        const char*      name;
        u32              vn, vl;
        bool             usn;
        std::vector<u8>  data; // one element
        std::vector<u32> want;
    } cases[] = {
        {"S-32", 0, 0, false, {0x78, 0x56, 0x34, 0x12}, {0x12345678, 0x12345678, 0x12345678, 0x12345678}},
        {"S-16", 0, 1, false, {0x00, 0x80}, {0xFFFF8000, 0xFFFF8000, 0xFFFF8000, 0xFFFF8000}},
        {"S-16 USN", 0, 1, true, {0x00, 0x80}, {0x8000, 0x8000, 0x8000, 0x8000}},
        {"S-8", 0, 2, false, {0xFE}, {0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE}},
        {"S-8 USN", 0, 2, true, {0xFE}, {0xFE, 0xFE, 0xFE, 0xFE}},
        {"V2-32", 1, 0, false, {1, 0, 0, 0, 2, 0, 0, 0}, {1, 2, 0, 0}},
        {"V2-16", 1, 1, false, {0xFF, 0xFF, 3, 0}, {0xFFFFFFFF, 3, 0, 0}},
        {"V2-8", 1, 2, true, {0x81, 0x7F}, {0x81, 0x7F, 0, 0}},
        {"V3-32", 2, 0, false, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {1, 2, 3, 0}},
        {"V3-16", 2, 1, false, {1, 0, 2, 0, 0xFD, 0xFF}, {1, 2, 0xFFFFFFFD, 0}},
        {"V3-8", 2, 2, false, {1, 2, 0x80}, {1, 2, 0xFFFFFF80, 0}},
        {"V4-32", 3, 0, false, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}, {1, 2, 3, 4}},
        {"V4-16", 3, 1, false, {1, 0, 2, 0, 3, 0, 0x00, 0x80}, {1, 2, 3, 0xFFFF8000}},
        {"V4-8", 3, 2, true, {1, 2, 3, 0xFF}, {1, 2, 3, 0xFF}},
        // R 31, G 1, B 16, A 1
        {"V4-5", 3, 3, false, {0x3F, 0xC0}, {0xF8, 0x08, 0x80, 0x80}},
    };
    for (const Case& c : cases)
    {
        HOST_DmaResetAll();
        VifStream s;
        s.Code(0x01, 0, 0x0101).Code(UnpackCmd(c.vn, c.vl), 1, 5 | (c.usn ? 0x4000 : 0)).Bytes(c.data).Feed();
        EXPECT_EQ(VuQ(5), c.want) << c.name;
        EXPECT_FALSE(HOST_Vif1().stalled) << c.name;

        // Three of it, two rows written in each three (CL 3, WL 2): rows
        // 20, 21 and 23, row 22 left alone.
        HOST_DmaResetAll();
        std::vector<u8> three;
        for (int k = 0; k < 3; ++k)
            three.insert(three.end(), c.data.begin(), c.data.end());
        VifStream t;
        t.Code(0x01, 0, 0x0203).Code(UnpackCmd(c.vn, c.vl), 3, 20 | (c.usn ? 0x4000 : 0)).Bytes(three).Feed();
        EXPECT_EQ(VuQ(20), c.want) << c.name;
        EXPECT_EQ(VuQ(21), c.want) << c.name;
        EXPECT_EQ(VuQ(22), (std::vector<u32>{0, 0, 0, 0})) << c.name;
        EXPECT_EQ(VuQ(23), c.want) << c.name;
    }
}

TEST_F(VifTest, UnpackDataIsTightlyPackedAndFollowedByTheNextCode)
{
    // Three S-8 elements take one word (3 bytes and padding); the MARK that
    // follows must be read from the next word.
    VifStream s;
    s.Code(0x01, 0, 0x0101).Code(UnpackCmd(0, 2), 3, 0).Bytes({7, 8, 9}).Code(0x07, 0, 0x55).Feed();
    EXPECT_EQ(Vu(0)[0], 7u);
    EXPECT_EQ(Vu(1)[0], 8u);
    EXPECT_EQ(Vu(2)[0], 9u);
    EXPECT_EQ(HOST_Vif1().mark, 0x55u);
}

TEST_F(VifTest, MasksPickDataRowColumnOrProtect)
{
    // Fields x..w of write cycles 0..3 use mask 0 (data), 1 (row), 2 (column),
    // 3 (protect), rotated per cycle; cycle 4 and later use cycle 3's masks.
    u32 mask = 0;
    for (u32 row = 0; row < 4; ++row)
        for (u32 f = 0; f < 4; ++f)
            mask |= ((f + row) & 3) << ((row * 4 + f) * 2);
    std::memset(HOST_Vu1().data, 0xEE, 16 * 10);
    VifStream s;
    s.Code(0x01, 0, 0x0505) // CL = WL = 5
        .Code(0x20)
        .Word(mask)
        .Code(0x30)
        .Word(100)
        .Word(101)
        .Word(102)
        .Word(103)
        .Code(0x31)
        .Word(200)
        .Word(201)
        .Word(202)
        .Word(203)
        .Code(UnpackCmd(0, 0, true), 5, 0);
    for (u32 i = 0; i < 5; ++i)
        s.Word(10 + i);
    s.Feed();
    const u32 P = 0xEEEEEEEE;
    EXPECT_EQ(VuQ(0), (std::vector<u32>{10, 101, 200, P}));
    EXPECT_EQ(VuQ(1), (std::vector<u32>{100, 201, P, 11}));
    EXPECT_EQ(VuQ(2), (std::vector<u32>{202, P, 12, 103}));
    EXPECT_EQ(VuQ(3), (std::vector<u32>{P, 13, 102, 203}));
    EXPECT_EQ(VuQ(4), (std::vector<u32>{P, 14, 102, 203}));

    // In the offset mode the row is added to the data fields only.
    VifStream t;
    t.Code(0x05, 0, 1).Code(UnpackCmd(0, 0, true), 2, 8).Word(20).Word(21).Feed();
    EXPECT_EQ(VuQ(8), (std::vector<u32>{120, 101, 200, P}));
    EXPECT_EQ(VuQ(9), (std::vector<u32>{100, 201, P, 124}));
}

TEST_F(VifTest, OffsetAndDifferenceModes)
{
    VifStream s;
    s.Code(0x01, 0, 0x0101).Code(0x30).Word(1000).Word(2000).Word(3000).Word(4000);
    s.Code(0x05, 0, 1).Code(UnpackCmd(3, 2), 1, 0).Bytes({1, 2, 3, 4});
    s.Code(0x05, 0, 2).Code(UnpackCmd(3, 2), 2, 1).Bytes({1, 2, 3, 4, 1, 1, 1, 1});
    s.Feed();
    EXPECT_EQ(VuQ(0), (std::vector<u32>{1001, 2002, 3003, 4004}));
    EXPECT_EQ(VuQ(1), (std::vector<u32>{1001, 2002, 3003, 4004}));
    EXPECT_EQ(VuQ(2), (std::vector<u32>{1002, 2003, 3004, 4005}));
    EXPECT_EQ(std::vector<u32>(HOST_Vif1().row, HOST_Vif1().row + 4), (std::vector<u32>{1002, 2003, 3004, 4005}));
}

TEST_F(VifTest, WriteCycles)
{
    // Skipping write: CL 4, WL 2 writes rows 0, 1, 4, 5.
    VifStream a;
    a.Code(0x01, 0, 0x0204).Code(UnpackCmd(0, 0), 4, 0).Word(1).Word(2).Word(3).Word(4).Feed();
    EXPECT_EQ(Vu(0)[0], 1u);
    EXPECT_EQ(Vu(1)[0], 2u);
    EXPECT_EQ(Vu(2)[0], 0u);
    EXPECT_EQ(Vu(4)[0], 3u);
    EXPECT_EQ(Vu(5)[0], 4u);

    // Filling write: CL 1, WL 3 reads one element per three rows; the other
    // rows come from the row register.
    HOST_DmaResetAll();
    VifStream b;
    b.Code(0x01, 0, 0x0301).Code(0x30).Word(9).Word(9).Word(9).Word(9);
    b.Code(UnpackCmd(0, 0), 5, 0).Word(1).Word(2).Feed(); // 5 writes read 2 elements
    std::vector<u32> x;
    for (u32 i = 0; i < 6; ++i)
        x.push_back(Vu(i)[0]);
    EXPECT_EQ(x, (std::vector<u32>{1, 9, 9, 2, 9, 0}));
    EXPECT_FALSE(HOST_Vif1().stalled);
}

namespace
{
HostVuRun s_Runs[4];
int       s_RunCount = 0;
void      Record(HostVuRun& run)
{
    s_Runs[s_RunCount++ & 3] = run;
    run.nextAddress          = 0x40;
}
void Kicker(HostVuRun& run)
{
    s_Runs[s_RunCount++ & 3] = run;
    // Packet at ITOP: tag + one A+D.
    Quad* mem         = reinterpret_cast<Quad*>(HOST_Vu1().data);
    mem[run.itop]     = GifTag(1, true, 0, 1, 0xE);
    mem[run.itop + 1] = AD(0x4C, 0xABCD);
    HOST_VuXgkick(run.itop);
}
} // namespace

TEST_F(VifTest, DoubleBufferedUnpacksAndProgramStarts)
{
    s_RunCount = 0;
    HOST_VuRegisterProgram(0x10, Record);
    HOST_VuRegisterProgram(0x40, Record);
    VifStream s;
    s.Code(0x03, 0, 100).Code(0x02, 0, 50); // BASE 100, OFFSET 50
    s.Code(0x01, 0, 0x0101).Code(UnpackCmd(0, 0), 1, 0x8000 | 2).Word(7);
    s.Code(0x04, 0, 33).Code(0x14, 0, 0x10);                   // ITOP 33, MSCAL 0x10
    s.Code(UnpackCmd(0, 0), 1, 0x8000 | 2).Word(8).Code(0x17); // MSCNT
    s.Code(0x15, 0, 0x99);                                     // MSCALF with nothing there
    s.Feed();
    EXPECT_EQ(Vu(102)[0], 7u);
    EXPECT_EQ(Vu(152)[0], 8u);
    ASSERT_EQ(s_RunCount, 2);
    EXPECT_EQ(s_Runs[0].startAddress, 0x10u);
    EXPECT_EQ(s_Runs[0].top, 100u);
    EXPECT_EQ(s_Runs[0].itop, 33u);
    EXPECT_EQ(s_Runs[1].startAddress, 0x40u) << "MSCNT goes on where the program stopped";
    EXPECT_EQ(s_Runs[1].top, 150u);
    EXPECT_EQ(HOST_VuUnknownStarts(), 1);
}

TEST_F(VifTest, MpgLoadsMicroMemoryAndXgkickReachesTheGif)
{
    GifRecorder rec;
    s_RunCount = 0;
    HOST_VuRegisterProgram(0x20, Kicker);
    VifStream s;
    s.PadTo(1).Code(0x4A, 2, 0x20).Word(0x11111111).Word(0x22222222).Word(0x33333333).Word(0x44444444);
    s.Code(0x04, 0, 500).Code(0x14, 0, 0x20);
    s.Feed();
    ASSERT_EQ(HOST_Vif1MpgLoads().size(), 1u);
    EXPECT_EQ(HOST_Vif1MpgLoads()[0].address, 0x20u);
    EXPECT_EQ(HOST_Vif1MpgLoads()[0].count, 2u);
    u32 code[4];
    std::memcpy(code, HOST_Vu1().micro + 0x20 * 8, 16);
    EXPECT_EQ(code[0], 0x11111111u);
    EXPECT_EQ(code[3], 0x44444444u);
    EXPECT_EQ(rec.writes, (std::vector<GsWrite>{{0x4C, 0xABCD}}));
    EXPECT_TRUE(HOST_GifPathIdle(1));
}

// A packet's tags and image data run on past the end of data memory into its
// start; what lies after the tag that ends it is not the GIF's.
TEST_F(VifTest, XgkickPacketsWrapAndEndAtTheirLastTag)
{
    GifRecorder rec;
    Quad*       mem = reinterpret_cast<Quad*>(HOST_Vu1().data);
    mem[1021]       = GifTag(2, false, 0, 1, 0xE);
    mem[1022]       = AD(0x3F, 1);
    mem[1023]       = AD(0x40, 2);
    mem[0]          = GifTag(2, true, 2, 0, 0); // IMAGE
    mem[1]          = Quad{{1, 2, 3, 4}};
    mem[2]          = Quad{{5, 6, 7, 8}};
    mem[3]          = GifTag(1, true, 0, 1, 0xE);
    mem[4]          = AD(0x41, 3);
    HOST_VuXgkick(1021);
    EXPECT_EQ(rec.writes, (std::vector<GsWrite>{{0x3F, 1}, {0x40, 2}}));
    ASSERT_EQ(rec.image.size(), 32u);
    EXPECT_EQ(rec.image[16], 5);
    EXPECT_TRUE(HOST_GifPathIdle(1));
}

TEST_F(VifTest, DirectDataMaySpanDmaTags)
{
    GifRecorder rec;
    // CNT carries the DIRECT code and the GIF tag; a REF brings the A+D data.
    ArenaBuffer<Quad> head(4), data(2);
    head[0] = DmaTag(DMA_TAG_CNT, 2);
    head[1] = Quad{{0, 0, VifCode(0x11), VifCode(0x50, 0, 3)}};
    head[2] = GifTag(2, true, 0, 1, 0xE);
    head[3] = DmaTag(DMA_TAG_REFE, 2, data.data());
    data[0] = AD(0x3F, 1);
    data[1] = AD(0x40, 2);
    sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), head.data());
    EXPECT_EQ(rec.writes, (std::vector<GsWrite>{{0x3F, 1}, {0x40, 2}}));
}

TEST_F(VifTest, UnknownCodeStallsUntilReset)
{
    testing::internal::CaptureStderr();
    VifStream s;
    s.Code(0x6B, 1, 0).Code(0x07, 0, 1).Feed(); // V3 with 5-bit fields does not exist
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(HOST_Vif1().stalled);
    EXPECT_EQ(HOST_Vif1().mark, 0u);
    HOST_WriteRegister(VIF1_FBRST, 9);
    EXPECT_FALSE(HOST_Vif1().stalled);
    VifStream t;
    t.Code(0x07, 0, 2).Feed();
    EXPECT_EQ(HOST_Vif1().mark, 2u);
}

// The specialised unpacks against the general loop: every valid format, in
// both write-cycle shapes, masked or not, with and without the row added,
// signed and unsigned, landing across the end of data memory; the fast
// forms' stream is sent in two parts, so some data arrives in pieces.
TEST_F(VifTest, FastUnpacksWriteWhatTheGeneralLoopWrites)
{
    const u32 formats[] = {0x0, 0x1, 0x2, 0x4, 0x5, 0x6, 0x8, 0x9, 0xA, 0xC, 0xD, 0xE, 0xF};
    u32       seed      = 12345;
    auto      next      = [&]()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int round = 0; round < 400; ++round)
    {
        const u32  fmt = formats[round % 13];
        const u32  cl = 1 + next() % 4, wl = 1 + next() % cl; // no filling writes
        const u32  num = 1 + next() % 40, mode = next() % 2, mask = next();
        const bool masked = next() & 1, usn = next() & 1;
        const u32  addr = next() % 2 ? 1000 + next() % 24 : next() % 900;
        VifStream  s;
        s.Code(0x01, 0, wl << 8 | cl).Code(0x05, 0, mode).Code(0x20).Word(mask).Code(0x30);
        for (int k = 0; k < 4; ++k)
            s.Word(next());
        s.Code(0x31);
        for (int k = 0; k < 4; ++k)
            s.Word(next());
        s.Code(0x60 | (masked ? 0x10 : 0) | fmt, num & 0xFF, addr | (usn ? 0x4000 : 0));
        const u32        bits  = (fmt & 3) == 3 ? 16 : (32u >> (fmt & 3)) * (((fmt >> 2) & 3) + 1);
        const u32        words = (num * bits + 31) / 32; // WL <= CL: every write reads an element
        std::vector<u32> data(words);
        for (u32& w : data)
            w = next();
        // The same again elsewhere (the masks' lanes kept), then after a new row.
        for (int again = 0; again < 3; ++again)
        {
            if (again == 2)
                s.Code(0x30).Word(next()).Word(next()).Word(next()).Word(next());
            if (again > 0)
                s.Code(0x60 | (masked ? 0x10 : 0) | fmt, num & 0xFF,
                       ((addr + 300 * again) & 0x3FF) | (usn ? 0x4000 : 0));
            for (u32 w : data)
                s.Word(w);
        }
        s.Code(0x07, 0, 0x77);

        std::vector<u32> before(1024 * 4);
        for (u32& w : before)
            w = next();
        std::vector<u32> result[2];
        for (int plain = 0; plain < 2; ++plain)
        {
            HOST_DmaResetAll();
            std::memcpy(HOST_Vu1().data, before.data(), before.size() * 4);
            HOST_Vif1SetPlainUnpacks(plain == 1);
            s.Feed(plain ? 0 : next() % (s.w.size() / 4 + 1));
            HOST_Vif1SetPlainUnpacks(false);
            ASSERT_EQ(HOST_Vif1().mark, 0x77u) << "round " << round;
            result[plain].assign(Vu(0), Vu(0) + 1024 * 4);
        }
        for (u32 q = 0; q < 1024; ++q)
            ASSERT_TRUE(std::equal(&result[0][q * 4], &result[0][q * 4] + 4, &result[1][q * 4]))
                << "round " << round << " format 0x" << std::hex << fmt << " qword " << std::dec << q;
    }
}
