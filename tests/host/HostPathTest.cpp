#include "host/hostpath.h"

#include "host/gs.h"
#include "host/host.h"

#include <gtest/gtest.h>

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
