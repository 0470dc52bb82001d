/*
 * Exercises archive mounting end to end: small archives are built in memory, written to a
 * temporary directory, mounted through CTreeFileManager and read back through the global _STDIO
 * handlers. A live manager sits on top of whatever handlers were installed before it, so a name it
 * cannot find in an archive drops to the layer beneath, here the plain DUMMY functions, a
 * deferring variant or the stream layer. Handlers, host configuration and the file-exists switch
 * are process-wide state, which is why the fixture resets them around each test. A layer must be
 * installed before the manager that is to stand on it, and many tests put the manager in an inner
 * block so that its destructor runs before the last checks.
 */
#include "data/TreeFile.h"

#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_time.h"
#include "data/TreeFileManager.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "host/cdvd.h"
#include "host/host.h"
#include "host/iop.h"
#include "host/sound.h"
#include "host/timer.h"
#include "lib/TempDir.h"
#include "lib/TreeWriter.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// Builds an archive image from name and content pairs. A build error is reported but does not stop
// the test, and the caller then gets whatever the builder left in the output. Names are stored as
// passed, so callers wrap them in Name() when they want the game's spelling.
std::vector<u8> Tree(const std::vector<std::pair<std::string, std::vector<u8>>>& files)
{
    std::vector<TOOLS_TreeEntry> entries;
    for (const auto& f : files)
        entries.push_back(TOOLS_TreeEntry{f.first, f.second});
    std::vector<u8> out;
    std::string     error;
    EXPECT_TRUE(TOOLS_BuildTree(entries, out, error)) << error;
    return out;
}

