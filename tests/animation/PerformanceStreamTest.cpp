// The byte encoding of recorded performances and its text listing.
#include "game/cinema/PerformanceStream.h"

#include "data/TextFile.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "support/ScopedGlobals.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
std::vector<u8> Bytes(const CPerformanceStream& s) { return std::vector<u8>(s.Data().begin(), s.Data().end()); }

CPerformanceSnapShot Snap(float x, float y, float z, float pitch, float yaw, float roll, u8 mode)
{
    CPerformanceSnapShot s;
    s.m_Position  = vector3(x, y, z);
    s.m_Rotations = radian3(pitch, yaw, roll);
    s.m_Mode      = mode;
    return s;
}
} // namespace

TEST(PerformanceStream, SamplesQuantiseTheChangesSincePrevious)
{
    struct Case
    {
        CPerformanceSnapShot to;
        std::vector<u8>      bytes;
    };
    // 0.1 m and 1 degree a step, from the origin.
    const Case cases[] = {
        {Snap(0, 0, 0, 0, 0, 0, 0), {0x00}},                                     // nothing changed: one byte
        {Snap(0.05f, 0, 0, 0, 0, 0, 0), {0x20, 0x01}},                           // +0.5 step rounds up
        {Snap(-0.05f, 0, 0, 0, 0, 0, 0), {0x20, 0xFF}},                          // -0.5 rounds away from zero
        {Snap(30.0f, -30.0f, 0, 0, 0, 0, 0), {0x30, 0x7F, 0x80}},                // clamped to 127 and -128
        {Snap(0, 0, 0.2f, 0, 0, 0, 3), {0x09, 0x40, 0x02, 0x03}},                // z and the mode
        {Snap(0, 0, 0, 0, 0.0349066f, 0.0174533f, 0), {0x03, 0x80, 0x02, 0x01}}, // yaw and roll
    };
    for (const Case& c : cases)
    {
        CPerformanceStream s;
        s.AddSample(c.to, 0.1f, 1.0f);
        EXPECT_EQ(Bytes(s), c.bytes);
        // Read back from the state before, it lands within half a step.
        CPerformanceSnapShot r;
        ASSERT_TRUE(s.GetSnapShot(r, 0.1f, 1.0f));
        EXPECT_EQ(s.Index(), s.Size());
        for (int i = 0; i < 3; ++i)
        {
            if (std::fabs(c.to.m_Position[i]) < 12.0f)
            {
                EXPECT_NEAR(r.m_Position[i], c.to.m_Position[i], 0.05f + 1e-5f) << i;
            }
        }
        EXPECT_NEAR(r.m_Rotations.yaw, c.to.m_Rotations.yaw, 0.0088f);
        EXPECT_EQ(r.m_Mode, c.to.m_Mode);
    }
}

TEST(PerformanceStream, AZeroStepWritesNoNumberItCannotMake)
{
    CPerformanceStream s;
    s.AddSample(Snap(0, 0, 0, 0, 0, 0, 0), 0.0f, 0.0f); // 0 / 0: unchanged
    s.AddSample(Snap(1, 0, 0, 0, 0, 0, 0), 0.0f, 0.0f); // 1 / 0: as far as a byte goes
    EXPECT_EQ(Bytes(s), (std::vector<u8>{0x00, 0x20, 0x7F}));
}

TEST(PerformanceStream, AnglesGoTheShortWayAndTheStoredAngleIsWhatIsRead)
{
    CPerformanceStream   s;
    CPerformanceSnapShot start = Snap(0, 0, 0, 0, 3.1f, 0, 0);
    s.AddSynchronization(start, nullptr);
    s.AddSample(Snap(0, 0, 0, 0, -3.1f, 0, 0), 0.1f, 1.0f);
    // 0.083 rad is 4.77 degrees: 5 steps forward, not -355.
    const std::vector<u8> bytes = Bytes(s);
    ASSERT_EQ(bytes.size(), 27u + 2u);
    EXPECT_EQ(bytes[27], 0x02);
    EXPECT_EQ(bytes[28], 5);
    CPerformanceSnapShot r;
    ASSERT_TRUE(s.GetSnapShot(r, 0.1f, 1.0f));
    ASSERT_TRUE(s.GetSnapShot(r, 0.1f, 1.0f));
    EXPECT_NEAR(x_MinAngleDiff(s.PreviousSnapShot().m_Rotations.yaw, r.m_Rotations.yaw), 0.0f, 1e-5f);
}

