/*
 * Runs the disc file module through the _STDIO_ function pointers against a host folder that plays
 * the disc. Before a fixture test, the folder is filled with files whose bytes follow a seed and a
 * position, the simulated drive is reset and the module is installed, so a read at any offset can
 * be checked byte by byte. Synchronous tests open, seek, read and close. Asynchronous tests queue
 * loads and then poll _STDIO_Synchronize, where finished reads reach their callbacks. Errors and
 * busy times are injected into the drive, and its counters show which searches and reads the
 * module really issued.
 */
#include "base/x_printf.h"
#include "engine/io/PS2_NewDVD.h"
#include "host/arena.h"
#include "host/cdvd.h"
#include "host/host.h"
#include "support/DiscFolder.h"

#include <gtest/gtest.h>

namespace
{
// Capture gets the text and no user pointer, so the output has to collect in a file-level string.
// It outlives a test, so clear it before switching the capture on.
std::string s_Printed;
void        Capture(const char* text) { s_Printed += text; }

class DiscFiles : public ::testing::Test
{
protected:
    // The folder is filled and discRoot set before the module is installed. The drive counters are
    // reset just before that too, so a test sees only what the installation and its own calls
    // caused.
    void SetUp() override
    {
        // The last argument is the seed of the byte pattern; ExpectRead, Slice and DiscBytes must
        // be given the same one. Sizes matter as well: 300 bytes fit in one 2048-byte sector,
        // while 100000 bytes fill 48 sectors and 1696 bytes of another.
        m_Disc.Add("Game.txt", 300, 1);
        m_Disc.Add("Data/Levels/A.atr", 100000, 2);
        m_Disc.Add("readme", 10, 3);
        m_Disc.Add("x.tr1", 40, 4);
        m_Disc.Add("big.bin", 200000, 5);
        m_Disc.Add("empty.bin", 0, 6);
        HOST_Config().discRoot = m_Disc.Path();
        HOST_CdReset();
        AsyncResults().clear();
        x_KillSTDIO();
        PS2_DVD_InitModule();
    }
    // Kills the module, so a test that kills it itself has to install it again before it ends.
    void TearDown() override
    {
        PS2_DVD_KillModule();
        HOST_ResetConfig();
        HOST_CdReset();
    }
    // Reads COUNT bytes at POS and checks them against the file's pattern.
    static void ExpectRead(unsigned int* h, int seed, int pos, int count, int expected)
    {
        // One guard byte more than requested. After a short read the guard is the byte just behind
        // the delivered data: 100 bytes asked at 99960 give 40, and buf[40] must still be 0xEE.
        std::vector<unsigned char> buf(count + 1, 0xEE);
        // An ASSERT in this helper leaves the helper alone; the calling test carries on with its
        // next statement.
        ASSERT_EQ(_STDIO_Seek(h, pos, 0), 0);
        ASSERT_EQ(_STDIO_Read(h, buf.data(), count), expected) << pos << "+" << count;
        for (int i = 0; i < expected; ++i)
            ASSERT_EQ(buf[i], DiscPattern(seed, pos + i)) << "byte " << pos + i;
        EXPECT_EQ(buf[expected], 0xEE);
        EXPECT_EQ(_STDIO_Tell(h), pos + expected);
    }
    DiscFolder m_Disc;
};
} // namespace

// The disc form starts with one backslash, uses backslashes throughout and is upper case. A name
// without an extension gets a dot before the version, so readme becomes \README.;1, and a version
// already present is not doubled. Names ending in .TR1 get no version.
TEST(DiscName, DiscForm)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"data/levels/a.atr", "\\DATA\\LEVELS\\A.ATR;1"},
        {"readme", "\\README.;1"},
        {"\\FILE.TR1", "\\FILE.TR1"},
        {"Game.txt", "\\GAME.TXT;1"},
        {"\\A.B;1", "\\A.B;1"},
        {"", "\\.;1"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ProcessFilename(c.in).c_str(), c.out) << c.in;
}

