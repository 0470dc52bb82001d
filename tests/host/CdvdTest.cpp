/*
 * Runs the CD calls against a disc made from a temporary folder and checks what names they find,
 * where files lie and how a read ends. The fixture fills the folder, points discRoot at it and
 * then resets the CD side; a test that adds files later has to reset again before they count.
 * Searches yield a start sector, reads take it, and the data arrives through sceCdSync. The last
 * number given to Add seeds a file's bytes, so DiscBytes and DiscPattern can rebuild them for
 * comparison.
 */
#include "host/cdvd.h"

#include "host/host.h"
#include "support/DiscFolder.h"

#include <gtest/gtest.h>

namespace
{
class Cdvd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Disc.Add("SYSTEM/A.BIN", 5000, 1); // 3 sectors
        m_Disc.Add("data/b.bin", 2048, 2);   // 1 sector
        m_Disc.Add("data/Empty.bin", 0, 3);
        m_Disc.Add("Readme", 10, 4);
        HOST_Config().discRoot = m_Disc.Path();
        HOST_CdReset();
    }
    void TearDown() override
    {
        // The configuration goes back first, so the reset that follows no longer works from this
        // test's folder, which is removed with m_Disc.
        HOST_ResetConfig();
        HOST_CdReset();
    }
    DiscFolder m_Disc;
};
} // namespace

TEST_F(Cdvd, FindsConsoleNamesWithoutRegardToCaseAndNeverOutsideTheRoot)
{
    // The size counts only for names that are found. The path through ".." is refused although it
    // would lead back to Readme inside the root, and a folder such as DATA is not a file.
    struct Case
    {
        const char* name;
        bool        found;
        unsigned    size;
    } cases[] = {
        {"\\SYSTEM\\A.BIN;1", true, 5000}, {"cdrom0:\\system\\a.bin;1", true, 5000},
        {"\\DATA\\B.BIN;1", true, 2048},   {"\\DATA\\EMPTY.BIN;1", true, 0},
        {"\\README.;1", true, 10},         {"\\DATA\\..\\README.;1", false, 0},
        {"\\NOPE.BIN;1", false, 0},        {"\\DATA", false, 0},
    };
    for (const Case& c : cases)
    {
        sceCdlFILE f;
        EXPECT_EQ(sceCdSearchFile(&f, c.name), c.found ? 1 : 0) << c.name;
        if (c.found)
        {
            EXPECT_EQ(f.size, c.size) << c.name;
        }
    }
}

TEST_F(Cdvd, FilesLieOneAfterAnotherInSectorsAndReadsEndWithSync)
{
    // Layout by upper-case path: DATA/B.BIN, DATA/EMPTY.BIN, README, SYSTEM/A.BIN.
    sceCdlFILE a, b, r;
    ASSERT_TRUE(sceCdSearchFile(&b, "\\DATA\\B.BIN;1"));
    ASSERT_TRUE(sceCdSearchFile(&r, "\\README.;1"));
    ASSERT_TRUE(sceCdSearchFile(&a, "\\SYSTEM\\A.BIN;1"));
    // The empty file takes no sector, so README follows B.BIN directly. Its 10 bytes still use a
    // whole sector, which puts A.BIN one further on.
    EXPECT_EQ(r.lsn, b.lsn + 1);
    EXPECT_EQ(a.lsn, r.lsn + 1);
    EXPECT_STREQ(a.name, "A.BIN;1");

    // Two sectors across the boundary of README and A.BIN; the rest of
    // README's sector reads as zero.
    std::vector<unsigned char> buf(2 * 2048, 0xEE);
    sceCdRMode                 mode = {5, 1, 0, 0};
    // Two polls report the read as busy and the third completes it and delivers the data. The 0xEE
    // fill tells untouched bytes from the zeros that pad README's sector.
    HOST_CdSetBusyPolls(2);
    ASSERT_EQ(sceCdRead(r.lsn, 2, buf.data(), &mode), 1);
    EXPECT_EQ(sceCdStatus(), SCECdStatRead);
    EXPECT_EQ(buf[0], 0xEE); // nothing lands before the command ends
    EXPECT_EQ(sceCdSync(1), 1);
    EXPECT_EQ(sceCdSync(1), 1);
    EXPECT_EQ(sceCdSync(1), 0);
    EXPECT_EQ(sceCdGetError(), SCECdErNO);
    std::vector<unsigned char> readme = DiscBytes(4, 10), abin = DiscBytes(1, 2048);
    EXPECT_TRUE(std::equal(readme.begin(), readme.end(), buf.begin()));
    EXPECT_EQ(buf[10], 0);
    EXPECT_EQ(buf[2047], 0);
    EXPECT_TRUE(std::equal(abin.begin(), abin.end(), buf.begin() + 2048));
    EXPECT_EQ(HOST_CdStats().lastMode.trycount, 5);
}