TEST(PerformanceStream, SynchronisationsAndCommands)
{
    CPerformanceStream         s;
    const CPerformanceSnapShot all = Snap(1, 2, 3, 0.1f, 0.2f, 0.3f, 4);
    s.AddSynchronization(all, nullptr);
    ASSERT_EQ(s.Size(), 27);
    EXPECT_EQ(u8(s.Data()[0]), 0x40 | 0x3E | 0x01);
    EXPECT_EQ(u8(s.Data()[1]), 0xC0);
    // Against a reference: only what differs.
    CPerformanceSnapShot moved = all;
    moved.m_Position.y         = 5.0f;
    s.AddSynchronization(moved, &all);
    EXPECT_EQ(s.Size(), 27 + 5);
    EXPECT_EQ(u8(s.Data()[27]), 0x50);
    EXPECT_EQ(s.PreviousSnapShot().m_Position.y, 5.0f);

    CPerformanceSnapShot r;
    ASSERT_TRUE(s.GetSnapShot(r, 1.0f, 1.0f));
    EXPECT_EQ(r.m_Rotations.roll, 0.3f);
    EXPECT_EQ(r.m_Mode, 4);
    ASSERT_TRUE(s.GetSnapShot(r, 1.0f, 1.0f));
    EXPECT_EQ(r.m_Position.y, 5.0f);
    EXPECT_FALSE(s.GetSnapShot(r, 1.0f, 1.0f)); // at the end

    CPerformanceStream c;
    c.AddCommand(PerformanceStreamOp::SAMPLE, 0x20, 0);
    c.AddCommand(PerformanceStreamOp::SYNCHRONIZATION, 0x3E, 0x40);
    EXPECT_EQ(Bytes(c), (std::vector<u8>{0x20, 0x7F, 0x40}));
}

TEST(PerformanceStream, BadRecordsLeaveTheIndex)
{
    struct Case
    {
        std::vector<u8> bytes;
        int             readable; // records read before the stop
    };
    const Case cases[] = {
        {{0x80}, 0},                   // never written
        {{0x00, 0xC0}, 1},             // a good sample, then one that is not
        {{0x20}, 0},                   // x promised, not there
        {{0x41}, 0},                   // second mask missing
        {{0x60, 0x00, 0x00}, 0},       // a float cut short
        {{0x01, 0x40}, 0},             // the mode cut short
        {{0x01, 0x40, 0x07, 0x00}, 2}, // a mode, then nothing changed
    };
    for (const Case& c : cases)
    {
        CPerformanceStream s;
        for (u8 b : c.bytes)
            s.AddByte(b);
        CPerformanceSnapShot r;
        int                  read = 0;
        while (s.GetSnapShot(r, 1.0f, 1.0f))
            ++read;
        EXPECT_EQ(read, c.readable) << int(c.bytes[0]);
        const int stop = s.Index();
        EXPECT_FALSE(s.GetSnapShot(r, 1.0f, 1.0f));
        EXPECT_EQ(s.Index(), stop);
        EXPECT_LE(s.Index(), s.Size());
    }
}

TEST(PerformanceStream, CropsAndTheListing)
{
    CPerformanceStream s;
    s.AddSynchronization(Snap(1.5f, 0, 0, 0, 0, 0, 0), nullptr);
    const CPerformanceSnapShot base = s.PreviousSnapShot();
    CPerformanceSnapShot       x    = base;
    x.m_Position.x                  = 0.0f;
    s.AddSynchronization(x, &base);                                       // Y of x alone
    s.AddSample(Snap(0, 0, 0, 0, 0.0349066f, 0.0174533f, 0), 0.1f, 1.0f); // yaw and roll
    s.AddSample(x, 0.1f, 1.0f);                                           // back: yaw, roll and nothing else
    s.AddByte(0x80);
    s.SetIndex(3);

    TempDir dir;
    HOST_Config().hostRoot = dir.Path();
    HOST_Config().outDir   = dir.Path();
    CTextFile  file;
    const bool created = file.CreateTextFile("listing.txt");
    if (created)
    {
        s.Write(file);
        file.CloseTextFile();
    }
    HOST_ResetConfig();
    ASSERT_TRUE(created);
    EXPECT_EQ(s.Index(), 3);
    std::ifstream     in(dir / "listing.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Y, 63, 192, 1.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0, \n"
                          "Y, 32, 0.0, \n"
                          "S, 3, , 128, 2, 1, \n"
                          "S, 3, , 128, 254, 255, \n"
                          "\n");

    s.SetIndex(27);
    s.CropBeginning();
    EXPECT_EQ(u8(s.Data()[0]), 0x60);
    s.SetIndex(5);
    s.CropEnding();
    EXPECT_EQ(s.Size(), 5);
}

TEST(PerformanceSnapShot, BlendMovesTheArgumentPartWayTheShortWay)
{
    const CPerformanceSnapShot from = Snap(0, 2, 4, 0, 3.0f, 0.5f, 1);
    CPerformanceSnapShot       to   = Snap(10, 2, 0, 0, -3.0f, 0.5f, 7);
    from.Blend(to, 0.25f);
    EXPECT_FLOAT_EQ(to.m_Position.x, 2.5f);
    EXPECT_FLOAT_EQ(to.m_Position.y, 2.0f);
    EXPECT_FLOAT_EQ(to.m_Position.z, 3.0f);
    // From 3.0 to -3.0 is 0.283 forward across the half turn, not 6 back.
    EXPECT_NEAR(to.m_Rotations.yaw, 3.0f + 0.25f * (2.0f * X_PI - 6.0f), 1e-4f);
    EXPECT_EQ(to.m_Rotations.roll, 0.5f);
    EXPECT_EQ(to.m_Mode, 7); // the mode is not blended
}