// Installing replaces the open and asynchronous load pointers but leaves AsyncRead and FileExists
// at their defaults. Killing the module puts the defaults back and reports handles left open.
TEST_F(DiscFiles, InstallsItselfAndKillRestoresTheDefaults)
{
    EXPECT_EQ(_STDIO_Open, PS2_Open);
    EXPECT_EQ(_STDIO_AsyncLoad, PS2_AsyncLoad);
    EXPECT_EQ(_STDIO_AsyncRead, DUMMY_AsyncRead);
    EXPECT_EQ(_STDIO_FileExists, DUMMY_FileExists);
    // Exactly one, because SetUp resets the counters right before its single installation.
    EXPECT_EQ(HOST_CdStats().fsResets, 1);
    EXPECT_EQ(HOST_CdStats().media, SCECdMmodeDvd);
    unsigned int* h = _STDIO_Open("game.txt", "rb");
    ASSERT_NE(h, nullptr); // left open: the shut-down frees it
    s_Printed.clear();
    x_SetPrintCapture(Capture);
    PS2_DVD_KillModule();
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(s_Printed, "There are 1 files that are still open when shutting down!\n");
    EXPECT_EQ(_STDIO_Open, DUMMY_Open);
    EXPECT_EQ(_STDIO_Synchronize, DUMMY_Synchronize);
    PS2_DVD_InitModule(); // for TearDown
}

// A PS2 DVD and an empty drive select DVD mode; the other three types in the table select CD mode.
TEST_F(DiscFiles, MediaModeFollowsTheDiscType)
{
    struct Case
    {
        int type;
        int media;
    } cases[] = {{SCECdPS2DVD, SCECdMmodeDvd},
                 {SCECdNODISC, SCECdMmodeDvd},
                 {0x12, SCECdMmodeCd},
                 {0xFD, SCECdMmodeCd},
                 {5, SCECdMmodeCd}};
    for (const Case& c : cases)
    {
        // The mode is chosen during installation, so each pass removes the module, changes the
        // disc type and installs it again.
        PS2_DVD_KillModule();
        HOST_CdSetDiskType(c.type, 3);
        PS2_DVD_InitModule();
        EXPECT_EQ(HOST_CdStats().media, c.media) << c.type;
    }
}

TEST_F(DiscFiles, RebootsTheIopOnceWithItsImage)
{
    // Earlier tests of this process may have rebooted it already.
    PS2_DVD_KillModule();
    HOST_CdReset();
    // If this process has not rebooted the IOP yet, the injected failures make the first
    // installation record three attempts. The second installation must add none, so the total is
    // still three.
    HOST_CdInjectIopFailures(2, 1);
    PS2_DVD_InitModule();
    PS2_DVD_KillModule();
    PS2_DVD_InitModule();
    const host::vector<host::string>& reboots = HOST_CdStats().iopReboots;
    ASSERT_TRUE(reboots.empty() || reboots.size() == 3u);
    for (const host::string& r : reboots)
        EXPECT_EQ(r, "cdrom0:\\SYSTEM\\IOPRP300.IMG;1");
}

// Case, slash direction, a leading slash and an explicit version make no difference to the lookup.
// A directory and a path that climbs out of the root are not found, while an empty file opens with
// length 0.
TEST_F(DiscFiles, NamesInEverySpelling)
{
    struct Case
    {
        const char* name;
        int         length; // -1: not found
    } cases[] = {
        {"Game.txt", 300},
        {"GAME.TXT", 300},
        {"/game.txt", 300},
        {"\\game.TXT;1", 300},
        {"data/levels/a.atr", 100000},
        {"DATA\\Levels\\A.ATR", 100000},
        {"readme", 10},
        {"README", 10},
        {"x.tr1", 40},
        {"missing.bin", -1},
        {"../x.tr1", -1},
        {"data", -1},
        {"empty.bin", 0},
    };
    for (const Case& c : cases)
    {
        unsigned int* h = _STDIO_Open(c.name, "rb");
        if (c.length < 0)
        {
            EXPECT_EQ(h, nullptr) << c.name;
            EXPECT_EQ(_STDIO_FileExists(c.name), 0) << c.name;
            continue;
        }
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(_STDIO_FileLength(h), c.length) << c.name;
        _STDIO_Close(h);
        EXPECT_NE(_STDIO_FileExists(c.name), 0) << c.name;
    }
}

TEST_F(DiscFiles, SearchesInDiscFormAndOnceForTheSameName)
{
    HOST_CdReset();
    unsigned int* a = _STDIO_Open("Game.txt", "rb");
    unsigned int* b = _STDIO_Open("GAME.TXT", "rb");
    unsigned int* c = _STDIO_Open("x.tr1", "rb");
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    // Game.txt and GAME.TXT have the same disc form, so the second open reuses the first search
    // but still gets its own handle. The other search is for x.tr1.
    ASSERT_EQ(HOST_CdStats().searches.size(), 2u);
    EXPECT_EQ(HOST_CdStats().searches[0], "\\GAME.TXT;1");
    EXPECT_EQ(HOST_CdStats().searches[1], "\\X.TR1");
    // A failed search keeps the remembered one.
    EXPECT_EQ(_STDIO_Open("nothing", "rb"), nullptr);
    unsigned int* d = _STDIO_Open("x.tr1", "rb");
    // The third search is the failed one. Reopening x.tr1 adds none, because the failure did not
    // overwrite its remembered entry.
    EXPECT_EQ(HOST_CdStats().searches.size(), 3u);
    for (unsigned int* h : {a, b, c, d})
        _STDIO_Close(h);
}

