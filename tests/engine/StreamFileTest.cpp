/*
 * Drives the _STDIO_ function pointers against a generated disc folder and checks both the bytes
 * delivered and the transfers that the host sound layer recorded. Files are added as name, size
 * and seed, and DiscBytes(seed, size) or Slice(seed, from, to) rebuilds the expected contents.
 * Blocking reads show up on channel 8 and queued loads on channel 9. Under the fixture the clock
 * stands still unless a test advances it, so queued work moves in countable steps. Completions
 * pass through RecordAsyncResult into AsyncResults, which SetUp empties.
 */
#include "base/x_time.h"
#include "engine/PS2_Main.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "host/arena.h"
#include "host/cdvd.h"
#include "host/host.h"
#include "host/iop.h"
#include "host/sound.h"
#include "host/timer.h"
#include "support/DiscFolder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

class StreamFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Disc.Add("Game.txt", 300, 1);
        m_Disc.Add("data/small.bin", 3000, 2);
        m_Disc.Add("data/big.bin", 200000, 3);
        m_Disc.Add("other.bin", 3000, 4);
        m_Disc.Add("odd.bin", 77, 5);
        HOST_Config().discRoot  = m_Disc.Path();
        HOST_Config().fixedStep = true; // the clock moves only when a test says so
        HOST_TimerReset();
        x_InitTime();
        HOST_CdReset();
        HOST_SoundReset();
        HOST_IopReset();
        AsyncResults().clear();
        x_KillSTDIO();
        // The disc handlers have to be in place before the multistream interface starts, because
        // it keeps the handlers it finds, sends write-mode opens to them and puts them back when
        // killed. TearDown therefore kills the interface first.
        PS2_DVD_InitModule();
        InitMultistreamInterface();
    }
    void TearDown() override
    {
        KillMultistreamInterface();
        PS2_DVD_KillModule();
        x_KillTime();
        HOST_ResetConfig();
        HOST_CdReset();
        HOST_SoundReset();
    }
    // One frame: the clock moves on and the owner polls.
    static void Pass()
    {
        HOST_TimerAdvanceFrame();
        _STDIO_Synchronize();
    }
    // Returns a copy, so a result held across a read would still show the old list. The tests call
    // this again after each step.
    static host::vector<HostSoundTransfer> Transfers() { return HOST_SoundStats().transfers; }
    DiscFolder                             m_Disc;
};
} // namespace

TEST_F(StreamFiles, InstallsInFrontOfTheDiscLayer)
{
    EXPECT_TRUE(CMultistreamInterface::IsInstalled());
    EXPECT_EQ(_STDIO_Open, CMultistreamInterface::Open);
    EXPECT_EQ(_STDIO_Synchronize, CMultistreamInterface::Synchronize);
    EXPECT_EQ(_STDIO_Flush, DUMMY_Flush);
    EXPECT_EQ(_STDIO_ResolveFile, DUMMY_ResolveFile);
    ASSERT_EQ(HOST_IopLoads().size(), 2u);
    EXPECT_EQ(HOST_IopLoads()[0].path, "cdrom0:\\DATA\\SOUND\\LIBSD.IRX");
    EXPECT_EQ(HOST_IopLoads()[1].path, "cdrom0:\\DATA\\SOUND\\STREAM.IRX");
    EXPECT_EQ(HOST_SoundStats().streamBuffers, (host::vector<int>{8, 9}));
    EXPECT_EQ(HOST_SoundStats().maxStreams, 10);
    EXPECT_EQ(HOST_SoundStats().media, 2);

    // Put back what it found when shut down.
    KillMultistreamInterface();
    EXPECT_EQ(_STDIO_Open, PS2_Open);

    // Without the fast-load service the disc handlers stay in charge.
    HOST_SoundSetFastLoadResults(-1, 0);
    InitMultistreamInterface();
    EXPECT_FALSE(CMultistreamInterface::IsInstalled());
    EXPECT_EQ(_STDIO_Open, PS2_Open);
}