TEST_F(Cdvd, LinksAreLeftOutAndTheFirstOfTwoSpellingsWins)
{
    TempDir outside;
    // The file exists so that a search following the OUT link would succeed; without it the check
    // on OUT would pass for the wrong reason.
    if (FILE* f = std::fopen((outside / "ANY").c_str(), "w"))
        std::fclose(f);
    m_Disc.Add("DATA/TWIN.BIN", 100, 5); // sorts before data/twin.bin by its exact spelling
    m_Disc.Add("data/twin.bin", 3000, 6);
    std::filesystem::create_directory_symlink(outside.Path(), m_Disc.Path() + "/OUT");
    std::filesystem::create_symlink(m_Disc.Path() + "/Readme", m_Disc.Path() + "/LINK.BIN");
    HOST_CdReset();

    sceCdlFILE f;
    EXPECT_EQ(sceCdSearchFile(&f, "\\LINK.BIN;1"), 0);
    EXPECT_EQ(sceCdSearchFile(&f, "\\OUT\\ANY;1"), 0);
    ASSERT_EQ(sceCdSearchFile(&f, "\\DATA\\TWIN.BIN;1"), 1);
    EXPECT_EQ(f.size, 100u);
    // Both spellings take sectors: B.BIN, EMPTY.BIN, TWIN.BIN (1), twin.bin (2), README.
    sceCdlFILE b, r;
    ASSERT_TRUE(sceCdSearchFile(&b, "\\DATA\\B.BIN;1"));
    ASSERT_TRUE(sceCdSearchFile(&r, "\\README.;1"));
    EXPECT_EQ(f.lsn, b.lsn + 1);
    // The 100 bytes of the first spelling take one sector and the 3000 of the second take two, so
    // README starts three after f.
    EXPECT_EQ(r.lsn, f.lsn + 3);
}

TEST_F(Cdvd, InjectedFaults)
{
    sceCdlFILE b;
    ASSERT_TRUE(sceCdSearchFile(&b, "\\DATA\\B.BIN;1"));
    std::vector<unsigned char> buf(2048, 0xEE);

    // A refused read returns 0 and starts nothing. Two are refused and counted, and the third goes
    // through with the same arguments.
    HOST_CdInjectBusy(2);
    EXPECT_EQ(sceCdRead(b.lsn, 1, buf.data(), nullptr), 0);
    EXPECT_EQ(sceCdRead(b.lsn, 1, buf.data(), nullptr), 0);
    EXPECT_EQ(sceCdRead(b.lsn, 1, buf.data(), nullptr), 1);
    EXPECT_EQ(sceCdSync(0), 0);
    EXPECT_EQ(buf[5], DiscPattern(2, 5));
    EXPECT_EQ(HOST_CdStats().rejected, 2);

    // An injected read error does not refuse the command: the read is accepted, the error shows
    // after the sync and the buffer keeps its 0xEE. One read uses it up, so the next succeeds.
    HOST_CdInjectReadErrors(1);
    buf.assign(2048, 0xEE);
    ASSERT_EQ(sceCdRead(b.lsn, 1, buf.data(), nullptr), 1);
    sceCdSync(0);
    EXPECT_EQ(sceCdGetError(), SCECdErREAD);
    EXPECT_EQ(buf[5], 0xEE);
    ASSERT_EQ(sceCdRead(b.lsn, 1, buf.data(), nullptr), 1);
    sceCdSync(0);
    EXPECT_EQ(sceCdGetError(), SCECdErNO);

    HOST_CdSetDiskType(SCECdPS2DVD, 2);
    EXPECT_EQ(sceCdGetDiskType(), SCECdDETCT);
    EXPECT_EQ(sceCdGetDiskType(), SCECdDETCT);
    EXPECT_EQ(sceCdGetDiskType(), SCECdPS2DVD);
}

TEST_F(Cdvd, ExitCancelsACommandUnderWay)
{
    sceCdlFILE b;
    ASSERT_TRUE(sceCdSearchFile(&b, "\\DATA\\B.BIN;1"));
    std::vector<unsigned char> buf(2048, 0xEE);
    ASSERT_EQ(sceCdRead(b.lsn, 1, buf.data(), nullptr), 1);
    // The read was accepted but not yet synced, so its data is still pending. Exit drops it, and
    // the later sync has nothing left to deliver into buf.
    sceCdInit(SCECdEXIT);
    EXPECT_FALSE(HOST_CdBusy());
    EXPECT_EQ(sceCdSync(0), 0);
    EXPECT_EQ(buf[0], 0xEE);
}