TEST_F(DiscFiles, ReadsAcrossSectorsAndAtTheEnd)
{
    unsigned int* h = _STDIO_Open("data/levels/a.atr", "rb");
    ASSERT_NE(h, nullptr);
    // The positions sit on edges: 2040 + 16 and 4095 + 2 cross a sector boundary, 65530 + 20
    // crosses byte 65536, which is 32 sectors, and 100000 is the exact end, where a read returns
    // 0.
    struct Case
    {
        int pos, count, expected;
    } cases[] = {
        {0, 16, 16},      {2040, 16, 16},  {2048, 2048, 2048},  {4095, 2, 2},    {3000, 90000, 90000},
        {99960, 100, 40}, {100000, 10, 0}, {0, 100000, 100000}, {65530, 20, 20}, {99999, 1, 1},
    };
    for (const Case& c : cases)
        ExpectRead(h, 2, c.pos, c.count, c.expected);
    _STDIO_Close(h);
}

TEST_F(DiscFiles, ShortReadSetsTheEndFlagUntilASeek)
{
    unsigned int*              h = _STDIO_Open("game.txt", "rb");
    std::vector<unsigned char> buf(100);
    ASSERT_EQ(_STDIO_Seek(h, 300 - 40, 0), 0);
    EXPECT_EQ(_STDIO_Read(h, buf.data(), 100), 40);
    EXPECT_EQ(_STDIO_FnEOF(h), 1);
    EXPECT_EQ(_STDIO_Read(h, buf.data(), 100), 0);
    EXPECT_EQ(_STDIO_FnEOF(h), 1);
    EXPECT_EQ(_STDIO_Seek(h, 0, 0), 0);
    EXPECT_EQ(_STDIO_FnEOF(h), 0);

    // Past the end and before the start.
    EXPECT_EQ(_STDIO_Seek(h, 10, 2), 0);
    // Seeking beyond the end is allowed: 300 + 10 = 310. The read there delivers nothing and sets
    // the end flag.
    EXPECT_EQ(_STDIO_Tell(h), 310);
    EXPECT_EQ(_STDIO_Read(h, buf.data(), 4), 0);
    EXPECT_EQ(_STDIO_FnEOF(h), 1);
    EXPECT_EQ(_STDIO_Seek(h, 5, 0), 0);
    // 5 - 6 would be -1, so the seek is refused and the position stays 5. A negative absolute
    // offset and the unknown origin 7 are refused in the same way.
    EXPECT_NE(_STDIO_Seek(h, -6, 1), 0);
    EXPECT_EQ(_STDIO_Tell(h), 5);
    EXPECT_NE(_STDIO_Seek(h, -1, 0), 0);
    EXPECT_NE(_STDIO_Seek(h, 0, 7), 0);
    EXPECT_EQ(_STDIO_Tell(h), 5);
    // The disc is read-only.
    EXPECT_EQ(_STDIO_Write(h, buf.data(), 4), 0);
    _STDIO_Close(h);
}

TEST_F(DiscFiles, SmallReadsShareOneBatchAndLargeOnesGoIn32SectorBatches)
{
    unsigned int*              h = _STDIO_Open("big.bin", "rb");
    std::vector<unsigned char> buf(100000);
    HOST_CdReset();
    ASSERT_EQ(_STDIO_Read(h, buf.data(), 16), 16);
    // These 16 bytes come from the batch the previous read fetched, so the drive sees one command
    // for both.
    ASSERT_EQ(_STDIO_Read(h, buf.data(), 16), 16);
    EXPECT_EQ(HOST_CdStats().reads, 1);

    HOST_CdReset();
    ExpectRead(h, 5, 3000, 100000, 100000);
    const host::vector<u32>& sectors = HOST_CdStats().readSectors;
    u32                      total   = 0;
    for (u32 s : sectors)
    {
        EXPECT_LE(s, 32u);
        total += s;
    }
    // Sector 1 (bytes 2048..4095) was already in the cached batch.
    EXPECT_EQ(sectors.size(), 2u);
    // 105047 / 2048 is 51, less one gives 50 sectors. With at most 32 in a batch, two commands are
    // the fewest that can carry them.
    EXPECT_EQ(total, (3000u + 100000u + 2047u) / 2048u - 1u);
    _STDIO_Close(h);
}