TEST_F(StreamFiles, OpenExistsAndClose)
{
    // Different letter case, a leading backslash, either kind of separator and a ;1 suffix must
    // all lead to the same file. A folder name and a path that climbs with .. count as not found.
    struct Case
    {
        const char* name;
        int         size; // 0: not found
    } cases[] = {{"Game.txt", 300}, {"DATA/SMALL.BIN", 3000}, {"\\data\\big.bin;1", 200000}, {"missing", 0},
                 {"data", 0},       {"../Game.txt", 0}};
    for (const Case& c : cases)
    {
        unsigned int* h = _STDIO_Open(c.name, "rb");
        EXPECT_EQ(_STDIO_FileExists(c.name) != 0, c.size != 0) << c.name;
        if (!c.size)
        {
            EXPECT_EQ(h, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(_STDIO_FileLength(h), c.size) << c.name;
        EXPECT_EQ(_STDIO_Tell(h), 0);
        _STDIO_Close(h);
        // The handle is used after closing on purpose: a stale handle must answer -1, not the old
        // length.
        EXPECT_EQ(_STDIO_FileLength(h), -1);
    }
    // Lookups of missing files keep no identifiers.
    EXPECT_EQ(HOST_SoundOpenFileIds(), 0);
    _STDIO_Close(nullptr); // ignored
}

TEST_F(StreamFiles, WriteModeGoesToThePreviousLayer)
{
    unsigned int* h = _STDIO_Open("game.txt", "wb");
    ASSERT_NE(h, nullptr);
    // A handle from the layer beneath is recognised by the top bit of its key minus one. The empty
    // transfer list confirms that the open did not go through the fast loader.
    EXPECT_NE((HOST_HandleKey(h) - 1) & 0x80000000u, 0u);
    EXPECT_TRUE(HOST_SoundStats().transfers.empty());
    // The disc layer beneath opens everything for reading and writes nothing.
    std::vector<unsigned char> buf(300);
    EXPECT_EQ(_STDIO_Read(h, buf.data(), 300), 300);
    EXPECT_EQ(buf, DiscBytes(1, 300));
    // The two write results differ by cause: 0 means an open file that took no bytes, while the -1
    // after the close means a dead handle.
    EXPECT_EQ(_STDIO_Write(h, buf.data(), 4), 0);
    EXPECT_EQ(_STDIO_Seek(h, 0, 2), 0);
    EXPECT_EQ(_STDIO_Tell(h), 300);
    EXPECT_TRUE(HOST_SoundStats().transfers.empty());
    _STDIO_Close(h);
    EXPECT_EQ(_STDIO_Write(h, buf.data(), 4), -1);
}

// A 10-byte read fetches the whole 3000-byte file, rounded up to 16-byte units: 188 * 16 = 3008.
// The second read continues at byte 10 out of that buffer, so the transfer count stays at 1.
TEST_F(StreamFiles, SmallReadsFillTheReadAheadBuffer)
{
    unsigned int*              h = _STDIO_Open("data/small.bin", "rb");
    std::vector<unsigned char> buf(16);
    ASSERT_EQ(_STDIO_Read(h, buf.data(), 10), 10);
    ASSERT_EQ(Transfers().size(), 1u);
    EXPECT_EQ(Transfers()[0].channel, 8);
    EXPECT_EQ(Transfers()[0].offset, 0);
    EXPECT_EQ(Transfers()[0].bytes, 3008);
    ASSERT_EQ(_STDIO_Read(h, buf.data(), 10), 10);
    EXPECT_EQ(Transfers().size(), 1u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 10, Slice(2, 10, 20).begin()));
    _STDIO_Close(h);
}

TEST_F(StreamFiles, LargeReadsSplitIntoStagedHeadAlignedMiddleAndStagedTail)
{
    // The target starts 4 bytes past a 16-byte boundary, so 12 bytes go through a staged 16-byte
    // transfer to reach buf + 16. The middle then moves 6249 units, 99984 bytes, from file offset
    // 12 straight into place. That leaves 100000 - 12 - 99984 = 4 bytes, staged from offset 99996.
    // Staging keeps the full 16-byte units from spilling outside the caller's range.
    unsigned int*                    h = _STDIO_Open("data/big.bin", "rb");
    alignas(16) static unsigned char buf[100016];
    ASSERT_EQ(_STDIO_Read(h, buf + 4, 100000), 100000);
    ASSERT_EQ(Transfers().size(), 3u);
    EXPECT_EQ(Transfers()[0].bytes, 16);
    EXPECT_EQ(Transfers()[1].bytes, 99984);
    EXPECT_EQ(Transfers()[1].offset, 12);
    EXPECT_EQ(Transfers()[2].bytes, 16);
    EXPECT_EQ(Transfers()[2].offset, 99996);
    EXPECT_TRUE(std::equal(buf + 4, buf + 100004, DiscBytes(3, 100000).begin()));

    // An aligned read of whole units is one transfer straight into the buffer.
    ASSERT_EQ(_STDIO_Seek(h, 64, 0), 0);
    ASSERT_EQ(_STDIO_Read(h, buf, 64), 64);
    ASSERT_EQ(Transfers().size(), 4u);
    EXPECT_EQ(Transfers()[3].bytes, 64);
    _STDIO_Close(h);
}

TEST_F(StreamFiles, ReadsDeliverTheFileBytesWhateverTheAlignment)
{
    struct File
    {
        const char* name;
        int         seed, size;
    } files[] = {{"data/small.bin", 2, 3000}, {"data/big.bin", 3, 200000}, {"odd.bin", 5, 77}};
    alignas(16) static unsigned char buf[140000];
    unsigned                         r    = 12345;
    // A fixed start value makes the sequence the same on each run, so a failure can be repeated.
    // The result is the high half of r reduced by n, hence below both n and 65536.
    auto                             Next = [&](unsigned n) { return (r = r * 1103515245u + 12345u) / 65536u % n; };
    for (const File& f : files)
    {
        unsigned int* h = _STDIO_Open(f.name, "rb");
        ASSERT_NE(h, nullptr);
        for (int i = 0; i < 60; ++i)
        {
            const int align = (int)Next(16);
            // The extra 20 lets a position land past the end, where the seek still succeeds and
            // the read returns 0. For odd.bin at 90, want is max(0, 77 - 90) = 0, Tell stays at 90
            // and the end flag is 1.
            const int pos   = (int)Next((unsigned)f.size + 20);
            // One read in three may be long enough to be split into head, middle and tail; the
            // others stay under 300 bytes and suit the read-ahead buffer.
            const int count = (int)(i % 3 == 0 ? Next(120000) : Next(300));
            const int want  = std::max(0, std::min(count, f.size - pos));
            std::memset(buf, 0xEE, sizeof(buf));
            ASSERT_EQ(_STDIO_Seek(h, pos, 0), 0);
            ASSERT_EQ(_STDIO_Read(h, buf + align, count), want) << f.name << " " << pos << "+" << count;
            for (int k = 0; k < want; ++k)
                ASSERT_EQ(buf[align + k], DiscPattern(f.seed, pos + k)) << f.name << " byte " << pos + k;
            // The byte after the wanted range must keep its fill value, which catches a transfer
            // rounded up to 16 bytes that spills past the caller's count.
            EXPECT_EQ(buf[align + want], 0xEE);
            EXPECT_EQ(_STDIO_Tell(h), pos + want);
            EXPECT_EQ(_STDIO_FnEOF(h), pos + want >= f.size ? 1 : 0);
        }
        _STDIO_Close(h);
    }
}

TEST_F(StreamFiles, SeekTellAndEnd)
{
    unsigned int* h = _STDIO_Open("game.txt", "rb");
    EXPECT_EQ(_STDIO_FnEOF(h), 0);
    EXPECT_EQ(_STDIO_Seek(h, 0, 2), 0);
    EXPECT_EQ(_STDIO_Tell(h), 300);
    EXPECT_EQ(_STDIO_FnEOF(h), 1);
    EXPECT_EQ(_STDIO_Seek(h, 20, 0), 0);
    // From position 20, going back 30 would give -10, and 301 back from the end of 300 bytes would
    // give -1. Both are refused, and a refused seek must leave the position at 20.
    EXPECT_EQ(_STDIO_Seek(h, -30, 1), -1);
    EXPECT_EQ(_STDIO_Seek(h, -301, 2), -1);
    EXPECT_EQ(_STDIO_Tell(h), 20);
    EXPECT_EQ(_STDIO_Seek(h, 5, 9), 0); // an unknown origin leaves the position
    EXPECT_EQ(_STDIO_Tell(h), 20);
    _STDIO_Close(h);
    EXPECT_EQ(_STDIO_Seek(h, 0, 0), -1);
    EXPECT_EQ(_STDIO_Tell(h), -1);
    EXPECT_EQ(_STDIO_FnEOF(h), 0);
}

TEST_F(StreamFiles, ClosingDropsTheReadAheadData)
{
    unsigned int*              a = _STDIO_Open("data/small.bin", "rb");
    std::vector<unsigned char> buf(10);
    ASSERT_EQ(_STDIO_Read(a, buf.data(), 10), 10);
    _STDIO_Close(a);
    // The kit hands the freed identifier to the next file: same handle.
    unsigned int* b = _STDIO_Open("other.bin", "rb");
    // Without the same handle value the test would prove nothing. Both files are 3000 bytes long,
    // so a buffer still tagged with this handle would pass a length check and hand out the bytes
    // of seed 2 instead of seed 4.
    ASSERT_EQ(b, a);
    ASSERT_EQ(_STDIO_Read(b, buf.data(), 10), 10);
    EXPECT_EQ(buf, DiscBytes(4, 10));
    _STDIO_Close(b);
}

TEST_F(StreamFiles, SeveralFilesOpenAtOnce)
{
    unsigned int* a = _STDIO_Open("data/small.bin", "rb");
    unsigned int* b = _STDIO_Open("other.bin", "rb");
    unsigned int* c = _STDIO_Open("data/big.bin", "rb");
    ASSERT_TRUE(a && b && c);
    std::vector<unsigned char> buf(5000);
    // The files take turns, so each read has to resume at its own file's position even though
    // another file was read in between. The 4999-byte read into buf + 1 also brings in the staged
    // path for unaligned targets between the two small reads.
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_EQ(_STDIO_Read(a, buf.data(), 7), 7);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 7, Slice(2, i * 7, i * 7 + 7).begin()));
        ASSERT_EQ(_STDIO_Read(b, buf.data(), 9), 9);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 9, Slice(4, i * 9, i * 9 + 9).begin()));
        ASSERT_EQ(_STDIO_Read(c, buf.data() + 1, 5000 - 1), 4999);
        EXPECT_TRUE(std::equal(buf.begin() + 1, buf.end(), Slice(3, i * 4999, i * 4999 + 4999).begin()));
    }
    for (unsigned int* h : {a, b, c})
        _STDIO_Close(h);
    EXPECT_EQ(HOST_SoundOpenFileIds(), 0);
}