void WriteBytes(const std::string& path, const std::vector<u8>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

std::string ReadHostFile(const std::string& path)
{
    std::ifstream     f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Reads a whole file through the installed handlers; "<null>" when it does
// not open.
std::string ReadAll(const char* name)
{
    unsigned int* h = _STDIO_Open(name, "rb");
    if (!h)
        return "<null>";
    // The buffer takes the length the handler reports and is cut below to the count really read,
    // so a short read shows up as a shorter string and a negative result as an empty one.
    std::string text((size_t)_STDIO_FileLength(h), 0);
    const int   got = _STDIO_Read(h, (unsigned char*)text.data(), (int)text.size());
    _STDIO_Close(h);
    text.resize(got < 0 ? 0 : (size_t)got);
    return text;
}

// Filled by CaptureTree, which is installed as a plain function pointer and so has no fixture to
// store into.
std::vector<std::string> g_TreePrinted;
void                     CaptureTree(const char* text) { g_TreePrinted.push_back(text); }

class TreeFiles : public ::testing::Test
{
protected:
    // Both roots point at the same directory, so a file written by WriteBytes can be opened by its
    // bare name, and a file written through the handlers can be checked with ReadHostFile.
    void SetUp() override
    {
        HOST_Config().hostRoot = m_Dir.Path();
        HOST_Config().outDir   = m_Dir.Path();
        x_KillSTDIO();
        // This switch is static and outlives any manager, so a test that turned it off would
        // otherwise change the next one.
        CTreeFileManager::SetFileExistsBehavior(true);
        g_TreePrinted.clear();
    }
    // Runs before m_Dir is destroyed, so the host configuration stops naming the directory while
    // it still exists.
    void TearDown() override
    {
        x_SetPrintCapture(nullptr);
        x_KillSTDIO();
        HOST_ResetConfig();
    }
    // Gives the stored spelling of a path: "levels/in.tre" is later found in its archive as
    // "levels\in.tre".
    std::string Name(const std::string& rel) const { return TOOLS_TreeGameName(rel); }
    TempDir     m_Dir;
};

// Handlers below the manager whose asynchronous reads wait until Complete().
struct PendingRead
{
    // The arguments of one request, kept as given. Buffer and context are used again only when the
    // read completes, so whoever asked must keep them alive until then.
    unsigned int*   handle;
    x_AsyncCallback callback;
    void*           context;
    void*           buffer;
    int             offset, bytes;
};
std::vector<PendingRead> g_Pending;

// Reports the read as started without touching the buffer, which leaves the requester in its
// waiting state for as long as the test wants.
int DeferredAsyncRead(unsigned int* handle, x_AsyncCallback callback, void* context, void* buffer, int offset,
                      int bytes)
{
    g_Pending.push_back(PendingRead{handle, callback, context, buffer, offset, bytes});
    return 1;
}

// Plays the held requests in the order they were made. The loop walks g_Pending itself, so a
// callback must not queue another deferred read: the push could move the vector's storage under
// the loop.
void CompletePendingReads()
{
    for (const PendingRead& p : g_Pending)
    {
        // Origin 0 counts from the start of the file. The DUMMY functions are called directly
        // because the handles belong to the layer below the manager, not to the installed
        // handlers.
        DUMMY_Seek(p.handle, p.offset, 0);
        DUMMY_Read(p.handle, (unsigned char*)p.buffer, p.bytes);
        p.callback(p.buffer, (unsigned)p.bytes, p.context);
    }
    g_Pending.clear();
}
} // namespace

TEST(TreeFileNames, CleaningAndDataFileNames)
{
    // Cleaning lowers the case, turns slashes into backslashes, folds a run of them into one and
    // drops trailing spaces. Dot segments are kept, so "./A/../B" becomes ".\a\..\b" and is not
    // shortened to "b".
    const struct
    {
        const char* in;
        const char* out;
    } clean[] = {{"Data//Levels/A.ATR  ", "data\\levels\\a.atr"},
                 {"\\\\x", "\\x"},
                 {"./A/../B", ".\\a\\..\\b"},
                 {"", ""},
                 {"  ", ""}};
    for (const auto& c : clean)
    {
        char buf[64];
        CTreeFileManager::CleanFileName(c.in, buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }

    CTestGame game;
    game.SetDataPath("D:\\Game");
    EXPECT_STREQ(game.DataFileName("$/Data/Levels/x.atr"), "d:\\game\\data\\levels\\x.atr");
    // A data path ending in "\." names the same directory, so the dot must not appear in the
    // result.
    game.SetDataPath("d:\\game\\.");
    EXPECT_STREQ(game.DataFileName("$/a.txt"), "d:\\game\\a.txt");
    // A data path of "." adds no prefix at all: "$/stree0.tre" comes out as the bare "stree0.tre".
    game.SetDataPath(".");
    EXPECT_STREQ(game.DataFileName("$\\Data\\History\\history.txt"), "data\\history\\history.txt");
    EXPECT_STREQ(game.DataFileName("$/stree0.tre"), "stree0.tre");
    // Overlong names are cut to the buffer.
    EXPECT_EQ(std::strlen(game.DataFileName(("$/" + std::string(400, 'a')).c_str())), 260u);
}

TEST_F(TreeFiles, MountOrderHidesEarlierArchivesAndFallsThrough)
{
    WriteBytes(m_Dir / "stree0.tre", Tree({{Name("a.txt"), Bytes("base a")}, {Name("b.txt"), Bytes("base b")}}));
    WriteBytes(m_Dir / "stree1.tre", Tree({{Name("c.txt"), Bytes("base c")}}));
    WriteBytes(m_Dir / "patch0.tre", Tree({{Name("A.TXT"), Bytes("patch a")}, {Name("c.txt"), Bytes("patch c")}}));
    WriteBytes(m_Dir / "sound0.tre", Tree({{Name("c.txt"), Bytes("sound c")}, {Name("s.vag"), Bytes("sound")}}));
    WriteBytes(m_Dir / "loose.txt", Bytes("from disc"));
    {
        CTreeFileManager manager;
        // The order matters, as a later mount hides an earlier one. c.txt is in stree1, patch0 and
        // sound0, and sound0 wins because it is mounted last; a.txt comes from patch0, the later
        // of the two that hold it.
        for (const char* archive : {"stree0.tre", "stree1.tre", "patch0.tre", "sound0.tre"})
            manager.MountTree(archive, false);
        EXPECT_EQ(manager.GetNumMounted(), 4);

        EXPECT_EQ(ReadAll("A.TXT"), "patch a"); // cleaned before the lookup
        EXPECT_EQ(ReadAll("b.txt"), "base b");
        EXPECT_EQ(ReadAll("c.txt"), "sound c");
        EXPECT_EQ(ReadAll("S.VAG"), "sound");
        EXPECT_EQ(ReadAll("loose.txt"), "from disc");
        EXPECT_EQ(_STDIO_FileExists("a.txt"), 1);
        EXPECT_EQ(_STDIO_FileExists("loose.txt"), 1);
        EXPECT_EQ(_STDIO_FileExists("missing.txt"), 0);

        // With the switch off, a name found in no archive is not looked for on the disc, while
        // archived names such as b.txt still open.
        CTreeFileManager::SetFileExistsBehavior(false);
        EXPECT_EQ(ReadAll("loose.txt"), "<null>");
        EXPECT_EQ(_STDIO_FileExists("loose.txt"), 0);
        EXPECT_EQ(ReadAll("b.txt"), "base b");
        CTreeFileManager::SetFileExistsBehavior(true);

        // Writing never consults the archives.
        unsigned int* w = _STDIO_Open("a.txt", "wb");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(_STDIO_Write(w, (const unsigned char*)"written", 7), 7);
        EXPECT_EQ(_STDIO_Tell(w), 7);
        _STDIO_Close(w);
        EXPECT_EQ(ReadHostFile(m_Dir / "a.txt"), "written");
        // The loose a.txt just written does not hide the archived one: reading searches the
        // archives first.
        EXPECT_EQ(ReadAll("a.txt"), "patch a");

        manager.UnmountTree("patch0.tre");
        // The next older archive takes over, not the loose file, which would have read "written".
        EXPECT_EQ(ReadAll("a.txt"), "base a");
        EXPECT_EQ(ReadAll("c.txt"), "sound c");
        manager.UnmountAll();
        EXPECT_EQ(manager.GetNumMounted(), 0);
        // Falling through is enabled again here, but c.txt was only ever in archives, so nothing
        // is left to open.
        EXPECT_EQ(ReadAll("c.txt"), "<null>");
        EXPECT_EQ(manager.GetNumOpenFiles(), 0);
    }
    // The manager puts the previous handlers back.
    EXPECT_EQ(_STDIO_Open, DUMMY_Open);
}

// Two managers alive at once (two game objects) each fall through to the
// handlers beneath them both, not to each other: no lookup runs in a circle,
// whichever order they go in. The last one out puts the handlers back.
TEST_F(TreeFiles, TwoManagersAliveAtOnceFallThroughToTheLayerBeneathBoth)
{
    WriteBytes(m_Dir / "first.tre", Tree({{Name("a.txt"), Bytes("first a")}}));
    WriteBytes(m_Dir / "second.tre", Tree({{Name("b.txt"), Bytes("second b")}}));
    WriteBytes(m_Dir / "loose.txt", Bytes("from disc"));
    // Runs once for each order of destruction, since the manager that goes first may be the upper
    // or the lower of the two.
    for (const bool firstGoesFirst : {false, true})
    {
        auto first = std::make_unique<CTreeFileManager>();
        first->MountTree("first.tre", false);
        // Taken after the mount, so it counts what the archive itself keeps open; closing the
        // extra file below must bring the number back to exactly this.
        const int     archiveFiles = first->GetNumOpenFiles();
        unsigned int* kept         = _STDIO_Open("a.txt", "rb"); // opened under the first
        ASSERT_NE(kept, nullptr);
        auto second = std::make_unique<CTreeFileManager>();
        second->MountTree("second.tre", false);
        EXPECT_EQ(_STDIO_FileExists("loose.txt"), 1) << firstGoesFirst;
        EXPECT_EQ(_STDIO_FileExists("missing.txt"), 0) << firstGoesFirst;
        EXPECT_EQ(ReadAll("loose.txt"), "from disc") << firstGoesFirst;
        EXPECT_EQ(ReadAll("missing.txt"), "<null>") << firstGoesFirst;
        EXPECT_EQ(ReadAll("b.txt"), "second b") << firstGoesFirst;
        // The handlers now belong to the second manager, yet the handle came from the first, so
        // the close has to find its way to the owner.
        _STDIO_Close(kept);
        EXPECT_EQ(first->GetNumOpenFiles(), archiveFiles) << "closed by the manager that opened it";
        if (firstGoesFirst)
            first.reset();
        else
            second.reset();
        EXPECT_EQ(_STDIO_FileExists("loose.txt"), 1) << firstGoesFirst;
        // Only the survivor's archive is still reachable: b.txt when the first manager has gone,
        // a.txt when the second has.
        EXPECT_EQ(ReadAll(firstGoesFirst ? "b.txt" : "a.txt"), firstGoesFirst ? "second b" : "first a");
        // One of the two pointers is already empty, and resetting an empty unique_ptr does
        // nothing.
        first.reset();
        second.reset();
        EXPECT_EQ(_STDIO_Open, DUMMY_Open) << firstGoesFirst;
        EXPECT_EQ(_STDIO_FileExists, DUMMY_FileExists) << firstGoesFirst;
    }
}

TEST_F(TreeFiles, NestedArchivesSumTheirOffsets)
{
    const std::vector<u8> inner = Tree({{Name("x.bin"), Bytes("inner x data")}, {Name("y.bin"), Bytes("yy")}});
    const std::vector<u8> outer = Tree({{Name("pad.bin"), std::vector<u8>(100, 7)}, {Name("levels/in.tre"), inner}});
    WriteBytes(m_Dir / "outer.tre", outer);

    CTreeFileManager manager;
    manager.MountTree("outer.tre", false);
    // The inner archive is itself opened by name through the mounted outer one, so the outer has
    // to be mounted first.
    manager.MountTree(Name("levels/in.tre").c_str(), false);
    EXPECT_EQ(ReadAll("x.bin"), "inner x data");

    // The expected offset is worked out separately by parsing the images in memory. innerDir reads
    // straight from the bytes of outer, which must therefore outlive it.
    CTreeFile outerDir(outer.data(), (u32)outer.size());
    const int o = outerDir.FindFileByName("levels\\in.tre");
    ASSERT_GE(o, 0);
    CTreeFile innerDir(outerDir.GetFileData(o), outerDir.GetEntry(o).m_Length);
    const int i = innerDir.FindFileByName("x.bin");
    ASSERT_GE(i, 0);

    const char* name   = "X.BIN";
    int         length = -1, offset = 0;
    // The call rewrites name, length and offset in place: "X.BIN" goes in and the file that
    // physically holds the bytes comes out.
    ASSERT_EQ(_STDIO_ResolveFile(&name, &length, &offset), 1);
    EXPECT_STREQ(name, "outer.tre");
    // Each directory counts offsets from the start of its own archive, so the position in
    // outer.tre is the sum of the two.
    EXPECT_EQ(offset, (int)(outerDir.GetEntry(o).m_Offset + innerDir.GetEntry(i).m_Offset));
    EXPECT_EQ(length, 12);

    // Whole-file loads go to the layer below with the outer archive's name.
    static std::string s_Loaded;
    // The lambda captures nothing so that it can be passed as a plain function pointer, which is
    // why its result goes into a static string.
    _STDIO_AsyncLoad(
        "y.bin", [](const void* data, unsigned bytes, void*) { s_Loaded.assign((const char*)data, bytes); }, nullptr, 0,
        -1);
    // The callback may not have run when the load call returns, so the requests are finished
    // before the string is checked.
    _STDIO_Synchronize();
    EXPECT_EQ(s_Loaded, "yy");
}

TEST_F(TreeFiles, SeekAndReadStayInsideTheWindow)
{
    std::vector<u8> data(100);
    // Each byte holds its own index, so a value read back tells which position it came from.
    for (int i = 0; i < 100; ++i)
        data[(size_t)i] = (u8)i;
    // Files before and after the tested one make a read that leaves the window visible as foreign
    // bytes.
    WriteBytes(m_Dir / "t.tre", Tree({{"first", Bytes("0123456789")}, {"data", data}, {"last", Bytes("zz")}}));
    CTreeFileManager manager;
    manager.MountTree("t.tre", false);
    unsigned int* h = _STDIO_Open("data", "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(_STDIO_FileLength(h), 100);

    // Each row starts where the previous one ended. Going before the start gives result 1 and
    // position 0; going past the end stops at 100 with result 0. From 40, 10 more with origin 1
    // gives 50. Origin 7 counts from the end, so -10 gives 90, and -200 from there falls below
    // zero and ends at 0 with result 1.
    const struct
    {
        int offset, origin, result, position;
    } seeks[] = {{-5, 0, 1, 0}, {40, 0, 0, 40}, {10, 1, 0, 50}, {500, 0, 0, 100}, {-10, 7, 0, 90}, {-200, 1, 1, 0}};
    for (const auto& s : seeks)
    {
        EXPECT_EQ(_STDIO_Seek(h, s.offset, s.origin), s.result) << s.offset << "/" << s.origin;
        EXPECT_EQ(_STDIO_Tell(h), s.position) << s.offset << "/" << s.origin;
    }
    // 100 bytes asked at length - 30: 30 arrive and the end is flagged.
    u8 buf[100];
    _STDIO_Seek(h, 70, 0);
    EXPECT_EQ(_STDIO_Read(h, buf, 100), 30);
    EXPECT_EQ(buf[0], 70);
    EXPECT_EQ(buf[29], 99);
    EXPECT_NE(_STDIO_FnEOF(h), 0);
    _STDIO_Seek(h, 0, 0);
    // Seeking back from the end clears the flag set by the short read.
    EXPECT_EQ(_STDIO_FnEOF(h), 0);
    // A negative count reads nothing instead of being taken as a huge unsigned size.
    EXPECT_EQ(_STDIO_Read(h, buf, -5), 0);
    _STDIO_Close(h);
    _STDIO_Close(h); // a handle no longer open is ignored
    _STDIO_Close(nullptr);
}

TEST_F(TreeFiles, UnmountingInvalidatesFilesOpenedThroughTheArchive)
{
    const std::vector<u8> inner = Tree({{"x.bin", Bytes("inner")}});
    WriteBytes(m_Dir / "outer.tre", Tree({{"plain.bin", Bytes("plain")}, {"in.tre", inner}}));
    CTreeFileManager manager;
    manager.MountTree("outer.tre", false);
    manager.MountTree("in.tre", false);
    unsigned int* plain = _STDIO_Open("plain.bin", "rb");
    unsigned int* x     = _STDIO_Open("x.bin", "rb");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(x, nullptr);

    manager.UnmountTree("OUTER.TRE"); // case counts: nothing happens
    EXPECT_EQ(manager.GetNumMounted(), 2);
    // Only outer.tre is unmounted. in.tre stays in the list, though the file it was read through
    // is closed.
    manager.UnmountTree("outer.tre");
    u8 buf[8];
    // Both the file of the archive and the file of the archive inside it
    // lost the underlying file that was closed.
    EXPECT_EQ(_STDIO_Read(plain, buf, 5), 0);
    EXPECT_NE(_STDIO_FnEOF(plain), 0);
    EXPECT_EQ(_STDIO_Read(x, buf, 5), 0);
    EXPECT_EQ(ReadAll("x.bin"), "<null>");
    // The two handles are still the caller's to close after their data has gone; until then they
    // count as open files.
    _STDIO_Close(plain);
    _STDIO_Close(x);
    EXPECT_EQ(manager.GetNumOpenFiles(), 1); // in.tre's own file, until it is unmounted
    manager.UnmountAll();
    EXPECT_EQ(manager.GetNumOpenFiles(), 0);
}

TEST_F(TreeFiles, ReadAheadOfANestedArchiveIsLabelledWithItsRealStart)
{
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    for (int i = 0; i < 20; ++i)
        files.push_back({"f" + std::to_string(i), Bytes("file number " + std::to_string(i))});
    // Twenty entries make a directory bigger than the 64-byte buffer used below.
    const std::vector<u8> inner = Tree(files);
    // A short file in front puts the inner archive at a small, non-zero offset.
    WriteBytes(m_Dir / "outer.tre", Tree({{"a", Bytes("x")}, {"level.tre", inner}}));

    CTreeFileManager manager;
    manager.MountTree("outer.tre", false);
    u8 own[64];
    manager.MountTree("level.tre", false, sizeof(own), own);
    int mounted = 0, ready = 0;
    manager.IsTreeFileMountedAndReady("level.tre", mounted, ready);
    EXPECT_EQ(mounted, 1);
    EXPECT_EQ(ready, 1);
    // The directory is larger than the buffer, so reading it refills it.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ReadAll(("f" + std::to_string(i)).c_str()), "file number " + std::to_string(i));
    EXPECT_GT(CTreeFileManager::reloadedBuffers, 0u);

    // The buffer own is declared after the manager and so ends before it. The mount that uses it
    // is taken down here, while the buffer still exists.
    manager.ReleaseReadAheadCache("level.tre");
    manager.UnmountTree("level.tre");
    manager.MountTree("level.tre", false, 4096); // owned buffer
    EXPECT_EQ(ReadAll("f7"), "file number 7");
}

TEST_F(TreeFiles, AsynchronousReadAheadRecordsStayPutUntilTheirReadsEnd)
{
    // Must come before the manager is created, as the manager passes requests to the handlers it
    // finds installed. Only the asynchronous read differs from the plain set, so opening, seeking
    // and ordinary reads work at once.
    x_SetIOHandlers(DUMMY_Open, DUMMY_Close, DUMMY_Read, DUMMY_Write, DUMMY_Flush, DUMMY_Seek, DUMMY_Tell, DUMMY_FnEOF,
                    DUMMY_FileLength, DUMMY_AsyncLoad, DeferredAsyncRead, DUMMY_AsyncReadDone, DUMMY_ReadsQueued,
                    DUMMY_Synchronize, DUMMY_ResolveFile, DUMMY_FileExists);
    for (int i = 0; i < 6; ++i)
        WriteBytes(m_Dir / ("l" + std::to_string(i) + ".tre"),
                   Tree({{"n" + std::to_string(i), Bytes("level " + std::to_string(i))}}));
    {
        CTreeFileManager manager;
        // Every mount leaves a read waiting with pointers to its own record, so adding later
        // records must not move the earlier ones.
        for (int i = 0; i < 6; ++i)
            manager.MountTreeAsynchronous(("l" + std::to_string(i) + ".tre").c_str(), false, 16384, nullptr);
        // ready starts at 1 so that the 0 expected below proves the call wrote it.
        int mounted = 0, ready = 1;
        // Case does not matter for this query, unlike for UnmountTree.
        manager.IsTreeFileMountedAndReady("L3.TRE", mounted, ready);
        EXPECT_EQ(mounted, 1);
        EXPECT_EQ(ready, 0);
        manager.IsTreeFileMountedAndReady("x3.tre", mounted, ready); // the first character is not compared
        EXPECT_EQ(mounted, 1);
        manager.IsTreeFileMountedAndReady("l9.tre", mounted, ready);
        EXPECT_EQ(mounted, 0);
        EXPECT_EQ(ready, 0);
        // Releasing before the read ends keeps the record alive for it.
        manager.ReleaseReadAheadCache("l1.tre");
        // One read for each mount: neither the status queries nor the release started or cancelled
        // any.
        ASSERT_EQ(g_Pending.size(), 6u);
        CompletePendingReads();
        manager.IsTreeFileMountedAndReady("l3.tre", mounted, ready);
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(ReadAll("n3"), "level 3");
        // l1.tre gave up its cache before its read ended, but it is still mounted and its files
        // are read without the cache.
        EXPECT_EQ(ReadAll("n1"), "level 1");

        // A read still in flight when the manager goes.
        manager.MountTreeAsynchronous("l0.tre", false, 100, nullptr);
    }
    // The callback runs after the manager has been destroyed, so the record and buffer it writes
    // to must not have gone with the manager.
    CompletePendingReads();
    CTreeFileManager sweeper; // frees the record whose read ended late
}

TEST_F(TreeFiles, ShowFileLoadsReportsWhileNoLevelLoads)
{
    WriteBytes(m_Dir / "t.tre", Tree({{"a", Bytes("a")}}));
    CRunTimeWarningsDebugMenu::Clear();
    x_SetPrintCapture(CaptureTree);
    DebugSettings::Show.m_FileLoads = true;
    {
        // The game's own tree-file manager.
        CTestGame  game;
        ScopedGame installed(game);
        game.m_pTreeFileManager->MountTree("t.tre", false);
        // Drops whatever mounting printed, leaving only the output of the two reads.
        g_TreePrinted.clear();
        ReadAll("a");
        CLevel::m_LoadingCount = 1;
        ReadAll("a");
        // The count is static, so it is put back before an assertion can leave the test.
        CLevel::m_LoadingCount = 0;
        // While a level loads the report is a corner message.
        const auto& shown = game.m_pDebugMessages->Messages(CDebugMessages::PLACE_TOP_LEFT);
        ASSERT_FALSE(shown.empty());
        EXPECT_STREQ(shown.back()->Text(), "Loading File a");
    }
    DebugSettings::Show.m_FileLoads = false;
    std::vector<std::string> loads;
    for (const std::string& p : g_TreePrinted)
        if (p.find("Loading") != std::string::npos)
            loads.push_back(p);
    // Two reads but one printed line: the second read, made while the count was 1, went to the
    // corner messages.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "WARNING: Loading File: a\n");
}

TEST_F(TreeFiles, DamagedDirectoriesGiveEmptyArchives)
{
    const std::vector<u8> good = Tree({{"a", Bytes("aaaa")}, {"b", Bytes("bbbbbbbb")}});
    const u32             zero = 0;
    // No size is given here, so the leading count alone must be enough to stop at an empty
    // directory.
    CTreeFile             empty(&zero);
    EXPECT_EQ(empty.GetNumFiles(), 0);
    EXPECT_EQ(empty.FindFileByName("a"), -1);

    // Every truncation either keeps the whole directory or none of it.
    for (size_t n = 0; n < good.size(); ++n)
    {
        // The loop stops one byte short of the full image, so even a single missing byte has to
        // give no entries. The same cut is then read from a file to check that both constructors
        // agree.
        CTreeFile cut(good.data(), (u32)n);
        EXPECT_EQ(cut.GetNumFiles(), 0) << n;
        std::vector<u8> bytes(good.begin(), good.begin() + (long)n);
        WriteBytes(m_Dir / "cut.tre", bytes);
        CTreeFile file("cut.tre");
        EXPECT_EQ(file.GetNumFiles(), cut.GetNumFiles()) << n;
    }
    // An entry whose length leaves the archive; a count past the file.
    std::vector<u8> bad = good;
    bad[8]              = 0xF0;
    WriteBytes(m_Dir / "bad.tre", bad);
    CTreeFile badLength("bad.tre");
    EXPECT_EQ(badLength.GetNumFiles(), 0);
    // Starts again from the good image so that the count is the only thing wrong.
    bad    = good;
    bad[0] = 200;
    WriteBytes(m_Dir / "bad.tre", bad);
    CTreeFile badCount("bad.tre");
    EXPECT_EQ(badCount.GetNumFiles(), 0);
    CTreeFile missing("missing.tre");
    EXPECT_EQ(missing.GetNumFiles(), 0);
    EXPECT_EQ(missing.GetHandle(), nullptr);

    CTreeFileManager manager;
    manager.MountTree("bad.tre", false);
    manager.MountTree("missing.tre", false);
    // An archive that could not be read still takes its place in the mount list; it just holds no
    // names, and the lookup below passes through it.
    EXPECT_EQ(manager.GetNumMounted(), 2);
    EXPECT_EQ(ReadAll("a"), "<null>");
}

TEST_F(TreeFiles, ArchivesBehindTheStreamLayerSurviveTheSoundDriversFileIds)
{
    // As the game runs: the manager over the stream layer over the disc. The
    // sound driver describes its tree to the kit under each sample's own id
    // and frees that id after loading; the archive's own handle must stay
    // good while other files open and close.
    WriteBytes(m_Dir / "patch0.tre", Tree({{Name("a.txt"), Bytes("patched a")}}));
    WriteBytes(m_Dir / "loose.txt", Bytes("from disc"));
    // Disc reads now go through the simulated drive, which needs the same directory as its root.
    HOST_Config().discRoot  = m_Dir.Path();
    HOST_Config().fixedStep = true;
    HOST_TimerReset();
    x_InitTime();
    HOST_CdReset();
    HOST_SoundReset();
    HOST_IopReset();
    x_KillSTDIO();
    // Built from the bottom up: the disc module, the stream layer on it, then the manager, whose
    // layer beneath is thus the stream layer.
    PS2_DVD_InitModule();
    InitMultistreamInterface();
    {
        CTreeFileManager manager;
        manager.MountTree("patch0.tre", false);
        EXPECT_EQ(ReadAll("a.txt"), "patched a");
        // Frees ids 0 to 3 that no sample here ever took. If archive handles shared that number
        // range, patch0.tre would lose its file and the second read of a.txt would fail.
        for (int sample = 0; sample < 4; ++sample)
            SOUND_FreeFileID(sample);
        EXPECT_EQ(ReadAll("loose.txt"), "from disc");
        EXPECT_EQ(ReadAll("a.txt"), "patched a");
        manager.UnmountAll();
    }
    // Taken down in the reverse order, after the inner block has destroyed the manager that used
    // these layers.
    KillMultistreamInterface();
    PS2_DVD_KillModule();
    x_KillTime();
    HOST_CdReset();
    HOST_SoundReset();
}