TEST_F(DiscFiles, SeveralFilesOpenAtOnce)
{
    unsigned int* a = _STDIO_Open("data/levels/a.atr", "rb");
    unsigned int* b = _STDIO_Open("big.bin", "rb");
    unsigned int* g = _STDIO_Open("game.txt", "rb");
    ASSERT_TRUE(a && b && g);
    // Interleaves three files, one of them read backwards. Their seeds differ, so bytes taken from
    // another file's batch would fail the pattern check.
    for (int i = 0; i < 6; ++i)
    {
        ExpectRead(a, 2, i * 5000, 3000, 3000);
        ExpectRead(b, 5, 150000 - i * 7000, 5000, 5000);
        ExpectRead(g, 1, i * 10, 20, 20);
    }
    _STDIO_Close(b);
    EXPECT_EQ(_STDIO_Tell(b), -1); // a closed handle is no longer known
    ExpectRead(a, 2, 0, 10, 10);
    _STDIO_Close(a);
    _STDIO_Close(g);
    _STDIO_Close(g); // ignored
}

TEST_F(DiscFiles, AFailingReadIsRetriedThenGivenUp)
{
    unsigned int* h = _STDIO_Open("big.bin", "rb");
    // Three errors stay below the retry limit, so the caller sees a normal read.
    HOST_CdInjectReadErrors(3);
    ExpectRead(h, 5, 10000, 100, 100);

    // More errors than the module will retry: the read must give up with -1, after fewer than 100
    // drive commands counted since SetUp.
    HOST_CdInjectReadErrors(1000);
    std::vector<unsigned char> buf(100);
    ASSERT_EQ(_STDIO_Seek(h, 50000, 0), 0);
    s_Printed.clear();
    x_SetPrintCapture(Capture);
    EXPECT_EQ(_STDIO_Read(h, buf.data(), 100), -1);
    x_SetPrintCapture(nullptr);
    EXPECT_NE(s_Printed.find("Disc read error"), std::string::npos);
    // A failed read leaves the position alone, so the caller can try again without seeking.
    EXPECT_EQ(_STDIO_Tell(h), 50000);
    EXPECT_LT(HOST_CdStats().reads, 100);

    // A failed batch is not taken for cached data.
    HOST_CdInjectReadErrors(0);
    ExpectRead(h, 5, 50000, 100, 100);

    // A busy drive only delays the command.
    HOST_CdInjectBusy(5);
    ExpectRead(h, 5, 190000, 100, 100);
    _STDIO_Close(h);
}

TEST_F(DiscFiles, AsyncLoadToTheEndPointsAtItsOffset)
{
    _STDIO_AsyncLoad("data/levels/a.atr", RecordAsyncResult, (void*)1, 5000, -1);
    // Queuing a load for an existing file does not call back; the result arrives in
    // _STDIO_Synchronize. The length -1 means up to the end, here 100000 - 5000 = 95000 bytes.
    EXPECT_TRUE(AsyncResults().empty());
    _STDIO_Synchronize();
    ASSERT_EQ(AsyncResults().size(), 1u);
    EXPECT_EQ(AsyncResults()[0].bytes, 95000u);
    EXPECT_EQ(AsyncResults()[0].data, Slice(2, 5000, 100000));
    EXPECT_EQ(AsyncResults()[0].tag, 1);
}