TEST_F(StreamFiles, IgnoredCompletionsAndDiscErrorsOnlyDelay)
{
    unsigned int*                    h = _STDIO_Open("data/big.bin", "rb");
    alignas(16) static unsigned char buf[4096];
    // Two transfers end short and three flushes report errors, with completions held back as well.
    // The read must refuse the short completions, try again and still return the full 4096 bytes;
    // the caller sees no error.
    HOST_SoundInjectShortTransfers(2);
    HOST_SoundInjectFlushErrors(3);
    HOST_SoundSetTransferDelay(2);
    const int cdErrors = HOST_SoundStats().cdErrorCalls;
    ASSERT_EQ(_STDIO_Read(h, buf, 4096), 4096);
    EXPECT_TRUE(std::equal(buf, buf + 4096, DiscBytes(3, 4096).begin()));
    const host::vector<int>& answers = HOST_SoundStats().answers;
    ASSERT_GE(answers.size(), 2u);
    EXPECT_EQ(answers[0], SOUND_FASTLOAD_IGNORED);
    EXPECT_EQ(answers.back(), SOUND_FASTLOAD_TAKEN);
    EXPECT_GE(HOST_SoundStats().cdErrorCalls, cdErrors + 3);
    _STDIO_Close(h);
}

TEST_F(StreamFiles, WholeFileLoadsRunOneAtATimeInOrder)
{
    // The first request starts its transfer inside the call, since nothing else is running; the
    // later ones wait. An end of -1 takes the rest of the file, and the second request is cut to
    // 3000 - 1000 = 2000 bytes.
    _STDIO_AsyncLoad("game.txt", RecordAsyncResult, (void*)1, 0, -1);
    _STDIO_AsyncLoad("data/small.bin", RecordAsyncResult, (void*)2, 1000, 5000); // stops at the end
    _STDIO_AsyncLoad("missing", RecordAsyncResult, (void*)3, 0, -1);
    _STDIO_AsyncLoad("odd.bin", RecordAsyncResult, (void*)4, 5, -1);
    ASSERT_EQ(Transfers().size(), 1u);
    EXPECT_EQ(Transfers()[0].channel, 9);
    EXPECT_EQ(Transfers()[0].bytes, 300);
    std::vector<size_t> seen;
    for (int i = 0; i < 5; ++i)
    {
        Pass();
        seen.push_back(AsyncResults().size());
    }
    // Each pass ends one transfer; the next load starts in the same pass, and
    // a missing file is answered as soon as its turn comes.
    EXPECT_EQ(seen, (std::vector<size_t>{1, 3, 4, 4, 4}));
    ASSERT_EQ(AsyncResults().size(), 4u);
    EXPECT_EQ(AsyncResults()[0].data, DiscBytes(1, 300));
    EXPECT_EQ(AsyncResults()[1].bytes, 2000u);
    EXPECT_EQ(AsyncResults()[1].data, Slice(2, 1000, 3000));
    EXPECT_TRUE(AsyncResults()[2].null);
    EXPECT_EQ(AsyncResults()[3].data, Slice(5, 5, 77));
    EXPECT_EQ(_STDIO_ReadsQueued(nullptr), 0);
    EXPECT_EQ(HOST_SoundOpenFileIds(), 0);
}

