/*
 * Exercises the stdio layer through its replaceable handler table: installing handlers, reading,
 * seeking and writing, buffered printing, cutting of long texts, and asynchronous loads. Each test
 * works in its own temporary directory and starts from the default handlers. Text printed with
 * x_fprintf is checked on disk before and after a close, and queued loads are checked before and
 * after _STDIO_Synchronize, since the time at which data arrives matters as much as its content.
 */
#include "base/x_stdio.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "support/Files.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

class FileHandlers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both directories are the same, so files written directly by a test can be opened through
        // the handlers, and files the handlers write can be read back directly.
        HOST_Config().hostRoot = m_Dir.Path();
        HOST_Config().outDir   = m_Dir.Path();
        x_KillSTDIO();
    }
    void TearDown() override
    {
        // The table and the configuration are global, so both are put back here or the next test
        // would inherit them.
        x_KillSTDIO();
        HOST_ResetConfig();
    }
    TempDir m_Dir;
};

x_IOHandlers Get() { return x_IOHandlers::Current(); }

// Places one name at start 10 with length 20 and returns 0 for other names, which leaves them to
// the ordinary file lookup.
int FakeResolve(const char** name, int* start, int* length)
{
    if (std::string(*name) != "inside.bin")
        return 0;
    *start  = 10;
    *length = 20;
    return 1;
}

int s_FakeReads = 0;
int FakeRead(unsigned int*, unsigned char*, int bytes)
{
    ++s_FakeReads;
    return bytes;
}
} // namespace

TEST_F(FileHandlers, DefaultsAndPartialInstallation)
{
    x_IOHandlers h = Get();
    EXPECT_EQ(h.open, DUMMY_Open);
    EXPECT_EQ(h.fileExists, DUMMY_FileExists);
    EXPECT_EQ(h.synchronize, DUMMY_Synchronize);

    // A layer installs two slots; installing again with only one of them
    // puts the default back in the other, not the earlier layer's handler.
    x_SetIOHandlers(nullptr, nullptr, FakeRead, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, FakeResolve, nullptr);
    EXPECT_EQ(Get().read, FakeRead);
    EXPECT_EQ(Get().resolveFile, FakeResolve);
    x_SetIOHandlers(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, FakeResolve, nullptr);
    EXPECT_EQ(Get().read, DUMMY_Read);

    // FileExists works through the table: the resolver places "inside.bin".
    EXPECT_TRUE(_STDIO_FileExists("inside.bin"));
    EXPECT_FALSE(_STDIO_FileExists("missing.bin"));
    // FakeResolve declines this name, so the positive answer comes from the file on disk.
    WriteAll(m_Dir / "real.bin", "x");
    EXPECT_TRUE(_STDIO_FileExists("real.bin"));

    x_KillSTDIO();
    EXPECT_EQ(Get().resolveFile, DUMMY_ResolveFile);
    EXPECT_EQ(_STDIO_Print, DUMMY_Print);
    EXPECT_EQ(_STDIO_PrintAt, DUMMY_PrintAt);
}