TEST_F(DiscFiles, AsyncLoadsCompleteInOrderOnePerPoll)
{
    HOST_CdSetBusyPolls(1);
    _STDIO_AsyncLoad("game.txt", RecordAsyncResult, (void*)1, 0, -1);
    _STDIO_AsyncLoad("missing", RecordAsyncResult, (void*)2, 0, -1);
    _STDIO_AsyncLoad("big.bin", RecordAsyncResult, (void*)3, 100, 50);
    _STDIO_AsyncLoad("x.tr1", RecordAsyncResult, (void*)4, 30, 1000); // stops at the end
    _STDIO_AsyncLoad("empty.bin", RecordAsyncResult, (void*)5, 0, -1);
    std::vector<size_t> seen;
    // Poll 1 finds game.txt busy. Poll 2 delivers it and the missing file, giving 2. Poll 3 waits
    // for big.bin and poll 4 delivers it, giving 3. Poll 5 waits for x.tr1, and poll 6 delivers it
    // together with empty.bin, giving 5. Later polls add nothing.
    for (int poll = 0; poll < 10; ++poll)
    {
        _STDIO_Synchronize();
        seen.push_back(AsyncResults().size());
    }
    // One poll finds each read still under way, the next delivers it; the
    // missing file calls back as soon as the queue reaches it.
    EXPECT_EQ(seen, (std::vector<size_t>{0, 2, 2, 3, 3, 5, 5, 5, 5, 5}));
    ASSERT_EQ(AsyncResults().size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(AsyncResults()[i].tag, i + 1);
    EXPECT_EQ(AsyncResults()[0].data, DiscBytes(1, 300));
    EXPECT_TRUE(AsyncResults()[1].null);
    EXPECT_EQ(AsyncResults()[2].data, Slice(5, 100, 150));
    EXPECT_EQ(AsyncResults()[3].bytes, 10u);
    EXPECT_EQ(AsyncResults()[3].data, Slice(4, 30, 40));
    EXPECT_TRUE(AsyncResults()[4].null);
    EXPECT_EQ(AsyncResults()[4].bytes, 0u);
}

TEST_F(DiscFiles, MissingFileWhileIdleCallsBackAtOnce)
{
    // With nothing queued the failure is reported inside the call itself, so a caller must be
    // ready for its callback before _STDIO_AsyncLoad returns.
    _STDIO_AsyncLoad("missing", RecordAsyncResult, nullptr, 0, -1);
    ASSERT_EQ(AsyncResults().size(), 1u);
    EXPECT_TRUE(AsyncResults()[0].null);
}

namespace
{
// Tag 1 queues the missing file as tag 2, tag 2 queues readme as tag 3, and tag 3 ends the chain.
// The tag travels in the user pointer.
void Chain(const void* data, unsigned int bytes, void* user)
{
    RecordAsyncResult(data, bytes, user);
    int tag = (int)HOST_HandleKey(user);
    if (tag < 3)
        _STDIO_AsyncLoad(tag == 1 ? "missing" : "readme", Chain, HOST_KeyHandle((u32)(tag + 1)), 0, -1);
}
} // namespace

TEST_F(DiscFiles, LoadsQueuedFromACallbackStartAfterItReturns)
{
    _STDIO_AsyncLoad("game.txt", Chain, (void*)1, 0, -1);
    _STDIO_Synchronize();
    // Game.txt delivered; its follower (missing) fails, whose follower starts.
    ASSERT_EQ(AsyncResults().size(), 2u);
    EXPECT_TRUE(AsyncResults()[1].null);
    // The drive is already busy with readme, which was queued by the failure callback during the
    // same poll. The next poll delivers it.
    EXPECT_TRUE(HOST_CdBusy());
    _STDIO_Synchronize();
    ASSERT_EQ(AsyncResults().size(), 3u);
    EXPECT_EQ(AsyncResults()[2].data, DiscBytes(3, 10));
}

TEST_F(DiscFiles, SynchronousAccessWaitsForTheAsyncReadAndKeepsItsData)
{
    HOST_CdSetBusyPolls(100);
    _STDIO_AsyncLoad("game.txt", RecordAsyncResult, nullptr, 0, -1);
    unsigned int* h = _STDIO_Open("big.bin", "rb");
    ExpectRead(h, 5, 0, 5000, 5000);
    _STDIO_Close(h);
    EXPECT_TRUE(AsyncResults().empty());
    // One poll is enough although 100 busy polls were set: the synchronous access has already
    // waited for the load, but its callback was held back until now.
    _STDIO_Synchronize();
    ASSERT_EQ(AsyncResults().size(), 1u);
    EXPECT_EQ(AsyncResults()[0].data, DiscBytes(1, 300));
}

TEST_F(DiscFiles, AsyncErrorsAreRetriedThenReportedAsFailure)
{
    HOST_CdInjectReadErrors(2);
    _STDIO_AsyncLoad("game.txt", RecordAsyncResult, nullptr, 0, -1);
    // Two polls are used up by the two injected errors, and the third delivers the data.
    for (int i = 0; i < 3; ++i)
        _STDIO_Synchronize();
    ASSERT_EQ(AsyncResults().size(), 1u);
    EXPECT_EQ(AsyncResults()[0].data, DiscBytes(1, 300));

    HOST_CdInjectReadErrors(1000);
    _STDIO_AsyncLoad("game.txt", RecordAsyncResult, nullptr, 0, -1);
    // Enough polls to use up the retries. The callback then runs exactly once, with a null
    // pointer.
    for (int i = 0; i < 20; ++i)
        _STDIO_Synchronize();
    ASSERT_EQ(AsyncResults().size(), 2u);
    EXPECT_TRUE(AsyncResults()[1].null);
}