TEST_F(StreamFiles, TheServicePassRunsAtMostOncePer50000Ticks)
{
    _STDIO_AsyncLoad("game.txt", RecordAsyncResult, (void*)1, 0, -1);
    _STDIO_AsyncLoad("other.bin", RecordAsyncResult, (void*)2, 0, -1);
    // The clock moves here and not again in this test. Because of that, the later poll can report
    // the second completion without running a service pass, and the third load has to be started
    // by the request itself.
    Pass();
    ASSERT_EQ(AsyncResults().size(), 1u);
    EXPECT_EQ(Transfers().size(), 2u);
    _STDIO_Synchronize(); // the transfer ends, but the pass is not due
    ASSERT_EQ(AsyncResults().size(), 2u);
    _STDIO_AsyncLoad("odd.bin", RecordAsyncResult, (void*)3, 0, -1); // a new request starts at once
    EXPECT_EQ(Transfers().size(), 3u);
}

namespace
{
// Lets the completion reach a file that the test opened, which must stay open until the load has
// been answered.
unsigned int* s_Handle = nullptr;
void          ReadInside(const void* data, unsigned int bytes, void* user)
{
    RecordAsyncResult(data, bytes, user);
    // A synchronous read from inside a completion.
    unsigned char buf[40];
    _STDIO_Seek(s_Handle, 0, 0);
    // The read is an argument of this call, so buf is filled before the result is recorded. It
    // runs while the queue is still delivering game.txt, so a blocking read must not wait for that
    // delivery to finish.
    RecordAsyncResult(buf, (unsigned)_STDIO_Read(s_Handle, buf, 40), user);
}
} // namespace

