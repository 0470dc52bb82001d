#include "host/hostpath.h"

#include "host/gs.h"
#include "host/host.h"
#include "host/hostio.h"
#include "lib/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

TEST(HostPath, MapsConsoleNamesInsideTheRoot)
{
    struct Case
    {
        const char* name;
        bool        ok;
        const char* path;
    } cases[] = {
        {"host:HeapDump.txt", true, "R/HeapDump.txt"},
        {"cdrom0:\\SYSTEM\\SIO2MAN.IRX;1", true, "R/SYSTEM/SIO2MAN.IRX"},
        {"\\DATA\\FILE.EXT;1", true, "R/DATA/FILE.EXT"},
        {"a/./b", true, "R/a/b"},
        {"host:../secret", false, ""},
        {"a\\..\\..\\b", false, ""},
        {"/", false, ""},
        {"", false, ""},
        {"c:x:y", false, ""},
        {"host:Y:\\PERF\\WALK.GRP", true, "R/PERF/WALK.GRP"},
        {"host:Y:\\..\\x", false, ""},
    };
    for (const Case& c : cases)
    {
        host::string out;
        EXPECT_EQ(HOST_MapName("R", c.name, out), c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(out, c.path) << c.name;
        }
    }
}

TEST(HostConfig, RejectsBadCommandLines)
{
    const char* bad[][3] = {
        {"corvane", "--bogus", nullptr},          {"corvane", "--frames", nullptr}, {"corvane", "--frames", "x"},
        {"corvane", "--disc", "/no/such/folder"}, {"corvane", "--gs-threads", "0"}, {"corvane", "--gs-threads", "17"},
    };
    for (auto& argv : bad)
    {
        int argc = argv[2] ? 3 : 2;
        EXPECT_FALSE(HOST_ParseCommandLine(argc, (char**)argv)) << argv[1];
    }
    const char* good[] = {"corvane", "--disc", ".", "--out", ".", "--frames", "3", "--fixed-step", "--gs-threads", "3"};
    ASSERT_TRUE(HOST_ParseCommandLine(10, (char**)good));
    EXPECT_EQ(HOST_Config().frames, 3);
    EXPECT_TRUE(HOST_Config().fixedStep);
    EXPECT_EQ(HOST_GsThreads(), 3u);
    HOST_ResetConfig();
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// Shots leave their writers a processor of the default drawing threads
// (two at least draw), never of a count asked for.
TEST(HostConfig, ShotsLeaveTheirWritersAProcessor)
{
    const unsigned all = HOST_GsDefaultThreads();
    struct Case
    {
        const char* shots;
        const char* threads;
        unsigned    expected;
    };
    // One processor stays the game's own (the GS's front thread draws in the
    // calling thread's place), one more the writers'.
    const unsigned drawn = all > 2 ? all - 1 : all, shots = drawn > 2 ? drawn - 1 : drawn;
    for (const Case& c : {Case{nullptr, nullptr, drawn}, Case{"1", nullptr, shots}, Case{"60", nullptr, shots},
                          Case{"1", "3", 3u}, Case{"0", nullptr, drawn}})
    {
        std::vector<const char*> argv = {"corvane", "--disc", ".", "--out", "."};
        if (c.shots)
            argv.insert(argv.end(), {"--shots", c.shots});
        if (c.threads)
            argv.insert(argv.end(), {"--gs-threads", c.threads});
        ASSERT_TRUE(HOST_ParseCommandLine(static_cast<int>(argv.size()), const_cast<char**>(argv.data())));
        EXPECT_EQ(HOST_GsThreads(), c.expected)
            << (c.shots ? c.shots : "no shots") << ", " << (c.threads ? c.threads : "default");
        HOST_ResetConfig();
    }
    HOST_GsSetThreads(all);
}

// A file written into a folder of its own (a saved performance group under
// data/perf) gets that folder inside the out folder; an out folder that is
// missing is not made.
TEST(HostIo, AWrittenFileGetsItsFolderInsideTheOutFolderOnly)
{
    TempDir dir;
    HOST_ResetConfig();
    HOST_Config().outDir = dir.Path().c_str();
    int fd               = sceOpen("host:Y:\\data\\perf\\walk.prf", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        sceClose(fd);
    EXPECT_TRUE(std::filesystem::exists(dir / "data/perf/walk.prf"));

    HOST_Config().outDir = (dir / "missing").c_str();
    fd                   = sceOpen("host:Y:\\data\\walk.prf", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
    EXPECT_LT(fd, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    HOST_ResetConfig();
}