TEST_F(FileHandlers, OpenReadSeekWriteClose)
{
    WriteAll(m_Dir / "data.bin", "0123456789");
    unsigned int* h = _STDIO_Open("data.bin", "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(_STDIO_FileLength(h), 10);
    unsigned char buf[16] = {};
    EXPECT_EQ(_STDIO_Read(h, buf, 4), 4);
    EXPECT_EQ(std::string((char*)buf, 4), "0123");
    EXPECT_EQ(_STDIO_Tell(h), 4);
    EXPECT_FALSE(_STDIO_FnEOF(h));
    // Origin 2 counts from the end: 10 - 2 = 8, so the 16-byte request below gets only the two
    // bytes left.
    EXPECT_EQ(_STDIO_Seek(h, -2, 2), 0);
    EXPECT_EQ(_STDIO_Read(h, buf, 16), 2);
    EXPECT_EQ(std::string((char*)buf, 2), "89");
    EXPECT_TRUE(_STDIO_FnEOF(h));
    EXPECT_EQ(_STDIO_Seek(h, 3, 0), 0);
    // Origin 1 counts from the current position: 3 + 1 = 4.
    EXPECT_EQ(_STDIO_Seek(h, 1, 1), 0);
    EXPECT_EQ(_STDIO_Tell(h), 4);
    // A seek to before the start reports -1.
    EXPECT_EQ(_STDIO_Seek(h, -100, 1), -1);
    _STDIO_Close(h);

    EXPECT_EQ(_STDIO_Open("missing.bin", "rb"), nullptr);
    // A path that climbs out of the root gets no handle, even for writing.
    EXPECT_EQ(_STDIO_Open("../escape.bin", "wb"), nullptr);

    // "wt" truncates, "a" appends at the end.
    h = _STDIO_Open("data.bin", "wt");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(_STDIO_Write(h, (const unsigned char*)"ab", 2), 2);
    _STDIO_Close(h);
    EXPECT_EQ(ReadAll(m_Dir / "data.bin"), "ab");
    h = _STDIO_Open("data.bin", "a");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(_STDIO_Tell(h), 2);
    // The byte comes back as unsigned 255, so it can't be mistaken for a -1 error result.
    EXPECT_EQ(x_fputc(0xFF, h), 255);
    _STDIO_Close(h);
    EXPECT_EQ(ReadAll(m_Dir / "data.bin"), std::string("ab\xff"));
}

TEST_F(FileHandlers, BufferedPrintFlushesWhenFullAndOnClose)
{
    unsigned int* h = _STDIO_Open("log.txt", "wt");
    ASSERT_NE(h, nullptr);
    std::string line(100, 'x');
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(x_fprintf(h, "%s", line.c_str()), 100);
    // 20000 bytes were printed, but only 16384 are on disk: 163 whole lines and 84 bytes of the
    // next. The other 3616 wait for the close.
    EXPECT_EQ(ReadAll(m_Dir / "log.txt").size(), 16384u);
    _STDIO_Close(h);
    EXPECT_EQ(ReadAll(m_Dir / "log.txt").size(), 20000u);

    // A second handle takes the buffer over: the first one's text goes out.
    unsigned int* a = _STDIO_Open("a.txt", "wt");
    unsigned int* b = _STDIO_Open("b.txt", "wt");
    x_fprintf(a, "alpha %d", 1);
    EXPECT_EQ(ReadAll(m_Dir / "a.txt"), "");
    x_fprintf(b, "beta");
    EXPECT_EQ(ReadAll(m_Dir / "a.txt"), "alpha 1");
    _STDIO_Close(a);
    _STDIO_Close(b);
    EXPECT_EQ(ReadAll(m_Dir / "b.txt"), "beta");
}

TEST_F(FileHandlers, OverlongTextsAreCut)
{
    std::string big(2000, 'y');
    const char* t = fs("%s", big.c_str());
    EXPECT_EQ(std::string(t).size(), 511u);

    unsigned int* h = _STDIO_Open("cut.txt", "wt");
    // The result counts the characters kept, not the 2000 asked for.
    EXPECT_EQ(x_fprintf(h, "%s", big.c_str()), 511);
    _STDIO_Close(h);
    EXPECT_EQ(ReadAll(m_Dir / "cut.txt").size(), 511u);

    // The host path buffer cuts an over-long name rather than overrunning.
    std::string longName(5000, 'n');
    EXPECT_EQ(_STDIO_Open(longName.c_str(), "rb"), nullptr);
}

namespace
{
// What one callback received. The bytes are copied, so the checks don't depend on the buffer
// outliving the callback, and null is kept apart because an empty string alone could not show it.
struct Load
{
    std::string data;
    unsigned    bytes;
    bool        null;
};
std::vector<Load> s_Loads;

void OnLoad(const void* data, unsigned int bytes, void* context)
{
    s_Loads.push_back({data ? std::string((const char*)data, bytes) : "", bytes, data == nullptr});
    // The context serves only as a flag. The nested load passes null, so it does not queue another
    // one in turn.
    if (context)
        _STDIO_AsyncLoad("one.bin", OnLoad, nullptr, 0, -1); // waits for the next pass
}
} // namespace

TEST_F(FileHandlers, AsyncLoadsCompleteInOrderInSynchronize)
{
    WriteAll(m_Dir / "one.bin", "first file");
    WriteAll(m_Dir / "two.bin", "second");
    WriteAll(m_Dir / "empty.bin", "");
    s_Loads.clear();

    _STDIO_AsyncLoad("missing.bin", OnLoad, nullptr, 0, -1);
    _STDIO_AsyncLoad("empty.bin", OnLoad, nullptr, 0, -1);
    ASSERT_EQ(s_Loads.size(), 2u); // failures report at once
    EXPECT_TRUE(s_Loads[0].null && s_Loads[1].null);
    s_Loads.clear();

    // Length -1 reads to the end of the file: from offset 6, "first file" gives "file".
    _STDIO_AsyncLoad("one.bin", OnLoad, nullptr, 6, -1);
    _STDIO_AsyncLoad("two.bin", OnLoad, (void*)1, 0, 3);
    _STDIO_AsyncLoad("two.bin", OnLoad, nullptr, 2, 1000); // cut to the file
    EXPECT_TRUE(s_Loads.empty());
    _STDIO_Synchronize();
    // Three and not four: the load queued from inside the second callback is left for the next
    // pass.
    ASSERT_EQ(s_Loads.size(), 3u);
    EXPECT_EQ(s_Loads[0].data, "file");
    EXPECT_EQ(s_Loads[1].data, "sec");
    EXPECT_EQ(s_Loads[2].data, "cond");
    _STDIO_Synchronize();
    ASSERT_EQ(s_Loads.size(), 4u);
    EXPECT_EQ(s_Loads[3].data, "first file");

    // The default partial read is synchronous through the table.
    unsigned int* h      = _STDIO_Open("one.bin", "rb");
    char          buf[8] = {};
    s_Loads.clear();
    // The callback has already run when this returns, without a _STDIO_Synchronize in between.
    EXPECT_EQ(_STDIO_AsyncRead(h, OnLoad, nullptr, buf, 6, 4), 1);
    ASSERT_EQ(s_Loads.size(), 1u);
    EXPECT_EQ(s_Loads[0].data, "file");
    EXPECT_EQ(_STDIO_ReadsQueued(h), 0);
    EXPECT_EQ(_STDIO_AsyncReadDone(0), 1);
    _STDIO_Close(h);
}