TEST_F(StreamFiles, ACompletionMayReadSynchronously)
{
    s_Handle = _STDIO_Open("data/big.bin", "rb");
    _STDIO_AsyncLoad("game.txt", ReadInside, nullptr, 0, -1);
    Pass();
    ASSERT_EQ(AsyncResults().size(), 2u);
    EXPECT_EQ(AsyncResults()[1].data, DiscBytes(3, 40));
    _STDIO_Close(s_Handle);
}

TEST_F(StreamFiles, PartialReadsFillTheCallersBuffer)
{
    unsigned int*                    h = _STDIO_Open("data/big.bin", "rb");
    alignas(16) static unsigned char buf[70016];
    // Accepted reads get positive, rising identifiers; 0 is kept for a refused one. The targets
    // overlap: the second read writes over the start of the first one's range and the third over
    // its last three bytes, so the order of both the reads and the checks matters.
    int a = _STDIO_AsyncRead(h, RecordAsyncResult, (void*)1, buf + 3, 1000, 70000); // head, middle, tail
    int b = _STDIO_AsyncRead(h, RecordAsyncResult, (void*)2, buf, 199990, 100);     // stops at the end
    int c = _STDIO_AsyncRead(h, nullptr, nullptr, buf + 70000, 8, 16);              // no callback
    EXPECT_TRUE(a > 0 && b > a && c > b);
    EXPECT_EQ(_STDIO_AsyncReadDone(a), 0);
    EXPECT_EQ(_STDIO_ReadsQueued(h), 3);
    // An identifier that is not in the queue counts as done, so waiting on one cannot loop
    // forever.
    EXPECT_EQ(_STDIO_AsyncReadDone(12345), 1);
    // No Synchronize call is made here or in the next loop. Asking for the state has to drive the
    // queue by itself, or code that waits on the answer would hang. The limit of 10 turns such a
    // hang into a failure.
    for (int i = 0; i < 10 && !_STDIO_AsyncReadDone(a); ++i)
        HOST_TimerAdvanceFrame();
    ASSERT_EQ(AsyncResults().size(), 1u);
    EXPECT_EQ(AsyncResults()[0].bytes, 70000u);
    // Checked before the queue moves on, because the next two reads overwrite both ends of this
    // range.
    EXPECT_TRUE(std::equal(buf + 3, buf + 70003, Slice(3, 1000, 71000).begin()));
    for (int i = 0; i < 10 && _STDIO_ReadsQueued(h); ++i)
        HOST_TimerAdvanceFrame();
    ASSERT_EQ(AsyncResults().size(), 2u);
    EXPECT_EQ(AsyncResults()[1].bytes, 10u);
    EXPECT_EQ(AsyncResults()[1].data, Slice(3, 199990, 200000));
    EXPECT_TRUE(std::equal(buf + 70000, buf + 70016, Slice(3, 8, 24).begin()));
    // The file's own position is not the reads' business.
    EXPECT_EQ(_STDIO_Tell(h), 0);
    _STDIO_Close(h);
}

TEST_F(StreamFiles, APartialReadOfAClosedFileFails)
{
    unsigned int*                    h = _STDIO_Open("data/big.bin", "rb");
    alignas(16) static unsigned char buf[200000];
    _STDIO_AsyncRead(h, RecordAsyncResult, (void*)1, buf, 0, 100000);
    _STDIO_AsyncRead(h, RecordAsyncResult, (void*)2, buf, 0, 10);
    // One read is under way and one is waiting when the file closes. Each must still be answered
    // exactly once, with null, so that its owner does not wait for good.
    _STDIO_Close(h);
    for (int i = 0; i < 4; ++i)
        Pass();
    ASSERT_EQ(AsyncResults().size(), 2u);
    EXPECT_TRUE(AsyncResults()[0].null);
    EXPECT_TRUE(AsyncResults()[1].null);
    // With the handle already closed the request is refused at once: 0 is returned, not an
    // identifier.
    EXPECT_EQ(_STDIO_AsyncRead(h, RecordAsyncResult, nullptr, buf, 0, 10), 0);
}

// Goes without the fixture so that the disc root comes from the command line and the modules start
// one after another as in a normal boot: base layer, disc layer, IRX modules, then the multistream
// interface. They are shut down in the opposite order.
TEST(StreamBoot, TheCommandLineDiscIsReadThroughTheLayers)
{
    DiscFolder disc;
    disc.Add("DATA/HELLO.TXT", 5, 9);
    TempDir     out;
    // Named strings keep the text alive while argv points into it.
    std::string discArg = disc.Path(), outArg = out.Path();
    char*       argv[] = {(char*)"corvane", (char*)"--disc", discArg.data(), (char*)"--out", outArg.data()};
    ASSERT_TRUE(HOST_ParseCommandLine(5, argv));
    HOST_CdReset();
    HOST_SoundReset();
    x_Init();
    PS2_DVD_InitModule();
    LoadSystemIRXFiles();
    InitMultistreamInterface();
    unsigned int* h = _STDIO_Open("data/hello.txt", "rb");
    ASSERT_NE(h, nullptr);
    unsigned char buf[8] = {};
    // Asking for 8 bytes of a 5-byte file returns 5, and the one recorded transfer shows that the
    // read went through the fast loader, not the disc layer beneath.
    EXPECT_EQ(_STDIO_Read(h, buf, 8), 5);
    EXPECT_TRUE(std::equal(buf, buf + 5, DiscBytes(9, 5).begin()));
    EXPECT_EQ(HOST_SoundStats().transfers.size(), 1u);
    _STDIO_Close(h);
    KillMultistreamInterface();
    PS2_DVD_KillModule();
    x_Kill();
    HOST_ResetConfig();
}
